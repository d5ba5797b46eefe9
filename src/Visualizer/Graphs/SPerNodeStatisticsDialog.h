#pragma once

#include "Visualizer/SimLink/SEventReceiver.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class CGraphWidgetTab;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QMetaObject;
class S3DVisualizerScenario;
class SNode3D;
class SSplitViewWidget;

// What the per-node and the system-wide statistics dialogs share: the update
// interval text, the graph pane below the views, and the way they talk to the
// simulator of the current scenario.
namespace SDynamicStatistics {

// The interval units in the order of the unit combo box, and their suffixes
// in the interval text ("100MS", "5S", ...).
QStringList intervalUnitTexts();
QString intervalUnitSuffix(int unit);

struct Interval
{
    int value = 0;
    int unit = 0;
};
// A text without a known unit keeps milliseconds and all of its characters;
// a count that is no number reads as 0.
Interval parseInterval(const QString &text);
QString intervalText(int value, int unit);

// The container's graph pane, made and placed below the views on first use.
CGraphWidgetTab *ensureGraphTab(SSplitViewWidget *view);
// Whether an open graph of exactly that class, made in that run, already
// shows that set of metrics (order does not matter). A node of -1 matches
// graphs of any node; otherwise only per-node graphs of that node count.
bool hasEquivalentGraph(const QMetaObject &graphClass, qint64 runStamp, QList<unsigned> metricIds, int node = -1);

// Hands a command to the scenario's outlet to the simulator.
void sendCommand(S3DVisualizerScenario *scenario, SEventReceiver::SCommandType type, const QString &text);
// A live run that animates without stepping waits for this after a change
// of its statistics.
void sendProceedWhenAnimating(S3DVisualizerScenario *scenario);

// The "Update Interval" row: label, spin box and unit combo box, filled from
// the scenario's interval text.
struct IntervalRow
{
    QSpinBox *spinBox = nullptr;
    QComboBox *unitBox = nullptr;
    void build(QWidget *owner, QGridLayout *grid, int row, const QString &label, const QString &interval);
    QString text() const;
};

// The button row below the metrics: a stretch, then Apply (default, off at
// first), OK and Cancel.
struct ButtonRow
{
    QPushButton *apply = nullptr;
    QPushButton *ok = nullptr;
    QPushButton *cancel = nullptr;
    QHBoxLayout *build(QWidget *owner);
};

// The frame of both dialogs: the metric group (named "metricGroup") in a
// frameless scroll area above the button row. Returns the group, whose grid
// the dialog fills with its metric rows and, last, the interval row.
QGroupBox *buildFrame(QDialog *owner, Qt::Alignment metricAlignment, ButtonRow *buttons);

// The buttons and the interval row to a dialog's slots.
template<typename Dialog>
void connectControls(Dialog *dialog, const ButtonRow &buttons, const IntervalRow &interval)
{
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &Dialog::acceptDialog);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(buttons.apply, &QPushButton::clicked, dialog, &Dialog::applyDialog);
    QObject::connect(interval.spinBox, &QSpinBox::valueChanged, dialog, &Dialog::SlotValueChanged);
    QObject::connect(interval.unitBox, &QComboBox::currentIndexChanged, dialog, &Dialog::SlotValueChanged);
}

} // namespace SDynamicStatistics

// Lets the user subscribe to metrics of one device during a live run, set how
// often the simulator reports them, and follow them in a live graph.
class SPerNodeStatisticsDialog : public QDialog
{
    Q_OBJECT
public:
    SPerNodeStatisticsDialog(QWidget *parent, Qt::WindowFlags flags, SNode3D *node);
    ~SPerNodeStatisticsDialog() override;

    // Null once the device is gone.
    SNode3D *node() const;
    QList<QCheckBox *> checkBoxes() const { return m_checkBoxes; }

public slots:
    void SlotValueChanged();
    void applyDialog();
    void acceptDialog();

private:
    // False when there was no current scenario, and so nothing was done.
    bool apply();
    void openGraph(S3DVisualizerScenario *scenario);

    QPointer<SNode3D> m_node;
    int m_nodeId = 0;
    // The metric ids the boxes stand for, fixed at construction: the node's
    // table may grow while the dialog is open, as the run goes on.
    QList<qint32> m_metricIds;
    QList<QCheckBox *> m_checkBoxes;
    QList<bool> m_subscribed;
    SDynamicStatistics::IntervalRow m_interval;
    SDynamicStatistics::ButtonRow m_buttons;
};

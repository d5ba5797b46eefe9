#pragma once

#include "Visualizer/Scenario/SScenarioTreePanel.h"
#include "Visualizer/Monitoring/SLeftScenarioPropertyWidget.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"

#include <QTableWidget>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QTreeWidget;
class SQueue;
class SSimulationAlert;

// The animation filter pane. While it builds the run toolbar's displays and
// its own command frame it registers them in the visualizer's GUI object.
class SRightAnimationFilterWidget : public QWidget
{
    Q_OBJECT
public:
    static const char *const kInitialSimulationTime;
    static const char *const kInitialRealTime;
    static constexpr int kProgressMaximum = 30;

    explicit SRightAnimationFilterWidget(QWidget *parent = nullptr);
    ~SRightAnimationFilterWidget() override;

    // Enables the frame holding the command line and its send button.
    void setRunTimeFrameEnabled(bool enabled);
    // Whether objects carrying this filter reference may be drawn. Until
    // the panel holds simulator-defined filters only the "never" forms are
    // switched off.
    bool isFilterEnabled(const QString &reference) const;
    // A filter the simulator defines: its text names a page, a button on it
    // and an item of the button's menu, split at "|"; the tool tip and the
    // initial state go with what the record creates. The panel builds its
    // pages in a tool box; without one there is nothing to add to.
    void addDynamicFilter(const QString &text, const QString &toolTip, bool state);

private:
    QLabel *m_simulationTime;
    QLabel *m_realTime;
    QSlider *m_speedSlider;
    QProgressBar *m_progressBar;
    QFrame *m_commandFrame;
    QLineEdit *m_commandLine;
    QPushButton *m_sendButton;
};

// The simulation alerts pane.
class S3DSimulationAlertTable : public QTableWidget
{
    Q_OBJECT
public:
    explicit S3DSimulationAlertTable(QWidget *parent = nullptr);
    // Appends the alert's row, its value "0" at level 0, and makes the
    // value item the alert's value cell; a null alert adds nothing.
    void addAlertRow(SSimulationAlert *alert);
};

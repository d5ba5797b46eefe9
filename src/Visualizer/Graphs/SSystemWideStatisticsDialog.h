#pragma once

#include "Visualizer/Graphs/SPerNodeStatisticsDialog.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class S3DVisualizerScenario;

// The scenario-wide twin of the per-node statistics dialog: every metric the
// simulator defined in the run, each graphed per node or as an aggregate.
class SSystemWideStatisticsDialog : public QDialog
{
    Q_OBJECT
public:
    // The graph kind of a metric, as its mode combo box lists them.
    enum GraphMode { PerNode = 0, Aggregate = 1 };

    SSystemWideStatisticsDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~SSystemWideStatisticsDialog() override;

    QList<QCheckBox *> checkBoxes() const { return m_checkBoxes; }
    QList<QComboBox *> modeBoxes() const { return m_modeBoxes; }

public slots:
    void SlotValueChanged();
    void applyDialog();
    void acceptDialog();

private:
    // False when there was no current scenario, and so nothing was done.
    bool apply();
    void openGraphs(S3DVisualizerScenario *scenario);

    // The metric ids the rows stand for, fixed at construction: the table
    // grows, or is emptied by a new run, while the dialog is open.
    QList<int> m_metricIds;
    QList<QCheckBox *> m_checkBoxes;
    QList<QComboBox *> m_modeBoxes;
    QList<bool> m_subscribed;
    SDynamicStatistics::IntervalRow m_interval;
    SDynamicStatistics::ButtonRow m_buttons;
};

#pragma once

#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"

#include <QWidget>

class QComboBox;
class SAbstractComponent;
class QTableWidget;
class QToolBar;

// The packet-sniffer widget of the emulation toolbar: the node whose packets
// are captured.
class S3DVisualizerScenario;

class SKelioPASWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SKelioPASWidget(QToolBar *parent);

    QComboBox *nodeCombo() const { return m_nodes; }
    // Refills the node list with the scenario's devices ("None" first) and
    // selects the device the setting text names (node and interface
    // separated by a blank); an empty or unknown setting selects "None".
    void updateNodeList(const QString &setting, S3DVisualizerScenario *scenario);

private:
    QComboBox *m_nodes;
};

#pragma once

#include <QWidget>

class QComboBox;
class SAbstractComponent;
class QTableWidget;
class QToolBar;

// The batch experiment pane: the parameters varied by a series of runs.
class SSDBatchExperimentPropertyTableContainer : public QWidget
{
    Q_OBJECT
public:
    explicit SSDBatchExperimentPropertyTableContainer(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }
    // The text of a row's Component cell.
    static QString componentLabel(const SAbstractComponent *component);

public slots:
    // Draws the table again from the current scenario's rows (the rows are
    // untouched); after the current tab changed or a component was removed.
    void slotReCreateTable();

private:
    void showPlaceholder();
    QTableWidget *m_table;
};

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

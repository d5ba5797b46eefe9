#pragma once

#include <QWidget>

class QComboBox;
class QTableWidget;
class QToolBar;

// The batch experiment pane: the parameters varied by a series of runs.
class SSDBatchExperimentPropertyTableContainer : public QWidget
{
    Q_OBJECT
public:
    explicit SSDBatchExperimentPropertyTableContainer(QWidget *parent = nullptr);

    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table;
};

// The packet-sniffer widget of the emulation toolbar: the node whose packets
// are captured.
class SKelioPASWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SKelioPASWidget(QToolBar *parent);

    QComboBox *nodeCombo() const { return m_nodes; }

private:
    QComboBox *m_nodes;
};

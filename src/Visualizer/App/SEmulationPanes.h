#pragma once

#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QWidget>

class QComboBox;
class SAbstractComponent;
class QTableWidget;
class QToolBar;
class QToolButton;

class S3DVisualizerScenario;

// The devices, switches and ATM devices of the current scenario as "id
// [name]" rows, after two leading rows ("Sniff Packets On", "All Nodes")
// unless they are switched off. Rows follow the scenario at each refresh.
class SKelioCustomNodeListModel : public QAbstractListModel
{
public:
    explicit SKelioCustomNodeListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    SAbstractComponent *componentAt(int row) const;
    void refresh();
    // The first row whose text begins with the text (case matters), or -1.
    int findRow(const QString &text) const;
    void setHeaderRows(bool on) { m_headerRows = on; }
    bool hasHeaderRows() const { return m_headerRows; }

private:
    QString rowText(int row) const;
    int m_rowCount = 0;
    QList<int> m_types{0, 1, 2};
    bool m_headerRows = true;
};

// The packet-sniffer widget of the emulation toolbar: an on/off button and,
// while on, the node whose packets are captured.
class SKelioPASWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SKelioPASWidget(QToolBar *parent);

    QComboBox *nodeCombo() const { return m_nodes; }
    QToolButton *button() const { return m_button; }
    SKelioCustomNodeListModel *model() const { return m_model; }
    bool isSnifferOn() const { return m_on; }

    // Shows a scenario's stored choice: off, all nodes or one node.
    void updateNodeList(const QString &command, S3DVisualizerScenario *scenario);
    void setSnifferOn(bool on, S3DVisualizerScenario *scenario);

public slots:
    void slotPASComboBoxValueChanged(int row);
    void slotRefreshPASNodeList();
    void slotPASButtonClicked();

private:
    bool m_on = false;
    QIcon m_offIcon;
    QIcon m_onIcon;
    QToolButton *m_button;
    QComboBox *m_nodes;
    SKelioCustomNodeListModel *m_model;
};

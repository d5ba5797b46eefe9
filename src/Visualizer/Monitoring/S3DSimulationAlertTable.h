#pragma once

#include <QWidget>

class QPushButton;
class S3DVisualizerScenario;
class SCommonCustomTableWidget;
class SSimulationAlert;

// The simulation alerts pane: one row per alert of the current scenario,
// its name and the last value the simulator reported, with buttons that
// add, remove and edit alerts through the alert dialog.
class S3DSimulationAlertTable : public QWidget
{
    Q_OBJECT
public:
    explicit S3DSimulationAlertTable(QWidget *parent = nullptr);
    ~S3DSimulationAlertTable() override;

    // Appends the alert's row, its value "0" at level 0, and makes the
    // value item the alert's value cell; a null alert adds nothing.
    void addAlertRow(SSimulationAlert *alert);

    SCommonCustomTableWidget *table() const { return m_table; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *editButton() const { return m_editButton; }

public slots:
    void slotAddAlert();
    void slotEditAlert();
    // Asks once, then removes every selected alert and tells the simulator.
    void slotRemoveSelectedRows();
    void slotRemoveAllRows();
    void slotReCreateTable();
    void slotItemSelectionChanged();

private:
    S3DVisualizerScenario *scenario() const;
    // Drops the alert shown in the row from the current scenario (which
    // tells the simulator), then the row itself.
    void removeRow(int row);

    QPushButton *m_addButton;
    QPushButton *m_removeButton;
    QPushButton *m_editButton;
    SCommonCustomTableWidget *m_table;
};

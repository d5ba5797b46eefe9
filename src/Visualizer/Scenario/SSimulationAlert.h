#pragma once

#include <QString>

class QTableWidgetItem;

// One simulation alert: a named formula over the simulator's dynamic
// statistics with three thresholds. The scenario owns its alerts; the alerts
// pane owns the value cell, which stays null until the alert has a row.
class SSimulationAlert
{
public:
    QString name;
    QString formula;
    QString high;
    QString medium;
    QString low;
    // Set to 1 by the dialog that makes the alert.
    int state = 0;
    QTableWidgetItem *valueCell = nullptr;
};

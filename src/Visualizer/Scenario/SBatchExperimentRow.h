#pragma once

#include <QPointer>
#include <QString>

class QTableWidgetItem;
class SAbstractComponent;
class SVariable;

// One row of the batch-experiment pane: a parameter of one component and
// the values a series of runs gives it. The scenario owns its rows; the
// pane draws them.
struct SBatchExperimentRow
{
    // The row's Component cell, owned by the pane's table; only used to find
    // the row again when table rows go.
    QTableWidgetItem *componentItem = nullptr;
    // Guarded: a row whose component went stays but is not drawn.
    QPointer<SAbstractComponent> component;
    SVariable *variable = nullptr;
    // Comma-separated values.
    QString values;
};

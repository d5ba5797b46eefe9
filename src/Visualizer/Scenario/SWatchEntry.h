#pragma once

#include "Visualizer/Scenario/SDHierarchy.h"

#include <QList>
#include <QPointer>

class QTableWidgetItem;

// One watched dynamic variable and the watch table cell that shows it. The
// level is guarded: the simulator may remove it before the entry goes.
struct SWatchEntry
{
    QPointer<SDLevel> level;
    QTableWidgetItem *valueCell = nullptr;
};

// The scenario's watch entries; the list owns them.
class SWatchList
{
public:
    SWatchList() = default;
    SWatchList(const SWatchList &) = delete;
    SWatchList &operator=(const SWatchList &) = delete;
    ~SWatchList() { qDeleteAll(entries); }

    QList<SWatchEntry *> entries;
};

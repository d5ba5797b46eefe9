#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

#include "Analyzer/SStatFileData.h"

class QToolBox;
class QTreeWidget;

// The metric tool box of an analysed entry: one page per layer, each page a
// tree of protocols and their metrics.
namespace SMetricTree {

// Item data of a metric item that holds its layer and protocol as stored
// (the texts shown may be translated or replaced by "Miscellaneous" and
// "General").
constexpr int RawLayerRole = 0x0100 + 10;
constexpr int RawProtocolRole = 0x0100 + 11;

// Brings Application, Transport, Network, MAC and Physical to the front, in
// that order, by swapping (letter case ignored).
void orderLayerNames(QStringList &layers);

// A layer's protocols in tree order: table order, with each "<x> Client"
// followed by its "<x> Server".
QList<QPair<QString, const StatMetricMap *>> orderProtocols(const StatProtocolMap &protocols);

// Builds the tool box for comparison mode 0 (by node) or 1 (by address) of
// the entry's files. wireTree is called for every new tree so the caller can
// connect its picks.
QToolBox *buildMetricToolBox(const QList<SStatFileData *> &entry, int mode,
                             const std::function<void(QTreeWidget *)> &wireTree);

} // namespace SMetricTree

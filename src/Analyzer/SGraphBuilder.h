#pragma once

#include "Analyzer/SGraphRecords.h"

#include <QList>

class SStatFileData;

// Turns the stored values of one metric into the records the graph views
// draw. Pure functions over the parsed files, so graph creation, bin-width
// changes and exports share them and tests reach them without widgets.
namespace SGraphBuilder {

// One bar per node (compareBy 0, ascending node order) or per address
// (compareBy 1, order of first appearance) for an entry of one file; one bar
// per file for an entry of several files, its segments averaged
// (combineMode 0) or summed (1) over the nodes. Does nothing unless both
// outputs are empty on entry.
void buildGraphData(const QList<SStatFileData *> &entry, int compareBy, int combineMode, const QString &layer,
                    const QString &protocol, const QString &metric, GraphDataVector &bars,
                    QStringList &legendKeys);

// Counts the bars into bins of the given width (the width is returned).
// maxValue is raised to the largest value met; for an entry of several files
// the legend keys become the experiment labels.
double buildHistogramData(const GraphDataVector &bars, QStringList &legendKeys, GraphDataVector &bins,
                          double &maxValue, bool severalFiles, double width);

// One legend entry per key: the first seven take the preset colours, later
// ones a random colour.
void buildLegend(const QStringList &keys, LegendDataVector &legend, const QStringList &names, bool byIndex,
                 const QList<QColor> &presetColors);

// The number of leading bars whose label, read as an integer, is at most id.
int countNodesUpTo(const GraphDataVector &bars, const QString &id);

// The seven preset series colours.
QList<QColor> presetColors();

} // namespace SGraphBuilder

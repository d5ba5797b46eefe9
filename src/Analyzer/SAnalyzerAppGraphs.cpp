// Graph creation, histogram bin widths, merging and graph properties of the
// analyzer mode.

#include "Analyzer/SAnalyzerApp.h"

#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SBarGraphView.h"
#include "Analyzer/SBinWidth.h"
#include "Analyzer/SFileObjectManager.h"
#include "Analyzer/SGraphPropertyDialog.h"
#include "Analyzer/SHistogramGraphView.h"
#include "Analyzer/SLineGraphView.h"
#include "Analyzer/SMetricTree.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/SThumbnailHistogramView.h"
#include "Analyzer/SThumbnailLineView.h"
#include "Analyzer/SThumbnailView.h"
#include "Framework/BUFGUILayout.h"
#include "Manager/SMessageBox.h"

#include <QAction>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QToolBox>
#include <QTreeWidget>

namespace {

// The six links between a strip and its view. Direct: the property
// preview relies on the view showing a setting before the call returns.
template <class Strip, class View>
void linkStripAndView(SAnalyzerApp *app, Strip *strip, View *view)
{
    // The two data links take their signals and slots from the concrete Strip and View types,
    // while the settings, zoom and node links below go through the base classes and are the same
    // for each kind of graph. A new strip and view pair must therefore declare
    // updateGraphViewData, updateGraphCompleteData and the matching slots itself.
    QObject::connect(strip, &Strip::updateGraphViewData, view, &View::setThumbnailUpdatedGraphData,
                     Qt::DirectConnection);
    QObject::connect(strip, &Strip::updateGraphCompleteData, view, &View::setCompleteGraphData, Qt::DirectConnection);
    QObject::connect(strip, &SThumbnailView::updateGraphSetting, view, &SGraphView::updateGraphSettings,
                     Qt::DirectConnection);
    QObject::connect(strip, &SThumbnailView::thumbnailUpdated, app, &SAnalyzerApp::slotClearGotoNode,
                     Qt::DirectConnection);
    // These last two links run the other way, from view to strip: a region dragged in the view, or
    // a right click to zoom out, is handled by the strip, which then sends the view its data
    // through the links above.
    QObject::connect(view, &SGraphView::rubberBandRegionSelected, strip, &SThumbnailView::slotRubberBandRegion,
                     Qt::DirectConnection);
    QObject::connect(view, &SGraphView::rightMouseClickedZoomOut, strip, &SThumbnailView::zoomOut,
                     Qt::DirectConnection);
}

} // namespace

// The page number is a position in the layout's list of collapsible bottom pages, so it depends on
// the order in which they were added. A number outside that list is ignored.
void SAnalyzerApp::raiseBottomPage(int page)
{
    const QList<QWidget *> bottomPages = guiLayout()->collapsiblePages(BUFRegion::Bottom);
    if (page >= 0 && page < bottomPages.size())
        raisePage(bottomPages[page]);
}

// Gives the row of the file entry that owns the tool widget, or -1 when no entry has it. The row
// is searched for on each call, as it is not kept with the graph.
int SAnalyzerApp::entryOfToolWidget(SToolWidget *toolWidget) const
{
    SFileObjectManager *files = SFileObjectManager::instance();
    for (int row = 0; row < files->count(); ++row)
        if (files->toolWidgetAt(row) == toolWidget)
            return row;
    return -1;
}

// Shows the graph of a picked metric. If a tab for it exists, that tab is raised; otherwise the
// data is built, registered in m_state->graphs and handed to createGraphWidgets. The kind of graph
// comes from m_state->graphKind, which rebuildGraphAt sets for the length of its call.
void SAnalyzerApp::slotCreateGraphForMetric(QTreeWidgetItem *item)
{
    // Top level items are protocols, not metrics; having no parent, they end here.
    if (!item || !item->parent() || !m_metricToolBox)
        return;
    if (m_loading) {
        // Re-found when its turn comes: the tree may have gone by then.
        QPointer<QTreeWidget> tree = item->treeWidget();
        QTreeWidgetItem *parent = item->parent();
        const int top = tree ? tree->indexOfTopLevelItem(parent) : -1;
        // The queued request holds positions instead of the item pointer, which could dangle by
        // the time it runs. The QPointer turns null if the tree is destroyed, and the range checks
        // drop the request if the rows have changed too far.
        const int child = parent->indexOfChild(item);
        m_pending.append([this, tree, top, child] {
            if (!tree || top < 0)
                return;
            QTreeWidgetItem *protocolItem = tree->topLevelItem(top);
            if (protocolItem && child >= 0 && child < protocolItem->childCount())
                slotCreateGraphForMetric(protocolItem->child(child));
        });
        return;
    }
    // The request uses the layer and protocol as stored; the texts shown may
    // differ from them.
    const QString layer = item->data(0, SMetricTree::RawLayerRole).toString();
    const QString protocol = item->data(0, SMetricTree::RawProtocolRole).toString();
    const QString metric = item->text(0);
    const QString title = item->parent()->text(0) + QLatin1String(" :  ") + metric;

    int tab = -1;
    if (findGraphTab({layer, protocol, metric}, &tab)) {
        if (m_graphTabs)
            m_graphTabs->setCurrentIndex(tab);
    } else {
        // Kind 1 is a histogram; any other value on this path gives a bar graph.
        const bool histogram = m_state->graphKind == 1;
        GraphDataVector bars;
        QStringList legendKeys;
        buildGraphData(layer, protocol, metric, bars, legendKeys);

        // Page 0 is brought up for the first graph only, so later graphs leave the page the user
        // has chosen.
        if (m_firstGraph)
            raiseBottomPage(0);
        m_firstGraph = false;

        const QList<SStatFileData *> entry = entryAt(m_currentEntry);
        SGraphData *graph = nullptr;
        double binWidth = 1.0;
        if (!histogram) {
            graph = createGraphData(0);
            if (m_binWidthControl)
                m_binWidthControl->setEnabled(false);
            // Node names can be offered only if the files carry host names, and the first file of
            // the entry decides for all of its files.
            const bool hostNames = !entry.isEmpty() && entry.first()->hasHostNames;
            action("Analyzer.MN.DisplayNodeName")->setEnabled(hostNames);
            action("Analyzer.MN.DisplayNodeName")->setChecked(false);
        } else {
            // A width stored on the tree item is used again when the metric is picked. An item
            // without one yields 0, which fails the test, as do negative and non-finite values;
            // the width then starts at 1.0.
            const double remembered = item->data(0, SMetricItemRole::BinWidth).toDouble();
            const bool useRemembered = remembered > 0 && std::isfinite(remembered);
            if (m_binWidthControl) {
                m_binWidthControl->setValue(1.0);
                if (useRemembered)
                    m_binWidthControl->setValue(remembered);
            }
            m_state->binWidth = useRemembered ? remembered : 1.0;
            GraphDataVector bins;
            double maxValue = 0.0;
            binWidth = buildHistogramData(bars, legendKeys, bins, maxValue, m_currentEntry, useRemembered);
            // The width that the binning returns replaces the one asked for, so the state, the
            // graph and the strip all hold the width the bins were made with.
            m_state->binWidth = binWidth;
            graph = createGraphData(1);
            // From here on bars holds the bins, so the shared code below stores and draws the
            // right data for both kinds.
            bars = bins;
            if (m_binWidthControl) {
                m_binWidthControl->setMaximum(maxValue);
                m_binWidthControl->setEnabled(true);
            }
            graph->setMaxBinWidth(maxValue);
            action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
        }

        graph->setData({bars, legendKeys});
        LegendDataVector legend;
        buildLegend(legendKeys, legend, {}, entry.size() > 1 && histogram);
        graph->setLegend(legend);
        // The key is more than a label: slotBinWidth reads layer, protocol and metric back from it
        // to build the bars again.
        graph->setKey(layer, protocol, metric);
        graph->setBinWidth(binWidth);
        graph->setCombineMode(m_state->combineMode);
        graph->setCompareBy(m_state->compareBy);
        // The graph goes in at the position its tab will get, because other methods use a tab
        // index directly as an index into m_state->graphs. This has to happen before
        // createGraphWidgets adds the tab, since newGraphPosition counts the tabs.
        m_state->graphs.insert(std::min<qsizetype>(newGraphPosition(), m_state->graphs.size()), graph);
        m_graphFileCount = int(entry.size());
        // The flag marks a graph made from an entry with several files. collectMergedLines reads
        // it to decide whether graphs may be merged.
        graph->setSecondFlag(m_graphFileCount > 1);
        createGraphWidgets(title, bars, legend, item);

        // A count of one means this is the first graph on show, so the actions that need a graph
        // are switched on now.
        if (m_thumbnailStack && m_thumbnailStack->count() == 1) {
            menu("Analyzer.MN.ExportMenu")->setEnabled(true);
            for (const char *name : {"Analyzer.MN.AsImage", "Analyzer.MN.Print", "Analyzer.MN.GraphProperties",
                                     "Analyzer.MN.ViewToolBarMenu", "Analyzer.MN.AllToolbar"})
                action(name)->setEnabled(true);
            if (m_graphFileCount > 1)
                action("Analyzer.MN.CollapseGraph")->setEnabled(false);
            if (m_graphTabs && m_graphTabs->count() > 0) {
                menu("Analyzer.MN.Close")->setEnabled(true);
                if (m_binWidthControl)
                    m_binWidthControl->setEnabled(histogram);
            }
        }
        updateMergeAndCloseState();
        graph->setToolWidget(currentToolWidget());
    }
    // When comparing by IP address there are no node names to show. This comes last so that it
    // overrides the bar graph branch above, and it also applies when an existing tab was raised.
    if (m_state->compareBy == 1)
        action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
    showStatus(tr("Graph Created"));
}

// Gives the position for the next tab. An open help tab stays last: with four tabs including help,
// the end is 3, so a new graph gets 3 and pushes help to 4. A position requested through
// m_insertAt is used but capped at that end.
int SAnalyzerApp::newGraphPosition() const
{
    const int end = m_helpTabOpen ? m_graphTabs->count() - 1 : m_graphTabs->count();
    return m_insertAt >= 0 ? std::min(m_insertAt, end) : end;
}

// Builds a graph anew by removing it and picking its metric again, at the same position and with
// its own kind. The global graph kind and the insert position are changed only for the length of
// the call.
void SAnalyzerApp::rebuildGraphAt(int index)
{
    if (!m_graphTabs || index < 0 || index >= m_state->graphs.size())
        return;
    const SGraphData *graph = m_state->graphs[index];
    auto *view = qobject_cast<SGraphView *>(m_graphTabs->widget(index));
    QTreeWidgetItem *item = view ? view->metricItem() : nullptr;
    QTreeWidget *tree = item ? item->treeWidget() : nullptr;
    // Only a graph of the metric tree on show can be picked again.
    if (!tree || graph->graphType() == 2 || graph->toolWidget() != currentToolWidget()
        || graph->compareBy() != m_state->compareBy)
        return;
    const int kind = m_state->graphKind;
    // The pick reads the kind from the state, so the graph's own kind is put there first. It must
    // be read before removeGraphAt, after which the graph pointer is no longer to be used.
    m_state->graphKind = graph->graphType();
    // Removal comes before the pick; otherwise the search for an existing tab could find the old
    // graph and merely raise it.
    removeGraphAt(index);
    m_insertAt = index;
    {
        // The metric is picked again without the tree's own pick reaction.
        const QSignalBlocker blocker(tree);
        tree->setCurrentItem(item);
        slotCreateGraphForMetric(item);
    }
    // Back to -1, so that later graphs go to the end again.
    m_insertAt = -1;
    m_state->graphKind = kind;
}

// Makes the strip and view for a graph that is already in m_state->graphs, links them and adds
// them as a page. It relies on the tab not being there yet.
void SAnalyzerApp::createGraphWidgets(const QString &title, const GraphDataVector &bars,
                                      const LegendDataVector &legend, QTreeWidgetItem *metricItem)
{
    if (!m_graphTabs || !m_thumbnailStack)
        return;
    if (m_state->multipleGraphs == 0) {
        // The graph just registered stays; the earlier ones go.
        const qsizetype at = std::min<qsizetype>(newGraphPosition(), m_state->graphs.size() - 1);
        // The newest graph is taken out of the list so that clearing the tabs cannot remove it
        // too. The position is the one used for inserting: with three graphs before and position
        // 3, the list now has four, and min(3, 3) finds the new one.
        SGraphData *newest = m_state->graphs.isEmpty() ? nullptr : m_state->graphs.takeAt(at);
        clearGraphTabs();
        if (newest)
            m_state->graphs.append(newest);
    }
    const bool histogram = m_state->graphKind == 1;
    const bool byAddress = m_state->compareBy == 1;
    const QString comparedBy = byAddress ? QStringLiteral("IPAddress") : QStringLiteral("Node");
    SGraphView *view = nullptr;
    // The number given to create() must agree with the static_casts below, which are not checked
    // at run time: 1 for the histogram strip, 0 for the bar strip.
    SThumbnailView *strip = SThumbnailView::create(histogram ? 1 : 0);
    if (histogram) {
        auto *histogramView = new SHistogramGraphView;
        auto *histogramStrip = static_cast<SThumbnailHistogramView *>(strip);
        // Linking comes before setGraphData, so that whatever the strip emits while taking its
        // data already reaches the view.
        linkStripAndView(this, histogramStrip, histogramView);
        histogramStrip->setGraphData(bars, legend, *m_histogramSettings, m_state->binWidth);
        view = histogramView;
    } else {
        auto *barView = new SBarGraphView;
        auto *barStrip = static_cast<SThumbnailBarView *>(strip);
        linkStripAndView(this, barStrip, barView);
        barStrip->setGraphData(bars, legend, *m_barSettings);
        view = barView;
    }

    view->setGraphTitle(title + (byAddress ? tr(", Comparison Type: IP Address ") : tr(", Comparison Type: Node ")));
    if (!histogram)
        view->setComparisonLabel(comparedBy);
    QString tip = (histogram ? tr("Histogram - By") : tr("BarChart - By")) + comparedBy;
    // The two ways of combining an experiment's files give different graphs
    // of one metric, so their tabs must say which is which.
    QString combined;
    if (entryAt(m_currentEntry).size() > 1) {
        if (!histogram) {
            view->setXAxisTitle(tr("Experiments"));
            view->setYAxisTitle(tr("Metric Value"));
        }
        tip = (m_state->combineMode == 1 ? tr("Sum per node ") : tr("Average per node ")) + tip;
        combined = m_state->combineMode == 1 ? tr(" : Sum per node") : tr(" : Average per node");
    }
    SToolWidget *toolWidget = currentToolWidget();
    view->setToolWidget(toolWidget);

    const QString tabText = QLatin1Char('[') + title + QLatin1String("] ")
                            + (byAddress ? tr("Compare By : IP Address") : tr("Compare By : Node ID")) + combined;
    strip->setToolWidget(toolWidget);
    insertGraphPage(view, strip, tabText, tip);

    // The graph keeps the item it was picked from (whichever page of the
    // tool box shows), so that it can be picked again when it is rebuilt.
    QTreeWidgetItem *current = metricItem;
    // Without an item from the caller, the current item of the tool box page on show is used. If
    // there is none either, the view has no item, and rebuildGraphAt will leave its graph alone.
    if (!current && m_metricToolBox) {
        if (auto *tree = qobject_cast<QTreeWidget *>(m_metricToolBox->currentWidget()))
            current = tree->currentItem();
    }
    if (current) {
        strip->setMetricItem(current);
        view->setMetricItem(current);
    }
}

// Adds strip and view at one common position, so that a single index addresses both the stack and
// the tabs. The position is read once, before the tab is inserted and changes the count.
void SAnalyzerApp::insertGraphPage(SGraphView *view, SThumbnailView *strip, const QString &tabText,
                                   const QString &tip)
{
    const int position = newGraphPosition();
    // The strip goes in and becomes current before the tab does. Adding or switching a tab runs
    // the tab widget's handlers at once, and they should find the matching strip in place.
    m_thumbnailStack->insertWidget(position, strip);
    m_thumbnailStack->setCurrentIndex(position);
    m_graphTabs->insertTab(position, view, tabText);
    m_graphTabs->setCurrentIndex(position);
    m_graphTabs->setTabToolTip(m_graphTabs->currentIndex(), tip);
}

// Bins the current histogram again. The bars are rebuilt from the graph's key, not from the old
// bins, which no longer hold the single values. The width text is only passed on with the signal.
void SAnalyzerApp::slotBinWidth(const QString &width)
{
    if (m_state->graphs.isEmpty() || !m_thumbnailStack || m_thumbnailStack->count() == 0 || !m_graphTabs)
        return;
    const int index = m_graphTabs->currentIndex();
    // The help tab has no graph, so its index lies past the end of the list and stops here.
    if (index < 0 || index >= m_state->graphs.size())
        return;
    SGraphData *graph = m_state->graphs[index];
    // Only a histogram has a width to change: a bar graph keeps its own.
    if (graph->graphType() != 1)
        return;
    // The graph may belong to another entry than the current one, so its own tool widget is looked
    // up. If that entry is gone, the index is -1 and the bars stay empty.
    const int entryIndex = entryOfToolWidget(graph->toolWidget());
    GraphDataVector bars;
    QStringList legendKeys;
    if (entryIndex >= 0)
        buildGraphData(graph->layer(), graph->protocol(), graph->metric(), bars, legendKeys, entryIndex);
    GraphDataVector bins;
    double maxValue = 0.0;
    const double used = buildHistogramData(bars, legendKeys, bins, maxValue, entryIndex, true);
    graph->setBinWidth(used);
    m_state->binWidth = used;
    emit changeBinWidth(bins, width);
    showStatus(tr("Graph Updated according to new bin width."));
}

// Turns each graph that is not itself a merged one (type 2) into a line. The first such graph is
// the reference the others must match. On false the lists may be partly filled, so the caller must
// not use them.
bool SAnalyzerApp::collectMergedLines(QList<LineData> &lines, QStringList &metrics, QStringList &protocols) const
{
    const SGraphData *reference = nullptr;
    for (const SGraphData *graph : std::as_const(m_state->graphs)) {
        if (graph->graphType() != 2) {
            reference = graph;
            break;
        }
    }
    if (!reference)
        return false;
    bool sameEntry = reference->secondFlag();
    for (const SGraphData *graph : std::as_const(m_state->graphs)) {
        if (graph->graphType() == 2)
            continue;
        // Once an experiment graph takes part, every graph must come from
        // the same entry: lines of other files share no x axis with it.
        if (sameEntry || graph->secondFlag()) {
            if (graph->toolWidget() != reference->toolWidget())
                return false;
            sameEntry = true;
        }
        // Bars and histograms cannot be mixed in one merged graph.
        if (graph->graphType() != reference->graphType())
            return false;
        metrics.append(graph->metric());
        protocols.append(graph->protocol());
        LineData line;
        const GraphDataVector bars = graph->data();
        line.points.reserve(bars.size());
        for (const GraphData &bar : bars) {
            double sum = 0.0;
            // A stacked bar becomes one point holding its total: segments of 2, 3 and 5 give 10.
            for (const PortConData &seg : bar.segments)
                sum += seg.value;
            line.points.append({bar.label, -1.0, sum});
        }
        lines.append(line);
    }
    return true;
}

// Draws all graphs as lines in one extra graph. The lines are collected first, so a refused merge
// leaves the existing graphs, including an earlier merged one, untouched.
void SAnalyzerApp::slotMergeGraph()
{
    QList<LineData> lines;
    QStringList metrics;
    QStringList protocols;
    if (!m_graphTabs || !m_thumbnailStack || !collectMergedLines(lines, metrics, protocols)) {
        SMessageBox::warning(mainWindow(), QLatin1String("Kelio"), tr("Graphs Could not be merged"), QMessageBox::Ok);
        showStatus(tr("Error Occurred While Merging"));
        raiseBottomPage(2);
        return;
    }
    const bool byAddress = m_state->compareBy == 1;
    const QString title =
        tr("Compare") + tr(" BarGraph") + (byAddress ? tr(" : By IP Address") : tr(" : By Node ID"));
    if (m_firstGraph)
        raiseBottomPage(0);
    m_firstGraph = false;
    // The previous merged graph is replaced, not joined by a second one.
    removeMergedGraph();

    LegendDataVector legend;
    buildLegend(metrics, legend, protocols, true);
    auto *graph = static_cast<SLineGraphData *>(createGraphData(2));
    graph->lines() = lines;
    graph->lineNames() = protocols;
    graph->setKey(QString(), QString(), tr("Merged Graph"));
    graph->setLegend(legend);
    // Appending matches the tab position, because outside rebuildGraphAt a new tab goes after the
    // last graph and before the help tab.
    m_state->graphs.append(graph);

    auto *view = new SLineGraphView;
    auto *strip = static_cast<SThumbnailLineView *>(SThumbnailView::create(2));
    linkStripAndView(this, strip, view);
    strip->setGraphData(lines, legend, *m_lineSettings);
    view->setGraphTitle(title);
    view->setComparisonLabel(byAddress ? QStringLiteral("IPAddress") : QStringLiteral("Node"));
    if (m_graphFileCount > 1)
        view->setXAxisTitle(tr("Experiments"));
    insertGraphPage(view, strip, title, title);
    showStatus(tr("Graph Merged"));
}

// The dialog is modal and tied to the strip that was current when it opened. Each setting it emits
// goes to that strip and from there to the view, both by direct connection, so the change can be
// seen while the dialog is still open.
void SAnalyzerApp::slotShowGraphProp()
{
    if (!m_graphTabs || !m_thumbnailStack)
        return;
    auto *strip = qobject_cast<SThumbnailView *>(m_thumbnailStack->currentWidget());
    if (!strip)
        return;
    SGraphPropertyDialog dialog(mainWindow());
    connect(&dialog, &SGraphPropertyDialog::updateGraphSetting, strip, &SThumbnailView::slotUpdateGraphSettings,
            Qt::DirectConnection);
    dialog.setGraphSetting(*strip->getGraphSettings());
    showStatus(tr("Modify Graph Properties."));
    dialog.exec();
}

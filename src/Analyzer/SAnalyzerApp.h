#pragma once

#include "Analyzer/SGraphRecords.h"
#include "Framework/BUFApplication.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProgressDialog>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class ElidedTitleGroupBox;
class QAction;
class QLabel;
class QListWidgetItem;
class QMainWindow;
class QPixmap;
class QPrinter;
class QTextStream;
class QThread;
class QToolBox;
class QTreeWidgetItem;
class SBinWidth;
class SGraphView;
class SThumbnailView;
class SScrollArea;
class SStackedWidget;
class SStatFileData;
class StatAddressMap;
class SStatFileParser;
class STabWidget;
class STextBrowser;
class SToolWidget;

// The analyzer's working state: the options of new graphs, the analysed
// entries and the open graphs.
class SAnalyzerState
{
public:
    SAnalyzerState() = default;
    ~SAnalyzerState();
    SAnalyzerState(const SAnalyzerState &) = delete;
    SAnalyzerState &operator=(const SAnalyzerState &) = delete;

    int compareBy = 0; // 0 by node, 1 by IP address
    int graphKind = 0; // 0 bar graphs, 1 histograms
    int combineMode = 0; // experiments: 0 average per node, 1 sum per node
    int multipleGraphs = 0; // 0 single-graph mode, 1 multiple graphs
    QList<QList<SStatFileData *>> entries;
    QList<SGraphData *> graphs;
    double binWidth = 1.0;
    QPointer<QProgressDialog> progressDialog;
    SStatFileParser *parser = nullptr;
    QPointer<QLabel> progressLabel;
};

// The statistics analyzer mode: opens ".stat" files, lists their metrics and
// draws them as graphs.
class SAnalyzerApp : public BUFApplication
{
    Q_OBJECT
public:
    // The single mode object, created on first use.
    static SAnalyzerApp *instance();
    // The mode object if it exists, without creating it.
    static SAnalyzerApp *existingInstance();
    ~SAnalyzerApp() override;

    QString appResourceDirectory() const override;
    QString fetchXMLFile() const override;
    bool init() override;
    bool close() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;

    bool isShowingNodeNames() const { return m_showNodeNames; }
    bool isNodeNameActionEnabled();
    QProgressDialog *progressDialog();
    void closeProgress(const QString &title);

    // Loads the paths as one entry. Loads run one at a time on a worker
    // thread; requests, picks and closes made meanwhile wait their turn.
    void loadStatFiles(const QStringList &paths);
    bool isLoading() const { return m_loading; }
    bool findEntry(const QStringList &files, int *row) const;
    void addEntryWorkspace(const QString &displayName);
    void refreshFileText();
    void showStatFileText();
    QToolBox *buildMetricToolBox(int mode);
    static void orderLayerNames(QStringList &layers);
    static int countNodesUpTo(const GraphDataVector &bars, const QString &id);

    void buildGraphData(const QString &layer, const QString &protocol, const QString &metric,
                        GraphDataVector &bars, QStringList &legendKeys, int entryIndex = -1);
    double buildHistogramData(const GraphDataVector &bars, QStringList &legendKeys, GraphDataVector &bins,
                              double &maxValue, int entryIndex, bool widthFromControl);
    void buildLegend(const QStringList &keys, LegendDataVector &legend, const QStringList &names, bool byIndex);
    // Address to node id of the current entry's file.
    const StatAddressMap &addressNodeMap() const;

    void addRecentFile(const QStringList &files);
    void removeRecentFile(const QString &path);

    void updateNodeNameAction(int tab);
    void clearGraphTabs();
    void removeMergedGraph();
    void updateMergeAndCloseState();
    bool canMergeGraphs() const;
    bool findGraphTab(const SGraphKey &key, int *tab);
    void showMetricPage(SToolWidget *toolWidget, int page);
    void createGraphWidgets(const QString &title, const GraphDataVector &bars, const LegendDataVector &legend,
                            QTreeWidgetItem *metricItem = nullptr);
    void deleteParseLogs();

    // What the mode holds, for the graph widgets and tests.
    SAnalyzerState &state() { return *m_state; }
    int currentEntry() const { return m_currentEntry; }
    int entryCount() const { return m_entryCount; }
    STabWidget *graphTabs() const;
    SStackedWidget *thumbnailStack() const;
    STextBrowser *statFileText() const;
    STextBrowser *parseLogText() const;
    ElidedTitleGroupBox *metricGroupBox() const;
    SScrollArea *fileListArea() const;
    QToolBox *metricToolBox() const;
    SBinWidth *binWidthControl() const;
    QString openDir() const { return m_openDir; }
    QString lastStatus() const { return m_lastStatus; }
    QList<QColor> presetColors() const { return m_presetColors; }

    // Export, printing, the recent-file list and the manual tab.
    // orientation 0 rows, 1 columns; scope 0 the current graph, 1 all open
    // graphs, 2 every metric of the protocol picked in the metric tree.
    // False when nothing was written (cancelled, refused or failed).
    bool exportDelimited(int orientation, int scope);
    void writeRows(const SGraphKey &key, QTextStream *out, int type, double binWidth, int index, int scope);
    void writeColumns(const SGraphKey &key, QTextStream *out, int type, double binWidth, int index, int scope);
    QPrinter *printer();
    bool isHelpTabOpen() const { return m_helpTabOpen; }
    static QString recentFilesPath();
    // At most this many recent files are offered and kept.
    static constexpr int MaxRecentFiles = 5;

    // The panes show at most this much of a file.
    static constexpr qint64 MaxPaneBytes = 4 * 1024 * 1024;

signals:
    void displayNodeNames(bool on);
    void collapseGraph(bool on);
    void changeBinWidth(const GraphDataVector &data, const QString &width);
    void switchToTextMode();
    void gotoFirstNode();
    void gotoPrevNode();
    void gotoNextNode();
    void gotoLastNode();
    void gotoNode(const QString &node);
    // A load has ended (ok false: a file failed, or the load was cancelled).
    void loadFinished(bool ok);

public slots:
    void slotAnalyzeFile();
    void slotCloseStatFile();
    void slotCloseStatFile(int row);
    void slotCloseAllStatFile();
    void slotFileChanged(int row);
    void slotDeleteFileInfo(int row);
    void slotClearBottomPanes(int row);
    void slotCreateGraphForMetric(QTreeWidgetItem *item);
    void slotMergeGraph();
    void slotBinWidth(const QString &width);
    void slotCloseAll();
    void slotCloseTab();
    void slotUpdateMenus(int index);
    void slotDisableMenusToolBars();
    void slotSetPreviousBinWidth();
    void slotCleanupProgressBarChildren();
    void slotSwitchTextMode();
    void slotClearGotoNode();
    void showGoToNodeToolBar();
    void showBinWidthToolBar();
    void showViewToolBar();
    void showAllToolBar();
    void slotSingleGraph();
    void slotMultipleGraph();
    void slotBarGraph();
    void slotHistogram();
    void slotSetIPAddress();
    void slotSetNode();
    void slotCmpSum();
    void slotCmpAverage();
    void slotDisplayNodeNames();
    void slotCollapseGraph();
    // The Go To Node tool bar: the current bar graph's strip pages its marker.
    void slotGotoFirstNode();
    void slotGotoPrevNode();
    void slotGotoNextNode();
    void slotGotoLastNode();
    void slotShowGraphProp();
    void slotOpenUserManual();
    void slotExportRowOne();
    void slotExportColOne();
    void slotExportRowOpened();
    void slotExportColOpened();
    void slotExportRowAll();
    void slotExportColAll();
    void slotExportAsImage();
    void slotPrintGraph();
    void slotPageSetUp();
    void slotConfirmAppQuit();

private:
    SAnalyzerApp();

    struct LoadJob;

    QAction *action(const char *name);
    QMenu *menu(const char *name);
    QMainWindow *mainWindow() const;
    void showStatus(const QString &text);
    void wireThumbnailStack();
    // Runs now, or after the load in progress when there is one.
    bool deferWhileLoading(std::function<void()> work);
    void startFileParse();
    void fileParsed(int outcome);
    void completeLoad();
    void endLoad(bool ok);
    void cancelLoad();
    void removeGraphAt(int index);
    void disableGraphActions();
    SToolWidget *currentToolWidget() const;
    QList<SStatFileData *> entryAt(int index) const;
    void setBinWidthToolBarVisible(bool on);

    // Graph creation, bin width and merge helpers.
    void raiseBottomPage(int page);
    int entryOfToolWidget(SToolWidget *toolWidget) const;
    int newGraphPosition() const;
    // Builds the graph of tab index again from its metric with the options
    // now in force, in the same tab position.
    void rebuildGraphAt(int index);
    // The current experiment graph follows a change of Sum / Average.
    void recombineCurrentGraph();
    void setNodePagingEnabled(bool on);
    void insertGraphPage(SGraphView *view, SThumbnailView *strip, const QString &tabText, const QString &tip);
    bool collectMergedLines(QList<LineData> &lines, QStringList &metrics, QStringList &protocols) const;

    int m_graphFileCount = 0;
    // Where a rebuilt graph goes back in; -1 for new graphs (at the end).
    int m_insertAt = -1;
    std::unique_ptr<SAnalyzerState> m_state;
    QList<QColor> m_presetColors;
    bool m_allToolBarsShown = true;
    bool m_binWidthBarShown = true;
    bool m_viewBarShown = true;
    bool m_helpTabOpen = false;
    QString m_textExportDir;
    QString m_imageExportDir;
    QString m_imageExportFilter;
    QString m_openDir;
    int m_currentEntry = -1;
    int m_entryCount = 0;
    bool m_firstGraph = true;
    bool m_menuUpdatesSuspended = false;
    bool m_showNodeNames = false;
    bool m_forceEntryReload = false;
    bool m_closingAll = false;
    QPointer<QToolBox> m_metricToolBox;
    QPointer<STextBrowser> m_statFileText;
    QPointer<STextBrowser> m_parseLogText;
    QPointer<STabWidget> m_graphTabs;
    QPointer<SScrollArea> m_fileListArea;
    QPointer<SStackedWidget> m_thumbnailStack;
    QPointer<SBinWidth> m_binWidthControl;
    std::unique_ptr<SGraphViewSetting> m_barSettings;
    std::unique_ptr<SGraphViewSetting> m_lineSettings;
    std::unique_ptr<SGraphViewSetting> m_histogramSettings;
    QPointer<ElidedTitleGroupBox> m_metricGroupBox;
    bool m_stackWired = false;
    QString m_lastStatus;

    // Export, printing and the manual tab.
    void writeTable(const SGraphKey &key, QTextStream *out, int orientation, int type, double binWidth, int index);
    bool saveExport(const QString &path, const QByteArray &bytes);
    int entryIndexOf(const SGraphData *graph) const;
    QPixmap currentGraphPixmap() const;
    void fillRecentFilesMenu(QMenu *target);
    void lastTabClosed();
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QWidget> m_helpTab;

    // The load in progress and the work waiting for it.
    bool m_loading = false;
    std::unique_ptr<LoadJob> m_job;
    QList<std::function<void()>> m_pending;
    std::atomic_bool m_cancel{false};
};

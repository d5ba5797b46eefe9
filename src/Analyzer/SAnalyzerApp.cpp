/*
 * Runs the analyzer mode: it parses stat files on a worker thread, keeps each load as one entry of
 * one or more files, and ties that entry to its metric trees, text panes and graph tabs. A load
 * passes through startFileParse and fileParsed once per file, then completeLoad and endLoad;
 * requests that arrive meanwhile are queued and run by endLoad. Tabs, thumbnail pages and graph
 * records are matched by index, and so are entries, list rows and tool widgets, so each group must
 * be changed together. The panes are created on request, which is why the methods test them for
 * null.
 */
#include "Analyzer/SAnalyzerApp.h"

#include "Analyzer/SAnalyzerWidgets.h"
#include "Analyzer/SBarGraphView.h"
#include "Analyzer/SBinWidth.h"
#include "Analyzer/SFileObjectManager.h"
#include "Analyzer/SGraphBuilder.h"
#include "Analyzer/SLegendView.h"
#include "Analyzer/SMetricTree.h"
#include "Analyzer/SStatFileData.h"
#include "Analyzer/SStatFileParser.h"
#include "Analyzer/STextBrowser.h"
#include "Analyzer/SThumbnailView.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QSet>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

SAnalyzerApp *s_analyzerAppInstance = nullptr;

const char *const kAnalyzerAppTitle = "Kelio";

// Every action of the mode that starts disabled after init.
const char *const kDisabledAtInit[] = {
    "Analyzer.MN.AsImage",         "Analyzer.MN.Print",          "Analyzer.MN.DisplayNodeName",
    "Analyzer.MN.MergedGraph",     "Analyzer.MN.CollapseGraph",  "Analyzer.MN.GraphProperties",
    "Analyzer.MN.CloseStatFile",   "Analyzer.MN.CloseAllStatFile", "Analyzer.MN.BinWidthToolbarMenu",
    "Analyzer.MN.ViewToolBarMenu", "Analyzer.MN.AllToolbar",     "Analyzer.MN.GotoFirstNode",
    "Analyzer.MN.GotoPrevNode",    "Analyzer.MN.GotoNextNode",   "Analyzer.MN.GotoLastNode",
};

const char *const kCheckable[] = {
    "Analyzer.MN.DisplayNodeName", "Analyzer.MN.CollapseGraph",      "Analyzer.MN.BinWidthToolbarMenu",
    "Analyzer.MN.ViewToolBarMenu", "Analyzer.MN.AllToolbar",         "Analyzer.MN.SingleGraph",
    "Analyzer.MN.MultipleGraph",   "Analyzer.MN.BarGraph",           "Analyzer.MN.HistogramGraph",
    "Analyzer.MN.CompareNodeWise", "Analyzer.MN.CompareIPAddr",      "Analyzer.MN.CompareMetricSum",
    "Analyzer.MN.CompareMetricAverage",
};

// Gives the metric tree most of the splitter it shares with the file list,
// once, when the splitter first lays them out: only then is its height known.
class MetricTreeShare : public QObject
{
public:
    using QObject::QObject;

    // Returns false on each path, so the resize still reaches the watched widget. Until the
    // splitter has a height and a total size, the filter stays installed and tries again at the
    // next resize.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Resize)
            return false;
        auto *tree = static_cast<QWidget *>(watched);
        auto *split = qobject_cast<QSplitter *>(tree->parentWidget());
        if (!split || split->height() <= 0)
            return false;
        QList<int> sizes = split->sizes();
        const int at = split->indexOf(tree);
        int total = 0;
        int others = 0;
        for (int i = 0; i < sizes.size(); ++i) {
            total += sizes[i];
            // Adds one for each other pane that has some height; collapsed panes of size 0 are not
            // counted and get no share later.
            others += i != at && sizes[i] > 0;
        }
        if (at < 0 || total <= 0)
            return false;
        // Must come before setSizes, which resizes the watched widget and would otherwise enter
        // this filter again.
        watched->removeEventFilter(this);
        // With two panes of 300 each the total is 600: the tree gets 450 and the other pane 150.
        // With two other visible panes, each of them would get 75.
        const int share = total * 3 / 4;
        for (int i = 0; i < sizes.size(); ++i) {
            if (i == at)
                sizes[i] = share;
            else if (sizes[i] > 0)
                sizes[i] = (total - share) / std::max(1, others);
        }
        split->setSizes(sizes);
        // The filter is still running its own method here, so it can't be deleted directly; the
        // event loop does it later.
        deleteLater();
        return false;
    }
};

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text comes back;
// "/data/run.stat" gives "run.stat".
QString baseNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The text of a file for a pane: at most the first limit bytes, then a note
// of what was left out.
bool readForPane(const QString &path, qint64 limit, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The limit counts bytes before decoding, so a multi-byte UTF-8 character cut at the limit can
    // end in a replacement character.
    const QByteArray bytes = file.read(limit);
    *text = QString::fromUtf8(bytes);
    // A file of 5000 bytes read with a limit of 4096 gets a note about 904 more bytes. The size is
    // taken after the read, so a file still growing counts its new bytes as left out.
    const qint64 left = file.size() - bytes.size();
    if (left > 0)
        *text += QStringLiteral("\n[... %1 more bytes not shown ...]\n").arg(left);
    // An empty file is a success with an empty text; showStatFileText relies on this to tell it
    // from a file that can't be opened.
    return true;
}

QString dashLine()
{
    return QString(165, QLatin1Char('-'));
}

} // namespace

// The state of one load, alive from the request until endLoad or cancelLoad. The worker uses
// parser and current through raw pointers, so its thread must have ended before the job is
// destroyed.
struct SAnalyzerApp::LoadJob
{
    QStringList paths;
    // Position in paths of the file being parsed; it moves on in fileParsed once that file's
    // record is accepted.
    int index = 0;
    bool fromRecentMenu = false;
    QString displayName;
    // Files parsed so far, owned by the job until completeLoad moves them into the state's
    // entries. If the load fails or is cancelled before that, the destructor frees them.
    QList<SStatFileData *> records;
    std::unique_ptr<SStatFileParser> parser;
    // The record the worker is filling, also owned here; fileParsed sets it to null when it moves
    // the record to the list, so it isn't deleted twice.
    SStatFileData *current = nullptr;
    // Not released by the destructor: fileParsed and cancelLoad wait for the thread and delete it
    // first.
    QThread *thread = nullptr;
    int outcome = SStatFileParser::Parsed;

    ~LoadJob()
    {
        qDeleteAll(records);
        delete current;
    }
};

// The state owns the graph records and the parsed files of its entries, so pointers handed out by
// entryAt end with it.
SAnalyzerState::~SAnalyzerState()
{
    qDeleteAll(graphs);
    graphs.clear();
    for (const auto &entry : std::as_const(entries))
        qDeleteAll(entry);
    entries.clear();
}

// Creates the object on first use, without a lock, so the first call belongs to the GUI thread.
SAnalyzerApp *SAnalyzerApp::instance()
{
    if (!s_analyzerAppInstance)
        s_analyzerAppInstance = new SAnalyzerApp;
    return s_analyzerAppInstance;
}

// For callers that must not create the mode: null before the first instance() call and again after
// the destructor has run.
SAnalyzerApp *SAnalyzerApp::existingInstance()
{
    return s_analyzerAppInstance;
}

SAnalyzerApp::SAnalyzerApp()
    : BUFApplication(false)
    , m_state(std::make_unique<SAnalyzerState>())
    , m_presetColors(SGraphBuilder::presetColors())
    , m_barSettings(std::make_unique<SGraphViewSetting>(0))
    , m_lineSettings(std::make_unique<SGraphViewSetting>(2))
    , m_histogramSettings(std::make_unique<SGraphViewSetting>(1))
{
    registerGraphMetaTypes();
    // Exports start in the user's own folder, never in the installation.
    m_textExportDir = BorvaleManagerApp::userScenarioFolder();
    m_imageExportDir = m_textExportDir;
    const QString userScenarios = qEnvironmentVariable("KELIO_HOME") + QLatin1String("/scenarios/user");
    // The open dialog starts in the user scenarios folder if that exists, otherwise where the text
    // exports start. Later loads replace this with the place of the last file.
    m_openDir = QDir(userScenarios).exists() ? userScenarios : m_textExportDir;

    // The parse logs' folder, in the per-user folder (which
    // BorvaleManagerApp::userFilePath makes when missing).
    QDir().mkpath(SStatFileParser::logFolder());

    // The worker has to be joined while the application still runs, whether or not this object is
    // deleted later. The destructor makes the same two calls; a second round finds no job and no
    // logs and does nothing.
    if (QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            cancelLoad();
            deleteParseLogs();
        });
    }
}

SAnalyzerApp::~SAnalyzerApp()
{
    // Has to precede the reset of the state: cancelLoad joins the worker and then still uses
    // m_state to clear the parser pointer and close the progress dialog.
    cancelLoad();
    m_state.reset();
    SFileObjectManager::destroyInstance();
    deleteParseLogs();
    if (s_analyzerAppInstance == this)
        s_analyzerAppInstance = nullptr;
}

STabWidget *SAnalyzerApp::graphTabs() const { return m_graphTabs; }
SStackedWidget *SAnalyzerApp::thumbnailStack() const { return m_thumbnailStack; }
STextBrowser *SAnalyzerApp::statFileText() const { return m_statFileText; }
STextBrowser *SAnalyzerApp::parseLogText() const { return m_parseLogText; }
ElidedTitleGroupBox *SAnalyzerApp::metricGroupBox() const { return m_metricGroupBox; }
SScrollArea *SAnalyzerApp::fileListArea() const { return m_fileListArea; }
QToolBox *SAnalyzerApp::metricToolBox() const { return m_metricToolBox; }
SBinWidth *SAnalyzerApp::binWidthControl() const { return m_binWidthControl; }

QString SAnalyzerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/Analyzer/");
}

QString SAnalyzerApp::fetchXMLFile() const
{
    return QStringLiteral("analyzer.xml");
}

QAction *SAnalyzerApp::action(const char *name)
{
    return guiLayout()->action(QLatin1String(name));
}

QMenu *SAnalyzerApp::menu(const char *name)
{
    return guiLayout()->menu(QLatin1String(name));
}

// Null as long as the framework doesn't exist, so code that calls the window must test the result
// first.
QMainWindow *SAnalyzerApp::mainWindow() const
{
    return BUFUIFramework::exists() ? BUFUIFramework::instance()->mainWindow() : nullptr;
}

void SAnalyzerApp::showStatus(const QString &text)
{
    // The text is kept even when there is no window to show it. The timeout of 0 below leaves the
    // message up until another one replaces it.
    m_lastStatus = text;
    if (QMainWindow *window = mainWindow())
        window->statusBar()->showMessage(text, 0);
}

bool SAnalyzerApp::isNodeNameActionEnabled()
{
    return action("Analyzer.MN.DisplayNodeName")->isEnabled();
}

// Adds the bin width control to its tool bar and sets the starting state of the menus. It needs
// the layout to hold the named actions, menus and tool bar already.
bool SAnalyzerApp::init()
{
    m_binWidthControl = new SBinWidth;
    guiLayout()->toolBar(QStringLiteral("Analyzer.TB.BinWidthToolbar"))->addWidget(m_binWidthControl);
    connect(m_binWidthControl, &SBinWidth::binWidthChanged, this, &SAnalyzerApp::slotBinWidth);
    connect(m_binWidthControl, &SBinWidth::setPrevBinWidth, this, &SAnalyzerApp::slotSetPreviousBinWidth);
    m_binWidthControl->setEnabled(false);

    // Has to run before the setChecked calls below, because a QAction that isn't checkable ignores
    // them.
    for (const char *name : kCheckable)
        action(name)->setCheckable(true);
    menu("Analyzer.MN.Close")->setEnabled(false);
    menu("Analyzer.MN.ExportMenu")->setEnabled(false);
    for (const char *name : kDisabledAtInit)
        action(name)->setEnabled(false);

    action("Analyzer.MN.SingleGraph")->setChecked(true);
    action("Analyzer.MN.MultipleGraph")->setChecked(false);
    action("Analyzer.MN.BarGraph")->setChecked(true);
    action("Analyzer.MN.HistogramGraph")->setChecked(false);
    action("Analyzer.MN.CompareNodeWise")->setChecked(true);
    action("Analyzer.MN.CompareIPAddr")->setChecked(false);
    action("Analyzer.MN.CompareMetricSum")->setChecked(false);
    action("Analyzer.MN.CompareMetricAverage")->setChecked(false);
    menu("Analyzer.MN.MultipleExperiments")->setEnabled(false);
    return true;
}

// Leaves the mode with no files open. The load is cancelled first because slotCloseAllStatFile
// would otherwise queue itself behind it and return with everything still open.
bool SAnalyzerApp::close()
{
    cancelLoad();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    slotCloseAllStatFile();
    QApplication::restoreOverrideCursor();
    return true;
}

// Brings the actions back in line with what is open. There are three cases: no entry, an entry of
// one file (or none selected), and an entry of several files.
bool SAnalyzerApp::activate()
{
    // The switch of modes enabled every action: paging follows the current tab.
    const int current = m_graphTabs ? m_graphTabs->currentIndex() : -1;
    setNodePagingEnabled(current >= 0 && current < m_state->graphs.size()
                         && m_state->graphs[current]->graphType() == 0);
    if (m_entryCount == 0) {
        for (const char *name : {"Analyzer.MN.GraphProperties", "Analyzer.MN.CollapseGraph",
                                 "Analyzer.MN.DisplayNodeName", "Analyzer.MN.AsImage", "Analyzer.MN.Print",
                                 "Analyzer.MN.BinWidthToolbarMenu", "Analyzer.MN.ViewToolBarMenu",
                                 "Analyzer.MN.AllToolbar", "Analyzer.MN.MergedGraph"})
            action(name)->setEnabled(false);
        menu("Analyzer.MN.ExportMenu")->setEnabled(false);
        setBinWidthToolBarVisible(false);
    } else {
        const QList<SStatFileData *> entry = entryAt(m_currentEntry);
        const int tabs = m_graphTabs ? m_graphTabs->count() : 0;
        // With no tab left the graph actions go off as a group; with tabs open slotUpdateMenus
        // works them out again from the current one. The multiple-experiments menu needs at least
        // two files in the entry.
        if (m_currentEntry < 0 || entry.size() < 2) {
            menu("Analyzer.MN.MultipleExperiments")->setEnabled(false);
            if (tabs == 0) {
                for (const char *name : {"Analyzer.MN.GraphProperties", "Analyzer.MN.CollapseGraph",
                                         "Analyzer.MN.DisplayNodeName", "Analyzer.MN.Print",
                                         "Analyzer.MN.BinWidthToolbarMenu", "Analyzer.MN.ViewToolBarMenu",
                                         "Analyzer.MN.AllToolbar", "Analyzer.MN.AsImage"})
                    action(name)->setEnabled(false);
                menu("Analyzer.MN.ExportMenu")->setEnabled(false);
            } else if (m_currentEntry >= 0) {
                slotUpdateMenus(m_graphTabs->currentIndex());
            }
            updateMergeAndCloseState();
        }
        if (entry.size() >= 2) {
            menu("Analyzer.MN.MultipleExperiments")->setEnabled(true);
            action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
            updateMergeAndCloseState();
        }
    }
    action("Analyzer.MN.CloseStatFile")->setEnabled(m_entryCount != 0);
    action("Analyzer.MN.CloseAllStatFile")->setEnabled(m_entryCount != 0);
    return true;
}

bool SAnalyzerApp::deactivate()
{
    return true;
}

// Hands out the mode's panes by name, building each on its first request and returning the same
// one afterwards, so the parent matters at that first request. An unknown name gives null.
QWidget *SAnalyzerApp::fetchWidget(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("Analyzer.WS.GraphTabWidget")) {
        if (!m_graphTabs) {
            m_graphTabs = new STabWidget(parent);
            auto *corner = new QPushButton(m_graphTabs);
            corner->setFlat(true);
            corner->setIcon(QIcon(guiLayout()->resourcePath(QStringLiteral("closetab.png"))));
            corner->setToolTip(tr("Close Tab"));
            m_graphTabs->setCornerWidget(corner, Qt::TopRightCorner);
            connect(corner, &QPushButton::clicked, this, &SAnalyzerApp::slotCloseTab);
            connect(this, &SAnalyzerApp::displayNodeNames, m_graphTabs.data(), &STabWidget::slotNodeNameUpdate);
            // Called in this branch and in the thumbnail branch, since either pane can be asked
            // for first; the call that finds both present makes the connections.
            wireThumbnailStack();
        }
        return m_graphTabs;
    }
    if (name == QLatin1String("Analyzer.CB.ThumbnailLabel")) {
        if (!m_thumbnailStack) {
            m_thumbnailStack = new SStackedWidget(parent);
            wireThumbnailStack();
        }
        return m_thumbnailStack;
    }
    if (name == QLatin1String("Analyzer.CB.StatFileLabel")) {
        if (!m_statFileText) {
            m_statFileText = new STextBrowser(parent, QString());
            m_statFileText->setText(tr("No File Selected"));
            m_statFileText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        }
        return m_statFileText;
    }
    if (name == QLatin1String("Analyzer.CB.ParseErrorLogLabel")) {
        if (!m_parseLogText) {
            m_parseLogText = new STextBrowser(parent, QStringLiteral("LOGGER"));
            m_parseLogText->setText(tr("No File Selected"));
            m_parseLogText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        }
        return m_parseLogText;
    }
    if (name == QLatin1String("Analyzer.CR.GraphMetricToolBox")) {
        if (!m_metricGroupBox) {
            m_metricGroupBox = new ElidedTitleGroupBox(parent);
            m_metricGroupBox->setTitle(tr("No File Analyzed"));
            // The metric tree is what the user works in: it takes most of
            // the height it shares with the file list.
            QSizePolicy policy = m_metricGroupBox->sizePolicy();
            policy.setVerticalPolicy(QSizePolicy::Expanding);
            policy.setVerticalStretch(4);
            m_metricGroupBox->setSizePolicy(policy);
            // The filter belongs to the group box, so it is freed with it if the splitter is never
            // laid out; otherwise it deletes itself after its first success.
            m_metricGroupBox->installEventFilter(new MetricTreeShare(m_metricGroupBox));
        }
        return m_metricGroupBox;
    }
    if (name == QLatin1String("Analyzer.CR.AnalyzedFileListWidget")) {
        if (!m_fileListArea) {
            m_fileListArea = new SScrollArea(parent);
            QSizePolicy policy = m_fileListArea->sizePolicy();
            policy.setVerticalStretch(1);
            m_fileListArea->setSizePolicy(policy);
        }
        return m_fileListArea;
    }
    return nullptr;
}

// Connects the mode's signals, the tabs and the file manager to the thumbnail strips, once for the
// life of this object.
void SAnalyzerApp::wireThumbnailStack()
{
    // The strips follow the tabs, so both must exist.
    if (m_stackWired || !m_graphTabs || !m_thumbnailStack)
        return;
    // A second round of connections would run each slot twice per signal, so a single "next node"
    // would page two nodes.
    m_stackWired = true;
    // Slots run in the order they were connected, so on a tab change the strip switches before
    // slotUpdateMenus runs.
    connect(m_graphTabs.data(), &QTabWidget::currentChanged, m_thumbnailStack.data(),
            &QStackedWidget::setCurrentIndex);
    connect(m_graphTabs.data(), &QTabWidget::currentChanged, this, &SAnalyzerApp::slotUpdateMenus);
    connect(this, &SAnalyzerApp::collapseGraph, m_thumbnailStack.data(), &SStackedWidget::slotCollapseGraph);
    connect(this, &SAnalyzerApp::changeBinWidth, m_thumbnailStack.data(), &SStackedWidget::slotChangeBinWidth);
    connect(this, &SAnalyzerApp::gotoFirstNode, m_thumbnailStack.data(), &SStackedWidget::slotGotoFirstNode);
    connect(this, &SAnalyzerApp::gotoPrevNode, m_thumbnailStack.data(), &SStackedWidget::slotGotoPrevNode);
    connect(this, &SAnalyzerApp::gotoNextNode, m_thumbnailStack.data(), &SStackedWidget::slotGotoNextNode);
    connect(this, &SAnalyzerApp::gotoLastNode, m_thumbnailStack.data(), &SStackedWidget::slotGotoLastNode);
    SFileObjectManager *manager = SFileObjectManager::instance();
    connect(manager, &SFileObjectManager::closeGraphTabs, m_thumbnailStack.data(),
            &SStackedWidget::slotCloseStackedTabs);
    connect(manager, &SFileObjectManager::closeGraphTabs, m_graphTabs.data(), &STabWidget::slotCloseGraphTabs);
}

// Fills a menu at the moment it opens. The entries are plain texts: processDynamicMenuChoice gets
// the chosen text back and compares it with the tab titles, so the two methods must use the same
// wording.
void SAnalyzerApp::updateDynamicMenu(const QString &menuName, QMenu *target)
{
    if (!target)
        return;
    if (menuName == QLatin1String("Analyzer.MN.Close")) {
        if (m_graphTabs) {
            for (int i = 0; i < m_graphTabs->count(); ++i)
                target->addAction(m_graphTabs->tabText(i));
        }
        target->addAction(tr("Close All Graphs"));
    } else if (menuName == QLatin1String("Analyzer.MN.RecentFiles")) {
        fillRecentFilesMenu(target);
    }
}

// Acts on a choice by its text, not its id: a recent file is shown or loaded, a tab title closes
// that tab. Of two tabs with the same title the first one is closed.
void SAnalyzerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(id)
    if (menuName == QLatin1String("Analyzer.MN.RecentFiles")) {
        if (text.isEmpty())
            return;
        // The text is captured by value because the queued call runs later from endLoad, after
        // this call's arguments are gone. The other deferred calls follow the same rule.
        if (deferWhileLoading([this, menuName, id, text] { processDynamicMenuChoice(menuName, id, text); }))
            return;
        if (!QFile::exists(text)) {
            SMessageBox::information(mainWindow(), QString::fromLatin1(kAnalyzerAppTitle),
                                     tr("File %1 does not exist").arg(text), QMessageBox::Ok);
            removeRecentFile(text);
            return;
        }
        // This is the full file path, not its folder; QFileDialog then opens the folder with the
        // file selected.
        m_openDir = text;
        int row = -1;
        // A file that is already open as an entry of its own is brought up instead of being parsed
        // again. Window updates are off meanwhile, so the steps in between aren't painted.
        if (findEntry({text}, &row)) {
            showStatus(tr("Unloading file(s)..."));
            QMainWindow *window = mainWindow();
            if (window)
                window->setUpdatesEnabled(false);
            if (m_fileListArea)
                m_fileListArea->listWidget()->setCurrentRow(row);
            slotFileChanged(row);
            if (window)
                window->setUpdatesEnabled(true);
            return;
        }
        progressDialog();
        m_job = std::make_unique<LoadJob>();
        m_job->paths = {text};
        m_job->fromRecentMenu = true;
        // From here until endLoad or cancelLoad, calls that go through deferWhileLoading are
        // queued. It must be set before the parse starts.
        m_loading = true;
        action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
        startFileParse();
        return;
    }
    if (menuName != QLatin1String("Analyzer.MN.Close") || !m_graphTabs)
        return;
    if (deferWhileLoading([this, menuName, id, text] { processDynamicMenuChoice(menuName, id, text); }))
        return;
    const bool all = text == tr("Close All Graphs");
    int found = -1;
    // Looks for the tab by its title. For "Close All Graphs" the first pass already empties the
    // tab widget, so the loop ends on its own condition and found stays -1.
    for (int i = 0; i < m_graphTabs->count(); ++i) {
        if (m_graphTabs->tabText(i) == text) {
            found = i;
            break;
        }
        if (all)
            slotCloseAll();
    }
    if (!all && found < 0)
        return;
    if (found >= 0)
        removeGraphAt(found);
    if (m_graphTabs->count() == 0) {
        lastTabClosed();
    }
    showStatus(tr("Graph Closed"));
}

QString SAnalyzerApp::errMsg() const
{
    return {};
}

// Returns the one progress dialog, creating it if there is none. It is modal and has no cancel
// button, so the code alone ends it, through closeProgress.
QProgressDialog *SAnalyzerApp::progressDialog()
{
    if (!m_state->progressDialog) {
        auto *dialog = new QProgressDialog(mainWindow(), Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setModal(true);
        auto *label = new QLabel(dialog);
        label->setWordWrap(true);
        dialog->setLabel(label);
        dialog->setCancelButton(nullptr);
        // Without these two settings the dialog would reset and hide itself on reaching its
        // maximum, though a load may still have work to do.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        m_state->progressDialog = dialog;
        m_state->progressLabel = label;
        connect(dialog, &QObject::destroyed, this, &SAnalyzerApp::slotCleanupProgressBarChildren);
    }
    return m_state->progressDialog;
}

void SAnalyzerApp::closeProgress(const QString &title)
{
    if (QProgressDialog *dialog = m_state->progressDialog) {
        // Forgotten before it is closed, so progress updates still queued from the worker find no
        // dialog and the next progressDialog call makes a fresh one.
        m_state->progressDialog = nullptr;
        dialog->setWindowTitle(title);
        // The dialog brings itself up on its own timer once its minimum
        // duration has passed, whether it was shown before or not. Its
        // deletion below waits until control returns to the event loop that
        // runs now, and a question asked before that (the program's exit asks
        // to save scenarios from inside its own loop) keeps it alive
        // meanwhile: cancelling ends the progress for good, so it cannot come
        // up over that question and block it.
        dialog->cancel();
        dialog->done(0);
        // A dialog that was never shown is not closed by done(): make sure it
        // goes all the same.
        dialog->deleteLater();
    }
}

// Gate for work that would disturb a running load. True means the work was queued and the caller
// must return at once; false means nothing is loading and the caller goes on itself. cancelLoad
// drops queued work without running it.
bool SAnalyzerApp::deferWhileLoading(std::function<void()> work)
{
    if (!m_loading)
        return false;
    m_pending.append(std::move(work));
    return true;
}

// Cancelling the file dialog gives an empty list, which loadStatFiles ignores.
void SAnalyzerApp::slotAnalyzeFile()
{
    const QStringList paths = QFileDialog::getOpenFileNames(nullptr, tr("Open Stat File"), m_openDir,
                                                            tr("Stat File(*.stat);;All Files (*.*)"));
    loadStatFiles(paths);
}

// Loads the given files together as one entry. If an entry with the same set of files is open, in
// whatever order, that entry is shown and nothing is parsed.
void SAnalyzerApp::loadStatFiles(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    if (deferWhileLoading([this, paths] { loadStatFiles(paths); }))
        return;
    progressDialog();
    int row = -1;
    if (findEntry(paths, &row)) {
        showStatus(tr("Unloading previous instances of file(s)..."));
        QMainWindow *window = mainWindow();
        if (window)
            window->setUpdatesEnabled(false);
        if (m_fileListArea)
            m_fileListArea->listWidget()->setCurrentRow(row);
        slotFileChanged(row);
        // slotFileChanged returns early when the row is already current and then leaves the dialog
        // opened above; this call closes it in that case too.
        closeProgress(tr("Loaded."));
        if (window)
            window->setUpdatesEnabled(true);
        return;
    }
    const QString first = paths.first();
    const int slash = first.lastIndexOf(QLatin1Char('/'));
    // "/data/run.stat" leaves "/data" as the next starting folder; a name without a slash is kept
    // whole.
    m_openDir = slash < 0 ? first : first.left(slash);

    m_job = std::make_unique<LoadJob>();
    m_job->paths = paths;
    m_loading = true;
    m_cancel = false;
    startFileParse();
}

// Starts the worker for the file at job.index and returns at once; the result comes back through
// fileParsed. It is called again for each further file, so it sets up a new record and parser each
// time.
void SAnalyzerApp::startFileParse()
{
    LoadJob &job = *m_job;
    const QString path = job.paths.at(job.index);
    job.current = new SStatFileData;
    job.current->setFilePath(path);
    job.parser = std::make_unique<SStatFileParser>();
    // A plain pointer to what the job owns; it has to be cleared when the parser goes, as
    // fileParsed, endLoad and cancelLoad do.
    m_state->parser = job.parser.get();
    m_cancel = false;

    QProgressDialog *dialog = progressDialog();
    // Parsing moves the bar from 0 to 1000; the last 150 are left for completeLoad, which sets up
    // the entry and its panes.
    dialog->setMaximum(1150);
    dialog->setValue(0);
    if (job.fromRecentMenu) {
        dialog->setWindowTitle(tr("Loading file"));
        dialog->setLabelText(tr("Parsing file: %1 ...").arg(path));
    } else {
        // Builds up the entry's name over the files: "a.stat", then "a.stat+b.stat". completeLoad
        // uses it as the title of the metric box.
        if (!job.displayName.isEmpty())
            job.displayName += QLatin1Char('+');
        job.displayName += baseNameOf(path);
        dialog->setWindowTitle(tr("Loading file(s)"));
        dialog->setLabelText(
            tr("Parsing file %1 of %2: %3 ...").arg(job.index + 1).arg(job.paths.size()).arg(baseNameOf(path)));
    }

    // Progress in bytes, handed to the GUI thread only when the shown value
    // changes.
    auto lastShown = std::make_shared<std::atomic_int>(-1);
    // The callback runs on the worker thread, so it doesn't touch the dialog; it holds guarded and
    // shared pointers and passes the value on by a queued call.
    QPointer<SAnalyzerApp> self(this);
    job.parser->setProgressCallback([self, lastShown](qint64 done, qint64 total) {
        // With 512 of 2048 bytes done this gives 250. The result is capped at 1000, and a total of
        // 0 counts as finished, which also avoids a division by zero.
        const int permille = total > 0 ? int(qMin<qint64>(1000, done * 1000 / total)) : 1000;
        // exchange stores the new value and returns the old one, so many small reads with the same
        // result cause one call into the GUI thread instead of one each.
        if (lastShown->exchange(permille) == permille || !self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, permille] {
                // Tested again at the time the call runs, since the dialog may have been closed
                // while the call was waiting.
                if (self && self->m_state->progressDialog)
                    self->m_state->progressDialog->setValue(permille);
            },
            Qt::QueuedConnection);
    });
    // The parser gets the address of m_cancel, which cancelLoad sets from the GUI thread. The flag
    // was cleared above, so an earlier cancel doesn't stop this file.
    job.parser->setCancelFlag(&m_cancel);

    SStatFileParser *parser = job.parser.get();
    SStatFileData *record = job.current;
    // Shared because both the worker and the finished handler outlive this function. The worker
    // writes it before the thread finishes, and the handler reads it afterwards.
    auto outcome = std::make_shared<int>(SStatFileParser::Parsed);
    job.thread = QThread::create([parser, record, outcome] { *outcome = parser->parse(record); });
    // With this object as context the handler runs on the GUI thread. It is connected before
    // start, so even a very short parse can't finish unnoticed.
    connect(job.thread, &QThread::finished, this, [this, outcome] { fileParsed(*outcome); });
    job.thread->start();
}

// Takes over after one file: it joins the worker, reports a problem, then starts the next file or
// completes the load.
void SAnalyzerApp::fileParsed(int outcome)
{
    // A finished signal can still be waiting when cancelLoad has already removed the job; there is
    // nothing left to do then.
    if (!m_job)
        return;
    LoadJob &job = *m_job;
    if (job.thread) {
        // finished is emitted shortly before the thread really ends, and a QThread must not be
        // deleted while it runs.
        job.thread->wait();
        delete job.thread;
        job.thread = nullptr;
    }
    // A cancelled load isn't ended here: cancelLoad cleans up the job, the parser pointer and the
    // loading flag itself.
    if (outcome == SStatFileParser::Cancelled)
        return;
    const QString message = SStatFileParser::messageFor(SStatFileParser::Outcome(outcome));
    if (!message.isEmpty())
        SMessageBox::warning(mainWindow(), QString::fromLatin1(kAnalyzerAppTitle), message, QMessageBox::Ok);

    // A warning alone doesn't stop the load; a record without lines does. The whole load is then
    // given up: if the second of three files is empty, the first one's record is freed with the
    // job and no entry is added.
    if (job.current->lineCount() == 0) {
        m_state->parser = nullptr;
        if (job.fromRecentMenu) {
            removeRecentFile(job.paths.first());
            closeProgress(tr("Error encountered while loading File(s)."));
        } else {
            closeProgress(tr("Error encountered while loading files!"));
        }
        endLoad(false);
        return;
    }
    // The record changes owner here: into the list first, then current is cleared, so the job's
    // destructor sees it once.
    job.records.append(job.current);
    job.current = nullptr;
    job.parser.reset();
    ++job.index;
    if (job.index < job.paths.size()) {
        if (m_state->progressDialog)
            m_state->progressDialog->reset();
        startFileParse();
        return;
    }
    m_state->parser = nullptr;
    completeLoad();
}

// Turns the parsed records into an entry, builds its workspace and ends the load. A load from the
// recent-files menu takes its title straight from its single path, any other one from the
// collected display name.
void SAnalyzerApp::completeLoad()
{
    LoadJob &job = *m_job;
    QList<SStatFileData *> records = job.records;
    // Clearing the job's list hands the records over; if they stayed in it, endLoad would delete
    // files that the new entry still uses.
    job.records.clear();
    // Has to come before addEntryWorkspace, which builds the metric trees from this new last
    // entry.
    m_state->entries.append(records);
    action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
    QProgressDialog *dialog = progressDialog();
    const auto advance = [dialog] {
        if (dialog)
            dialog->setValue(qMin(dialog->maximum(), dialog->value() + 1));
    };

    if (job.fromRecentMenu) {
        const QString base = baseNameOf(job.paths.first());
        if (m_metricGroupBox) {
            m_metricGroupBox->setTitle(base);
            m_metricGroupBox->setToolTip(base);
        }
        menu("Analyzer.MN.MultipleExperiments")->setEnabled(false);
        action("Analyzer.MN.CompareMetricAverage")->setEnabled(false);
        if (m_state->progressLabel)
            m_state->progressLabel->setText(tr("Loading workspace components ..."));
        advance();
        addEntryWorkspace(base);
        advance();
        refreshFileText();
        addRecentFile(job.paths);
        advance();
        closeProgress(tr("Finished loading File(s)."));
        showStatus(tr("File Analyzed. Click any metric to view graphs"));
        endLoad(true);
        return;
    }

    // Comparing sums or averages needs several files, so those choices open up with the second
    // one, while the bin width bar is shown for a single file.
    if (job.paths.size() == 1) {
        menu("Analyzer.MN.MultipleExperiments")->setEnabled(false);
        action("Analyzer.MN.CompareMetricAverage")->setEnabled(false);
        setBinWidthToolBarVisible(true);
    } else {
        menu("Analyzer.MN.MultipleExperiments")->setEnabled(true);
        action("Analyzer.MN.CompareMetricAverage")->setEnabled(true);
        action("Analyzer.MN.CompareMetricAverage")->setChecked(true);
        action("Analyzer.MN.CompareMetricSum")->setEnabled(true);
        action("Analyzer.MN.CompareMetricSum")->setChecked(false);
        setBinWidthToolBarVisible(false);
    }
    if (m_metricGroupBox) {
        m_metricGroupBox->setTitle(job.displayName);
        m_metricGroupBox->setToolTip(job.displayName);
    }
    if (m_state->progressLabel)
        m_state->progressLabel->setText(tr("Loading workspace components ..."));
    // This also makes the new entry current, so it must run before refreshFileText, which shows
    // the text of the current entry.
    addEntryWorkspace(job.displayName);
    advance();
    refreshFileText();
    advance();
    addRecentFile(job.paths);
    showStatus(tr("File(s) Analyzed. Click any metric to view graphs"));
    // The graphs of the entries already open stay: their data is still here.
    advance();
    if (dialog)
        dialog->setValue(dialog->maximum());
    closeProgress(tr("Finished loading File(s)."));
    endLoad(true);
}

// Ends a load, whether it worked or not, and then runs what was queued in the meantime.
void SAnalyzerApp::endLoad(bool ok)
{
    // Destroys the job that fileParsed and completeLoad hold by reference, so both must leave
    // without touching it after this call.
    m_job.reset();
    m_state->parser = nullptr;
    // Cleared before the signal and the queue; with it still set, each piece of queued work would
    // only queue itself again.
    m_loading = false;
    emit loadFinished(ok);
    // Work that waited for the load runs in order; a further load makes the
    // rest wait again.
    while (!m_loading && !m_pending.isEmpty()) {
        // Taken out of the list before it runs, because the work may change the list itself, for
        // instance by closing the mode, which clears it.
        const std::function<void()> work = m_pending.takeFirst();
        work();
    }
}

// Stops a load and waits until the worker has ended, so afterwards no thread uses the job. Queued
// work is dropped even when no load is running, and loadFinished isn't emitted.
void SAnalyzerApp::cancelLoad()
{
    m_pending.clear();
    if (!m_job)
        return;
    // Must be set before the wait; the parser looks at the flag to stop early, and without it the
    // wait would last until the file is parsed to its end.
    m_cancel = true;
    if (m_job->thread) {
        m_job->thread->wait();
        delete m_job->thread;
        m_job->thread = nullptr;
    }
    m_job.reset();
    m_state->parser = nullptr;
    m_loading = false;
    closeProgress(QString());
}

void SAnalyzerApp::setBinWidthToolBarVisible(bool on)
{
    guiLayout()->toolBar(QStringLiteral("Analyzer.TB.BinWidthToolbar"))->setVisible(on);
}

// Finds the entry made of exactly these files and stores its row. Files are compared as sets of
// path texts: b and a match an entry of a and b, but a alone doesn't. The row is written only on
// success.
bool SAnalyzerApp::findEntry(const QStringList &files, int *row) const
{
    if (!row)
        return false;
    const QSet<QString> wanted(files.cbegin(), files.cend());
    for (int i = 0; i < m_state->entries.size() && i < m_entryCount; ++i) {
        QSet<QString> have;
        for (const SStatFileData *file : m_state->entries[i])
            have.insert(file->filePath);
        if (have == wanted) {
            *row = i;
            return true;
        }
    }
    return false;
}

// An index out of range, including the -1 that stands for no current entry, gives an empty list,
// so callers test for that. The records stay owned by the state.
QList<SStatFileData *> SAnalyzerApp::entryAt(int index) const
{
    if (index < 0 || index >= m_state->entries.size())
        return {};
    return m_state->entries[index];
}

// Adds the list row and the tool widget with the metric trees for the entry just appended to the
// state, and makes that entry current.
void SAnalyzerApp::addEntryWorkspace(const QString &displayName)
{
    if (!m_fileListArea)
        fetchWidget(QStringLiteral("Analyzer.CR.AnalyzedFileListWidget"), nullptr);
    QListWidgetItem *item = nullptr;
    QListWidget *list = m_fileListArea->addFile(displayName, &item);
    SFileObjectManager *manager = SFileObjectManager::instance();
    manager->setListWidget(list);

    auto *toolWidget = new SToolWidget;
    toolWidget->setScrollArea(m_fileListArea);
    // The old count is the index of the new entry: with two entries open the third gets 2. It must
    // become current before the tool boxes are built, since buildMetricToolBox reads the current
    // entry.
    const int index = m_entryCount;
    ++m_entryCount;
    m_currentEntry = index;
    // Both pages are built up front, 0 for the node comparison and 1 for the IP address
    // comparison, so a later switch only swaps the page shown.
    toolWidget->setWidget(buildMetricToolBox(0), 0);
    toolWidget->setWidget(buildMetricToolBox(1), 1);
    toolWidget->setFileIndex(index);

    m_metricToolBox = qobject_cast<QToolBox *>(toolWidget->widget(m_state->compareBy));
    showMetricPage(toolWidget, m_state->compareBy);
    manager->add(item, toolWidget);

    disconnect(list, &QListWidget::itemClicked, toolWidget, nullptr);
    connect(list, &QListWidget::itemClicked, toolWidget,
            qOverload<QListWidgetItem *>(&SToolWidget::slotMakeFileCurrent));
    connect(toolWidget, &SToolWidget::makeFileCurrent, this, &SAnalyzerApp::slotFileChanged);

    const QList<QWidget *> pages = guiLayout()->collapsiblePages(BUFRegion::Left);
    if (!pages.isEmpty())
        raisePage(pages.first());
}

QToolBox *SAnalyzerApp::buildMetricToolBox(int mode)
{
    return SMetricTree::buildMetricToolBox(entryAt(m_currentEntry), mode, [this](QTreeWidget *tree) {
        // Two signals lead to the same slot: a click on the item already current changes nothing
        // and gives only the first, while moving with the keyboard gives only the second. A click
        // on another item therefore calls the slot twice.
        connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { slotCreateGraphForMetric(item); });
        connect(tree, &QTreeWidget::currentItemChanged, this,
                [this](QTreeWidgetItem *item) { slotCreateGraphForMetric(item); });
    });
}

void SAnalyzerApp::orderLayerNames(QStringList &layers)
{
    SMetricTree::orderLayerNames(layers);
}

int SAnalyzerApp::countNodesUpTo(const GraphDataVector &bars, const QString &id)
{
    return SGraphBuilder::countNodesUpTo(bars, id);
}

// Gives the map of the current entry's first file, or a shared empty one if there is none. The
// reference points into that file's record, so it must not be kept after the entry is closed.
const StatAddressMap &SAnalyzerApp::addressNodeMap() const
{
    static const StatAddressMap none;
    const QList<SStatFileData *> entry = entryAt(m_currentEntry);
    return entry.isEmpty() || !entry.first() ? none : entry.first()->addressNodeMap;
}

void SAnalyzerApp::buildGraphData(const QString &layer, const QString &protocol, const QString &metric,
                                  GraphDataVector &bars, QStringList &legendKeys, int entryIndex)
{
    // A negative entryIndex stands for the current entry. The comparison and the combine mode are
    // taken from the present menu choices, not from an existing graph.
    SGraphBuilder::buildGraphData(entryAt(entryIndex < 0 ? m_currentEntry : entryIndex), m_state->compareBy,
                                  m_state->combineMode, layer, protocol, metric, bars, legendKeys);
}

double SAnalyzerApp::buildHistogramData(const GraphDataVector &bars, QStringList &legendKeys, GraphDataVector &bins,
                                        double &maxValue, int entryIndex, bool widthFromControl)
{
    // The width is 1 unless the caller asks for the control's value. It is written back below, so
    // the control shows the width the bins were really made with.
    const double width = widthFromControl && m_binWidthControl ? m_binWidthControl->value() : 1.0;
    if (m_binWidthControl)
        m_binWidthControl->setValue(width);
    const bool several = entryAt(entryIndex < 0 ? m_currentEntry : entryIndex).size() > 1;
    return SGraphBuilder::buildHistogramData(bars, legendKeys, bins, maxValue, several, width);
}

void SAnalyzerApp::buildLegend(const QStringList &keys, LegendDataVector &legend, const QStringList &names,
                               bool byIndex)
{
    SGraphBuilder::buildLegend(keys, legend, names, byIndex, m_presetColors);
}

// ---------------------------------------------------------------------------
// Analysed files

void SAnalyzerApp::slotFileChanged(int row)
{
    // Makes another entry current: its metric page, title, file text and menus. A load in progress
    // would change the current entry as well, so the switch waits for it.
    if (deferWhileLoading([this, row] { slotFileChanged(row); }))
        return;
    // Choosing the current row again does nothing. Code that wants the same row shown afresh has
    // to set m_currentEntry to -1 first, as slotCloseStatFile does.
    if (row == m_currentEntry)
        return;
    // A negative row asks for the one selected in the file list; without a list, or with nothing
    // selected, the method leaves with no current entry.
    if (row < 0)
        row = m_fileListArea ? m_fileListArea->currentRow() : -1;
    m_currentEntry = row;
    if (m_currentEntry == -1)
        return;
    if (m_fileListArea && m_fileListArea->currentRow() != row && row < m_fileListArea->listWidget()->count())
        m_fileListArea->listWidget()->setCurrentRow(row);

    // From here on each way out has to call closeProgress, the early returns included; otherwise
    // the modal dialog would stay and block the window.
    QProgressDialog *dialog = progressDialog();
    if (m_state->progressLabel)
        m_state->progressLabel->setText(tr("Please wait ..."));
    dialog->setMaximum(5);
    dialog->setValue(1);
    if (m_forceEntryReload) {
        m_currentEntry = 0;
        m_forceEntryReload = false;
    }
    SToolWidget *toolWidget = SFileObjectManager::instance()->toolWidgetAt(m_currentEntry);
    if (!toolWidget) {
        dialog->setValue(dialog->maximum());
        dialog->hide();
        closeProgress(QString());
        return;
    }
    m_metricToolBox = qobject_cast<QToolBox *>(toolWidget->widget(m_state->compareBy));
    showMetricPage(toolWidget, m_state->compareBy);
    dialog->setValue(2);

    QString title;
    const QList<SStatFileData *> entry = entryAt(m_currentEntry);
    if (m_currentEntry < m_state->entries.size()) {
        if (entry.isEmpty()) {
            dialog->setValue(dialog->maximum());
            closeProgress(tr("Loaded."));
            return;
        }
        QStringList names;
        for (const SStatFileData *file : entry)
            names << file->baseName();
        // Two files a and b give "a + b"; a single file gives just its name.
        title = names.join(QLatin1String(" + "));
    }
    if (m_metricGroupBox)
        m_metricGroupBox->setTitle(title);
    if (entry.size() < 2) {
        menu("Analyzer.MN.MultipleExperiments")->setEnabled(false);
        action("Analyzer.MN.CompareMetricAverage")->setEnabled(false);
        setBinWidthToolBarVisible(true);
    } else {
        menu("Analyzer.MN.MultipleExperiments")->setEnabled(true);
        setBinWidthToolBarVisible(false);
    }
    if (m_metricGroupBox)
        m_metricGroupBox->setToolTip(title);

    const QList<QWidget *> pages = guiLayout()->collapsiblePages(BUFRegion::Left);
    if (!pages.isEmpty())
        raisePage(pages.first());

    action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
    refreshFileText();
    dialog->setValue(4);
    menu("Analyzer.MN.ExportMenu")->setEnabled(false);
    action("Analyzer.MN.AsImage")->setEnabled(false);
    dialog->setValue(dialog->maximum());
    closeProgress(tr("Loaded."));
}

// Fills both text panes afresh for the current entry. It needs both panes and does nothing until
// they have been created.
void SAnalyzerApp::refreshFileText()
{
    if (!m_statFileText || !m_parseLogText)
        return;
    m_statFileText->clear();
    m_parseLogText->clear();
    if (m_state->entries.isEmpty()) {
        m_statFileText->setPlainText(tr("File Not Analyzed"));
        m_parseLogText->setPlainText(tr("File Not Analyzed"));
    } else {
        showStatFileText();
    }
    // Adding text can leave the panes at their end, so the cursor goes back to the top for
    // reading.
    m_statFileText->moveCursor(QTextCursor::Start);
    m_parseLogText->moveCursor(QTextCursor::Start);
}

// Shows the first file of the entry in one pane and the parse logs of all its files in the other.
// Each is cut at MaxPaneBytes, so a huge file doesn't fill the pane.
void SAnalyzerApp::showStatFileText()
{
    if (m_currentEntry < 0 || m_currentEntry >= m_entryCount || !m_statFileText || !m_parseLogText)
        return;
    const QList<SStatFileData *> entry = entryAt(m_currentEntry);
    if (entry.isEmpty())
        return;
    QString text;
    bool statEmpty = false;
    if (readForPane(entry.first()->filePath, MaxPaneBytes, &text)) {
        if (!text.isEmpty()) {
            m_statFileText->append(entry.first()->filePath);
            m_statFileText->append(text);
            m_statFileText->append(dashLine());
            m_statFileText->append(tr("\n Only first .stat file is displayed for Multiple Experiments case.\n"));
        } else {
            // Opened but empty: the loop below then writes "File is Empty" in place of each log. A
            // file that couldn't be opened leaves the flag off, and its logs are still shown.
            statEmpty = true;
            m_statFileText->insertPlainText(tr("No data in .stat file to display.\n"));
        }
    } else {
        m_statFileText->insertPlainText(tr("Could not open .stat file.\n"));
    }
    for (const SStatFileData *file : entry) {
        const QString logPath = SStatFileParser::logPathFor(file->filePath);
        QString log;
        // A missing log is created empty, so the read below succeeds and the pane shows just the
        // dashes instead of an error.
        if (!QFile::exists(logPath)) {
            QFile create(logPath);
            create.open(QIODevice::ReadWrite);
        }
        if (readForPane(logPath, MaxPaneBytes, &log)) {
            if (!statEmpty) {
                m_parseLogText->append(log);
                m_parseLogText->append(dashLine());
            } else {
                m_parseLogText->append(tr("File is Empty"));
            }
        } else {
            m_parseLogText->insertPlainText(tr("Error in opening error dump file %1").arg(logPath));
        }
    }
}

void SAnalyzerApp::slotCloseStatFile()
{
    slotCloseStatFile(-1);
}

void SAnalyzerApp::slotCloseStatFile(int row)
{
    // Closes one entry with its graphs, data and list row; -1 means the selected row. It waits for
    // a running load, since removing an entry shifts the indices that the load relies on.
    if (deferWhileLoading([this, row] { slotCloseStatFile(row); }))
        return;
    if (!m_fileListArea)
        return;
    m_forceEntryReload = false;
    QListWidget *list = m_fileListArea->listWidget();
    const int actualRow = row == -1 ? list->currentRow() : row;
    // Without a valid row there is no entry to close, but the graph tabs are closed all the same.
    if (actualRow < 0 || actualRow >= list->count()) {
        slotCloseAll();
        return;
    }
    // Only the closed entry's graphs go; the others' data is still open.
    removeMergedGraph();
    // Graphs are matched to the entry by their tool widget, so this must come before the file
    // manager forgets that widget. Going from the last index down keeps the indices still to be
    // visited valid.
    if (SToolWidget *closed = SFileObjectManager::instance()->toolWidgetAt(actualRow)) {
        for (int i = int(m_state->graphs.size()) - 1; i >= 0; --i)
            if (m_state->graphs[i]->toolWidget() == closed)
                removeGraphAt(i);
    }
    if (m_state->graphs.isEmpty())
        lastTabClosed();
    // The manager needs the list item, so the row itself is removed last, after the entry's data
    // is gone.
    SFileObjectManager::instance()->slotRemoveFileInfo(list->item(actualRow));
    slotDeleteFileInfo(actualRow);
    m_fileListArea->removeFile(actualRow);
    // Entry 0 is shown afresh, even when it was the current one (its index
    // may now belong to another entry); not while every entry is closed,
    // where it would only be built up behind a progress dialog to be closed
    // next.
    m_currentEntry = -1;
    if (m_entryCount > 0) {
        list->setCurrentRow(0);
        if (!m_closingAll)
            slotFileChanged(0);
    } else {
        m_forceEntryReload = false;
    }
    showStatus(m_entryCount == 0 ? tr("File Closed. No File Exists.")
                                 : tr("File Closed. Click another file to make it selected."));
}

// Frees the files of one entry and clears what showed them. Later entries move down by one, so
// m_currentEntry may be stale afterwards; slotCloseStatFile resets it.
void SAnalyzerApp::slotDeleteFileInfo(int row)
{
    if (row >= 0 && row < m_state->entries.size()) {
        qDeleteAll(m_state->entries[row]);
        m_state->entries.removeAt(row);
    }
    m_entryCount = int(m_state->entries.size());
    // Takes the metric page out of the group box, so no tree of the closed entry stays on show;
    // the pointer to its tool box is cleared with it.
    showMetricPage(nullptr, 0);
    m_metricToolBox = nullptr;
    if (m_metricGroupBox)
        m_metricGroupBox->setTitle(tr("No Current File"));
    if (m_statFileText && m_parseLogText) {
        m_statFileText->clear();
        m_parseLogText->clear();
        m_statFileText->setPlainText(tr("Currently No File Selected"));
        m_parseLogText->setPlainText(tr("Currently No File Selected"));
    }
    if (m_fileListArea)
        m_fileListArea->fitListToArea();
    if (m_entryCount == 0) {
        action("Analyzer.MN.CloseStatFile")->setEnabled(false);
        action("Analyzer.MN.CloseAllStatFile")->setEnabled(false);
        m_forceEntryReload = false;
        m_currentEntry = -1;
    }
    // Tabs of other entries may still be open and keep their actions; the actions go off when no
    // tab is left.
    if (!m_graphTabs || m_graphTabs->count() == 0)
        disableGraphActions();
}

void SAnalyzerApp::slotClearBottomPanes(int row)
{
    if (row >= 0 && row < m_state->entries.size()) {
        qDeleteAll(m_state->entries[row]);
        m_state->entries.removeAt(row);
    }
    if (m_state->entries.isEmpty() && m_statFileText && m_parseLogText) {
        m_statFileText->clear();
        m_parseLogText->clear();
        m_statFileText->setPlainText(tr("File Not Analyzed"));
        m_parseLogText->setPlainText(tr("File Not Analyzed"));
        showStatus(tr("No File Analyzed."));
    }
}

void SAnalyzerApp::slotCloseAllStatFile()
{
    if (deferWhileLoading([this] { slotCloseAllStatFile(); }))
        return;
    // Taken before the loop because each close lowers m_entryCount; a loop against the live count
    // would stop halfway.
    const int n = m_entryCount;
    slotCloseAll();
    // While this is set, slotCloseStatFile selects row 0 after each close but doesn't build up
    // that entry's page and text.
    m_closingAll = true;
    for (int i = 0; i < n; ++i)
        slotCloseStatFile(-1);
    m_closingAll = false;
    m_currentEntry = -1;
    m_entryCount = int(m_state->entries.size());
    if (!m_state->graphs.isEmpty())
        delete m_state->graphs.takeFirst();
}

// Removes the *.pdata files and leaves the folder and anything else in it. showStatFileText copes
// with a missing log, so they can go at any time.
void SAnalyzerApp::deleteParseLogs()
{
    QDir folder(SStatFileParser::logFolder());
    if (!folder.exists())
        return;
    const QStringList logs = folder.entryList({QStringLiteral("*.pdata")}, QDir::Files);
    for (const QString &name : logs)
        folder.remove(name);
}

// Switches off what needs a graph to work on. The Close menu isn't touched here; lastTabClosed and
// slotDisableMenusToolBars do that themselves.
void SAnalyzerApp::disableGraphActions()
{
    setNodePagingEnabled(false);
    for (const char *name : {"Analyzer.MN.GraphProperties", "Analyzer.MN.CollapseGraph", "Analyzer.MN.DisplayNodeName",
                             "Analyzer.MN.AsImage", "Analyzer.MN.Print", "Analyzer.MN.BinWidthToolbarMenu",
                             "Analyzer.MN.ViewToolBarMenu", "Analyzer.MN.AllToolbar"})
        action(name)->setEnabled(false);
    if (m_binWidthControl)
        m_binWidthControl->setEnabled(false);
    menu("Analyzer.MN.ExportMenu")->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Graphs

SToolWidget *SAnalyzerApp::currentToolWidget() const
{
    return SFileObjectManager::instance()->toolWidgetAt(m_currentEntry);
}

// Removes the graph record, the thumbnail page and the tab of one index together. Later indices
// move down by one, so a caller removing several goes from the end or takes the same index
// repeatedly.
void SAnalyzerApp::removeGraphAt(int index)
{
    if (!m_graphTabs || index < 0 || index >= m_graphTabs->count())
        return;
    // The graph record goes first so the tab signals see parallel lists.
    if (index < m_state->graphs.size())
        delete m_state->graphs.takeAt(index);
    // Also before the tab: removeTab can emit currentChanged, and then the strip is switched to
    // the new index, which has to fit the shortened list.
    if (m_thumbnailStack && index < m_thumbnailStack->count()) {
        QWidget *page = m_thumbnailStack->widget(index);
        m_thumbnailStack->removeWidget(page);
        delete page;
    }
    QWidget *view = m_graphTabs->widget(index);
    // The flag follows the manual tab however it is closed, so new graphs
    // never land after a tab that is no longer the manual.
    if (view && view == m_helpTab)
        m_helpTabOpen = false;
    m_graphTabs->removeTab(index);
    // QTabWidget::removeTab takes the page out but doesn't delete it, so that is done here.
    delete view;
}

void SAnalyzerApp::clearGraphTabs()
{
    if (!m_graphTabs)
        return;
    // The manual, when open, is the last tab and is left out of the count: of four tabs three are
    // closed, each time at index 0, and the manual remains.
    const int n = m_graphTabs->count() - (m_helpTabOpen ? 1 : 0);
    for (int i = 0; i < n; ++i)
        removeGraphAt(0);
    if (m_helpTabOpen)
        m_graphTabs->setCurrentIndex(m_graphTabs->count() - 1);
    if (m_graphTabs->count() > 0) {
        menu("Analyzer.MN.ExportMenu")->setEnabled(true);
        action("Analyzer.MN.AsImage")->setEnabled(true);
        action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
    } else {
        lastTabClosed();
    }
}

void SAnalyzerApp::removeMergedGraph()
{
    // Removing a tab can change the current one and so call slotUpdateMenus; the flag makes that
    // call return at once until the removal is done.
    m_menuUpdatesSuspended = true;
    for (int i = 0; i < m_state->graphs.size(); ++i) {
        if (m_state->graphs[i]->metric() == tr("Merged Graph")) {
            removeGraphAt(i);
            break;
        }
    }
    m_menuUpdatesSuspended = false;
}

void SAnalyzerApp::updateMergeAndCloseState()
{
    const int tabs = m_graphTabs ? m_graphTabs->count() : 0;
    // Merging needs a second tab and graphs that fit together. The Close menu is only switched on
    // here, when a tab exists; lastTabClosed switches it off.
    action("Analyzer.MN.MergedGraph")->setEnabled(tabs > 1 && canMergeGraphs());
    if (tabs >= 1)
        menu("Analyzer.MN.Close")->setEnabled(true);
}

// True when at least two graphs share a type that can be merged. A graph of type 1 rules merging
// out, and those of type 2 are passed over: types 0, 0, 2 give true, 0 and 2 give false, 0 and 1
// give false.
bool SAnalyzerApp::canMergeGraphs() const
{
    if (m_state->graphs.isEmpty())
        return false;
    int reference = m_state->graphs.first()->graphType();
    int counted = 0;
    for (const SGraphData *graph : std::as_const(m_state->graphs)) {
        const int type = graph->graphType();
        if (type == 1)
            return false;
        if (type == 2)
            continue;
        // If the first graph was of type 2, the first other one sets the type to compare with: for
        // 2, 0, 0 the reference becomes 0 and two graphs count.
        if (reference == 2)
            reference = type;
        if (type != reference)
            return false;
        ++counted;
    }
    return counted > 1;
}

// Looks for an open graph of the picked metric and stores its tab index. Kind, key, entry and
// comparison must all agree with the present choices.
bool SAnalyzerApp::findGraphTab(const SGraphKey &key, int *tab)
{
    if (!tab)
        return false;
    SToolWidget *toolWidget = currentToolWidget();
    const bool several = entryAt(m_currentEntry).size() > 1;
    const auto &[layer, protocol, metric] = key;
    for (int i = 0; i < m_state->graphs.size(); ++i) {
        const SGraphData *graph = m_state->graphs[i];
        if (graph->graphType() != m_state->graphKind || !graph->matchesKey(layer, protocol, metric))
            continue;
        // A graph of another entry or of the other comparison is not this pick's graph.
        if (graph->toolWidget() != toolWidget || graph->compareBy() != m_state->compareBy)
            continue;
        if (several && graph->combineMode() != m_state->combineMode)
            return false;
        *tab = i;
        // In single-graph mode the tabs behind the match are closed too. The same index i + 1 is
        // removed again and again, because the list closes up after each removal.
        if (m_state->multipleGraphs == 0) {
            while (m_state->graphs.size() > i + 1)
                removeGraphAt(i + 1);
        }
        return true;
    }
    return false;
}

// Swaps the page in the metric box; a null tool widget leaves the box empty. The old page is
// hidden, not deleted, since it can be shown again when its entry or comparison comes back.
void SAnalyzerApp::showMetricPage(SToolWidget *toolWidget, int page)
{
    if (!m_metricGroupBox)
        return;
    auto *layout = qobject_cast<QVBoxLayout *>(m_metricGroupBox->layout());
    if (!layout)
        layout = new QVBoxLayout(m_metricGroupBox);
    if (layout->count() > 0) {
        QLayoutItem *held = layout->takeAt(0);
        if (QWidget *widget = held->widget())
            widget->hide();
        // Deletes just the layout's item; the widget it held lives on and is still a child of the
        // group box, which is why it had to be hidden.
        delete held;
    }
    if (toolWidget) {
        if (QWidget *widget = toolWidget->widget(page)) {
            layout->addWidget(widget);
            widget->show();
        }
    }
}

void SAnalyzerApp::updateNodeNameAction(int tab)
{
    // An index without a graph record counts as no histogram, so the action is enabled for it.
    const bool histogram = tab >= 0 && tab < m_state->graphs.size() && m_state->graphs[tab]->graphType() == 1;
    action("Analyzer.MN.DisplayNodeName")->setEnabled(!histogram);
}

// Sets the menus for the tab at index, called on each tab change and after a tab is closed. It
// goes from general to particular: later steps switch off again what earlier ones enabled, so
// their order matters.
void SAnalyzerApp::slotUpdateMenus(int index)
{
    if (index < 0 || m_menuUpdatesSuspended || !m_graphTabs)
        return;
    // Only a bar graph's strip pages from node to node.
    setNodePagingEnabled(index < m_state->graphs.size() && m_state->graphs[index]->graphType() == 0);
    // The manual tab is the last one and has no graph, so the graph actions go off and the rest is
    // skipped.
    if (m_helpTabOpen && index == m_graphTabs->count() - 1) {
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(false);
        for (const char *name : {"Analyzer.MN.DisplayNodeName", "Analyzer.MN.CollapseGraph",
                                 "Analyzer.MN.GraphProperties", "Analyzer.MN.BinWidthToolbarMenu", "Analyzer.MN.AsImage"})
            action(name)->setEnabled(false);
        menu("Analyzer.MN.ExportMenu")->setEnabled(false);
        return;
    }
    menu("Analyzer.MN.ExportMenu")->setEnabled(true);
    action("Analyzer.MN.AsImage")->setEnabled(true);
    // The manual tab disabled the properties too: a graph tab gives them back.
    if (index < m_state->graphs.size())
        action("Analyzer.MN.GraphProperties")->setEnabled(true);
    // The check marks follow the view in this tab, as each view keeps its own collapsed and
    // node-name state.
    if (auto *view = qobject_cast<SGraphView *>(m_graphTabs->widget(index))) {
        action("Analyzer.MN.CollapseGraph")->setChecked(view->isCollapsed());
        action("Analyzer.MN.DisplayNodeName")->setChecked(view->showsNodeNames());
    }
    if (index >= m_state->graphs.size())
        return;
    const SGraphData *graph = m_state->graphs[index];
    // The bin width can be edited only for a histogram, and only while the bar is marked as shown;
    // the control then takes the values of this graph.
    if (m_binWidthBarShown && graph->graphType() == 1) {
        if (m_binWidthControl) {
            m_binWidthControl->setEnabled(true);
            m_binWidthControl->setValue(graph->binWidth());
            m_binWidthControl->setMaximum(graph->maxBinWidth());
        }
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(true);
    } else {
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(false);
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(false);
    }
    if (graph->secondFlag()) {
        action("Analyzer.MN.CollapseGraph")->setEnabled(false);
        action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
        return;
    }
    switch (graph->graphType()) {
    case 1:
        action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
        action("Analyzer.MN.CollapseGraph")->setEnabled(false);
        menu("Analyzer.MN.DelimitedCurrentGraph")->setEnabled(true);
        menu("Analyzer.MN.DelimitedAllOpenedGraph")->setEnabled(true);
        break;
    case 2:
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(false);
        action("Analyzer.MN.DisplayNodeName")->setEnabled(false);
        action("Analyzer.MN.CollapseGraph")->setEnabled(false);
        break;
    default: {
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(false);
        const QList<SStatFileData *> entry = entryAt(m_currentEntry);
        // Node names can be shown only if the entry's first file brought host names.
        action("Analyzer.MN.DisplayNodeName")->setEnabled(!entry.isEmpty() && entry.first()->hasHostNames);
        action("Analyzer.MN.CollapseGraph")->setEnabled(true);
        menu("Analyzer.MN.DelimitedCurrentGraph")->setEnabled(true);
        menu("Analyzer.MN.DelimitedAllOpenedGraph")->setEnabled(true);
        break;
    }
    }
    if (graph->metric() == tr("Merged Graph")) {
        menu("Analyzer.MN.DelimitedCurrentGraph")->setEnabled(false);
        // The merged graph is itself a tab, so two tabs mean that at least one other graph is open
        // to export.
        menu("Analyzer.MN.DelimitedAllOpenedGraph")->setEnabled(m_graphTabs->count() >= 2);
    }
}

// Whichever way the last tab goes, the same actions go with it.
void SAnalyzerApp::lastTabClosed()
{
    disableGraphActions();
    action("Analyzer.MN.DisplayNodeName")->setChecked(false);
    menu("Analyzer.MN.Close")->setEnabled(false);
}

// Does nothing while a tab is open, so it can be called after a removal without first asking
// whether it was the last.
void SAnalyzerApp::slotDisableMenusToolBars()
{
    if (m_graphTabs && m_graphTabs->count() > 0)
        return;
    disableGraphActions();
    menu("Analyzer.MN.Close")->setEnabled(false);
}

// Puts the width of the current graph back into the control, so a new value that wasn't taken over
// doesn't stay there.
void SAnalyzerApp::slotSetPreviousBinWidth()
{
    if (!m_graphTabs || !m_binWidthControl)
        return;
    const int index = m_graphTabs->currentIndex();
    if (index >= 0 && index < m_state->graphs.size())
        m_binWidthControl->setValue(m_state->graphs[index]->binWidth());
}

void SAnalyzerApp::slotCleanupProgressBarChildren()
{
    m_state->progressLabel = nullptr;
}

void SAnalyzerApp::slotSwitchTextMode()
{
    emit switchToTextMode();
}

void SAnalyzerApp::slotClearGotoNode()
{
}

void SAnalyzerApp::showGoToNodeToolBar()
{
}

// Closes all tabs, the manual included, from the last to the first. The files stay open, so the
// multiple-experiments menu is set again from the current entry.
void SAnalyzerApp::slotCloseAll()
{
    if (!m_graphTabs)
        return;
    for (int i = m_graphTabs->count() - 1; i >= 0; --i)
        removeGraphAt(i);
    lastTabClosed();
    menu("Analyzer.MN.MultipleExperiments")->setEnabled(entryAt(m_currentEntry).size() > 1);
    m_helpTabOpen = false;
    showStatus(tr("Graph Closed"));
}

void SAnalyzerApp::slotCloseTab()
{
    if (!m_graphTabs || m_graphTabs->count() == 0)
        return;
    const int index = m_graphTabs->currentIndex();
    // Worked out before the removal, which changes both the index and the count it is based on.
    const bool wasHelp = m_helpTabOpen && index == m_graphTabs->count() - 1;
    removeGraphAt(index);
    if (m_graphTabs->count() == 0)
        lastTabClosed();
    m_graphTabs->setCurrentIndex(m_graphTabs->currentIndex());
    // Called directly so that the menus fit the tab now current. After the last tab the index is
    // -1 and the call returns, leaving what lastTabClosed did.
    slotUpdateMenus(m_graphTabs->currentIndex());
    if (wasHelp)
        m_helpTabOpen = false;
    updateMergeAndCloseState();
    showStatus(tr("Graph Closed"));
}

// ---------------------------------------------------------------------------
// Options

void SAnalyzerApp::showBinWidthToolBar()
{
    QToolBar *bar = guiLayout()->toolBar(QStringLiteral("Analyzer.TB.BinWidthToolbar"));
    // The switch goes by whether the control can be seen, not by the flag, because other methods
    // show and hide the same bar. The flag set here is what slotUpdateMenus looks at.
    if (m_binWidthControl && m_binWidthControl->isVisible()) {
        bar->hide();
        m_binWidthBarShown = false;
    } else {
        bar->show();
        m_binWidthBarShown = true;
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(true);
    }
}

void SAnalyzerApp::showViewToolBar()
{
    QToolBar *bar = guiLayout()->toolBar(QStringLiteral("Analyzer.TB.ViewToolbar"));
    bar->setVisible(!bar->isVisible());
}

// Shows or hides both bars at once, depending on the last state it set. With no graph in the
// current tab it stops after the view bar and the check marks.
void SAnalyzerApp::showAllToolBar()
{
    QToolBar *viewBar = guiLayout()->toolBar(QStringLiteral("Analyzer.TB.ViewToolbar"));
    if (m_allToolBarsShown) {
        setBinWidthToolBarVisible(false);
        viewBar->hide();
        m_allToolBarsShown = m_binWidthBarShown = m_viewBarShown = false;
        action("Analyzer.MN.BinWidthToolbarMenu")->setChecked(false);
        action("Analyzer.MN.ViewToolBarMenu")->setChecked(false);
        return;
    }
    viewBar->show();
    m_allToolBarsShown = m_binWidthBarShown = m_viewBarShown = true;
    action("Analyzer.MN.BinWidthToolbarMenu")->setChecked(true);
    action("Analyzer.MN.ViewToolBarMenu")->setChecked(true);
    const int index = m_graphTabs ? m_graphTabs->currentIndex() : -1;
    if (index < 0 || index >= m_state->graphs.size())
        return;
    const SGraphData *graph = m_state->graphs[index];
    // The width bar comes up when the histogram option is selected and then takes the width and
    // maximum of the current graph.
    if (m_state->graphKind == 1) {
        if (m_binWidthControl) {
            m_binWidthControl->setEnabled(true);
            m_binWidthControl->setValue(graph->binWidth());
            m_binWidthControl->setMaximum(graph->maxBinWidth());
        }
        setBinWidthToolBarVisible(true);
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(true);
    } else {
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(false);
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(false);
        if (!graph->secondFlag())
            setBinWidthToolBarVisible(false);
    }
}

void SAnalyzerApp::slotSingleGraph()
{
    // The click has already unchecked this action, so it is checked again. The two options exclude
    // each other by hand, with no action group; the other pairs of options work the same way.
    if (m_state->multipleGraphs == 0) {
        action("Analyzer.MN.SingleGraph")->setChecked(true);
        return;
    }
    action("Analyzer.MN.MultipleGraph")->setChecked(false);
    m_state->multipleGraphs = 0;
    removeMergedGraph();
    if (m_graphTabs) {
        // Read after the merged graph is gone, since that removal can shift the tabs. Going down
        // from the end, tabs above keep leave it in place: of five tabs with keep 2, the tabs 4,
        // 3, 1 and 0 are closed.
        const int keep = m_graphTabs->currentIndex();
        for (int i = m_graphTabs->count() - 1; i >= 0; --i) {
            if (i == keep)
                continue;
            if (m_helpTabOpen && i == m_graphTabs->count() - 1)
                m_helpTabOpen = false;
            removeGraphAt(i);
        }
    }
    showStatus(tr("Single Graph Option Selected."));
}

void SAnalyzerApp::slotMultipleGraph()
{
    if (m_state->multipleGraphs == 1) {
        action("Analyzer.MN.MultipleGraph")->setChecked(true);
        return;
    }
    action("Analyzer.MN.SingleGraph")->setChecked(false);
    m_state->multipleGraphs = 1;
    showStatus(tr("Multiple Graphs Option selected."));
}

void SAnalyzerApp::slotBarGraph()
{
    if (m_state->graphKind == 1) {
        m_state->graphKind = 0;
        action("Analyzer.MN.HistogramGraph")->setChecked(false);
        showStatus(tr("Bar Graph Option Selected"));
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(false);
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(false);
        setBinWidthToolBarVisible(false);
    } else {
        action("Analyzer.MN.BarGraph")->setChecked(true);
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(false);
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(false);
    }
    if (m_entryCount > 0 && m_metricToolBox) {
        if (auto *tree = qobject_cast<QTreeWidget *>(m_metricToolBox->currentWidget())) {
            // Without the blocker, clearing the current item would call the graph slot with a null
            // item. With no current item left, a pick of the same metric counts as a change and
            // can make a graph of the new kind.
            const QSignalBlocker blocker(tree);
            tree->clearSelection();
            tree->setCurrentItem(nullptr);
            tree->clearFocus();
        }
    }
}

void SAnalyzerApp::slotHistogram()
{
    if (m_state->graphKind == 1) {
        action("Analyzer.MN.HistogramGraph")->setChecked(true);
        return;
    }
    m_state->graphKind = 1;
    action("Analyzer.MN.BarGraph")->setChecked(false);
    showStatus(tr("Histogram Option Selected"));
    setBinWidthToolBarVisible(true);
    if (m_entryCount > 0) {
        action("Analyzer.MN.BinWidthToolbarMenu")->setEnabled(true);
        if (m_metricToolBox) {
            // The same reset as in slotBarGraph, so the metric picked last can be picked again as
            // a histogram.
            if (auto *tree = qobject_cast<QTreeWidget *>(m_metricToolBox->currentWidget())) {
                const QSignalBlocker blocker(tree);
                tree->clearSelection();
                tree->setCurrentItem(nullptr);
                tree->clearFocus();
            }
        }
    }
}

void SAnalyzerApp::slotSetIPAddress()
{
    // Graphs of the other comparison stay open: they tell in their tab which
    // comparison they show.
    if (m_state->compareBy == 1)
        action("Analyzer.MN.CompareIPAddr")->setChecked(true);
    // Set even with no entry open; addEntryWorkspace then shows the page of this comparison for
    // the next file.
    m_state->compareBy = 1;
    if (SToolWidget *toolWidget = m_currentEntry >= 0 ? currentToolWidget() : nullptr) {
        m_metricToolBox = qobject_cast<QToolBox *>(toolWidget->widget(1));
        // These actions belong to the graph shown so far; they come back through slotUpdateMenus
        // and the merge check once a graph is current again.
        for (const char *name : {"Analyzer.MN.MergedGraph", "Analyzer.MN.DisplayNodeName", "Analyzer.MN.AllToolbar",
                                 "Analyzer.MN.CollapseGraph", "Analyzer.MN.BinWidthToolbarMenu",
                                 "Analyzer.MN.ViewToolBarMenu"})
            action(name)->setEnabled(false);
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(false);
        showMetricPage(toolWidget, 1);
    }
    action("Analyzer.MN.CompareNodeWise")->setChecked(false);
    showStatus(tr("IPAddress wise Comparison selected"));
}

void SAnalyzerApp::slotSetNode()
{
    if (m_state->compareBy == 0)
        action("Analyzer.MN.CompareNodeWise")->setChecked(true);
    m_state->compareBy = 0;
    if (SToolWidget *toolWidget = m_currentEntry >= 0 ? currentToolWidget() : nullptr) {
        for (const char *name : {"Analyzer.MN.MergedGraph", "Analyzer.MN.DisplayNodeName", "Analyzer.MN.AllToolbar",
                                 "Analyzer.MN.CollapseGraph", "Analyzer.MN.BinWidthToolbarMenu",
                                 "Analyzer.MN.ViewToolBarMenu"})
            action(name)->setEnabled(false);
        if (m_binWidthControl)
            m_binWidthControl->setEnabled(false);
        // Page 0 was built with the entry, so the trees aren't made again; the page is swapped in
        // only if the entry has files.
        m_metricToolBox = qobject_cast<QToolBox *>(toolWidget->widget(0));
        if (!entryAt(m_currentEntry).isEmpty())
            showMetricPage(toolWidget, 0);
    }
    action("Analyzer.MN.CompareIPAddr")->setChecked(false);
    showStatus(tr("Node wise Comparison selected"));
}

void SAnalyzerApp::slotCmpSum()
{
    const int before = m_state->combineMode;
    // Coming from average, the click has checked this action: average is unchecked and the mode
    // becomes 1. A click while sum is active has just unchecked it, so the branch is skipped and
    // the mark restored below.
    if (action("Analyzer.MN.CompareMetricSum")->isChecked()) {
        action("Analyzer.MN.CompareMetricAverage")->setChecked(false);
        m_state->combineMode = 1;
    }
    action("Analyzer.MN.CompareMetricSum")->setChecked(true);
    // A repeated click leaves the mode as it was, and the graph isn't built again for nothing.
    if (m_state->combineMode != before)
        recombineCurrentGraph();
}

// The counterpart of slotCmpSum, with mode 0 for the average.
void SAnalyzerApp::slotCmpAverage()
{
    const int before = m_state->combineMode;
    if (action("Analyzer.MN.CompareMetricAverage")->isChecked()) {
        action("Analyzer.MN.CompareMetricSum")->setChecked(false);
        m_state->combineMode = 0;
    }
    action("Analyzer.MN.CompareMetricAverage")->setChecked(true);
    if (m_state->combineMode != before)
        recombineCurrentGraph();
}

// Only the current tab follows a change between sum and average. The others keep the mode they
// were built with, which findGraphTab compares before it reuses one.
void SAnalyzerApp::recombineCurrentGraph()
{
    if (!m_graphTabs)
        return;
    const int index = m_graphTabs->currentIndex();
    if (index >= 0 && index < m_state->graphs.size() && m_state->graphs[index]->secondFlag()
        && m_state->graphs[index]->combineMode() != m_state->combineMode)
        rebuildGraphAt(index);
}

void SAnalyzerApp::slotDisplayNodeNames()
{
    // Read after the click, so it is the new state; the tabs receive it through the signal.
    m_showNodeNames = action("Analyzer.MN.DisplayNodeName")->isChecked();
    emit displayNodeNames(m_showNodeNames);
    showStatus(tr("Node Names Displayed."));
}

// This and the three slots below pass a menu action on as a signal. wireThumbnailStack connects
// those signals to the strips, so before both panes exist they have no effect there.
void SAnalyzerApp::slotGotoFirstNode()
{
    emit gotoFirstNode();
}

void SAnalyzerApp::slotGotoPrevNode()
{
    emit gotoPrevNode();
}

void SAnalyzerApp::slotGotoNextNode()
{
    emit gotoNextNode();
}

void SAnalyzerApp::slotGotoLastNode()
{
    emit gotoLastNode();
}

void SAnalyzerApp::setNodePagingEnabled(bool on)
{
    for (const char *name : {"Analyzer.MN.GotoFirstNode", "Analyzer.MN.GotoPrevNode", "Analyzer.MN.GotoNextNode",
                             "Analyzer.MN.GotoLastNode"})
        action(name)->setEnabled(on);
}

void SAnalyzerApp::slotCollapseGraph()
{
    const bool on = action("Analyzer.MN.CollapseGraph")->isChecked();
    // The thumbnail strips get the state through this signal, while the current view is set
    // directly below; the two must show the same state. A page that isn't a graph view is left
    // alone.
    emit collapseGraph(on);
    if (m_graphTabs) {
        if (auto *view = qobject_cast<SGraphView *>(m_graphTabs->currentWidget()))
            view->setCollapsed(on);
    }
}


// Quits by closing the main window, so its close event runs and can still refuse; without a window
// nothing happens.
void SAnalyzerApp::slotConfirmAppQuit()
{
    if (QMainWindow *window = mainWindow())
        window->close();
}

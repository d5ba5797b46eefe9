/*
 * Runs the packet tracer mode: it creates the mode's widgets on request, opens and closes trace
 * files in tabs, and keeps menu actions, rule buttons and panes in step with the current file.
 * openTraceFile() reserves a file slot, reads the file, checks its records, builds the tab and
 * only then lists the path as open; a load that fails or is cancelled on the way gives its slot
 * back. File slots and tabs share their index, so they must be added and removed in pairs. A
 * cancel arrives in slotAbortFileLoad() while the load is still on the call stack and is passed on
 * through flags and a signal. Many menu commands simply go on to the tab widget.
 */
#include "PacketTracer/SPacketTracerApp.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SFileBasedArray.h"
#include "PacketTracer/SDataInstanceLogViewer.h"
#include "PacketTracer/SDataInstanceView.h"
#include "PacketTracer/SDataTypeExplorer.h"
#include "PacketTracer/SFindRecordPane.h"
#include "PacketTracer/STraceFilePropertiesWidget.h"
#include "PacketTracer/SRecordTableData.h"
#include "PacketTracer/SRecordTableWidget.h"
#include "PacketTracer/STabWidgetTracer.h"
#include "PacketTracer/STracerSettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QPointer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>

namespace {

// Set by instance() and cleared by the destructor, so existingInstance() can tell whether the mode
// is there without creating it.
SPacketTracerApp *s_instance = nullptr;
std::function<void(SPacketTracerApp::LoadStep)> s_tracerLoadStepHook;
// While these two are empty, the standard Qt dialogs are used.
SPacketTracerApp::OpenDialog s_openDialog;
SPacketTracerApp::PrecisionDialog s_precisionDialog;

// The actions this mode controls. The texts are lookup keys for the GUI layout, so they must match
// its names letter for letter.
const char *const kTracerActions[] = {
    "Tracer.MT.FileReload", "Tracer.MT.FileClose", "Tracer.MT.SettingsTimePrecision",
    "Tracer.MT.SettingsShowRelaventProtocols", "Tracer.MT.SettingsAndSearch", "Tracer.MT.FilterHide",
    "Tracer.MT.FilterToggleMark", "Tracer.MT.FilterShowAll", "Tracer.MT.FilterShowMarked",
    "Tracer.MT.FilterHideMarked", "Tracer.MT.FilterMarkAll", "Tracer.MT.FilterUnmarkAll",
    "Tracer.MT.FilterMarkRelated", "Tracer.MT.FilterUnmarkRelated", "Tracer.MT.NavigationGoto",
    "Tracer.MT.NavigationFindRecord", "Tracer.MT.NavigationFirstRecord", "Tracer.MT.NavigationLastRecord",
    "Tracer.MT.NavigationPreviousRecord", "Tracer.MT.NavigationNextRecord", "Tracer.MT.NavigationPageUp",
    "Tracer.MT.NavigationPageDown", "Tracer.MT.NavigationPreviousMarked", "Tracer.MT.NavigationNextMarked",
    "Tracer.MT.NavigationFirstMarked", "Tracer.MT.NavigationLastMarked", "Tracer.MT.NavigationPreviousRelated",
    "Tracer.MT.NavigationNextRelated", "Tracer.MT.NavigationFirstRelated", "Tracer.MT.NavigationLastRelated"};

const QString kTracerFindRecord = QStringLiteral("Tracer.MT.NavigationFindRecord");
const QString kTracerFirst = QStringLiteral("Tracer.MT.NavigationFirstRecord");
const QString kTracerLast = QStringLiteral("Tracer.MT.NavigationLastRecord");
const QString kTracerPrevious = QStringLiteral("Tracer.MT.NavigationPreviousRecord");
const QString kTracerNext = QStringLiteral("Tracer.MT.NavigationNextRecord");
const QString kTracerRelevant = QStringLiteral("Tracer.MT.SettingsShowRelaventProtocols");
const QString kTracerAndSearch = QStringLiteral("Tracer.MT.SettingsAndSearch");

// Rule button positions within a pane.
enum TracerRuleButton { MoveUp, MoveDown, AddRule, EditRule, DeleteRule, RemoveAll, RunButton, RuleButtonCount };

// Shows the messages meant for the user about one open file.
class TraceFileMsgHandler : public STraceFileMessageHandler
{
public:
    void message(const QString &text) override
    {
        SMessageBox::information(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"), text);
    }
};

// The timeout is in milliseconds; 0 keeps the text until another message replaces it.
void tracerStatus(const QString &text, int timeout = 0)
{
    if (BUFMainWindow *window = BUFMainWindow::existingInstance())
        window->statusBar()->showMessage(text, timeout);
}

void tracerLoadStep(SPacketTracerApp::LoadStep step)
{
    if (s_tracerLoadStepHook)
        s_tracerLoadStepHook(step);
}

} // namespace

// The widgets are held by QPointer because their parents may destroy them: the pointer then turns
// null, and fetchWidget() creates a new widget at the next request.
struct SPacketTracerApp::Private
{
    QString openFolder;
    QPointer<STabWidgetTracer> tabWidget;
    QPointer<SDataInstanceLogViewer> logViewer;
    QPointer<SDataInstanceView> detailView;
    QPointer<SProtocolExplorer> protocolExplorer;
    QPointer<SFindRecordPane> findPane;
    QPointer<SFilterRecordPane> filterPane;
    QPointer<STraceFilePropertiesWidget> properties;
    // True while a tab and its file are being removed; onCurrentTabChanged() then does nothing, as
    // the two indexes do not match in between.
    bool closingTab = false;
    QHash<QString, QPointer<QAction>> actions;
    QList<QPointer<QAbstractButton>> findButtons;
    QList<QPointer<QAbstractButton>> filterButtons;
    // Paths as they were given at opening, which the tab widget also receives; they are made
    // canonical only for comparison.
    QStringList openPaths;
    // Set by slotAbortFileLoad() and checked by openTraceFile() between its stages.
    bool loadAborted = false;
    // True once the table is being built. From then on openTraceFile() reports and cleans up a
    // cancel itself.
    bool populating = false;

    // Applies to both panes at once. The positions are TracerRuleButton values; a pane that does
    // not exist yet has an empty list and is passed over by the size test.
    void setButtons(std::initializer_list<int> which, bool enabled)
    {
        for (const auto *list : {&findButtons, &filterButtons}) {
            for (int i : which) {
                if (i < list->size() && list->at(i))
                    list->at(i)->setEnabled(enabled);
            }
        }
    }
};

SPacketTracerApp *SPacketTracerApp::instance()
{
    // The pointer is set only after the constructor has returned, so during construction
    // existingInstance() still gives null.
    if (!s_instance)
        s_instance = new SPacketTracerApp;
    return s_instance;
}

SPacketTracerApp *SPacketTracerApp::existingInstance()
{
    return s_instance;
}

SPacketTracerApp::SPacketTracerApp()
    : BUFApplication(false)
    , d(std::make_unique<Private>())
{
    // The folder must be set before the reader on the next line loads its definitions.
    setTraceDefinitionFolder(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/"));
    SHeaderDefReader().load(false);
    d->openFolder = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/scenarios/user/");
    // The file is bound before the first STracerSettings object is made below.
    STracerSettings::bindFile(STracerSettings::defaultFilePath());
    {
        STracerSettings settings; // read once and written straight back
    }
}

SPacketTracerApp::~SPacketTracerApp()
{
    // Only the registered object clears the pointer; another instance leaves it alone.
    if (s_instance == this)
        s_instance = nullptr;
}

QString SPacketTracerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/PacketTracer/");
}

QString SPacketTracerApp::fetchXMLFile() const
{
    return QStringLiteral("tracer.xml");
}

QStringList SPacketTracerApp::actionNames()
{
    QStringList names;
    for (const char *name : kTracerActions)
        names.append(QLatin1String(name));
    return names;
}

// The actions that are switched on and off with an open file. Find Record is left out, so
// enableMenuItems() and disableMenuItems() do not touch it.
QStringList SPacketTracerApp::groupAActionNames()
{
    QStringList names = actionNames();
    names.removeAll(kTracerFindRecord);
    return names;
}

void SPacketTracerApp::setOpenDialog(OpenDialog dialog)
{
    s_openDialog = std::move(dialog);
}

void SPacketTracerApp::setPrecisionDialog(PrecisionDialog dialog)
{
    s_precisionDialog = std::move(dialog);
}

QString SPacketTracerApp::openFolder() const
{
    return d->openFolder;
}

int SPacketTracerApp::tabCount() const
{
    return d->tabWidget ? d->tabWidget->count() : 0;
}

QAction *SPacketTracerApp::action(const QString &name) const
{
    QAction *a = d->actions.value(name);
    // A missing or destroyed action is looked up again and cached. Without a layout the result is
    // null.
    if (!a && guiLayout()) {
        a = guiLayout()->action(name);
        d->actions.insert(name, a);
    }
    return a;
}

void SPacketTracerApp::lookUpActions()
{
    d->actions.clear();
    if (!guiLayout())
        return;
    for (const QString &name : actionNames())
        d->actions.insert(name, guiLayout()->action(name));
}

// Both lists must follow the order of TracerRuleButton, because setButtons() addresses the buttons
// by position.
void SPacketTracerApp::setRuleButtons(const QList<QAbstractButton *> &findButtons,
                                      const QList<QAbstractButton *> &filterButtons)
{
    d->findButtons.clear();
    d->filterButtons.clear();
    for (QAbstractButton *b : findButtons)
        d->findButtons.append(b);
    for (QAbstractButton *b : filterButtons)
        d->filterButtons.append(b);
}

void SPacketTracerApp::lookUpRuleButtons()
{
    // A pane that has not been created gives an empty list. The order written here is the one
    // TracerRuleButton relies on.
    auto buttons = [](SFindRecordPane *pane) {
        if (!pane)
            return QList<QAbstractButton *>();
        return QList<QAbstractButton *>{pane->moveUpButton(), pane->moveDownButton(), pane->addButton(),
                                        pane->editButton(), pane->deleteButton(), pane->removeAllButton(),
                                        pane->runButton()};
    };
    setRuleButtons(buttons(d->findPane), buttons(d->filterPane));
}

SFindRecordPane *SPacketTracerApp::findPane() const
{
    return d->findPane;
}

SFilterRecordPane *SPacketTracerApp::filterPane() const
{
    return d->filterPane;
}

SProtocolExplorer *SPacketTracerApp::protocolExplorer() const
{
    return d->protocolExplorer;
}

STraceFilePropertiesWidget *SPacketTracerApp::propertiesWidget() const
{
    return d->properties;
}

// Brings the panes in line with the file that is now current; called after a tab change and after
// a close that leaves tabs open.
void SPacketTracerApp::showCurrentFileInPanes()
{
    STraceFile file;
    if (d->properties)
        d->properties->setFileData(file.currentFileData());
    // A missing action counts as unchecked, which shows all protocols.
    QAction *relevant = action(kTracerRelevant);
    slotSettingsShowRelaventProtocols(relevant && relevant->isChecked());
    if (d->findPane)
        d->findPane->triggerUpdate();
    if (d->filterPane)
        d->filterPane->triggerUpdate();
}

bool SPacketTracerApp::init()
{
    // The lookups come first, since disableMenuItems() works on the actions and buttons they
    // collect.
    lookUpActions();
    lookUpRuleButtons();
    disableMenuItems();
    return true;
}

bool SPacketTracerApp::close()
{
    STraceFile().clearCurrentFile();
    // Counted once, because each close takes a tab away. With 3 tabs, a count read anew on each
    // round would end the loop after two closes.
    const int tabs = tabCount();
    for (int i = 0; i < tabs; ++i)
        slotFileClose();
    return true;
}

bool SPacketTracerApp::activate()
{
    // Coming back to the mode with no file open; a tab widget that was never created is left out
    // of the test.
    if (d->tabWidget && d->tabWidget->count() == 0)
        disableMenuItems();
    return true;
}

bool SPacketTracerApp::deactivate()
{
    return true;
}

// Creates each widget at its first request and returns the same one afterwards, so parent matters
// only the first time. An unknown name gives null.
QWidget *SPacketTracerApp::fetchWidget(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("Tracer.WS.TabWidget")) {
        if (!d->tabWidget) {
            d->tabWidget = new STabWidgetTracer(parent);
            auto *closeButton = new QPushButton(d->tabWidget);
            closeButton->setFlat(true);
            closeButton->setIcon(QIcon(tracerResourcePath(QStringLiteral("icons/closetab.png"))));
            closeButton->setToolTip(QStringLiteral("Close Tab"));
            closeButton->setStatusTip(QStringLiteral("Click to close trace file in current tab."));
            closeButton->setObjectName(QStringLiteral("Tracer.CloseTabButton"));
            // The corner button has no tab of its own: it closes whichever file is current when it
            // is clicked.
            connect(closeButton, &QPushButton::clicked, this, [this] { slotFileClose(); });
            d->tabWidget->setCornerWidget(closeButton, Qt::TopRightCorner);
        }
        return d->tabWidget;
    }
    if (name == QLatin1String("Tracer.CL.ProtocolHeaderTree")) {
        if (!d->detailView) {
            d->detailView = new SDataInstanceView(parent, "ProtocolHeaderTree");
            d->detailView->setObjectName(QStringLiteral("ProtocolHeaderTree"));
        }
        return d->detailView;
    }
    if (name == QLatin1String("Tracer.CB.TracerErrorLogViewer")) {
        if (!d->logViewer) {
            d->logViewer = new SDataInstanceLogViewer(parent, "TraceErrorLogViewer");
            d->logViewer->setObjectName(QStringLiteral("TraceErrorLogViewer"));
        }
        return d->logViewer;
    }
    if (name == QLatin1String("Tracer.CL.ProtocolExplorer")) {
        if (!d->protocolExplorer) {
            d->protocolExplorer = new SProtocolExplorer(parent);
            // These settings are applied once, when the explorer is created; later requests return
            // it with the content it has by then.
            d->protocolExplorer->enableElementInfo(true);
            d->protocolExplorer->enableClearOnHide(false);
            d->protocolExplorer->showAllProtocols();
        }
        return d->protocolExplorer;
    }
    if (name == QLatin1String("Tracer.CL.FilterQueueEditor")) {
        if (!d->filterPane) {
            d->filterPane = new SFilterRecordPane(parent);
            connect(d->filterPane, &SFindRecordPane::filterRequest, this, [this] { slotFilterRequest(); });
            // The button lists are collected again so that setButtons() reaches the new pane too.
            lookUpRuleButtons();
        }
        return d->filterPane;
    }
    if (name == QLatin1String("Tracer.CL.FindRecordPane")) {
        if (!d->findPane) {
            d->findPane = new SFindRecordPane(parent);
            connect(d->findPane, &SFindRecordPane::findRequest, this, [this] { slotNavigationFindNext(); });
            lookUpRuleButtons();
        }
        return d->findPane;
    }
    if (name == QLatin1String("Tracer.CB.FileProperties")) {
        if (!d->properties) {
            d->properties = new STraceFilePropertiesWidget(parent, "FileProperties");
            d->properties->setObjectName(QStringLiteral("FileProperties"));
        }
        return d->properties;
    }
    // "Tracer.CB.GraphWidget" never has a widget.
    return nullptr;
}

void SPacketTracerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    Q_UNUSED(menuName)
    STracerSettings settings;
    const QStringList recent = settings.recentFiles();
    if (recent.isEmpty() || !menu)
        return;
    menu->setEnabled(true);
    for (int i = 0; i < recent.size(); ++i) {
        QAction *entry = menu->addAction(QStringLiteral("%1").arg(recent.at(i)));
        // The position in the recent list is kept with the entry; processDynamicMenuChoice()
        // indexes that same list with the id it receives.
        entry->setData(i);
    }
}

void SPacketTracerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(text)
    STracerSettings settings;
    const QStringList recent = settings.recentFiles();
    // The list is read anew and may be shorter than when the menu was filled.
    if (id < 0 || id >= recent.size())
        return;
    openPath(recent.at(id));
    // Tests for tabs rather than for success: when this open fails, files opened earlier still
    // keep the actions enabled.
    if (tabCount() > 0)
        applyFileOpenedEnabling();
}

QString SPacketTracerApp::errMsg() const
{
    return {};
}

// ---- enabling

void SPacketTracerApp::enableMenuItems()
{
    for (const QString &name : groupAActionNames())
        action(name)->setEnabled(true);
    // Of the rule buttons only Add makes sense at once; the others wait for a selected row or for
    // rules in the queue.
    d->setButtons({AddRule}, true);
}

void SPacketTracerApp::disableMenuItems()
{
    for (const QString &name : groupAActionNames())
        action(name)->setEnabled(false);
    // The two switches are also unchecked, so the next file does not start with the settings of
    // the last one.
    action(kTracerRelevant)->setChecked(false);
    action(kTracerAndSearch)->setChecked(false);
    d->setButtons({MoveUp, MoveDown, AddRule, EditRule, DeleteRule, RemoveAll, RunButton}, false);
}

void SPacketTracerApp::enableToolButton()
{
    d->setButtons({MoveUp, MoveDown, AddRule, EditRule, DeleteRule, RemoveAll, RunButton}, true);
}

// Turns off the buttons that act on a selected row. Add, Remove All and Run keep their state, as
// they do not need a selection.
void SPacketTracerApp::disableToolButton()
{
    d->setButtons({MoveUp, MoveDown, EditRule, DeleteRule}, false);
}

// These two need at least one rule in the queue; SFindRecordPane::refreshRuleList() calls this for
// each rule it finds.
void SPacketTracerApp::enableSearchButton()
{
    d->setButtons({RemoveAll, RunButton}, true);
}

void SPacketTracerApp::disableSearchButton()
{
    d->setButtons({RemoveAll, RunButton}, false);
}

// Undoes the limits that the jumps to the first or last record put on these four actions.
void SPacketTracerApp::modifyButton()
{
    for (const QString &name : {kTracerFirst, kTracerLast, kTracerPrevious, kTracerNext})
        action(name)->setEnabled(true);
}

// Only ever disables the move buttons, for a list with a single rule; enableToolButton() switches
// them on again.
void SPacketTracerApp::enableOrDisablemoveUpDown()
{
    d->setButtons({MoveUp, MoveDown}, false);
}

void SPacketTracerApp::applyFileOpenedEnabling()
{
    // Must come first, as it enables all four record moves; the lines below then set them for a
    // file that stands at its first record.
    enableMenuItems();
    action(kTracerFirst)->setEnabled(false);
    action(kTracerLast)->setEnabled(true);
    action(kTracerPrevious)->setEnabled(false);
    action(kTracerNext)->setEnabled(true);
}

// ---- files

void SPacketTracerApp::openPath(const QString &path)
{
    openTraceFile(path);
}

void SPacketTracerApp::setLoadStepHook(std::function<void(LoadStep)> hook)
{
    s_tracerLoadStepHook = std::move(hook);
}

STabWidgetTracer *SPacketTracerApp::tabWidget() const
{
    return d->tabWidget;
}

SDataInstanceView *SPacketTracerApp::detailView() const
{
    return d->detailView;
}

QStringList SPacketTracerApp::openPaths() const
{
    return d->openPaths;
}

QString SPacketTracerApp::openLabelText(const QString &path)
{
    QString text = path;
    if (text.size() > 100) {
        static const QRegularExpression blank(QStringLiteral("\\s"));
        // Searches backwards from position 100 for a blank and breaks the line there. With blanks
        // at 40 and 80 the break goes in at 80. A long path without a blank up to that point stays
        // whole, and no more than one break is added.
        const qsizetype at = text.lastIndexOf(blank, 100);
        if (at >= 0)
            text.insert(at, QLatin1Char('\n'));
    }
    return QStringLiteral("Opening ") + text;
}

// Opens one file in a new tab, in the order read, validate, build the table, register. Each stage
// can be cancelled or fail, and each such exit has to give back the file slot, the override cursor
// and the signal connections before it returns.
void SPacketTracerApp::openTraceFile(const QString &path)
{
    d->loadAborted = false;
    d->populating = false;
    if (path.isEmpty())
        return;
    QWidget *window = BUFMainWindow::existingInstance();
    const QString settingsFolder = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/");
    // Both definition files are checked before anything is changed, so this exit has nothing to
    // undo.
    if (!QFileInfo::exists(settingsFolder + QStringLiteral("Datatype.xml"))
        || !QFileInfo::exists(settingsFolder + QStringLiteral("HeaderDef.xml"))) {
        SMessageBox::information(window, QStringLiteral("Packet Tracer Error"),
                                 QStringLiteral("Some files are missing from settings folder.\n Please update settings."));
        return;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        SMessageBox::information(window, QStringLiteral("Kelio"), QStringLiteral("File %1 does not exist").arg(path));
        STracerSettings settings;
        // A file that has vanished is also dropped from the recent list, so it is not offered
        // again.
        settings.removeRecentFile(path);
        return;
    }
    // "Already open" is decided on canonical paths, compared exactly.
    const QString canonical = info.canonicalFilePath();
    for (const QString &open : std::as_const(d->openPaths)) {
        if (QFileInfo(open).canonicalFilePath() == canonical) {
            SMessageBox::information(window, QStringLiteral("Kelio"), info.fileName() + QStringLiteral("\nis already open."));
            // Uses the path under which the file was opened, not the new spelling, because the tab
            // was created with that one.
            if (d->tabWidget)
                d->tabWidget->setCurrentTab(open);
            return;
        }
    }
    // The layout has not asked for the tab widget yet, so it is created here without a parent.
    if (!d->tabWidget)
        fetchWidget(QStringLiteral("Tracer.WS.TabWidget"), nullptr);
    STabWidgetTracer *tabs = d->tabWidget;

    d->openFolder = info.absolutePath();
    tracerStatus(QStringLiteral("Opening trace file..."));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors form a stack in Qt. The flag lets restoreCursor() be called twice, as on a
    // failed read, without popping a cursor that someone else has set.
    bool cursorSet = true;
    auto restoreCursor = [&cursorSet] {
        if (cursorSet)
            QGuiApplication::restoreOverrideCursor();
        cursorSet = false;
    };

    QProgressDialog dialog(window);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &SPacketTracerApp::slotAbortFileLoad);
    // The dialog takes ownership of the button, as it does of the label below.
    dialog.setCancelButton(cancel);
    dialog.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    dialog.setModal(true);
    dialog.setWindowTitle(QStringLiteral("Kelio"));
    auto *label = new QLabel;
    label->setWordWrap(true);
    dialog.setLabel(label);
    dialog.setWindowIcon(QIcon(tracerResourcePath(QStringLiteral("borvale_logo.png"))));
    dialog.setLabelText(openLabelText(path));
    dialog.setMaximum(100);
    dialog.setValue(0);

    STraceFile file;
    // The new file takes the slot behind the last tab: with two tabs open it is slot 2, the index
    // its own tab will get.
    file.setCurrentIndex(tabs->count());
    file.addFile();
    QMetaObject::Connection progress = connect(&file, &STraceFile::readProgress, &dialog, [&dialog](int value) {
        // The dialog is modal, so setValue() also processes events. This is how a click on Cancel
        // gets through while load() is running.
        dialog.setValue(value);
        tracerLoadStep(Reading);
    });
    // Direct connections run the receivers inside the emit, so their abort flags are already set
    // when control returns to the running load.
    const QList<QMetaObject::Connection> aborts{
        connect(this, &SPacketTracerApp::sigFileLoadAborted, &file, qOverload<bool>(&STraceFile::slotAbortFileLoad),
                Qt::DirectConnection),
        connect(this, &SPacketTracerApp::sigFileLoadAborted, tabs,
                qOverload<bool>(&STabWidgetTracer::slotSetAbortFileLoad), Qt::DirectConnection)};
    // Needed on each exit from here on. The file and the dialog are locals of this call, and the
    // connection to the tab widget would otherwise outlive it and be made a second time by the
    // next open.
    auto finish = [&] {
        for (const QMetaObject::Connection &c : aborts)
            disconnect(c);
        disconnect(progress);
        // A cancel still in force would stop decoding in the other tabs.
        STraceLoad::setAborted(false);
        restoreCursor();
    };
    // Gives the slot back before a tab exists. The tab count is therefore still the new file's
    // index: with two tabs the current index goes from 2 to 1 and file 2 is removed.
    auto notLoaded = [&] {
        file.setCurrentIndex(file.currentIndex() - 1);
        file.removeFile(tabs->count());
        tracerStatus(QStringLiteral("File was not loaded!"), 20);
        dialog.reject();
        finish();
    };

    if (!file.load(path)) {
        // The wait cursor goes before a message box appears.
        restoreCursor();
        // After a cancel the user has already been told by slotAbortFileLoad(), so no second
        // message follows.
        if (d->loadAborted) {
            disconnect(progress);
            d->loadAborted = false;
        } else if (file.lastErrorIsCache()) {
            // An error of this kind carries its own text, which is shown; other failures are
            // reported as an invalid file.
            SMessageBox::critical(window, QStringLiteral("Kelio"),
                                  QStringLiteral("Cannot open file\n") + path + QStringLiteral("\n") + file.lastError());
        } else {
            SMessageBox::critical(window, QStringLiteral("Kelio"),
                                  QStringLiteral("Cannot open file\n") + path
                                      + QStringLiteral("\nThe trace file is not valid."));
        }
        notLoaded();
        return;
    }
    disconnect(progress);
    dialog.setValue(dialog.maximum());
    dialog.setStatusTip(QStringLiteral("File parsed. Populating tables and protocol header tree ..."));
    dialog.reset();
    // validateRecords() has already shown its own message, so only the undoing is left.
    if (!validateRecords(&dialog)) {
        notLoaded();
        d->loadAborted = false;
        return;
    }
    // A cancel clicked during validation. slotAbortFileLoad() has shown the message, so this only
    // gives back the slot and ends the dialog.
    if (d->loadAborted) {
        d->loadAborted = false;
        tracerStatus(QStringLiteral("Trace file was not loaded."));
        file.setCurrentIndex(file.currentIndex() - 1);
        file.removeFile(tabs->count());
        dialog.reject();
        finish();
        return;
    }

    // From here on a cancel only sets flags; the message and the removal are left to the code
    // below, because a tab may be half built.
    d->populating = true;
    dialog.reset();
    dialog.setLabelText(QStringLiteral("Populating record table and protocol header tree views ..."));
    {
        STracerSettings settings;
        settings.addRecentFile(path);
    }
    // The handler also marks the slot as an open file: slotFileClose() returns at once without
    // one. A cancel during the reading therefore does not close a tab.
    file.setMessageHandler(new TraceFileMsgHandler);
    tracerLoadStep(BuildingTable);
    // Shared end of a cancel in the building stage. The flags are cleared in each place that keeps
    // one, or the next load would stop at once.
    auto cancelled = [&] {
        d->loadAborted = false;
        STabWidgetTracer::abortFileLoad = false;
        // A cancel belongs to this load: the next file shows all its rows.
        if (d->properties)
            d->properties->slotAbortFileLoad(false);
        SMessageBox::warning(window, QStringLiteral("Kelio"), QStringLiteral("File load was canceled by user!"));
        tracerStatus(QStringLiteral("File was not loaded!"), 20);
        dialog.reject();
        finish();
    };
    const int tab = tabs->addRecordTable(path, &dialog);
    // The cancel came early enough that no tab was added, so only the file slot has to go.
    if (tab == -1) {
        if (file.hasRecords())
            file.clearCurrentFile();
        const int old = file.currentIndex();
        file.setCurrentIndex(old - 1);
        file.removeFile(old);
        cancelled();
        return;
    }
    // Past this point the load is no longer offered for cancelling; a click made before is handled
    // just below.
    cancel->setEnabled(false);
    tracerLoadStep(TableBuilt);
    if (d->properties) {
        // Only from here on: a cancel during the reading must not empty the
        // table of the next file shown.
        connect(this, &SPacketTracerApp::sigFileLoadAborted, d->properties,
                &STraceFilePropertiesWidget::slotAbortFileLoad, Qt::UniqueConnection);
        d->properties->setFileData(file.currentFileData());
    }
    // The cancel came too late to stop the table, so the finished tab is removed again together
    // with its file.
    if (d->loadAborted) {
        if (file.hasRecords())
            file.clearCurrentFile();
        const int index = tabs->currentIndex();
        // Removing the tab changes the current one while the file slot is still there; the flag
        // keeps onCurrentTabChanged() from reading the wrong file in between.
        d->closingTab = true;
        tabs->removeTab(index);
        tabs->removeRecordTable(index);
        d->closingTab = false;
        file.removeFile(index);
        // An empty tab widget reports -1, for which slot 0 is used instead.
        file.setCurrentIndex(tabs->currentIndex() < 0 ? 0 : tabs->currentIndex());
        // The tab change was suppressed above, so the panes are brought up to date by hand.
        if (tabs->count() > 0)
            onCurrentTabChanged();
        cancelled();
        return;
    }
    setTitleText(info.fileName());
    // The path counts as open only now, so the failure exits above have nothing to take out of
    // this list.
    d->openPaths.append(path);
    tracerStatus(QStringLiteral("Trace file loaded."));
    dialog.accept();
    finish();
    STracerSettings settings; // written back once more as the open ends
}

// Checks that each record's header has the expected number of pieces and a valid action. Shows the
// error itself and returns false on the first bad record or when there are no records.
bool SPacketTracerApp::validateRecords(QProgressDialog *progress)
{
    STraceFile file;
    const quint64 count = file.recordCount();
    loadTraceDefinitions(false);
    SRecordHeader *header = STraceDefinitions().recordHeader();
    // One less than the number of columns: a definition with 8 columns expects 7 header pieces.
    const qsizetype expected = (header ? header->columnPaths().size() : 0) - 1;
    QWidget *window = BUFMainWindow::existingInstance();
    if (count == 0) {
        // The wait cursor is lifted for the message box and set again after it, so that the
        // caller's count of override cursors still holds.
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        tracerStatus(QStringLiteral("Error loading file..."));
        SMessageBox::warning(window, QStringLiteral("Kelio"), QStringLiteral(" No records found in Trace File."));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor); // the caller restores it
        return false;
    }
    // The dialog counts records; it is moved on in steps so that a file of
    // millions of records does not run the event loop once per record.
    const int maximum = int(qMin<quint64>(count, 1u << 30));
    // Gives about a thousand progress updates: 5,000,000 records make a step of 5000. Below 1000
    // records the division gives 0, which is raised to 1 because it is used as a divisor below.
    const quint64 step = qMax<quint64>(1, count / 1000);
    if (progress) {
        progress->reset();
        progress->setLabelText(QStringLiteral("Verifying loaded stat file for invalid records..."));
        progress->setRange(0, maximum);
    }
    tracerLoadStep(Validating);
    const STraceFileData data = file.currentFileData();
    // Reports record i and yields false, so it can serve as the return value. Records and lines
    // count from 0 inside and from 1 for the user: index 0 is shown as record number 1.
    auto invalid = [&](quint64 i) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        const quint64 line = data.recordLines()->line(i) + 1;
        SMessageBox::critical(window, QStringLiteral("Kelio"),
                              QStringLiteral("The trace file is not valid. \nThe header of record number ")
                                  + QString::number(i + 1) + QStringLiteral(" at line ") + QString::number(line)
                                  + QStringLiteral(" is not valid."));
        QGuiApplication::setOverrideCursor(Qt::WaitCursor); // the caller restores it
        return false;
    };
    if (data.hasLayoutSummary()) {
        // The indexing pass judged every record as it went by: no record
        // is read a second time.
        const quint64 bad = data.firstBadLayout(expected);
        // Moves the bar to the last record when all are good, otherwise to the bad one, capped at
        // the dialog's maximum. The subtraction cannot wrap, as a count of 0 has returned above.
        if (progress)
            progress->setValue(int(qMin<quint64>(bad == STraceFileData::NoRecord ? count - 1 : bad, quint64(maximum))));
        return bad == STraceFileData::NoRecord ? true : invalid(bad);
    }
    // Without a summary, each record's text is fetched and judged here, and the first bad one ends
    // the loop.
    for (quint64 i = 0; i < count; ++i) {
        if (progress && i % step == 0)
            progress->setValue(int(qMin<quint64>(i, quint64(maximum))));
        QString text = data.recordText(i);
        // A record's text can span several lines; it is joined into one before its layout is
        // taken.
        text.remove(QLatin1Char('\n'));
        const STraceRecordLayout layout = traceRecordLayout(text);
        if (layout.headerPieces != expected || !layout.actionOk)
            return invalid(i);
    }
    return true;
}

void SPacketTracerApp::slotFileOpen()
{
    QWidget *parent = BUFMainWindow::existingInstance();
    const QString caption = QStringLiteral("Open Trace File");
    const QString filter = QStringLiteral("Borvale Trace Files (*.trace)");
    const QString path = s_openDialog ? s_openDialog(parent, caption, d->openFolder, filter)
                                      : QFileDialog::getOpenFileName(parent, caption, d->openFolder, filter);
    // Remembers the chosen file, so the next dialog starts there even if the open fails early;
    // once the file is known to exist, openTraceFile() replaces this with its folder.
    if (!path.isEmpty())
        d->openFolder = path;
    // A dismissed dialog gives an empty path, which openTraceFile() ignores.
    openPath(path);
    if (tabCount() > 0)
        applyFileOpenedEnabling();
}

// Opens a given path without a dialog. Unlike the menu's version it leaves the First and Previous
// actions enabled.
void SPacketTracerApp::slotFileOpen(const QString &path)
{
    openPath(path);
    if (tabCount() > 0)
        enableMenuItems();
}

void SPacketTracerApp::slotFileReload()
{
    if (tabCount() == 0)
        return;
    // The path must be read before the close, which clears the file it comes from.
    const QString path = STraceFile().currentFilePath();
    slotFileClose();
    openPath(path);
    if (tabCount() > 0)
        applyFileOpenedEnabling();
}

void SPacketTracerApp::slotFileClose()
{
    STraceFile file;
    // No handler means that the current slot holds no fully opened file, so there is nothing to
    // close.
    if (!file.messageHandler())
        return;
    // Cleared first, so that a repeated call for the same slot returns at the test above.
    file.setMessageHandler(nullptr);
    // Must happen while the file still knows its path; otherwise the path would stay listed and
    // reopening it would be refused as already open.
    d->openPaths.removeAll(file.currentFilePath());
    file.clearCurrentFile();
    STabWidgetTracer *tabs = d->tabWidget;
    if (tabs) {
        // Holds back onCurrentTabChanged() until the tab, its table and its file are all gone and
        // the indexes agree again.
        d->closingTab = true;
        // Read before removeTab(), which changes the current index; the same number then names the
        // table and the file to remove.
        const int index = tabs->currentIndex();
        tabs->removeTab(index);
        tabs->removeRecordTable(index);
        file.removeFile(index);
        file.setCurrentIndex(tabs->currentIndex());
        d->closingTab = false;
    }
    if (tabs && tabs->count() > 0) {
        // Does the refresh that the suppressed tab change would have done, now for the file that
        // has become current.
        if (d->detailView) {
            d->detailView->clear();
            d->detailView->setDataInstances(file.currentProtocolHeaders());
        }
        showCurrentFileInPanes();
        setTitleText(QFileInfo(file.currentFilePath()).fileName());
    } else {
        if (d->detailView)
            d->detailView->clear();
        // With no file left the panes are emptied directly instead of being refreshed from a
        // current file.
        if (d->findPane)
            d->findPane->clearRuleList();
        if (d->filterPane)
            d->filterPane->clearRuleList();
        if (d->properties)
            d->properties->clearFileData();
        if (SDataInstanceLogConsumer *log = SDataInstanceLogConsumer::current())
            log->clearMessages();
        disableMenuItems();
        setTitleText(QString());
    }
}

// Runs from the Cancel button while openTraceFile() is still on the call stack, so it marks the
// load as aborted and lets the stages there unwind.
void SPacketTracerApp::slotAbortFileLoad()
{
    // One click is enough: the button goes off at once. When the slot is called directly there is
    // no sender, and the cast gives null.
    if (auto *button = qobject_cast<QAbstractButton *>(sender()))
        button->setEnabled(false);
    d->loadAborted = true;
    emit sigFileLoadAborted(true);
    // The table is being built; openTraceFile() sees the flag, shows the message and removes what
    // exists.
    if (d->populating)
        return;
    SMessageBox::warning(BUFMainWindow::existingInstance(), QStringLiteral("Kelio"),
                         QStringLiteral("File load was canceled by user!"));
    // Reset here because this path does not reach the clean-up that clears it in the building
    // stage.
    STabWidgetTracer::abortFileLoad = false;
    // A slot that is still being read has no message handler yet, so this returns early and
    // openTraceFile() removes the slot.
    slotFileClose();
}

void SPacketTracerApp::slotFileSave() {}
void SPacketTracerApp::slotGraphsGroupBars() {}
void SPacketTracerApp::slotGraphsMarked() {}
void SPacketTracerApp::slotGraphsRelated() {}
void SPacketTracerApp::slotGraphsVisible() {}

void SPacketTracerApp::slotFileExit()
{
    BUFUIFramework::instance()->cleanup();
}

void SPacketTracerApp::slotConfirmAppQuit()
{
    if (BUFMainWindow *window = BUFMainWindow::existingInstance())
        window->close();
}

void SPacketTracerApp::slotEditFilterQueue()
{
    if (d->filterPane)
        raisePage(d->filterPane);
}

void SPacketTracerApp::slotNavigationFindRecord()
{
    if (d->findPane)
        raisePage(d->findPane);
}

void SPacketTracerApp::slotSettingsTimePrecision()
{
    STracerSettings settings;
    QWidget *parent = BUFMainWindow::existingInstance();
    const QString title = parent ? parent->windowTitle() : QString();
    const QString label = QStringLiteral("Simulation Time Precision");
    bool ok = false;
    const int current = settings.timePrecision();
    // Both dialogs limit the value to 0 to 6 and report through ok whether it was accepted.
    const int value = s_precisionDialog ? s_precisionDialog(parent, title, label, current, 0, 6, &ok)
                                        : QInputDialog::getInt(parent, title, label, current, 0, 6, 1, &ok);
    // A cancelled or unchanged value saves nothing and spares the tables an update.
    if (ok && value != current) {
        settings.setTimePrecision(value);
        if (tabCount() > 0)
            d->tabWidget->setTimePrecision();
    }
}

// Selects the current record again whatever the switch says, which clears the error log and fills
// it anew for that record.
void SPacketTracerApp::slotSettingsShowErrorLog(bool on)
{
    Q_UNUSED(on)
    if (tabCount() == 0)
        return;
    // The record of the current row, which differs from the row once rows
    // are hidden or sorted.
    SRecordTableWidget *table = d->tabWidget->currentTable();
    const int row = d->tabWidget->currentRecord();
    if (table && row >= 0)
        slotRecordSelected(uint(table->tableData()->recordForRow(quint64(row))));
}

void SPacketTracerApp::slotSettingsShowRelaventProtocols(bool on)
{
    if (!d->protocolExplorer)
        return;
    // Switched off, the tree shows all protocols; switched on, those of the current file. Switched
    // on with no file open, it stays as it is.
    if (!on)
        d->protocolExplorer->showAllProtocols();
    else if (tabCount() > 0)
        d->protocolExplorer->showProtocols(STraceFile().protocolNames(), true);
}

void SPacketTracerApp::slotSettingsAndSearch(bool on)
{
    STraceFile().setAndSearch(on);
}

void SPacketTracerApp::slotRecordSelected(uint record)
{
    SDataInstanceLogConsumer *log = SDataInstanceLogConsumer::current();
    // With no log to report to, the detail view just gets the headers of the record that is
    // already current.
    if (!log) {
        if (d->detailView)
            d->detailView->setDataInstances(STraceFile().currentProtocolHeaders());
        return;
    }
    log->clearMessages();
    // Cleared before the record is set below, so that the flag afterwards tells about this record
    // alone and decides on the "No errors" line.
    log->setErrorsReported(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    STraceFile file;
    file.setCurrentRecord(record, true);
    if (d->detailView)
        d->detailView->setDataInstances(file.currentProtocolHeaders());
    log->moveCursorToTop();
    if (!log->errorsReported())
        log->appendMessage(QStringLiteral("-----No errors-----"));
    QGuiApplication::restoreOverrideCursor();
}

void SPacketTracerApp::onCurrentTabChanged()
{
    // The change comes from a removal in progress; whoever set the flag refreshes the panes
    // afterwards.
    if (d->closingTab)
        return;
    STraceFile file;
    if (d->detailView) {
        d->detailView->clear();
        d->detailView->setDataInstances(file.currentProtocolHeaders());
    }
    showCurrentFileInPanes();
    setTitleText(QFileInfo(file.currentFilePath()).fileName());
}

// Commands on the open file: they reach the tab widget once it has tabs.
#define TRACER_TAB_COMMAND(slot, command) \
    void SPacketTracerApp::slot()         \
    {                                     \
        if (tabCount() == 0)              \
            return;                       \
        d->tabWidget->command();          \
    }
// Each line defines one slot: slotFilterHide() calls hideRecords() on the tab widget. The test for
// tabs also covers a tab widget that does not exist, since tabCount() is then 0.
TRACER_TAB_COMMAND(slotFilterHide, hideRecords)
TRACER_TAB_COMMAND(slotFilterToggleMark, toggleMark)
TRACER_TAB_COMMAND(slotFilterShowAll, showAll)
TRACER_TAB_COMMAND(slotFilterShowMarked, showMarked)
TRACER_TAB_COMMAND(slotFilterHideMarked, hideMarked)
TRACER_TAB_COMMAND(slotFilterMarkAll, markAll)
TRACER_TAB_COMMAND(slotFilterUnmarkAll, unmarkAll)
TRACER_TAB_COMMAND(slotFilterMarkRelated, markRelated)
TRACER_TAB_COMMAND(slotFilterUnmarkRelated, unmarkRelated)
TRACER_TAB_COMMAND(slotFilterRequest, filter)
TRACER_TAB_COMMAND(slotNavigationFindNext, moveFindNext)
TRACER_TAB_COMMAND(slotNavigationPreviousRecord, movePrevious)
TRACER_TAB_COMMAND(slotNavigationNextRecord, moveNext)
TRACER_TAB_COMMAND(slotNavigationPageUp, movePreviousPage)
TRACER_TAB_COMMAND(slotNavigationPageDown, moveNextPage)
TRACER_TAB_COMMAND(slotNavigationPreviousMarked, movePreviousMarked)
TRACER_TAB_COMMAND(slotNavigationNextMarked, moveNextMarked)
TRACER_TAB_COMMAND(slotNavigationFirstMarked, moveFirstMarked)
TRACER_TAB_COMMAND(slotNavigationLastMarked, moveLastMarked)
TRACER_TAB_COMMAND(slotNavigationPreviousRelated, movePreviousRelated)
TRACER_TAB_COMMAND(slotNavigationNextRelated, moveNextRelated)
TRACER_TAB_COMMAND(slotNavigationFirstRelated, moveFirstRelated)
TRACER_TAB_COMMAND(slotNavigationLastRelated, moveLastRelated)
#undef TRACER_TAB_COMMAND

void SPacketTracerApp::slotNavigationGoto()
{
    // Tests for the widget only, so the request is passed on even when it has no tabs.
    if (d->tabWidget)
        d->tabWidget->gotoRecord();
}

void SPacketTracerApp::slotNavigationFirstRecord()
{
    if (tabCount() > 0)
        d->tabWidget->moveFirst();
    // At the first record there is nothing before it, so both backward moves go off and both
    // forward moves come on.
    action(kTracerPrevious)->setEnabled(false);
    action(kTracerFirst)->setEnabled(false);
    action(kTracerLast)->setEnabled(true);
    action(kTracerNext)->setEnabled(true);
}

void SPacketTracerApp::slotNavigationLastRecord()
{
    if (tabCount() > 0)
        d->tabWidget->moveLast();
    // The mirror of the jump to the first record: forward moves off, backward moves on.
    action(kTracerNext)->setEnabled(false);
    action(kTracerLast)->setEnabled(false);
    action(kTracerFirst)->setEnabled(true);
    action(kTracerPrevious)->setEnabled(true);
}

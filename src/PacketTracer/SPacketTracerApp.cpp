#include "PacketTracer/SPacketTracerApp.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"
#include "PacketTracer/Readers/STraceGlobals.h"
#include "PacketTracer/SDataInstanceLogViewer.h"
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
#include <QPushButton>

namespace {

SPacketTracerApp *s_instance = nullptr;
SPacketTracerApp::OpenDialog s_openDialog;
SPacketTracerApp::PrecisionDialog s_precisionDialog;

const char *const kActions[] = {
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

const QString kFindRecord = QStringLiteral("Tracer.MT.NavigationFindRecord");
const QString kFirst = QStringLiteral("Tracer.MT.NavigationFirstRecord");
const QString kLast = QStringLiteral("Tracer.MT.NavigationLastRecord");
const QString kPrevious = QStringLiteral("Tracer.MT.NavigationPreviousRecord");
const QString kNext = QStringLiteral("Tracer.MT.NavigationNextRecord");
const QString kRelevant = QStringLiteral("Tracer.MT.SettingsShowRelaventProtocols");
const QString kAndSearch = QStringLiteral("Tracer.MT.SettingsAndSearch");

// Rule button positions within a pane.
enum RuleButton { MoveUp, MoveDown, AddRule, EditRule, DeleteRule, RemoveAll, RunButton, RuleButtonCount };

} // namespace

struct SPacketTracerApp::Private
{
    QString openFolder;
    QPointer<STabWidgetTracer> tabWidget;
    QPointer<SDataInstanceLogViewer> logViewer;
    bool closingTab = false;
    QHash<QString, QPointer<QAction>> actions;
    QList<QPointer<QAbstractButton>> findButtons;
    QList<QPointer<QAbstractButton>> filterButtons;
    QStringList openPaths;
    bool loadAborted = false;
    bool populating = false;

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
    setTraceDefinitionFolder(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/"));
    SHeaderDefReader().load(false);
    d->openFolder = qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/scenarios/user/");
    STracerSettings::bindFile(STracerSettings::defaultFilePath());
    {
        STracerSettings settings; // read once and written straight back
    }
}

SPacketTracerApp::~SPacketTracerApp()
{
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
    for (const char *name : kActions)
        names.append(QLatin1String(name));
    return names;
}

QStringList SPacketTracerApp::groupAActionNames()
{
    QStringList names = actionNames();
    names.removeAll(kFindRecord);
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

bool SPacketTracerApp::init()
{
    lookUpActions();
    disableMenuItems();
    return true;
}

bool SPacketTracerApp::close()
{
    STraceFile().clearCurrentFile();
    const int tabs = tabCount();
    for (int i = 0; i < tabs; ++i)
        slotFileClose();
    return true;
}

bool SPacketTracerApp::activate()
{
    if (d->tabWidget && d->tabWidget->count() == 0)
        disableMenuItems();
    return true;
}

bool SPacketTracerApp::deactivate()
{
    return true;
}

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
            connect(closeButton, &QPushButton::clicked, this, [this] { slotFileClose(); });
            d->tabWidget->setCornerWidget(closeButton, Qt::TopRightCorner);
        }
        return d->tabWidget;
    }
    if (name == QLatin1String("Tracer.CB.TracerErrorLogViewer")) {
        if (!d->logViewer) {
            d->logViewer = new SDataInstanceLogViewer(parent, "TraceErrorLogViewer");
            d->logViewer->setObjectName(QStringLiteral("TraceErrorLogViewer"));
        }
        return d->logViewer;
    }
    // The detail view, the explorer, the rule panes and the properties pane
    // come with their own parts; "Tracer.CB.GraphWidget" never has a widget.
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
        entry->setData(i);
    }
}

void SPacketTracerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(text)
    STracerSettings settings;
    const QStringList recent = settings.recentFiles();
    if (id < 0 || id >= recent.size())
        return;
    openPath(recent.at(id));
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
    d->setButtons({AddRule}, true);
}

void SPacketTracerApp::disableMenuItems()
{
    for (const QString &name : groupAActionNames())
        action(name)->setEnabled(false);
    action(kRelevant)->setChecked(false);
    action(kAndSearch)->setChecked(false);
    d->setButtons({MoveUp, MoveDown, AddRule, EditRule, DeleteRule, RemoveAll, RunButton}, false);
}

void SPacketTracerApp::enableToolButton()
{
    d->setButtons({MoveUp, MoveDown, AddRule, EditRule, DeleteRule, RemoveAll, RunButton}, true);
}

void SPacketTracerApp::disableToolButton()
{
    d->setButtons({MoveUp, MoveDown, EditRule, DeleteRule}, false);
}

void SPacketTracerApp::enableSearchButton()
{
    d->setButtons({RemoveAll, RunButton}, true);
}

void SPacketTracerApp::disableSearchButton()
{
    d->setButtons({RemoveAll, RunButton}, false);
}

void SPacketTracerApp::modifyButton()
{
    for (const QString &name : {kFirst, kLast, kPrevious, kNext})
        action(name)->setEnabled(true);
}

void SPacketTracerApp::enableOrDisablemoveUpDown()
{
    d->setButtons({MoveUp, MoveDown}, false);
}

void SPacketTracerApp::applyFileOpenedEnabling()
{
    enableMenuItems();
    action(kFirst)->setEnabled(false);
    action(kLast)->setEnabled(true);
    action(kPrevious)->setEnabled(false);
    action(kNext)->setEnabled(true);
}

// ---- files

void SPacketTracerApp::openPath(const QString &path)
{
    // The open flow (validation, table building) comes with the record
    // table; an empty path from a cancelled dialog is ignored.
    if (path.isEmpty())
        return;
}

void SPacketTracerApp::slotFileOpen()
{
    QWidget *parent = BUFMainWindow::existingInstance();
    const QString caption = QStringLiteral("Open Trace File");
    const QString filter = QStringLiteral("Borvale Trace Files (*.trace)");
    const QString path = s_openDialog ? s_openDialog(parent, caption, d->openFolder, filter)
                                      : QFileDialog::getOpenFileName(parent, caption, d->openFolder, filter);
    if (!path.isEmpty())
        d->openFolder = path;
    openPath(path);
    if (tabCount() > 0)
        applyFileOpenedEnabling();
}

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
    const QString path = STraceFile().currentFilePath();
    slotFileClose();
    openPath(path);
    if (tabCount() > 0)
        applyFileOpenedEnabling();
}

void SPacketTracerApp::slotFileClose()
{
    // Closing a file comes with the open flow of the record table.
}

void SPacketTracerApp::slotAbortFileLoad()
{
    d->loadAborted = true;
    emit sigFileLoadAborted(true);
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
    // The filter pane joins with the rule panes.
}

void SPacketTracerApp::slotNavigationFindRecord()
{
    // The find pane joins with the rule panes.
}

void SPacketTracerApp::slotSettingsTimePrecision()
{
    STracerSettings settings;
    QWidget *parent = BUFMainWindow::existingInstance();
    const QString title = parent ? parent->windowTitle() : QString();
    const QString label = QStringLiteral("Simulation Time Precision");
    bool ok = false;
    const int current = settings.timePrecision();
    const int value = s_precisionDialog ? s_precisionDialog(parent, title, label, current, 0, 6, &ok)
                                        : QInputDialog::getInt(parent, title, label, current, 0, 6, 1, &ok);
    if (ok && value != current) {
        settings.setTimePrecision(value);
        // The record tables redraw their times once they exist.
    }
}

void SPacketTracerApp::slotSettingsShowErrorLog(bool on)
{
    Q_UNUSED(on)
    if (tabCount() == 0)
        return;
}

void SPacketTracerApp::slotSettingsShowRelaventProtocols(bool on)
{
    Q_UNUSED(on)
    // The protocol explorer comes with its own part.
}

void SPacketTracerApp::slotSettingsAndSearch(bool on)
{
    Q_UNUSED(on)
}

void SPacketTracerApp::slotRecordSelected(uint record)
{
    Q_UNUSED(record)
    SDataInstanceLogConsumer *log = SDataInstanceLogConsumer::current();
    if (!log)
        return;
    log->clearMessages();
    log->setErrorsReported(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    log->moveCursorToTop();
    if (!log->errorsReported())
        log->appendMessage(QStringLiteral("-----No errors-----"));
    QGuiApplication::restoreOverrideCursor();
}

void SPacketTracerApp::onCurrentTabChanged()
{
    if (d->closingTab)
        return;
    setTitleText(QFileInfo(STraceFile().currentFilePath()).fileName());
}

// Commands on the open file: they reach the tab widget once it has tabs.
#define TRACER_TAB_COMMAND(slot)      \
    void SPacketTracerApp::slot()     \
    {                                 \
        if (tabCount() == 0)          \
            return;                   \
    }
TRACER_TAB_COMMAND(slotFilterHide)
TRACER_TAB_COMMAND(slotFilterToggleMark)
TRACER_TAB_COMMAND(slotFilterShowAll)
TRACER_TAB_COMMAND(slotFilterShowMarked)
TRACER_TAB_COMMAND(slotFilterHideMarked)
TRACER_TAB_COMMAND(slotFilterMarkAll)
TRACER_TAB_COMMAND(slotFilterUnmarkAll)
TRACER_TAB_COMMAND(slotFilterMarkRelated)
TRACER_TAB_COMMAND(slotFilterUnmarkRelated)
TRACER_TAB_COMMAND(slotFilterRequest)
TRACER_TAB_COMMAND(slotNavigationFindNext)
TRACER_TAB_COMMAND(slotNavigationPreviousRecord)
TRACER_TAB_COMMAND(slotNavigationNextRecord)
TRACER_TAB_COMMAND(slotNavigationPageUp)
TRACER_TAB_COMMAND(slotNavigationPageDown)
TRACER_TAB_COMMAND(slotNavigationPreviousMarked)
TRACER_TAB_COMMAND(slotNavigationNextMarked)
TRACER_TAB_COMMAND(slotNavigationFirstMarked)
TRACER_TAB_COMMAND(slotNavigationLastMarked)
TRACER_TAB_COMMAND(slotNavigationPreviousRelated)
TRACER_TAB_COMMAND(slotNavigationNextRelated)
TRACER_TAB_COMMAND(slotNavigationFirstRelated)
TRACER_TAB_COMMAND(slotNavigationLastRelated)
#undef TRACER_TAB_COMMAND

void SPacketTracerApp::slotNavigationGoto()
{
}

void SPacketTracerApp::slotNavigationFirstRecord()
{
    action(kPrevious)->setEnabled(false);
    action(kFirst)->setEnabled(false);
    action(kLast)->setEnabled(true);
    action(kNext)->setEnabled(true);
}

void SPacketTracerApp::slotNavigationLastRecord()
{
    action(kNext)->setEnabled(false);
    action(kLast)->setEnabled(false);
    action(kFirst)->setEnabled(true);
    action(kPrevious)->setEnabled(true);
}

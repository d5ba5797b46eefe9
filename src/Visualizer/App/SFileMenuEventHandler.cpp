#include "Visualizer/App/SFileMenuEventHandler.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SScenarioControlDialog.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QTextStream>

#include <exception>

namespace {
// Cartesian coordinates on a 1500 by 1500 terrain.
const char kDefaultScenarioHeader[] = "0 0 0 0 0 1500 1500 0 3000 Borvale ";
const char kRecentFilesName[] = "3DRecentFiles.txt";

QWidget *mainWindowOrNull()
{
    return BUFMainWindow::existingInstance();
}

// A scenario's view page in the central tab widget.
SSplitViewWidget *createScenarioView(S3DGui *gui, S3DVisualizerScenario *scenario, int layoutCode)
{
    auto *view = new SSplitViewWidget(gui->centralTabWidget());
    if (SHierarchy *root = scenario->rootHierarchy())
        root->setSplitView(view);
    // The clocks are the window's: a scenario in a tab behind the current
    // one keeps its run going without taking them over.
    QObject::connect(view, &SSplitViewWidget::signalUpdateTimeLabelString, gui, &S3DGui::refreshTimeDisplay);
    view->changeView(layoutCode);
    return view;
}

int chosenLayout(S3DGui *gui)
{
    QComboBox *chooser = gui->viewChooser();
    return chooser ? qMax(0, chooser->currentIndex()) : 0;
}

void stopPlayback(S3DVisualizerScenario *scenario)
{
    if (SEventProcessor *processor = scenario->eventProcessor())
        if (SEventQueueHandler *queue = processor->eventQueueHandler())
            queue->stopTimerEvent();
}

// Takes a scenario that never became usable out of the visualizer again:
// its root hierarchy takes the scenario out of the list, its page the tab.
void discardScenario(QPointer<S3DVisualizerScenario> scenario, QPointer<SSplitViewWidget> view)
{
    SVisualizerApp *app = SVisualizerApp::instance();
    if (scenario) {
        scenario->setModified(false);
        if (SHierarchy *root = scenario->rootHierarchy())
            delete root;
    }
    if (scenario && app->indexOfScenario(scenario) >= 0)
        app->removeScenario(scenario);
    else if (scenario && !scenario->isSimulatorRunning() && !scenario->isBeingDestroyed())
        delete scenario.data();
    delete view.data();
    if (SCentralTabWidget *tabs = app->gui()->centralTabWidget())
        if (tabs->count() > 0)
            tabs->currentViewChanged(tabs->currentIndex());
}

// A loader left by an exception the file layer does not know holds state
// over the scenario about to go; it is rolled back and ended now, while the
// scenario still exists.
void endAbandonedLoader()
{
    const QPointer<SFileInputHandler> loader = SFileIOHandler::instance()->currentInputHandler();
    if (!loader)
        return;
    loader->processRollBackLoadingForCrash();
    if (loader && !loader->isLoading())
        delete loader.data();
}

void makePageCurrent(S3DGui *gui, QWidget *page)
{
    if (SCentralTabWidget *tabs = gui->centralTabWidget()) {
        tabs->setCurrentWidget(page);
        // The tab widget reports no change when the page was current
        // already; the visualizer's list must follow it all the same.
        tabs->currentViewChanged(tabs->indexOf(page));
    }
    gui->setCurrentSplitView(qobject_cast<SSplitViewWidget *>(page));
}
} // namespace

SFileMenuEventHandler *SFileMenuEventHandler::instance()
{
    static SFileMenuEventHandler *handler = new SFileMenuEventHandler;
    return handler;
}

// ---- new scenario ------------------------------------------------------------

namespace {
// The views of a scenario just shown start from their initial viewpoint.
// Queued, so the views exist first; a scenario closed meanwhile needs no
// reset, and the user is not told that no scenario is open.
void queueViewReset(S3DGui *gui)
{
    QMetaObject::invokeMethod(
        gui,
        [gui] {
            SVisualizerApp *app = SVisualizerApp::existingInstance();
            if (app && app->currentScenario())
                gui->slotResetViewClicked();
        },
        Qt::QueuedConnection);
}
} // namespace

void SFileMenuEventHandler::newScenarioFile()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    S3DGui *gui = app->gui();
    // The number comes from the list as it was before this scenario.
    const QString title = QStringLiteral("untitled_%1").arg(app->nextUntitledNumber());

    auto *scenario = new S3DVisualizerScenario;
    app->addScenario(scenario);
    if (QComboBox *chooser = gui->viewChooser())
        chooser->setCurrentIndex(0);
    SSplitViewWidget *view = createScenarioView(gui, scenario, chosenLayout(gui));

    SCentralTabWidget *tabs = gui->centralTabWidget();
    tabs->addTab(view, title);
    makePageCurrent(gui, view);

    auto *settings = new SConfigGlobal(QLatin1String(kDefaultScenarioHeader));
    settings->setHierarchy(scenario->rootHierarchy());
    scenario->setConfigGlobal(settings);
    scenario->setFileName(title);
    makePageCurrent(gui, view);

    scenario->createRootScene();
    scenario->guiStates()->setRunState(1);
    gui->updateGuiForScenario(scenario);
    gui->repeatViewCommand();
    queueViewReset(gui);

    settings->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
    scenario->setModified(false);
    makePageCurrent(gui, view);
    scenario->setLoadedFromFile(true);
    tabs->updateCloseButton();
}

// ---- configuration file ---------------------------------------------------------

void SFileMenuEventHandler::queueLoadScenarioFile(const QString &path)
{
    QMetaObject::invokeMethod(this, [this, path] { loadScenarioFile(path); }, Qt::QueuedConnection);
}

void SFileMenuEventHandler::loadScenarioFile(const QString &path)
{
    SVisualizerApp *app = SVisualizerApp::instance();
    S3DGui *gui = app->gui();
    SCentralTabWidget *tabs = gui->centralTabWidget();

    // Resolved before the current folder moves to the file's folder, which
    // would change what a relative path names; the scenario keeps this form,
    // so a later save still reaches the file.
    const QString absolutePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString fileName = QFileInfo(path).fileName();

    if (app->activateOpenScenario(absolutePath)) {
        if (S3DVisualizerScenario *open = app->currentScenario())
            tabs->setCurrentIndex(app->indexOfScenario(open));
        return;
    }

    QPointer<S3DVisualizerScenario> scenario = new S3DVisualizerScenario;
    scenario->setLoadedFromFile(false);
    stopPlayback(scenario);
    QPointer<SSplitViewWidget> view = createScenarioView(gui, scenario, chosenLayout(gui));
    app->addScenario(scenario);

    tabs->addTab(view, fileName);
    makePageCurrent(gui, view);
    scenario->setFileName(absolutePath);
    scenario->guiStates()->setRunState(1);
    gui->updateGuiForScenario(scenario);

    QProgressDialog *progress = gui->progressDialog();
    if (progress) {
        progress->setWindowTitle(QStringLiteral("Loading File"));
        gui->setProgressText(fileName);
        // A batch run has no screen to show progress on.
        if (!gui->isBatchMode())
            progress->show();
    }

    SVisualizerApp::changeToFileDirectory(absolutePath);
    sendTraceFileName(absolutePath);
    gui->showStatusMessage(QStringLiteral("Loading File."));
    SVisualizerApp::setBusyCursor();

    const bool exists = QFileInfo(absolutePath).isFile();
    bool loaded = false;
    bool threw = false;
    if (exists) {
        try {
            loaded = scenario->loadFromFile(absolutePath);
        } catch (const SFileIOException &e) {
            threw = true;
            e.handle();
        } catch (const std::exception &e) {
            // Whatever else escapes the loader still leaves a half-built
            // scenario behind, which must not stay open.
            threw = true;
            gui->writeToErrorLog(QString::fromLocal8Bit(e.what()), true);
            endAbandonedLoader();
        } catch (...) {
            threw = true;
            endAbandonedLoader();
        }
    }

    if (!loaded || !scenario) {
        if (progress)
            progress->hide();
        if (!exists)
            gui->showWarning(QStringLiteral("Config file not found."));
        else if (threw && !(scenario && scenario->isLoadAborted()))
            gui->showWarning(
                QStringLiteral("An unknown exception occured while loading \n %1. Rolling back file..").arg(fileName));
        discardScenario(scenario, view);
        SVisualizerApp::restoreCursor();
        newScenarioFile();
        return;
    }

    addRecentFile(absolutePath);
    gui->showStatusMessage(QStringLiteral("File Loaded"));
    scenario->createRootScene();
    // The left dock shows what was read.
    if (app->currentScenario() == scenario) {
        scenario->resetPropertyPanel();
        scenario->buildPropertyTree();
    }
    if (!scenario->isCorrectedWhileLoading())
        scenario->setModified(false);
    gui->repeatViewCommand();
    reapplyRememberedTextures(scenario);
    app->setProgressValue(100);
    SVisualizerApp::restoreCursor();
    queueViewReset(gui);
    if (SSDCustomTabWidgetTableView *table = gui->tableView())
        table->scheduleRefresh();
    if (progress)
        progress->hide();
    scenario->setLoadedFromFile(true);
}

void SFileMenuEventHandler::reapplyRememberedTextures(S3DVisualizerScenario *scenario)
{
    SGuiStates *states = scenario ? scenario->guiStates() : nullptr;
    if (!states || states->displayValues().isEmpty())
        return;
    // The file's own settings put back on its terrain: no edit of the user's,
    // so the scenario keeps the modified state the load left it in.
    const bool modified = scenario->isModified();
    SScenarioControlDialog dialog(BUFMainWindow::existingInstance());
    dialog.loadValues();
    dialog.setDisplayValues(states->displayValues());
    dialog.applyDialog();
    if (scenario->isModified() != modified)
        scenario->setModified(modified);
}

void SFileMenuEventHandler::sendTraceFileName(const QString &configPath)
{
    SVisualizerApp *app = SVisualizerApp::instance();
    S3DVisualizerScenario *scenario = app->currentScenario();
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), QStringLiteral("Scenario file not specified."),
                              QMessageBox::Ok);
        return;
    }
    const QString trace = traceFilePathFor(configPath);
    scenario->setRecordedAnimationFile(trace);
    if (SEventProcessor *processor = scenario->eventProcessor())
        if (SEventReceiver *receiver = processor->eventReceiver())
            receiver->slotCommandForTracer(SEventReceiver::TracerFileCommand, trace);
}

QString SFileMenuEventHandler::traceFilePathFor(const QString &configPath)
{
    // Only a dot in the file name starts a suffix; one in a folder name
    // does not.
    const qsizetype slash = qMax(configPath.lastIndexOf(u'/'), configPath.lastIndexOf(u'\\'));
    const qsizetype dot = configPath.lastIndexOf(u'.');
    if (dot <= slash)
        return configPath + QLatin1String(".trc");
    return configPath.left(dot + 1) + QLatin1String("trc");
}

// ---- recorded animation ---------------------------------------------------------

void SFileMenuEventHandler::loadAnimationFile(const QString &path)
{
    SVisualizerApp *app = SVisualizerApp::instance();
    S3DGui *gui = app->gui();
    SCentralTabWidget *tabs = gui->centralTabWidget();

    const QString absolutePath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (app->activateOpenAnimation(absolutePath)) {
        if (S3DVisualizerScenario *open = app->currentScenario())
            tabs->setCurrentIndex(app->indexOfScenario(open));
        return;
    }

    QPointer<S3DVisualizerScenario> scenario = new S3DVisualizerScenario;
    stopPlayback(scenario);
    scenario->guiStates()->setPlaybackMode(1);
    scenario->guiStates()->setRunState(0);
    // The drain and the handlers read the pipeline's copy of the run state.
    if (SEventProcessor *processor = scenario->eventProcessor()) {
        processor->setPlaybackMode(1);
        processor->setRunMode(0);
    }

    QPointer<SSplitViewWidget> view = createScenarioView(gui, scenario, chosenLayout(gui));
    app->addScenario(scenario);
    const int index = tabs->addTab(view, QFileInfo(path).fileName());
    makePageCurrent(gui, view);
    tabs->setTabToolTip(index, absolutePath);

    SVisualizerApp::changeToFileDirectory(absolutePath);
    QFile recording(absolutePath);
    if (!QFileInfo(absolutePath).isFile() || !recording.open(QIODevice::ReadOnly)) {
        discardScenario(scenario, view);
        gui->showWarning(QStringLiteral("The animation file %1 could not be opened.").arg(path));
        return;
    }
    recording.close();
    // The reader says what is wrong with a file it cannot play.
    if (!scenario->openRecordedFile(absolutePath)) {
        discardScenario(scenario, view);
        return;
    }
    scenario->setLoadedFromFile(true);
    SAnimationTBEventHandler::instance()->wireToGui(scenario);

    addRecentFile(absolutePath);
    if (SEventQueueHandler *queue = scenario->eventProcessor()->eventQueueHandler())
        queue->slotGetEvent();
    if (!scenario)
        return;
    // The initialization part has built the scenario; it is drawn and
    // listed as a loaded one is.
    scenario->createRootScene();
    if (app->currentScenario() == scenario) {
        scenario->resetPropertyPanel();
        scenario->buildPropertyTree();
    }
    gui->updateGuiForScenario(scenario);
    queueViewReset(gui);
    if (view)
        view->updateViews();
}

// ---- recent files ------------------------------------------------------------------

void SFileMenuEventHandler::openRecentFile(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    if (info.isFile() && suffix.contains(QLatin1String("config"), Qt::CaseInsensitive)) {
        loadScenarioFile(path);
        return;
    }
    if (info.isFile() && suffix.contains(QLatin1String("ani"), Qt::CaseInsensitive)) {
        loadAnimationFile(path);
        return;
    }
    SMessageBox::information(mainWindowOrNull(), QStringLiteral("Kelio"),
                             QStringLiteral("File %1 does not exist").arg(path), QMessageBox::Ok);
    removeRecentFile(path);
}

void SFileMenuEventHandler::fillRecentFileMenu(QMenu *menu)
{
    if (!menu)
        return;
    menu->clear();
    QFile list(recentFilesPath());
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&list);
    while (!in.atEnd())
        menu->addAction(in.readLine());
}

void SFileMenuEventHandler::addRecentFile(const QString &path)
{
    const QString normalised = normalisedRecentPath(path);
    QFile list(recentFilesPath());
    if (list.exists() && !list.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    list.close();
    writeRecentFiles(recentListWithAdded(readRecentFiles(), normalised));
}

void SFileMenuEventHandler::removeRecentFile(const QString &path)
{
    const QString normalised = normalisedRecentPath(path);
    QFile list(recentFilesPath());
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    list.close();
    writeRecentFiles(recentListWithRemoved(readRecentFiles(), normalised));
}

QString SFileMenuEventHandler::normalisedRecentPath(const QString &path)
{
    QString normalised = path;
    normalised.replace(u'\\', u'/');
    if (QDir::isRelativePath(normalised))
        normalised = QDir::current().absoluteFilePath(normalised);
    return QDir::cleanPath(normalised);
}

QStringList SFileMenuEventHandler::recentListWithAdded(const QStringList &lines, const QString &normalised)
{
    QStringList result{normalised};
    for (const QString &line : lines) {
        if (result.size() >= kMaxRecentFiles)
            break;
        if (line != normalised)
            result.append(line);
    }
    return result;
}

QStringList SFileMenuEventHandler::recentListWithRemoved(const QStringList &lines, const QString &normalised)
{
    QStringList result;
    for (const QString &line : lines)
        if (line != normalised)
            result.append(line);
    return result;
}

QString SFileMenuEventHandler::recentFilesPath()
{
    return BorvaleManagerApp::userFilePath(QLatin1String(kRecentFilesName));
}

QStringList SFileMenuEventHandler::readRecentFiles()
{
    QStringList lines;
    QFile list(recentFilesPath());
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    QTextStream in(&list);
    while (!in.atEnd())
        lines.append(in.readLine());
    return lines;
}

bool SFileMenuEventHandler::writeRecentFiles(const QStringList &lines)
{
    // One step, so a crash or a full disk never leaves half a list.
    BUFSaveFile file(recentFilesPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << '\n';
    out.flush();
    return file.commit();
}

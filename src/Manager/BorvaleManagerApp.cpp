#include "Manager/BorvaleManagerApp.h"

#include "Analyzer/SAnalyzerApp.h"
#include "CodeView/SCodeViewApp.h"
#include "Framework/BUFAboutBox.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/SAboutDetailsDialog.h"
#include "Manager/SMessageBox.h"
// The start page and the file browser.
#include "Manager/ManagerCentralCanvas.h"
#include "Manager/SCustomDirectoryView.h"
#include "Manager/SFileSystemWidget.h"
#include "Manager/StartUp.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include <type_traits>

namespace {
BorvaleManagerApp *s_manager = nullptr;

BorvaleManagerApp::FileRouter &managerFileRouter()
{
    static BorvaleManagerApp::FileRouter router;
    return router;
}
} // namespace

struct BorvaleManagerApp::State
{
    bool pendingScenario = false;
    QString pendingScenarioPath;
    bool commandLineRead = false;
    bool catalogueLoaded = false;
    bool trdMode = false;
    QPointer<QWidget> centralWidget;
    // The file browser page of the left pane.
    QPointer<SFileSystemWidget> fileBrowser;
    QPointer<SVisualizerApp> visualizerApp;
    QPointer<SPacketTracerApp> tracerApp;
    QPointer<SAnalyzerApp> analyzerApp;
    QPointer<SCodeViewApp> codeViewApp;
    // At most one details dialog; it deletes itself on close.
    QPointer<SAboutDetailsDialog> aboutDialog;
};

BorvaleManagerApp::BorvaleManagerApp()
    : BUFApplication(true)
    , d(std::make_unique<State>())
{
    s_manager = this;
    buildSearchStrip();
}

BorvaleManagerApp::~BorvaleManagerApp()
{
    if (s_manager == this)
        s_manager = nullptr;
    // The search strip is a window of its own until a toolbar takes it.
    if (m_searchStrip && !m_searchStrip->parent())
        delete m_searchStrip;
    delete m_keyHelpDialog;
}

BorvaleManagerApp *BorvaleManagerApp::instance()
{
    return s_manager;
}

QString BorvaleManagerApp::userFilePath(const QString &fileName)
{
    static const QLatin1String userDir(".kelioUserDir/kelio_5_1");
    const QString home = QDir::homePath();
    const QString folder = home + u'/' + userDir;
    if (!QFileInfo(folder).isDir())
        QDir(home).mkpath(userDir);
    const QString path = folder + u'/' + fileName;
    // A name that climbs out of the folder ("..") names no per-user file:
    // its path is not handed out either, or the caller would read and write
    // beside the folder what it takes for its own file. Compared cleaned on
    // both sides, so a HOME of "/" still has a folder to hold files.
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanPath != cleanFolder && !cleanPath.startsWith(cleanFolder + u'/'))
        return {};
    // The system ends a path at its first NUL, which cleaning does not see:
    // "../../x<NUL>/../.kelioUserDir/kelio_5_1/y" cleans to a path inside
    // but opens (and QFile creates) "~/x".
    if (fileName.contains(QChar(u'\0')))
        return {};
    if (!fileName.isEmpty() && cleanPath != cleanFolder && !QFileInfo::exists(path)) {
        // NewOnly: a file another instance creates at the same moment is
        // never truncated.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    return path;
}

QString BorvaleManagerApp::userScenarioFolder()
{
    const QString folder = QDir::cleanPath(userFilePath(QString()) + QLatin1String("/scenarios/user"));
    QDir().mkpath(folder);
    return folder;
}

bool BorvaleManagerApp::isHelpDatabasePresent()
{
    const QDir database(kelioHome() + QLatin1String("/documentation/HelpResource/Database"));
    return !database.entryList(QDir::Files).isEmpty();
}

QString BorvaleManagerApp::appResourceDirectory() const
{
    return QStringLiteral("/gui/icons/ManagerApplication/");
}

QString BorvaleManagerApp::fetchXMLFile() const
{
    return QStringLiteral("ManagerApp.xml");
}

bool BorvaleManagerApp::init()
{
    // The help search strip joins the toolbar only when there is help to
    // search.
    if (QToolBar *toolBar = guiLayout()->toolBar(QStringLiteral("MAN.TB.applicationToolBar"));
        toolBar && m_searchStrip && isHelpDatabasePresent())
        toolBar->addWidget(m_searchStrip);
    return true;
}

bool BorvaleManagerApp::close()
{
    return true;
}

bool BorvaleManagerApp::activate()
{
    return true;
}

bool BorvaleManagerApp::deactivate()
{
    return true;
}

QWidget *BorvaleManagerApp::fetchWidget(const QString &name, QWidget *parent)
{
    if (name == QLatin1String("MAN.WS.CentralCanvas")) {
        if (!d->centralWidget) {
            // The start page: the logo animation, and a thin strip beside it.
            d->centralWidget = new QWidget(parent);
            auto *layout = new QHBoxLayout(d->centralWidget);
            layout->addWidget(new ManagerCentralCanvas(d->centralWidget));
            auto *strip = new QLabel(d->centralWidget);
            strip->setMaximumWidth(5);
            layout->addWidget(strip);
        }
        return d->centralWidget;
    }
    if (name == QLatin1String("MAN.CL.FileSytemView")) {
        if (!d->fileBrowser)
            d->fileBrowser = new SFileSystemWidget(parent);
        return d->fileBrowser;
    }
    // "MAN.CLL.ChoiceMenu" has no widget.
    return nullptr;
}

QString BorvaleManagerApp::errMsg() const
{
    return {};
}

void BorvaleManagerApp::slotAboutBorvaleIDE()
{
    BUFAboutBox box;
    BUFUIFramework::instance()->fillAboutBox(box);
    // The modes not opened yet belong to the program as much: they are
    // listed as their descriptions name them.
    struct Installed
    {
        bool opened;
        const char *description;
    };
    const Installed modes[] = {
        {!d->visualizerApp.isNull(), "/gui/icons/3Dvisualizer/Visualizer.xml"},
        {!d->analyzerApp.isNull(), "/gui/icons/Analyzer/analyzer.xml"},
        {!d->tracerApp.isNull(), "/gui/icons/PacketTracer/tracer.xml"},
        {!d->codeViewApp.isNull(), "/gui/icons/CodeView/CodeView.xml"},
    };
    for (const Installed &mode : modes) {
        if (mode.opened)
            continue;
        QFile file(kelioHome() + QLatin1String(mode.description));
        QDomDocument document;
        if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
            continue;
        const QDomElement root = document.documentElement();
        const QString name = root.attribute(QStringLiteral("displayName"), root.attribute(QStringLiteral("name")));
        if (!name.isEmpty())
            box.addApplication(name, root.attribute(QStringLiteral("version")));
    }
    box.exec();
}

void BorvaleManagerApp::slotAbout()
{
    // A second request from inside the dialog's own loop finds it open.
    if (d->aboutDialog)
        return;
    auto *dialog = new SAboutDetailsDialog(BUFMainWindow::existingInstance());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    d->aboutDialog = dialog;
    dialog->showDetails();
}

SAboutDetailsDialog *BorvaleManagerApp::aboutDialog() const
{
    return d->aboutDialog;
}

void BorvaleManagerApp::slotOpenHelp()
{
}

void BorvaleManagerApp::slotQuitApplication()
{
    if (BUFMainWindow *window = BUFUIFramework::instance()->mainWindow())
        window->close();
}

template<typename Mode>
void BorvaleManagerApp::openMode(QPointer<Mode> &slot, const char *actionName)
{
    if (!slot) {
        slot = Mode::instance();
        slot->registerApp();
    }
    // Registration drops a mode whose description cannot be read. The
    // visualizer is the hub the rest of the program reaches: without it the
    // program cannot run.
    if (!slot) {
        if constexpr (std::is_same_v<Mode, SVisualizerApp>)
            SVisualizerApp::quitForMissingResources(kelioSwitches().batch || SMessageBox::isUnattended());
        return;
    }
    QAction *action = guiLayout()->action(QLatin1String(actionName));
    if (!action->isChecked())
        action->setChecked(true);
    BUFUIFramework::instance()->activateApp(slot);
    // The help viewer stays above the main window.
    BHCAdvancedHelpDialog::instance();
}

void BorvaleManagerApp::slotOpenPacketTracer()
{
    openMode(d->tracerApp, "MAN.MT.Tracer");
}

void BorvaleManagerApp::slotOpenScenarioApp()
{
    slotOpen3DVisualizer();
}

void BorvaleManagerApp::slotOpen3DVisualizer()
{
    openMode(d->visualizerApp, "MAN.MT.Visualizer");
}

void BorvaleManagerApp::slotOpenAnalyzer()
{
    openMode(d->analyzerApp, "MAN.MT.Analyzer");
}

void BorvaleManagerApp::slotOpenCodeView()
{
    openMode(d->codeViewApp, "MAN.MT.SourceEditor");
}

void BorvaleManagerApp::slotOpenAnimationPlayer()
{
}

void BorvaleManagerApp::slotOpenStartPage()
{
    QAction *action = guiLayout()->action(QStringLiteral("MAN.MT.StartPage"));
    if (action && !action->isChecked())
        action->setChecked(true);
    BUFUIFramework::instance()->activateApp(this);
}

// ---- command-line files and external tools ---------------------------------

void BorvaleManagerApp::setFileRouter(FileRouter router)
{
    managerFileRouter() = std::move(router);
}

bool BorvaleManagerApp::hasPendingScenario() const
{
    return d->pendingScenario;
}

QString BorvaleManagerApp::pendingScenarioPath() const
{
    return d->pendingScenarioPath;
}

void BorvaleManagerApp::slotProcessCommandLineArguments(int argc, char **argv)
{
    if (argc < 2 || !argv)
        return;
    // Every argument means what it meant in the shell that started us, even
    // after the current folder has moved on to an earlier argument's folder.
    const QDir startFolder(QDir::currentPath());
    bool skipNext = false;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        const QString argument = QString::fromUtf8(argv[i]);
        if (skipNext) {
            // The batch run reads its scenario itself, exactly once.
            skipNext = false;
            continue;
        }
        if (argument.compare(QLatin1String("-batch"), Qt::CaseInsensitive) == 0) {
            skipNext = true;
            continue;
        }
        const QFileInfo info(startFolder.absoluteFilePath(argument));
        if (argument.isEmpty() || !info.exists()) {
            if (argument.compare(QLatin1String("-demo"), Qt::CaseInsensitive) == 0) {
                if (SVisualizerApp *visualizer = SVisualizerApp::instance(); visualizer->gui())
                    visualizer->gui()->setDemoMode(true);
            }
            continue;
        }
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        QDir::setCurrent(info.absolutePath());
        const SVisualizerApp::FileKind kind =
            info.isDir() ? SVisualizerApp::FileKind::Text : SVisualizerApp::fileKindOf(path);
        switch (kind) {
        case SVisualizerApp::FileKind::Scenario:
        case SVisualizerApp::FileKind::Animation:
            // The last one wins; it opens once the catalogue has loaded.
            d->pendingScenario = true;
            d->pendingScenarioPath = path;
            break;
        case SVisualizerApp::FileKind::Trace:
            if (managerFileRouter() && managerFileRouter()(QStringLiteral("tracer"), path))
                break;
            slotOpenPacketTracer();
            if (SPacketTracerApp *tracer = SPacketTracerApp::existingInstance())
                tracer->slotFileOpen(path);
            break;
        case SVisualizerApp::FileKind::Statistics:
            if (managerFileRouter() && managerFileRouter()(QStringLiteral("analyzer"), path))
                break;
            slotOpenAnalyzer();
            if (SAnalyzerApp *analyzer = SAnalyzerApp::existingInstance())
                analyzer->loadStatFiles(QStringList{path});
            break;
        case SVisualizerApp::FileKind::Text:
            if (managerFileRouter() && managerFileRouter()(QStringLiteral("text"), path))
                break;
            openInTextEditor(path);
            break;
        }
    }
    d->commandLineRead = true;
    const SDomDocumentHolder *catalogue = SDomDocumentHolder::existingInstance();
    if (d->catalogueLoaded || (catalogue && catalogue->masterDocument()))
        slotCheckForAnyConfigFile();
}

void BorvaleManagerApp::slotCheckForAnyConfigFile()
{
    d->catalogueLoaded = true;
    if (!d->pendingScenario || !d->commandLineRead)
        return;
    d->pendingScenario = false;
    if (managerFileRouter() && managerFileRouter()(QStringLiteral("visualizer"), d->pendingScenarioPath))
        return;
    slotOpen3DVisualizer();
    if (SVisualizerApp *visualizer = SVisualizerApp::existingInstance())
        visualizer->openRecentScenario(d->pendingScenarioPath);
}

void BorvaleManagerApp::openInTextEditor(const QString &path)
{
    QSettings preferences(userFilePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    const bool useExternal = preferences.value(QStringLiteral("file_editor/use_external"), false).toBool();
    const QString editor = preferences.value(QStringLiteral("file_editor/external_editor")).toString();
    if (useExternal && !editor.isEmpty()) {
        // The editor sees one bare file name, in the file's own folder.
        const QFileInfo file(path);
        if (QProcess::startDetached(editor, QStringList{file.fileName()}, file.absolutePath()))
            return;
    }
    slotOpenCodeView();
    SCodeViewApp::instance()->openFile(path);
}

void BorvaleManagerApp::launchInstalledTool(const QString &relativePath, const QStringList &arguments)
{
    const QString program = kelioHome() + relativePath;
    const QFileInfo info(program);
    if (!info.isFile()) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), program + QStringLiteral(" does not exist"),
                              QMessageBox::Ok);
        return;
    }
    // A file without the executable bit cannot be started either.
    if (!info.isExecutable() || !QProcess::startDetached(program, arguments, info.absolutePath())) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), QStringLiteral("Can't start ") + program,
                              QMessageBox::Ok);
    }
}

void BorvaleManagerApp::slotLaunchVek()
{
    QStringList arguments;
    SVisualizerApp *visualizer = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = visualizer ? visualizer->currentScenario() : nullptr;
    if (scenario && QFileInfo(scenario->fileName()).isFile()) {
        const QDir folder = QFileInfo(scenario->fileName()).absoluteDir();
        QFileInfoList databases = folder.entryInfoList(QStringList{QStringLiteral("*.sqlite")}, QDir::Files);
        // Newest first; equal times in name order, so the choice never
        // depends on the directory's own order.
        std::sort(databases.begin(), databases.end(), [](const QFileInfo &a, const QFileInfo &b) {
            const QDateTime ta = a.lastModified();
            const QDateTime tb = b.lastModified();
            return ta != tb ? ta > tb : a.fileName() < b.fileName();
        });
        if (!databases.isEmpty())
            arguments << QStringLiteral("-sqlite") << databases.constFirst().absoluteFilePath();
    }
    launchInstalledTool(QStringLiteral("/libraries/vop/vek/bin/vek"), arguments);
}

void BorvaleManagerApp::setTRDMode(bool on)
{
    d->trdMode = on;
}

bool BorvaleManagerApp::isTRDMode() const
{
    return d->trdMode;
}

SCustomDirectoryView *BorvaleManagerApp::directoryView() const
{
    return d->fileBrowser ? d->fileBrowser->view() : nullptr;
}

void BorvaleManagerApp::refreshFileBrowser()
{
    if (SCustomDirectoryView *view = directoryView())
        view->refreshTree();
}

#include "Manager/BorvaleManagerApp.h"

#include "Analyzer/SAnalyzerApp.h"
#include "CodeView/SCodeViewApp.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "Visualizer/SVisualizerApp.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

#include <type_traits>

namespace {
BorvaleManagerApp *s_manager = nullptr;
}

struct BorvaleManagerApp::State
{
    bool pendingScenario = false;
    QString pendingScenarioPath;
    bool trdMode = false;
    QPointer<QWidget> centralWidget;
    QPointer<SVisualizerApp> visualizerApp;
    QPointer<SPacketTracerApp> tracerApp;
    QPointer<SAnalyzerApp> analyzerApp;
    QPointer<SCodeViewApp> codeViewApp;
};

BorvaleManagerApp::BorvaleManagerApp()
    : BUFApplication(true)
    , d(std::make_unique<State>())
{
    s_manager = this;
}

BorvaleManagerApp::~BorvaleManagerApp()
{
    if (s_manager == this)
        s_manager = nullptr;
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
    // Only plain names inside the folder are created: a name that climbs out
    // of it ("..") is answered but never materialised.
    const bool inside = QDir::cleanPath(path).startsWith(folder + u'/');
    if (!fileName.isEmpty() && inside && !QFileInfo::exists(path)) {
        // NewOnly: a file another instance creates at the same moment is
        // never truncated.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            file.close();
    }
    return path;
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
            d->centralWidget = new QWidget(parent);
            new QVBoxLayout(d->centralWidget);
        }
        return d->centralWidget;
    }
    // "MAN.CLL.ChoiceMenu" has no widget, and the file browser
    // ("MAN.CL.FileSytemView") is not part of this build yet.
    return nullptr;
}

void BorvaleManagerApp::updateDynamicMenu(const QString &menuName, QMenu *menu)
{
    Q_UNUSED(menuName)
    Q_UNUSED(menu)
}

void BorvaleManagerApp::processDynamicMenuChoice(const QString &menuName, int id, const QString &text)
{
    Q_UNUSED(menuName)
    Q_UNUSED(id)
    Q_UNUSED(text)
}

QString BorvaleManagerApp::errMsg() const
{
    return {};
}

void BorvaleManagerApp::slotAboutBorvaleIDE()
{
    BUFUIFramework::instance()->aboutBox();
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

void BorvaleManagerApp::slotProcessCommandLineArguments(int argc, char **argv)
{
    Q_UNUSED(argc)
    Q_UNUSED(argv)
}

void BorvaleManagerApp::setTRDMode(bool on)
{
    d->trdMode = on;
}

bool BorvaleManagerApp::isTRDMode() const
{
    return d->trdMode;
}

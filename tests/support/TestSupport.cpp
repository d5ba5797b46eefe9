/*
 * Gives the tests a running visualizer and the means to steer it: answering message boxes, opening
 * and closing scenarios, and building nodes and links. The helpers work on the application's
 * singletons and on environment variables, so their effects reach the whole process. The framework
 * has to be started before scenarios are opened.
 */
#include "support/TestSupport.h"

#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "ScenarioIO/SFileInputHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace KelioTest {

BoxRecorder::BoxRecorder(int fallback)
    : m_fallback(fallback)
{
    // The responder captures this object, so the destructor has to clear it before the recorder is
    // gone.
    SMessageBox::setResponder([this](QMessageBox &box) {
        ShownBox shown;
        shown.icon = box.icon();
        shown.title = box.windowTitle();
        shown.text = box.text();
        for (QAbstractButton *b : box.buttons())
            shown.buttons.append(box.standardButton(b));
        if (QAbstractButton *def = box.defaultButton())
            shown.defaultButton = box.standardButton(def);
        shown.flags = box.windowFlags();
        m_boxes.append(shown);
        // Queued answers are used up in order, then the fallback serves every further box. With
        // one queued answer, the second box already gets the fallback.
        return m_answers.isEmpty() ? m_fallback : m_answers.takeFirst();
    });
}

BoxRecorder::~BoxRecorder()
{
    SMessageBox::setResponder({});
}

QString stageDir()
{
    return QString::fromUtf8(KELIO_STAGE_DIR);
}

QString stagedProgram()
{
    return stageDir() + QLatin1String("/bin/kelio-gui");
}

TemporaryHome::TemporaryHome()
    : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", QFile::encodeName(m_dir.path()));
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", m_oldHome);
}

BorvaleManagerApp *startVisualizer(bool openCodeViewFirst)
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    auto *manager = new BorvaleManagerApp;
    // The manager is registered between the framework's init and startup, and the views are opened
    // only after startup.
    manager->registerApp();
    framework->startup();
    if (openCodeViewFirst)
        manager->slotOpenCodeView();
    manager->slotOpen3DVisualizer();
    return manager;
}

S3DVisualizerScenario *openScenario()
{
    auto *scenario = new S3DVisualizerScenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    app->addScenario(scenario);
    app->setCurrentIndex(app->indexOfScenario(scenario));
    return scenario;
}

S3DVisualizerScenario *openedScenario(const QString &path)
{
    SVisualizerApp *app = SVisualizerApp::instance();
    // Canonical paths let a relative path or a symbolic link match the same file. For a missing
    // file the result is empty, and the check below keeps that from matching a scenario that has
    // no file either.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    auto current = [&]() -> S3DVisualizerScenario * {
        S3DVisualizerScenario *scenario = app->currentScenario();
        if (scenario && !wanted.isEmpty() && QFileInfo(scenario->fileName()).canonicalFilePath() == wanted)
            return scenario;
        return nullptr;
    };
    // Long enough for a sanitised build on a busy machine; only a load that
    // failed ever waits it out.
    QTest::qWaitFor([&] { return current() != nullptr; }, 120000);
    // Asked afresh after the wait, so a timeout gives null.
    return current();
}

void closeAll()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    // The list is fetched again on each pass because every removal changes it.
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
}

SNode3D *addDevice(S3DVisualizerScenario *scenario)
{
    auto *device = new SNode3D(0, scenario->rootHierarchy());
    scenario->addNode(device);
    return device;
}

bool joinWithLink(S3DVisualizerScenario *scenario, SAbstractPoint *a, SAbstractPoint *b)
{
    auto *link = new SLink3D(a, b, SComponentKind::NoLink, true);
    // The address comes first: a link that gets none has not entered the scenario, so it can
    // simply be deleted here.
    if (!scenario->subnetAddressManager()->assignLinkAddress(link)) {
        delete link;
        return false;
    }
    scenario->addLink(link, false);
    link->setHierarchy(scenario->rootHierarchy());
    return true;
}

void loadCatalogueWithoutSimulator()
{
    qputenv("KELIO_HOME", stageDir().toUtf8());
    SDomDocumentHolder::instance()->loadAllXmlFiles();
    SDomDocumentHolder::instance()->slotLoadingFinished();
    // The catalogue is loaded from the stage first, and only then does the variable point to a
    // folder that should not exist. It keeps that value after the return. The reset comes last, so
    // that no answer obtained under the stage's value is kept.
    qputenv("KELIO_HOME", QByteArray("/nonexistent-kelio-home"));
    SFileInputHandler::resetMiniParserAnswer();
}

} // namespace KelioTest

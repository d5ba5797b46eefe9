// End to end over the live link: the stand-in simulator (bin/kelio) plays a
// script that gives a device its antenna from a shipped pattern file,
// switches the pattern, draws a line and a shape and deletes them again;
// the view shows the outline and the drawings, then no drawings.

#include "Visualizer/SCanvasFixture.h"
#include "support/StandinRun.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SRunSettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

using CanvasTest::Canvas;

namespace {

int pixelsOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
                std::abs(c.blue() - colour.blue()) < 60)
                ++count;
        }
    return count;
}

int lineObjects(S3DScene *scene)
{
    int n = 0;
    for (S3DObject *object : scene->objects())
        n += qobject_cast<SLineObject *>(object) ? 1 : 0;
    return n;
}

} // namespace

class TestSimulatorDrawing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void scriptedRunDrawsAndDeletes();

private:
    Canvas m_canvas;
};

void TestSimulatorDrawing::initTestCase()
{
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
    CanvasTest::registerSquares();
}

void TestSimulatorDrawing::scriptedRunDrawsAndDeletes()
{
    QVERIFY2(QFile::exists(KelioTest::stageDir() + QStringLiteral("/bin/kelio")), "the stand-in is not staged");
    QVERIFY(m_canvas.open());
    const auto closeCanvas = qScopeGuard([this] { m_canvas.close(); });
    SNode3D *a = m_canvas.addNode(SVector3(-60, 0, 0));
    SNode3D *b = m_canvas.addNode(SVector3(60, 0, 0));

    KelioTest::StandinRun run;
    QVERIFY(run.prepare());

    // The drawings go out with the first interval; the deletes only once
    // the test has seen them and says so.
    const QString pattern = KelioTest::stageDir() + QStringLiteral("/data/antenna/dish.pattern");
    const QString script = run.filePath(QStringLiteral("drawing.script"));
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QString ids = QStringLiteral("%1 %2").arg(a->id()).arg(b->id());
        f.write(QStringLiteral("send 2 0 0 0 0 0 0 1500 1500 0 10000000000 Kelio\n"
                               "send 0 0\n"
                               "send 2 35 %1 0 0 0 0 20 -32 10 2400000000 0 0 0 0 0 0 \"%2\"\n"
                               "send 2 24 %1 0 0 1000\n"
                               "send 2 46 1 1000 route %3 #ff0000 3 1 65535 0 0 \"\"\n"
                               "send 2 46 2 1000 route|state %1 2 7 #0000ff\n"
                               "send 0 1000\n"
                               "expect 100 drawn\n"
                               "send 2 46 4 2000 route\n"
                               "send 0 2000\n")
                    .arg(a->id())
                    .arg(pattern, ids)
                    .toUtf8());
    }
    qputenv("KELIO_STANDIN_MODE", QFile::encodeName(QStringLiteral("script:") + script));
    const auto unsetMode = qScopeGuard([] { qunsetenv("KELIO_STANDIN_MODE"); });

    SEventProcessor *processor = m_canvas.scenario->eventProcessor();
    QVERIFY(run.start(processor, QStringLiteral("drawing"), 300, 50));
    QVERIFY(QTest::qWaitFor([processor] { return processor->runMode() == 3; }, 60000));
    SAnimationTBEventHandler::instance()->playNonStepModeOn(processor);

    QVERIFY(QTest::qWaitFor([&] { return lineObjects(m_canvas.scene) == 1 && !a->visualizationShapes().isEmpty(); },
                            60000));
    SAntenna *antenna = a->antenna(0);
    QVERIFY(antenna && antenna->hasBothPatterns());
    QCOMPARE(antenna->currentPattern(), 0);
    QCOMPARE(antenna->loadedPatternFile(), pattern);

    QImage image = m_canvas.view->grabFramebuffer();
    // The line between the icons, the shape beside the first one.
    QVERIFY(pixelsOf(image, QRect(80, 95, 40, 10), QColor(255, 0, 0)) > 20);
    QVERIFY(pixelsOf(image, QRect(62, 82, 16, 16), QColor(0, 0, 255)) > 20);

    processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::FreeCommand, QStringLiteral("drawn"));
    QVERIFY(QTest::qWaitFor([&] { return lineObjects(m_canvas.scene) == 0 && a->visualizationShapes().isEmpty(); },
                            60000));
    QCOMPARE(m_canvas.scenario->visualizationObjectCount(), 0);
    image = m_canvas.view->grabFramebuffer();
    QCOMPARE(pixelsOf(image, QRect(80, 95, 40, 10), QColor(255, 0, 0)), 0);
    QCOMPARE(pixelsOf(image, QRect(62, 82, 16, 16), QColor(0, 0, 255)), 0);
    // The dish's beam points up from the first device.
    m_canvas.states()->setShowPatterns(true);
    image = m_canvas.view->grabFramebuffer();
    QVERIFY(pixelsOf(image, QRect(20, 40, 40, 55), QColor(255, 0, 0)) > 20);
}

QTEST_MAIN(TestSimulatorDrawing)
#include "tst_simulatordrawing.moc"

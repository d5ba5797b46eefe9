// End to end over the live link: the stand-in simulator (bin/kelio) plays a
// script that gives a device its antenna from a shipped pattern file,
// switches the pattern, draws a line and a shape and deletes them again,
// then sends a broadcast, a unicast, a reception and a drop; the view shows
// the outline and the drawings, then no drawings, then the packets until
// they have played out.

#include "Visualizer/SCanvasFixture.h"
#include "support/StandinRun.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/Scene/SPacketObjects.h"
#include "Visualizer/Scene/SVisualizationObjects.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Wizards/SRunSettings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSet>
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

// The packets the scene draws, by kind.
QStringList packetsOf(S3DScene *scene)
{
    QStringList kinds;
    for (S3DObject *object : scene->objects()) {
        if (qobject_cast<SBroadcastObject *>(object))
            kinds << QStringLiteral("broadcast");
        else if (qobject_cast<SUnicastObject *>(object))
            kinds << QStringLiteral("unicast");
        else if (qobject_cast<SPacketReceiveObject *>(object))
            kinds << QStringLiteral("receive");
        else if (qobject_cast<SPacketDropObject *>(object))
            kinds << QStringLiteral("drop");
    }
    return kinds;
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
    // A run registers each device's animation switches as its init record
    // arrives; the script names the canvas's devices without one, so they
    // are switched on here, as the animation filter does.
    for (SNode3D *device : {a, b})
        device->setNodeStatus(0);

    KelioTest::StandinRun run;
    QVERIFY(run.prepare());

    // The drawings go out with the first interval; the deletes only once
    // the test has seen them and says so, the packets once it has seen the
    // drawings gone.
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
                               "send 0 2000\n"
                               "expect 100 packets\n"
                               "send 2 6 3 %1 0 0 3000\n"
                               "send 2 8 4 %1 %4 0 0 0 3000\n"
                               "send 2 9 4 %1 %4 0 0 0 3000\n"
                               "send 2 10 4 %1 %4 0 0 0 3000\n"
                               "send 0 3000\n")
                    .arg(a->id())
                    .arg(pattern, ids)
                    .arg(b->id())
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

    // Each packet is drawn; each frame the view paints ages them, and they
    // are gone once they have played out. The test paints the frames itself.
    // Packets are drawn where the view refreshes by itself during a run, as
    // the run's split view does.
    auto *split = new SSplitViewWidget(m_canvas.rootWindow.get());
    m_canvas.scenario->rootHierarchy()->setSplitView(split);
    split->setAutoRefresh(true);
    processor->eventReceiver()->slotCommandForSimulator(SEventReceiver::FreeCommand, QStringLiteral("packets"));
    QSet<QString> seen;
    const QSet<QString> all{QStringLiteral("broadcast"), QStringLiteral("unicast"), QStringLiteral("receive"),
                            QStringLiteral("drop")};
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     for (const QString &kind : packetsOf(m_canvas.scene))
                         seen.insert(kind);
                     return seen == all;
                 },
                 60000),
             qPrintable(QStringList(seen.cbegin(), seen.cend()).join(QLatin1Char(' '))));
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_canvas.view->grabFramebuffer();
            return packetsOf(m_canvas.scene).isEmpty();
        },
        60000));
    QCOMPARE(m_canvas.scenario->visualizationObjectCount(), 0);
}

QTEST_MAIN(TestSimulatorDrawing)
#include "tst_simulatordrawing.moc"

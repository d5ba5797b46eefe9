#include "support/TestSupport.h"

#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// The shipped sample scenario opened the way a user opens it from the
// command line, then checked on the pixels of the real views.
namespace {
const char kSample[] = "hierarchy-demo";

using Probe = std::function<bool(QRgb)>;

bool neutral(QRgb c, int tolerance = 6)
{
    return qAbs(qRed(c) - qGreen(c)) <= tolerance && qAbs(qGreen(c) - qBlue(c)) <= tolerance;
}
// The default device icon: its near-black screen or its slate blue-grey
// tile, neither of which the canvas, grid, box or links are drawn in.
bool iconFace(QRgb c)
{
    const bool screen = qAbs(qRed(c) - qGreen(c)) <= 6 && qAbs(qGreen(c) - qBlue(c)) <= 6 && qRed(c) <= 64;
    const bool tile = qAbs(qRed(c) - 100) <= 24 && qAbs(qGreen(c) - 115) <= 24 && qAbs(qBlue(c) - 135) <= 24
        && qBlue(c) - qRed(c) >= 20;
    return screen || tile;
}
bool blueLine(QRgb c)
{
    return qBlue(c) >= 200 && qRed(c) <= 80 && qGreen(c) <= 80;
}
bool gridLine(QRgb c)
{
    return neutral(c) && qRed(c) >= 195 && qRed(c) <= 228;
}
// The translucent box over the white canvas.
bool boxGrey(QRgb c)
{
    return neutral(c) && qRed(c) >= 130 && qRed(c) <= 185;
}
// The default model seen from the home camera, small and mostly in shade:
// darker than the ground and than the translucent box, and no colour of
// its own.
bool modelInk(QRgb c)
{
    return neutral(c, 40) && qRed(c) <= 110;
}
// A strong red: the default model has none.
bool strongRed(QRgb c)
{
    return qRed(c) - qMax(qGreen(c), qBlue(c)) >= 60;
}
bool lightGround(QRgb c)
{
    return qRed(c) >= 200 && qGreen(c) >= 200 && qBlue(c) >= 200;
}

// Pixels of a square of side 2·radius + 1 around p that pass the probe.
int countAround(const QImage &image, QPoint p, int radius, const Probe &probe)
{
    int n = 0;
    for (int y = p.y() - radius; y <= p.y() + radius; ++y)
        for (int x = p.x() - radius; x <= p.x() + radius; ++x)
            if (image.valid(x, y) && probe(image.pixel(x, y)))
                ++n;
    return n;
}

// The share of the points from a to b, between the fractions from and to,
// where a pixel within one row or column of the line passes the probe.
double shareAlong(const QImage &image, QPointF a, QPointF b, double from, double to, const Probe &probe)
{
    int hits = 0, all = 0;
    for (double t = from; t <= to; t += 0.005) {
        const QPoint p = (a + (b - a) * t).toPoint();
        ++all;
        if (countAround(image, p, 1, probe) > 0)
            ++hits;
    }
    return all ? double(hits) / all : 0;
}
} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theSampleLoadsWithoutMessagesInABatchRun();
    void frontViewShowsIconsLinksBoxAndGrid();
    void perspectiveViewShowsModelsBoxAndGround();
    void doubleClickOnTheBoxOpensItsWindow();

private:
    SSplitViewWidget *rootSplit() const
    {
        return qobject_cast<SSplitViewWidget *>(m_scenario->rootHierarchy()->splitView());
    }
    SNode3D *device(int id) const;
    SHierarchy *nestedHierarchy() const;
    // The wireless LAN of devices 4 and 5.
    SSubnet3D *wirelessLan() const;
    // The image pixel of a display point after the view's last paint.
    static QPoint pixelOf(SBaseView *view, const QImage &image, const SVector3 &p);
    QImage grab(int layout, SBaseView **view);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QTemporaryDir m_folder;
    SVisualizerApp *m_app = nullptr;
    S3DVisualizerScenario *m_scenario = nullptr;
};

static QString sampleFolder()
{
    return KelioTest::stageDir() + QStringLiteral("/scenarios/") + QLatin1String(kSample);
}

void TestEndToEnd::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    // A copy, so that nothing the program leaves beside a scenario lands in
    // the installation.
    const QDir from(sampleFolder());
    QVERIFY(from.exists());
    for (const QString &name : from.entryList(QDir::Files))
        QVERIFY(QFile::copy(from.filePath(name), m_folder.filePath(name)));
    const QString path = m_folder.filePath(QLatin1String(kSample) + QStringLiteral(".config"));

    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    auto *manager = new BorvaleManagerApp;
    manager->registerApp();
    framework->startup();
    QByteArray program("kelio-gui");
    QByteArray argument = QFile::encodeName(path);
    char *argv[] = {program.data(), argument.data(), nullptr};
    manager->slotProcessCommandLineArguments(2, argv);
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QTRY_VERIFY_WITH_TIMEOUT(m_app->currentScenario() && m_app->currentScenario()->fileName() == path, 120000);
    m_scenario = m_app->currentScenario();
    QVERIFY(rootSplit());
    QVERIFY(m_scenario->rootHierarchy()->scene());
    QCOMPARE(m_boxes->boxes().size(), 0);
    QVERIFY(!m_scenario->isModified());
    for (int id = 1; id <= 7; ++id)
        QVERIFY2(device(id), qPrintable(QString::number(id)));
    QVERIFY(nestedHierarchy());
    QVERIFY(wirelessLan());
}

SNode3D *TestEndToEnd::device(int id) const
{
    for (SNode3D *node : m_scenario->nodes())
        if (node->id() == id)
            return node;
    return nullptr;
}

SHierarchy *TestEndToEnd::nestedHierarchy() const
{
    for (const QPointer<SHierarchy> &h : m_scenario->hierarchies())
        if (h && h->parentHierarchy() == m_scenario->rootHierarchy())
            return h.data();
    return nullptr;
}

SSubnet3D *TestEndToEnd::wirelessLan() const
{
    for (SSubnet3D *subnet : m_scenario->subnets())
        if (subnet && subnet->type() == SComponentKind::WirelessSubnet
            && subnet->subnetAddressText().contains(QLatin1String("192.168.20.")))
            return subnet;
    return nullptr;
}

QPoint TestEndToEnd::pixelOf(SBaseView *view, const QImage &image, const SVector3 &p)
{
    const SVector3 w = view->worldToScreen(p.x, p.y, p.z);
    return QPoint(qRound(w.x), image.height() - 1 - qRound(w.y));
}

QImage TestEndToEnd::grab(int layout, SBaseView **view)
{
    SSplitViewWidget *split = rootSplit();
    split->changeView(layout);
    SBaseView *shown = split->currentView();
    *view = shown;
    if (!shown || !QTest::qWaitForWindowExposed(shown))
        return {};
    return shown->grabFramebuffer();
}

void TestEndToEnd::theSampleLoadsWithoutMessagesInABatchRun()
{
    // The staged program on its own: a batch run leaves ErrorLog.txt beside
    // the scenario when anything was reported.
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("scenarios/") + QLatin1String(kSample));
    QVERIFY(QDir().mkpath(folder));
    const QDir from(sampleFolder());
    for (const QString &name : from.entryList(QDir::Files))
        QVERIFY(QFile::copy(from.filePath(name), folder + u'/' + name));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(root.path());
    process.start(KelioTest::stagedProgram(),
                  {QStringLiteral("-batch"), folder + u'/' + QLatin1String(kSample) + QStringLiteral(".config")});
    QVERIFY(process.waitForFinished(180000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/ErrorLog.txt")));
    QVERIFY(QFile::exists(root.filePath(QStringLiteral("scenarios_After_Save/scenarios/")) + QLatin1String(kSample)
                          + u'/' + QLatin1String(kSample) + QStringLiteral(".config")));
}

void TestEndToEnd::frontViewShowsIconsLinksBoxAndGrid()
{
    SBaseView *view = nullptr;
    const QImage image = grab(0, &view);
    QVERIFY(!image.isNull());
    QVERIFY(qobject_cast<SFrontView *>(view));
    auto at = [&](const SVector3 &p) { return pixelOf(view, image, p); };

    // Icons at the positions of the root's devices, none on empty canvas.
    for (int id = 1; id <= 5; ++id) {
        const QPoint p = at(device(id)->displayPosition());
        QVERIFY2(countAround(image, p, 5, iconFace) >= 20, qPrintable(QStringLiteral("device %1").arg(id)));
    }
    const SVector3 one = device(1)->displayPosition();
    const SVector3 four = device(4)->displayPosition();
    const QPoint empty = at(SVector3(one.x, (one.y + four.y) / 2, 0));
    QCOMPARE(countAround(image, empty, 5, iconFace), 0);

    // The wired link solid, the wireless one dashed: the middle halves of
    // the lines between the icons.
    const QPointF a = at(device(1)->displayPosition()), b = at(device(2)->displayPosition()),
                  c = at(device(3)->displayPosition());
    const double solid = shareAlong(image, a, b, 0.25, 0.75, blueLine);
    const double dashed = shareAlong(image, b, c, 0.25, 0.75, blueLine);
    QVERIFY2(solid >= 0.95, qPrintable(QString::number(solid)));
    QVERIFY2(dashed >= 0.2 && dashed <= 0.8, qPrintable(QString::number(dashed)));
    // No line where no link runs: from device 1 down to device 4.
    QCOMPARE(shareAlong(image, a, at(four), 0.25, 0.75, blueLine), 0.0);
    // The wireless LAN's icon at its position, joined to its members by
    // dashed lines.
    const QPoint lan = at(wirelessLan()->displayPosition());
    const auto outline = [](QRgb c) { return neutral(c, 12) && qRed(c) < 160; };
    const int drawn = countAround(image, lan, 9, outline);
    QVERIFY2(drawn >= 12, qPrintable(QString::number(drawn)));
    QCOMPARE(countAround(image, empty, 9, outline), 0);
    const double member = shareAlong(image, at(four), lan, 0.25, 0.75, blueLine);
    QVERIFY2(member >= 0.2 && member <= 0.8, qPrintable(QString::number(member)));

    // The nested hierarchy's box: translucent grey over its region, away
    // from the axes through the canvas centre.
    SHierarchy *nested = nestedHierarchy();
    const SVector3 centre = nested->displayPosition();
    const double quarterW = nested->bounds().width() / 4, quarterH = nested->bounds().height() / 4;
    const QPoint inBox = at(SVector3(centre.x + quarterW, centre.y - quarterH, 0));
    const int inside = countAround(image, inBox, 6, boxGrey);
    QVERIFY2(inside >= 100, qPrintable(QString::number(inside)));
    QCOMPARE(countAround(image, empty, 6, boxGrey), 0);

    // The canvas grid: evenly spaced light lines along an empty row.
    const int row = empty.y();
    int lines = 0;
    bool inLine = false;
    const int left = at(SVector3(-700, 0, 0)).x(), right = at(SVector3(-100, 0, 0)).x();
    for (int x = left; x <= right; ++x) {
        const bool on = gridLine(image.pixel(x, row));
        if (on && !inLine)
            ++lines;
        inLine = on;
    }
    QVERIFY2(lines >= 4, qPrintable(QString::number(lines)));
}

void TestEndToEnd::perspectiveViewShowsModelsBoxAndGround()
{
    SBaseView *view = nullptr;
    const QImage image = grab(3, &view);
    QVERIFY(!image.isNull());
    QVERIFY(qobject_cast<S3DView *>(view));
    auto at = [&](const SVector3 &p) { return pixelOf(view, image, p); };

    // Each device's model stands on its position, drawn as large as its
    // flat-view picture and in its materials' colours from this camera as
    // from any other; its lit faces are light, so the ink is looked for
    // over the model's middle rather than at one pixel.
    for (int id = 1; id <= 5; ++id) {
        const QPoint base = at(device(id)->displayPosition());
        const int ink = countAround(image, base, 4, modelInk);
        QVERIFY2(ink >= 3, qPrintable(QStringLiteral("device %1: %2").arg(id).arg(ink)));
        const int red = countAround(image, base, 6, strongRed);
        QVERIFY2(red == 0, qPrintable(QStringLiteral("device %1: %2 red").arg(id).arg(red)));
    }
    // The wireless LAN's model at its position.
    const QPoint lan = at(wirelessLan()->displayPosition());
    const int lanInk = countAround(image, lan, 2, modelInk);
    QVERIFY2(lanInk >= 3, qPrintable(QString::number(lanInk)));
    // The ground in front of the devices is light, the box over the nested
    // hierarchy's region a darker grey.
    const QPoint ground = at(SVector3(-300, -500, 0));
    QVERIFY(countAround(image, ground, 3, lightGround) >= 40);
    const SVector3 centre = nestedHierarchy()->displayPosition();
    const QPoint box = at(SVector3(centre.x, centre.y - nestedHierarchy()->bounds().height() / 4, 0));
    const int grey =
        countAround(image, box, 3, [](QRgb c) { return neutral(c, 10) && qRed(c) >= 90 && qRed(c) <= 195; });
    QVERIFY2(grey >= 40, qPrintable(QString::number(grey)));
}

void TestEndToEnd::doubleClickOnTheBoxOpensItsWindow()
{
    SBaseView *view = nullptr;
    const QImage image = grab(0, &view);
    QVERIFY(!image.isNull());
    SHierarchy *nested = nestedHierarchy();
    QVERIFY(!nested->isViewVisible());
    const QPoint p = pixelOf(view, image, nested->displayPosition());
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(p), QPointF(view->mapToGlobal(p)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &twice);
    QTRY_VERIFY(nested->isViewVisible());
    QCOMPARE(nested->viewWindow()->windowTitle(),
             QStringLiteral("%1 -> %2").arg(m_scenario->rootHierarchy()->name(), nested->name()));
    auto *split = qobject_cast<SSplitViewWidget *>(nested->splitView());
    QVERIFY(split);
    QCOMPARE(split->scene(), nested->scene());
    // Opening the window is no edit.
    QVERIFY(!m_scenario->isModified());
    nested->viewWindow()->close();
    QVERIFY(!nested->reopensView());
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"

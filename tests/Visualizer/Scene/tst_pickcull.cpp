// The 3D view leaves device models that cannot be under the pick rectangle
// out of its selection pass. On random scenes (models off their origin,
// pictures, scaled and distance-scaled devices, control marks, orientation
// arrows, links, a tracked node) the pass must give exactly the hit records
// of the plain pass, at every point tried, while really leaving objects out.

#include "Visualizer/STestOrthoView.h"
#include "support/TestSupport.h"

#include "Visualizer/SModelFileWriters.h"

#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/S3DView.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
// Counts what the cull left out of the selection passes.
class CullProbe : public S3DView
{
public:
    explicit CullProbe(QWidget *parent)
        : S3DView(parent, nullptr)
    {
    }
    // Running total over the picking passes of this view. It is never reset, so at the end it can
    // only tell whether anything was left out, not at which point.
    int leftOut = 0;

protected:
    // Counts the set bits of m_pickCulled before the base class paints, so the figure is the state
    // the pass starts with. The isPicking test keeps ordinary paints, such as grabFramebuffer, out
    // of the total.
    void paintGL() override
    {
        if (isPicking())
            leftOut += int(m_pickCulled.count(true));
        S3DView::paintGL();
    }
};

// The scenario's root scene emptied, with no tool, the selection mode on
// and the run going, as a picking pass runs; no axes to hit.
QPointer<S3DScene> emptySelectionScene(S3DVisualizerScenario *scenario)
{
    // The scene is created first and then fetched. A null result goes back to the caller as it is,
    // and both tests check it before they use the scene.
    scenario->rootHierarchy()->createScene();
    QPointer<S3DScene> scene = scenario->rootHierarchy()->scene();
    if (!scene)
        return scene;
    // Removing index 0 shifts the rest down, so the loop ends with an empty list. The first device
    // a test appends then has scene index 0, which the hit tally relies on.
    while (scene->objectCount() > 0)
        scene->removeObjectAt(0);
    SGuiStates *states = scenario->guiStates();
    states->clearToolModes();
    states->setSelectionMode(true);
    states->setShowAxes(false);
    states->setRunState(1);
    return scene;
}

// A box from (0, 0, 0) to (2, 1.5, 1): its origin is a corner, so a bound
// taken round the origin by half the box would be too small.
QByteArray cornerBox()
{
    // Eight corners of three floats each, four at z = 0 and then four at z = 1. The farthest
    // corner is about 2.69 from the origin, the root of 4 + 2.25 + 1, while half the box diagonal
    // is only about 1.35.
    const QVector<float> v = {0, 0, 0, 2, 0, 0, 2, 1.5f, 0, 0, 1.5f, 0, 0, 0, 1, 2, 0, 1, 2, 1.5f, 1, 0, 1.5f, 1};
    // Twelve triangles, two for each side, as indices into the corners above: 0,1,2 and 0,2,3
    // close the side at z = 0.
    const QVector<int> f = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                            1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    return ModelFiles::meshFile(ModelFiles::objectChunk("Box", ModelFiles::vertexChunk(v) + ModelFiles::faceChunk(f)));
}
} // namespace

// The fixture writes one model file and one picture for the whole run, and each data row builds
// its own scenario from them. The pre-cull and selection cull switches are static, so they outlive
// a row and cleanup has to put them back.
class TestPickCull : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void sameHitsAsThePlainPass_data();
    void sameHitsAsThePlainPass();
    void flatViewsKeepTheirHits_data();
    void flatViewsKeepTheirHits();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Warnings of the model readers are answered, never shown.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QTemporaryDir m_files;
    QString m_model;
    QString m_picture;
    // Parent and so owner of the perspective view; resetting it deletes the view too.
    std::unique_ptr<QWidget> m_holder;
};

void TestPickCull::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // Set once here, before any row opens a scenario.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    QVERIFY(m_files.isValid());
    m_model = m_files.filePath(QStringLiteral("corner.3ds"));
    QVERIFY(ModelFiles::writeFile(m_model, cornerBox()));
    // Twice as high as wide: the picture stands well above its device.
    m_picture = m_files.filePath(QStringLiteral("tall.png"));
    QImage picture(16, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_picture));
}

// Runs after each data row, also one that failed half way, so a switch left off cannot reach the
// next row. The view's holder goes before closeAll, so no view is still showing the scene by then.
void TestPickCull::cleanup()
{
    S3DView::setPickPreCull(true);
    SBaseView::setSelectionCull(true);
    m_holder.reset();
    KelioTest::closeAll();
}

void TestPickCull::cleanupTestCase()
{
    S3DView::setPickPreCull(true);
    m_boxes.reset();
}

// The seeds are fixed, so a failing row builds the same scene again. The last row skips the first
// paint, which makes a selection pass the first thing asked of the view.
void TestPickCull::sameHitsAsThePlainPass_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("arrows");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<bool>("paintFirst");
    QTest::newRow("plain") << 11u << false << false << true;
    QTest::newRow("arrows") << 23u << true << false << true;
    QTest::newRow("tracked node") << 37u << false << true << true;
    QTest::newRow("models not yet loaded") << 41u << false << false << false;
}

void TestPickCull::sameHitsAsThePlainPass()
{
    QFETCH(quint32, seed);
    QFETCH(bool, arrows);
    QFETCH(bool, tracked);
    QFETCH(bool, paintFirst);
    QRandomGenerator random(seed);
    // generateDouble lies in [0, 1), so the result starts at from and stays below to: a draw of
    // 0.25 over -300 to 300 gives -150.
    auto uniform = [&random](double from, double to) { return from + (to - from) * random.generateDouble(); };

    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QPointer<S3DScene> scene = emptySelectionScene(scenario);
    QVERIFY(scene);
    SGuiStates *states = scenario->guiStates();
    states->setShowNodeIds(false);
    states->setShowHostNames(false);
    states->setNodeOrientationArrow(arrows);

    QList<SNode3D *> devices;
    QList<bool> isPicture;
    // Devices are appended before links, so index i means the same device in the scene, in devices
    // and in isPicture. Adding anything else to the scene first would break the tally of hits.
    for (int i = 0; i < 120; ++i) {
        SNode3D *node = KelioTest::addDevice(scenario);
        node->setDisplayPosition(uniform(-300, 300), uniform(-300, 300), uniform(0, 100));
        // The kind is 5, 6 or 7, and only kind 7 gets a scale factor of its own.
        const int kind = 5 + int(random.bounded(3));
        if (kind == 7)
            node->setScaleFactor(uniform(0.5, 10.0));
        node->setCommandFlag(random.bounded(10) == 0);
        const bool picture = random.bounded(4) == 0;
        // The key is either the picture path alone or the model path and the picture path joined
        // by a tab.
        const QString key = picture ? m_picture : m_model + QLatin1Char('\t') + m_picture;
        auto *object = new S3DModelObject(node->displayPosition(), SVector3(), SVector3(1, 1, 1), Qt::green, true,
                                          8, kind, node->id(), key);
        object->setComponent(node);
        scene->appendObject(object);
        devices.append(node);
        isPicture.append(picture);
    }
    for (int i = 0; i < 30; ++i) {
        SNode3D *first = devices.at(int(random.bounded(devices.size())));
        SNode3D *second = devices.at(int(random.bounded(devices.size())));
        // A pair that draws the same device twice is dropped, so a scene may hold fewer than 30
        // links.
        if (first == second)
            continue;
        auto *link = new SLink3D(first, second, SComponentKind::Link);
        scenario->addLink(link, true);
        const SVector3 a = first->displayPosition();
        const SVector3 b = second->displayPosition();
        auto *object = new SLinkObject((a + b) / 2.0, SVector3(), SVector3(1, 1, 1), QColor(200, 200, 0), true, 0,
                                       23, 4, first, second, 2, 5, 0xFFFF, 1, link->type());
        object->setComponent(link);
        scene->appendObject(object);
    }
    if (tracked)
        states->setTrackedNode(devices.at(7)->id());

    // The camera somewhere round the field, looking at its middle.
    const double angle = uniform(0, 2 * M_PI);
    // Corners of the field lie about 424 from its middle, so a short reach can leave some devices
    // beside or behind the camera, and a long one has them all in front.
    const double reach = uniform(350, 900);
    scene->camera().set(SVector3(reach * std::cos(angle), reach * std::sin(angle), uniform(80, 600)),
                        SVector3(uniform(-50, 50), uniform(-50, 50), 0), SVector3(0, 0, 1));

    m_holder = std::make_unique<QWidget>();
    auto *view = new CullProbe(m_holder.get());
    view->frameWidget()->resize(324, 244);
    m_holder->resize(324, 244);
    m_holder->show();
    // The window has to be exposed before the view is asked to paint or pick.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    view->setScene(scene);
    if (paintFirst)
        view->grabFramebuffer();

    QList<QPoint> points;
    for (int gx = 0; gx <= 16; ++gx)
        for (int gy = 0; gy <= 12; ++gy)
            points.append(QPoint(gx * (view->width() - 1) / 16, gy * (view->height() - 1) / 12));
    for (int i = 0; i < 60; ++i)
        points.append(QPoint(int(random.bounded(view->width())), int(random.bounded(view->height()))));

    int hitPoints = 0;
    int modelHits = 0;
    int pictureHits = 0;
    // Asks for the records at each point with the cull off and then on, and returns a text for the
    // first difference or an empty string when all agree. It also adds to the hit tallies, which
    // therefore cover both point lists.
    auto compare = [&](const QList<QPoint> &at) {
        for (const QPoint &p : at) {
            S3DView::setPickPreCull(false);
            const QList<QPair<int, quint32>> plain = view->selectionRecords(p.x(), p.y());
            S3DView::setPickPreCull(true);
            // The picks and clicks choose from these records alone.
            const QList<QPair<int, quint32>> culled = view->selectionRecords(p.x(), p.y());
            // The lists must agree in order as well as content. The message gives only the sizes,
            // so two equal numbers in it mean that the records themselves differ.
            if (culled != plain)
                return QStringLiteral("at %1,%2: %3 records, %4 plain")
                    .arg(p.x())
                    .arg(p.y())
                    .arg(culled.size())
                    .arg(plain.size());
            if (!plain.isEmpty())
                ++hitPoints;
            for (const auto &record : plain) {
                // Indices from isPicture.size() up belong to links, which count towards neither
                // tally.
                if (record.first < isPicture.size())
                    ++(isPicture.at(record.first) ? pictureHits : modelHits);
            }
        }
        return QString();
    };
    QString fault = compare(points);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // Closely round some devices, where their edges and far corners lie.
    QList<QPoint> around;
    const qreal ratio = view->devicePixelRatioF();
    for (int k = 0; k < 10; ++k) {
        const SVector3 p = devices.at(int(random.bounded(devices.size())))->displayPosition();
        const SVector3 w = view->worldToScreen(p.x, p.y, p.z);
        const int cx = int(w.x / ratio);
        // The projected point is divided by the pixel ratio and its y is counted from the bottom,
        // while widget points count from the top. With a ratio of 2, a height of 244 and w.y =
        // 100, cy is 194.
        const int cy = view->height() - int(w.y / ratio);
        for (int dx = -21; dx <= 21; dx += 3)
            for (int dy = -21; dy <= 21; dy += 3)
                if (QRect(0, 0, view->width(), view->height()).contains(cx + dx, cy + dy))
                    around.append(QPoint(cx + dx, cy + dy));
    }
    fault = compare(around);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // The scenes are dense enough to be hit often, and the cull did work.
    QVERIFY2(hitPoints >= 20, qPrintable(QString::number(hitPoints)));
    // Both sorts of device must have been hit, or equal records would prove nothing for the one
    // that was missed.
    QVERIFY2(modelHits > 0 && pictureHits > 0, qPrintable(QStringLiteral("%1 %2").arg(modelHits).arg(pictureHits)));
    QVERIFY(view->leftOut > 0);
}

// The flat views leave links and device pictures out of their selection
// passes by their bounds on the pick square; hit records (names and
// depths) and picks stay those of the full pass.
void TestPickCull::flatViewsKeepTheirHits_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("viewType");
    QTest::addColumn<bool>("turned");
    QTest::newRow("front") << 5u << 0 << false;
    QTest::newRow("front, turned icons") << 17u << 0 << true;
    QTest::newRow("left") << 29u << 1 << false;
    QTest::newRow("top, turned icons") << 31u << 2 << true;
}

void TestPickCull::flatViewsKeepTheirHits()
{
    QFETCH(quint32, seed);
    QFETCH(int, viewType);
    QFETCH(bool, turned);
    QRandomGenerator random(seed);
    auto uniform = [&random](double from, double to) { return from + (to - from) * random.generateDouble(); };

    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QPointer<S3DScene> scene = emptySelectionScene(scenario);
    QVERIFY(scene);
    SGuiStates *states = scenario->guiStates();
    states->setNodeOrientationIcon(turned);
    // Drawn from the seeded generator, so a row always gets the same setting. Adding or moving a
    // draw changes everything that follows it in the scene.
    states->setNodeOrientationArrow(random.bounded(2) == 0);

    QList<SNode3D *> devices;
    for (int i = 0; i < 150; ++i) {
        SNode3D *node = KelioTest::addDevice(scenario);
        // The wide spreads go to x and y for view type 0, to y and z for type 1 and to x and z for
        // type 2. The remaining axis gets a range of its own, so depths differ too.
        const double along = uniform(-180, 180);
        const double across = uniform(-130, 130);
        // Flat views look along one axis: the others spread the field.
        if (viewType == 0)
            node->setDisplayPosition(along, across, uniform(0, 50));
        else if (viewType == 1)
            node->setDisplayPosition(uniform(-100, 100), along, across);
        else
            node->setDisplayPosition(along, uniform(-100, 100), across);
        node->setAzimuth(uniform(0, 360));
        node->setElevation(uniform(-90, 90));
        node->setCommandFlag(random.bounded(12) == 0);
        const bool picture = random.bounded(2) == 0;
        const QString key = picture ? m_picture : m_model + QLatin1Char('\t') + m_picture;
        auto *object = new S3DModelObject(node->displayPosition(), SVector3(), SVector3(1, 1, 1), Qt::green, true,
                                          8, 5 + int(random.bounded(3)), node->id(), key);
        object->setComponent(node);
        // About one device in fifteen carries an extra colour on its stack, so the comparison
        // covers that state as well.
        if (random.bounded(15) == 0)
            object->colorStack().append(Qt::red);
        scene->appendObject(object);
        devices.append(node);
    }
    for (int i = 0; i < 60; ++i) {
        SNode3D *first = devices.at(int(random.bounded(devices.size())));
        SNode3D *second = devices.at(int(random.bounded(devices.size())));
        if (first == second)
            continue;
        auto *link = new SLink3D(first, second, SComponentKind::Link);
        scenario->addLink(link, true);
        const bool dashed = random.bounded(3) == 0;
        // The position is left at zero here, and the two devices are passed as the ends. Widths
        // run from 1 to 6, and about one link in three is dashed.
        auto *object = new SLinkObject(SVector3(), SVector3(), SVector3(1, 1, 1), QColor(200, 200, 0), true, 0, 23,
                                       4, first, second, 1 + int(random.bounded(6)), 5, dashed ? 0x4444 : 0xFFFF, 1,
                                       link->type());
        object->setComponent(link);
        scene->appendObject(object);
    }

    // A local object, so the view is gone before cleanup calls closeAll.
    STestOrthoView view(viewType);
    view.resize(360, 280);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setScene(scene);
    // Pictures load on their first paint; until then nothing is left out.
    view.grabFramebuffer();

    QList<QPoint> points;
    for (int gx = 0; gx <= 8; ++gx)
        for (int gy = 0; gy <= 6; ++gy)
            points.append(QPoint(gx * (view.width() - 1) / 8, gy * (view.height() - 1) / 6));
    for (int k = 0; k < 12; ++k) {
        const SVector3 p = devices.at(int(random.bounded(devices.size())))->displayPosition();
        const SVector3 w = view.worldToScreen(p.x, p.y, p.z);
        // Thirteen points on a slanted line through the device, so both coordinates change along
        // it. The halving drops fractions towards zero: d = -5 moves y by -2. Points beyond the
        // view's edges are kept.
        for (int d = -30; d <= 30; d += 5)
            points.append(QPoint(int(w.x) + d, view.height() - int(w.y) + d / 2));
    }

    // Turns the records into one text so that a failed QCOMPARE shows both sides in full. Depths
    // 10 and 20 with names 3 and 4 read "10/20:3,4".
    auto describe = [](const QList<SHitRecord> &records) {
        QStringList out;
        for (const SHitRecord &r : records) {
            QStringList names;
            for (int n : r.names)
                names.append(QString::number(n));
            out.append(QStringLiteral("%1/%2:%3").arg(r.minDepth).arg(r.maxDepth).arg(names.join(QLatin1Char(','))));
        }
        return out.join(QLatin1Char(' '));
    };
    int hitPoints = 0;
    int leftOut = 0;
    for (const QPoint &p : std::as_const(points)) {
        SBaseView::setSelectionCull(false);
        QList<SHitRecord> plain;
        view.hitRecordsAt(plain, p.x(), p.y());
        // Taken while the cull is still off, as the reference for the pick made after it is
        // switched on.
        const int plainPick = view.pickObject(p.x(), p.y());
        SBaseView::setSelectionCull(true);
        QList<SHitRecord> culled;
        view.hitRecordsAt(culled, p.x(), p.y());
        // Read right after the culled records and before the next pickObject, so the number added
        // is the one for this hitRecordsAt call.
        leftOut += view.selectionLeftOut();
        QCOMPARE(describe(culled), describe(plain));
        QCOMPARE(view.pickObject(p.x(), p.y()), plainPick);
        if (!plain.isEmpty())
            ++hitPoints;
    }
    // Equal but empty records would pass the comparisons, so at least 20 of the 219 points must
    // hit something, and the cull must have left something out.
    QVERIFY2(hitPoints >= 20, qPrintable(QString::number(hitPoints)));
    QVERIFY(leftOut > 0);
}

// Supplies main with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPickCull)
#include "tst_pickcull.moc"

// Dragging on a flat view and the release that ends the drag: nodes follow
// the cursor in the view's plane, hierarchy icons move by the mouse's
// movement, several elements stay inside their hierarchy per axis, a FILE
// group's area widens on release while a locked group's never moves, and
// the lasso, area selection and area zoom end with the release.

#include "Visualizer/SCanvasFixture.h"

#include "Visualizer/App/SVisualizerApp.h"

#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Views/SGroupAreaRelease.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <cmath>

Q_DECLARE_METATYPE(SVector3)

using CanvasTest::Canvas;

namespace {

void moveHeld(QWidget *view, const QPoint &at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(view->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view, &move);
}

// Press, one move per point, release at the last point.
void drag(QWidget *view, const QList<QPoint> &path)
{
    QTest::mousePress(view, Qt::LeftButton, {}, path.first());
    for (qsizetype i = 1; i < path.size(); ++i)
        moveHeld(view, path.at(i));
    QTest::mouseRelease(view, Qt::LeftButton, {}, path.last());
}

QString valueOf(const SGroupData *group, const char *keyword)
{
    QString value;
    group->getVariable(QLatin1String(keyword), group->groupIndex(), value);
    return value;
}

} // namespace

class TestViewDrag : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void oneNodeKeepsTheHiddenCoordinate_data();
    void oneNodeKeepsTheHiddenCoordinate();
    void hierarchyIconMovesRelatively();
    void severalElementsLimitedPerAxis_data();
    void severalElementsLimitedPerAxis();
    void weatherPatternMovesItsCorners();
    void stepEndedByAPatternStillMarksTheMove();
    void viewToolsDoNotDragTheSelection_data();
    void viewToolsDoNotDragTheSelection();
    void headsUpDisplayFollowsTheDragDuringARun();
    void constrainedHierarchyRectangle();
    void fileGroupAreaWidensOnRelease_data();
    void fileGroupAreaWidensOnRelease();
    void latLonAreaInDegreesWrittenInMetres();
    void lockedGroupNeitherMovesNorWrites();
    void unreadableAreaShowsAndWritesNothing();
    void lassoRelease_data();
    void lassoRelease();
    void lassoDrawnWhileCollected();
    void areaSelectionRelease();
    void areaZoomReleaseFitsWithoutSelecting();

private:
    SGroupData *addGroup(const QString &placement, const QString &dimension, const QString &origin,
                         const QList<int> &members);
    Canvas m_canvas;
};

void TestViewDrag::initTestCase()
{
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    // The visualizer registers its own resources when it is made; the
    // squares replace them afterwards.
    SVisualizerApp::instance();
    CanvasTest::registerSquares();
}

void TestViewDrag::init()
{
    QVERIFY(m_canvas.open());
}

void TestViewDrag::cleanup()
{
    m_canvas.close();
}

void TestViewDrag::cleanupTestCase()
{
    CanvasTest::unregisterSquares();
}

SGroupData *TestViewDrag::addGroup(const QString &placement, const QString &dimension, const QString &origin,
                                   const QList<int> &members)
{
    auto *group = new SGroupData;
    const int position = int(m_canvas.scenario->groups().size());
    group->setGroupNumber(position + 1);
    for (int id : members)
        group->addMember(id);
    if (!m_canvas.scenario->addGroup(group))
        return nullptr;
    // The scenario gives the group its index.
    const int index = group->groupIndex();
    group->addVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), placement, index);
    group->addVariable(QStringLiteral("GROUP-AREA-DIMENSION"), dimension, index);
    group->addVariable(QStringLiteral("GROUP-AREA-ORIGIN"), origin, index);
    return group;
}

// ---- moving ----

void TestViewDrag::oneNodeKeepsTheHiddenCoordinate_data()
{
    QTest::addColumn<int>("viewType");
    QTest::addColumn<SVector3>("expected");
    // The node starts at (10, 20, 30) and is dragged to the view point
    // (60, 50): the two shown coordinates follow, the third stays.
    QTest::newRow("front keeps z") << 0 << SVector3(60, 50, 30);
    QTest::newRow("left keeps x") << 1 << SVector3(10, 60, 50);
    QTest::newRow("top keeps y") << 2 << SVector3(60, 20, 50);
}

void TestViewDrag::oneNodeKeepsTheHiddenCoordinate()
{
    QFETCH(int, viewType);
    QFETCH(SVector3, expected);
    m_canvas.close();
    QVERIFY(m_canvas.open(viewType));
    SNode3D *node = m_canvas.addNode(SVector3(10, 20, 30));
    const SVector3 start = node->displayPosition();
    const SVector3 w = m_canvas.view->worldToScreen(start.x, start.y, start.z);
    const QPoint from(qRound(w.x), qRound(CanvasTest::kSize - w.y));
    m_canvas.scenario->setModified(false);

    drag(m_canvas.view.get(), {from, Canvas::pixel(30, 30), Canvas::pixel(60, 50)});
    const SVector3 p = node->displayPosition();
    QCOMPARE(qRound(p.x), qRound(expected.x));
    QCOMPARE(qRound(p.y), qRound(expected.y));
    QCOMPARE(qRound(p.z), qRound(expected.z));
    QVERIFY(m_canvas.scenario->isModified());
}

void TestViewDrag::hierarchyIconMovesRelatively()
{
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    const QRectF bounds(120, 120, 20, 20);
    auto *nested = new SHierarchy(-1, m_canvas.scenario, root, &bounds);
    m_canvas.scenario->addHierarchy(nested);
    nested->setDisplayPosition(20, 20, 0);
    m_canvas.addObject(nested, 17, nested->id());
    const SVector3 start = nested->displayPosition();

    // Pressed 6 pixels off the icon's centre: a relative move keeps that
    // offset, an absolute one would not.
    const QPoint from = Canvas::pixel(start.x + 6, start.y);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, from);
    moveHeld(m_canvas.view.get(), from + QPoint(30, -10));
    SVector3 p = nested->displayPosition();
    QCOMPARE(qRound(p.x - start.x), 30);
    QCOMPARE(qRound(p.y - start.y), 10);

    // Outside the root (the scene point (150, 0) is the scenario point
    // (250, 100)) the icon stays where it was.
    moveHeld(m_canvas.view.get(), Canvas::pixel(150, 0));
    QCOMPARE(nested->displayPosition(), p);
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(150, 0));
}

void TestViewDrag::severalElementsLimitedPerAxis_data()
{
    QTest::addColumn<QPoint>("step");
    QTest::addColumn<QPoint>("movedBy");
    // The first node sits at the scenario point (190, 100), 10 units from
    // the root's right edge; the second in the middle.
    QTest::newRow("inside: both axes") << QPoint(5, 8) << QPoint(5, 8);
    QTest::newRow("out to the right: vertical only") << QPoint(30, 8) << QPoint(0, 8);
    QTest::newRow("out right and down: nothing") << QPoint(30, -150) << QPoint(0, 0);
}

void TestViewDrag::severalElementsLimitedPerAxis()
{
    QFETCH(QPoint, step);
    QFETCH(QPoint, movedBy);
    SNode3D *a = m_canvas.addNode(SVector3(90, 0, 0));
    SNode3D *b = m_canvas.addNode(SVector3(0, 0, 0));
    m_canvas.scene->objectAt(0)->setSelected(true);
    m_canvas.scene->objectAt(1)->setSelected(true);
    const SVector3 a0 = a->displayPosition();
    const SVector3 b0 = b->displayPosition();

    // The press on a selected node keeps the selection and picks it.
    const QPoint from = Canvas::pixel(0, 0) + QPoint(5, 5);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, from);
    QCOMPARE(m_canvas.view->pressedSelectedIndex(), 1);
    moveHeld(m_canvas.view.get(), from + QPoint(step.x(), -step.y()));
    QCOMPARE(qRound(a->displayPosition().x - a0.x), movedBy.x());
    QCOMPARE(qRound(a->displayPosition().y - a0.y), movedBy.y());
    QCOMPARE(qRound(b->displayPosition().x - b0.x), movedBy.x());
    QCOMPARE(qRound(b->displayPosition().y - b0.y), movedBy.y());
    // A refused step leaves the anchor, so the next step starts from it.
    const QPoint anchor = movedBy.isNull() ? from : from + QPoint(step.x(), -step.y());
    QCOMPARE(m_canvas.view->dragAnchor(), anchor);
}

void TestViewDrag::weatherPatternMovesItsCorners()
{
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    auto *weather = new SWeather3D(root);
    weather->setDisplayPosition(0, 0, 0);
    weather->addPoint(-10, -10, 0);
    weather->addPoint(10, -10, 0);
    weather->addPoint(0, 10, 0);
    S3DModelObject *object = m_canvas.addObject(weather, 17, 50);

    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(0, 0) + QPoint(5, 5));
    QVERIFY(object->isSelected());
    moveHeld(m_canvas.view.get(), Canvas::pixel(0, 0) + QPoint(25, -15));
    // The corners move by the mouse's movement since the press.
    QCOMPARE(qRound(weather->points().at(0).x), 10);
    QCOMPARE(qRound(weather->points().at(0).y), 10);
    QCOMPARE(object->text(), weather->pointsText());
    QCOMPARE(m_canvas.view->dragAnchor(), Canvas::pixel(0, 0) + QPoint(25, -15));
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(20, 20));
    m_canvas.scene->removeObjectAt(m_canvas.scene->indexOfObject(object));
    delete weather;
}

void TestViewDrag::stepEndedByAPatternStillMarksTheMove()
{
    // A node near the root's right edge and a weather pattern, both
    // selected; the cursor leaves the root to the right.
    SNode3D *node = m_canvas.addNode(SVector3(95, 0, 0));
    auto *weather = new SWeather3D(m_canvas.scenario->rootHierarchy());
    weather->setDisplayPosition(0, 0, 0);
    S3DModelObject *pattern = m_canvas.addObject(weather, 17, 50);
    m_canvas.scene->objectAt(0)->setSelected(true);
    pattern->setSelected(true);
    m_canvas.scenario->setModified(false);

    const QPoint from = Canvas::pixel(95, 0) + QPoint(5, 5);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, from);
    moveHeld(m_canvas.view.get(), from + QPoint(10, -10));
    // The node keeps only the vertical step; the pattern's check then ends
    // the step, and what already moved is a modification.
    QCOMPARE(qRound(node->displayPosition().x), 95);
    QCOMPARE(qRound(node->displayPosition().y), 10);
    QCOMPARE(qRound(weather->displayPosition().y), 0);
    QVERIFY(m_canvas.scenario->isModified());
    QCOMPARE(m_canvas.view->dragAnchor(), from);
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, from);
    m_canvas.scene->removeObjectAt(m_canvas.scene->indexOfObject(pattern));
    delete weather;
}

void TestViewDrag::viewToolsDoNotDragTheSelection_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("pan") << 0;
    QTest::newRow("zoom") << 1;
    QTest::newRow("area zoom") << 2;
}

void TestViewDrag::viewToolsDoNotDragTheSelection()
{
    QFETCH(int, tool);
    SNode3D *node = m_canvas.addNode(SVector3(0, 0, 0));
    const SVector3 start = node->displayPosition();
    m_canvas.view->setBoxExplicit(true);
    const SProjectionState box = m_canvas.view->projectionState();
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(0, 0) + QPoint(5, 5));
    QVERIFY(m_canvas.scene->objectAt(0)->isSelected());
    m_canvas.states()->clearToolModes();
    if (tool == 0)
        m_canvas.states()->setPanMode(true);
    else if (tool == 1)
        m_canvas.states()->setZoomMode(true);
    else
        m_canvas.states()->setAreaZoomMode(true);
    moveHeld(m_canvas.view.get(), Canvas::pixel(40, -30));
    QCOMPARE(node->displayPosition(), start);
    if (tool == 0)
        QCOMPARE(qRound(m_canvas.view->panOffset().x), -35);
    else if (tool == 1)
        QVERIFY(m_canvas.view->projectionState().right - m_canvas.view->projectionState().left >
                box.right - box.left);
    else
        QVERIFY(m_canvas.view->isAreaBoxValid());
}

void TestViewDrag::headsUpDisplayFollowsTheDragDuringARun()
{
    // A display item that counts any point within 30 pixels of its corner.
    class Legend : public SHUDisplayObject
    {
    public:
        Legend()
            : SHUDisplayObject(SVector3(-50, 50, 0), SVector3(), SVector3(1, 1, 1), Qt::white, true, 9, 23,
                               QStringLiteral("legend"))
        {
        }
        bool hitTest(double x, double y, double &distance) const override
        {
            distance = std::hypot(x - position().x, y - position().y);
            return distance < 30;
        }
    };
    auto *legend = new Legend;
    m_canvas.scene->appendObject(legend);
    m_canvas.states()->setRunState(3);

    // The legend's corner (-50, 50) from the centre is the pixel (50, 50).
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, QPoint(55, 55));
    QCOMPARE(m_canvas.view->pickedIndex(), 0);
    moveHeld(m_canvas.view.get(), QPoint(75, 45));
    moveHeld(m_canvas.view.get(), QPoint(85, 50));
    // Window pixels with y up: from the press 30 right and 5 up.
    QCOMPARE(legend->position(), SVector3(-20, 55, 0));
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, QPoint(85, 50));
}

void TestViewDrag::constrainedHierarchyRectangle()
{
    SGuiStates *states = m_canvas.states();
    states->clearToolModes();
    states->setCurrentTool(QStringLiteral("Network Components"));
    states->setCurrentToolsetItem(QStringLiteral("ConstrainedHierarchy"));
    states->setPlacingComponent(true);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-40, -20));
    QVERIFY(states->isDragging());
    QVERIFY(m_canvas.view->isAreaSelectPending());
    moveHeld(m_canvas.view.get(), Canvas::pixel(30, 50));
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(30, 50));
    QVERIFY(!states->isDragging());
    const S3DScene::SViewEntryCall &call = m_canvas.scene->viewEntryCalls().last();
    QCOMPARE(call.name, QStringLiteral("placeConstrainedHierarchy"));
    QCOMPARE(qRound(call.point.x), -40);
    QCOMPARE(qRound(call.point.y), -20);
    QCOMPARE(qRound(call.secondPoint.x), 30);
    QCOMPARE(qRound(call.secondPoint.y), 50);
    QVERIFY(!m_canvas.view->isAreaSelectPending());
}

// ---- group areas ----

void TestViewDrag::fileGroupAreaWidensOnRelease_data()
{
    QTest::addColumn<QPoint>("releasedAt");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QPointF>("origin");
    // Scenario points; the recorded area is (0,0) with (100,100).
    QTest::newRow("right of the area") << QPoint(150, 50) << QSizeF(150, 100) << QPointF(0, 0);
    QTest::newRow("left and above") << QPoint(-20, 120) << QSizeF(120, 120) << QPointF(-20, 0);
    QTest::newRow("level with the top edge") << QPoint(150, 100) << QSizeF(150, 100) << QPointF(0, 0);
    QTest::newRow("inside") << QPoint(30, 40) << QSizeF(100, 100) << QPointF(0, 0);
}

void TestViewDrag::fileGroupAreaWidensOnRelease()
{
    QFETCH(QPoint, releasedAt);
    QFETCH(QSizeF, size);
    QFETCH(QPointF, origin);
    SNode3D *node = m_canvas.addNode(SVector3(-50, -50, 0)); // scenario (50, 50)
    SGroupData *group = addGroup(QStringLiteral("File"), QStringLiteral("(100,100)"), QStringLiteral("(0,0)"),
                                 {node->id()});
    QVERIFY(group);
    const int position = int(m_canvas.scenario->groups().indexOf(group));
    QVERIFY(position > 0);

    const QPoint to(releasedAt.x(), CanvasTest::kSize - releasedAt.y());
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-50, -50));
    moveHeld(m_canvas.view.get(), to);
    QVERIFY(m_canvas.view->isAreaBoxValid());
    QCOMPARE(m_canvas.view->trackedGroupIndex(), position);
    // The box already shows the widened area (in scene units) while the
    // button is held.
    QCOMPARE(qRound(m_canvas.view->areaStart().x), qRound(origin.x() - 100));
    QCOMPARE(qRound(m_canvas.view->areaEnd().x), qRound(origin.x() + size.width() - 100));
    QCOMPARE(qRound(m_canvas.view->areaEnd().y), qRound(origin.y() + size.height() - 100));
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, to);

    // The point comes back through the GL matrices a hair off the whole
    // number; the written size always holds it and is whole.
    double w = 0, h = 0, ox = 0, oy = 0;
    QVERIFY(SGroupAreaRelease::parsePair(valueOf(group, "GROUP-AREA-DIMENSION"), w, h));
    QVERIFY(SGroupAreaRelease::parsePair(valueOf(group, "GROUP-AREA-ORIGIN"), ox, oy));
    QCOMPARE(w, std::floor(w));
    QVERIFY2(w >= size.width() - 1e-3 && w <= size.width() + 1, qPrintable(QString::number(w)));
    QVERIFY2(h >= size.height() - 1e-3 && h <= size.height() + 1, qPrintable(QString::number(h)));
    QVERIFY(qAbs(ox - origin.x()) < 1e-3 && qAbs(oy - origin.y()) < 1e-3);
    QVERIFY(ox + w >= releasedAt.x() && oy + h >= releasedAt.y());
    QCOMPARE(m_canvas.view->trackedGroupIndex(), 0);
    QVERIFY(!m_canvas.view->isAreaBoxValid());
}

void TestViewDrag::latLonAreaInDegreesWrittenInMetres()
{
    m_canvas.close();
    QVERIFY(m_canvas.open());
    m_canvas.scenario->configGlobal()->settings()->coordinateSystem = 1;
    SHierarchy *root = m_canvas.scenario->rootHierarchy();
    root->setBounds(0, 0, 1, 1); // one degree square
    m_canvas.view->grabFramebuffer();
    SNode3D *node = m_canvas.addNode(SVector3(0, 0, 0));
    const double k = SGroupAreaRelease::kMetresPerDegree;
    // 1000 m square at the origin: about 0.009 degrees wide.
    SGroupData *group = addGroup(QStringLiteral("FILE"), QStringLiteral("(1000,1000)"), QStringLiteral("(0,0)"),
                                 {node->id()});
    QVERIFY(group);

    const SVector3 release = root->toLocalCoordinates(0.0045, 0.02, 0); // inside in latitude, beyond in longitude
    const QPoint from = Canvas::pixel(0, 0);
    const QPoint to = Canvas::pixel(release.x, release.y);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, from);
    moveHeld(m_canvas.view.get(), to);
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, to);
    const SVector3 w = m_canvas.view->worldPointAt(to.x(), to.y());
    const SVector3 q = root->toScenarioCoordinates(w.x, w.y, w.z);
    QVERIFY(q.y > 1000 / k); // beyond the area in the second coordinate
    QCOMPARE(valueOf(group, "GROUP-AREA-DIMENSION"), SGroupAreaRelease::dimensionText(1000, q.y * k));
    QCOMPARE(valueOf(group, "GROUP-AREA-ORIGIN"), QStringLiteral("(0,0)"));
}

void TestViewDrag::lockedGroupNeitherMovesNorWrites()
{
    SNode3D *node = m_canvas.addNode(SVector3(-50, -50, 0));
    SGroupData *group = addGroup(QStringLiteral("UNIFORM"), QStringLiteral("(100,100)"), QStringLiteral("(0,0)"),
                                 {node->id()});
    QVERIFY(group);
    const SVector3 start = node->displayPosition();
    m_canvas.scenario->setModified(false);

    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-50, -50));
    moveHeld(m_canvas.view.get(), Canvas::pixel(60, 60));
    QCOMPARE(node->displayPosition(), start);
    // The recorded area, not one widened to the cursor.
    QVERIFY(m_canvas.view->isAreaBoxValid());
    QCOMPARE(qRound(m_canvas.view->areaStart().x), -100);
    QCOMPARE(qRound(m_canvas.view->areaEnd().x), 0);
    QCOMPARE(qRound(m_canvas.view->areaEnd().y), 0);
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(60, 60));
    QCOMPARE(valueOf(group, "GROUP-AREA-DIMENSION"), QStringLiteral("(100,100)"));
    QCOMPARE(valueOf(group, "GROUP-AREA-ORIGIN"), QStringLiteral("(0,0)"));
    QVERIFY(!m_canvas.scenario->isModified());

    // A later release that showed no area never writes one, even when the
    // group has since become a FILE group.
    group->addVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("FILE"), group->groupIndex());
    m_canvas.scene->clearAllSelections();
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-90, 90));
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(90, 90));
    QCOMPARE(valueOf(group, "GROUP-AREA-DIMENSION"), QStringLiteral("(100,100)"));
}

void TestViewDrag::unreadableAreaShowsAndWritesNothing()
{
    SNode3D *node = m_canvas.addNode(SVector3(-50, -50, 0));
    SGroupData *group = addGroup(QStringLiteral("FILE"), QStringLiteral("(100,100,5)"), QStringLiteral("(0,0)"),
                                 {node->id()});
    QVERIFY(group);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-50, -50));
    moveHeld(m_canvas.view.get(), Canvas::pixel(80, 80));
    QVERIFY(!m_canvas.view->isAreaBoxValid());
    QCOMPARE(m_canvas.view->trackedGroupIndex(), 0);
    QCOMPARE(qRound(node->displayPosition().x), 80); // the node itself moves
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(80, 80));
    QCOMPARE(valueOf(group, "GROUP-AREA-DIMENSION"), QStringLiteral("(100,100,5)"));
}

// ---- lasso, area selection, area zoom ----

void TestViewDrag::lassoRelease_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("selects");
    QTest::newRow("two points select nothing") << 2 << false;
    QTest::newRow("four points select inside") << 4 << true;
}

void TestViewDrag::lassoRelease()
{
    QFETCH(int, points);
    QFETCH(bool, selects);
    m_canvas.addNode(SVector3(20, 20, 0));                   // inside the lasso
    m_canvas.addNode(SVector3(-80, 80, 0));                  // outside
    SNode3D *lonely = m_canvas.addNode(SVector3(-35, 0, 0)); // a link's only end
    auto *link = new SLink3D(lonely, nullptr, SComponentKind::Link, false);
    // The end lies 25 pixels left of the lasso's left edge; its test point,
    // 30 pixels to the right, lies inside.
    m_canvas.addObject(link, 23, 99);
    m_canvas.states()->clearToolModes();
    m_canvas.states()->setLassoMode(true);

    const QList<QPoint> corners{Canvas::pixel(-10, -40), Canvas::pixel(110, -40), Canvas::pixel(110, 60)};
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-10, 60));
    for (int i = 0; i < points - 1; ++i)
        moveHeld(m_canvas.view.get(), corners.at(i));
    QVERIFY(m_canvas.view->isLassoActive());
    QCOMPARE(m_canvas.view->selectionPolygon().size(), points);
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, corners.at(points - 2));

    QCOMPARE(m_canvas.scene->objectAt(0)->isSelected(), selects);
    QVERIFY(!m_canvas.scene->objectAt(1)->isSelected());
    QVERIFY(!m_canvas.scene->objectAt(2)->isSelected());
    QCOMPARE(m_canvas.scene->objectAt(3)->isSelected(), selects);
    QVERIFY(!m_canvas.view->isLassoActive());
    QVERIFY(m_canvas.view->selectionPolygon().isEmpty());
    m_canvas.scene->removeObjectAt(3);
    delete link;
}

void TestViewDrag::lassoDrawnWhileCollected()
{
    m_canvas.view->extraDraw = [this] { m_canvas.view->drawLassoPolygon(); };
    m_canvas.states()->clearToolModes();
    m_canvas.states()->setLassoMode(true);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-60, -60));
    moveHeld(m_canvas.view.get(), Canvas::pixel(60, -60));
    moveHeld(m_canvas.view.get(), Canvas::pixel(60, 60));
    moveHeld(m_canvas.view.get(), Canvas::pixel(-60, 60));
    const QPoint inside = Canvas::pixel(0, 0);
    const QPoint outside = Canvas::pixel(-90, 90);
    QImage frame = m_canvas.view->grabFramebuffer();
    const QColor fill = frame.pixelColor(inside);
    const QColor plain = frame.pixelColor(outside);
    // Half-transparent blue over the background.
    QVERIFY2(fill.blue() > fill.red() + 60 && qAbs(fill.red() - plain.red() / 2) <= 8,
             qPrintable(fill.name()));
    QVERIFY(qAbs(plain.blue() - plain.red()) <= 8);

    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-60, 60));
    frame = m_canvas.view->grabFramebuffer();
    QCOMPARE(frame.pixelColor(inside), plain);
}

void TestViewDrag::areaSelectionRelease()
{
    // The flat views' paint draws the area box and keeps its window corners.
    m_canvas.view->extraDraw = [this] { m_canvas.view->updateAreaBox(); };
    m_canvas.addNode(SVector3(20, 20, 0));
    m_canvas.addNode(SVector3(80, -80, 0));
    m_canvas.states()->setSelectionMode(true);
    QTest::mousePress(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(-30, 50));
    QVERIFY(m_canvas.view->isAreaSelectPending());
    moveHeld(m_canvas.view.get(), Canvas::pixel(50, -10));
    QVERIFY(m_canvas.view->isAreaBoxValid());
    m_canvas.view->grabFramebuffer();
    QCOMPARE(m_canvas.view->selectionPolygon().size(), 4);
    QTest::mouseRelease(m_canvas.view.get(), Qt::LeftButton, {}, Canvas::pixel(50, -10));
    QVERIFY(m_canvas.scene->objectAt(0)->isSelected());
    QVERIFY(!m_canvas.scene->objectAt(1)->isSelected());
    QVERIFY(!m_canvas.view->isAreaSelectPending());
    QVERIFY(m_canvas.view->selectionPolygon().isEmpty());
}

void TestViewDrag::areaZoomReleaseFitsWithoutSelecting()
{
    m_canvas.addNode(SVector3(20, 20, 0));
    m_canvas.states()->clearToolModes();
    m_canvas.states()->setAreaZoomMode(true);
    drag(m_canvas.view.get(), {Canvas::pixel(0, 0), Canvas::pixel(40, 40)});
    const SProjectionState box = m_canvas.view->projectionState();
    QVERIFY(qAbs((box.right - box.left) - 40) < 1e-6);
    QVERIFY(qAbs((box.left + box.right) / 2 - 20) < 1e-6);
    QVERIFY(!m_canvas.scene->objectAt(0)->isSelected());
    QVERIFY(!m_canvas.view->isAreaBoxValid());
}

QTEST_MAIN(TestViewDrag)
#include "tst_viewdrag.moc"

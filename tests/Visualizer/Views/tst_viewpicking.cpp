// Picking in a flat view under a real GL context: which hit wins, the
// heads-up display stand-in, and what a pick does to the selection of every
// hierarchy and to the coordinate boxes.

#include "Visualizer/STestOrthoView.h"
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DResource.h"
#include "Visualizer/Scene/S3DResourceManager.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Scene/SLinkObject.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {
// A 20-unit unlit square in each of the three axis planes around the
// object's origin, so that every flat view sees it face on.
class SquareResource : public S3DResource
{
public:
    SquareResource(int kind, int scene, int index, const QString &text)
        : S3DResource(scene, index, text)
    {
        setKind(kind <= 16 ? kind : 5);
    }
    void draw(int, double) override
    {
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glBegin(GL_QUADS);
        glVertex3d(-10, -10, 0);
        glVertex3d(10, -10, 0);
        glVertex3d(10, 10, 0);
        glVertex3d(-10, 10, 0);
        glVertex3d(0, -10, -10);
        glVertex3d(0, 10, -10);
        glVertex3d(0, 10, 10);
        glVertex3d(0, -10, 10);
        glVertex3d(-10, 0, -10);
        glVertex3d(10, 0, -10);
        glVertex3d(10, 0, 10);
        glVertex3d(-10, 0, 10);
        glEnd();
        glPopAttrib();
    }
    void setAttribute(const QString &text) override { setText(text); }
};

// A legend stand-in that hits everywhere at a fixed distance and notes
// the point it was asked about.
class FixedHud : public SHUDisplayObject
{
public:
    explicit FixedHud(double distance)
        : SHUDisplayObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 9, 23, QString()),
          m_distance(distance)
    {
    }
    bool hitTest(double x, double y, double &distance) const override
    {
        asked = SVector3(x, y, 0);
        distance = m_distance;
        return true;
    }
    mutable SVector3 asked;

private:
    double m_distance;
};

const int kSize = 200;
const int kKinds[] = {5, 8, 17, 22};
// The widget centre: scene (0, 0) in a fresh 200-pixel view.
const int kCentre = kSize / 2;
} // namespace

class TestViewPicking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void tieBreaks();
    void headsUpDisplay();
    void selectAtSelection();
    void emptyCanvasAndGrid();
    void crowdedPointGrowsTheBuffer();
    void flatViewsPickWhatTheyShow();

private:
    // A node element drawn as a square at (x, y); its object joins the scene.
    S3DModelObject *addNode(double x, double y, int resourceKind = 5);
    // A link through the cursor whose object sits at (x, y).
    SLinkObject *addLink(double x, double y);
    void emptyScene(S3DScene *scene);

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    S3DVisualizerScenario *m_scenario = nullptr;
    S3DScene *m_scene = nullptr;
    std::unique_ptr<STestOrthoView> m_view;
    // Holds the visualizer's coordinate boxes for the whole run.
    std::unique_ptr<QWidget> m_holder;
};

void TestViewPicking::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    for (int kind : kKinds)
        S3DResourceManager::registerKind(kind, [kind](int s, int i, const QString &t) {
            return new SquareResource(kind, s, i, t);
        });
    S3DGui *gui = SVisualizerApp::instance()->gui();
    QVERIFY(gui);
    m_holder = std::make_unique<QWidget>();
    if (!gui->xSpinBox())
        gui->createOpenGLCanvas(m_holder.get());
    QVERIFY(gui->xSpinBox());
}

void TestViewPicking::init()
{
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    SHierarchy *root = m_scenario->rootHierarchy();
    root->createScene();
    m_scene = root->scene();
    emptyScene(m_scene);
    SGuiStates *states = m_scenario->guiStates();
    states->setShowNodeIds(false);
    states->setShowHostNames(false);
    states->setShowWiredLinks(true);
    states->setSelectionMode(true);
    states->setCurrentTool(QStringLiteral("Select"));
    m_view = std::make_unique<STestOrthoView>(0);
    m_view->resize(kSize, kSize);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestViewPicking::cleanup()
{
    m_view.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
    m_scene = nullptr;
}

void TestViewPicking::cleanupTestCase()
{
    m_holder.reset();
    for (int kind : kKinds)
        S3DResourceManager::registerKind(kind, {});
}

void TestViewPicking::emptyScene(S3DScene *scene)
{
    while (scene->objectCount() > 0)
        scene->removeObjectAt(0);
}

S3DModelObject *TestViewPicking::addNode(double x, double y, int resourceKind)
{
    SNode3D *node = KelioTest::addDevice(m_scenario);
    node->setDisplayPosition(x, y, 0);
    auto *object = new S3DModelObject(SVector3(x, y, 0), SVector3(), SVector3(1, 1, 1), Qt::green, true, 8,
                                      resourceKind, node->id(), QStringLiteral("model-%1").arg(node->id()));
    m_scene->appendObject(object);
    object->setComponent(node);
    return object;
}

SLinkObject *TestViewPicking::addLink(double x, double y)
{
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b = KelioTest::addDevice(m_scenario);
    a->setDisplayPosition(-90, 0, 0);
    b->setDisplayPosition(90, 0, 0);
    auto *link = new SLink3D(a, b, SComponentKind::Link);
    m_scenario->addLink(link, true);
    auto *object = new SLinkObject(SVector3(x, y, 0), SVector3(), SVector3(1, 1, 1), Qt::blue, true, 0, 23, 0, a, b,
                                   2, 1, 0xFFFF, 0, link->type());
    object->setComponent(link);
    m_scene->appendObject(object);
    return object;
}

// ---- which hit wins ----

void TestViewPicking::tieBreaks()
{
    // Each row builds its scene in this order: N node at (x, y), L link
    // through the cursor with its object at (x, y), H a heads-up display
    // object hit at distance 0.
    struct Item
    {
        char type;
        double x, y;
    };
    struct Row
    {
        const char *name;
        QList<Item> items;
        const char *tool;
        bool hasSelection;
        int expected;
    };
    const QList<Row> rows = {
        {"nearer of two nodes", {{'N', 5, 0}, {'N', 3, 0}}, "Select", false, 1},
        {"nearer node recorded first", {{'N', 3, 0}, {'N', 5, 0}}, "Select", false, 0},
        {"equal distance: first recorded", {{'N', 4, 0}, {'N', 0, 4}}, "Select", false, 0},
        {"node first beats nearer link", {{'N', 10, 0}, {'L', 2, 0}}, "Select", false, 0},
        {"link first loses to farther node", {{'L', 2, 0}, {'N', 10, 0}}, "Select", false, 1},
        {"nearer of two links", {{'L', 6, 0}, {'L', 1, 0}}, "Select", false, 1},
        {"links tool passes over links, no legend fallback", {{'L', 0, 0}, {'H', 0, 0}}, "Links", false, -1},
        {"applications tool keeps nodes", {{'L', 0, 0}, {'N', 8, 0}}, "Applications", false, 1},
        {"held selection passes over links", {{'L', 0, 0}}, "Select", true, -1},
        {"nothing under the cursor: legend", {{'N', 80, 80}, {'H', 0, 0}}, "Select", false, 1},
        {"nothing at all", {{'N', 80, 80}}, "Select", false, -1},
    };
    SGuiStates *states = m_scenario->guiStates();
    m_view->setScene(m_scene);
    for (const Row &row : rows) {
        emptyScene(m_scene);
        for (const Item &item : row.items) {
            if (item.type == 'N')
                addNode(item.x, item.y);
            else if (item.type == 'L')
                addLink(item.x, item.y);
            else
                m_scene->appendObject(new FixedHud(0));
        }
        // Objects added after attaching take their resources here.
        for (int i = 0; i < m_scene->objectCount(); ++i)
            if (m_scene->objectAt(i)->kind() == 8)
                m_view->acquireObjectResource(i);
        states->setCurrentTool(QString::fromLatin1(row.tool));
        states->setHasSelection(row.hasSelection);
        m_view->grabFramebuffer();
        QVERIFY2(m_view->pickObject(kCentre, kCentre) == row.expected,
                 qPrintable(QStringLiteral("%1: got %2").arg(QLatin1String(row.name)).arg(
                     m_view->pickObject(kCentre, kCentre))));
    }
    states->setHasSelection(false);
}

void TestViewPicking::headsUpDisplay()
{
    struct Row
    {
        const char *name;
        QList<double> distances;
        int count;
        int chosen;
    };
    const QList<Row> rows = {
        {"just below the limit is chosen", {9999}, 1, 0},
        {"the limit itself is counted, never chosen", {10000}, 1, -1},
        {"beyond the limit", {10000, 25000}, 2, -1},
        {"smallest distance wins", {20, 7, 9}, 3, 1},
        {"first wins a tie", {5, 5}, 2, 0},
        {"none", {}, 0, -1},
    };
    m_view->setScene(m_scene);
    for (const Row &row : rows) {
        emptyScene(m_scene);
        for (double d : row.distances)
            m_scene->appendObject(new FixedHud(d));
        int index = 12345;
        QCOMPARE(m_view->hitHudAt(130, 60, index), row.count);
        QVERIFY2(index == row.chosen, row.name);
        // A pick with no GL hit falls back to the same choice.
        QCOMPARE(m_view->pickObject(130, 60), row.chosen);
    }
    // Window coordinates centred on the widget, y up.
    emptyScene(m_scene);
    auto *hud = new FixedHud(1);
    m_scene->appendObject(hud);
    int index = -1;
    m_view->hitHudAt(130, 60, index);
    QCOMPARE(hud->asked, SVector3(30, 40, 0));
    // A pick answered by the legend selects it as the pressed object.
    m_view->selectAt(130, 60);
    QCOMPARE(m_view->pickedIndex(), 0);
    QCOMPARE(m_view->pressedObject(), hud);
}

// ---- what a pick does ----

void TestViewPicking::selectAtSelection()
{
    SHierarchy *root = m_scenario->rootHierarchy();
    auto *nested = new SHierarchy(-1, m_scenario, root);
    m_scenario->addHierarchy(nested);
    nested->createScene();
    S3DScene *nestedScene = nested->scene();
    emptyScene(nestedScene);
    auto *elsewhere = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 1, QString(), 23);
    nestedScene->appendObject(elsewhere);

    S3DModelObject *node = addNode(0, 0);
    S3DModelObject *other = addNode(70, 70);
    // A stale object position: the element's own place is what counts.
    node->setPosition(SVector3(400, 400, 0));
    m_view->setScene(m_scene);
    QSignalSpy changed(m_view.get(), &SBaseView::signalSelectionChanged);

    S3DGui *gui = SVisualizerApp::instance()->gui();
    QSignalSpy edited(gui->xSpinBox(), &QDoubleSpinBox::editingFinished);
    m_view->grabFramebuffer();

    // A plain click replaces the selection everywhere and shows the node's
    // scenario coordinates.
    other->setSelected(true);
    elsewhere->setSelected(true);
    QVERIFY(m_view->selectAt(kCentre, kCentre));
    QVERIFY(node->isSelected());
    QVERIFY(!other->isSelected());
    QVERIFY(!elsewhere->isSelected());
    QCOMPARE(m_view->pickedIndex(), 0);
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().first().toBool(), true);
    const SVector3 expected = root->toScenarioCoordinates(0, 0, 0);
    QCOMPARE(gui->xSpinBox()->value(), expected.x);
    QCOMPARE(gui->ySpinBox()->value(), expected.y);
    QCOMPARE(gui->zSpinBox()->value(), expected.z);
    QVERIFY(edited.isEmpty());

    // Clicking the selected node again keeps everything and marks the start
    // of a drag of the selection.
    other->setSelected(true);
    m_view->setPressedSelectedIndex(-1);
    QVERIFY(m_view->selectAt(kCentre, kCentre));
    QVERIFY(node->isSelected() && other->isSelected());
    QCOMPARE(m_view->pressedSelectedIndex(), 0);

    // Exactly one modifier toggles and leaves the rest alone.
    m_view->setModifierPressed(true);
    m_view->selectAt(kCentre, kCentre);
    QVERIFY(!node->isSelected());
    QVERIFY(other->isSelected());
    m_view->selectAt(kCentre, kCentre);
    QVERIFY(node->isSelected());
    m_view->setModifierPressed(false);

    // Another tool only notes the pressed object.
    m_scenario->guiStates()->setSelectionMode(false);
    node->setSelected(false);
    m_view->setPressedObject(nullptr);
    m_view->selectAt(kCentre, kCentre);
    QVERIFY(!node->isSelected());
    QCOMPARE(m_view->pressedObject(), node);
    QCOMPARE(m_view->pickedIndex(), -1);
    m_scenario->guiStates()->setSelectionMode(true);
}

void TestViewPicking::emptyCanvasAndGrid()
{
    SHierarchy *root = m_scenario->rootHierarchy();
    auto *nested = new SHierarchy(-1, m_scenario, root);
    m_scenario->addHierarchy(nested);
    nested->createScene();
    emptyScene(nested->scene());
    auto *elsewhere = new S3DObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::white, true, 1, QString(), 23);
    nested->scene()->appendObject(elsewhere);
    S3DModelObject *node = addNode(70, 70);
    m_view->setScene(m_scene);
    m_view->grabFramebuffer();

    // With a modifier an empty click changes nothing.
    node->setSelected(true);
    elsewhere->setSelected(true);
    m_view->setModifierPressed(true);
    QVERIFY(!m_view->selectAt(kCentre, kCentre));
    QVERIFY(node->isSelected() && elsewhere->isSelected());
    m_view->setModifierPressed(false);
    // Without one it clears every hierarchy.
    QVERIFY(!m_view->selectAt(kCentre, kCentre));
    QVERIFY(!node->isSelected());
    QVERIFY(!elsewhere->isSelected());

    // Terrain counts as empty canvas: applying it clears and shows the
    // point under the cursor (the draw pass leaves it out of GL selection).
    S3DGui *gui = SVisualizerApp::instance()->gui();
    auto *terrain = new S3DModelObject(SVector3(), SVector3(), SVector3(1, 1, 1), Qt::gray, true, 8, 2, 0,
                                       QStringLiteral("terrain"));
    m_scene->appendObject(terrain);
    node->setSelected(true);
    m_view->grabFramebuffer();
    m_view->selectPickedObject(m_scene->objectCount() - 1, kCentre + 5, kCentre - 3);
    QVERIFY(!node->isSelected());
    QVERIFY(!terrain->isSelected());
    const SVector3 expected = root->toScenarioCoordinates(5, 3, 0);
    QCOMPARE(qRound(gui->xSpinBox()->value() * 10), qRound(expected.x * 10));
    QCOMPARE(qRound(gui->ySpinBox()->value() * 10), qRound(expected.y * 10));
    // An index past the list changes nothing.
    node->setSelected(true);
    m_view->selectPickedObject(m_scene->objectCount(), kCentre, kCentre);
    QVERIFY(node->isSelected());
}

void TestViewPicking::crowdedPointGrowsTheBuffer()
{
    // 400 records of four words overflow a 1024-word buffer; the pass is
    // repeated with a larger one instead of reading the overflow as no hit.
    for (int i = 0; i < 400; ++i)
        addNode(0, 0);
    m_view->setScene(m_scene);
    m_view->grabFramebuffer();
    QCOMPARE(m_view->pickObject(kCentre, kCentre), 0);
    QVERIFY(m_view->selectAt(kCentre, kCentre));
    QVERIFY(m_scene->objectAt(0)->isSelected());
}

void TestViewPicking::flatViewsPickWhatTheyShow()
{
    // Each row: the view, where the node stands, and the pan; the node then
    // shows 30 units right of and 20 above the centre, moved by the pan's
    // pair on the view's axes (30 right, 30 down).
    struct Row
    {
        int viewType;
        SVector3 node, pan;
    };
    const Row rows[] = {
        {0, {30, 20, 500}, {30, -30, 99}},
        {1, {500, 30, 20}, {99, 30, -30}},
        {2, {30, 500, 20}, {30, 99, -30}},
    };
    for (const Row &row : rows) {
        emptyScene(m_scene);
        S3DModelObject *node = addNode(0, 0);
        qobject_cast<SNode3D *>(node->component())->setDisplayPosition(row.node.x, row.node.y, row.node.z);
        SFlatView *view = row.viewType == 0   ? static_cast<SFlatView *>(new SFrontView(nullptr, nullptr))
                          : row.viewType == 1 ? static_cast<SFlatView *>(new SLeftView(nullptr, nullptr))
                                              : static_cast<SFlatView *>(new STopView(nullptr, nullptr));
        std::unique_ptr<SViewFrame> frame(SViewFrame::frameOf(view));
        frame->resize(300, 300);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        view->setScene(m_scene);
        // Only the first view of a scene acquires on attaching.
        view->acquireObjectResource(0);
        view->grabFramebuffer();
        const int cx = view->width() / 2;
        const int cy = view->height() / 2;
        QVERIFY2(view->pickObject(cx + 30, cy - 20) == 0, qPrintable(QString::number(row.viewType)));
        QCOMPARE(view->pickObject(cx - 40, cy + 40), -1);
        view->setPanOffset(row.pan);
        view->grabFramebuffer();
        QCOMPARE(view->pickObject(cx + 60, cy + 10), 0);
        QCOMPARE(view->pickObject(cx + 30, cy - 20), -1);
        // A pick leaves the shown frame's projection as it was.
        const SProjectionState before = view->projectionState();
        view->selectAt(cx + 60, cy + 10);
        QVERIFY(node->isSelected());
        QCOMPARE(view->projectionState().left, before.left);
        QCOMPARE(view->projectionState().top, before.top);
    }
}

int main(int argc, char **argv)
{
    S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    TestViewPicking test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewpicking.moc"

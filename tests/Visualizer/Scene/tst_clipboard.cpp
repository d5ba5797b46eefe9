// Copy, cut and paste of canvas elements: what the clipboard takes from a
// selection (links, applications, hierarchies with what they hold), where a
// paste puts the block and what it refuses, and that the clipboard's copies
// outlive the scenario they came from and never reach into one pasted to.

#include "support/TestSupport.h"

#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <QWidget>

#include <algorithm>
#include <memory>

// Drives the scene's copy, cut and paste slots on small hand-built scenarios and checks the result
// in the application's clipboard lists, the scenario's own lists, the error log and the recorded
// message boxes. A test builds elements through Sheet, selects them, calls slotCopy or slotCut,
// and then usually slotPaste on the same or a second Sheet. The clipboard belongs to the
// application object rather than to a scenario, which is why it can carry elements between Sheets
// and why cleanup has to empty it. Selection comes before copying, and log sizes and device sets
// are taken before the step they measure. The metatype declaration lets SVector3 serve as a column
// in the data tables.
Q_DECLARE_METATYPE(SVector3)

namespace {

SVisualizerApp *app()
{
    return SVisualizerApp::instance();
}

// The log belongs to the application and keeps growing, so a test notes logSize() first and reads
// only what came after. When nothing was logged since, mid() starts at the end and gives an empty
// list.
QStringList logSince(qsizetype before)
{
    return app()->gui()->errorLogMessages().mid(before);
}

qsizetype logSize()
{
    return app()->gui()->errorLogMessages().size();
}

// A scenario whose root canvas spans (0, 0) to (200, 200): display point
// (x, y) is scenario point (x + 100, y + 100).
struct Sheet
{
    // Plain pointers that Sheet never deletes: once removeScenario() or closeAll() has run they
    // must not be used again. The scene is held in a QPointer instead, which turns null when the
    // scene is destroyed.
    S3DVisualizerScenario *s = nullptr;
    SHierarchy *root = nullptr;
    QPointer<S3DScene> scene;
    // A scenario with views is one whose changes count as modifications.
    std::shared_ptr<QWidget> rootWindow;

    // Prepares a scenario that accepts the clipboard commands. Run state 1 is the one in which the
    // tests expect copy, cut and paste to act; commandsOutsideDesignDoNothing() shows 2, 3 and 5
    // refusing them.
    void open()
    {
        s = KelioTest::openScenario();
        root = s->rootHierarchy();
        root->setBounds(0, 0, 200, 200);
        // The widget has no parent, so the shared pointer owns it while the root hierarchy gets
        // only the raw pointer. Being shared, it also keeps Sheet assignable, which init() relies
        // on.
        rootWindow = std::make_shared<QWidget>();
        root->setSplitView(rootWindow.get());
        root->createScene();
        scene = root->scene();
        s->guiStates()->setRunState(1);
    }

    // The coordinates are display points of the chosen canvas, the root's when no hierarchy is
    // given. A hierarchy passed in must already have a scene, which is what createView() is called
    // for.
    SNode3D *device(double x, double y, SHierarchy *in = nullptr)
    {
        S3DScene *at = in ? in->scene() : scene.data();
        return at->placeNode(x, y, 0, false, -1);
    }

    // Joins two points in the scenario first and then shows the link on a canvas. A link between
    // points inside a nested hierarchy needs that hierarchy's scene as the last argument,
    // otherwise it is added to the root canvas. Returns null when the join fails.
    SLink3D *link(SAbstractPoint *a, SAbstractPoint *b, S3DScene *at = nullptr)
    {
        if (!KelioTest::joinWithLink(s, a, b))
            return nullptr;
        // Relies on the join appending its link at the end of the scenario's list.
        SLink3D *made = s->links().last();
        (at ? at : scene.data())->addLinkObject(made, false);
        return made;
    }

    // Covers three shapes: two different ends, no destination (a group application) and the same
    // device at both ends (a loopback). Only the first has two points to draw a line between, so
    // the other two are added to the scene as application objects instead of link objects.
    SApplicationLink *application(SAbstractPoint *source, SAbstractPoint *destination, const QString &kind = {})
    {
        auto *made = new SApplicationLink(source, destination, kind);
        // The number is the count before adding, so the first application is app-0 and the next
        // app-1.
        made->setName(QStringLiteral("app-%1").arg(s->applicationLinks().size()));
        s->addApplicationLink(made);
        if (destination && destination != source)
            scene->addLinkObject(made, false);
        else
            scene->addApplicationObject(made);
        return made;
    }

    // A nested hierarchy with its own canvas, 40 x 40 around its place.
    SHierarchy *hierarchy(double x, double y, double size = 40)
    {
        SHierarchy *h = scene->placeHierarchy(x, y, 0);
        const SVector3 c = h->absolutePosition();
        // Turns a centre into a corner and a size. With x -40, y 0 and size 80 the centre is
        // scenario point (60, 100), so the region runs from (20, 60) to (100, 140).
        h->setBounds(c.x - size / 2, c.y - size / 2, size, size);
        // Gives the hierarchy its scene, without which device() could not place anything inside
        // it.
        h->createView();
        return h;
    }

    void select(const QList<SAbstractComponent *> &elements, S3DScene *at = nullptr)
    {
        S3DScene *on = at ? at : scene.data();
        // Drops the earlier selection first, since a paste leaves its new elements selected and
        // they would otherwise join the next copy. An empty list therefore simply deselects.
        on->clearAllSelections();
        for (SAbstractComponent *element : elements)
            on->selectComponent(element);
    }

    // Finds what a paste created by comparing pointers with a set from deviceSet() taken
    // beforehand. The result follows the order of the scenario's node list.
    QList<SNode3D *> devicesNotIn(const QSet<SNode3D *> &before) const
    {
        QList<SNode3D *> out;
        for (SNode3D *node : s->nodes())
            if (!before.contains(node))
                out.append(node);
        return out;
    }
    QSet<SNode3D *> deviceSet() const { return QSet<SNode3D *>(s->nodes().begin(), s->nodes().end()); }
};

int countOfKind(const QList<SAbstractComponent *> &list, SComponentKind kind)
{
    // The cast matches the int columns and literals the counts are compared with, because QCOMPARE
    // wants both sides to have the same type.
    return int(std::count_if(list.begin(), list.end(), [kind](SAbstractComponent *c) { return c->type() == kind; }));
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as around each plain test, so a
// row starts with a new scenario, an empty clipboard and no recorded boxes.
class TestClipboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void copyTakes_data();
    void copyTakes();
    void applicationRules_data();
    void applicationRules();
    void copyKeepsIdsAndModifiedFlag();
    void commandsOutsideDesignDoNothing_data();
    void commandsOutsideDesignDoNothing();
    void emptyCutKeepsClipboardEmptyCopyPastesNothing();
    void cutRemovesWhatItCopied();
    void hierarchyComesWithContentAndLeavingLinks();
    void constrainedSceneMarksHierarchies();

    void pastePlacesTheBlock_data();
    void pastePlacesTheBlock();
    void canvasWarningFollowsCoordinateSystem_data();
    void canvasWarningFollowsCoordinateSystem();
    void pasteRebuildsWithFreshIdsAndSelectsThem();
    void twoPastesAreIndependent();
    void differentCoordinateSystemIsRefused();
    void tooLargeHierarchyIsLeftOutWithItsContent();
    void switchPasteWarns();
    void waypointsAndWeatherMoveWithTheBlock();
    void pasteIntoAnotherHierarchy();

    void copiesOutliveTheirScenario();
    void pasteThenCloseTargetLeavesClipboardClean();

private:
    Sheet m_sheet;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestClipboard::initTestCase()
{
    // Static so that the temporary home lives until the process ends rather than until this
    // function returns. It and KELIO_HOME are set up before the application instance is asked for.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
}

void TestClipboard::init()
{
    // The recorder exists before the scenario is opened, so box counts in the tests run from the
    // very start of the test.
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    // The member still holds pointers into the previous test's scenario, which cleanup() closed; a
    // blank Sheet replaces them and releases the old window.
    m_sheet = Sheet();
    m_sheet.open();
}

void TestClipboard::cleanup()
{
    // Without this the next test would find the last test's copies. The recorder goes last, so a
    // box raised while the scenarios close is still caught.
    app()->clearClipboard();
    KelioTest::closeAll();
    m_boxes.reset();
}

// Which links and applications a selection takes along.
void TestClipboard::copyTakes_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<int>("devices");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("applications");

    // Choosing both ends does not bring their link; among loose devices the link has to be
    // selected too. Content of a copied hierarchy is treated differently, see
    // hierarchyComesWithContentAndLeavingLinks().
    QTest::newRow("two devices, no link selected") << QStringList{"a", "b"} << 2 << 0 << 0;
    QTest::newRow("two devices and their link") << QStringList{"a", "b", "ab"} << 2 << 1 << 0;
    // A selected link is dropped when one of its ends stays behind, since the copy would have
    // nothing to join.
    QTest::newRow("link with one end") << QStringList{"a", "ab"} << 1 << 0 << 0;
    QTest::newRow("devices and application") << QStringList{"a", "b", "app"} << 2 << 0 << 1;
    QTest::newRow("everything") << QStringList{"a", "b", "c", "ab", "app"} << 3 << 1 << 1;
    QTest::newRow("nothing") << QStringList{} << 0 << 0 << 0;
}

// The canvas holds the same five elements for each row, and only the selection differs, so an
// extra count would mean that something unselected was taken.
void TestClipboard::copyTakes()
{
    QFETCH(QStringList, selected);
    QFETCH(int, devices);
    QFETCH(int, links);
    QFETCH(int, applications);
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    SNode3D *b = w.device(50, 0);
    SNode3D *c = w.device(0, 50);
    // The names here must match those in the data rows; an unknown name would look up a null
    // pointer and put it in the selection.
    QHash<QString, SAbstractComponent *> named{{"a", a}, {"b", b}, {"c", c}};
    named.insert("ab", w.link(a, b));
    named.insert("app", w.application(a, b));
    QList<SAbstractComponent *> picked;
    for (const QString &name : selected)
        picked.append(named.value(name));
    w.select(picked);
    w.scene->slotCopy();

    // The clipboard is split in two: this list has the scenario level, hierarchies and devices,
    // while links and applications are in clipboardComponents(). Both are references and show the
    // clipboard as it is now.
    const QList<SAbstractComponent *> &elements = app()->clipboardHierarchies();
    const QList<SAbstractComponent *> &connections = app()->clipboardComponents();
    QCOMPARE(countOfKind(elements, SComponentKind::Device), devices);
    // One scenario-level entry is expected whatever was selected, so the row that selects nothing
    // still finds a list with one element in it.
    QCOMPARE(countOfKind(elements, SComponentKind::ScenarioLevel), 1);
    QCOMPARE(countOfKind(connections, SComponentKind::Link), links);
    QCOMPARE(countOfKind(connections, SComponentKind::Application), applications);
    QCOMPARE(app()->clipboardNodesById().size(), devices);
    // The copies join the copies, never the originals.
    for (SAbstractComponent *connection : connections) {
        auto *link = qobject_cast<SAbstractLink *>(connection);
        // Contains compares pointers, and the list holds copies, so an end that still pointed at
        // an original device would fail here.
        QVERIFY(elements.contains(link->source()));
        QVERIFY(elements.contains(link->destination()));
        QCOMPARE(link->hierarchy(), nullptr);
    }
    for (SAbstractComponent *element : elements)
        if (element->type() != SComponentKind::ScenarioLevel)
            QCOMPARE(element->hierarchy(), nullptr);
}

// The six rules that decide whether an application is copied.
void TestClipboard::applicationRules_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sourceCopied");
    QTest::addColumn<bool>("destinationCopied");
    QTest::addColumn<bool>("copied");

    // The two flags say which devices join the selection; the application itself is selected in
    // each row.
    QTest::newRow("plain, both ends") << "pair" << "" << true << true << true;
    QTest::newRow("plain, source only") << "pair" << "" << true << false << false;
    QTest::newRow("plain, destination only") << "pair" << "" << false << true << false;
    // A group application has no destination, so its source alone decides.
    QTest::newRow("group, source") << "group" << "" << true << false << true;
    QTest::newRow("group, nothing") << "group" << "" << false << false << false;
    // Both flags are set, but there is only one device to select, the one at both ends.
    QTest::newRow("loopback, its end") << "loop" << "" << true << true << true;
    // The application runs from the first device to itself, so the destination flag here stands
    // for the unrelated second device, whose selection must not bring the loopback along.
    QTest::newRow("loopback, other device") << "loop" << "" << false << true << false;
    // The ends are the same as in the plain pair; only the kind text differs. With it the source
    // suffices, where a plain application needs both ends.
    QTest::newRow("dynamic, source") << "dynamic" << "Dynamic Address Applications" << true << false << true;
    QTest::newRow("dynamic, destination only") << "dynamic" << "Dynamic Address Applications" << false << true
                                               << false;
}

void TestClipboard::applicationRules()
{
    QFETCH(QString, shape);
    QFETCH(QString, kind);
    QFETCH(bool, sourceCopied);
    QFETCH(bool, destinationCopied);
    QFETCH(bool, copied);
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    SNode3D *b = w.device(50, 0);
    SApplicationLink *application = nullptr;
    if (shape == QLatin1String("pair"))
        application = w.application(a, b);
    else if (shape == QLatin1String("group"))
        application = w.application(a, nullptr);
    else if (shape == QLatin1String("loop"))
        application = w.application(a, a);
    else
        application = w.application(a, b, kind);
    // Replaces the generated app-0, so the check at the end proves that the copy carries over the
    // name the original had.
    application->setName(QStringLiteral("kept-name"));
    QList<SAbstractComponent *> picked{application};
    if (sourceCopied)
        picked.append(a);
    // For a loopback the second device is added only when the source is not copied. With both
    // flags set just the first device is picked; with false and true just the second, and the
    // application must stay out.
    if (destinationCopied && shape != QLatin1String("loop"))
        picked.append(b);
    if (destinationCopied && shape == QLatin1String("loop") && !sourceCopied)
        picked.append(b);
    w.select(picked);
    w.scene->slotCopy();

    const QList<SAbstractComponent *> &connections = app()->clipboardComponents();
    QCOMPARE(countOfKind(connections, SComponentKind::Application), copied ? 1 : 0);
    if (copied)
        QCOMPARE(connections.first()->name(), QStringLiteral("kept-name"));
}

void TestClipboard::copyKeepsIdsAndModifiedFlag()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    SNode3D *b = w.device(50, 0);
    // Both values are tried, because a copy that always set the flag or always cleared it would
    // pass with one of them.
    for (bool modified : {false, true}) {
        w.s->setModified(modified);
        w.select({a, b});
        w.scene->slotCopy();
        QCOMPARE(w.s->isModified(), modified);
        // Copies are stored under the id of their original and keep it; new ids are given only on
        // pasting, as pasteRebuildsWithFreshIdsAndSelectsThem() checks.
        QCOMPARE(app()->clipboardNodesById().value(a->id())->name(), a->name());
        QCOMPARE(app()->clipboardNodesById().value(b->id())->id(), b->id());
        QVERIFY(!app()->isCutInProgress());
    }
    QCOMPARE(w.s->nodes().size(), 2);
}

void TestClipboard::commandsOutsideDesignDoNothing_data()
{
    QTest::addColumn<int>("runState");
    QTest::newRow("running") << 2;
    QTest::newRow("playback") << 3;
    QTest::newRow("run ended") << 5;
}

void TestClipboard::commandsOutsideDesignDoNothing()
{
    QFETCH(int, runState);
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    w.select({a});
    // This copy is made while editing is still allowed, so there is something in the clipboard
    // that the later commands could replace or paste.
    w.scene->slotCopy();
    // A copy of the list, not a reference. It keeps the old element pointers, so a clipboard
    // refilled with equal but newly made copies would still compare as different.
    const QList<SAbstractComponent *> held = app()->clipboardHierarchies();
    w.s->guiStates()->setRunState(runState);
    w.scene->slotCopy();
    w.scene->slotCut();
    w.scene->slotPaste();
    QCOMPARE(app()->clipboardHierarchies(), held);
    QCOMPARE(w.s->nodes().size(), 1);
    QVERIFY(!app()->isPasteInProgress());
}

// An empty selection means different things to the two commands: cut leaves the clipboard as it
// was, while copy replaces it with the bare scenario level.
void TestClipboard::emptyCutKeepsClipboardEmptyCopyPastesNothing()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    w.select({a});
    w.scene->slotCopy();
    const QList<SAbstractComponent *> held = app()->clipboardHierarchies();
    w.select({});
    w.scene->slotCut();
    QCOMPARE(app()->clipboardHierarchies(), held);
    QCOMPARE(w.s->nodes().size(), 1);

    w.scene->slotCopy();
    QCOMPARE(app()->clipboardHierarchies().size(), 1);
    QCOMPARE(app()->clipboardHierarchies().first()->type(), SComponentKind::ScenarioLevel);
    // Something is selected on purpose, so that the last check can show that pasting nothing still
    // clears the selection.
    w.select({a});
    w.scene->slotPaste();
    QCOMPARE(w.s->nodes().size(), 1);
    QVERIFY(w.scene->selectedComponentList().isEmpty());
}

void TestClipboard::cutRemovesWhatItCopied()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    SNode3D *b = w.device(50, 0);
    SLink3D *ab = w.link(a, b);
    w.select({a, b, ab});
    // Read before the cut, because the device leaves the scenario with it and the pointer should
    // not be followed afterwards.
    const int idA = a->id();
    w.scene->slotCut();
    QVERIFY(w.s->nodes().isEmpty());
    QVERIFY(w.s->links().isEmpty());
    // The copy remains under the old id although the original is gone.
    QCOMPARE(app()->clipboardNodesById().value(idA)->id(), idA);
    QCOMPARE(countOfKind(app()->clipboardComponents(), SComponentKind::Link), 1);
    w.scene->slotPaste();
    QCOMPARE(w.s->nodes().size(), 2);
    QCOMPARE(w.s->links().size(), 1);
}

// A hierarchy brings what it holds; a link from a device outside to one
// inside comes along when both ends are copied, and a link between two
// levels of the hierarchy is not copied twice.
void TestClipboard::hierarchyComesWithContentAndLeavingLinks()
{
    Sheet &w = m_sheet;
    SHierarchy *outer = w.hierarchy(-40, 0, 80);
    // Placed directly, because the Sheet helper puts hierarchies on the root canvas only.
    SHierarchy *inner = outer->scene()->placeHierarchy(10, 0, 0);
    // Its region lies inside the outer one's, (20, 60) to (100, 140).
    inner->setBounds(50, 90, 20, 20);
    inner->createView();
    SNode3D *inOuter = w.device(-10, 0, outer);
    SNode3D *inInner = w.device(0, 0, inner);
    SNode3D *outside = w.device(60, 0);
    // Both ends lie below the root, so the link is shown on the outer hierarchy's canvas.
    w.link(inOuter, inInner, outer->scene());
    w.link(outside, inOuter);
    // The third link leads to a device that is not selected. It is the one that must stay behind,
    // hence two links in the clipboard and not three.
    w.link(outside, w.device(70, 40));

    w.select({outer, outside});
    w.scene->slotCopy();
    const QList<SAbstractComponent *> &elements = app()->clipboardHierarchies();
    QCOMPARE(countOfKind(elements, SComponentKind::Hierarchy), 2);
    QCOMPARE(countOfKind(elements, SComponentKind::Device), 3);
    QCOMPARE(countOfKind(app()->clipboardComponents(), SComponentKind::Link), 2);
    // Copied hierarchies belong to no scenario, so they do not depend on the one they came from
    // staying open.
    for (SAbstractComponent *element : elements)
        if (auto *h = qobject_cast<SHierarchy *>(element))
            QCOMPARE(h->scenario(), nullptr);

    const QSet<SNode3D *> before = w.deviceSet();
    const qsizetype links = w.s->links().size();
    w.scene->setPasteAtPosition(true, SVector3(0, -50, 0));
    w.scene->slotPaste();
    QCOMPARE(w.devicesNotIn(before).size(), 3);
    QCOMPARE(w.s->links().size(), links + 2);
    // The root, the two originals and the two pasted ones.
    QCOMPARE(w.s->hierarchies().size(), 5);
    // The inner device sits in the new inner hierarchy, inside the new outer.
    int atRoot = 0;
    // One new device must be at the root, one in the new outer hierarchy and one in the new inner
    // one. The last is recognised by a parent that is not the root, and that parent has to be the
    // new outer hierarchy, directly under the root.
    for (SNode3D *node : w.devicesNotIn(before)) {
        SHierarchy *h = node->hierarchy();
        QVERIFY(h != inner && h != outer);
        if (h == w.root) {
            ++atRoot;
        } else if (h->parentHierarchy() != w.root) {
            QVERIFY(h->parentHierarchy()->parentHierarchy() == w.root);
            QVERIFY(h->parentHierarchy() != outer);
        }
    }
    QCOMPARE(atRoot, 1);
    QCOMPARE(m_boxes->boxes().size(), 0);
}

void TestClipboard::constrainedSceneMarksHierarchies()
{
    Sheet &w = m_sheet;
    SHierarchy *constrained = w.hierarchy(0, 0, 120);
    // This variable is what makes the hierarchy constrained.
    constrained->setVariable(new SModVariableEntry(QStringLiteral("CONSTRAINED"), QStringLiteral("True"), 0));
    QVERIFY(constrained->isConstrained());
    if (!constrained->scene())
        constrained->createView();
    SHierarchy *nested = constrained->scene()->placeHierarchy(0, 0, 0);
    QVERIFY(nested);
    // The mark depends on the canvas copied from, not on the hierarchy picked. The first round
    // copies the constrained hierarchy itself from the root canvas and expects no mark; the second
    // copies an ordinary one from inside it and expects YES.
    for (bool fromConstrained : {false, true}) {
        S3DScene *at = fromConstrained ? constrained->scene() : w.scene.data();
        SHierarchy *picked = fromConstrained ? nested : constrained;
        w.select({picked}, at);
        at->slotCopy();
        auto *copy = qobject_cast<SHierarchy *>(app()->clipboardHierarchies().at(0));
        QVERIFY(copy);
        QString mark;
        QCOMPARE(copy->getVariable(QStringLiteral("DUMMY-COPIED-FROM-CONSTRAINED-HIERARCHY"), 0, mark),
                 fromConstrained);
        if (fromConstrained)
            QCOMPARE(mark, QStringLiteral("YES"));
    }
}

// Where the block of two devices 40 apart lands, and what the log says.
void TestClipboard::pastePlacesTheBlock_data()
{
    QTest::addColumn<bool>("atPosition");
    QTest::addColumn<SVector3>("position");
    QTest::addColumn<SVector3>("left");
    QTest::addColumn<bool>("warned");

    // The devices sit at x 10 and 50, y 10, so the block's centre is (30, 10). Moving that to (0,
    // 0) puts the left device at (-20, 0).
    QTest::newRow("edit menu centres on the canvas") << false << SVector3() << SVector3(-20, 0, 0) << false;
    QTest::newRow("menu position") << true << SVector3(30, 40, 0) << SVector3(10, 40, 0) << false;
    // Sticking out at the lower left: pushed onto the lower-left corner.
    QTest::newRow("lower-left corner") << true << SVector3(-95, -95, 0) << SVector3(-100, -100, 0) << true;
    // Centred on (95, 95) the block would span x 75 to 115, past the edge at 100. It is moved
    // until its right end is at 100, so the left device lands at 60. It goes onto the corner in
    // both directions: y becomes 100 although 95 was still inside.
    QTest::newRow("upper-right corner") << true << SVector3(95, 95, 0) << SVector3(60, 100, 0) << true;
}

void TestClipboard::pastePlacesTheBlock()
{
    QFETCH(bool, atPosition);
    QFETCH(SVector3, position);
    QFETCH(SVector3, left);
    QFETCH(bool, warned);
    Sheet &w = m_sheet;
    SNode3D *a = w.device(10, 10);
    SNode3D *b = w.device(50, 10);
    w.select({a, b});
    w.scene->slotCopy();
    w.scene->setPasteAtPosition(atPosition, position);
    const QSet<SNode3D *> before = w.deviceSet();
    const qsizetype logged = logSize();
    w.scene->slotPaste();
    // The position serves one paste only; a later one without a new position is centred again.
    QVERIFY(!w.scene->isPasteAtPosition());
    QList<SNode3D *> made = w.devicesNotIn(before);
    QCOMPARE(made.size(), 2);
    // Sorted by x so that the first is the left device, whatever order the paste created them in.
    std::sort(made.begin(), made.end(), [](SNode3D *p, SNode3D *q) { return p->displayPosition().x < q->displayPosition().x; });
    QCOMPARE(made.at(0)->displayPosition(), left);
    // The block moves as a whole, so the distance survives even when it is pushed back from an
    // edge.
    QCOMPARE(made.at(1)->displayPosition().x - made.at(0)->displayPosition().x, 40.0);
    const QStringList log = logSince(logged);
    // Contains looks for an entry equal to the entire text, so the wording has to match letter for
    // letter.
    QCOMPARE(log.contains(QStringLiteral(
                 "Warning: Some of the nodes may placed out the canvas bound, user needs to set their position "
                 "manually, otherwise the scenario may executes with errors.")),
             warned);
}

// A block far off the canvas: the warning each coordinate system gives,
// and none where the canvas is not tested.
void TestClipboard::canvasWarningFollowsCoordinateSystem_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("warning");
    QTest::newRow("cartesian") << 0
                               << "Warning: Some of the nodes may placed out the canvas bound, user needs to set "
                                  "their position manually, otherwise the scenario may executes with errors.";
    // The wording differs slightly from the cartesian one, so the two texts cannot be merged into
    // one constant.
    QTest::newRow("latitude and longitude")
        << 1
        << "Warning: Some of the nodes may placed outside the canvas bounding, user needs to set their position "
           "manually, otherwise the scenario may executes with errors.";
    QTest::newRow("other") << 2 << "";
}

void TestClipboard::canvasWarningFollowsCoordinateSystem()
{
    QFETCH(int, system);
    QFETCH(QString, warning);
    Sheet &w = m_sheet;
    SNode3D *a = w.device(10, 10);
    w.select({a});
    w.scene->slotCopy();
    // Changed after the copy and directly in the settings. The paste still goes through, unlike in
    // differentCoordinateSystemIsRefused(), where the COORDINATE-SYSTEM variable is set.
    w.s->configGlobal()->settings()->coordinateSystem = system;
    w.scene->setPasteAtPosition(true, SVector3(1e6, 1e6, 0));
    const qsizetype logged = logSize();
    w.scene->slotPaste();
    // The warning does not stop the paste: the device is added in each of the three systems.
    QCOMPARE(w.s->nodes().size(), 2);
    // Keeps only the entries that mention the canvas, so other messages logged by the paste do not
    // matter.
    QStringList warnings = logSince(logged).filter(QStringLiteral("canvas"));
    QCOMPARE(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
}

void TestClipboard::pasteRebuildsWithFreshIdsAndSelectsThem()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    SNode3D *b = w.device(50, 0);
    SLink3D *ab = w.link(a, b);
    SApplicationLink *application = w.application(a, b);
    SApplicationLink *group = w.application(a, nullptr);
    w.select({a, b, ab, application, group});
    w.scene->slotCopy();
    const QSet<SNode3D *> before = w.deviceSet();
    // Attached after the copy, so it records only what the paste emits.
    QSignalSpy selection(w.scene.data(), &S3DScene::signalSelectionChanged);
    // Building the elements may have set the flag already; clearing it ties the later check to the
    // paste.
    w.s->setModified(false);
    w.scene->slotPaste();
    const QList<SNode3D *> made = w.devicesNotIn(before);
    QCOMPARE(made.size(), 2);
    // The set grows inside the loop, so the new ids must differ from the originals and from each
    // other.
    QSet<int> ids{a->id(), b->id()};
    for (SNode3D *node : made) {
        QVERIFY(!ids.contains(node->id()));
        ids.insert(node->id());
        QCOMPARE(node->hierarchy(), w.root);
    }
    QVERIFY(made.at(0)->name() != a->name());
    QCOMPARE(w.s->links().size(), 2);
    SLink3D *newLink = w.s->links().last();
    QVERIFY(made.contains(newLink->source()) && made.contains(newLink->destination()));
    QVERIFY(newLink->linkAddress() != ab->linkAddress());
    // Two originals and two copies. The group application is pasted too, though it has no
    // destination to join.
    QCOMPARE(w.s->applicationLinks().size(), 4);
    // Applications keep their names when pasted, whereas a pasted device gets a new one.
    QCOMPARE(w.s->applicationLinks().last()->name(), group->name());
    QList<SAbstractComponent *> selected = w.scene->selectedComponentList();
    for (SNode3D *node : made)
        QVERIFY(selected.contains(node));
    QVERIFY(!selected.contains(a));
    QVERIFY(!selection.isEmpty());
    QCOMPARE(selection.last().at(0).toBool(), true);
    QVERIFY(w.s->isModified());
    QVERIFY(!app()->isPasteInProgress());
}

void TestClipboard::twoPastesAreIndependent()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    SNode3D *b = w.device(50, 0);
    w.select({a, b, w.link(a, b)});
    w.scene->slotCopy();
    QSet<SNode3D *> before = w.deviceSet();
    w.scene->slotPaste();
    const QList<SNode3D *> first = w.devicesNotIn(before);
    // Taken again, so that the second list holds only what the second paste made.
    before = w.deviceSet();
    w.scene->slotPaste();
    const QList<SNode3D *> second = w.devicesNotIn(before);
    QCOMPARE(first.size(), 2);
    QCOMPARE(second.size(), 2);
    QCOMPARE(w.s->links().size(), 3);
    for (int i = 0; i < 2; ++i) {
        QVERIFY(first.at(i)->id() != second.at(i)->id());
        // Both pastes are centred on the canvas, so the second block lies exactly on the first
        // with no offset.
        QCOMPARE(first.at(i)->displayPosition(), second.at(i)->displayPosition());
    }
    // Deleting the first set leaves the second whole.
    w.select({first.at(0), first.at(1)});
    // Of six devices two go, and of three links one: the link between the deleted devices
    // disappears with them although it was not selected.
    w.scene->slotDelete();
    QCOMPARE(w.s->nodes().size(), 4);
    QCOMPARE(w.s->links().size(), 2);
}

void TestClipboard::differentCoordinateSystemIsRefused()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-50, 0);
    w.select({a});
    w.scene->slotCopy();
    // A second scenario opened while the first is still there, so only the coordinate system
    // stands in the way of the paste.
    Sheet other;
    other.open();
    other.s->configGlobal()->setVariable(
        new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("LATLONALT"), 0));
    const qsizetype logged = logSize();
    // Compared after the refusal to show that the paste stopped before adding even a hierarchy.
    const qsizetype hierarchies = other.s->hierarchies().size();
    other.scene->slotPaste();
    const QString text = QStringLiteral("Error: Coordinate system for current scenario is different from what "
                                        "pasting components has. Cannot continue with paste operation.");
    QVERIFY(other.s->nodes().isEmpty());
    QCOMPARE(other.s->hierarchies().size(), hierarchies);
    // Comparing the whole list means this error is the only entry logged; the message box then
    // repeats the same text.
    QCOMPARE(logSince(logged), QStringList{text});
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(m_boxes->boxes().first().text, text);
    QVERIFY(!app()->isPasteInProgress());

    // Same system written differently: pasted.
    other.s->configGlobal()->setVariable(
        new SModVariableEntry(QStringLiteral("COORDINATE-SYSTEM"), QStringLiteral("cartesian"), 0));
    // No new copy is made, so this also shows that the refused paste left the clipboard filled.
    other.scene->slotPaste();
    QCOMPARE(other.s->nodes().size(), 1);
}

void TestClipboard::tooLargeHierarchyIsLeftOutWithItsContent()
{
    Sheet &w = m_sheet;
    SHierarchy *big = w.hierarchy(-40, 0, 80);
    SHierarchy *small = w.hierarchy(50, 50, 20);
    w.device(0, 0, big);
    w.device(0, 0, small);
    SNode3D *loose = w.device(60, -60);
    w.select({big, small, loose});
    w.scene->slotCopy();

    Sheet target;
    target.open();
    // The small hierarchy's region (140, 140) to (160, 160) lies in it, the
    // big one's (20, 60) to (100, 140) does not.
    target.root->setBounds(100, 100, 100, 100);
    target.scene->slotPaste();
    // One box for the one hierarchy that does not fit. The paste then goes on with the rest, so
    // the refusal affects only that hierarchy and the device in it.
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text,
             QStringLiteral("Cannot paste the hierarchy. Use hierarchy with smaller boudary dimensions"));
    // The small hierarchy and its device, and the loose device: in.
    QCOMPARE(target.s->hierarchies().size(), 2);
    QCOMPARE(target.s->nodes().size(), 2);
}

void TestClipboard::switchPasteWarns()
{
    Sheet &w = m_sheet;
    SNode3D *sw = w.scene->placeSwitch(0, 0, 0, false, -1);
    w.select({sw});
    w.scene->slotCopy();
    // Noted after the copy, so the warning has to come from the paste.
    const qsizetype logged = logSize();
    w.scene->slotPaste();
    QCOMPARE(w.s->switches().size(), 2);
    SSwitch3D *made = w.s->switches().last();
    QVERIFY(made->id() != sw->id());
    // The warning names the id of the new switch, not that of the one copied.
    QVERIFY(logSince(logged).contains(
        QStringLiteral("Warning: GUI does not pasted the VLAN and switch port specific configuration for Switch [%1]. "
                       "If this switch contains some scenario dependent configuration, user needs to configure this "
                       "manually, otherwise the scenario may execute with errors.")
            .arg(made->id())));
}

void TestClipboard::waypointsAndWeatherMoveWithTheBlock()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(20, 0);
    auto *waypoint = new SWayPoint();
    // Display coordinates count from a hierarchy's canvas, so the waypoint gets its hierarchy
    // before its display position.
    waypoint->setHierarchy(w.root);
    a->addWaypoint(waypoint);
    // The waypoint belongs to the block's extent. Without it the block would reach only from x -40
    // to 20, its centre would be at -10 and everything would land 10 further right.
    waypoint->setDisplayPosition(40, 0, 0);
    auto *pattern = new SWeather3D(w.root);
    for (const SVector3 &corner : {SVector3(-40, -10, 0), SVector3(-20, -10, 0), SVector3(-30, 10, 0)})
        pattern->addPoint(corner.x, corner.y, corner.z);
    w.s->addWeather(pattern);
    w.scene->addWeatherObject(pattern);
    w.select({a, pattern});
    w.scene->slotCopy();
    w.scene->setPasteAtPosition(true, SVector3(0, 50, 0));
    w.scene->slotPaste();
    // Block x from -40 to 40, y from -10 to 10: moved by (0, 50).
    SNode3D *made = w.s->nodes().last();
    // Drops the height, so only the place on the canvas is compared.
    auto flat = [](const SVector3 &p) { return QPointF(p.x, p.y); };
    QCOMPARE(flat(made->displayPosition()), QPointF(20, 50));
    QCOMPARE(made->waypoints().size(), 1);
    QCOMPARE(flat(made->waypoints().first()->displayPosition()), QPointF(40, 50));
    QCOMPARE(w.s->weatherPatterns().size(), 2);
    SWeather3D *copy = w.s->weatherPatterns().last();
    // The first corner (-40, -10) moved by (0, 50).
    QCOMPARE(flat(copy->points().first()), QPointF(-40, 40));
}

void TestClipboard::pasteIntoAnotherHierarchy()
{
    Sheet &w = m_sheet;
    SNode3D *a = w.device(-10, 0);
    SNode3D *b = w.device(10, 0);
    w.select({a, b, w.link(a, b)});
    w.scene->slotCopy();
    // Made after the copy, so it is not part of the clipboard. Its region is 60 wide and the block
    // 20, so the block fits.
    SHierarchy *nested = w.hierarchy(50, 50, 60);
    // The paste goes to the canvas whose slot is called, not to the one copied from.
    nested->scene()->slotPaste();
    int inside = 0;
    for (SNode3D *node : w.s->nodes())
        inside += node->hierarchy() == nested;
    QCOMPARE(inside, 2);
    QCOMPARE(w.s->links().size(), 2);
}

// Copy, close the scenario copied from, paste into another: nothing of the
// closed scenario is reached.
void TestClipboard::copiesOutliveTheirScenario()
{
    Sheet &w = m_sheet;
    SHierarchy *h = w.hierarchy(-40, 0, 60);
    SNode3D *inside = w.device(0, 0, h);
    SNode3D *a = w.device(40, 0);
    // Not selected below, yet it is expected in the target: one end is the selected device and the
    // other lies in the selected hierarchy.
    w.link(a, inside);
    SApplicationLink *application = w.application(a, nullptr);
    auto *note = new SAnnotation(w.root);
    w.s->addAnnotation(note);
    w.scene->addAnnotationObject(note);
    w.select({h, a, application, note});
    w.scene->slotCopy();
    app()->removeScenario(w.s);
    // The local reference is this same member, so it is blank from here on, and the element
    // pointers above must not be used any more.
    m_sheet = Sheet();

    Sheet target;
    target.open();
    target.scene->slotPaste();
    QCOMPARE(target.s->nodes().size(), 2);
    QCOMPARE(target.s->links().size(), 1);
    QCOMPARE(target.s->hierarchies().size(), 2);
    QCOMPARE(target.s->annotations().size(), 1);
    // Pasting does not use up the clipboard, so a second paste adds the same two devices again.
    target.scene->slotPaste();
    QCOMPARE(target.s->nodes().size(), 4);
}

// Paste, copy the pasted elements, close the target: the clipboard's
// templates point at nothing of it, and paste again elsewhere.
void TestClipboard::pasteThenCloseTargetLeavesClipboardClean()
{
    Sheet &w = m_sheet;
    SHierarchy *h = w.hierarchy(-40, 0, 60);
    w.device(0, 0, h);
    SNode3D *a = w.device(40, 0);
    w.select({h, a});
    w.scene->slotCopy();
    Sheet target;
    target.open();
    target.scene->slotPaste();
    // After a paste the clipboard must still hold its own elements. A copied device may have a
    // hierarchy, but then it has to be a clipboard hierarchy, recognisable by having no scenario.
    for (SAbstractComponent *element : app()->clipboardHierarchies()) {
        if (element->type() == SComponentKind::ScenarioLevel)
            continue;
        if (auto *template_ = qobject_cast<SHierarchy *>(element))
            QCOMPARE(template_->scenario(), nullptr);
        if (element->hierarchy())
            QCOMPARE(element->hierarchy()->scenario(), nullptr);
    }
    // No selection is made here: the paste left its new elements selected, and those are what gets
    // copied.
    target.scene->slotCopy();
    app()->removeScenario(target.s);
    Sheet third;
    third.open();
    // The scenario the clipboard was last filled from is already closed, so the paste has only the
    // clipboard's own copies to work with.
    third.scene->slotPaste();
    QCOMPARE(third.s->nodes().size(), 2);
    QCOMPARE(third.s->hierarchies().size(), 2);
}

// The class with Q_OBJECT is declared in a source file rather than a header, so its moc output has
// to be included here, after the declaration.
QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"

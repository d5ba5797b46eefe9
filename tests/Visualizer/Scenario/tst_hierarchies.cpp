// Hierarchies: parameters and their validation, moves with members, AS
// numbers, the platform library, hierarchy models and copies for the
// clipboard.

#include "support/TestSupport.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SPlatformLibrary.h"

#include <QDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {
// String literal concatenation joins the build's data directory macro to the path at compile time.
// The tests use it both as KELIO_HOME and to name files they expect in the library's log messages.
const QString kHierarchyData = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/hierarchies");

// Opens a scenario in the running application for the life of the object and takes it out again at
// the end. Other objects that touch the scenario, such as CutScope, are declared after it in a
// test, so they are destroyed first, while the scenario still exists.
struct OpenScenario
{
    OpenScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        // The scenario must be registered before it can be made current, because its index is
        // looked up in the application's own list.
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
    }
    ~OpenScenario()
    {
        // The pointer is null if the scenario was deleted during the test, and then there is
        // nothing left to remove.
        if (scenario)
            SVisualizerApp::instance()->removeScenario(scenario);
    }
    SHierarchy *root() const { return scenario->rootHierarchy(); }
    // Makes a hierarchy under `parent` with a region given in scenario coordinates as x, y, width
    // and height. The region is written before the hierarchy is added to the scenario. The tests
    // keep the returned pointer but do not delete it.
    SHierarchy *child(SHierarchy *parent, const QRectF &bounds, const QString &model = QStringLiteral("Hierarchy"))
    {
        auto *h = new SHierarchy(-1, scenario, parent, nullptr, &model);
        h->writeBoundsVariables(bounds.x(), bounds.y(), bounds.width(), bounds.height());
        scenario->addHierarchy(h);
        return h;
    }
    // Places the platform called `name` directly under the root. Unlike child() it writes no
    // bounds, so the region is the one that construction gives it.
    SHierarchy *model(const QString &name)
    {
        auto *h = new SHierarchy(-1, scenario, root(), nullptr, &name);
        scenario->addHierarchy(h);
        return h;
    }
    // A QPointer clears itself when the scenario is deleted, which the destructor relies on.
    QPointer<S3DVisualizerScenario> scenario;
};

// Reads instance 0 of a variable as text. Whether the lookup succeeded is not passed on, so tests
// that must tell a missing keyword from an empty text ask hasVariable() instead.
QString value(const SModVariables *element, const QString &keyword)
{
    QString v;
    element->getVariable(keyword, 0, v);
    return v;
}

// Stores the text as instance 0 through setVariable(), so the element reacts to the change as well
// as keeping the text. Checks of what gets refused call validateVariable() directly, since its
// result is what they compare.
void set(SModVariables *element, const QString &keyword, const QString &text)
{
    element->setVariable(new SModVariableEntry(keyword, text, 0));
}

// Filters a scenario list down to the direct members of `h`, keeping their order and their static
// type. The hierarchy pointers are compared, so elements of nested hierarchies are left out: a
// platform holding a squad does not count the squad's devices.
template <typename T>
QList<T *> membersOf(const S3DVisualizerScenario *scenario, const QList<T *> &all, SHierarchy *h)
{
    QList<T *> out;
    for (T *element : all)
        if (element->hierarchy() == h)
            out.append(element);
    return out;
}

// Returns the messages logged since `from`, a value of logSize() taken before the step under test.
// The log is shared by the tests of this run, so comparing it whole would pick up messages from
// earlier ones.
QStringList newLog(qsizetype from)
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().mid(from);
}

qsizetype logSize()
{
    return SVisualizerApp::instance()->gui()->errorLogMessages().size();
}

// A cut in progress for the life of the object; the clipboard it fills is
// emptied when it ends, the copied hierarchy last.
struct CutScope
{
    // With `cut` false the object gives the same clean-up for a plain copy, in which the copied
    // hierarchy gets a new id instead of keeping the original's.
    explicit CutScope(bool cut = true) { app()->setCutInProgress(cut); }
    // The order matters: the flag goes down first, the annotations are then taken out and deleted,
    // and the rest is cleared after that.
    ~CutScope()
    {
        app()->setCutInProgress(false);
        // The annotations are the only copies the clipboard does not delete.
        QList<SAbstractComponent *> notes;
        // The accessor returns the application's own list by reference, so removeIf() edits the
        // real clipboard. The lambda moves each annotation to `notes` as it leaves, which keeps
        // its pointer for deletion.
        app()->clipboardHierarchies().removeIf([&notes](SAbstractComponent *c) {
            if (c->type() != SComponentKind::Annotation)
                return false;
            notes.append(c);
            return true;
        });
        // Deleted once they are off the clipboard, so that clearClipboard() does not meet pointers
        // to freed objects.
        qDeleteAll(notes);
        app()->clearClipboard();
        // These maps hold plain pointers to the copies by id. Left filled, they could hand a later
        // test a pointer to a copy that is gone.
        app()->clipboardNodesById().clear();
        app()->clipboardSubnetsById().clear();
    }
    // The copy goes onto the clipboard as the scene's copy puts it there.
    SHierarchy *copy(const SHierarchy *original)
    {
        // During a cut the copy constructor itself puts the copies of the members on the
        // clipboard. Appending the hierarchy afterwards is what makes it the last entry, which the
        // cut tests check.
        auto *copy = new SHierarchy(*original);
        app()->clipboardHierarchies().append(copy);
        return copy;
    }
    static SVisualizerApp *app() { return SVisualizerApp::instance(); }
    // Both accessors return references to the live lists, so a test sees the clipboard as it is
    // now and not as it was when the scope began.
    QList<SAbstractComponent *> &hierarchies() const { return app()->clipboardHierarchies(); }
    QList<SAbstractComponent *> &components() const { return app()->clipboardComponents(); }
};

SNode3D *deviceIn(OpenScenario &open, SHierarchy *h)
{
    auto *node = new SNode3D(0, h);
    open.scenario->addNode(node);
    return node;
}

// No hierarchy is named for the link. The cut tests show which one holds it: the hierarchy of its
// source, even when the destination lies in another.
SLink3D *linkBetween(OpenScenario &open, SAbstractPoint *a, SAbstractPoint *b)
{
    auto *link = new SLink3D(a, b, SComponentKind::Link);
    open.scenario->addLink(link);
    return link;
}

// The copy on the clipboard of the element with this id and type.
SAbstractComponent *copyOf(const QList<SAbstractComponent *> &list, const SAbstractComponent *original)
{
    for (SAbstractComponent *c : list)
        if (c != original && c->type() == original->type() && c->id() == original->id())
            return c;
    return nullptr;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase() before the
// first and cleanup() after each. A slot ending in _data supplies the rows for the slot of the
// same name. The application, its log and the platform library are shared by the whole run, so the
// order of the slots matters.
class TestHierarchies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Has to stay the first test: the counter grows whenever a platform's units are placed and is
    // not reset between tests. Later tests compare it with a value they read beforehand.
    void counterStartsAt420();
    void flags_data();
    void flags();
    void constrainedOnlyWhenEmpty();
    void dimensionsWithinParent_data();
    void dimensionsWithinParent();
    void cornerMovesKeepExtents();
    void constrainedMoveIsClampedAndCarriesMembers();
    void parentBoundsReachItsChildHierarchiesOnly();
    void unconstrainedMoves();
    void dimensionsCentreOnIcon();
    void duplicateAsIsLoggedAndApplied();
    void titlesAndScale();
    void batchRefusalsGoToTheLog();

    void platformLibraryReading();
    void rootTakesNoModel();
    void plainPlatform();
    void platformWithEverything();
    void constrainedOnlyForExactType();
    void distNamingAFile();
    void refusedPopulations();
    void cyclicPlatformsStop();
    void networksListedOnce();

    void copyIsAFreshEmptyHierarchy_data();
    void copyIsAFreshEmptyHierarchy();
    void cutCopiesContentOntoTheClipboard();
    void cutKeepsLinksAcrossNestedLevelsOnly();
    void cutOfAConstrainedHierarchy();

private:
    // Held as a member so that the temporary home lasts until the test object is destroyed, and
    // not just until initTestCase() returns.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// Prepares the environment in a fixed order: the temporary home, then the stage directory for
// starting the application, then the test data for the platform library.
void TestHierarchies::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // Creates the application object while KELIO_HOME still names the stage directory.
    SVisualizerApp::instance();
    // The models and platforms of these tests: the library is read once,
    // on the first scenario.
    QVERIFY(!SPlatformLibrary::existingInstance());
    // Must come before the first OpenScenario. A scenario opened earlier would have loaded the
    // library from the stage directory, and the platforms used below would not be found.
    qputenv("KELIO_HOME", QFile::encodeName(kHierarchyData));
}

// Batch mode belongs to the application and outlives a test. A failed check returns from the test
// function at once, so the mode is reset here and not at the end of the test that turns it on.
void TestHierarchies::cleanup()
{
    SVisualizerApp::instance()->gui()->setBatchMode(false);
}

void TestHierarchies::counterStartsAt420()
{
    QCOMPARE(SHierarchy::placementCounter(), 420);
}

// The two flags read the same text differently. YES in either case turns on both, TRUE in either
// case turns on CONSTRAINED but not AS-SYSTEM, and "1" turns on neither.
void TestHierarchies::flags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("constrained");
    QTest::addColumn<bool>("asSystem");
    QTest::newRow("yes") << "yes" << true << true;
    QTest::newRow("YES") << "YES" << true << true;
    QTest::newRow("True") << "True" << true << false;
    QTest::newRow("TRUE") << "TRUE" << true << false;
    QTest::newRow("1") << "1" << false << false;
    QTest::newRow("no") << "no" << false << false;
}

void TestHierarchies::flags()
{
    QFETCH(QString, text);
    QFETCH(bool, constrained);
    QFETCH(bool, asSystem);
    OpenScenario open;
    SHierarchy *h = open.child(open.root(), QRectF(0, 0, 100, 100));
    // A hierarchy with no AS variable reports -1. Setting a number also writes the variable, so
    // the text and the number agree.
    QCOMPARE(h->asNumber(), -1);
    h->setAsNumber(7);
    QCOMPARE(value(h, QStringLiteral("AS")), QStringLiteral("7"));
    QCOMPARE(h->asNumber(), 7);
    h->addVariable(QStringLiteral("CONSTRAINED"), text);
    h->addVariable(QStringLiteral("AS-SYSTEM"), text);
    QCOMPARE(h->isConstrained(), constrained);
    QCOMPARE(h->isAsSystem(), asSystem);
}

// CONSTRAINED may be changed only while the hierarchy has no members. The test tries it empty,
// then with a device, then with a nested hierarchy.
void TestHierarchies::constrainedOnlyWhenEmpty()
{
    OpenScenario open;
    KelioTest::BoxRecorder boxes;
    SHierarchy *h = open.child(open.root(), QRectF(0, 0, 500, 500));
    // With nothing inside, even a text that is no flag value passes, so the refusals below come
    // from the content of the hierarchy and not from the text.
    QVERIFY(h->validateVariable(QStringLiteral("constrained"), QStringLiteral("anything"), 0));
    auto *node = new SNode3D(0, h);
    open.scenario->addNode(node);
    QVERIFY(!h->validateVariable(QStringLiteral("CONSTRAINED"), QStringLiteral("YES"), 0));
    // Exactly one box also proves that the accepted call before it showed none.
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Warning"));
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Can not change the hierarchy.\nIt is not empty\n"));
    SHierarchy *holder = open.child(open.root(), QRectF(0, 0, 500, 500));
    open.child(holder, QRectF(0, 0, 100, 100));
    // A nested hierarchy counts as content just as a device does, and NO is refused like YES.
    QVERIFY(!holder->validateVariable(QStringLiteral("CONSTRAINED"), QStringLiteral("NO"), 0));
}

void TestHierarchies::dimensionsWithinParent_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("text");
    // An empty refusal marks a row that must be accepted without a message box; otherwise it is
    // the exact text of the single box expected.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("too wide") << "HIERARCHY-DIMENSIONS" << "950 100" << "The new bounds are out of range.\n";
    // The pair is written with brackets and a comma here and with a space in the other rows; both
    // forms are understood.
    QTest::newRow("fits") << "HIERARCHY-DIMENSIONS" << "(400, 400)" << "";
    QTest::newRow("corner outside") << "HIERARCHY-UPPER-RIGHT-CORNER" << "1200.5 10"
                                    << "The new upper right corner (1200.5, 10) is out of range.\n";
    // The corner moves the region and keeps its size, so an upper right corner of 900, 900 puts
    // the 300 x 300 child at 600, 600, which is inside the 1000 x 1000 parent. In the row above,
    // 1200.5 lies beyond the parent's edge.
    QTest::newRow("corner inside") << "HIERARCHY-UPPER-RIGHT-CORNER" << "900 900" << "";
    // The parent's altitudes run from 0 to 100, so -5 is below its floor while 0 to 50 fits.
    QTest::newRow("altitudes outside") << "DUMMY-ALTITUDES" << "-5 50" << "The new bounds are out of range.\n";
    QTest::newRow("altitudes inside") << "DUMMY-ALTITUDES" << "0 50" << "";
}

void TestHierarchies::dimensionsWithinParent()
{
    QFETCH(QString, keyword);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    OpenScenario open;
    KelioTest::BoxRecorder boxes;
    SHierarchy *parent = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    // Gives the parent the altitude range that the two DUMMY-ALTITUDES rows are measured against.
    parent->setDummyAltitudes(0, 100);
    SHierarchy *child = open.child(parent, QRectF(100, 100, 300, 300));
    QCOMPARE(child->validateVariable(keyword, text, 0), refusal.isEmpty());
    if (refusal.isEmpty()) {
        QVERIFY(boxes.boxes().isEmpty());
    } else {
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().text, refusal);
    }
}

void TestHierarchies::cornerMovesKeepExtents()
{
    OpenScenario open;
    SHierarchy *parent = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    SHierarchy *child = open.child(parent, QRectF(100, 100, 300, 300));
    set(child, QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER"), QStringLiteral("500 600"));
    // The lower corner follows from the new upper right corner less the old extents: 500 - 300 =
    // 200 and 600 - 300 = 300.
    QCOMPARE(child->bounds(), QRectF(200, 300, 300, 300));
    QCOMPARE(value(child, QStringLiteral("HIERARCHY-UPPER-RIGHT-CORNER")), QStringLiteral("500 600"));
    QCOMPARE(value(child, QStringLiteral("HIERARCHY-DIMENSIONS")), QStringLiteral("300 300"));
}

// Compares two ways of moving a constrained hierarchy. setDisplayPosition() clamps the target so
// that the region stays inside the parent, while moveBy() refuses a move that does not fit. Both
// carry the members by the distance really moved.
void TestHierarchies::constrainedMoveIsClampedAndCarriesMembers()
{
    OpenScenario open;
    SHierarchy *parent = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    SHierarchy *child = open.child(parent, QRectF(0, 0, 1000, 1000));
    set(child, QStringLiteral("CONSTRAINED"), QStringLiteral("YES"));
    // The region now runs from 100 to 400 both ways, so its centre is 250, 250, the point the icon
    // is put on next.
    child->writeBoundsVariables(100, 100, 300, 300);
    // Put the icon on the region's centre first: a new hierarchy's icon sits
    // at its region's corner in its parent's display frame.
    const SVector3 centre = parent->toLocalCoordinates(250, 250, 0);
    child->setDisplayPosition(centre.x, centre.y, centre.z);
    // Moving the icon to the centre must leave the region where it is, which makes it a clean
    // start for the clamped move.
    QCOMPARE(child->bounds(), QRectF(100, 100, 300, 300));
    auto *member = new SNode3D(0, child);
    open.scenario->addNode(member);
    member->setDisplayPosition(10, 20, 0);
    const SVector3 before = child->displayPosition();

    const SVector3 target = parent->toLocalCoordinates(950, 500, 0);
    child->setDisplayPosition(target.x, target.y, target.z);
    // The centre is asked to go to x = 950, but half the width is 150, so it can go no further
    // than 1000 - 150 = 850. The region then starts at 700. In y, 500 fits, and the region starts
    // at 500 - 150 = 350.
    QCOMPARE(child->bounds(), QRectF(700, 350, 300, 300));
    QCOMPARE(child->absolutePosition(), SVector3(850, 500, 0));
    const SVector3 moved = child->displayPosition() - before;
    // The member is shifted by the icon's actual displacement after clamping. Using the requested
    // target would put it too far along x.
    QCOMPARE(member->displayPosition(), SVector3(10 + moved.x, 20 + moved.y, 0));

    // moveBy carries the region and the members; an unfitting move is refused.
    child->moveBy(-100, 0, 0);
    // From 700 the region goes back 100 to 600, and the member follows by the same 100.
    QCOMPARE(child->bounds(), QRectF(600, 350, 300, 300));
    QCOMPARE(member->displayPosition().x, 10 + moved.x - 100);
    child->moveBy(5000, 0, 0);
    // The region has not moved at all. A clamped move would have ended at 700, against the
    // parent's right edge.
    QCOMPARE(child->bounds(), QRectF(600, 350, 300, 300));
}

void TestHierarchies::parentBoundsReachItsChildHierarchiesOnly()
{
    OpenScenario open;
    SHierarchy *parent = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    SHierarchy *constrained = open.child(parent, QRectF(100, 100, 300, 300));
    set(constrained, QStringLiteral("CONSTRAINED"), QStringLiteral("YES"));
    // Written again after CONSTRAINED is set, so that the region is known to be 100, 100, 300, 300
    // before the parent shrinks.
    constrained->writeBoundsVariables(100, 100, 300, 300);
    SHierarchy *free = open.child(parent, QRectF(20, 20, 400, 400));
    SHierarchy *grandchild = open.child(free, QRectF(30, 30, 40, 40));
    SHierarchy *movedAway = open.child(parent, QRectF(10, 10, 50, 50));
    // Leaves the parent before the parent's bounds change. Membership at the moment of the write
    // decides who is resized, not where a hierarchy was created.
    movedAway->setHierarchy(open.root());
    SHierarchy *sibling = open.child(open.root(), QRectF(5, 5, 60, 60));

    // The constrained child is 300 wide at x = 100 and the parent becomes 250 wide. It is cut to
    // 250, and then the only place it fits is x = 0; the same holds in y.
    parent->writeBoundsVariables(0, 0, 250, 250);
    // A constrained child is cut to fit and moved inside; a free one takes
    // the parent's region and passes it on to its own children.
    QCOMPARE(constrained->bounds(), QRectF(0, 0, 250, 250));
    QCOMPARE(free->bounds(), QRectF(0, 0, 250, 250));
    QCOMPARE(grandchild->bounds(), QRectF(0, 0, 250, 250));
    QCOMPARE(value(free, QStringLiteral("HIERARCHY-DIMENSIONS")), QStringLiteral("250 250"));
    // One that left the parent, and one that never was in it, keep theirs.
    QCOMPARE(movedAway->bounds(), QRectF(10, 10, 50, 50));
    QCOMPARE(sibling->bounds(), QRectF(5, 5, 60, 60));
}

void TestHierarchies::unconstrainedMoves()
{
    OpenScenario open;
    SHierarchy *outer = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    SHierarchy *inner = open.child(outer, QRectF(0, 0, 1000, 1000));
    auto *member = new SNode3D(0, inner);
    open.scenario->addNode(member);
    member->setDisplayPosition(5, 5, 0);
    // From the parent's centre, so that the moves below stay inside it (a new
    // hierarchy's icon sits on its parent's corner).
    inner->setDisplayPosition(0, 0, 0);
    const SVector3 p = inner->displayPosition();
    QCOMPARE(p, SVector3(0, 0, 0));
    inner->moveBy(10, 0, 0);
    // moveBy() leaves a hierarchy that is not constrained where it is.
    QCOMPARE(inner->displayPosition(), p);
    // Moved directly, the members stay; moved with its parent, they follow.
    inner->setDisplayPosition(p.x + 50, p.y, p.z);
    QCOMPARE(member->displayPosition(), SVector3(5, 5, 0));
    outer->moveMembersBy(20, 0, 0);
    // The direct move gave 50 and the parent's moveMembersBy() gave 20, hence 70. The device
    // inside got just the 20, from 5 to 25.
    QCOMPARE(inner->displayPosition().x, p.x + 70);
    QCOMPARE(member->displayPosition(), SVector3(25, 5, 0));
    // An element that left the hierarchy is not carried any more.
    member->setHierarchy(outer);
    inner->moveMembersBy(100, 0, 0);
    QCOMPARE(member->displayPosition(), SVector3(25, 5, 0));
}

void TestHierarchies::dimensionsCentreOnIcon()
{
    OpenScenario open;
    SHierarchy *parent = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    SHierarchy *child = open.child(parent, QRectF(0, 0, 1000, 1000));
    set(child, QStringLiteral("HIERARCHY-DIMENSIONS"), QStringLiteral("200 200"));
    // Either outcome is accepted for the variable: it is not stored, or it is stored and the
    // region keeps its width of 1000. What counts is that a free hierarchy does not take its own
    // dimensions.
    QVERIFY(!child->hasVariable(QStringLiteral("HIERARCHY-DIMENSIONS")) || child->bounds().width() == 1000);
    QCOMPARE(child->bounds(), QRectF(0, 0, 1000, 1000));
    set(child, QStringLiteral("CONSTRAINED"), QStringLiteral("YES"));
    const SVector3 d = child->displayPosition();
    // The icon's position is in the parent's display frame, while bounds are in scenario
    // coordinates, so it is converted by the parent before the two are compared.
    const SVector3 s = parent->toScenarioCoordinates(d.x, d.y, d.z);
    set(child, QStringLiteral("HIERARCHY-DIMENSIONS"), QStringLiteral("200 100"));
    // The icon stays in the middle: the new region starts half of 200 to the left and half of 100
    // below it.
    QCOMPARE(child->bounds(), QRectF(s.x - 100, s.y - 50, 200, 100));
}

void TestHierarchies::duplicateAsIsLoggedAndApplied()
{
    OpenScenario open;
    SHierarchy *a = open.child(open.root(), QRectF(0, 0, 100, 100));
    SHierarchy *b = open.child(open.root(), QRectF(0, 0, 100, 100));
    a->setAsNumber(3);
    const qsizetype from = logSize();
    set(b, QStringLiteral("AS"), QStringLiteral("3"));
    // The message names the hierarchy being changed first and the one that already has the number
    // second. The duplicate is reported but still stored, as the checks below show.
    QCOMPARE(newLog(from),
             QStringList{QStringLiteral("<b>Error:</b> Hierarchies should not contain duplicate AS-ID. Hierarchy [%1] and "
                                        "[%2] have duplicate AS-ID, scenario may execute with errors.")
                             .arg(b->name(), a->name())});
    QCOMPARE(a->asNumber(), 3);
    QCOMPARE(b->asNumber(), 3);
    set(b, QStringLiteral("AS"), QStringLiteral("0"));
    set(b, QStringLiteral("AS"), QStringLiteral("many"));
    // Neither zero nor a text that is no number replaces the valid value.
    QCOMPARE(b->asNumber(), 3);
}

void TestHierarchies::titlesAndScale()
{
    OpenScenario open;
    SHierarchy *parent = open.child(open.root(), QRectF(0, 0, 100, 100));
    SHierarchy *child = open.child(parent, QRectF(0, 0, 100, 100));
    // Plain widgets take the place of the split windows, since the test needs nothing from them
    // but their titles.
    QWidget parentWindow;
    QWidget childWindow;
    parent->setSplitView(&parentWindow);
    child->setSplitView(&childWindow);
    set(parent, QStringLiteral("HOSTNAME"), QStringLiteral("Base"));
    QCOMPARE(parent->name(), QStringLiteral("Base"));
    // A title reads "parent -> own name", so renaming one hierarchy must update its own window and
    // those of its children. The line below checks the renamed one's own title.
    QCOMPARE(childWindow.windowTitle(), QStringLiteral("Base -> %1").arg(child->name()));
    QCOMPARE(parentWindow.windowTitle(), QStringLiteral("%1 -> Base").arg(open.root()->name()));
    set(child, QStringLiteral("GUI-SCALE-FACTOR-3D"), QStringLiteral("150"));
    // The variable is a percentage: 150 gives a factor of 1.5.
    QCOMPARE(child->scaleFactor(), 1.5);
    set(child, QStringLiteral("GUI-SCALE-FACTOR-3D"), QStringLiteral("-1"));
    QCOMPARE(child->scaleFactor(), 1.5);
    // A negative text is kept as the variable's value, but the factor in use stays at the last
    // good one.
    QCOMPARE(value(child, QStringLiteral("GUI-SCALE-FACTOR-3D")), QStringLiteral("-1"));
    // The windows are locals declared after `open`, so they are destroyed before the scenario.
    // Without these calls the hierarchies would still point at them during clean-up.
    parent->setSplitView(nullptr);
    child->setSplitView(nullptr);
}

void TestHierarchies::batchRefusalsGoToTheLog()
{
    OpenScenario open;
    KelioTest::BoxRecorder boxes;
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    SHierarchy *parent = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    SHierarchy *child = open.child(parent, QRectF(100, 100, 300, 300));
    const qsizetype from = logSize();
    QVERIFY(!child->validateVariable(QStringLiteral("HIERARCHY-DIMENSIONS"), QStringLiteral("5000 5000"), 0));
    QVERIFY(boxes.boxes().isEmpty());
    // The log gets the same text as the message box in dimensionsWithinParent(), final line break
    // included, and no box is shown.
    QCOMPARE(newLog(from), QStringList{QStringLiteral("The new bounds are out of range.\n")});
}

void TestHierarchies::platformLibraryReading()
{
    SPlatformLibrary *library = SPlatformLibrary::instance();
    SPlatform *squad = library->platformByName(QStringLiteral("Squad"));
    QVERIFY(squad);
    QCOMPARE(squad->propertytype, QStringLiteral("Hierarchy"));
    QCOMPARE(squad->units.size(), 1);
    QCOMPARE(squad->units.first()->dist, QStringLiteral("uniform"));
    // Lookup by name respects case, so "squad" does not find "Squad".
    QVERIFY(!library->platformByName(QStringLiteral("squad")));
    QVERIFY(!library->platformByName(QStringLiteral("Ignored")));
    // Every child element of a platform is a unit.
    QCOMPARE(library->platformByName(QStringLiteral("FromFile"))->units.size(), 1);
    // Names are unique within one file only; a clash gets a prefix.
    QCOMPARE(library->platformByName(QStringLiteral("Echo"))->iconfile, QStringLiteral("first.png"));
    // Clashes are found without regard to case, although lookup respects it: "echo" in the second
    // file collides with "Echo". The later platform is renamed and keeps its own spelling after
    // the prefix.
    QCOMPARE(library->platformByName(QStringLiteral("Copy_Of_echo"))->iconfile, QStringLiteral("second.png"));
    // A broken file is skipped as a whole.
    QVERIFY(!library->platformByName(QStringLiteral("Broken")));
    const QStringList log = SVisualizerApp::instance()->gui()->errorLogMessages();
    // The message names the file by its resolved path, so the expected text is built from
    // canonicalPath() to match even when the data directory is reached through a link.
    QVERIFY(log.contains(QStringLiteral("Duplicate platform name 'echo' encountered in '%1' file. Replaced with 'Copy_Of_echo'")
                             .arg(QDir(kHierarchyData).canonicalPath() + QStringLiteral("/addons/cycle/cycle.platforms"))));
    bool brokenReported = false;
    // Checks for two fragments in the same message and leaves the rest of its wording open.
    for (const QString &line : log)
        brokenReported = brokenReported || (line.contains(QLatin1String("broken.platforms")) && line.contains(QLatin1String("could not be read")));
    QVERIFY(brokenReported);
    // Nothing is written into the installation.
    QVERIFY(!QFile::exists(kHierarchyData + QStringLiteral("/gui/devices/user.platforms")));
}

void TestHierarchies::rootTakesNoModel()
{
    OpenScenario open;
    // Shows that the platforms are loaded, so the missing icon below is a rule for the root and
    // not a sign of an empty library.
    QVERIFY(SPlatformLibrary::existingInstance());
    QVERIFY(!open.root()->hasVariable(QStringLiteral("GUI-NODE-2D-ICON")));
    const QString name = QStringLiteral("Squad");
    // With neither scenario nor parent, naming a known platform must have no effect either.
    SHierarchy orphan(-1, nullptr, nullptr, nullptr, &name);
    QVERIFY(!orphan.hasVariable(QStringLiteral("GUI-NODE-2D-ICON")));
}

void TestHierarchies::plainPlatform()
{
    OpenScenario open;
    const int counter = SHierarchy::placementCounter();
    SHierarchy *squad = open.model(QStringLiteral("Squad"));
    // The counter rises by one although three devices are made: it counts placed units, and Squad
    // has a single unit.
    QCOMPARE(SHierarchy::placementCounter(), counter + 1);
    QCOMPARE(value(squad, QStringLiteral("GUI-NODE-2D-ICON")), QStringLiteral("squad.png"));
    QCOMPARE(squad->iconPath(), QStringLiteral("squad.png"));
    // With no background in the platform the variable reads "None" and the SHOW-BACKGROUND-IMAGE
    // switch is not written. Camp, below, has an image and gets both.
    QCOMPARE(value(squad, QStringLiteral("HIERARCHY-BACKGROUND-IMAGE")), QStringLiteral("None"));
    QVERIFY(!squad->hasVariable(QStringLiteral("SHOW-BACKGROUND-IMAGE")));
    const QList<SNode3D *> devices = membersOf(open.scenario.data(), open.scenario->nodes(), squad);
    QCOMPARE(devices.size(), 3);
    for (SNode3D *device : devices) {
        // Named after the unit first, then by the device model's HOSTNAME.
        QCOMPARE(device->name(), QStringLiteral("radio%1").arg(device->id()));
        QCOMPARE(value(device, QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
        QCOMPARE(value(device, QStringLiteral("ROUTING-PROTOCOL")), QStringLiteral("AODV"));
        const SVector3 s = device->absolutePosition();
        // The unit's "uniform" distribution picks the places, so the test checks that they fall
        // inside the region and not what they are.
        QVERIFY(squad->containsPoint(s.x, s.y, s.z));
    }
}

void TestHierarchies::platformWithEverything()
{
    OpenScenario open;
    const int counter = SHierarchy::placementCounter();
    SHierarchy *camp = open.model(QStringLiteral("Camp"));
    QCOMPARE(value(camp, QStringLiteral("SHOW-BACKGROUND-IMAGE")), QStringLiteral("YES"));
    QCOMPARE(value(camp, QStringLiteral("HIERARCHY-BACKGROUND-IMAGE")), QStringLiteral("camp-map.png"));
    QCOMPARE(camp->backgroundImagePath(), QStringLiteral("camp-map.png"));

    // Two devices and the satellite, which the scenario lists among its nodes.
    QCOMPARE(membersOf(open.scenario.data(), open.scenario->nodes(), camp).size(), 2 + 1);
    const QList<SSwitch3D *> switches = membersOf(open.scenario.data(), open.scenario->switches(), camp);
    QCOMPARE(switches.size(), 1);
    QCOMPARE(switches.first()->name(), QStringLiteral("Bridge%1").arg(switches.first()->id()));
    SSatellite *satellite = nullptr;
    for (SNode3D *node : membersOf(open.scenario.data(), open.scenario->nodes(), camp))
        if (auto *s = qobject_cast<SSatellite *>(node))
            satellite = s;
    QVERIFY(satellite);
    QCOMPARE(value(satellite, QStringLiteral("MAC-PROTOCOL")), QStringLiteral("SATCOM"));
    // Placed by the model, the satellite holds one network; adding it to the
    // scenario gives it no second one.
    QVERIFY(satellite->subnetAddress());
    QCOMPARE(open.scenario->subnetAddressManager()->networkOf(satellite), satellite->subnetAddress());
    const QList<SSubnet3D *> subnets = membersOf(open.scenario.data(), open.scenario->subnets(), camp);
    QCOMPARE(subnets.size(), 2);
    QStringList macs;
    for (SSubnet3D *subnet : subnets) {
        macs << value(subnet, QStringLiteral("MAC-PROTOCOL"));
        QCOMPARE(value(subnet, QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
    }
    // Sorted so that the check does not depend on the order in which the subnets were made.
    macs.sort();
    QCOMPARE(macs, (QStringList{QStringLiteral("MAC802.3"), QStringLiteral("MACDOT11")}));

    QList<SHierarchy *> children;
    camp->memberHierarchies(children);
    QCOMPARE(children.size(), 2);
    SHierarchy *squad = nullptr;
    SHierarchy *cell = nullptr;
    // Picks the variable by name prefix. If both children were squads, or neither was, one pointer
    // would stay null and the check below would fail.
    for (SHierarchy *child : children)
        (child->name().startsWith(QLatin1String("Squad")) ? squad : cell) = child;
    QVERIFY(squad && cell);
    QCOMPARE(squad->name(), QStringLiteral("Squad%1").arg(squad->id()));
    QVERIFY(!squad->isConstrained());
    QVERIFY(cell->isConstrained());
    QCOMPARE(value(cell, QStringLiteral("NODE-PLACEMENT")), QStringLiteral("FILE"));
    QCOMPARE(membersOf(open.scenario.data(), open.scenario->nodes(), squad).size(), 3);
    QCOMPARE(membersOf(open.scenario.data(), open.scenario->nodes(), cell).size(), 1);
    // One placement per unit of every platform expanded, nested ones too.
    QCOMPARE(SHierarchy::placementCounter(), counter + 9 + 1 + 1);
}

void TestHierarchies::constrainedOnlyForExactType()
{
    OpenScenario open;
    SHierarchy *outer = open.model(QStringLiteral("Outer"));
    QList<SHierarchy *> children;
    outer->memberHierarchies(children);
    QCOMPARE(children.size(), 1);
    QVERIFY(!children.first()->isConstrained());
}

void TestHierarchies::distNamingAFile()
{
    const QString previous = QDir::currentPath();
    // The platform names its position file by a path relative to the current directory, so the
    // directory is changed before the platform is placed.
    QDir::setCurrent(kHierarchyData + QStringLiteral("/work"));
    OpenScenario open;
    SHierarchy *h = open.model(QStringLiteral("FromFile"));
    // Put back before the first check, because a failing check returns at once and would leave
    // later tests in the wrong directory.
    QDir::setCurrent(previous);
    QList<SNode3D *> devices = membersOf(open.scenario.data(), open.scenario->nodes(), h);
    QCOMPARE(devices.size(), 2);
    // The devices take the positions in order, one for each.
    QCOMPARE(devices.at(0)->absolutePosition(), SVector3(100, 200, 0));
    QCOMPARE(devices.at(1)->absolutePosition(), SVector3(300, 400, 0));
}

void TestHierarchies::refusedPopulations()
{
    OpenScenario open;
    const qsizetype from = logSize();
    SHierarchy *h = open.model(QStringLiteral("BadPop"));
    QVERIFY(membersOf(open.scenario.data(), open.scenario->nodes(), h).isEmpty());
    const QStringList log = newLog(from);
    // One message for each refused unit, naming the number that was refused: one negative, one far
    // too large. The hierarchy itself is still made, but without devices.
    QCOMPARE(log.size(), 2);
    QVERIFY(log.first().contains(QLatin1String("-3")));
    QVERIFY(log.last().contains(QLatin1String("999999999")));
}

void TestHierarchies::cyclicPlatformsStop()
{
    OpenScenario open;
    const qsizetype from = logSize();
    SHierarchy *ping = open.model(QStringLiteral("Ping"));
    QList<SHierarchy *> children;
    ping->memberHierarchies(children);
    // Ping gets its Pong, but Pong does not get another Ping. Expansion stops at the first
    // platform that is already being expanded further up.
    QCOMPARE(children.size(), 1);
    QList<SHierarchy *> grandChildren;
    children.first()->memberHierarchies(grandChildren);
    QVERIFY(grandChildren.isEmpty());
    QCOMPARE(newLog(from), QStringList{QStringLiteral("Platform 'Pong' contains platform 'Ping', which already "
                                                      "contains it; the unit is skipped.")});
}

void TestHierarchies::networksListedOnce()
{
    OpenScenario open;
    SHierarchy *h = open.child(open.root(), QRectF(0, 0, 500, 500));
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, h);
    open.scenario->subnetAddressManager()->assignPointAddress(subnet);
    open.scenario->addSubnet(subnet);
    SSubnetAddress *network = subnet->subnetAddress();
    QVERIFY(network);
    auto *a = new SNode3D(0, h);
    open.scenario->addNode(a);
    auto *b = new SNode3D(0, h);
    open.scenario->addNode(b);
    auto *link = new SLink3D(a, b, SComponentKind::Link);
    open.scenario->addLink(link);
    // Gives the link the subnet's own network, so that the hierarchy reaches the same address in
    // two ways.
    link->setLinkAddress(network);
    SSubnetAddress other;
    QList<SSubnetAddress *> list{&other, network};
    h->networkAddresses(list);
    // The caller's list is added to, not replaced. `other` stays in front although the hierarchy
    // does not use it, and a network already listed is not added again.
    QCOMPARE(list, (QList<SSubnetAddress *>{&other, network}));
    list.clear();
    h->networkAddresses(list);
    // Starting from an empty list, the network found through both the subnet and the link still
    // appears once.
    QCOMPARE(list.count(network), 1);
}

void TestHierarchies::copyIsAFreshEmptyHierarchy_data()
{
    QTest::addColumn<bool>("constrained");
    QTest::newRow("free") << false;
    QTest::newRow("constrained") << true;
}

void TestHierarchies::copyIsAFreshEmptyHierarchy()
{
    QFETCH(bool, constrained);
    OpenScenario open;
    open.root()->writeBoundsVariables(0, 0, 1000, 1000);
    open.root()->setDummyAltitudes(-10, 500);
    SHierarchy *h = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    if (constrained) {
        set(h, QStringLiteral("CONSTRAINED"), QStringLiteral("True"));
        set(h, QStringLiteral("HIERARCHY-DIMENSIONS"), QStringLiteral("300 400"));
        // Dimensions take effect here because CONSTRAINED was set first; a free hierarchy would
        // keep its size.
        QCOMPARE(h->bounds().size(), QSizeF(300, 400));
    }
    h->setDummyAltitudes(0, 50);
    set(h, QStringLiteral("HOSTNAME"), QStringLiteral("Base"));
    deviceIn(open, h);
    const QRectF bounds = h->bounds();
    // Taken before the copy, to show later that the original's device was neither duplicated nor
    // taken out of the scenario.
    const QList<SAbstractComponent *> listedBefore = open.scenario->componentsOfType(SComponentKind::Device);

    CutScope scope(false);
    SHierarchy *copy = scope.copy(h);
    QVERIFY(copy->id() != h->id());
    QVERIFY(copy->id() > 0);
    // The copy does not inherit "Base". It is named after its type and new id, and HOSTNAME is
    // rewritten to match.
    QCOMPARE(copy->name(), QStringLiteral("Hierarchy%1").arg(copy->id()));
    QCOMPARE(value(copy, QStringLiteral("HOSTNAME")), copy->name());
    QCOMPARE(h->name(), QStringLiteral("Base"));
    QCOMPARE(copy->bounds(), bounds);
    QCOMPARE(copy->altitudeRange(), qMakePair(0.0, 50.0));
    QCOMPARE(copy->isConstrained(), constrained);
    QCOMPARE(copy->propertyType(), QStringLiteral("Hierarchy"));
    QCOMPARE(copy->hierarchy(), open.root());
    QVERIFY(!copy->isViewCreated());
    // No members: nothing copied, nothing moved into the copy.
    QCOMPARE(scope.hierarchies(), QList<SAbstractComponent *>{copy});
    QVERIFY(scope.components().isEmpty());
    QVERIFY(scope.app()->clipboardNodesById().isEmpty());
    QCOMPARE(open.scenario->componentsOfType(SComponentKind::Device), listedBefore);
    QList<SAbstractComponent *> inCopy;
    open.scenario->componentsInHierarchy(copy, inCopy);
    QVERIFY(inCopy.isEmpty());
    // A second copy takes the next id.
    SHierarchy *second = scope.copy(h);
    QVERIFY(second->id() != copy->id() && second->id() != h->id());
}

void TestHierarchies::cutCopiesContentOntoTheClipboard()
{
    OpenScenario open;
    open.root()->writeBoundsVariables(0, 0, 1000, 1000);
    SHierarchy *h = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    set(h, QStringLiteral("HOSTNAME"), QStringLiteral("Base"));
    SNode3D *a = deviceIn(open, h);
    SNode3D *b = deviceIn(open, h);
    SNode3D *outside = deviceIn(open, open.root());
    auto *subnet = new SSubnet3D(SComponentKind::WiredSubnet, h);
    open.scenario->addSubnet(subnet);
    auto *pattern = new SWeather3D(h);
    open.scenario->addWeatherPattern(pattern);
    auto *note = new SAnnotation(h);
    open.scenario->addAnnotation(note);
    SLink3D *ab = linkBetween(open, a, b);
    SLink3D *toOutside = linkBetween(open, a, outside);
    // Ends at a subnet instead of a device, to check that the cut finds the copies of both kinds
    // of end point.
    SLink3D *toSubnet = new SLink3D(b, subnet, SComponentKind::SubnetLink);
    open.scenario->addLink(toSubnet);
    auto *unicast = new SApplicationLink(a, b, QString());
    open.scenario->addApplicationLink(unicast);
    auto *leaving = new SApplicationLink(b, outside, QString());
    open.scenario->addApplicationLink(leaving);
    // Without a destination the application is multicast, which the check below confirms.
    auto *multicast = new SApplicationLink(b, nullptr, QString());
    multicast->setName(QStringLiteral("Group feed"));
    open.scenario->addApplicationLink(multicast);
    QVERIFY(multicast->isMulticast());
    // The ids are noted before the cut, so the later checks compare with the original values even
    // if the cut changed the originals.
    const int idA = a->id();
    const int idB = b->id();
    const int idH = h->id();

    CutScope scope;
    SHierarchy *copy = scope.copy(h);
    // A cut keeps identity: nothing is renumbered while the flag is up.
    QCOMPARE(copy->id(), idH);
    QCOMPARE(copy->name(), QStringLiteral("Base"));

    QList<SAbstractComponent *> &onClipboard = scope.hierarchies();
    // Two devices, the subnet, the weather pattern, the annotation and the hierarchy. Links are
    // kept on a separate list.
    QCOMPARE(onClipboard.size(), 6);
    QCOMPARE(onClipboard.last(), copy);
    auto *copyA = qobject_cast<SNode3D *>(copyOf(onClipboard, a));
    auto *copyB = qobject_cast<SNode3D *>(copyOf(onClipboard, b));
    QVERIFY(copyA && copyB);
    QCOMPARE(copyA->id(), idA);
    QCOMPARE(scope.app()->clipboardNodesById().value(idA), copyA);
    QCOMPARE(scope.app()->clipboardNodesById().value(idB), copyB);
    // The device outside the hierarchy must not be among them.
    QCOMPARE(scope.app()->clipboardNodesById().size(), 2);
    SAbstractComponent *subnetCopy = scope.app()->clipboardSubnetsById().value(subnet->id());
    QVERIFY(subnetCopy && subnetCopy != subnet && onClipboard.contains(subnetCopy));
    QVERIFY(copyOf(onClipboard, pattern));
    QVERIFY(copyOf(onClipboard, note));
    for (SAbstractComponent *c : std::as_const(onClipboard))
        if (c != copy)
            QCOMPARE(c->hierarchy(), copy);
    // A device's interface has a hierarchy of its own, which must follow the device into the copy.
    QVERIFY(copyA->defaultInterface() && copyA->defaultInterface()->hierarchy() == copy);
    QString placement;
    QVERIFY(copyA->getVariable(QStringLiteral("NODE-PLACEMENT"), 0, placement));

    // The link and the applications between copies; the link and the
    // application that leave the hierarchy stay behind.
    QList<SAbstractComponent *> &connections = scope.components();
    // The two links come first, then the two applications. The multicast one stays because it has
    // no destination outside; being held by a source inside is enough.
    QCOMPARE(connections.size(), 4);
    auto *abCopy = qobject_cast<SLink3D *>(connections.at(0));
    QVERIFY(abCopy && abCopy != ab);
    // The ends must be the copies. A link still tied to the originals would join the clipboard to
    // the live scenario.
    QCOMPARE(abCopy->source(), copyA);
    QCOMPARE(abCopy->destination(), copyB);
    QCOMPARE(abCopy->hierarchy(), copy);
    auto *subnetLinkCopy = qobject_cast<SLink3D *>(connections.at(1));
    QVERIFY(subnetLinkCopy && subnetLinkCopy != toSubnet);
    QCOMPARE(subnetLinkCopy->destination(), subnetCopy);
    auto *unicastCopy = qobject_cast<SApplicationLink *>(connections.at(2));
    QVERIFY(unicastCopy && unicastCopy != unicast);
    QCOMPARE(unicastCopy->source(), copyA);
    QCOMPARE(unicastCopy->destination(), copyB);
    auto *multicastCopy = qobject_cast<SApplicationLink *>(connections.at(3));
    QVERIFY(multicastCopy && multicastCopy != multicast);
    QCOMPARE(multicastCopy->source(), copyB);
    QCOMPARE(multicastCopy->name(), QStringLiteral("Group feed"));
    for (SAbstractComponent *c : std::as_const(connections)) {
        auto *l = qobject_cast<SAbstractLink *>(c);
        QVERIFY(l && l->source() != outside && l->destination() != outside);
    }

    // Every original is back where it was, and the scenario lists no copy.
    for (SAbstractComponent *original :
         std::initializer_list<SAbstractComponent *>{a, b, subnet, pattern, note, ab, toSubnet, unicast, multicast})
        QCOMPARE(original->hierarchy(), h);
    QCOMPARE(toOutside->hierarchy(), h);
    QCOMPARE(outside->hierarchy(), open.root());
    QCOMPARE(a->defaultInterface()->hierarchy(), h);
    // The three original devices, the outside one included. Copies on the clipboard are not
    // registered with the scenario.
    QCOMPARE(open.scenario->nodes().size(), 3);
    QList<SAbstractComponent *> inCopy;
    open.scenario->componentsInHierarchy(copy, inCopy);
    QVERIFY(inCopy.isEmpty());
    QList<QPointer<SNode3D>> members;
    h->memberNodes(members);
    QCOMPARE(members.size(), 2);
}

// Base holds a and Inner; Inner holds b and c. Links: a-b across the
// nested border, b-c inside Inner, c-x to a device outside Base.
void TestHierarchies::cutKeepsLinksAcrossNestedLevelsOnly()
{
    OpenScenario open;
    open.root()->writeBoundsVariables(0, 0, 1000, 1000);
    SHierarchy *base = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    SHierarchy *inner = open.child(base, QRectF(0, 0, 1000, 1000));
    SNode3D *a = deviceIn(open, base);
    SNode3D *b = deviceIn(open, inner);
    SNode3D *c = deviceIn(open, inner);
    SNode3D *x = deviceIn(open, open.root());
    SLink3D *ab = linkBetween(open, a, b);
    SLink3D *bc = linkBetween(open, b, c);
    SLink3D *cx = linkBetween(open, c, x);
    auto *crossing = new SApplicationLink(c, a, QString());
    open.scenario->addApplicationLink(crossing);
    const int innerId = inner->id();

    CutScope scope;
    SHierarchy *copy = scope.copy(base);
    QCOMPARE(copy->id(), base->id());
    QList<SAbstractComponent *> &onClipboard = scope.hierarchies();
    auto *innerCopy = qobject_cast<SHierarchy *>(copyOf(onClipboard, inner));
    QVERIFY(innerCopy && innerCopy != inner);
    QCOMPARE(innerCopy->id(), innerId);
    QCOMPARE(innerCopy->hierarchy(), copy);
    SAbstractComponent *copyA = copyOf(onClipboard, a);
    SAbstractComponent *copyB = copyOf(onClipboard, b);
    SAbstractComponent *copyC = copyOf(onClipboard, c);
    QVERIFY(copyA && copyB && copyC);
    QCOMPARE(copyA->hierarchy(), copy);
    QCOMPARE(copyB->hierarchy(), innerCopy);
    QCOMPARE(copyC->hierarchy(), innerCopy);
    // The nested members come before the nested copy, which comes before
    // the copy of the hierarchy being cut.
    QVERIFY(onClipboard.indexOf(copyB) < onClipboard.indexOf(innerCopy));
    // Devices a, b and c, the copy of Inner and the copy of Base.
    QCOMPARE(onClipboard.size(), 5);
    QCOMPARE(scope.app()->clipboardNodesById().size(), 3);

    // Each link inside the cut once, between the copies; c-x is dropped.
    QList<SAbstractComponent *> &connections = scope.components();
    // The links a-b and b-c and the application c-a.
    QCOMPARE(connections.size(), 3);
    QList<QPair<SAbstractComponent *, SAbstractComponent *>> ends;
    for (SAbstractComponent *link : std::as_const(connections)) {
        auto *l = qobject_cast<SAbstractLink *>(link);
        QVERIFY(l && l != ab && l != bc && l != cx && l != crossing);
        ends.append(qMakePair(l->source(), l->destination()));
    }
    // The pairs are ordered, so these checks also prove that the direction from source to
    // destination is kept.
    QVERIFY(ends.contains(qMakePair(copyA, copyB)));
    QVERIFY(ends.contains(qMakePair(copyB, copyC)));
    QVERIFY(ends.contains(qMakePair(copyC, copyA)));
    for (SAbstractComponent *link : std::as_const(connections)) {
        auto *l = qobject_cast<SAbstractLink *>(link);
        // Held by the copy of the hierarchy that holds the original.
        QCOMPARE(l->hierarchy(), l->source() == copyA ? copy : innerCopy);
    }

    QCOMPARE(a->hierarchy(), base);
    QCOMPARE(b->hierarchy(), inner);
    QCOMPARE(c->hierarchy(), inner);
    QCOMPARE(inner->hierarchy(), base);
    QCOMPARE(x->hierarchy(), open.root());
    // The dropped link is untouched in the scenario and still belongs to the hierarchy of its
    // source, c.
    QCOMPARE(cx->hierarchy(), inner);
    // The root, Base and Inner. A copy that had registered itself would make it more.
    QCOMPARE(open.scenario->hierarchies().size(), 3);
}

void TestHierarchies::cutOfAConstrainedHierarchy()
{
    OpenScenario open;
    open.root()->writeBoundsVariables(0, 0, 1000, 1000);
    SHierarchy *h = open.child(open.root(), QRectF(0, 0, 1000, 1000));
    set(h, QStringLiteral("CONSTRAINED"), QStringLiteral("True"));
    set(h, QStringLiteral("HIERARCHY-DIMENSIONS"), QStringLiteral("200 200"));
    QCOMPARE(h->bounds().size(), QSizeF(200, 200));
    SNode3D *a = deviceIn(open, h);
    // Noted before the cut, as a constrained hierarchy normally carries its members when its
    // region moves.
    const SVector3 at = a->displayPosition();
    const QRectF bounds = h->bounds();

    CutScope scope;
    SHierarchy *copy = scope.copy(h);
    QVERIFY(copy->isConstrained());
    QCOMPARE(copy->bounds(), bounds);
    auto *copyA = qobject_cast<SNode3D *>(copyOf(scope.hierarchies(), a));
    QVERIFY(copyA);
    // Fitting the copy's region carries no member along.
    QCOMPARE(copyA->displayPosition().x, at.x);
    QCOMPARE(copyA->displayPosition().y, at.y);
    // The original device must not have been shifted either while the copy was being fitted.
    QCOMPARE(a->displayPosition().x, at.x);
}

// Supplies main() with an application object, which the widgets in titlesAndScale() need. The moc
// file is included after it because the Q_OBJECT class is declared in this source file and not in
// a header.
QTEST_MAIN(TestHierarchies)
#include "tst_hierarchies.moc"

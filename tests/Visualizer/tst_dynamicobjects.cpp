// The simulator's dynamic objects: the tree that holds them (paths, links,
// removal, the limits a wild record meets) and the records and commands of
// their handler, with the dock items a live run shows.

#include "support/TestSupport.h"

#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/Scenario/SWatchEntry.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QFile>
#include <QIcon>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

using KelioTest::closeAll;
using KelioTest::openScenario;

namespace {

// Every level's path but the root's, sorted.
QStringList paths(const SDHierarchy &tree)
{
    // The root is left out because its path is empty. Sorting makes the result independent of the
    // order in which the tree hands out its levels.
    QStringList out;
    for (const SDLevel *level : tree.levels())
        if (level != tree.root())
            out << level->path();
    out.sort();
    return out;
}

// Each level's lists name only levels that point back at it.
bool consistent(const SDHierarchy &tree)
{
    // Each pointer is looked up in this list before it is followed, so a stale child or link is
    // reported as a failure and not dereferenced.
    const QList<SDLevel *> all = tree.levels();
    for (const SDLevel *level : all) {
        for (const SDLevel *child : level->children())
            if (!all.contains(child) || child->parentLevel() != level)
                return false;
        for (const SDLevel *link : level->linksToThisLevel())
            if (!all.contains(link) || link->linkTarget() != level)
                return false;
        // Checks only that the target is still in the tree. That the target also lists the link is
        // checked in links(), for the link made there.
        if (level->linkTarget() && !all.contains(level->linkTarget()))
            return false;
    }
    return true;
}

QStringList childTexts(const QTreeWidgetItem *item)
{
    // A null item gives an empty list, since the loop condition tests the pointer before asking
    // for its child count.
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

QImage iconImage(const QIcon &icon)
{
    // QIcon has no comparison of its own, so icons are compared as images rendered at one fixed
    // size.
    return icon.pixmap(16, 16).toImage();
}

} // namespace

// Two groups share this fixture. The tree tests build a local SDHierarchy and call it directly,
// while the record tests send events through a scenario opened afresh for each test row. Both read
// the host's message log, because the tree reports its refusals there.
class TestDynamicObjects : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // ---- the tree ----
    void lookUps_data();
    void lookUps();
    void links_data();
    void links();
    void removal_data();
    void removal();
    void reannouncingEmptiesTheValue();
    void listsOutOfStepAreReported();
    void pathLimit();

    // ---- records and commands ----
    void firstRecordOfAScenario_data();
    void firstRecordOfAScenario();
    void permissions_data();
    void permissions();
    void lostReadPermissionDropsTheWatch();
    void valuesAndExecuteResults();
    void treeItemsWhileAnimated();
    void noTreeItemsOutsideALiveRun();
    void firstObjectOfARunGetsItsRoot();
    void backgroundScenarioRecordsApply();
    void removeRecordTakesWatchesAlong();
    void wildRecordsChangeNothing();
    void commands_data();
    void commands();
    void recordLinesReachTheHandler();

private:
    template<typename Event>
    void record(const QString &path, const QString &value = QString(), S3DVisualizerScenario *scenario = nullptr)
    {
        // Builds the event from ready fields and so skips the text parser, which
        // recordLinesReachTheHandler covers. For a link record the path is the link and the value
        // its target, the reverse of the argument order of SDHierarchy::addLink.
        Event event((scenario ? scenario : m_scenario)->eventProcessor(), QStringList{path, value});
        event.process();
    }
    // Null in a fresh scenario, until a first record or resetDynamicHierarchy makes the hierarchy.
    SDHierarchy *tree() const { return m_scenario->configGlobal()->dynamicHierarchy(); }
    SDynamicAPIEventHandler *handler() const { return m_scenario->eventProcessor()->dynamicApiHandler(); }
    // The commands sent so far, as "type text".
    QStringList sent() const;
    QStringList logged() const;

    // Declared first and therefore destroyed last, so the temporary home outlasts the other
    // members.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<SLeftScenarioPropertyWidget> m_panel;
    // Not owned here. init sets it for each test, and tests that open a second scenario keep using
    // this one as the first or background tab.
    S3DVisualizerScenario *m_scenario = nullptr;
    // Watches the receiver of m_scenario alone, so a command sent by another tab's scenario
    // doesn't show up here.
    std::unique_ptr<QSignalSpy> m_sent;
    std::unique_ptr<QSignalSpy> m_log;
};

void TestDynamicObjects::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    SVisualizerApp::instance();
    QVERIFY(SVisualizerHost::instance());
}

void TestDynamicObjects::init()
{
    // The scenario's tree items appear in this panel's tree widget, so it is made before the
    // scenario and goes after it in cleanup.
    m_panel = std::make_unique<SLeftScenarioPropertyWidget>();
    m_scenario = openScenario();
    QVERIFY(m_scenario && m_scenario->eventProcessor());
    // Mode 3 is the animated live run, in which announced objects get tree items at once.
    // noTreeItemsOutsideALiveRun tries other modes.
    m_scenario->eventProcessor()->setRunMode(3);
    // Both spies start after the scenario is open and in its run mode, so nothing sent or logged
    // on the way there is counted.
    m_sent = std::make_unique<QSignalSpy>(m_scenario->eventProcessor()->eventReceiver(),
                                          &SEventReceiver::signalCommandToSimulator);
    m_log = std::make_unique<QSignalSpy>(SVisualizerHost::instance(), &SVisualizerHost::messageLogged);
}

void TestDynamicObjects::cleanup()
{
    // The spies go first, so whatever closing the scenario sends or logs is no longer recorded.
    m_sent.reset();
    m_log.reset();
    closeAll();
    m_panel.reset();
}

QStringList TestDynamicObjects::sent() const
{
    QStringList out;
    // The number in front is the value of the command type, the same one commands_data lists: 14
    // is the command to stop listening.
    for (const QList<QVariant> &call : *m_sent)
        out << QString::number(int(call.at(0).value<SEventReceiver::SCommandType>())) + QLatin1Char(' ') +
                   call.at(1).toString();
    return out;
}

QStringList TestDynamicObjects::logged() const
{
    QStringList out;
    for (const QList<QVariant> &call : *m_log)
        out << call.at(0).toString();
    return out;
}

// ---- the tree ---------------------------------------------------------------------

void TestDynamicObjects::lookUps_data()
{
    QTest::addColumn<QString>("path");
    // An empty string already stands for the root's path, so a missing level needs a mark of its
    // own.
    QTest::addColumn<QString>("found"); // "-" for none, "" for the root

    QTest::newRow("empty") << "" << "";
    QTest::newRow("separator") << "/" << "";
    QTest::newRow("separators only") << "////" << "";
    QTest::newRow("plain") << "/a/b" << "/a/b";
    QTest::newRow("doubled and trailing") << "/a//b/" << "/a/b";
    QTest::newRow("no leading separator") << "a/b" << "/a/b";
    QTest::newRow("case counts") << "/A/b" << "-";
    QTest::newRow("missing element") << "/a/x/b" << "-";
    // Links are resolved on the way, and the level found reports its real path, not the one it was
    // asked by.
    QTest::newRow("through a link") << "/x/b" << "/a/b";
    QTest::newRow("the link itself") << "/x" << "/a";
    QTest::newRow("link within a path") << "/p/q/c/d" << "/a/c/d";
}

void TestDynamicObjects::lookUps()
{
    QFETCH(QString, path);
    QFETCH(QString, found);
    SDHierarchy tree;
    tree.ensurePath("/a/b", false);
    tree.ensurePath("/a/c/d", false);
    // The second link also shows that a missing parent, here /p, is made along the way.
    QVERIFY(tree.addLink("/a", "/x"));
    QVERIFY(tree.addLink("/a", "/p/q"));
    // Without a second argument the search follows a link at the end of the path too, so "/x"
    // gives /a. Passing false, as other tests do, stops at the link level itself.
    SDLevel *level = tree.findLevel(path);
    if (found == QLatin1String("-")) {
        QVERIFY(!level);
        return;
    }
    QVERIFY(level);
    QCOMPARE(level->path(), found);
    QCOMPARE(level == tree.root(), found.isEmpty());
    // The length the level reports must agree with the bytes it builds, since the path limit is
    // counted in bytes.
    QCOMPARE(level->pathLength(), level->pathBytes().size());
}

void TestDynamicObjects::links_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("returned"); // path of the level given back, "-" for none
    QTest::addColumn<bool>("made");
    QTest::addColumn<int>("errors");

    // A link is refused with a message when following it could lead back to itself. An existing
    // object in the way is returned unchanged without one, and a missing target gives null.
    QTest::newRow("new level") << "/a" << "/x" << "/x" << true << 0;
    QTest::newRow("new levels on the way") << "/a/b" << "/m/n" << "/m/n" << true << 0;
    QTest::newRow("missing target") << "/nothing" << "/y" << "-" << false << 0;
    QTest::newRow("onto an object") << "/a" << "/obj" << "/obj" << false << 0;
    // The existing link /old is followed first, so the request becomes a link from /a onto itself,
    // and /a is what comes back.
    QTest::newRow("repeated link") << "/a" << "/old" << "/a" << false << 1;
    QTest::newRow("onto itself") << "/a" << "/a" << "/a" << false << 1;
    QTest::newRow("target below the link") << "/a/b" << "/a" << "/a" << false << 1;
    QTest::newRow("target below through a link") << "/old/b" << "/a" << "/a" << false << 1;
    // Pointing upwards is allowed: /a/up leads to /a, which is no link, so the walk to the final
    // target ends after one step.
    QTest::newRow("target above the link") << "/a" << "/a/up" << "/a/up" << true << 0;
}

void TestDynamicObjects::links()
{
    QFETCH(QString, target);
    QFETCH(QString, link);
    QFETCH(QString, returned);
    QFETCH(bool, made);
    QFETCH(int, errors);
    SDHierarchy tree;
    SDLevel *a = tree.ensurePath("/a", true);
    tree.ensurePath("/a/b", false);
    SDLevel *object = tree.ensurePath("/obj", false);
    QVERIFY(tree.addLink("/a", "/old"));
    // Taken after the setup, so a request with a missing target can be shown to leave no levels
    // behind, not even those on the way to the link.
    const QStringList before = paths(tree);
    m_log->clear();

    SDLevel *level = tree.addLink(target.toUtf8(), link.toUtf8());
    if (returned == QLatin1String("-")) {
        QVERIFY(!level);
        QCOMPARE(paths(tree), before);
    } else {
        QVERIFY(level);
        QCOMPARE(level->path(), returned);
        // Two conditions are needed for a newly made link: the level is a link, and it isn't the
        // /old link from the setup. Passing false fetches /old itself and not its target /a.
        QCOMPARE(level->isLink() && level != tree.findLevel(QStringLiteral("/old"), false), made);
    }
    QCOMPARE(m_log->size(), errors);
    if (errors)
        QVERIFY(logged().constFirst().contains(QLatin1String("refused")));
    // Refused links leave no trace in the lists.
    QVERIFY(!a->isLink());
    QVERIFY(!object->isLink());
    QVERIFY(consistent(tree));
    // The other half of the bookkeeping: the target has to list the new link, or removing the
    // target later would leave the link pointing at a destroyed level.
    if (made)
        QVERIFY(level->linkTarget()->linksToThisLevel().contains(level));
    // Every walk ends, whatever was made.
    for (SDLevel *each : tree.levels())
        QVERIFY(each->finalTarget());
}

void TestDynamicObjects::removal_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("remaining");

    // The tree before removal, without its root. /l links to /a/b, and /m/n links to /a/b/c.
    const QStringList all{"/a", "/a/b", "/a/b/c", "/a/d", "/e", "/l", "/m", "/m/n", "/m/n/under"};
    QTest::newRow("leaf") << "/e" << QStringList{"/a", "/a/b", "/a/b/c", "/a/d", "/l", "/m", "/m/n", "/m/n/under"};
    // Removing /a/b takes /a/b/c with it, and then the links to both: /l, and /m/n with the level
    // under it. /m stays, as it is a plain level and not a link.
    QTest::newRow("subtree with links into it")
        << "/a/b" << QStringList{"/a", "/a/d", "/e", "/m"};
    // The path is resolved before the removal, so /l stands for /a/b and the outcome is the same
    // as in the row above.
    QTest::newRow("through a link path") << "/l" << QStringList{"/a", "/a/d", "/e", "/m"};
    // Removal doesn't run from a link to its target: /m/n goes with its parent /m, while /a/b/c
    // stays.
    QTest::newRow("a link's own level") << "/m" << QStringList{"/a", "/a/b", "/a/b/c", "/a/d", "/e", "/l"};
    // The root itself can't go. Its children are removed and the level count falls to 1.
    QTest::newRow("root") << "/" << QStringList{};
    QTest::newRow("missing") << "/zzz" << all;
}

void TestDynamicObjects::removal()
{
    QFETCH(QString, path);
    QFETCH(QStringList, remaining);
    SDHierarchy tree;
    tree.ensurePath("/a/b/c", false);
    tree.ensurePath("/a/d", false);
    tree.ensurePath("/e", false);
    QVERIFY(tree.addLink("/a/b", "/l"));
    QVERIFY(tree.addLink("/a/b/c", "/m/n"));
    // Levels made under a link before it was one go with the link.
    SDLevel *n = tree.findLevel(QStringLiteral("/m/n"), false);
    // createLevel is given the parent itself, so the new level lands under the link. A path
    // through /m/n would be led on to /a/b/c instead.
    tree.createLevel(n, "under");

    // For the missing path the lookup gives null, and removeLevel must then change nothing and log
    // nothing.
    tree.removeLevel(tree.findLevel(path));
    QCOMPARE(paths(tree), remaining);
    // The tree counts its root, which paths() leaves out.
    QCOMPARE(tree.levelCount(), int(remaining.size()) + 1);
    QVERIFY(consistent(tree));
    QVERIFY(m_log->isEmpty());
}

void TestDynamicObjects::reannouncingEmptiesTheValue()
{
    SDHierarchy tree;
    SDLevel *b = tree.ensurePath("/a/b", false);
    b->setValue("42");
    b->object()->readable = true;
    // Connected after the value was set to 42, so the one signal expected below comes from the
    // emptying alone.
    QSignalSpy changed(b, &SDLevel::objectValueChanged);
    // The doubled separator names the same level, so the existing one is returned. Its value is
    // dropped, while its permission flags are kept.
    QCOMPARE(tree.ensurePath("/a//b", false), b);
    QCOMPARE(b->object()->value, QByteArray());
    QVERIFY(b->object()->readable);
    QCOMPARE(changed.size(), 1);
    // A plain level on the way carries no object; announcing it makes one.
    SDLevel *a = tree.findLevel(QStringLiteral("/a"));
    QVERIFY(!a->object());
    QCOMPARE(tree.ensurePath("/a", false), a);
    QVERIFY(a->object());
    // Serials follow the creation of the levels: /a was made first, on the way to /a/b. Giving it
    // an object later doesn't renumber it.
    QCOMPARE(a->serial(), 1);
    QCOMPARE(b->serial(), 2);
}

void TestDynamicObjects::listsOutOfStepAreReported()
{
    SDHierarchy tree;
    SDLevel *a = tree.ensurePath("/a", false);
    SDLevel *b = tree.ensurePath("/b", false);
    // Both calls name a level that isn't in the list concerned: b is a's sibling, neither its
    // child nor a link to it.
    a->removeChild(b);
    a->removeLinkToThisLevel(b);
    SDHierarchy other;
    SDLevel *foreign = other.ensurePath("/f", false);
    // The level belongs to the other tree. It has to be looked up among this tree's own levels
    // before anything is destroyed.
    tree.removeLevel(foreign);

    // Compared word for word, so the function, file and line in these messages are fixed text and
    // must not follow changes in the source.
    const QStringList expected{
        "Gui assertion error: (it != children.end()), Function: SDLevel::removeChild, File: "
        "src\\Visualizer\\src\\SDynamic, Line: 210",
        "Gui assertion error: (it != linksToThisLevel.end()), Function: SDLevel::removeLinkToThisLevel, File: "
        "src\\Visualizer\\src\\SDynamic, Line: 177",
        "Gui assertion error: (it != levels.end()), Function: SDHierarchy::removeLevel, File: "
        "src\\Visualizer\\src\\SDynamic, Line: 782",
    };
    QCOMPARE(logged(), expected);
    // Nothing was taken: the lists and the other tree are as they were.
    QCOMPARE(tree.root()->children(), (QList<SDLevel *>{a, b}));
    QCOMPARE(other.findLevel(QStringLiteral("/f")), foreign);
    // The root and /f, both still there.
    QCOMPARE(other.levelCount(), 2);
}

void TestDynamicObjects::pathLimit()
{
    SDHierarchy tree;
    const QByteArray name(100, 'n');
    // A path of exactly the limit is taken.
    QByteArray longest;
    // Each element adds 101 bytes with its separator. Under the limit of 4096, 40 of them fit and
    // make 4040 bytes, since one more would make 4141.
    while (longest.size() + 1 + name.size() <= SDHierarchy::kMaxPathLength)
        longest += '/' + name;
    // Fills up to the limit exactly: after 4040 bytes and one separator, 55 bytes are left for the
    // last name.
    longest += '/' + QByteArray(SDHierarchy::kMaxPathLength - longest.size() - 1, 'e');
    QCOMPARE(longest.size(), SDHierarchy::kMaxPathLength);
    SDLevel *deep = tree.ensurePath(longest, false);
    QVERIFY(deep);
    QCOMPARE(deep->pathBytes(), longest);
    QVERIFY(m_log->isEmpty());

    // Taken before the refused calls. The one level added after this is /short, made by the last
    // case.
    const int levels = tree.levelCount();
    const struct
    {
        // Each function returns true when its call was turned down. They run in the order listed,
        // and the last one changes the tree, so it has to stay last.
        const char *name;
        std::function<bool()> refused;
    } cases[] = {
        {"one over", [&] { return !tree.ensurePath(longest + "x", false); }},
        {"sixteen MiB", [&] { return !tree.findLevel(QByteArray(16 << 20, '/')); }},
        {"long link path", [&] { return !tree.addLink("/", QByteArray(5000, 'l')); }},
        // Short as given, but longer than the limit once the link is followed.
        {"composed through a link", [&] {
             // /short is made to stand for a path of 4040 bytes. The path asked for is only 111
             // bytes long, but with the link followed it comes to 4040 + 4 + 101 = 4145.
             tree.ensurePath("/short", true);
             return tree.addLink(longest.left(longest.lastIndexOf('/')), "/short") &&
                    !tree.ensurePath("/short/mid/" + name, false);
         }},
    };
    for (const auto &c : cases) {
        m_log->clear();
        QVERIFY2(c.refused(), c.name);
        // One message for each refusal, and none from the setup inside the last case. The 16 MiB
        // of separators would otherwise name the root, so it is the length alone that turns them
        // down.
        QVERIFY2(m_log->size() == 1, c.name);
        QVERIFY2(logged().constFirst().contains(QLatin1String("4096")), c.name);
    }
    // Only /short is new. The refused path through it didn't leave a /mid level behind, so the
    // length has to be checked before anything is made.
    QCOMPARE(tree.levelCount(), levels + 1);
    QVERIFY(consistent(tree));
}

// ---- records and commands ---------------------------------------------------------

void TestDynamicObjects::firstRecordOfAScenario_data()
{
    // The number a record line carries for its kind, as in recordLinesReachTheHandler.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("levels");

    // Three levels: the root, /a and /a/b. In the rows below the root stays alone.
    QTest::newRow("add object") << 39 << 3;
    QTest::newRow("remove object") << 40 << 1;
    QTest::newRow("add link") << 41 << 1;
    QTest::newRow("object value") << 42 << 1;
    QTest::newRow("execute result") << 43 << 1;
    QTest::newRow("permission") << 44 << 1;
}

void TestDynamicObjects::firstRecordOfAScenario()
{
    QFETCH(int, kind);
    QFETCH(int, levels);
    // The precondition for this test: a newly opened scenario has no hierarchy until a record asks
    // for one.
    QVERIFY(!tree());
    const QString path = QStringLiteral("/a/b");
    switch (kind) {
    case 39: record<SDynamicAddObjectEvent>(path, QStringLiteral("rwx")); break;
    case 40: record<SDynamicRemoveObjectEvent>(path); break;
    case 41: record<SDynamicAddLinkEvent>(path, QStringLiteral("/")); break;
    case 42: record<SDynamicObjectValueEvent>(path, QStringLiteral("7")); break;
    case 43: record<SDynamicExecuteResultEvent>(path, QStringLiteral("done")); break;
    case 44: record<SDynamicObjectPermissionEvent>(path, QStringLiteral("r")); break;
    }
    // Every record makes the hierarchy; only an add-object fills it.
    QVERIFY(tree());
    QCOMPARE(tree()->levelCount(), levels);
    QVERIFY(sent().isEmpty());
}

void TestDynamicObjects::permissions_data()
{
    QTest::addColumn<QString>("text");
    // Three digits in the order read, write, execute: "101" is readable and executable but not
    // writable.
    QTest::addColumn<QString>("rwx");

    QTest::newRow("all") << "rwx" << "111";
    QTest::newRow("read and execute") << "r-x" << "101";
    // The letters are looked for one by one, so neither their order nor anything between them
    // matters.
    QTest::newRow("any order") << "xr" << "101";
    QTest::newRow("write only") << "w" << "010";
    QTest::newRow("anywhere in the text") << "--w--r" << "110";
    QTest::newRow("capitals count for nothing") << "RWX" << "000";
    QTest::newRow("empty") << "" << "000";
}

void TestDynamicObjects::permissions()
{
    QFETCH(QString, text);
    QFETCH(QString, rwx);
    const auto flags = [](const SDObject *object) -> QString {
        return QString::number(int(object->readable)) + QString::number(int(object->writable)) +
               QString::number(int(object->executable));
    };
    // From the announcement, and again from a later permission record that
    // reaches the object through a link.
    record<SDynamicAddObjectEvent>(QStringLiteral("/node/1/rate"), text);
    SDLevel *level = tree()->findLevel(QStringLiteral("/node/1/rate"));
    QVERIFY(level && level->object());
    QCOMPARE(flags(level->object()), rwx);
    // Starts with the three permissions on, so the later record has to clear flags as well as set
    // them: "w" must turn 111 into 010.
    record<SDynamicAddObjectEvent>(QStringLiteral("/other"), QStringLiteral("rwx"));
    record<SDynamicAddLinkEvent>(QStringLiteral("/alias"), QStringLiteral("/other"));
    record<SDynamicObjectPermissionEvent>(QStringLiteral("/alias"), text);
    // /alias is only a link, so the flags must have changed on /other, the object it leads to.
    QCOMPARE(flags(tree()->findLevel(QStringLiteral("/other"))->object()), rwx);
}

void TestDynamicObjects::lostReadPermissionDropsTheWatch()
{
    record<SDynamicAddObjectEvent>(QStringLiteral("/n/rate"), QStringLiteral("rw"));
    record<SDynamicAddObjectEvent>(QStringLiteral("/n/kept"), QStringLiteral("r"));
    SDLevel *rate = tree()->findLevel(QStringLiteral("/n/rate"));
    SDLevel *kept = tree()->findLevel(QStringLiteral("/n/kept"));
    QVERIFY(m_scenario->addWatchEntry(rate));
    QVERIFY(m_scenario->addWatchEntry(kept));
    // Forgets whatever adding the watches sent, so the list below holds just what the permission
    // records cause.
    m_sent->clear();

    // Still readable, so its watch stays and nothing is sent. The next record takes reading away
    // and must stop the listening.
    record<SDynamicObjectPermissionEvent>(QStringLiteral("/n/kept"), QStringLiteral("rx"));
    record<SDynamicObjectPermissionEvent>(QStringLiteral("/n/rate"), QStringLiteral("w"));
    QCOMPARE(sent(), QStringList{"14 /n/rate"});
    QVERIFY(!m_scenario->findWatchEntry(rate));
    QVERIFY(!rate->isListening());
    QVERIFY(m_scenario->findWatchEntry(kept));

    // A background tab's watch goes the same way, through its own outlet.
    S3DVisualizerScenario *first = m_scenario;
    // Opening another scenario makes it the current one and puts the first in the background.
    S3DVisualizerScenario *second = openScenario();
    QVERIFY(SVisualizerHost::instance()->currentScenario() == second);
    m_sent->clear();
    // An empty text clears the read flag as well. The spy still sits on the first scenario's
    // receiver, so seeing the command there shows that it didn't leave through the current tab.
    record<SDynamicObjectPermissionEvent>(QStringLiteral("/n/kept"), QStringLiteral(""), first);
    QCOMPARE(sent(), QStringList{"14 /n/kept"});
    QVERIFY(!first->findWatchEntry(kept));
}

void TestDynamicObjects::valuesAndExecuteResults()
{
    record<SDynamicAddObjectEvent>(QStringLiteral("/a/b"), QStringLiteral("rx"));
    SDLevel *b = tree()->findLevel(QStringLiteral("/a/b"));
    SDLevel *a = tree()->findLevel(QStringLiteral("/a"));
    // Both spies watch /a/b alone, so records for other paths must leave their counts as they are.
    QSignalSpy values(b, &SDLevel::objectValueChanged);
    QSignalSpy results(b, &SDLevel::objectExecuteResultChanged);

    record<SDynamicObjectValueEvent>(QStringLiteral("/a/b"), QStringLiteral("12.5"));
    QCOMPARE(b->object()->value, QByteArray("12.5"));
    QCOMPARE(values.size(), 1);

    // Results arrive as one line, with "<br>" in place of each line break. Only the lower-case
    // form is turned into a newline.
    const struct
    {
        const char *text;
        const char *stored;
    } results_[] = {
        {"first<br>second", "first\nsecond"},
        {"<br><br>", "\n\n"},
        {"kept<BR>as is", "kept<BR>as is"},
        {"", ""},
    };
    for (const auto &r : results_) {
        record<SDynamicExecuteResultEvent>(QStringLiteral("/a/b"), QString::fromLatin1(r.text));
        QCOMPARE(b->object()->executeResult, QString::fromLatin1(r.stored));
    }
    // One signal for each record, the empty result included.
    QCOMPARE(results.size(), 4);

    // Levels that were never announced, and missing ones, take nothing.
    record<SDynamicObjectValueEvent>(QStringLiteral("/a"), QStringLiteral("1"));
    // The root exists but has no object to hold a result. The value record after it names a level
    // that doesn't exist and must not create it.
    record<SDynamicExecuteResultEvent>(QStringLiteral("/"), QStringLiteral("1"));
    record<SDynamicObjectValueEvent>(QStringLiteral("/a/c"), QStringLiteral("1"));
    QVERIFY(!a->object());
    QVERIFY(!tree()->root()->object());
    QCOMPARE(tree()->levelCount(), 3);
    QCOMPARE(values.size(), 1);
}

void TestDynamicObjects::treeItemsWhileAnimated()
{
    // The tree gets its root item for dynamic objects when it is built with a hierarchy present.
    // Without this call dynamicRootItem() would be null, as firstObjectOfARunGetsItsRoot shows.
    m_scenario->configGlobal()->resetDynamicHierarchy();
    m_scenario->buildPropertyTree();
    SConfigTreeItem *root = m_scenario->dynamicRootItem();
    QVERIFY(root);

    record<SDynamicAddObjectEvent>(QStringLiteral("/node/3/rate"), QStringLiteral("r"));
    // Differs from /node in its first letter only. Paths are case-sensitive, so it gets a level
    // and an item of its own.
    record<SDynamicAddObjectEvent>(QStringLiteral("/Node/4"), QStringLiteral("r"));
    record<SDynamicAddObjectEvent>(QStringLiteral("/partition/p0"), QStringLiteral("r"));
    record<SDynamicAddLinkEvent>(QStringLiteral("/alias"), QStringLiteral("/node/3"));
    // Announced again: still one item each.
    record<SDynamicAddObjectEvent>(QStringLiteral("/node/3/rate"), QStringLiteral("r"));
    record<SDynamicAddLinkEvent>(QStringLiteral("/alias"), QStringLiteral("/node//3"));

    // Items stand in the order they were announced, not sorted, and a link's item shows the path
    // of its target.
    QCOMPARE(childTexts(root), (QStringList{"node", "Node", "partition", "alias --> /node/3"}));
    SDLevel *three = tree()->findLevel(QStringLiteral("/node/3"));
    SDLevel *rate = tree()->findLevel(QStringLiteral("/node/3/rate"));
    // Passing false keeps the search at the link. Otherwise it would return /node/3, which has a
    // different item.
    SDLevel *alias = tree()->findLevel(QStringLiteral("/alias"), false);
    QCOMPARE(childTexts(three->treeItem()), QStringList{"rate"});
    auto *item = static_cast<SConfigTreeItem *>(rate->treeItem());
    QCOMPARE(item->dynamicLevel(), rate);
    QCOMPARE(item->index(), -1);
    QCOMPARE(static_cast<SConfigTreeItem *>(alias->treeItem())->dynamicLevel(), alias);
    QCOMPARE(item->treeWidget(), m_panel->tree());

    // Icons by the parent item's text, in any letter case.
    const QImage nodeIcon = iconImage(QIcon(m_panel->locateIconFile(QStringLiteral("nodeicon.png"))));
    const QImage mountIcon = iconImage(QIcon(m_panel->appResourceFile(QStringLiteral("mount.png"))));
    // Without this, missing or identical icon files would let the comparisons below pass for the
    // wrong reason.
    QVERIFY(!nodeIcon.isNull() && !mountIcon.isNull() && nodeIcon != mountIcon);
    // The icon goes by the parent: "3" sits under "node" and "4" under "Node", so both get the
    // node icon. "rate" sits under "3" and gets none.
    QCOMPARE(iconImage(three->treeItem()->icon(0)), nodeIcon);
    QCOMPARE(iconImage(tree()->findLevel(QStringLiteral("/Node/4"))->treeItem()->icon(0)), nodeIcon);
    QCOMPARE(iconImage(tree()->findLevel(QStringLiteral("/partition/p0"))->treeItem()->icon(0)), mountIcon);
    QVERIFY(rate->treeItem()->icon(0).isNull());
    QVERIFY(alias->treeItem()->icon(0).isNull());

    // Removal takes the items along.
    record<SDynamicRemoveObjectEvent>(QStringLiteral("/node"));
    // The alias led into the removed subtree, so its item goes as well, although it stood directly
    // under the root.
    QCOMPARE(childTexts(root), (QStringList{"Node", "partition"}));
}

void TestDynamicObjects::noTreeItemsOutsideALiveRun()
{
    m_scenario->configGlobal()->resetDynamicHierarchy();
    m_scenario->buildPropertyTree();
    SConfigTreeItem *root = m_scenario->dynamicRootItem();
    // Initialization and playback: levels, no items.
    for (int mode : {1, 2, 5}) {
        // Each mode gets its own path, so the three levels can be told apart and counted after the
        // rebuild.
        m_scenario->eventProcessor()->setRunMode(mode);
        const QString path = QStringLiteral("/mode%1").arg(mode);
        record<SDynamicAddObjectEvent>(path, QStringLiteral("r"));
        SDLevel *level = tree()->findLevel(path);
        QVERIFY(level);
        QVERIFY(!level->treeItem());
    }
    QCOMPARE(root->childCount(), 0);
    // The rebuild at the next run's start shows them.
    m_scenario->eventProcessor()->setRunMode(3);
    // Building goes over the levels that exist, so objects announced without items get them now:
    // /mode1, /mode2 and /mode5. The root item is asked for again, since the earlier pointer may
    // belong to the old tree.
    m_scenario->buildPropertyTree();
    QCOMPARE(m_scenario->dynamicRootItem()->childCount(), 3);
}

// A run whose tree was built before any object was announced still shows
// what it announces while it animates.
void TestDynamicObjects::firstObjectOfARunGetsItsRoot()
{
    // Built while there is no hierarchy yet, so there is no root item for dynamic objects either.
    m_scenario->buildPropertyTree();
    QVERIFY(!m_scenario->dynamicRootItem());
    record<SDynamicAddObjectEvent>(QStringLiteral("/node/1/rate"), QStringLiteral("r"));
    // The first announcement makes the hierarchy and the root item together. The second one has to
    // reuse that root, or the items of the first would be lost.
    SConfigTreeItem *root = m_scenario->dynamicRootItem();
    QVERIFY(root);
    QCOMPARE(childTexts(root), QStringList{"node"});
    record<SDynamicAddObjectEvent>(QStringLiteral("/node/2"), QStringLiteral("r"));
    QCOMPARE(m_scenario->dynamicRootItem(), root);
    QVERIFY(tree()->findLevel(QStringLiteral("/node/1/rate"))->treeItem());
    QVERIFY(tree()->findLevel(QStringLiteral("/node/2"))->treeItem());
}

void TestDynamicObjects::backgroundScenarioRecordsApply()
{
    S3DVisualizerScenario *background = m_scenario;
    // Both scenarios get a hierarchy and a root item, so an item put into the wrong tab would show
    // up in the counts below.
    background->configGlobal()->resetDynamicHierarchy();
    background->buildPropertyTree();
    S3DVisualizerScenario *current = openScenario();
    current->configGlobal()->resetDynamicHierarchy();
    current->buildPropertyTree();
    QVERIFY(SVisualizerHost::instance()->currentScenario() == current);

    // Sent after the other scenario has become current. The run mode is still the live one here,
    // so it is the tab's being in the background that keeps the item from being made.
    record<SDynamicAddObjectEvent>(QStringLiteral("/bg/value"), QStringLiteral("rw"), background);
    record<SDynamicObjectValueEvent>(QStringLiteral("/bg/value"), QStringLiteral("9"), background);
    SDLevel *level = tree()->findLevel(QStringLiteral("/bg/value"));
    QVERIFY(level);
    QCOMPARE(level->object()->value, QByteArray("9"));
    QVERIFY(level->object()->writable);
    // The other tab's tree and hierarchy stay as they were.
    QVERIFY(!level->treeItem());
    // Just the root, so the record went to the scenario it was sent to and not to the current one.
    QCOMPARE(current->configGlobal()->dynamicHierarchy()->levelCount(), 1);
    QCOMPARE(current->dynamicRootItem()->childCount(), 0);

    // Its own tab shows the objects.
    SVisualizerApp::instance()->setCurrentIndex(SVisualizerApp::instance()->indexOfScenario(background));
    // No item was made while the scenario was in the background, so its tree has to be built again
    // once it is current.
    background->buildPropertyTree();
    QCOMPARE(childTexts(background->dynamicRootItem()), QStringList{"bg"});
}

void TestDynamicObjects::removeRecordTakesWatchesAlong()
{
    record<SDynamicAddObjectEvent>(QStringLiteral("/a/b/c"), QStringLiteral("r"));
    record<SDynamicAddObjectEvent>(QStringLiteral("/a/d"), QStringLiteral("r"));
    record<SDynamicAddObjectEvent>(QStringLiteral("/w"), QStringLiteral("r"));
    // One link leads to the level to be removed and the other to a level below it. Both must
    // vanish with their targets.
    record<SDynamicAddLinkEvent>(QStringLiteral("/l"), QStringLiteral("/a/b"));
    record<SDynamicAddLinkEvent>(QStringLiteral("/w2"), QStringLiteral("/a/b/c"));
    // Watches one object inside the subtree that goes first and two outside it.
    for (const char *path : {"/a/b/c", "/a/d", "/w"})
        QVERIFY(m_scenario->addWatchEntry(tree()->findLevel(QByteArray(path))));
    m_sent->clear();

    // The path of a link removes the link's final target, and the link.
    record<SDynamicRemoveObjectEvent>(QStringLiteral("/l"));
    // The removed subtree held one watched object, and listening to it is stopped. The other two
    // watches send nothing.
    QCOMPARE(sent(), QStringList{"14 /a/b/c"});
    QCOMPARE(paths(*tree()), (QStringList{"/a", "/a/d", "/w"}));
    QCOMPARE(m_scenario->watchEntries().size(), 2);
    // A path that names nothing is dropped.
    record<SDynamicRemoveObjectEvent>(QStringLiteral("/l"));
    // The root, /a, /a/d and /w. The link is gone by now, so its path leads nowhere and the
    // repeated record does nothing.
    QCOMPARE(tree()->levelCount(), 4);
    // The root path empties the tree, and every watch goes.
    m_sent->clear();
    record<SDynamicRemoveObjectEvent>(QStringLiteral("/"));
    QCOMPARE(tree()->levelCount(), 1);
    // One stop command for each watch that was left, so the simulator doesn't go on sending values
    // for objects without a level.
    QCOMPARE(sent(), (QStringList{"14 /a/d", "14 /w"}));
    QVERIFY(m_scenario->watchEntries().isEmpty());
}

void TestDynamicObjects::wildRecordsChangeNothing()
{
    record<SDynamicAddObjectEvent>(QStringLiteral("/a/b"), QStringLiteral("rw"));
    record<SDynamicAddLinkEvent>(QStringLiteral("/x"), QStringLiteral("/a"));
    const QStringList before = paths(*tree());
    m_log->clear();

    // One separator and 16 MiB of letters, far beyond the limit of 4096 bytes.
    const QString huge = QStringLiteral("/") + QString(16 << 20, QLatin1Char('p'));
    // Each refused with one line: a repeated link that now leads to its own
    // target, a link into its own subtree, and paths over the limit.
    record<SDynamicAddLinkEvent>(QStringLiteral("/x"), QStringLiteral("/a"));
    // Would turn /a into a link to its own child, and following it would never end.
    record<SDynamicAddLinkEvent>(QStringLiteral("/a"), QStringLiteral("/a/b"));
    record<SDynamicAddObjectEvent>(huge, QStringLiteral("rwx"));
    record<SDynamicObjectValueEvent>(huge, QStringLiteral("1"));
    // Here the target is too long and the link's own path is fine, so both paths of a link record
    // have to be checked.
    record<SDynamicAddLinkEvent>(QStringLiteral("/y"), huge);
    QCOMPARE(m_log->size(), 5);
    // Without a message: no path elements, an object as link, and no target.
    record<SDynamicAddObjectEvent>(QStringLiteral("//"), QStringLiteral("rwx"));
    // /a/b is already an object. It stays one and isn't turned into a link, and no message is
    // logged for it.
    record<SDynamicAddLinkEvent>(QStringLiteral("/a/b"), QStringLiteral("/x"));
    record<SDynamicAddLinkEvent>(QStringLiteral("/z"), QStringLiteral("/missing"));
    QCOMPARE(m_log->size(), 5);

    QCOMPARE(paths(*tree()), before);
    QVERIFY(!tree()->findLevel(QStringLiteral("/a"))->isLink());
    QVERIFY(!tree()->findLevel(QStringLiteral("/a/b"))->isLink());
    QVERIFY(consistent(*tree()));
    // Neither the refused records nor the ignored ones may send the simulator anything.
    QVERIFY(sent().isEmpty());
}

void TestDynamicObjects::commands_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    // The command as sent() shows it: the type number, a blank and the text unchanged.
    QTest::addColumn<QString>("wire");

    QTest::newRow("query") << 10 << "/n/1/rate" << "10 /n/1/rate";
    QTest::newRow("write") << 11 << "/n/1/rate 42" << "11 /n/1/rate 42";
    // The blank at the end must survive. It separates the path from an empty value, and trimming
    // it would make a write without any value field.
    QTest::newRow("write empty") << 11 << "/n/1/rate " << "11 /n/1/rate ";
    QTest::newRow("execute") << 12 << "/n/1/reset now" << "12 /n/1/reset now";
    QTest::newRow("listen") << 13 << "/n/1/rate" << "13 /n/1/rate";
    QTest::newRow("stop listening") << 14 << "/n/1/rate" << "14 /n/1/rate";
}

void TestDynamicObjects::commands()
{
    QFETCH(int, which);
    QFETCH(QString, text);
    QFETCH(QString, wire);
    SDynamicAPIEventHandler *h = handler();
    switch (which) {
    case 10: h->sendQueryCommand(text); break;
    case 11: h->sendWriteCommand(text); break;
    case 12: h->sendExecuteCommand(text); break;
    case 13: h->sendListenCommand(text); break;
    case 14: h->sendStopListenCommand(text); break;
    }
    // Exactly one command per call, so a second one sent along would fail here too.
    QCOMPARE(sent(), QStringList{wire});
}

void TestDynamicObjects::recordLinesReachTheHandler()
{
    SEventGenerator *generator = m_scenario->eventProcessor()->eventGenerator();
    // Whole lines in the order a run could send them: announcement, value, result and permission.
    // The first has a doubled separator, yet the later ones must find its object by the plain
    // path.
    for (const char *line : {"2 39 /node/1//ip rw", "2 42 /node/1/ip 10.0.0.1", "2 43 /node/1/ip a<br>b",
                             "2 44 /node/1/ip x"}) {
        // The lines have a field in front of the kind and are read with true. The event is freed
        // after each round, so the tree must keep its own copy of what it takes.
        std::unique_ptr<SEvent> event(generator->createEvent(QString::fromLatin1(line), true));
        QVERIFY2(event && event->isValid(), line);
        event->process();
    }
    SDLevel *ip = tree()->findLevel(QStringLiteral("/node/1/ip"));
    QVERIFY(ip && ip->object());
    QCOMPARE(ip->object()->value, QByteArray("10.0.0.1"));
    QCOMPARE(ip->object()->executeResult, QStringLiteral("a\nb"));
    // The last record replaces "rw" with "x", which clears the first two flags and sets the third.
    QVERIFY(!ip->object()->readable && !ip->object()->writable && ip->object()->executable);
}

QTEST_MAIN(TestDynamicObjects)
#include "tst_dynamicobjects.moc"

/*
 * Exercises the UI framework singleton through its public calls, using stub modes that append each
 * init, activate, deactivate and close to one shared log. Most tests clear the log, drive the
 * framework and compare the log with the exact sequence expected, so order matters as much as
 * content. The singleton, its window and the registered modes live on from one test to the next.
 * Qt Test runs the slots in declaration order, and the later ones count on modes that earlier ones
 * registered, so moving, removing or running a slot alone can change what the others see.
 */
#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFAboutBox.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"
#include "support/TestSupport.h"

#include <QDomDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Every call the framework makes on a mode, in order, across all modes.
QStringList g_calls;

// Stub mode whose GUI description is passed in as a string and whose callbacks log themselves as
// "tag.event". Instances that get registered are created with new, because the framework may
// delete them; those that are never registered live on the stack.
class TestMode : public BUFApplication
{
    Q_OBJECT
public:
    TestMode(const QString &tag, const QString &description, bool isMain = false)
        : BUFApplication(isMain)
        , m_tag(tag)
        , m_description(description)
    {
    }

    QString loadGuiDescription() override
    {
        // Counts how often the framework asks for the text, which lets descriptionReadOnce() prove
        // that the result is kept.
        ++reads;
        return m_description;
    }
    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/Test"); }
    bool init() override
    {
        g_calls << m_tag + QLatin1String(".init");
        // The hook is empty unless a test sets it, and calling an empty std::function throws. It
        // runs after the log entry, so the entry is there even if the hook's checks bail out
        // early.
        if (onInit)
            onInit();
        return true;
    }
    bool close() override
    {
        // Logged before the decision, so a refused close shows up in the log as well. A later
        // refusal also turns m_closed back to false after an earlier close had succeeded.
        g_calls << m_tag + QLatin1String(".close");
        m_closed = !refuseClose;
        return m_closed;
    }
    bool activate() override
    {
        g_calls << m_tag + QLatin1String(".activate");
        return true;
    }
    bool deactivate() override
    {
        g_calls << m_tag + QLatin1String(".deactivate");
        return true;
    }
    QWidget *fetchWidget(const QString &, QWidget *) override { return nullptr; }
    void updateDynamicMenu(const QString &, QMenu *) override {}
    void processDynamicMenuChoice(const QString &, int, const QString &) override {}
    QString errMsg() const override { return {}; }
    bool isClosed() const override { return m_closed; }
    QString tag() const { return m_tag; }

    int reads = 0;
    bool refuseClose = false;
    std::function<void()> onInit;

private:
    QString m_tag;
    QString m_description;
    bool m_closed = false;
};

// Builds the smallest description that parses, a lone root element without a workspace or menus.
// Both values go into the XML unescaped, so they must not contain quotes, ampersands or angle
// brackets.
QString description(const QString &name, const QString &version = QStringLiteral("1.0"))
{
    return QStringLiteral("<gui name=\"%1\" version=\"%2\"/>").arg(name, version);
}

} // namespace

// New slots that register modes add to the state seen by the slots declared after them; cleanup,
// window closing and the about box all walk the full list of registered modes.
class TestFramework : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void applicationInterface();
    void descriptionReadOnce();
    void screenResolutionLimit_data();
    void screenResolutionLimit();
    void registrationOrderAndActivation();
    void reactivatingActiveModeDoesNothing();
    void failingModeIsDropped();
    void progressMapping_data();
    void progressMapping();
    void startupSwitchesInAndTitles();
    void modeSwitchRestoresRegionState();
    void cleanupClosesInReverseAndStopsAtRefusal();
    void closingMainWindowAsks();
    void resourcePathKeepsSeparators();
    void aboutNamesEveryMode();

private:
    // As a member it is set up before initTestCase() runs and stays in place until the last slot
    // has finished.
    KelioTest::TemporaryHome m_home;
    TestMode *m_main = nullptr;
};

void TestFramework::initTestCase()
{
    // Points the framework at the staged resources before the singleton is first fetched;
    // resourcePathKeepsSeparators() expects this directory at the start of its path.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    KelioTest::BoxRecorder boxes;
    BUFUIFramework *framework = BUFUIFramework::instance();
    QVERIFY(framework);
    QCOMPARE(framework->objectName(), QStringLiteral("UI Framework"));
    framework->init();
    QVERIFY(framework->mainWindow());
    // The virtual display is large enough: no resolution warning.
    QVERIFY(boxes.boxes().isEmpty());

    m_main = new TestMode(QStringLiteral("main"), description(QStringLiteral("Main")), true);
    m_main->registerApp();
    QCOMPARE(framework->mainApp(), m_main);
    // Registering the main mode makes it mainApp() but not the active mode, so the first ordinary
    // mode registered later has nothing to deactivate.
    QCOMPARE(framework->activeApp(), nullptr);
}

void TestFramework::applicationInterface()
{
    TestMode named(QStringLiteral("n"), description(QStringLiteral("Visualizer"), QStringLiteral("5.1")));
    QCOMPARE(named.name(), QStringLiteral("Visualizer"));
    QCOMPARE(named.version(), QStringLiteral("5.1"));
    // The short name is the first four characters of the name, so "Visualizer" gives "Visu", while
    // "Ab" stays whole and a missing name gives an empty string.
    QCOMPARE(named.shortName(), QStringLiteral("Visu"));
    QCOMPARE(named.title(), QStringLiteral("Kelio"));
    QVERIFY(!named.isMain());
    QVERIFY(named.guiLayout());

    TestMode shortName(QStringLiteral("s"), description(QStringLiteral("Ab")));
    QCOMPARE(shortName.shortName(), QStringLiteral("Ab"));

    TestMode anonymous(QStringLiteral("a"), QStringLiteral("<gui/>"));
    QCOMPARE(anonymous.name(), QString());
    QCOMPARE(anonymous.shortName(), QString());
    QCOMPARE(anonymous.version(), QString());

    g_calls.clear();
    named.slotInit();
    // The second call must do nothing: the log below holds a single n.init.
    named.slotInit();
    QCOMPARE(g_calls, QStringList{QStringLiteral("n.init")});
    QVERIFY(named.isInitialized());
}

void TestFramework::descriptionReadOnce()
{
    TestMode broken(QStringLiteral("b"), QStringLiteral("<gui><unclosed></gui>"));
    // A description that fails to parse may leave a null or an empty document, and either is
    // accepted. What counts is the read counter below, which must stay at 1 over repeated calls,
    // so a failure is remembered and not retried.
    QVERIFY(broken.guiDocument().isNull() || !broken.guiDocument().hasChildNodes());
    broken.guiDocument();
    QCOMPARE(broken.reads, 1);

    TestMode missing(QStringLiteral("m"), QString());
    QVERIFY(!missing.guiDocument().hasChildNodes());
    missing.guiDocument();
    QCOMPARE(missing.reads, 1);
}

void TestFramework::screenResolutionLimit_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("warns");
    // Each of the first two rows is one pixel short in one dimension, which shows that either one
    // alone triggers the warning. Exactly 1024 x 768 does not.
    QTest::newRow("1024x767") << QSize(1024, 767) << true;
    QTest::newRow("1023x768") << QSize(1023, 768) << true;
    QTest::newRow("1024x768") << QSize(1024, 768) << false;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << false;
}

void TestFramework::screenResolutionLimit()
{
    QFETCH(QSize, screen);
    QFETCH(bool, warns);
    KelioTest::BoxRecorder boxes;
    BUFUIFramework::instance()->checkScreenResolution(screen);
    QCOMPARE(boxes.boxes().size(), warns ? 1 : 0);
    if (warns) {
        const KelioTest::ShownBox &box = boxes.boxes().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Kelio"));
        QCOMPARE(box.text,
                 QStringLiteral("Kelio GUI is designed to work best with a screen resolution of 1024 x 768 or "
                                "higher.\n At lower resolutions some windows or toolbars may not be completely "
                                "visible."));
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
}

void TestFramework::registrationOrderAndActivation()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    g_calls.clear();
    auto *a = new TestMode(QStringLiteral("A"), description(QStringLiteral("Alpha")));
    a->registerApp();
    QCOMPARE(framework->activeApp(), a);
    // With no mode active yet, registration initialises the mode and activates it at once, with no
    // deactivate in between.
    QCOMPARE(g_calls, (QStringList{QStringLiteral("A.init"), QStringLiteral("A.activate")}));

    // A second mode registered while another is active: the old one is
    // deactivated before the new one becomes active.
    g_calls.clear();
    auto *b = new TestMode(QStringLiteral("B"), description(QStringLiteral("Beta")));
    b->registerApp();
    QCOMPARE(framework->activeApp(), b);
    QCOMPARE(framework->previousApp(), a);
    QCOMPARE(g_calls, (QStringList{QStringLiteral("B.init"), QStringLiteral("A.deactivate"),
                                   QStringLiteral("B.activate")}));

    g_calls.clear();
    // Going back to a mode that is already initialised logs no second init. This also leaves A
    // active for the next test.
    framework->activateApp(a);
    QCOMPARE(framework->activeApp(), a);
    QCOMPARE(g_calls, (QStringList{QStringLiteral("B.deactivate"), QStringLiteral("A.activate")}));
    QVERIFY(a->isActive());
    QVERIFY(!b->isActive());
}

void TestFramework::reactivatingActiveModeDoesNothing()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    BUFApplication *active = framework->activeApp();
    BUFApplication *previous = framework->previousApp();
    QVERIFY(active);
    g_calls.clear();
    framework->activateApp(active);
    // A null mode is ignored like the active one: nothing is logged, and neither the active nor
    // the previous mode changes.
    framework->activateApp(nullptr);
    QVERIFY(g_calls.isEmpty());
    QCOMPARE(framework->activeApp(), active);
    QCOMPARE(framework->previousApp(), previous);
}

void TestFramework::failingModeIsDropped()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    const QList<BUFApplication *> before = framework->registeredApps();
    BUFApplication *active = framework->activeApp();
    // Covers an empty description, text that is not XML and an element that is never closed. Each
    // must be dropped silently, without a message box.
    for (const QString &text : {QString(), QStringLiteral("not xml at all <"), QStringLiteral("<gui>")}) {
        KelioTest::BoxRecorder boxes;
        // registerApp() deletes a mode whose description is unusable, so a plain pointer would
        // dangle here. The QPointer turns null and makes the deletion visible.
        QPointer<TestMode> broken = new TestMode(QStringLiteral("X"), text);
        broken->registerApp();
        QVERIFY(broken.isNull());
        QVERIFY(boxes.boxes().isEmpty());
    }
    QCOMPARE(framework->registeredApps(), before);
    QCOMPARE(framework->activeApp(), active);
}

void TestFramework::progressMapping_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("percentage");
    QTest::addColumn<int>("value");
    // Each phase maps 0 to 100 percent onto its own stretch of the bar: phase 0 onto 0 to 40,
    // phase 1 onto 30 to 60, phase 2 from 70 upwards. For example, 50 percent in phase 1 gives 30
    // + 50 * 0.3 = 45, and 10 percent in phase 2 gives 70 + 3 = 73. The first two stretches
    // overlap between 30 and 40.
    QTest::newRow("build 0") << 0 << 0 << 0;
    QTest::newRow("build 50") << 0 << 50 << 20;
    QTest::newRow("build 100") << 0 << 100 << 40;
    QTest::newRow("init 0") << 1 << 0 << 30;
    QTest::newRow("init 50") << 1 << 50 << 45;
    // Percentages are limited to 0 to 100 before they are mapped: 250 counts as 100 and gives 60,
    // and -5 in the last row counts as 0 and gives 70.
    QTest::newRow("init clamps above") << 1 << 250 << 60;
    QTest::newRow("deactivate 10") << 2 << 10 << 73;
    QTest::newRow("deactivate clamps below") << 2 << -5 << 70;
}

void TestFramework::progressMapping()
{
    QFETCH(int, phase);
    QFETCH(int, percentage);
    QFETCH(int, value);
    BUFUIFramework *framework = BUFUIFramework::instance();
    // The loading dialog belongs to registration after start-up, so the framework must be running
    // first. The check is needed because this slot runs once per data row.
    if (!framework->isStarted())
        framework->startup();
    // No row expects -1, so the comparison after registration fails if the hook never ran or
    // stopped early.
    int seen = -1;
    bool modal = true;
    // Registration after start-up shows the "Loading" dialog; the mode's init
    // runs while it exists.
    auto *mode = new TestMode(QStringLiteral("P"), description(QStringLiteral("Progress")));
    // The hook captures locals by reference, so it has to run inside registerApp() below. A
    // failing QVERIFY or QCOMPARE in here returns from the lambda and not from the test.
    mode->onInit = [&] {
        QProgressDialog *dialog = framework->progressDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Loading"));
        modal = dialog->isModal();
        // The phase is borrowed for one signal and put back, so the rest of the registration goes
        // on with the phase the framework had set.
        const int saved = framework->loadPhase();
        framework->setLoadPhase(phase);
        emit mode->loadProgressPercentage(percentage);
        seen = dialog->value();
        framework->setLoadPhase(saved);
    };
    mode->registerApp();
    QCOMPARE(seen, value);
    QVERIFY(!modal);
    // The dialog must be gone once registration returns. Each row leaves its mode registered,
    // which adds eight modes tagged P to the list.
    QVERIFY(!framework->progressDialog());
}

void TestFramework::startupSwitchesInAndTitles()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    if (!framework->isStarted())
        framework->startup();
    QVERIFY(framework->mainWindow()->isVisible());
    QVERIFY(!framework->splashScreen());
    QCOMPARE(framework->mainWindow()->windowTitle(), QStringLiteral("Kelio"));

    // A mode without a "workspace" element gets an empty one when switched in.
    BUFApplication *active = framework->activeApp();
    QWidget *workspace = active->guiLayout()->workspace();
    QVERIFY(workspace);
    QCOMPARE(workspace->objectName(), QStringLiteral("DefaultWorkspace"));
    QCOMPARE(framework->mainWindow()->workspaceStack()->currentWidget(), workspace);
    QVERIFY(workspace->isVisible());

    // The mode switched out hides its workspace and disables its actions.
    auto *other = new TestMode(QStringLiteral("O"), description(QStringLiteral("Other")));
    // The window is the action's parent and owns it, while the layout of the active mode decides
    // when it is enabled.
    auto *action = new QAction(QStringLiteral("act"), framework->mainWindow());
    action->setObjectName(QStringLiteral("T.MT.act"));
    active->guiLayout()->registerAction(action);
    other->registerApp();
    QVERIFY(!action->isEnabled());
    QVERIFY(!workspace->isVisible());
    framework->activateApp(active);
    QVERIFY(action->isEnabled());
    QVERIFY(workspace->isVisible());
}

void TestFramework::modeSwitchRestoresRegionState()
{
    auto *mode = new TestMode(QStringLiteral("R"), description(QStringLiteral("Regions")));
    mode->registerApp();
    BUFCollapsibleState *state = mode->guiLayout()->collapsibleState();
    // A new mode's regions start collapsed.
    for (int region = 0; region < BUFRegion::Count; ++region)
        QVERIFY(state->isCollapsed(region));
    // Index 7 lies outside the regions checked in the loop, and the state answers false for it
    // instead of failing. An unknown region further down likewise gives an empty page list.
    QVERIFY(!state->isCollapsed(7));

    QPointer<QWidget> page = new QWidget;
    state->setCurrentPage(BUFRegion::Left, page);
    QCOMPARE(state->currentPage(BUFRegion::Left), page.data());
    // The page is deleted behind the state's back. The state must notice and return null, not a
    // stale pointer.
    delete page;
    QCOMPARE(state->currentPage(BUFRegion::Left), nullptr);
    QCOMPARE(mode->guiLayout()->collapsiblePages(5), QList<QWidget *>());
}

void TestFramework::cleanupClosesInReverseAndStopsAtRefusal()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    QList<TestMode *> modes;
    for (BUFApplication *app : framework->registeredApps()) {
        // The main mode is left out because cleanup() does not close it, as the last check of this
        // test confirms. The cast relies on each registered mode in this program being a TestMode.
        if (app != framework->mainApp())
            modes.append(static_cast<TestMode *>(app));
    }
    QVERIFY(modes.size() >= 3);

    // The second registered mode refuses: the walk from the last one stops there.
    TestMode *refusing = modes.at(1);
    refusing->refuseClose = true;
    g_calls.clear();
    framework->cleanup();
    QStringList expected;
    // The loop includes index 1 because the refusing mode logs its close before it refuses. With
    // the twelve modes of a full run, eleven closes are expected and the mode at index 0 is not
    // asked.
    for (qsizetype i = modes.size() - 1; i >= 1; --i)
        expected << modes.at(i)->tag() + QLatin1String(".close");
    QCOMPARE(g_calls, expected);
    QVERIFY(!framework->allAppsClosed());

    refusing->refuseClose = false;
    g_calls.clear();
    framework->cleanup();
    expected.clear();
    // The second pass asks all the modes again, including those that had already closed in the
    // first pass.
    for (qsizetype i = modes.size() - 1; i >= 0; --i)
        expected << modes.at(i)->tag() + QLatin1String(".close");
    QCOMPARE(g_calls, expected);
    QVERIFY(framework->allAppsClosed());
    QVERIFY(!g_calls.contains(QStringLiteral("main.close")));
}

void TestFramework::closingMainWindowAsks()
{
    BUFUIFramework *framework = BUFUIFramework::instance();
    BUFMainWindow *window = framework->mainWindow();
    // The window has to be on screen, or the visibility checks after a rejected close would prove
    // nothing.
    window->show();
    QList<TestMode *> modes;
    for (BUFApplication *app : framework->registeredApps()) {
        if (app != framework->mainApp())
            modes.append(static_cast<TestMode *>(app));
    }
    {
        KelioTest::BoxRecorder boxes(QMessageBox::No);
        g_calls.clear();
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        // The empty log shows that the question comes before any mode is asked to close.
        QVERIFY(g_calls.isEmpty());
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(boxes.boxes().first().text, QStringLiteral("Are you sure you want to exit?"));
    }
    {
        KelioTest::BoxRecorder boxes(QMessageBox::Yes);
        // Modes close from last to first, so the first one refuses after the others have already
        // agreed. Even then the window must stay open, although the user answered Yes.
        modes.first()->refuseClose = true;
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        modes.first()->refuseClose = false;
    }
    {
        KelioTest::BoxRecorder boxes(QMessageBox::Yes);
        g_calls.clear();
        QVERIFY(window->close());
        QCOMPARE(g_calls.size(), modes.size());
        // R was registered last, by modeSwitchRestoresRegionState(), and so closes first. A slot
        // that registers another mode before this one would change the expected tag.
        QCOMPARE(g_calls.first(), QStringLiteral("R.close"));
    }
}

void TestFramework::resourcePathKeepsSeparators()
{
    TestMode mode(QStringLiteral("p"), description(QStringLiteral("Path")));
    // The comparison is on the exact string: the mode's directory begins with a slash and another
    // is put in front of it, so the doubled separator must survive and the path must not be
    // normalised.
    QCOMPARE(BUFUIFramework::instance()->appResourcePath(&mode, QStringLiteral("x.xml")),
             KelioTest::stageDir() + QLatin1String("//gui/icons/Test/x.xml"));
}

void TestFramework::aboutNamesEveryMode()
{
    // Every shipped mode names itself as the manager's mode menu does.
    const struct
    {
        const char *file;
        const char *name;
    } shipped[] = {{"ManagerApplication/ManagerApp.xml", "Manager"},
                   {"3Dvisualizer/Visualizer.xml", "Designer and Animator"},
                   {"Analyzer/analyzer.xml", "Statistics Analyzer"},
                   {"PacketTracer/tracer.xml", "Packet Tracer"},
                   {"CodeView/CodeView.xml", "Code Viewer"}};
    for (const auto &mode : shipped) {
        QFile file(KelioTest::stageDir() + QLatin1String("/gui/icons/") + QLatin1String(mode.file));
        QVERIFY2(file.open(QIODevice::ReadOnly), mode.file);
        QDomDocument document;
        QVERIFY2(document.setContent(&file), mode.file);
        QCOMPARE(document.documentElement().attribute(QStringLiteral("displayName")), QLatin1String(mode.name));
    }

    // The about box lists the framework, then each registered mode once by
    // its own name (the description's name when it gives no display name).
    auto *named = new TestMode(QStringLiteral("D"),
                               QStringLiteral("<gui name=\"Dadorirov\" displayName=\"Designer and Animator\" "
                                              "version=\"5.1\"/>"));
    named->registerApp();
    QStringList expected{QStringLiteral("Borvale UI Framework 1.0.20")};
    for (BUFApplication *app : BUFUIFramework::instance()->registeredApps()) {
        const QString name = app == named ? QStringLiteral("Designer and Animator") : app->name();
        // One entry is expected per registered mode, not per distinct name, so in a full run the
        // eight modes called Progress appear eight times.
        expected << name + u' ' + app->version();
    }
    BUFAboutBox box;
    BUFUIFramework::instance()->fillAboutBox(box);
    QStringList listed;
    QTreeWidget *list = box.applicationList();
    // Column 0 holds the name and column 1 the version; they are joined with a space to match the
    // expected strings, and the comparison covers the row order too.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        listed << list->topLevelItem(i)->text(0) + u' ' + list->topLevelItem(i)->text(1);
    QCOMPARE(listed, expected);
}

// Creates the application object before the test object, which the widgets need. The moc include
// after it is required because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestFramework)
#include "tst_framework.moc"

/*
 * Opens, shows, restores and closes the windows of nested hierarchies in a running visualizer and
 * checks what each hierarchy remembers of its window. The application is started once; a test then
 * builds a scenario with its page in the central tab widget, hangs hierarchies below the root and
 * calls openView() with true to show or false to build only. The tests share the application, the
 * tab widget and the layout chooser, so the setup and teardown around each test empty the tabs and
 * reset the chooser. Windows reopen by a mark on the hierarchy, which depends on who closed them.
 */
#include "support/TestSupport.h"

#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SHierarchyDialog.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QComboBox>
#include <QTest>

#include <memory>

namespace {
// Stands for whatever building a window changes in the scenario: the first
// child the tab widget receives (the new window) sets a device parameter.
class EditOnNewWindow : public QObject
{
public:
    // Watches from construction until destruction, when Qt removes the filter by itself. Create it
    // directly before the window is opened, since any earlier child of the tab widget would use up
    // the single edit.
    EditOnNewWindow(QWidget *tabs, SNode3D *device)
        : m_device(device)
    {
        tabs->installEventFilter(this);
    }
    // Limits the edit to one, and lets the test prove that it really took place.
    bool fired = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends ChildAdded to the parent as the child is attached, so the edit happens in the
        // middle of openView() and not after it.
        if (event->type() == QEvent::ChildAdded && !fired && m_device) {
            // Set before the edit, so that another child arriving while the variable is being set
            // can't start a second one.
            fired = true;
            m_device->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
        }
        // The event is only observed; returning false lets the tab widget handle it as usual.
        return false;
    }

private:
    // Turns null if the device is deleted first, in which case the filter does nothing.
    QPointer<SNode3D> m_device;
};
} // namespace

class TestHierarchyWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void geometryFollowsTheTabWidget();
    void openingKeepsTheModifiedFlag_data();
    void openingKeepsTheModifiedFlag();
    void theRootHasNoWindow();
    void openHiddenThenShowAndRestore();
    void refreshFollowsTheParent_data();
    void refreshFollowsTheParent();
    void modeAndTabSwitchesReopenByTheMark();
    void windowKeys_data();
    void windowKeys();
    void focusGoesToTheCurrentView();
    void destructionOrder();

private:
    S3DVisualizerScenario *addScenario(const QString &name);
    SHierarchy *nested(S3DVisualizerScenario *scenario, SHierarchy *parent = nullptr);
    SCentralTabWidget *tabs() const { return m_app->gui()->centralTabWidget(); }
    QComboBox *chooser() const { return m_app->gui()->viewChooser(); }
    // Null while the hierarchy has no split view, so tests check the result before they rely on
    // it.
    static SSplitViewWidget *split(SHierarchy *h) { return qobject_cast<SSplitViewWidget *>(h->splitView()); }
    // Renames through the HOSTNAME variable, the path by which a new name reaches the window
    // titles checked in geometryFollowsTheTabWidget().
    static void rename(SHierarchy *h, const QString &name)
    {
        h->setVariable(new SModVariableEntry(QStringLiteral("HOSTNAME"), name, 0));
    }

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Replaced for each test by init(), so scenario file names can be reused without meeting the
    // files of an earlier test.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Not owned; set once the visualizer has started. tabs() and chooser() go through it and can't
    // be called before that.
    SVisualizerApp *m_app = nullptr;
};

// The temporary home, KELIO_HOME and the box recorder come first, so they are already in force
// while the visualizer starts. The closing cleanup() removes whatever tabs the start itself
// opened, which leaves the first test with the same empty state as the others.
void TestHierarchyWindows::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QVERIFY(tabs());
    QVERIFY(chooser());
    cleanup();
}

void TestHierarchyWindows::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_boxes->clear();
    // Tests pick layouts 1 to 3 through this shared chooser; going back to 0 keeps one test's
    // choice from shaping the next one's windows.
    chooser()->setCurrentIndex(0);
}

void TestHierarchyWindows::cleanup()
{
    // Clears the modified flags first, so that no scenario has unsaved changes when its view is
    // removed below.
    for (S3DVisualizerScenario *scenario : m_app->scenarios())
        scenario->setModified(false);
    while (tabs()->count() > 0 && m_app->currentScenario()) {
        // A refused removal leaves the tab count as it was, so without this break the loop would
        // never end.
        if (!tabs()->removeCurrentView(true))
            break;
    }
    KelioTest::closeAll();
    // Takes pages that no longer belong to a scenario. Deleting a page also removes it from the
    // tab widget, so the next one moves to index 0 and the loop ends.
    while (tabs()->count() > 0)
        delete tabs()->widget(0);
}

// Gives the scenario its page, title and scene and makes its tab current. That switch also closes
// the windows of the scenario shown before, which modeAndTabSwitchesReopenByTheMark() makes use
// of.
S3DVisualizerScenario *TestHierarchyWindows::addScenario(const QString &name)
{
    auto *scenario = new S3DVisualizerScenario;
    m_app->addScenario(scenario);
    auto *page = new SSplitViewWidget;
    scenario->rootHierarchy()->setSplitView(page);
    scenario->setFileName(m_folder->filePath(name));
    tabs()->addTab(page, scenario->tabTitle());
    tabs()->setCurrentIndex(tabs()->indexOf(page));
    scenario->rootHierarchy()->createScene();
    // Comes last, so that a test starts with an unmodified scenario whatever the steps above have
    // marked.
    scenario->setModified(false);
    return scenario;
}

// Without a parent the new hierarchy goes below the root. Its area is 200 by 200, set 10 in from
// the parent's corner, so siblings get the same area.
SHierarchy *TestHierarchyWindows::nested(S3DVisualizerScenario *scenario, SHierarchy *parent)
{
    SHierarchy *in = parent ? parent : scenario->rootHierarchy();
    const QRectF bounds(in->bounds().x() + 10, in->bounds().y() + 10, 200, 200);
    auto *h = new SHierarchy(-1, scenario, in, &bounds);
    scenario->addHierarchy(h);
    return h;
}

// ---- creation ----

void TestHierarchyWindows::geometryFollowsTheTabWidget()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("geometry.config"));
    SHierarchy *outer = nested(scenario);
    SHierarchy *inner = nested(scenario, outer);
    rename(outer, QStringLiteral("A"));
    rename(inner, QStringLiteral("B"));
    // An odd width: the window takes half of it, rounded down.
    const QSize oldMin = tabs()->minimumSize(), oldMax = tabs()->maximumSize();
    tabs()->setFixedSize(801, 600);
    const QPoint at = tabs()->mapToGlobal(tabs()->pos());

    // Built but not shown, so the geometry checked is the one the code chose, before any window
    // system could move the window. From 801 by 600 the size is 400 by 300, as 801 / 2 rounds
    // down, and the corner lies 50 right of and 50 below the point taken above.
    inner->openView(false);
    auto *window = qobject_cast<SHierarchyDialog *>(inner->viewWindow());
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), static_cast<QWidget *>(tabs()));
    QCOMPARE(window->geometry(), QRect(at.x() + 50, at.y() + 50, 400, 300));
    QCOMPARE(window->maximumSize(), QSize(801, 600));
    QVERIFY(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The title joins the names from the outermost nested hierarchy down to this one; the root's
    // name is left out.
    QCOMPARE(window->windowTitle(), QStringLiteral("A -> B"));
    // The containing hierarchy's new name reaches the nested window.
    rename(outer, QStringLiteral("C"));
    QCOMPARE(window->windowTitle(), QStringLiteral("C -> B"));
    // setFixedSize() changed both the minimum and the maximum, and the tab widget is shared, so
    // both are put back for the tests that follow.
    tabs()->setMinimumSize(oldMin);
    tabs()->setMaximumSize(oldMax);
}

void TestHierarchyWindows::openingKeepsTheModifiedFlag_data()
{
    QTest::addColumn<bool>("modified");
    QTest::newRow("clean stays clean") << false;
    QTest::newRow("modified stays modified") << true;
}

void TestHierarchyWindows::openingKeepsTheModifiedFlag()
{
    QFETCH(bool, modified);
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("flag.config"));
    SHierarchy *h = nested(scenario);
    auto *device = new SNode3D(0, h);
    scenario->addNode(device);
    device->setDisplayPosition(h->displayPosition().x, h->displayPosition().y, 0);
    // Set after the device is added and placed, since those steps may mark the scenario themselves
    // and would spoil the starting value.
    scenario->setModified(modified);
    QCOMPARE(scenario->isModified(), modified);

    EditOnNewWindow edit(tabs(), device);
    h->openView(true);
    // Without this check the test could pass with no edit made at all, and would prove nothing
    // about the flag.
    QVERIFY(edit.fired);
    QVERIFY(h->isViewVisible());
    // The edit made during the opening must not show: the flag ends as it was before openView(),
    // whether that was true or false.
    QCOMPARE(scenario->isModified(), modified);
    // An edit after the window is built marks the scenario as usual.
    device->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("UNIFORM"), 0));
    QVERIFY(scenario->isModified());
}

// The root's view is the page in the tab widget, so opening and closing never create a window or
// replace the page. Only the mark changes: closeView(true) sets it and closeView(false) clears it.
void TestHierarchyWindows::theRootHasNoWindow()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("root.config"));
    SHierarchy *root = scenario->rootHierarchy();
    QWidget *page = root->splitView();
    root->openView(true);
    QVERIFY(root->isViewCreated());
    QVERIFY(!root->viewWindow());
    QVERIFY(!root->isViewMinimized());
    QCOMPARE(root->splitView(), page);
    root->closeView(true);
    QVERIFY(root->reopensView());
    root->showView();
    root->closeView(false);
    QVERIFY(!root->reopensView());
    QCOMPARE(root->splitView(), page);
}

void TestHierarchyWindows::openHiddenThenShowAndRestore()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("open.config"));
    SHierarchy *h = nested(scenario);
    // The chooser's index is the layout code a window receives when it is built, so this opening
    // has to give code 2.
    chooser()->setCurrentIndex(2);
    QVERIFY(!h->isViewCreated());
    QVERIFY(!h->isViewVisible());

    h->openView(false);
    QVERIFY(h->isViewCreated());
    QWidget *window = h->viewWindow();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(split(h));
    QCOMPARE(split(h)->window(), window);
    QCOMPARE(split(h)->layoutCode(), 2);
    QVERIFY(h->scene());
    QCOMPARE(split(h)->scene(), h->scene());

    // Shown: the layout selected now is applied again.
    chooser()->setCurrentIndex(3);
    // Showing a window that was built hidden keeps the same window but applies the chooser's
    // present layout, so code 2 becomes 3.
    h->openView(true);
    QCOMPARE(h->viewWindow(), window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(split(h)->layoutCode(), 3);

    // Already shown: nothing changes.
    chooser()->setCurrentIndex(1);
    // On a visible window the call changes nothing, so the layout stays 3 although the chooser now
    // says 1. The restore further down is what finally applies the 1.
    h->openView(true);
    QCOMPARE(split(h)->layoutCode(), 3);

    // Minimized (no window manager here: by state): restored, layout again.
    window->setWindowState(Qt::WindowMinimized);
    QVERIFY(h->isViewMinimized());
    h->openView(true);
    QVERIFY(!h->isViewMinimized());
    QVERIFY(window->isVisible());
    QCOMPARE(split(h)->layoutCode(), 1);

    // A CONSTRAINED change builds a fresh window on the next opening and
    // leaves no second one behind.
    QPointer<QWidget> old = window;
    h->setVariable(new SModVariableEntry(QStringLiteral("CONSTRAINED"), QStringLiteral("True"), 0));
    QVERIFY(!h->isViewCreated());
    h->openView(false);
    // No event loop runs between the change and this check, so the old window has to be gone by
    // the time openView() returns; a deletion left for later would fail here.
    QVERIFY(!old);
    QVERIFY(h->viewWindow());
}

void TestHierarchyWindows::refreshFollowsTheParent_data()
{
    QTest::addColumn<bool>("parentRefreshes");
    QTest::addColumn<bool>("show");
    QTest::newRow("parent refreshes, hidden") << true << false;
    QTest::newRow("parent refreshes, shown") << true << true;
    QTest::newRow("parent quiet") << false << true;
}

void TestHierarchyWindows::refreshFollowsTheParent()
{
    QFETCH(bool, parentRefreshes);
    QFETCH(bool, show);
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("refresh.config"));
    SHierarchy *h = nested(scenario);
    // The nested view takes its auto refresh setting from the parent's split view when it is
    // opened, so the parent has to be set first.
    split(scenario->rootHierarchy())->setAutoRefresh(parentRefreshes);
    h->openView(show);
    QCOMPARE(split(h)->isAutoRefresh(), parentRefreshes);
    // Switches refreshing off in both views, so that none is still going on when cleanup() takes
    // them down.
    split(h)->setAutoRefresh(false);
    split(scenario->rootHierarchy())->setAutoRefresh(false);
}

// ---- closing and re-showing ----

void TestHierarchyWindows::modeAndTabSwitchesReopenByTheMark()
{
    S3DVisualizerScenario *first = addScenario(QStringLiteral("first.config"));
    SHierarchy *shown = nested(first);
    SHierarchy *userClosed = nested(first);
    SHierarchy *neverShown = nested(first);
    shown->openView(true);
    userClosed->openView(true);
    neverShown->openView(false);
    // Closes the widget directly, as a user does, and not through closeView(); this leaves no
    // mark.
    QVERIFY(userClosed->viewWindow()->close());
    QVERIFY(!userClosed->isViewVisible());
    QVERIFY(!userClosed->reopensView());

    // Leaving the mode closes the shown window with the mark; entering it
    // again shows only that one.
    QVERIFY(m_app->deactivate());
    QVERIFY(!shown->isViewVisible());
    QVERIFY(shown->reopensView());
    QVERIFY(m_app->activate());
    QVERIFY(shown->isViewVisible());
    QVERIFY(!userClosed->isViewVisible());
    QVERIFY(!neverShown->isViewVisible());

    // Another tab and back: the same rule.
    addScenario(QStringLiteral("second.config"));
    QVERIFY(!shown->isViewVisible());
    // The first scenario is at index 0 because cleanup() left no tabs before this test.
    tabs()->setCurrentIndex(0);
    QCOMPARE(m_app->currentScenario(), first);
    QVERIFY(shown->isViewVisible());
    QVERIFY(!userClosed->isViewVisible());
    QVERIFY(!neverShown->isViewVisible());
}

// ---- the window itself ----

void TestHierarchyWindows::windowKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Ctrl+W accepts") << int(Qt::Key_W) << int(Qt::ControlModifier) << false << true;
    QTest::newRow("plain W") << int(Qt::Key_W) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Ctrl+Shift+W") << int(Qt::Key_W) << int(Qt::ControlModifier | Qt::ShiftModifier) << true << false;
    QTest::newRow("C") << int(Qt::Key_C) << int(Qt::NoModifier) << false << false;
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << int(Qt::ControlModifier) << false << false;
    QTest::newRow("Shift+Alt+C") << int(Qt::Key_C) << int(Qt::ShiftModifier | Qt::AltModifier) << false << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false << false;
    QTest::newRow("Return does not accept") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << false;
}

void TestHierarchyWindows::windowKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, stays);
    QFETCH(bool, accepted);
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("keys.config"));
    SHierarchy *h = nested(scenario);
    h->openView(true);
    auto *window = qobject_cast<SHierarchyDialog *>(h->viewWindow());
    QVERIFY(window);
    // Neither Accepted nor Rejected. A new dialog's result is already 0, the value of Rejected, so
    // without this a missing reject could not be told from a real one.
    window->setResult(-1);
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    // Delivered straight to the window and handled before the call returns, so the window need not
    // be active or have the focus.
    QApplication::sendEvent(window, &press);
    QCOMPARE(window->isVisible(), stays);
    QCOMPARE(window->result() == QDialog::Accepted, accepted);
    if (!stays && !accepted) {
        // A close by key is the user's: no reopen mark.
        QCOMPARE(window->result(), int(QDialog::Rejected));
        QVERIFY(!h->reopensView());
    }
}

void TestHierarchyWindows::focusGoesToTheCurrentView()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("focus.config"));
    SHierarchy *h = nested(scenario);
    h->openView(true);
    QWidget *window = h->viewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    SBaseView *view = split(h)->currentView();
    QVERIFY(view);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(window, &in);
    // No window manager makes the window active: its focus widget tells.
    QCOMPARE(window->focusWidget(), static_cast<QWidget *>(view));

    // A window whose hierarchy has no views: nothing takes the focus.
    SHierarchy *bare = nested(scenario);
    // No openView() was called for this hierarchy, so it has no split view to pass the focus to.
    // The dialog is a local and is gone before cleanup() removes the scenario and its hierarchy.
    SHierarchyDialog lonely(nullptr, bare);
    QApplication::sendEvent(&lonely, &in);
    QCOMPARE(lonely.focusWidget(), nullptr);
}

// Deleting a hierarchy has to take its window first, then the split view and the scene last,
// because the views still refer to the scene while they are being destroyed.
void TestHierarchyWindows::destructionOrder()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("order.config"));
    SHierarchy *h = nested(scenario);
    h->openView(true);
    QPointer<S3DScene> scene = h->scene();
    QVERIFY(scene);
    QStringList order;
    bool sceneAliveAtWindow = false, sceneAliveAtSplit = false;
    // The handlers write to locals by reference, which works because the delete below runs all of
    // them before this function returns.
    connect(h->viewWindow(), &QObject::destroyed, this, [&] {
        order << QStringLiteral("window");
        sceneAliveAtWindow = !scene.isNull();
    });
    connect(split(h), &QObject::destroyed, this, [&] {
        order << QStringLiteral("split view");
        sceneAliveAtSplit = !scene.isNull();
    });
    connect(scene.data(), &QObject::destroyed, this, [&] { order << QStringLiteral("scene"); });
    delete h;
    QCOMPARE(order, QStringList({QStringLiteral("window"), QStringLiteral("split view"), QStringLiteral("scene")}));
    QVERIFY(sceneAliveAtWindow);
    QVERIFY(sceneAliveAtSplit);
}

QTEST_MAIN(TestHierarchyWindows)
#include "tst_hierarchywindows.moc"

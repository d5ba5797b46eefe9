/*
 * Drives the central tab widget of a running application and checks what closing a tab does to the
 * tab, its scenario and the simulator behind it. Each test builds its tabs through addScenario(),
 * queues answers for the message boxes it expects, asks the widget to close, and then compares tab
 * count, current scenario, recorded boxes and recorded simulator commands. The application and its
 * GUI are shared by all tests, so cleanup() has to bring every scenario to rest and remove every
 * tab before the next test counts from zero. Scenarios that may survive their tab are noted in a
 * list that cleanup() also frees.
 */
#include "support/TestSupport.h"

#include "Framework/BUFGUILayout.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QAction>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using Sent = QPair<int, QString>;
using Buttons = QList<QMessageBox::StandardButton>;

// Takes the list by value, so the caller's copy keeps its order. Comparing two sorted lists checks
// which buttons a box offers without depending on the order in which they were added.
Buttons sorted(Buttons buttons)
{
    std::sort(buttons.begin(), buttons.end());
    return buttons;
}

// Puts the scenario into a live run fed by a simulator.
void goLive(S3DVisualizerScenario *scenario)
{
    SEventProcessor *p = scenario->eventProcessor();
    p->setPlaybackMode(0);
    // Run mode 3 and run state 3 are the live values here. After a close request the live-run test
    // expects both to have moved to 5 and the animation state from 0 to 3.
    p->setRunMode(3);
    p->setAnimationState(0);
    scenario->guiStates()->setRunState(3);
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with init() before and cleanup()
// after each test, and repeats a test for each row of its _data function. The tests share one
// application, so what a test leaves behind would be seen by the next.
class TestTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void closeControlsFollowTheLoneUntitledTab();
    void cancelAtThePromptKeepsEverything_data();
    void cancelAtThePromptKeepsEverything();
    void closingAllOffersNoCancel();
    void failedSaveKeepsTheTab();
    void refusedDuringBatchExperiment();
    void noCurrentScenarioClosesNothing();
    void liveRunFinishesBeforeTheTabGoes_data();
    void liveRunFinishesBeforeTheTabGoes();
    void playbackClosesAtOnce();
    void lastTabIsReplacedUnlessClosingAll_data();
    void lastTabIsReplacedUnlessClosingAll();
    void neighbourTabIsShownAfterAClose();
    void tabChangesHideAndRestoreHierarchyWindows();
    void reducedCloseKeepsFollowingTabChanges();
    void destructionClosesEveryTab();

private:
    S3DVisualizerScenario *addScenario(const QString &name, bool modified, SCentralTabWidget *tabs = nullptr);
    SCentralTabWidget *tabs() const { return m_app->gui()->centralTabWidget(); }
    QAction *action(const char *name) const { return m_app->guiLayout()->action(QLatin1String(name)); }
    // Records the commands the scenario sends to its simulator.
    void recordCommands(S3DVisualizerScenario *scenario)
    {
        // The connection hangs on the event receiver of this one scenario, so commands from other
        // scenarios are not recorded. The type is stored as an int to make the pair comparable
        // with QCOMPARE.
        connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator, this,
                [this](SEventReceiver::SCommandType type, const QString &text) { m_sent.append({int(type), text}); });
    }

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    // Replaced before each test, which removes the files of the previous one.
    std::unique_ptr<QTemporaryDir> m_folder;
    SVisualizerApp *m_app = nullptr;
    // Commands in the order they were sent, as type and text. Emptied by init(), so a test counts
    // its own commands only.
    QList<Sent> m_sent;
    // Scenarios that outlive their tab because a simulator still runs.
    QList<QPointer<S3DVisualizerScenario>> m_leftovers;
};

void TestTabWidget::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    // The home folder, this variable and the box recorder are in place before startVisualizer(),
    // so start-up already runs with them and a box shown during start-up does not wait for a user.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QVERIFY(tabs());
    // Start-up may leave a tab open. Running the teardown once here lets the first test begin with
    // no tabs, which its checks on a lone tab depend on.
    cleanup();
}

void TestTabWidget::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_boxes->clear();
    m_sent.clear();
}

void TestTabWidget::cleanup()
{
    // Brings each scenario to rest before closing: a modified one would prompt, a batch run would
    // refuse, and a live run would keep its tab until the simulator ends. The playback, animation
    // and run values are those the live-run test uses for a simulator that has exited.
    for (S3DVisualizerScenario *scenario : m_app->scenarios()) {
        scenario->setModified(false);
        scenario->guiStates()->setBatchRunning(false);
        scenario->eventProcessor()->setPlaybackMode(2);
        scenario->eventProcessor()->setAnimationState(2);
        scenario->eventProcessor()->setRunMode(1);
    }
    // Closes with true, since a plain close of the last tab opens a new untitled one and the count
    // would never reach 0. A refused close leaves the loop instead of repeating for ever.
    while (tabs()->count() > 0 && m_app->currentScenario()) {
        if (!tabs()->removeCurrentView(true))
            break;
    }
    KelioTest::closeAll();
    // Deleting a page makes the tab widget drop its tab, so index 0 names the next page each time
    // round and the loop ends.
    while (tabs()->count() > 0)
        delete tabs()->widget(0);
    // The entries are guarded pointers: a scenario that has already been destroyed reads as null
    // here and is not deleted twice. For the others the abort timer is stopped before the scenario
    // goes.
    for (const QPointer<S3DVisualizerScenario> &scenario : std::as_const(m_leftovers)) {
        if (!scenario)
            continue;
        scenario->guiControls()->stopAbortTimer();
        delete scenario.data();
    }
    m_leftovers.clear();
}

void TestTabWidget::cleanupTestCase()
{
    m_boxes.reset();
}

// Builds a scenario with its page and makes it the current tab, in the GUI's own tab widget unless
// another is given. A name starting with "untitled" is used as it stands; any other becomes a path
// in the test's temporary folder, so saving would write there.
S3DVisualizerScenario *TestTabWidget::addScenario(const QString &name, bool modified, SCentralTabWidget *into)
{
    SCentralTabWidget *target = into ? into : tabs();
    auto *scenario = new S3DVisualizerScenario;
    m_app->addScenario(scenario);
    auto *page = new SSplitViewWidget;
    scenario->rootHierarchy()->setSplitView(page);
    scenario->setFileName(name.startsWith(QLatin1String("untitled")) ? name : m_folder->filePath(name));
    target->addTab(page, scenario->tabTitle());
    target->setCurrentIndex(target->indexOf(page));
    // setCurrentIndex() signals nothing when the index is already current, as it is for the first
    // page added to a widget. The handler is therefore called by hand, so that the new scenario
    // becomes the application's current one in that case too.
    target->currentViewChanged(target->indexOf(page));
    // Set last, so the flag holds what the test asked for whatever the steps above did to it.
    scenario->setModified(modified);
    return scenario;
}

// ---- close controls -----------------------------------------------------------------------

void TestTabWidget::closeControlsFollowTheLoneUntitledTab()
{
    QPushButton *button = tabs()->closeButton();
    QCOMPARE(tabs()->cornerWidget(Qt::TopRightCorner), static_cast<QWidget *>(button));
    QCOMPARE(button->toolTip(), QStringLiteral("Close Tab"));
    QVERIFY(button->text().isEmpty());
    QVERIFY(!button->icon().pixmap(16, 16).isNull());

    S3DVisualizerScenario *untitled = addScenario(QStringLiteral("untitled_1"), false);
    // One unmodified untitled scenario is what a close of the last tab would produce anyway, so
    // there is nothing to offer.
    QVERIFY(!button->isEnabled());
    QVERIFY(!action("V3D.MN.close")->isEnabled());
    QVERIFY(!action("V3D.MN.File.CloseAll")->isEnabled());

    untitled->setModified(true);
    // Called explicitly, so the check does not depend on setModified() refreshing the controls
    // itself.
    tabs()->updateCloseButton();
    QVERIFY(button->isEnabled());
    QVERIFY(action("V3D.MN.File.CloseAll")->isEnabled());

    // A named scenario alone, or a second tab, can always be closed.
    untitled->setModified(false);
    addScenario(QStringLiteral("named.config"), false);
    QVERIFY(button->isEnabled());
    QVERIFY(action("V3D.MN.close")->isEnabled());
}

// ---- save prompt and refusals ---------------------------------------------------------------

void TestTabWidget::cancelAtThePromptKeepsEverything_data()
{
    QTest::addColumn<bool>("pendingBefore");
    QTest::newRow("no close pending") << false;
    QTest::newRow("close pending already") << true;
}

void TestTabWidget::cancelAtThePromptKeepsEverything()
{
    QFETCH(bool, pendingBefore);
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("c.config"), true);
    QPointer<S3DVisualizerScenario> guard(scenario);
    // Presets the mark so that both rows can tell restoring from clearing: a cancel has to leave
    // true as true and false as false.
    scenario->subnetAddressManager()->setViewClosing(pendingBefore);

    // The box is answered from inside removeCurrentView(), so the answer has to be queued before
    // the call.
    m_boxes->queueAnswer(QMessageBox::Cancel);
    QVERIFY(!tabs()->removeCurrentView(false));

    QVERIFY(guard);
    QCOMPARE(tabs()->count(), 1);
    QCOMPARE(m_app->currentScenario(), scenario);
    QVERIFY(scenario->isModified());
    QCOMPARE(scenario->subnetAddressManager()->isViewClosing(), pendingBefore);
    QCOMPARE(m_boxes->boxes().size(), 1);
    const KelioTest::ShownBox &box = m_boxes->boxes().constFirst();
    QCOMPARE(box.text, QStringLiteral("Scenario [c.config] has been modified. Do you want to save the changes?"));
    QCOMPARE(sorted(box.buttons), sorted({QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel}));
    // The tab-change connection survived the cancelled close.
    addScenario(QStringLiteral("other.config"), false);
    // addScenario() made the second tab current, so going back to index 0 is a real change and
    // reaches the application only if the handler is still connected.
    tabs()->setCurrentIndex(0);
    QCOMPARE(m_app->currentScenario(), scenario);
    // Takes back the mark that the "close pending already" row set, so teardown does not start
    // with a close pending.
    scenario->subnetAddressManager()->setViewClosing(false);
}

void TestTabWidget::closingAllOffersNoCancel()
{
    // A guarded pointer, because the scenario is expected to be destroyed by the time
    // removeCurrentView() returns.
    QPointer<S3DVisualizerScenario> scenario = addScenario(QStringLiteral("d.config"), true);
    m_boxes->queueAnswer(QMessageBox::Discard);
    QVERIFY(tabs()->removeCurrentView(true));
    QVERIFY(!scenario);
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(sorted(m_boxes->boxes().constFirst().buttons), sorted({QMessageBox::Save, QMessageBox::Discard}));
}

void TestTabWidget::failedSaveKeepsTheTab()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("untitled_4"), true);
    // With a second tab present, a wrongly closed tab shows as a count of 1 and is not hidden by
    // the untitled replacement.
    addScenario(QStringLiteral("other.config"), false);
    tabs()->setCurrentIndex(0);
    // Save chosen, then the file dialog cancelled: nothing was written.
    SVisualizerApp::setFileDialogRunner([](bool, const QString &, const QString &, const QString &) {
        // An empty path is what a cancelled file dialog yields.
        return QString();
    });
    m_boxes->queueAnswer(QMessageBox::Save);
    const bool closed = tabs()->removeCurrentView(false);
    // The runner is static and would outlive the test. It is taken out before the first check,
    // because a failing QVERIFY returns at once; that is why the result is kept in a variable.
    SVisualizerApp::setFileDialogRunner({});
    QVERIFY(!closed);
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(m_app->currentScenario(), scenario);
    QVERIFY(scenario->isModified());
    QVERIFY(!scenario->subnetAddressManager()->isViewClosing());
}

void TestTabWidget::refusedDuringBatchExperiment()
{
    // Modified on purpose: a save prompt would be due, so a single box with the refusal text shows
    // that the batch check comes first.
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("b.config"), true);
    scenario->guiStates()->setBatchRunning(true);
    QVERIFY(!tabs()->removeCurrentView(false));
    QCOMPARE(tabs()->count(), 1);
    QCOMPARE(m_app->currentScenario(), scenario);
    // Only the refusal: no save prompt, nothing pending.
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().constFirst().text,
             QStringLiteral("Scenario can't be closed as Batch Experiment is in progress."));
    QCOMPARE(m_boxes->boxes().constFirst().title, QStringLiteral("Kelio"));
    QVERIFY(!scenario->subnetAddressManager()->isViewClosing());
}

void TestTabWidget::noCurrentScenarioClosesNothing()
{
    S3DVisualizerScenario *scenario = addScenario(QStringLiteral("e.config"), true);
    // Both conditions that could bring up a box are set. No box at all therefore means the close
    // stopped before looking at either.
    scenario->guiStates()->setBatchRunning(true);
    m_app->markCurrentScenarioClosing();
    QVERIFY(!m_app->currentScenario());
    QVERIFY(!tabs()->removeCurrentView(false));
    QCOMPARE(tabs()->count(), 1);
    QVERIFY(m_boxes->boxes().isEmpty());
    // Makes a scenario current again. The loop in cleanup() closes tabs through the current
    // scenario and would otherwise be skipped.
    m_app->setCurrentIndex(0);
}

// ---- live runs and playback -----------------------------------------------------------------

void TestTabWidget::liveRunFinishesBeforeTheTabGoes_data()
{
    // "ending" selects how the run comes to its end, "elsewhere" whether another tab is on screen
    // at that moment.
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("end record") << "end" << false;
    QTest::newRow("abort") << "abort" << false;
    QTest::newRow("simulator exit") << "exit" << false;
    QTest::newRow("end record, another tab current") << "end" << true;
}

void TestTabWidget::liveRunFinishesBeforeTheTabGoes()
{
    QFETCH(QString, ending);
    QFETCH(bool, elsewhere);
    S3DVisualizerScenario *other = addScenario(QStringLiteral("other.config"), false);
    S3DVisualizerScenario *live = addScenario(QStringLiteral("live.config"), false);
    QPointer<S3DVisualizerScenario> guard(live);
    // Noted before the close is requested, so cleanup() frees the scenario even if a check below
    // fails and ends the test early.
    m_leftovers.append(guard);
    goLive(live);
    recordCommands(live);
    SEventProcessor *p = live->eventProcessor();

    // False means not closed yet: the request sends one finalization command, starts the abort
    // timer and marks the view as closing, while tab and scenario stay.
    QVERIFY(!tabs()->removeCurrentView(false));
    QCOMPARE(m_sent, (QList<Sent>{{int(SEventReceiver::EndOfRun), QStringLiteral("sendFinalizationCommand")}}));
    QCOMPARE(tabs()->count(), 2);
    QVERIFY(live->guiControls()->isAbortTimerActive());
    QVERIFY(live->isSimulatorRunning());
    QVERIFY(live->subnetAddressManager()->isViewClosing());
    QCOMPARE(p->animationState(), 3);
    QCOMPARE(p->runMode(), 5);
    QCOMPARE(live->guiStates()->runState(), 5);

    // Asking again while the simulator finishes sends nothing more.
    QVERIFY(!tabs()->removeCurrentView(false));
    QCOMPARE(m_sent.size(), 1);
    // Runs the event loop for 300 ms. The live tab must still be at index 1, as nothing has
    // reported the end of the run.
    QTest::qWait(300);
    QCOMPARE(m_app->indexOfScenario(live), 1);

    if (elsewhere) {
        // The end of a run that is not on screen tells the GUI nothing.
        tabs()->setCurrentIndex(0);
        p->setCurrentCheck([] { return false; });
    }
    if (ending == QLatin1String("end")) {
        p->globalEventHandler()->processGuiFinishedEvent();
    } else if (ending == QLatin1String("abort")) {
        p->setAnimationState(2);
        // Emits the signal by hand, so the test need not wait for the abort timer to run out.
        emit live->guiControls()->signalAborted(live);
    } else {
        p->setRunMode(1);
        p->setPlaybackMode(2);
        p->setAnimationState(2);
        p->updateGui();
    }
    // Polls, since the tab may go only once the event loop runs. An index of -1 means the
    // application no longer lists the scenario.
    QTRY_COMPARE(m_app->indexOfScenario(live), -1);
    QCOMPARE(tabs()->count(), 1);
    QCOMPARE(m_app->currentScenario(), other);
    QCOMPARE(m_sent.size(), 1);
    // The scenario outlives its tab until its simulator is gone.
    QVERIFY(guard);
}

void TestTabWidget::playbackClosesAtOnce()
{
    addScenario(QStringLiteral("other.config"), false);
    QPointer<S3DVisualizerScenario> played = addScenario(QStringLiteral("played.config"), false);
    SEventProcessor *p = played->eventProcessor();
    // Playback mode 1 with run mode 2 has no simulator to wait for, unlike the 0 and 3 of
    // goLive(). The close therefore succeeds in the call itself and sends no command.
    p->setPlaybackMode(1);
    p->setRunMode(2);
    p->setAnimationState(0);
    played->guiStates()->setRunState(2);
    recordCommands(played);
    QVERIFY(tabs()->removeCurrentView(false));
    QVERIFY(!played);
    QVERIFY(m_sent.isEmpty());
    QCOMPARE(tabs()->count(), 1);
}

// ---- which tab follows ----------------------------------------------------------------------

void TestTabWidget::lastTabIsReplacedUnlessClosingAll_data()
{
    QTest::addColumn<bool>("closingAll");
    QTest::addColumn<int>("tabsAfter");
    // Starting from one tab, a plain close goes from 1 to 0 and back to 1 with the untitled
    // replacement; closing all stops at 0.
    QTest::newRow("close") << false << 1;
    QTest::newRow("close all") << true << 0;
}

void TestTabWidget::lastTabIsReplacedUnlessClosingAll()
{
    QFETCH(bool, closingAll);
    QFETCH(int, tabsAfter);
    QPointer<S3DVisualizerScenario> only = addScenario(QStringLiteral("only.config"), false);
    QVERIFY(tabs()->removeCurrentView(closingAll));
    QVERIFY(!only);
    QCOMPARE(tabs()->count(), tabsAfter);
    if (tabsAfter == 1) {
        QVERIFY(m_app->currentScenario());
        QVERIFY(m_app->currentScenario()->isUntitled());
        QVERIFY(tabs()->tabText(0).startsWith(QLatin1String("untitled_")));
    }
}

void TestTabWidget::neighbourTabIsShownAfterAClose()
{
    S3DVisualizerScenario *a = addScenario(QStringLiteral("a.config"), false);
    S3DVisualizerScenario *b = addScenario(QStringLiteral("b.config"), false);
    addScenario(QStringLiteral("c.config"), false);

    // The last tab closed: the one to its left.
    QVERIFY(tabs()->removeCurrentView(false));
    // The tabs were a, b, c at 0, 1, 2 with c current. Closing index 2 leaves b at 1 as the
    // nearest on the left.
    QCOMPARE(tabs()->currentIndex(), 1);
    QCOMPARE(m_app->currentScenario(), b);
    QCOMPARE(m_app->gui()->currentSplitView(), tabs()->currentWidget());

    // An inner tab closed: the one that takes its index.
    tabs()->setCurrentIndex(0);
    QCOMPARE(m_app->currentScenario(), a);
    QVERIFY(tabs()->removeCurrentView(false));
    // Closing a at index 0 moves b from 1 to 0, so the current index stays the same while the
    // scenario changes.
    QCOMPARE(tabs()->currentIndex(), 0);
    QCOMPARE(m_app->currentScenario(), b);
}

void TestTabWidget::tabChangesHideAndRestoreHierarchyWindows()
{
    S3DVisualizerScenario *first = addScenario(QStringLiteral("first.config"), false);
    // Two nested hierarchies, each with its own window, of which one is shown. Leaving the tab has
    // to remember which was open, or coming back would also open the one that never was.
    auto *nested = new SHierarchy(-1, first, first->rootHierarchy());
    first->addHierarchy(nested);
    auto *closed = new SHierarchy(-1, first, first->rootHierarchy());
    first->addHierarchy(closed);
    QPointer<QWidget> window = new QWidget;
    QPointer<QWidget> closedWindow = new QWidget;
    nested->setSplitView(window);
    closed->setSplitView(closedWindow);
    window->show();

    addScenario(QStringLiteral("second.config"), false);
    QVERIFY(!window->isVisible());
    QVERIFY(nested->reopensView());
    QVERIFY(!closedWindow->isVisible());
    // The root's view is the tab page and no window of its own.
    QVERIFY(!first->rootHierarchy()->reopensView());

    tabs()->setCurrentIndex(0);
    QCOMPARE(m_app->currentScenario(), first);
    QVERIFY(window->isVisible());
    QVERIFY(!closedWindow->isVisible());
}

void TestTabWidget::reducedCloseKeepsFollowingTabChanges()
{
    S3DVisualizerScenario *a = addScenario(QStringLiteral("a.config"), false);
    S3DVisualizerScenario *b = addScenario(QStringLiteral("b.config"), false);
    S3DVisualizerScenario *live = addScenario(QStringLiteral("live.config"), false);
    m_leftovers.append(live);
    goLive(live);
    recordCommands(live);

    // Waiting for the simulator.
    tabs()->removeSingleView(false);
    // The waiting close has sent its command and kept all three tabs. The tab change that follows
    // shows that the handler is connected again on this path.
    QCOMPARE(m_sent.size(), 1);
    QCOMPARE(tabs()->count(), 3);
    tabs()->setCurrentIndex(0);
    QCOMPARE(m_app->currentScenario(), a);

    // Without a current scenario.
    m_app->markCurrentScenarioClosing();
    tabs()->removeSingleView(false);
    QCOMPARE(tabs()->count(), 3);
    tabs()->setCurrentIndex(1);
    QCOMPARE(m_app->currentScenario(), b);

    // Closed at once.
    tabs()->removeSingleView(false);
    // The scenario at index 1 is idle and goes at once, leaving a at 0 and the live one at 1.
    QCOMPARE(tabs()->count(), 2);
    tabs()->setCurrentIndex(0);
    QCOMPARE(m_app->currentScenario(), a);
    tabs()->setCurrentIndex(1);
    QCOMPARE(m_app->currentScenario(), live);
}

void TestTabWidget::destructionClosesEveryTab()
{
    auto *own = new SCentralTabWidget;
    QList<QPointer<S3DVisualizerScenario>> scenarios;
    // One of the three is modified, so deleting the widget should show exactly one box. It offers
    // no Cancel, as a destructor cannot be called off.
    scenarios << addScenario(QStringLiteral("x.config"), true, own);
    scenarios << addScenario(QStringLiteral("y.config"), false, own);
    scenarios << addScenario(QStringLiteral("z.config"), false, own);
    own->setCurrentIndex(0);
    m_boxes->queueAnswer(QMessageBox::Discard);
    delete own;
    for (const QPointer<S3DVisualizerScenario> &scenario : std::as_const(scenarios))
        QVERIFY(!scenario);
    QVERIFY(m_app->scenarios().isEmpty());
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(sorted(m_boxes->boxes().constFirst().buttons), sorted({QMessageBox::Save, QMessageBox::Discard}));
}

QTEST_MAIN(TestTabWidget)
#include "tst_tabwidget.moc"

// The visualizer's menu and toolbar slots: every bound slot exists, toolbar
// and pane toggles, the shipped window layout, the statistics file of the
// last run, the group editors, Exit, the run stamp, and the actions that
// stay disabled until their work lands.

#include "Wizards/SDialogRunSeam.h"
#include "support/TestSupport.h"

#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFIdealTabBar.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SMulticast.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"

#include <QAction>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

namespace {

// Writes the files (name, age in seconds) into the folder with those
// modification times; a negative age leaves the time as written.
void writeFiles(const QString &folder, const QStringList &spec)
{
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
    for (const QString &entry : spec) {
        const QStringList parts = entry.split(QLatin1Char('@'));
        QFile file(folder + QLatin1Char('/') + parts.at(0));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
        // Written out first, or the close would stamp the file anew.
        file.flush();
        QVERIFY(file.setFileTime(base.addSecs(-parts.at(1).toInt()), QFileDevice::FileModificationTime));
    }
}

bool pageHidden(BUFCollapsibleRegion *region, QWidget *page)
{
    return region->tabBar()->isTabHidden(region->pageStack()->pageId(page));
}

} // namespace

class TestVisualizerSlots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void boundSlotsExist();
    void toolbarToggle_data();
    void toolbarToggle();
    void paneSwitchesUndoEachOther();
    void initialStateRestores();
    void unavailableActionsStayDisabled();

    void pickStatFile_data();
    void pickStatFile();
    void analyzeStatFile();

    void groupsNeedNodes_data();
    void groupsNeedNodes();
    void aleEditorOpensWithNodes();
    void multicastEditorPerScenario();
    void exitAsks();
    void runStampedFirst();

    void forwardingSlotsReachTheirTargetOnce_data();
    void forwardingSlotsReachTheirTargetOnce();

private:
    QAction *action(const QString &name) { return m_app->guiLayout()->action(name); }
    bool described(QAction *a) { return a && m_app->guiLayout()->actions().contains(a); }

    KelioTest::TemporaryHome m_home;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    SVisualizerApp *m_app = nullptr;
};

void TestVisualizerSlots::initTestCase()
{
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
}

void TestVisualizerSlots::cleanupTestCase()
{
    SVisualizerApp::setStatFileOpener({});
    SMessageBox::setResponder({});
    m_boxes.reset();
}

void TestVisualizerSlots::cleanup()
{
    m_boxes->clear();
    KelioTest::closeAll();
}

// An action bound to a missing slot does nothing at all when clicked.
void TestVisualizerSlots::boundSlotsExist()
{
    QFile description(KelioTest::stageDir() + QStringLiteral("/gui/icons/3Dvisualizer/Visualizer.xml"));
    QVERIFY(description.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(description.readAll());
    static const QRegularExpression bound(QStringLiteral("actSlot=\"([^\"]+)\""));
    QStringList missing;
    int count = 0;
    for (auto it = bound.globalMatch(text); it.hasNext(); ++count) {
        const QByteArray slot = QMetaObject::normalizedSignature(it.next().captured(1).toLatin1().constData());
        if (m_app->metaObject()->indexOfSlot(slot.constData()) < 0)
            missing << QString::fromLatin1(slot);
    }
    QVERIFY(count > 50);
    QCOMPARE(missing, QStringList{});
    QVERIFY(described(action(QStringLiteral("V3D.MN.Tools.CreateGroupALE"))));
}

void TestVisualizerSlots::toolbarToggle_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("toolBar");
    QTest::newRow("standard") << "slotStandardToolbar" << "V3D.TB.standardToolBar";
    QTest::newRow("run") << "slotRunToolbar" << "V3D.TB.runToolBar";
    QTest::newRow("visualization") << "slotVisualizationToolbar" << "V3D.TB.visualizationToolBar";
    QTest::newRow("emulation") << "slotKelioEmulationToolbar" << "V3D.TB.kelioEmulationToolBar";
    QTest::newRow("view") << "slotTransformViewToolbar" << "V3D.TB.viewToolBar";
}

// The flag flips and alone decides; the window's own menu leaves it alone.
void TestVisualizerSlots::toolbarToggle()
{
    QFETCH(QString, slot);
    QFETCH(QString, toolBar);
    QToolBar *bar = m_app->guiLayout()->toolBar(toolBar);
    QVERIFY(bar && m_app->guiLayout()->toolBars().contains(bar));
    auto flag = [&] {
        if (slot == QLatin1String("slotStandardToolbar"))
            return m_app->isStandardToolBarVisible();
        if (slot == QLatin1String("slotRunToolbar"))
            return m_app->isRunToolBarVisible();
        if (slot == QLatin1String("slotVisualizationToolbar"))
            return m_app->isVisualizationToolBarVisible();
        if (slot == QLatin1String("slotKelioEmulationToolbar"))
            return m_app->isEmulationToolBarVisible();
        return m_app->isViewToolBarVisible();
    };
    auto call = [&] { QVERIFY(QMetaObject::invokeMethod(m_app, slot.toLatin1().constData())); };
    QVERIFY(flag());
    call();
    QVERIFY(!flag());
    QVERIFY(bar->isHidden());
    call();
    QVERIFY(flag());
    QVERIFY(!bar->isHidden());

    // Hidden through the window's toolbar menu: the flag stays true, so the
    // next call hides the already hidden toolbar, and the one after shows it.
    bar->hide();
    QVERIFY(flag());
    call();
    QVERIFY(!flag());
    QVERIFY(bar->isHidden());
    call();
    QVERIFY(!bar->isHidden());
}

void TestVisualizerSlots::paneSwitchesUndoEachOther()
{
    BUFCollapsibleRegion *region = BUFMainWindow::existingInstance()->collapsibleRegion(1);
    QVERIFY(region);
    QHash<QString, QWidget *> pages;
    for (QWidget *page : m_app->guiLayout()->collapsiblePages(1))
        pages.insert(page->objectName(), page);
    const QStringList names{"V3D.CL.ToolView", "V3D.CL.ListView", "V3D.CL.AnimationFilter"};
    for (const QString &name : names)
        QVERIFY2(pages.value(name), qPrintable(name));

    m_app->slotHideEverythingRelatedToOnlyVisualizer();
    QVERIFY(!pageHidden(region, pages.value(names[0])));
    QVERIFY(pageHidden(region, pages.value(names[1])));
    QVERIFY(pageHidden(region, pages.value(names[2])));

    m_app->slotHideEverythingRelatedToOnlyScenarioDesigner();
    QVERIFY(pageHidden(region, pages.value(names[0])));
    QVERIFY(!pageHidden(region, pages.value(names[1])));
    QVERIFY(!pageHidden(region, pages.value(names[2])));

    m_app->slotHideEverythingRelatedToOnlyVisualizer();
    QVERIFY(!pageHidden(region, pages.value(names[0])));
    QVERIFY(pageHidden(region, pages.value(names[1])));
}

// The shipped layout is readable with the stream version the program uses
// and the main window accepts it; a layout written by another Qt, or for
// another toolbar set, fails here.
void TestVisualizerSlots::initialStateRestores()
{
    QVERIFY(m_app->initTrace().contains(QStringLiteral("setGuiInitialState")));
    QFile file(QStringLiteral(":/initialguistate.vrk"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDataStream in(&file);
    in.setVersion(SVisualizerApp::kGuiStateStreamVersion);
    QByteArray state;
    in >> state;
    QCOMPARE(in.status(), QDataStream::Ok);
    QVERIFY(in.atEnd());
    BUFMainWindow *window = BUFMainWindow::existingInstance();
    QVERIFY(window->restoreState(state, 0));
    QVERIFY(!window->restoreState(state, 1));

    // Restored, every toolbar of the mode is in the top area and shown.
    for (QToolBar *bar : m_app->guiLayout()->toolBars())
        bar->hide();
    m_app->slotSetGuiInitialState();
    for (QToolBar *bar : m_app->guiLayout()->toolBars()) {
        QVERIFY2(!bar->isHidden(), qPrintable(bar->objectName()));
        QCOMPARE(window->toolBarArea(bar), Qt::TopToolBarArea);
    }
}

// Listed actions are disabled with the tool tip in every run state and after
// every refresh; an action off the list is still enabled by the refresh.
void TestVisualizerSlots::unavailableActionsStayDisabled()
{
    QStringList checked;
    for (const QString &name : SVisualizerApp::unavailableActions()) {
        QAction *a = action(name);
        if (!described(a))
            continue;
        checked << name;
        QVERIFY2(!a->isEnabled(), qPrintable(name));
        QCOMPARE(a->toolTip(), QStringLiteral("Federation is not available in this edition"));
    }
    QVERIFY(checked.contains(QStringLiteral("V3D.MN.JoinFederationMenu")));

    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->setFileName(QStringLiteral("/tmp/a.config"));
    for (int runState : {0, 1, 2, 3, 5, 6}) {
        for (int playback : {1, 2}) {
            scenario->guiStates()->setRunState(runState);
            scenario->guiStates()->setPlaybackMode(playback);
            m_app->gui()->updateGuiForScenario(scenario);
            m_app->slotSetStateForSomeActions(true);
            for (const QString &name : std::as_const(checked))
                QVERIFY2(!action(name)->isEnabled(), qPrintable(QStringLiteral("%1 in %2").arg(name).arg(runState)));
        }
    }
    for (QAction *a : m_app->guiLayout()->actions())
        a->setEnabled(true);
    for (const QString &name : std::as_const(checked))
        QVERIFY2(!action(name)->isEnabled(), qPrintable(name));

    scenario->guiStates()->setRunState(1);
    m_app->slotSetStateForSomeActions(false);
    QVERIFY(!action(QStringLiteral("V3D.MN.Tools.NodePlacement"))->isEnabled());
    m_app->slotSetStateForSomeActions(true);
    QVERIFY(action(QStringLiteral("V3D.MN.Tools.NodePlacement"))->isEnabled());
}

void TestVisualizerSlots::pickStatFile_data()
{
    // Files as name@age-in-seconds; run name R, experiment name E; the file
    // expected (empty: none).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("experiment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("run file beats a newer match")
        << QStringList{"exp_run7.stat@100", "exp_later.stat@1"} << "exp_run7" << "exp" << "exp_run7.stat";
    QTest::newRow("newest match without the run file")
        << QStringList{"exp.stat@100", "old_exp_x.stat@50", "new_exp.stat@5"} << "gone" << "exp" << "new_exp.stat";
    QTest::newRow("case matters")
        << QStringList{"EXP_a.stat@1", "exp_b.stat@200"} << "gone" << "exp" << "exp_b.stat";
    QTest::newRow("equal times by name")
        << QStringList{"exp_c.stat@10", "exp_a.stat@10", "exp_b.stat@10"} << "" << "exp" << "exp_a.stat";
    QTest::newRow("other suffixes and folders ignored")
        << QStringList{"exp.txt@0", "exp.stat.bak@0", "exp_1.stat@30"} << "exp" << "exp" << "exp_1.stat";
    QTest::newRow("no match") << QStringList{"other.stat@1", "exp.trace@1"} << "run" << "exp" << "";
    QTest::newRow("empty folder") << QStringList{} << "run" << "exp" << "";
}

void TestVisualizerSlots::pickStatFile()
{
    QFETCH(QStringList, files);
    QFETCH(QString, run);
    QFETCH(QString, experiment);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    writeFiles(dir.path(), files);
    // A folder named like a match is not a file.
    QVERIFY(QDir(dir.path()).mkdir(experiment + QStringLiteral("_dir.stat")));
    const QString chosen = SVisualizerApp::pickStatFile(dir.path(), run, experiment);
    QCOMPARE(chosen.isEmpty() ? QString() : QFileInfo(chosen).fileName(), expected);
    if (!expected.isEmpty())
        QCOMPARE(chosen, QFileInfo(dir.path() + QLatin1Char('/') + expected).absoluteFilePath());
}

// The chosen file reaches the analyzer; none: the warning, and the action
// stays disabled for that scenario.
void TestVisualizerSlots::analyzeStatFile()
{
    QStringList opened;
    SVisualizerApp::setStatFileOpener([&](const QString &path) { opened << path; });
    QTemporaryDir dir;
    writeFiles(dir.path(), {"demo_old.stat@100", "demo_new.stat@1", "run3.stat@500"});
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->setFileName(dir.filePath(QStringLiteral("demo.config")));
    scenario->configGlobal()->addVariable(QStringLiteral("EXPERIMENT-NAME"), QStringLiteral("demo"), 0);

    m_app->slotAnalyzeStatFile();
    QCOMPARE(opened, QStringList{QFileInfo(dir.filePath(QStringLiteral("demo_new.stat"))).absoluteFilePath()});
    scenario->configGlobal()->setRunName(QStringLiteral("run3"));
    m_app->slotAnalyzeStatFile();
    QCOMPARE(opened.last(), QFileInfo(dir.filePath(QStringLiteral("run3.stat"))).absoluteFilePath());
    QVERIFY(m_boxes->boxes().isEmpty());

    opened.clear();
    scenario->configGlobal()->setRunName(QStringLiteral("none"));
    scenario->configGlobal()->removeVariable(QStringLiteral("EXPERIMENT-NAME"), 0);
    scenario->configGlobal()->addVariable(QStringLiteral("EXPERIMENT-NAME"), QStringLiteral("absent"), 0);
    m_app->slotAnalyzeStatFile();
    QVERIFY(opened.isEmpty());
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Warning);
    QCOMPARE(m_boxes->boxes().first().text,
             QStringLiteral("Stat file associated with the current scenario cannot be found"));
    QVERIFY(!scenario->guiStates()->isAnalyzeStatEnabled());
    QVERIFY(!m_app->gui()->analyzeStatFileAction()->isEnabled());
    SVisualizerApp::setStatFileOpener({});
}

void TestVisualizerSlots::groupsNeedNodes_data()
{
    QTest::addColumn<QString>("slot");
    QTest::newRow("multicast") << "slotCreateGroupMulticast";
    QTest::newRow("ALE") << "slotCreateGroupALE";
}

void TestVisualizerSlots::groupsNeedNodes()
{
    QFETCH(QString, slot);
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(QMetaObject::invokeMethod(m_app, slot.toLatin1().constData()));
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Please create nodes on the canvas"));
    QVERIFY(!scenario->multicastEditor());
}

void TestVisualizerSlots::aleEditorOpensWithNodes()
{
    // The ALE action is available and opens the editor once there are nodes.
    QVERIFY(!SVisualizerApp::isUnavailableAction(QStringLiteral("V3D.MN.Tools.CreateGroupALE")));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->addNode(new SNode3D(1, scenario->rootHierarchy()));
    QString title;
    SDialogRunSeam::setRunner([&title](QDialog *dialog) {
        title = dialog->windowTitle();
        return int(QDialog::Rejected);
    });
    m_app->slotCreateGroupALE();
    SDialogRunSeam::setRunner({});
    QCOMPARE(title, QStringLiteral("ALE Group Editor"));
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestVisualizerSlots::multicastEditorPerScenario()
{
    S3DVisualizerScenario *first = KelioTest::openScenario();
    first->addNode(new SNode3D(1, first->rootHierarchy()));
    m_app->slotCreateGroupMulticast();
    SMulticast *editor = first->multicastEditor();
    QVERIFY(editor);
    // The action shows the editor, loaded from its scenario.
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->windowTitle(), QStringLiteral("Multicast Group Editor"));
    editor->reject();
    m_app->slotCreateGroupMulticast();
    QCOMPARE(first->multicastEditor(), editor);
    editor->reject();
    QVERIFY(!SVisualizerApp::isUnavailableAction(QStringLiteral("V3D.MN.Tools.CreateGroupMulticast")));

    S3DVisualizerScenario *second = KelioTest::openScenario();
    second->addNode(new SNode3D(2, second->rootHierarchy()));
    m_app->slotCreateGroupMulticast();
    QVERIFY(second->multicastEditor());
    QVERIFY(second->multicastEditor() != editor);
    QCOMPARE(first->multicastEditor(), editor);
    second->multicastEditor()->reject();
    QVERIFY(m_boxes->boxes().isEmpty());
}

// Exit asks; "No" keeps everything open.
void TestVisualizerSlots::exitAsks()
{
    m_boxes->queueAnswer(QMessageBox::No);
    m_app->slotConfirmAppQuit();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Are you sure you want to exit?"));
    QVERIFY(!m_app->isClosed());
}

// Run takes the stamp before anything else, even when the run then refuses
// to start; each run's stamp is later than the one before.
void TestVisualizerSlots::runStampedFirst()
{
    m_app->setRunStamp(0);
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    m_app->slotLiveTraceExecuted();
    const qint64 first = m_app->runStamp();
    QVERIFY(first >= before);
    QVERIFY(first <= QDateTime::currentSecsSinceEpoch() + 1);
    m_app->slotLiveTraceExecuted();
    QVERIFY(m_app->runStamp() > first);

    // Far beyond 2106, where 32 bits of seconds end.
    m_app->setRunStamp(Q_INT64_C(5000000000));
    m_app->slotLiveTraceExecuted();
    QCOMPARE(m_app->runStamp(), Q_INT64_C(5000000001));
}

// Each forwarding slot reaches its target once: the toolbar entry, menu
// entry or slider the user works, through the slot it is bound to, calls
// the run toolbar's operation exactly once, with the slider's position.
void TestVisualizerSlots::forwardingSlotsReachTheirTargetOnce_data()
{
    QTest::addColumn<QString>("control"); // an action's name, or "speed slider" or "progress bar"
    QTest::addColumn<int>("position");    // for a slider
    QTest::addColumn<QString>("operation");
    QTest::newRow("run") << "V3D.TB.liveTrace" << 0 << "startLiveRun 0";
    QTest::newRow("designer") << "V3D.TB.switchToDesigner" << 0 << "switchToDesigner 0";
    QTest::newRow("rewind to start") << "V3D.TB.rewindToStart" << 0 << "rewindStart 0";
    QTest::newRow("rewind") << "V3D.TB.rewind" << 0 << "rewind 0";
    QTest::newRow("play") << "V3D.TB.play" << 0 << "playNonStepMode 0";
    QTest::newRow("step") << "V3D.TB.step" << 0 << "playStepMode 0";
    QTest::newRow("stop") << "V3D.TB.stop" << 0 << "stop 0";
    QTest::newRow("forward") << "V3D.TB.forward" << 0 << "forward 0";
    QTest::newRow("forward to end") << "V3D.TB.forwardToEnd" << 0 << "forwardEnd 0";
    QTest::newRow("pause") << "V3D.TB.toggleTimer" << 0 << "toggleTimer 0";
    QTest::newRow("record animation file") << "V3D.MN.Tools.RecordTrace" << 0 << "recordTraceFile 0";
    QTest::newRow("speed slider") << "speed slider" << 7 << "speedSliderMoved 7";
    QTest::newRow("progress bar") << "progress bar" << 3 << "simulationProgressSliderMoved 3";
}

void TestVisualizerSlots::forwardingSlotsReachTheirTargetOnce()
{
    QFETCH(QString, control);
    QFETCH(int, position);
    QFETCH(QString, operation);
    // Pause acts only on a scenario with its event pipeline.
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    QVERIFY(scenario->eventProcessor());
    QStringList calls;
    SAnimationTBEventHandler::setRecorder(
        [&](const QString &name, int argument) { calls << name + QLatin1Char(' ') + QString::number(argument); });
    const auto unset = qScopeGuard([] { SAnimationTBEventHandler::setRecorder({}); });

    if (control == QLatin1String("speed slider")) {
        QSlider *slider = m_app->gui()->speedSlider();
        QVERIFY(slider);
        QVERIFY(slider->value() != position);
        slider->setValue(position);
    } else if (control == QLatin1String("progress bar")) {
        QProgressBar *bar = m_app->gui()->progressBar();
        QVERIFY(bar);
        QVERIFY(bar->value() != position);
        bar->setValue(position);
    } else {
        QAction *entry = action(control);
        QVERIFY2(described(entry), qPrintable(control));
        // The run state decides which entries are offered; here only the
        // way from the entry to its operation is at stake.
        const bool enabled = entry->isEnabled();
        const bool checked = entry->isChecked();
        entry->setEnabled(true);
        entry->trigger();
        entry->setChecked(checked);
        entry->setEnabled(enabled);
    }
    QCOMPARE(calls, QStringList{operation});
    QVERIFY(m_boxes->boxes().isEmpty());
}

QTEST_MAIN(TestVisualizerSlots)
#include "tst_visualizerslots.moc"

// The configure menus: the animated layers and events with the commands a
// running simulator gets for them, the event colours per layer, the step
// mode and the step and communication intervals in their shared dialogs;
// and a live run of the stand-in told at its start what is switched off.

#include "support/StandinRun.h"
#include "support/TestSupport.h"

#include "Framework/BUFDialogSeam.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/App/SIntervalDialog.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QAction>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// Reads the entries in menu order, so comparing the list checks order as well as wording.
// QMenu::actions() also returns invisible actions, which is why hidden entries appear in the
// expected texts.
QStringList textsOf(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *a : menu.actions())
        texts.append(a->text());
    return texts;
}

// Same order as textsOf(), so index i names the same entry in both lists.
QStringList tipsOf(const QMenu &menu)
{
    QStringList tips;
    for (const QAction *a : menu.actions())
        tips.append(a->statusTip());
    return tips;
}

// Gives the marks as they stand at the moment of the call. The menus tests rely on this by filling
// a second menu after a switch has changed.
QList<bool> checksOf(const QMenu &menu)
{
    QList<bool> checks;
    for (const QAction *a : menu.actions())
        checks.append(a->isChecked());
    return checks;
}

// "type text" for each of a list of codes.
QStringList commands(int type, const QList<int> &codes)
{
    // commands(17, {21, 22}) gives "17 21", "17 22", the same form in which listen() records a
    // command, so the two lists compare directly.
    QStringList out;
    for (int code : codes)
        out.append(QStringLiteral("%1 %2").arg(type).arg(code));
    return out;
}

// The seven layer codes in the order in which "All" sends them, which is not menu order. QCOMPARE
// on lists is positional, so sorting this would break the rows built from it.
const QList<int> kAllLayers{6, 1, 3, 4, 2, 7, 5};
// Fifteen codes for eleven single entries: some entries stand for several codes, such as Broadcast
// Packet for 6 and 25, or Packet Queuing for 21, 22 and 23. The order is the sending order and is
// compared.
const QList<int> kAllEvents{2, 4, 6, 25, 7, 8, 9, 10, 11, 21, 22, 23, 16, 24, 26};

} // namespace

// Drives the configure menus through the application singleton, with a freshly opened scenario per
// test. The GUI, its filter pane and its three interval dialogs are shared by the whole run, so a
// test must expect leftover dialog values, and cleanup() has to close what a test left open.
class TestAnimationSettings : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around every test function and
    // every data row. A slot ending in _data supplies the rows for the slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void intervalDialogShows_data();
    void intervalDialogShows();
    void theThreeIntervalDialogs();
    void menus_data();
    void menus();
    void choicesToggleAndCommand_data();
    void choicesToggleAndCommand();
    void runInitialisationSendsWhatIsOff_data();
    void runInitialisationSendsWhatIsOff();
    void withoutScenario();
    void colourMenus_data();
    void colourMenus();
    void colourChoice();
    void stepMenuAndDialogs();
    void intervalTexts_data();
    void intervalTexts();
    void communicationInterval();
    void sharedDialogsKeepToTheirScenario();
    void systemWideStatistics();
    void shippedConfigureMenus();
    void liveRunHearsWhatIsOff();

private:
    S3DGui *gui() const { return SVisualizerApp::instance()->gui(); }
    // Appends every command this scenario's receiver emits to m_sent. It may be called for several
    // scenarios; they then share one list, in the order of emission and without a mark of which
    // scenario sent what. m_listener must exist first, since it is the context object of the
    // connection.
    void listen(S3DVisualizerScenario *scenario)
    {
        connect(scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator,
                m_listener.get(), [this](SEventReceiver::SCommandType type, const QString &text) {
                    // The numeric type comes first, then the text: type 3 with text "7" is
                    // recorded as "3 7".
                    m_sent.append(QString::number(int(type)) + QLatin1Char(' ') + text);
                });
    }

    // Opened by init() and closed through KelioTest::closeAll(), so the pointer is reset after
    // that call and is not deleted here.
    S3DVisualizerScenario *m_scenario = nullptr;
    QStringList m_sent;
    // Context object for the connections made in listen(). Destroying it disconnects them all at
    // once, so no lambda holding this can run afterwards.
    std::unique_ptr<QObject> m_listener;
    // Renewed for each test, so box counts start from zero.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestAnimationSettings::initTestCase()
{
    // Static, so that the temporary home outlives this function and stays in place for the tests
    // that follow. A plain local would be destroyed on return.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    // The pane is created once here because choicesToggleAndCommand() looks up its MAC button
    // after each data row.
    gui()->createAnimationFilterView(nullptr);
    QVERIFY(gui()->animationFilterPanel());
}

// The recorder is in place before the scenario opens. The listener is attached after opening, so
// m_sent holds just what the test itself causes.
void TestAnimationSettings::init()
{
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    m_listener = std::make_unique<QObject>();
    m_sent.clear();
    listen(m_scenario);
}

void TestAnimationSettings::cleanup()
{
    // colourChoice() installs an answerer that captures its locals by reference. It is removed
    // here and not in the test, because a failing QCOMPARE returns from the test early while
    // cleanup() still runs.
    BUFDialogSeam::setAnswerer({});
    // The dialogs belong to the GUI and outlive the scenario. One left open would make the
    // visibility checks of the next test meaningless.
    for (SIntervalDialog *d : {gui()->stepTimeDialog(), gui()->stepCommandDialog(), gui()->communicationIntervalDialog()})
        d->hide();
    // Disconnected before the scenarios close, so nothing emitted during closing is recorded. The
    // box recorder goes last and still covers the closing.
    m_listener.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
    m_boxes.reset();
}

// ---- the interval dialog -------------------------------------------------------------

void TestAnimationSettings::intervalDialogShows_data()
{
    // unit and ns go into the dialog, shown and unitShown are read back. The type of each column
    // must match its QFETCH.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<qint64>("ns");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("unitShown");
    // 10000000 ns divided by 1000000 ns per millisecond is 10.
    QTest::newRow("10 ms") << "Milliseconds" << qint64(10000000) << 10 << "Milliseconds";
    // 10 ms contain no whole second, and the lowest value the dialog shows is 1, not 0.
    QTest::newRow("under a second is the minimum") << "Seconds" << qint64(10000000) << 1 << "Seconds";
    // 90 s divided by 60 s is 1.5, shown as 1: the fraction is dropped, not rounded up to 2.
    QTest::newRow("one and a half minutes truncate") << "Minutes" << qint64(90000000000) << 1 << "Minutes";
    // The literal does not fit 32 bits, so the product is computed in 64 bits: 259200000000000 ns.
    QTest::newRow("three days") << "Days" << qint64(3 * 86400000000000) << 3 << "Days";
    // 10^18 ns are 10^12 ms, far above the int maximum of 2147483647. The limit has to be applied
    // before narrowing to int for 1000000 to come out.
    QTest::newRow("beyond int clamps, never wraps") << "Milliseconds" << qint64(1000000000000000000) << 1000000
                                                  << "Milliseconds";
    QTest::newRow("negative is the minimum") << "Hours" << qint64(-7200000000000) << 1 << "Hours";
    // The unit is not found, so the starting unit stays selected and 5000000000 ns are shown as 5
    // in it.
    QTest::newRow("unknown unit keeps Seconds") << "Fortnights" << qint64(5000000000) << 5 << "Seconds";
}

void TestAnimationSettings::intervalDialogShows()
{
    QFETCH(QString, unit);
    QFETCH(qint64, ns);
    QFETCH(int, shown);
    QFETCH(QString, unitShown);
    // A fresh dialog starts at 2 Seconds. No row expects the value 2, so a setter that did nothing
    // could not pass by luck.
    SIntervalDialog dialog(nullptr, {}, QStringLiteral("t"), false);
    QCOMPARE(dialog.value(), 2);
    QCOMPARE(dialog.unitText(), QStringLiteral("Seconds"));
    // The unit goes first because the conversion depends on it: the same 10000000 ns show as 10 in
    // Milliseconds and as 1 in Seconds.
    dialog.setUnit(unit);
    dialog.setNanoseconds(ns);
    QCOMPARE(dialog.value(), shown);
    QCOMPARE(dialog.unitText(), unitShown);
}

void TestAnimationSettings::theThreeIntervalDialogs()
{
    // One row per shared dialog; units tells whether the dialog offers a choice of unit.
    struct Expected
    {
        SIntervalDialog *dialog;
        const char *title;
        const char *label;
        bool units;
    };
    const Expected expected[] = {
        {gui()->stepTimeDialog(), "Step Interval Time", "Set Step Time", true},
        {gui()->stepCommandDialog(), "Step Command Interval", "Set Command Interval", false},
        {gui()->communicationIntervalDialog(), "Communication Interval", "Communication Interval", true},
    };
    for (const Expected &e : expected) {
        QVERIFY(e.dialog);
        QCOMPARE(e.dialog->windowTitle(), QLatin1String(e.title));
        // The child is found by object name and used at once, so the names StepTimeLabel, combo
        // and CancelStepTime are part of what these tests depend on.
        QCOMPARE(e.dialog->findChild<QLabel *>(QStringLiteral("StepTimeLabel"))->text(), QLatin1String(e.label));
        auto *combo = e.dialog->findChild<QComboBox *>(QStringLiteral("combo"));
        // A dialog that counts commands has no unit, so the combo box must be absent altogether,
        // not just hidden.
        QCOMPARE(bool(combo), e.units);
        if (combo) {
            QStringList units;
            for (int i = 0; i < combo->count(); ++i)
                units.append(combo->itemText(i));
            QCOMPARE(units, SIntervalDialog::unitTexts());
        }
        QCOMPARE(e.dialog->maximumSize(), QSize(230, 90));
    }
    // The spin box clamps; Cancel hides and keeps the value.
    SIntervalDialog *dialog = gui()->stepCommandDialog();
    // The upper limit is the one the nanosecond conversion runs into: 2000000 becomes 1000000.
    dialog->setValue(2000000);
    QCOMPARE(dialog->value(), 1000000);
    dialog->setValue(7);
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("CancelStepTime")), Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    QCOMPARE(dialog->value(), 7);
    // The scenario still has its initial interval of 1: neither setValue() nor Cancel writes the 7
    // to it.
    QCOMPARE(m_scenario->guiStates()->stepCommandInterval(), 1);
}

// ---- filter menus ------------------------------------------------------------------

void TestAnimationSettings::menus_data()
{
    // texts and tips list every entry, the invisible ones included; hidden holds indexes into
    // those lists.
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("tips");
    QTest::addColumn<QList<int>>("hidden");
    QTest::newRow("layers") << "V3D.MN.layerMenu"
                            << QStringList{"All", "Channel", "Radio", "MAC", "Network", "Routing", "Transport",
                                           "Application"}
                            << QStringList{"enable/disable animation at all layers",
                                           "enable/disable animation at channel layer",
                                           "enable/disable animation at radio layer",
                                           "enable/disable animation at MAC layer",
                                           "enable/disable animation at Network layer",
                                           "enable/disable animation at Routing layer",
                                           "enable/disable animation at Transport layer",
                                           "enable/disable animation at application layer"}
                            << QList<int>{};
    // Indexes 2 and 11, Node Link and Node Radio Range, are created but not visible. They still
    // take part in the texts, tips and check marks.
    QTest::newRow("events") << "V3D.MN.animationMenu"
                            << QStringList{"All", "Node Mobility", "Node Link", "Broadcast Packet",
                                           "Multicast Packet", "Unicast Packet", "Packet Received", "Packet Dropped",
                                           "Packet Collision", "Packet Queuing", "Node Orientation",
                                           "Node Radio Range"}
                            << QStringList{"enable/disable animation at all events",
                                           "enable/disable animation at Node Mobility event",
                                           "enable/disable animation at Node link event",
                                           "enable/disable animation at Broadcast Packet event",
                                           "enable/disable animation at Multicast Packet event",
                                           "enable/disable animation at Unicast Packet event",
                                           "enable/disable animation at Packet Received event",
                                           "enable/disable animation at Packet Dropped event",
                                           "enable/disable animation packet Collision event",
                                           "enable/disable animation at Packet Queuing event",
                                           "enable/disable animation at Node Orientation Event",
                                           "enable/disable animation at Node Radio Range event"}
                            << QList<int>{2, 11};
    QTest::newRow("step") << "V3D.MN.stepMenu" << QStringList{"By Time...", "By Command..."}
                          << QStringList{"Opens a step interval time dialog box",
                                         "Opens a step command interval dialog box"}
                          << QList<int>{};
}

void TestAnimationSettings::menus()
{
    QFETCH(QString, menuName);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tips);
    QFETCH(QList<int>, hidden);
    QMenu menu;
    SVisualizerApp::instance()->updateDynamicMenu(menuName, &menu);
    QCOMPARE(textsOf(menu), texts);
    QCOMPARE(tipsOf(menu), tips);
    // isVisible() here is the action's own flag, so the menu need not be on screen. The comparison
    // works both ways: an entry hidden without being listed fails, and so does a listed one that
    // shows.
    for (int i = 0; i < menu.actions().size(); ++i) {
        QVERIFY(menu.actions().at(i)->isCheckable());
        QCOMPARE(!menu.actions().at(i)->isVisible(), hidden.contains(i));
    }
    QVERIFY(m_boxes->boxes().isEmpty());
    // The check marks are the scenario's switches at the time of showing:
    // every layer and event is on at first, and the step is by time.
    const bool step = menuName == QLatin1String("V3D.MN.stepMenu");
    QList<bool> expected = checksOf(menu);
    if (step) {
        QCOMPARE(expected, (QList<bool>{true, false}));
        // Mode 1 is by command and 0 is by time, so the mark is expected to move from the first
        // entry to the second.
        m_scenario->guiStates()->setStepMode(1);
        expected = {false, true};
    } else {
        // This includes the "All" entry at index 0.
        QVERIFY(!expected.contains(false));
        // Entry 1 is Channel or Node Mobility. Switching it off clears its own mark and leaves the
        // one on "All", which is why a single element of the expected list changes.
        SVisualizerApp::instance()->processDynamicMenuChoice(menuName, 1, texts.at(1));
        expected[1] = false;
    }
    // A second, empty menu is filled, as the first one keeps the marks it was given earlier.
    QMenu again;
    SVisualizerApp::instance()->updateDynamicMenu(menuName, &again);
    QCOMPARE(checksOf(again), expected);
}

void TestAnimationSettings::choicesToggleAndCommand_data()
{
    // sent lists the commands as "type code": type 3 switches a layer off and 2 switches it on, 17
    // switches an event off and 16 switches it on.
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("sent");
    const QString layers = QStringLiteral("V3D.MN.layerMenu");
    const QString events = QStringLiteral("V3D.MN.animationMenu");
    QTest::newRow("layer All off") << layers << QStringList{"All"} << commands(3, kAllLayers);
    QTest::newRow("layer All off and on") << layers << QStringList{"All", "All"}
                                          << commands(3, kAllLayers) + commands(2, kAllLayers);
    // In "3 3" the first number is the command type and the second the code of the MAC layer, so
    // switching back on gives "2 3".
    QTest::newRow("one layer off and on") << layers << QStringList{"MAC", "MAC"} << QStringList{"3 3", "2 3"};
    QTest::newRow("routing") << layers << QStringList{"Routing"} << QStringList{"3 7"};
    // Names are matched with their exact case: "mac" is not "MAC". An unknown or empty name
    // toggles nothing and sends nothing.
    QTest::newRow("unknown layer") << layers << QStringList{"mac", "Layer 0", ""} << QStringList{};
    QTest::newRow("event All off") << events << QStringList{"All"} << commands(17, kAllEvents);
    // One entry may stand for several event codes, and each gets a command of its own.
    QTest::newRow("broadcast") << events << QStringList{"Broadcast Packet"} << QStringList{"17 6", "17 25"};
    QTest::newRow("queuing off and on") << events << QStringList{"Packet Queuing", "Packet Queuing"}
                                        << commands(17, {21, 22, 23}) + commands(16, {21, 22, 23});
    // The entry is invisible in the menu, yet a choice by its name still works and switches two
    // codes.
    QTest::newRow("radio range from the pane") << events << QStringList{"Node Radio Range"}
                                               << QStringList{"17 24", "17 26"};
    QTest::newRow("unknown event") << events << QStringList{"packet dropped", "Layers"} << QStringList{};
}

void TestAnimationSettings::choicesToggleAndCommand()
{
    QFETCH(QString, menuName);
    QFETCH(QStringList, choices);
    QFETCH(QStringList, sent);
    // Both sets are copied before the first choice to have something to compare with afterwards.
    const SGuiStates::EventAnimationFlags events = m_scenario->guiStates()->eventAnimationFlags();
    const SGuiStates::LayerAnimationSwitches layers = m_scenario->guiStates()->layerAnimationSwitches();
    // The index passed is 0 for every choice, although the names differ: the entry is picked by
    // its text.
    for (const QString &choice : choices)
        SVisualizerApp::instance()->processDynamicMenuChoice(menuName, 0, choice);
    QCOMPARE(m_sent, sent);
    // An even number of the same choice puts every switch back.
    const bool back = choices.size() % 2 == 0 || sent.isEmpty();
    // A menu must leave the other kind of switch alone. For a single "MAC", back is false: the
    // event flags are expected unchanged because the name contains "layer", and the layer switches
    // are expected changed because it lacks "animation".
    QCOMPARE(m_scenario->guiStates()->eventAnimationFlags() == events, back || menuName.contains("layer"));
    QCOMPARE(m_scenario->guiStates()->layerAnimationSwitches() == layers, back || menuName.contains("animation"));
    // The pane shows the switches.
    QList<QPushButton *> macs;
    for (QPushButton *b : gui()->animationFilterPanel()->findChildren<QPushButton *>())
        if (b->text() == QLatin1String("MAC"))
            macs.append(b);
    // Exactly one button may carry the text, or the check below could look at the wrong one.
    QCOMPARE(macs.size(), 1);
    // 3 is the code of the MAC layer. The pane follows the menu without the test asking it to
    // refresh, also in the rows that leave MAC alone.
    QCOMPARE(macs.first()->isChecked(), m_scenario->guiStates()->isLayerAnimationEnabled(3));
}

void TestAnimationSettings::runInitialisationSendsWhatIsOff_data()
{
    QTest::addColumn<QStringList>("layersOff");
    QTest::addColumn<QStringList>("eventsOff");
    QTest::addColumn<QStringList>("sent");
    QTest::newRow("everything on") << QStringList{} << QStringList{} << QStringList{};
    // The order is fixed by the handler and not by the toggling: Packet Dropped is switched off
    // first, yet its "17 10" comes after the "17 4" of Node Link. Layers go before events because
    // the test calls them in that order.
    QTest::newRow("one of each") << QStringList{"Routing", "MAC"} << QStringList{"Packet Dropped", "Node Link"}
                                 << QStringList{"3 7", "3 3", "17 4", "17 10"};
    // With All off each layer goes twice: once for All, once on its own.
    QTest::newRow("all layers") << QStringList{"All"} << QStringList{}
                                << commands(3, kAllLayers) + commands(3, {6, 4, 5, 7, 1, 2, 3});
    // For events the second pass uses the same order as "All", while for layers it has an order of
    // its own.
    QTest::newRow("all events") << QStringList{} << QStringList{"All"}
                                << commands(17, kAllEvents) + commands(17, kAllEvents);
}

void TestAnimationSettings::runInitialisationSendsWhatIsOff()
{
    QFETCH(QStringList, layersOff);
    QFETCH(QStringList, eventsOff);
    QFETCH(QStringList, sent);
    SGuiStates *states = m_scenario->guiStates();
    // Toggled on the states directly and not through a menu choice, so no command goes out yet and
    // m_sent holds just what the two calls below send.
    for (const QString &layer : layersOff)
        states->toggleLayerAnimation(layer);
    for (const QString &event : eventsOff)
        states->toggleEventAnimation(event);
    // Another scenario is current: the run's own switches count.
    S3DVisualizerScenario *other = KelioTest::openScenario();
    // If the handler read the current scenario instead of its argument, a "3 1" for this layer
    // would turn up in the list.
    other->guiStates()->toggleLayerAnimation(QStringLiteral("Channel"));
    SConfigureMenuEventHandler::instance()->sendLayerAnimationFilters(m_scenario);
    SConfigureMenuEventHandler::instance()->sendEventAnimationFilters(m_scenario);
    QCOMPARE(m_sent, sent);
}

void TestAnimationSettings::withoutScenario()
{
    // Undoes the opening done by init(). The pointer is cleared because the scenario it named is
    // closed.
    KelioTest::closeAll();
    m_scenario = nullptr;
    const QStringList names{"V3D.MN.layerMenu",         "V3D.MN.animationMenu",        "V3D.MN.stepMenu",
                            "V3D.MN.channelLayerMenu",  "V3D.MN.applicationLayerMenu", "V3D.MN.macLayerMenu"};
    for (const QString &name : names) {
        // Cleared per menu, so the count of one below belongs to this menu alone.
        m_boxes->clear();
        QMenu menu;
        SVisualizerApp::instance()->updateDynamicMenu(name, &menu);
        QVERIFY2(menu.isEmpty(), qPrintable(name));
        QCOMPARE(m_boxes->boxes().size(), 1);
        QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Kelio"));
        QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("Scenario file not specified."));
    }
    // The configure menu's own entries need no scenario.
    m_boxes->clear();
    QMenu configure;
    // Stands for an entry that the menu has before the update; the update must neither remove it
    // nor add to it.
    configure.addAction(QStringLiteral("System-wide Statistics..."));
    SVisualizerApp::instance()->updateDynamicMenu(QStringLiteral("V3D.MN.configureMenu"), &configure);
    QCOMPARE(textsOf(configure), QStringList{"System-wide Statistics..."});
    QVERIFY(m_boxes->boxes().isEmpty());
    // Choices complain the same way and change nothing.
    SVisualizerApp::instance()->processDynamicMenuChoice(QStringLiteral("V3D.MN.stepMenu"), 0,
                                                         QStringLiteral("By Time..."));
    // The recorder was empty just before, so this box comes from the choice. The dialog must stay
    // closed, having no scenario to write to.
    QCOMPARE(m_boxes->boxes().size(), 1);
    QVERIFY(gui()->stepTimeDialog()->isHidden());
    // Nothing to show statistics of: not even a box.
    m_boxes->clear();
    SVisualizerApp::instance()->slotSetSystemWideStats();
    QVERIFY(m_boxes->boxes().isEmpty());
}

// ---- colours -------------------------------------------------------------------------

void TestAnimationSettings::colourMenus_data()
{
    // layer is the code under which the scenario keeps the colours; word is the layer's name as
    // spelt in the status tip, in lower case for channel and radio.
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<int>("layer");
    QTest::addColumn<QString>("word");
    QTest::newRow("channel") << "V3D.MN.channelLayerMenu" << 1 << "channel";
    QTest::newRow("radio") << "V3D.MN.radioLayerMenu" << 2 << "radio";
    QTest::newRow("mac") << "V3D.MN.macLayerMenu" << 3 << "MAC";
    QTest::newRow("network") << "V3D.MN.networkLayerMenu" << 4 << "Network";
    QTest::newRow("transport") << "V3D.MN.transportLayerMenu" << 5 << "Transport";
    QTest::newRow("application") << "V3D.MN.applicationLayerMenu" << 6 << "Application";
    QTest::newRow("routing") << "V3D.MN.routingLayerMenu" << 7 << "Routing";
}

void TestAnimationSettings::colourMenus()
{
    QFETCH(QString, menuName);
    QFETCH(int, layer);
    QFETCH(QString, word);
    // Each layer's own colours show, not another's.
    SEventColorSet set;
    // Red tells the layer and green the event: layer 3 with i = 2 gives (30, 40, 200). The five
    // colours differ, so an icon showing the wrong event's colour is noticed.
    for (int i = 0; i < 5; ++i)
        set.colors[size_t(i)] = QColor(10 * layer, 20 * i, 200);
    // Set before the menu is filled, because the icons are painted from the colours of that
    // moment.
    m_scenario->guiStates()->setLayerEventColors(layer, set);
    QMenu menu;
    SVisualizerApp::instance()->updateDynamicMenu(menuName, &menu);
    QCOMPARE(textsOf(menu), (QStringList{"AddLink", "Unicast", "Receive", "Drop", "Collision"}));
    const QStringList events{"addlink", "unicast", "receive", "drop", "collision"};
    for (int i = 0; i < 5; ++i) {
        const QAction *entry = menu.actions().at(i);
        QVERIFY(!entry->isCheckable());
        // For MAC and the fourth entry this is "sets the color of MAC layer drop event".
        QCOMPARE(entry->statusTip(),
                 QStringLiteral("sets the color of %1 layer %2 event").arg(word, events.at(i)));
        // The centre pixel has to carry the colour and the edge has to be black.
        const QImage icon = entry->icon().pixmap(18, 18).toImage();
        QCOMPARE(icon.size(), QSize(18, 18));
        QCOMPARE(icon.pixelColor(9, 9), set.colors[size_t(i)]);
        // Besides two opposite corners, the points include the middle of the left and right edges,
        // so the border is tested along the sides too.
        for (const QPoint corner : {QPoint(0, 0), QPoint(17, 17), QPoint(0, 9), QPoint(17, 9)})
            QCOMPARE(icon.pixelColor(corner), QColor(Qt::black));
    }
}

void TestAnimationSettings::colourChoice()
{
    SGuiStates *states = m_scenario->guiStates();
    // Layer codes run from 1 to 7 and array indexes from 0 to 6, so before[2] belongs to layer 3,
    // MAC.
    std::array<SEventColorSet, 7> before;
    for (int layer = 1; layer <= 7; ++layer)
        before[size_t(layer - 1)] = states->layerEventColors(layer);
    QList<BUFDialogSeam::Request> asked;
    // Captured by reference below: assigning to it later changes what the next chooser returns. An
    // invalid colour stands for a cancelled chooser.
    QColor answer(1, 2, 3);
    BUFDialogSeam::setAnswerer([&](const BUFDialogSeam::Request &r) {
        asked.append(r);
        BUFDialogSeam::Answer a;
        a.accepted = answer.isValid();
        a.colour = answer;
        return a;
    });
    SVisualizerApp::instance()->processDynamicMenuChoice(QStringLiteral("V3D.MN.macLayerMenu"), 3,
                                                         QStringLiteral("Drop"));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().kind, BUFDialogSeam::Kind::Colour);
    // The chooser opens on the colour in use, not on a fixed default.
    QCOMPARE(asked.first().colour, before[2].colors[SEventColorSet::Drop]);
    SEventColorSet expected = before[2];
    expected.colors[SEventColorSet::Drop] = QColor(1, 2, 3);
    // Goes over all seven layers to show that the change stays within MAC, and within its Drop
    // colour.
    for (int layer = 1; layer <= 7; ++layer)
        QVERIFY(states->layerEventColors(layer) == (layer == 3 ? expected : before[size_t(layer - 1)]));
    // A cancelled chooser and an unknown entry keep the colours.
    answer = QColor();
    SVisualizerApp::instance()->processDynamicMenuChoice(QStringLiteral("V3D.MN.macLayerMenu"), 0,
                                                         QStringLiteral("AddLink"));
    SVisualizerApp::instance()->processDynamicMenuChoice(QStringLiteral("V3D.MN.macLayerMenu"), 0,
                                                         QStringLiteral("Highlight"));
    // Two requests in total: one for Drop and one for the cancelled AddLink. The unknown Highlight
    // is turned away before a chooser opens.
    QCOMPARE(asked.size(), 2);
    QVERIFY(states->layerEventColors(3) == expected);
    // Colours concern the display alone, so the simulator gets no command for them.
    QVERIFY(m_sent.isEmpty());
}

// ---- step and interval -----------------------------------------------------------------

void TestAnimationSettings::stepMenuAndDialogs()
{
    SGuiStates *states = m_scenario->guiStates();
    SVisualizerApp *app = SVisualizerApp::instance();
    const QString step = QStringLiteral("V3D.MN.stepMenu");
    SIntervalDialog *byTime = gui()->stepTimeDialog();
    SIntervalDialog *byCommand = gui()->stepCommandDialog();

    // Choosing sets the mode even when the dialog is cancelled.
    app->processDynamicMenuChoice(step, 1, QStringLiteral("By Command..."));
    // The call returns while the dialog is still open, which is what lets the test operate it from
    // here.
    QVERIFY(byCommand->isVisible());
    // The dialog is shared and may hold a value from an earlier test, so opening it must load the
    // scenario's own.
    QCOMPARE(byCommand->value(), states->stepCommandInterval());
    // Cancelling leaves the interval alone, but the mode has already been set by the choice.
    byCommand->reject();
    QMenu menu;
    app->updateDynamicMenu(step, &menu);
    QCOMPARE(checksOf(menu), (QList<bool>{false, true}));
    QCOMPARE(states->stepMode(), 1);

    app->processDynamicMenuChoice(step, 1, QStringLiteral("By Command..."));
    byCommand->setValue(12);
    QTest::mouseClick(byCommand->okButton(), Qt::LeftButton);
    QVERIFY(byCommand->isHidden());
    QCOMPARE(states->stepCommandInterval(), 12);

    // 250 ms in, 250 ms back, and the playback steps by it.
    app->processDynamicMenuChoice(step, 0, QStringLiteral("By Time..."));
    QCOMPARE(states->stepMode(), 0);
    QVERIFY(byTime->isVisible());
    // 250 ms times 1000000 ns gives the 250000000 ns expected below. The unit is stored next to
    // the time so that the dialog can show it again as entered.
    byTime->setUnit(QStringLiteral("Milliseconds"));
    byTime->setValue(250);
    QTest::mouseClick(byTime->okButton(), Qt::LeftButton);
    QVERIFY(byTime->isHidden());
    QCOMPARE(states->stepTime(), qint64(250000000));
    QCOMPARE(states->stepTimeUnit(), QStringLiteral("Milliseconds"));
    // The event queue works from its own copy of the settings, so accepting the dialog has to
    // reach it as well as the states.
    const SDrainState &drain = m_scenario->eventProcessor()->eventQueueHandler()->drainState();
    QCOMPARE(drain.stepTime, qint64(250000000));
    QCOMPARE(drain.stepCommandInterval, 12);
    QCOMPARE(drain.stepUnit, 0);
    // Edits that were not accepted: reopening must replace 9 Hours with the stored 250
    // Milliseconds.
    byTime->setUnit(QStringLiteral("Hours"));
    byTime->setValue(9);
    app->processDynamicMenuChoice(step, 0, QStringLiteral("By Time..."));
    QCOMPARE(byTime->value(), 250);
    QCOMPARE(byTime->unitText(), QStringLiteral("Milliseconds"));
    byTime->reject();

    // One and a half seconds show as one.
    states->setStepTime(1500000000);
    states->setStepTimeUnit(QStringLiteral("Seconds"));
    app->processDynamicMenuChoice(step, 0, QStringLiteral("By Time..."));
    QCOMPARE(byTime->value(), 1);
    QCOMPARE(byTime->unitText(), QStringLiteral("Seconds"));
    // Step settings steer the playback here and are not sent to the simulator.
    QVERIFY(m_sent.isEmpty());
}

void TestAnimationSettings::intervalTexts_data()
{
    // The same value and unit go through both functions. The results agree for the five known
    // units and part ways for an unknown one.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("stepText");
    QTest::addColumn<QString>("intervalText");
    QTest::newRow("ms") << 250 << "Milliseconds" << "250MS" << "250MS";
    QTest::newRow("s") << 3 << "Seconds" << "3S" << "3S";
    QTest::newRow("min") << 4 << "Minutes" << "4M" << "4M";
    QTest::newRow("h") << 2 << "Hours" << "2H" << "2H";
    QTest::newRow("d") << 1 << "Days" << "1D" << "1D";
    // With an unknown or empty unit the step text falls back to a fixed "1S" and drops the 7,
    // while the interval text keeps the number and leaves the suffix out.
    QTest::newRow("unknown") << 7 << "Weeks" << "1S" << "7";
    QTest::newRow("empty") << 7 << "" << "1S" << "7";
}

void TestAnimationSettings::intervalTexts()
{
    QFETCH(int, value);
    QFETCH(QString, unit);
    QFETCH(QString, stepText);
    QFETCH(QString, intervalText);
    QCOMPARE(SConfigureMenuEventHandler::stepTimeText(value, unit), stepText);
    QCOMPARE(SConfigureMenuEventHandler::communicationIntervalText(value, unit), intervalText);
}

void TestAnimationSettings::communicationInterval()
{
    QVERIFY(!SVisualizerApp::isUnavailableAction(QStringLiteral("V3D.MN.communicationInterval")));
    SGuiStates *states = m_scenario->guiStates();
    SIntervalDialog *dialog = gui()->communicationIntervalDialog();
    // The interval is kept as a number with its unit, not in nanoseconds, so 40 Minutes come back
    // as 40 Minutes.
    states->setCommunicationInterval(40);
    states->setCommunicationIntervalUnit(QStringLiteral("Minutes"));
    SVisualizerApp::instance()->slotSetCommunicationInterval();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->value(), 40);
    QCOMPARE(dialog->unitText(), QStringLiteral("Minutes"));
    // Changing the unit after the value does not convert the number: 100 stays 100 and is now read
    // as milliseconds.
    dialog->setValue(100);
    dialog->setUnit(QStringLiteral("Milliseconds"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(dialog->isHidden());
    // Accepting sends one command of type 1, whose text is the number followed by the unit's
    // suffix.
    QCOMPARE(m_sent, QStringList{"1 100MS"});
    QCOMPARE(states->communicationInterval(), 100);
    QCOMPARE(states->communicationIntervalUnit(), QStringLiteral("Milliseconds"));
    // Emptied so that the second round is compared on its own.
    m_sent.clear();
    SVisualizerApp::instance()->slotSetCommunicationInterval();
    dialog->setValue(2);
    dialog->setUnit(QStringLiteral("Hours"));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QCOMPARE(m_sent, QStringList{"1 2H"});
}

void TestAnimationSettings::sharedDialogsKeepToTheirScenario()
{
    S3DVisualizerScenario *first = m_scenario;
    SVisualizerApp *app = SVisualizerApp::instance();
    // Both dialogs are opened while the first scenario is current, which ties them to it.
    app->processDynamicMenuChoice(QStringLiteral("V3D.MN.stepMenu"), 0, QStringLiteral("By Time..."));
    SVisualizerApp::instance()->slotSetCommunicationInterval();
    // The user moves to another tab with both dialogs open.
    S3DVisualizerScenario *second = KelioTest::openScenario();
    // Both scenarios now record into m_sent, so a command sent by the wrong one shows up too.
    listen(second);
    SIntervalDialog *byTime = gui()->stepTimeDialog();
    SIntervalDialog *interval = gui()->communicationIntervalDialog();
    byTime->setUnit(QStringLiteral("Minutes"));
    byTime->setValue(5);
    interval->setUnit(QStringLiteral("Milliseconds"));
    interval->setValue(300);
    // Read before OK is pressed, to show afterwards that the second scenario's step time has not
    // moved.
    const qint64 secondStep = second->guiStates()->stepTime();
    QTest::mouseClick(byTime->okButton(), Qt::LeftButton);
    QTest::mouseClick(interval->okButton(), Qt::LeftButton);
    // 5 minutes times 60000000000 ns. The value goes to the scenario the dialog was opened for,
    // although another one is current by now.
    QCOMPARE(first->guiStates()->stepTime(), qint64(300000000000));
    QCOMPARE(first->guiStates()->communicationInterval(), 300);
    QCOMPARE(second->guiStates()->stepTime(), secondStep);
    QCOMPARE(second->guiStates()->communicationInterval(), 1);
    // The link of the second run sends that run's own interval.
    SConfigureMenuEventHandler::instance()->acceptCommunicationIntervalTimeDialog(second);
    // The direct call builds its text from the second scenario's stored 1 and Seconds, not from
    // the 300 Milliseconds still in the shared dialog; hence "1 1S" after "1 300MS".
    QCOMPARE(m_sent, (QStringList{"1 300MS", "1 1S"}));
    QCOMPARE(second->guiStates()->communicationInterval(), 1);

    // A dialog opened for a scenario closed since writes nowhere.
    app->processDynamicMenuChoice(QStringLiteral("V3D.MN.stepMenu"), 1, QStringLiteral("By Command..."));
    // The dialog was opened for the second scenario, which goes away while it is open. OK must
    // then close the dialog without falling back to the first scenario, which keeps its interval
    // of 1.
    app->removeScenario(second);
    SIntervalDialog *byCommand = gui()->stepCommandDialog();
    byCommand->setValue(99);
    QTest::mouseClick(byCommand->okButton(), Qt::LeftButton);
    QVERIFY(byCommand->isHidden());
    QCOMPARE(first->guiStates()->stepCommandInterval(), 1);
}

void TestAnimationSettings::systemWideStatistics()
{
    // With a scenario open there is one box, in contrast to withoutScenario(), where the same call
    // shows none.
    SVisualizerApp::instance()->slotSetSystemWideStats();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().first().title, QStringLiteral("Scenario Dynamic Statistics"));
    QCOMPARE(m_boxes->boxes().first().text, QStringLiteral("There are no dynamic statistics in the scenario."));
}

void TestAnimationSettings::shippedConfigureMenus()
{
    // A dynamic menu is cleared before each fill: the configure menu's own
    // entries would go with it, and menus nested in the layer menu would be
    // torn down while it fills.
    QFile file(KelioTest::stageDir() + QStringLiteral("/gui/icons/3Dvisualizer/Visualizer.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QDomDocument doc;
    QVERIFY(doc.setContent(&file));
    // Indexed by the name attribute. A missing name yields a null element with empty attributes,
    // so the comparisons below fail cleanly instead of crashing.
    QHash<QString, QDomElement> menus;
    const QDomNodeList declared = doc.elementsByTagName(QStringLiteral("menu"));
    for (int i = 0; i < declared.size(); ++i) {
        const QDomElement e = declared.at(i).toElement();
        menus.insert(e.attribute(QStringLiteral("name")), e);
    }
    QCOMPARE(menus.value(QStringLiteral("V3D.MN.configureMenu")).attribute(QStringLiteral("clearDynamicMenu")),
             QStringLiteral("false"));
    for (const char *name : {"V3D.MN.layerMenu", "V3D.MN.animationMenu", "V3D.MN.stepMenu", "V3D.MN.macLayerMenu"})
        QCOMPARE(menus.value(QLatin1String(name)).attribute(QStringLiteral("isDynamic")), QStringLiteral("true"));
    // Menus are declared as "menu" elements and placed by elements whose tag is the menu's name,
    // so this finds the place where the colour menu is nested.
    const QDomNodeList colour = doc.elementsByTagName(QStringLiteral("V3D.MN.colorMenu"));
    QCOMPARE(colour.size(), 1);
    QStringList nested;
    for (QDomElement e = colour.at(0).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        nested.append(e.tagName());
    // The order counts: Routing stands before Application although its layer code, 7, is the
    // higher one.
    QCOMPARE(nested, (QStringList{"V3D.MN.channelLayerMenu", "V3D.MN.radioLayerMenu", "V3D.MN.macLayerMenu",
                                  "V3D.MN.networkLayerMenu", "V3D.MN.transportLayerMenu",
                                  "V3D.MN.routingLayerMenu", "V3D.MN.applicationLayerMenu"}));
    // Wherever the layer menu is placed, it must have no child elements.
    const QDomNodeList layer = doc.elementsByTagName(QStringLiteral("V3D.MN.layerMenu"));
    for (int i = 0; i < layer.size(); ++i)
        QVERIFY(layer.at(i).firstChildElement().isNull());
}

// ---- a live run -------------------------------------------------------------------------

void TestAnimationSettings::liveRunHearsWhatIsOff()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    // Switched before the run starts, so the simulator can learn of it only from what is sent at
    // the start.
    app->processDynamicMenuChoice(QStringLiteral("V3D.MN.layerMenu"), 3, QStringLiteral("MAC"));
    app->processDynamicMenuChoice(QStringLiteral("V3D.MN.animationMenu"), 7, QStringLiteral("Packet Dropped"));
    m_scenario->guiStates()->setCommunicationInterval(250);
    m_scenario->guiStates()->setCommunicationIntervalUnit(QStringLiteral("Milliseconds"));
    m_scenario->guiStates()->setStepTime(7000000000);
    m_scenario->guiStates()->setStepCommandInterval(4);
    // Another scenario, current at the start, has other switches.
    S3DVisualizerScenario *other = KelioTest::openScenario();
    // Would appear as "layer 1 off" in the log if the run took its switches from the current
    // scenario.
    other->guiStates()->toggleLayerAnimation(QStringLiteral("Channel"));

    // A local, so it is destroyed when the test returns, before cleanup() closes the scenario it
    // works with.
    KelioTest::StandinRun run;
    QVERIFY(run.prepare());
    SEventProcessor *processor = m_scenario->eventProcessor();
    QVERIFY(run.start(processor, QStringLiteral("filters")));
    // The run steps by its own scenario's stored values.
    const SDrainState &drain = processor->eventQueueHandler()->drainState();
    QCOMPARE(drain.stepTime, qint64(7000000000));
    QCOMPARE(drain.stepCommandInterval, 4);
    // Reads the whole log anew on each call and keeps the layer, event and interval lines in their
    // order, so it can be polled while the run is writing.
    const auto heard = [&run] {
        QStringList lines;
        for (const QString &line : run.logText().split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("layer ")) || line.startsWith(QLatin1String("event "))
                || line.startsWith(QLatin1String("interval ")))
                lines.append(line);
        return lines;
    };
    // The filters go with the run's first record, the interval once the
    // run is set up; only what this scenario switched off is sent.
    QVERIFY2(QTest::qWaitFor([&] { return heard().size() >= 3; }, 60000), qPrintable(heard().join(QLatin1Char('|'))));
    QStringList lines = heard();
    // Taken out first, so the check does not depend on where the interval falls among the filters.
    // removeOne() returns false when the line is missing, and a second copy would remain and fail
    // the comparison below.
    QVERIFY(lines.removeOne(QStringLiteral("interval 250MS")));
    // Layer 3 is MAC and event 10 is Packet Dropped, the two switched off above.
    QCOMPARE(lines, (QStringList{"layer 3 off", "event 10 off"}));
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAnimationSettings)
#include "tst_animationsettings.moc"

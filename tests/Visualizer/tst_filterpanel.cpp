// The animation filter pane: its fixed buttons follow and switch the current
// scenario's animation switches and tell the simulator; the simulator's own
// filters become pages, buttons and numbered items whose states answer the
// drawn objects, the record decoder and the configure menu alike.

#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Monitoring/SDynamicFilterIndex.h"
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBox>

#include <algorithm>
#include <memory>

namespace {

// Matches the title exactly and yields null when no page carries it. buttonsOf() takes that null
// as an empty page, so lookups can be chained, and a test can check that a page is gone.
QWidget *pageOf(QToolBox *box, const QString &title)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i) == title)
            return box->widget(i);
    return nullptr;
}

// Keeps the order of the box, so comparing the list checks where each page sits as well as its
// title.
QStringList pageTitles(QToolBox *box)
{
    QStringList titles;
    for (int i = 0; i < box->count(); ++i)
        titles.append(box->itemText(i));
    return titles;
}

// Walks the layout instead of searching children, so the list follows layout order and tests may
// index into it. Hidden buttons are counted too, and layout entries that hold no push button are
// skipped. A null page or one without a layout gives an empty list.
QList<QPushButton *> buttonsOf(QWidget *page)
{
    QList<QPushButton *> buttons;
    for (int i = 0; page && page->layout() && i < page->layout()->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(page->layout()->itemAt(i)->widget()))
            buttons.append(b);
    return buttons;
}

// The first button with exactly this text, or null. Callers that click the result directly must
// name a button that is there.
QPushButton *buttonOf(QWidget *page, const QString &text)
{
    for (QPushButton *b : buttonsOf(page))
        if (b->text() == text)
            return b;
    return nullptr;
}

// A coverage link of a layer, as a run adds one.
void addCoverageLink(S3DVisualizerScenario *scenario, SNode3D *a, SNode3D *b, int layer)
{
    SAddLinkRecord record;
    // The layer travels as the record's key; coverageLayers() reads it back through the link's
    // runtimeKey().
    record.key = layer;
    record.sourceId = quint32(a->id());
    record.destinationId = quint32(b->id());
    record.type = SComponentKind::CoverageLink;
    auto *link = new SLink3D(&record, scenario);
    scenario->addLink(link);
    scenario->addRunLink(link);
}

// Sorted, so that a test can compare against a fixed list without relying on the order in which
// the scenario keeps its links.
QList<int> coverageLayers(const S3DVisualizerScenario *scenario)
{
    QList<int> layers;
    for (SLink3D *link : scenario->links())
        if (link->type() == SComponentKind::CoverageLink)
            layers.append(link->runtimeKey());
    std::sort(layers.begin(), layers.end());
    return layers;
}

QStringList textsOf(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *a : actions)
        texts.append(a->text());
    return texts;
}

} // namespace

// The pane is created once and shared by all tests, while the scenario, the listener and the box
// recorder are renewed around each test row. Whatever a test leaves in the pane itself is
// therefore still there for the next one unless cleanup() takes it away.
class TestFilterPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixedPagesAndButtons();
    void eventAllSetsEveryButton();
    void layerButtonsFollowRunMode_data();
    void layerButtonsFollowRunMode();
    void coverageCommands_data();
    void coverageCommands();
    void withoutScenario();
    void humanInLoopFollowsRunMode();
    void commandBox_data();
    void commandBox();
    void indicatorAndColours();

    void referencesAnswerAlike_data();
    void referencesAnswerAlike();
    void pagesButtonsAndItems();
    void rememberedStatesReturn();
    void dynamicAllSendsEveryChange();
    void itemAllAndButtonFollowItems();
    void configureMenuMirrorsPages();
    void indexFollowsLinkStateKeys();

private:
    SRightAnimationFilterWidget *panel() const { return m_gui->animationFilterPanel(); }
    QToolBox *box() const { return panel()->filterToolBox(); }
    // Meant for pages and buttons that exist in every test; the result is used without a null
    // check.
    QPushButton *fixed(const char *page, const char *text) const
    {
        return buttonOf(pageOf(box(), QString::fromLatin1(page)), QString::fromLatin1(text));
    }
    // Storing the mode is not enough: the refresh that follows is what makes the pane's buttons
    // and pages take it up. Any command the refresh sends lands in m_sent.
    void setRunMode(int mode)
    {
        m_scenario->guiStates()->setRunState(mode);
        m_gui->updateGuiForScenario(m_scenario);
    }

    S3DGui *m_gui = nullptr;
    // Closed through closeAll() and not deleted here; it is set to null afterwards so that no test
    // holds on to a closed scenario.
    S3DVisualizerScenario *m_scenario = nullptr;
    // The commands sent to the simulator, in order, each as the number of its type, a blank and
    // its text.
    QStringList m_sent;
    // The context object of the command connection: destroying it disconnects the lambda that
    // writes to m_sent.
    std::unique_ptr<QObject> m_listener;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestFilterPanel::initTestCase()
{
    // Static, so that the home lasts until the program ends and not just until this function
    // returns. It and KELIO_HOME are in place before the application instance is asked for below.
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    m_gui = SVisualizerApp::instance()->gui();
    m_gui->createAnimationFilterView(nullptr);
    QVERIFY(panel());
}

void TestFilterPanel::init()
{
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    m_listener = std::make_unique<QObject>();
    m_sent.clear();
    // The receiver belongs to this scenario's event processor, so the connection has to be made
    // anew for each scenario. Commands of a second scenario opened by a test are not recorded.
    connect(m_scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator,
            m_listener.get(), [this](SEventReceiver::SCommandType type, const QString &text) {
                // Type 17 with the text "2" is kept as "17 2", the form that the expected lists
                // use.
                m_sent.append(QString::number(int(type)) + QLatin1Char(' ') + text);
            });
    // A live, interactive run: the pane takes clicks.
    setRunMode(3);
    // Drops whatever the first refresh sent, so that the lists compared later start with the
    // test's own first action.
    m_sent.clear();
}

void TestFilterPanel::cleanup()
{
    // The pane outlives the scenario, so pages a test defined would otherwise turn up in the next
    // one. This does not forget the states of the filters: a reference switched in one test can
    // come back with its remembered state in another, which is why tests that need a known start
    // use page names of their own.
    panel()->removeDynamicFilters();
    // Disconnected before the scenario closes, so nothing sent while closing is recorded.
    m_listener.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
    m_boxes.reset();
}

void TestFilterPanel::fixedPagesAndButtons()
{
    QCOMPARE(pageTitles(box()), QStringList({QStringLiteral("Event Filters"), QStringLiteral("Layer Filters"),
                                             QStringLiteral("Connectivity Filters"), QStringLiteral("Human in the Loop")}));
    const QList<QPushButton *> events = buttonsOf(pageOf(box(), QStringLiteral("Event Filters")));
    // Twelve counts the two hidden buttons as well, since they stay in the layout.
    QCOMPARE(events.size(), 12);
    QVERIFY(events.at(0)->icon().isNull());
    for (int i = 0; i < events.size(); ++i) {
        QVERIFY(events.at(i)->isCheckable());
        // "Node Link" and "Node Radio Range" are made but not shown.
        QCOMPARE(events.at(i)->isHidden(), i == 2 || i == 11);
        // Asks for a real pixmap because an icon made from a file name that cannot be read is
        // still not null.
        if (i > 0)
            QVERIFY2(!events.at(i)->icon().pixmap(16, 16).isNull(), qPrintable(events.at(i)->text()));
    }
    QCOMPARE(buttonsOf(pageOf(box(), QStringLiteral("Layer Filters"))).size(), 8);
    QCOMPARE(buttonsOf(pageOf(box(), QStringLiteral("Connectivity Filters"))).size(), 2);
    QCOMPARE(m_gui->realTimeLabel()->text(), QStringLiteral("<center>00hr:00m:00s</center>"));
    QCOMPARE(m_gui->simulationTimeLabel()->text(), QStringLiteral("<center>000s:000ms:000us</center>"));
    QCOMPARE(m_gui->progressBar()->maximum(), 30);
    // A new scenario has every switch on, so the first refresh checks all.
    for (QPushButton *b : events)
        QVERIFY(b->isChecked());
}

void TestFilterPanel::eventAllSetsEveryButton()
{
    // All switches start on, so this click turns "All" off and the other buttons with it.
    fixed("Event Filters", "All")->click();
    const QList<QPushButton *> events = buttonsOf(pageOf(box(), QStringLiteral("Event Filters")));
    for (QPushButton *b : events)
        QVERIFY2(!b->isChecked(), qPrintable(b->text()));
    SEventLinkState *link = m_scenario->eventProcessor()->linkState();
    // Each switch is held in two places, the scenario's flags and the decoder's link state, under
    // the same index. Both must follow the click, hidden buttons included.
    for (int i = 0; i < 12; ++i) {
        QVERIFY(!m_scenario->guiStates()->eventAnimationFlags()[size_t(i)]);
        QVERIFY(!link->eventSwitch(i));
    }
    QStringList expected;
    // The order is the order of sending. There are fifteen commands for twelve buttons because one
    // button can stand for several kinds: "Packet Queuing" alone covers 21, 22 and 23.
    for (int kind : {2, 4, 6, 25, 7, 8, 9, 10, 11, 21, 22, 23, 16, 24, 26})
        expected.append(QStringLiteral("17 %1").arg(kind));
    QCOMPARE(m_sent, expected);

    m_sent.clear();
    // Everything is off at this point, so the click turns one button on again. Its kinds now go
    // out with command 16, where switching off used 17.
    fixed("Event Filters", "Packet Queuing")->click();
    QCOMPARE(m_sent, QStringList({QStringLiteral("16 21"), QStringLiteral("16 22"), QStringLiteral("16 23")}));
    QVERIFY(fixed("Event Filters", "Packet Queuing")->isChecked());
    QVERIFY(link->eventSwitch(SEventLinkState::PacketQueuing));
}

void TestFilterPanel::layerButtonsFollowRunMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("recorded file loaded") << 0 << false;
    QTest::newRow("design") << 1 << true;
    QTest::newRow("recorded file playing") << 2 << false;
    QTest::newRow("ended") << 5 << true;
    QTest::newRow("live") << 3 << true;
}

void TestFilterPanel::layerButtonsFollowRunMode()
{
    QFETCH(int, mode);
    QFETCH(bool, enabled);
    // Unchecked by hand: only an enabled refresh checks it again.
    QPushButton *routing = fixed("Layer Filters", "Routing");
    // setChecked() does not emit clicked(), so this changes the button without acting as a user's
    // click.
    routing->setChecked(false);
    setRunMode(mode);
    // The run state may disable the whole pane; the button's own state is
    // what the refresh sets.
    QCOMPARE(routing->isEnabledTo(panel()), enabled);
    QCOMPARE(routing->isChecked(), enabled);
    // The rest needs a run that takes commands, so just the live row goes on to click.
    if (mode != 3)
        return;
    m_sent.clear();
    // The refresh has checked the button, so this click switches layer 7 off, both for the
    // simulator and in the decoder's link state.
    routing->click();
    QCOMPARE(m_sent, QStringList{QStringLiteral("3 7")});
    QVERIFY(!m_scenario->eventProcessor()->linkState()->isLayerAnimationEnabled(7));
    m_sent.clear();
    // Routing is off already, yet seven commands are expected from this page of eight buttons,
    // "All" among them. The dynamic pages differ: there "All" reports changes alone.
    fixed("Layer Filters", "All")->click();
    // Application first: the order the simulator expects for "All".
    QCOMPARE(m_sent.size(), 7);
    QCOMPARE(m_sent.first(), QStringLiteral("3 6"));
    for (QPushButton *b : buttonsOf(pageOf(box(), QStringLiteral("Layer Filters"))))
        QVERIFY(!b->isChecked());
}

void TestFilterPanel::coverageCommands_data()
{
    QTest::addColumn<QString>("button");
    // Holds the commands of both clicks, since the test does not clear m_sent between them.
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<bool>("networkOn");
    QTest::addColumn<bool>("radioOn");
    // The layers whose coverage links remain after the first click. The test adds one link on
    // layer 2 and one on layer 4; "Network" switches layer 4 off, so the link of layer 2 is left,
    // and "Radio" does the reverse.
    QTest::addColumn<QList<int>>("linksLeft");
    // The first click turns the switch off, the second on again.
    QTest::newRow("network") << "Network" << QStringList{"15 1 4 0", "15 1 4 1"} << false << true << QList<int>{2};
    QTest::newRow("radio") << "Radio" << QStringList{"15 1 2 0", "15 1 2 1"} << true << false << QList<int>{4};
}

void TestFilterPanel::coverageCommands()
{
    QFETCH(QString, button);
    QFETCH(QStringList, sent);
    QFETCH(bool, networkOn);
    QFETCH(bool, radioOn);
    QFETCH(QList<int>, linksLeft);
    SNode3D *a = KelioTest::addDevice(m_scenario);
    SNode3D *b2 = KelioTest::addDevice(m_scenario);
    // One link on each layer, so the test shows that the clicked layer loses its link and that the
    // other keeps its own.
    for (int layer : {2, 4})
        addCoverageLink(m_scenario, a, b2, layer);
    QPushButton *b = buttonOf(pageOf(box(), QStringLiteral("Connectivity Filters")), button);
    b->click();
    QCOMPARE(m_scenario->guiStates()->coverageSwitches(), (SGuiStates::CoverageSwitches{networkOn, radioOn}));
    // Switched off, the layer's coverage links go.
    QCOMPARE(coverageLayers(m_scenario), linksLeft);
    b->click();
    QCOMPARE(m_sent, sent);
    QCOMPARE(m_scenario->guiStates()->coverageSwitches(), (SGuiStates::CoverageSwitches{true, true}));
}

void TestFilterPanel::withoutScenario()
{
    // Closed in the middle of the test; cleanup() calls closeAll() again, which then finds nothing
    // open.
    KelioTest::closeAll();
    m_scenario = nullptr;
    // click() does nothing on a disabled button, so the pane is enabled by hand to let the clicks
    // through without a scenario.
    panel()->setEnabled(true);
    const QString message = QStringLiteral("Scenario file not specified.");
    fixed("Connectivity Filters", "Network")->click();
    QCOMPARE(m_boxes->boxes().size(), 1);
    QCOMPARE(m_boxes->boxes().last().text, message);
    QCOMPARE(m_boxes->boxes().last().title, QStringLiteral("Kelio"));
    // The event "All" still takes the other buttons along.
    QPushButton *all = fixed("Event Filters", "All");
    // Read first, because what matters is that the state flips, whichever way it stood. The whole
    // group must follow while just one more message box appears, not one for each button.
    const bool was = all->isChecked();
    all->click();
    QCOMPARE(m_boxes->boxes().size(), 2);
    QCOMPARE(m_boxes->boxes().last().text, message);
    for (QPushButton *b : buttonsOf(pageOf(box(), QStringLiteral("Event Filters"))))
        QCOMPARE(b->isChecked(), !was);
    // The text must still be in the box after the refused transfer, so that the user does not lose
    // what was typed.
    m_gui->setCommandText(QStringLiteral("x"));
    panel()->slotTransferDataToSimulator();
    QCOMPARE(m_boxes->boxes().size(), 3);
    QCOMPARE(m_boxes->boxes().last().text, message);
    QCOMPARE(m_gui->commandText(), QStringLiteral("x"));
}

void TestFilterPanel::humanInLoopFollowsRunMode()
{
    QWidget *page = pageOf(box(), QStringLiteral("Human in the Loop"));
    // Run mode, then whether the page is enabled after it: 4 keeps it.
    const std::pair<int, bool> steps[] = {{3, true}, {4, true}, {5, false}, {4, false}, {3, true},
                                          {0, false}, {2, false}, {6, false}, {1, false}};
    // The order of the steps matters, as mode 4 takes over what the step before left: after 3 the
    // page stays enabled, after 5 it stays disabled.
    for (const auto &[mode, enabled] : steps) {
        setRunMode(mode);
        QVERIFY2(page->isEnabledTo(panel()) == enabled, qPrintable(QString::number(mode)));
    }
}

void TestFilterPanel::commandBox_data()
{
    // Playback modes are numbered apart from run modes: live is 0 here, while setRunMode() takes 3
    // for a live run.
    QTest::addColumn<int>("playbackMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    // What remains in the command box after the click. Text that was sent is cleared, and text
    // that was not sent stays exactly as typed, blanks included.
    QTest::addColumn<QString>("left");
    QTest::newRow("live, trimmed") << 0 << "  go 3 " << QStringList{"100 go 3"} << "";
    QTest::newRow("live, blanks only") << 0 << "   " << QStringList{} << "   ";
    QTest::newRow("recorded file") << 1 << "a 3" << QStringList{} << "a 3";
    QTest::newRow("design") << 2 << "a 3" << QStringList{} << "a 3";
}

void TestFilterPanel::commandBox()
{
    QFETCH(int, playbackMode);
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(QString, left);
    // Set without a refresh, so the pane stays as init() left it for a live run and the click
    // still reaches the command handling, which has to look at the playback mode itself.
    m_scenario->guiStates()->setPlaybackMode(playbackMode);
    m_gui->setCommandText(typed);
    qobject_cast<QPushButton *>(m_gui->sendCommandButton())->click();
    QCOMPARE(m_sent, sent);
    QCOMPARE(m_gui->commandText(), left);
    // A command that is not sent here is dropped silently, unlike the missing scenario in
    // withoutScenario(), which brings up a message box.
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestFilterPanel::indicatorAndColours()
{
    QLabel *indicator = nullptr;
    // The indicator is recognised by being the label that shows a pixmap. A second such label in
    // the pane would make this pick the last one found.
    for (QLabel *label : panel()->findChildren<QLabel *>())
        if (!label->pixmap().isNull())
            indicator = label;
    QVERIFY(indicator);
    // Fetches the pixmap on each call, so the same lambda sees the colour after every change.
    const auto colour = [indicator] { return indicator->pixmap().toImage().pixelColor(5, 5); };
    // Built with the colour name "green"; a text that names no colour
    // gives the toolkit's own green.
    QCOMPARE(colour(), QColor(QStringLiteral("green")));
    panel()->slotSetRunTimeIndicatorColor(QStringLiteral("red"));
    QCOMPARE(colour(), QColor(Qt::red));
    panel()->slotSetRunTimeIndicatorColor(QStringLiteral("no such colour"));
    // The two greens differ: the name "green" stands for 0,128,0 and Qt::green for 0,255,0. The
    // comparison therefore tells the fallback from the colour the indicator was built with.
    QCOMPARE(colour(), QColor(Qt::green));

    QPushButton button;
    button.setCheckable(true);
    // A static function that needs no pane, so a button standing alone is enough to test it.
    SRightAnimationFilterWidget::updateButtonColours(&button);
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::Button), QColor(Qt::lightGray));
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::darkGray));
    button.setChecked(true);
    // Has to be called again after the state changes, as this button has nothing connected that
    // would recolour it.
    SRightAnimationFilterWidget::updateButtonColours(&button);
    QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
    QVERIFY(button.autoFillBackground());
}

// ---- simulator-defined filters ----------------------------------------------------------

void TestFilterPanel::referencesAnswerAlike_data()
{
    // The rows refer to the four filters the test defines: Routing|OSPF off, Routing|RIP on, and
    // under Nodes|Sources item 12 on and item 3 off. A reference that matches none of them counts
    // as enabled.
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("never") << "never" << false;
    QTest::newRow("never with parts") << "never|Routing|OSPF" << false;
    QTest::newRow("never is case-sensitive") << "Never" << true;
    // The first part is compared as a whole, so a page name that merely begins with "never" is an
    // ordinary, unknown page.
    QTest::newRow("prefix of never") << "neverland|x" << true;
    QTest::newRow("always") << "always" << true;
    QTest::newRow("always with parts") << "always|Routing|OSPF" << true;
    QTest::newRow("one part") << "Routing" << true;
    QTest::newRow("button off") << "Routing|OSPF" << false;
    QTest::newRow("button on") << "Routing|RIP" << true;
    // A plain button has no items, so the third part is ignored and the button's own state, off,
    // answers.
    QTest::newRow("item of a plain button") << "Routing|OSPF|1" << false;
    QTest::newRow("no such button") << "Routing|BGP" << true;
    QTest::newRow("no such page") << "Nothing|OSPF" << true;
    QTest::newRow("item off") << "Nodes|Sources|3" << false;
    QTest::newRow("item on") << "Nodes|Sources|12" << true;
    // Parts after the third do not count; this is answered as Nodes|Sources|3.
    QTest::newRow("item off, more parts") << "Nodes|Sources|3|x|y" << false;
    QTest::newRow("no such item") << "Nodes|Sources|99" << true;
    QTest::newRow("menu button, two parts") << "Nodes|Sources" << true;
    QTest::newRow("fixed page button") << "Event Filters|Node Mobility" << true;
}

void TestFilterPanel::referencesAnswerAlike()
{
    QFETCH(QString, reference);
    QFETCH(bool, enabled);
    panel()->addDynamicFilter(QStringLiteral("Routing|OSPF"), QStringLiteral("tip"), false);
    panel()->addDynamicFilter(QStringLiteral("Routing|RIP"), QString(), true);
    panel()->addDynamicFilter(QStringLiteral("Nodes|Sources|12"), QString(), true);
    panel()->addDynamicFilter(QStringLiteral("Nodes|Sources|3"), QString(), false);
    // A second scenario opened later learns the filters at its next refresh.
    S3DVisualizerScenario *other = KelioTest::openScenario();
    // The filters were defined before this scenario was refreshed, so its link state gets them
    // through this call. Without it the last comparison would have nothing to rest on.
    m_gui->updateGuiForScenario(other);
    QCOMPARE(panel()->isFilterEnabled(reference), enabled);
    QCOMPARE(m_scenario->eventProcessor()->linkState()->isDynamicFilterEnabled(reference), enabled);
    QCOMPARE(other->eventProcessor()->linkState()->isDynamicFilterEnabled(reference), enabled);
}

void TestFilterPanel::pagesButtonsAndItems()
{
    panel()->addDynamicFilter(QStringLiteral("Paths|OSPF"), QStringLiteral("paths tip"), false);
    // Repeated with other values: what exists keeps its own.
    panel()->addDynamicFilter(QStringLiteral("Paths|OSPF"), QStringLiteral("other"), true);
    // Given out of order on purpose, with one name that is not a number, to check the sorting of
    // the menu further down.
    for (const char *n : {"12", "3", "7", "x"})
        panel()->addDynamicFilter(QStringLiteral("Hosts|Sinks|%1").arg(QLatin1String(n)), QString(), true);
    panel()->addDynamicFilter(QStringLiteral("Event Filters|Extra"), QString(), true);
    panel()->addDynamicFilter(QString(), QString(), true);
    // Defining a filter that has no differing remembered state sends nothing, as the simulator
    // already knows the state it defined.
    QCOMPARE(m_sent, QStringList());

    // New pages go in before "Human in the Loop", which stays last, and keep the order in which
    // they were first named.
    QCOMPARE(pageTitles(box()), QStringList({QStringLiteral("Event Filters"), QStringLiteral("Layer Filters"),
                                             QStringLiteral("Connectivity Filters"), QStringLiteral("Paths"),
                                             QStringLiteral("Hosts"), QString(), QStringLiteral("Human in the Loop")}));
    const int paths = pageTitles(box()).indexOf(QStringLiteral("Paths"));
    QVERIFY(!box()->isItemEnabled(paths));
    QCOMPARE(box()->itemToolTip(paths), QStringLiteral("paths tip"));
    QCOMPARE(box()->widget(paths)->objectName(), QStringLiteral("dynamicFilter"));
    QWidget *pathsPage = pageOf(box(), QStringLiteral("Paths"));
    // The repeated definition added no second button, and the first one's state, off, still
    // stands.
    QCOMPARE(buttonsOf(pathsPage).size(), 1);
    QVERIFY(!buttonOf(pathsPage, QStringLiteral("OSPF"))->isChecked());
    QVERIFY(buttonsOf(pageOf(box(), QString())).isEmpty());
    QPushButton *sinks = buttonOf(pageOf(box(), QStringLiteral("Hosts")), QStringLiteral("Sinks"));
    // A reference of three parts makes its second part a button with a menu and its third an item
    // there, so the four references share this one button.
    QVERIFY(sinks->menu());
    // Numbered items in order; "x" reads as 0.
    QCOMPARE(textsOf(sinks->menu()->actions()),
             QStringList({QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("12")}));

    // A record naming a fixed page puts its button there, and it stays.
    panel()->removeDynamicFilters();
    QCOMPARE(pageTitles(box()).size(), 4);
    // This button stays in the shared pane for the tests that follow. fixedPagesAndButtons()
    // counts twelve buttons on the page and holds because Qt Test runs the functions in the order
    // of their declaration, so it comes earlier.
    QVERIFY(fixed("Event Filters", "Extra"));
}

void TestFilterPanel::rememberedStatesReturn()
{
    const QString ospf = QStringLiteral("Routing|OSPF");
    panel()->addDynamicFilter(ospf, QString(), false);
    panel()->addDynamicFilter(QStringLiteral("Nodes|Sources|1"), QString(), true);
    QPushButton *button = buttonOf(pageOf(box(), QStringLiteral("Routing")), QStringLiteral("OSPF"));
    // Defined off, so the click switches it on: dynamic filters use 18 for on and 19 for off, with
    // the reference in quotes.
    button->click();
    QCOMPARE(m_sent, QStringList{QStringLiteral("18 \"Routing|OSPF\"")});
    QAction *item = buttonOf(pageOf(box(), QStringLiteral("Nodes")), QStringLiteral("Sources"))->menu()->actions().first();
    item->trigger();
    QVERIFY(!item->isChecked());

    // The next live run's definitions meet the remembered states.
    panel()->removeDynamicFilters();
    QVERIFY(!pageOf(box(), QStringLiteral("Routing")));
    // The item was left off, but once its page is gone the reference is unknown and so counts as
    // enabled. The remembered state applies again when the filter is next defined.
    QVERIFY(panel()->isFilterEnabled(QStringLiteral("Nodes|Sources|1")));
    m_sent.clear();
    // Both definitions now contradict what was remembered: OSPF comes as off but was left on, and
    // item 1 comes as on but was left off. The remembered state wins, and the simulator is told of
    // each difference, hence one 18 and one 19.
    panel()->addDynamicFilter(ospf, QString(), false);
    panel()->addDynamicFilter(QStringLiteral("Nodes|Sources|1"), QString(), true);
    QVERIFY(buttonOf(pageOf(box(), QStringLiteral("Routing")), QStringLiteral("OSPF"))->isChecked());
    QCOMPARE(m_sent, QStringList({QStringLiteral("18 \"Routing|OSPF\""), QStringLiteral("19 \"Nodes|Sources|1\"")}));
    QVERIFY(!panel()->isFilterEnabled(QStringLiteral("Nodes|Sources|1")));
    QVERIFY(!m_scenario->eventProcessor()->linkState()->isDynamicFilterEnabled(QStringLiteral("Nodes|Sources|1")));

    // Defined as it was left: nothing to tell.
    panel()->removeDynamicFilters();
    m_sent.clear();
    // The definition says on and the remembered state is on as well, so no command is due.
    panel()->addDynamicFilter(ospf, QString(), true);
    QCOMPARE(m_sent, QStringList());
    QVERIFY(panel()->isFilterEnabled(ospf));
}

void TestFilterPanel::dynamicAllSendsEveryChange()
{
    panel()->addDynamicFilter(QStringLiteral("P|All"), QString(), false);
    panel()->addDynamicFilter(QStringLiteral("P|A"), QString(), true);
    panel()->addDynamicFilter(QStringLiteral("P|B"), QString(), false);
    panel()->addDynamicFilter(QStringLiteral("P|C|1"), QString(), false);
    panel()->addDynamicFilter(QStringLiteral("P|C|2"), QString(), true);
    buttonOf(pageOf(box(), QStringLiteral("P")), QStringLiteral("All"))->click();
    QStringList sent = m_sent;
    // Sorted, since the test cares which filters are reported and not in what order.
    sent.sort();
    // A was on already; C's menu speaks through its items.
    QCOMPARE(sent, QStringList({QStringLiteral("18 \"P|All\""), QStringLiteral("18 \"P|B\""),
                                QStringLiteral("18 \"P|C|1\"")}));
    for (QPushButton *b : buttonsOf(pageOf(box(), QStringLiteral("P"))))
        QVERIFY(b->isChecked());
    // The item that was off has been switched on through its button's menu, and the filter lookup
    // knows it.
    QVERIFY(panel()->isFilterEnabled(QStringLiteral("P|C|1")));
}

void TestFilterPanel::itemAllAndButtonFollowItems()
{
    panel()->addDynamicFilter(QStringLiteral("N|S|All"), QString(), true);
    panel()->addDynamicFilter(QStringLiteral("N|S|4"), QString(), true);
    panel()->addDynamicFilter(QStringLiteral("N|S|5"), QString(), true);
    QPushButton *s = buttonOf(pageOf(box(), QStringLiteral("N")), QStringLiteral("S"));
    const QList<QAction *> items = s->menu()->actions();
    QCOMPARE(textsOf(items), QStringList({QStringLiteral("All"), QStringLiteral("4"), QStringLiteral("5")}));
    // These two clicks switch items 4 and 5 off and leave "All" alone.
    items.at(1)->trigger();
    items.at(2)->trigger();
    // "All" is an item like the others: still on, it keeps the button on.
    QVERIFY(s->isChecked());
    m_sent.clear();
    items.at(0)->trigger(); // the rest are off already
    QCOMPARE(m_sent, QStringList{QStringLiteral("19 \"N|S|All\"")});
    // With the last item off, the button goes off too; it is on as long as one of its items is.
    QVERIFY(!s->isChecked());
    QVERIFY(!panel()->isFilterEnabled(QStringLiteral("N|S|4")));
    items.at(0)->trigger();
    // One command from switching "All" off, still in the list, and three from switching on "All",
    // 4 and 5.
    QCOMPARE(m_sent.size(), 4);
    QVERIFY(s->isChecked());
    QVERIFY(panel()->isFilterEnabled(QStringLiteral("N|S|4")));
}

void TestFilterPanel::configureMenuMirrorsPages()
{
    panel()->addDynamicFilter(QStringLiteral("Links|OSPF"), QString(), false);
    panel()->addDynamicFilter(QStringLiteral("Hosts|Sources|1"), QString(), true);
    QMenu menu;
    menu.addAction(QStringLiteral("first"));
    menu.addAction(QStringLiteral("last"));
    // The framework asks the mode each time the menu opens.
    SVisualizerApp::instance()->updateDynamicMenu(QStringLiteral("V3D.MN.configureMenu"), &menu);
    SConfigureMenuEventHandler::instance()->fillConfigureMenu(&menu);
    // The submenus go in before the menu's last action, in the order of the pages. The fixed pages
    // get none.
    QCOMPARE(textsOf(menu.actions()), QStringList({QStringLiteral("first"), QStringLiteral("Links"),
                                                   QStringLiteral("Hosts"), QStringLiteral("last")}));
    // Despite their names, this is the submenu of the "Links" page, and nodes below is that of
    // "Hosts".
    QMenu *routing = menu.actions().at(1)->menu();
    QVERIFY(!menu.actions().at(1)->isEnabled());
    QMenu *nodes = menu.actions().at(2)->menu();
    // A button with a menu appears with that very menu.
    QCOMPARE(nodes->actions().first()->menu(),
             buttonOf(pageOf(box(), QStringLiteral("Hosts")), QStringLiteral("Sources"))->menu());
    QAction *ospf = routing->actions().first();
    QVERIFY(!ospf->isChecked());
    // Triggering the menu entry must check the pane's button and reach the simulator once, not
    // once for each of the two places.
    ospf->trigger();
    QVERIFY(buttonOf(pageOf(box(), QStringLiteral("Links")), QStringLiteral("OSPF"))->isChecked());
    QCOMPARE(m_sent, QStringList{QStringLiteral("18 \"Links|OSPF\"")});

    // Pages gone: so are their submenus.
    panel()->removeDynamicFilters();
    // Filling the same menu again replaces the earlier submenus, so just its own two actions
    // remain.
    SConfigureMenuEventHandler::instance()->fillConfigureMenu(&menu);
    QCOMPARE(textsOf(menu.actions()), QStringList({QStringLiteral("first"), QStringLiteral("last")}));
}

void TestFilterPanel::indexFollowsLinkStateKeys()
{
    // The decoder's own keys answer as the pane's: a key set off by hand
    // stays off by exact match, whatever its parts.
    SEventLinkState state;
    // A key of one part, which would otherwise count as enabled, as "Routing" does in
    // referencesAnswerAlike_data().
    state.setDynamicFilterEnabled(QStringLiteral("F1"), false);
    QVERIFY(!state.isDynamicFilterEnabled(QStringLiteral("F1")));
    QVERIFY(state.isDynamicFilterEnabled(QStringLiteral("F2")));
    SDynamicFilterIndex index;
    index.setEnabled(QStringLiteral("a|b"), false);
    index.setEnabled(QStringLiteral("a|c|1"), false);
    // Replaces the whole set and does not merge, so the key switched off by hand above is
    // forgotten and "F1" counts as enabled again.
    state.setDynamicFilters(index);
    QVERIFY(state.isDynamicFilterEnabled(QStringLiteral("F1")));
    // No item of that name is known, so the answer falls back to the button a|b, which is off.
    QVERIFY(!state.isDynamicFilterEnabled(QStringLiteral("a|b|zz")));
    // Item 1 being off says nothing about item 2, nor about the button a|c itself; neither has an
    // entry, so both are enabled.
    QVERIFY(state.isDynamicFilterEnabled(QStringLiteral("a|c|2")));
    QVERIFY(state.isDynamicFilterEnabled(QStringLiteral("a|c")));
    // Takes every key under the page, buttons and items alike: a|b and a|c|1 both go, which leaves
    // the index empty.
    index.removePage(QStringLiteral("a"));
    QCOMPARE(index.size(), 0);
}

QTEST_MAIN(TestFilterPanel)
#include "tst_filterpanel.moc"

// The command box of the filter pane's "Human in the Loop" page: what a
// typed text does to the current scenario, what reaches the simulator, what
// is animated locally, which warning the user sees and what the box keeps.

#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SCustomTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

namespace {

// Stands for the id of the scenario's one device in the table's texts.
QString withNode(QString text, int id)
{
    return text.replace(QStringLiteral("{N}"), QString::number(id));
}

constexpr int kUntouched = 99;

} // namespace

class TestTypedCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedText_data();
    void typedText();
    void capitalTestWordInjectsTheSameRecord();

private:
    int queued() const { return m_scenario->eventProcessor()->eventQueueHandler()->queuedCount(); }

    S3DGui *m_gui = nullptr;
    S3DVisualizerScenario *m_scenario = nullptr;
    SNode3D *m_node = nullptr;
    QStringList m_sent;
    std::unique_ptr<QObject> m_listener;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
};

void TestTypedCommands::initTestCase()
{
    static KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    m_gui = SVisualizerApp::instance()->gui();
    m_gui->createAnimationFilterView(nullptr);
    QVERIFY(m_gui->sendCommandButton());
}

void TestTypedCommands::init()
{
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    m_scenario = KelioTest::openScenario();
    QVERIFY(m_scenario);
    m_node = KelioTest::addDevice(m_scenario);
    m_scenario->eventProcessor()->linkState()->syncNodes({quint32(m_node->id())});
    // The "a  N" row relies on an empty id naming no device.
    QVERIFY(!m_scenario->getNodeById(0));
    m_listener = std::make_unique<QObject>();
    m_sent.clear();
    connect(m_scenario->eventProcessor()->eventReceiver(), &SEventReceiver::signalCommandToSimulator,
            m_listener.get(), [this](SEventReceiver::SCommandType type, const QString &text) {
                m_sent.append(QString::number(int(type)) + QLatin1Char(' ') + text);
            });
    m_scenario->guiStates()->setAnimationFilterFrequency(kUntouched);
}

void TestTypedCommands::cleanup()
{
    if (m_scenario)
        m_scenario->eventProcessor()->eventQueueHandler()->flushEventQueue();
    m_listener.reset();
    KelioTest::closeAll();
    m_scenario = nullptr;
    m_gui->setCommandText(QString());
    m_boxes.reset();
}

void TestTypedCommands::typedText_data()
{
    QTest::addColumn<int>("playbackMode"); // 0 live, 1 recorded animation
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("injected");     // events queued for animation
    QTest::addColumn<int>("frequency");    // animation filter frequency after
    QTest::addColumn<QString>("warning");  // empty: no box
    QTest::addColumn<bool>("cleared");     // otherwise the box keeps the text

    const QString missingNode = QStringLiteral("<Node ID> missing in command entered!");
    const auto noNode = [](const QString &id) {
        return QStringLiteral("Invalid <Node ID> Entered!\nNode with Id %1 does not exist in the scenario!").arg(id);
    };
    const QString missingPriority = QStringLiteral("<Priority> missing in command entered!");
    const QString badPriority = QStringLiteral("Invalid priority Entered!\n<Priority> must be an integer between 0 and 7");
    const QStringList none;
    const int u = kUntouched;

    // "speed" anywhere, in any case and any run state: the second word.
    QTest::newRow("SPEED 4") << 0 << "SPEED 4" << none << 0 << 4 << "" << false;
    QTest::newRow("second word of set speed 4") << 0 << "set speed 4" << none << 0 << 0 << "" << false;
    QTest::newRow("speed alone") << 0 << "speed" << none << 0 << u << "" << false;
    QTest::newRow("speed, not a number") << 0 << "speed fast" << none << 0 << 0 << "" << false;
    QTest::newRow("speed while recorded plays") << 1 << "speed 5" << none << 0 << 5 << "" << false;
    QTest::newRow("speed in a test text") << 0 << "test speed 3" << none << 0 << 0 << "" << false;

    // No live simulator: nothing at all, not even a warning.
    QTest::newRow("recorded: a N") << 1 << "a {N}" << none << 0 << u << "" << false;
    QTest::newRow("recorded: a 999") << 1 << "a 999" << none << 0 << u << "" << false;
    QTest::newRow("recorded: test record") << 1 << "test 6 1 2 3 4 5" << none << 0 << u << "" << false;
    QTest::newRow("blanks only") << 0 << "   " << none << 0 << u << "" << false;

    // Node commands.
    QTest::newRow("A N") << 0 << "A {N}" << QStringList{"100 A {N}"} << 0 << u << "" << true;
    QTest::newRow("d N, blanks around") << 0 << "  d {N}  " << QStringList{"100 d {N}"} << 0 << u << "" << true;
    QTest::newRow("a N and more") << 0 << "a {N} extra" << QStringList{"100 a {N} extra"} << 0 << u << "" << true;
    QTest::newRow("a alone") << 0 << "a" << none << 0 << u << missingNode << false;
    QTest::newRow("D 999") << 0 << "D 999" << none << 0 << u << noNode("999") << false;
    QTest::newRow("a, two blanks, N") << 0 << "a  {N}" << none << 0 << u << noNode("") << false;
    QTest::newRow("d x") << 0 << "d x" << none << 0 << u << noNode("x") << false;

    // Priorities.
    for (const char *ok : {"p 0", "p 7", "p +3", "P 5", "p 1 more"})
        QTest::newRow(ok) << 0 << ok << QStringList{QStringLiteral("100 ") + QLatin1String(ok)} << 0 << u << "" << true;
    for (const char *bad : {"p 8", "p -1", "p 3.0", "p 00", "p x", "p -0", "p  3", "p 99999999999"})
        QTest::newRow(bad) << 0 << bad << none << 0 << u << badPriority << false;
    QTest::newRow("p alone") << 0 << "p" << none << 0 << u << missingPriority << false;

    // Local records: the word in any case, nothing sent, the box cleared.
    QTest::newRow("test record") << 0 << "test 6 1 2 3 4 5" << none << 1 << u << "" << true;
    QTest::newRow("Test record") << 0 << "Test 6 1 2 3 4 5" << none << 1 << u << "" << true;
    QTest::newRow("TEST record") << 0 << "TEST 6 1 2 3 4 5" << none << 1 << u << "" << true;
    QTest::newRow("test, no record") << 0 << "test hello" << none << 0 << u << "" << true;
    QTest::newRow("test alone") << 0 << "test" << none << 0 << u << "" << true;
    QTest::newRow("testing is sent") << 0 << "testing 1" << QStringList{"100 testing 1"} << 0 << u << "" << true;

    // Anything else goes as it was typed, trimmed.
    QTest::newRow("free text") << 0 << " hello  world " << QStringList{"100 hello  world"} << 0 << u << "" << true;
    QTest::newRow("line break") << 0 << "hello\nquit" << none << 0 << u
                                << "The command holds a line break and was not sent." << false;
}

void TestTypedCommands::typedText()
{
    QFETCH(int, playbackMode);
    QFETCH(QString, typed);
    QFETCH(QStringList, sent);
    QFETCH(int, injected);
    QFETCH(int, frequency);
    QFETCH(QString, warning);
    QFETCH(bool, cleared);
    const int id = m_node->id();
    typed = withNode(typed, id);
    for (QString &line : sent)
        line = withNode(line, id);

    m_scenario->guiStates()->setPlaybackMode(playbackMode);
    m_gui->setCommandText(typed);
    QCOMPARE(m_gui->commandText(), typed);
    const int before = queued();
    // Through the pane's send button, as the user sends.
    m_gui->sendCommandButton()->click();

    QCOMPARE(m_sent, sent);
    QCOMPARE(queued() - before, injected);
    QCOMPARE(m_scenario->guiStates()->animationFilterFrequency(), frequency);
    QCOMPARE(m_gui->commandText(), cleared ? QString() : typed);
    if (warning.isEmpty()) {
        QVERIFY(m_boxes->boxes().isEmpty());
    } else {
        QCOMPARE(m_boxes->boxes().size(), 1);
        const KelioTest::ShownBox &box = m_boxes->boxes().first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Kelio"));
        QCOMPARE(box.text, warning);
        QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
    }
}

// The typed word is dropped whatever its case: "Test 2 1 ..." animates what
// the record "2 1 ..." (a device's initial placement) itself would, as the
// lower-case word does.
void TestTypedCommands::capitalTestWordInjectsTheSameRecord()
{
    m_scenario->guiStates()->setPlaybackMode(0);
    SEventQueueHandler *queue = m_scenario->eventProcessor()->eventQueueHandler();
    const auto injectedBy = [&](const QString &typed) {
        const int before = queue->queuedCount();
        m_scenario->injectTestRecord(typed);
        const int count = queue->queuedCount() - before;
        queue->flushEventQueue();
        return count;
    };
    const QString record = QStringLiteral("2 1 %1 10 20 0 0 0 0").arg(m_node->id());
    QCOMPARE(injectedBy(record), 1);
    for (const char *word : {"Test ", "test ", "TEST  "})
        QVERIFY2(injectedBy(QLatin1String(word) + record) == 1, word);
    // Cut short, the record decodes to nothing, with or without the word.
    QCOMPARE(injectedBy(QStringLiteral("Test 2 1 0")), injectedBy(QStringLiteral("2 1 0")));
}

QTEST_MAIN(TestTypedCommands)
#include "tst_typedcommands.moc"

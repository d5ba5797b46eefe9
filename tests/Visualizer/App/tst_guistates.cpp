// A scenario's display and run-control record: the defaults, the user's saved
// defaults, the settings file layout, switches, fallbacks and the texture
// copies of a portable save.

#include "support/TestSupport.h"

#include "Manager/BorvaleManagerApp.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "ScenarioIO/SFileOutputHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ends in a slash so that fixture names can be appended as they are. KELIO_TEST_DATA_DIR has to
// expand to a string literal, because it is joined to the rest at compile time.
const QString kData = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/guistates/");

// The display keys with the values a scenario starts with when the user
// has saved no defaults.
const QList<std::pair<const char *, bool>> kDefaults = {
    {"showLegend", true},           {"showNodeIds", true},          {"showHierarchyDisplay", true},
    {"showIpAddresses", false},     {"showWiredLinks", true},       {"showAppLinks", true},
    {"showGrid", true},             {"showBgImages", true},         {"showWeather", true},
    {"showHierarchyNames", false},  {"showPatterns", false},        {"showNightView", false},
    {"showHostNames", false},       {"showInterfaceNames", false},  {"showWirelessSubnets", true},
    {"showSatelliteLinks", true},   {"showRuler", true},            {"showWaypoint", true},
    {"showAnnotations", true},      {"showAsIds", false},           {"showQueues", false},
    {"showAxes", false},            {"nodeOrientationIcon", true},  {"nodeOrientationArrow", false},
    {"runTimeIndicator", false},
};

// Worked out on each call and not stored in a constant: a constant at this level would be computed
// before initTestCase() creates the temporary home, and would then point into the real home
// directory.
QString userDefaultsPath()
{
    return QDir::homePath() + QStringLiteral("/.kelioUserDir/kelio_5_1/DisplaySettings.txt");
}

// Makes a small one-colour PNG, whatever extension the path has. Two colours give files with
// different content, which portableValue() needs for its "same" and "other" cases. Returns false
// when the file can't be written.
bool writeImage(const QString &path, QRgb colour)
{
    // The pixels are uninitialised until fill() runs, so the fill has to come before the save.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

// Writes the scenario's display settings, as the real writer does, while
// the save is in progress.
class DisplayWriter : public SFileOutputHandler
{
public:
    using SFileOutputHandler::SFileOutputHandler;
    // Runs inside saveScenario(). It calls the same one-argument saveSettings() that the tests
    // also call outside a save, so any difference in the values written comes from the save being
    // in progress and not from the call.
    bool writeConfigurationFile() override
    {
        // The file goes beside the configuration being written, under the fixed name a.display.
        // The QSettings object is local, so its destructor puts the content on disk before the
        // save carries on.
        QSettings settings(QFileInfo(newPath()).absolutePath() + QStringLiteral("/a.display"), QSettings::IniFormat);
        SVisualizerApp::instance()->currentScenario()->guiStates()->saveSettings(settings);
        return true;
    }
};

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around each test and each data row; a
// slot ending in _data supplies the rows for the test of the same name. Tests share the user's
// defaults file, the application object and the writer factory, so whatever a test changes there
// has to be undone between tests.
class TestGuiStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void defaultsWithoutUserFile();
    void saveAsDefaultsRoundTrip();
    void settingsFileLayout();
    void loadFixtures_data();
    void loadFixtures();
    void rulerSignal();
    void eventToggles();
    void layerToggles();
    void layerNumbers_data();
    void layerNumbers();
    void colourSetFallback();
    void linkTypes();
    void filterFrequency();
    void speedRatioStaysFinite();
    void playButtonAndToolsetDetail();
    void runActionsRememberedForOtherScenario();
    void displayValuesByTerrainFile();
    void portableValue_data();
    void portableValue();
    void portableOnlyDuringThatSave();

private:
    // Created in initTestCase() and held until the test object goes, so no test runs without the
    // temporary home.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
};

// The order matters: the temporary home and KELIO_HOME are in place before the application object
// is first asked for, so nothing it looks up at that point can come from the real user's folders.
void TestGuiStates::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // An empty sink, so that status messages from loading and saving go nowhere during the tests.
    SFileIOHandler::setStatusSink([](const QString &) {});
    SVisualizerApp::instance();
}

void TestGuiStates::init()
{
    // Many tests expect a new record to hold the kDefaults values, and a new record reads this
    // file. Without the removal, the inverted switches written by saveAsDefaultsRoundTrip() would
    // reach the tests after it. The result is ignored, since the file is often not there.
    QFile::remove(userDefaultsPath());
}

// Also runs after a failed check, because a failing QVERIFY only returns from the test function.
// The empty factory takes back the DisplayWriter that portableOnlyDuringThatSave() installs.
void TestGuiStates::cleanup()
{
    KelioTest::closeAll();
    SFileIOHandler::setWriterFactory({});
}

// init() has just removed the defaults file, so the constructor has only its built-in values to go
// by.
void TestGuiStates::defaultsWithoutUserFile()
{
    SGuiStates states;
    for (const auto &[key, value] : kDefaults)
        QVERIFY2(states.displaySwitch(QLatin1String(key)) == value, key);
    QVERIFY(states.showDetailedTexture());
    QVERIFY(!states.showSnow());
    QVERIFY(!states.showFog());
    QVERIFY(states.displayValues().isEmpty());
    // The per-user folder service leaves an empty file behind.
    QVERIFY(QFileInfo(userDefaultsPath()).isFile());
    // Start values of the run controls before any setter or file has touched them. They are fixed
    // here as plain numbers, so renumbering a state shows up as a failure.
    QCOMPARE(states.runState(), 1);
    QCOMPARE(states.playbackMode(), 2);
    QCOMPARE(states.stepState(), 2);
    QCOMPARE(states.interactionMode(), 2);
    // Goes through the whole range of actions, so one added below RunActionCount has to start
    // disabled as well.
    for (int a = 0; a < SGuiStates::RunActionCount; ++a)
        QVERIFY2(!states.isRunActionEnabled(a), qPrintable(QString::number(a)));
}

// Every switch is saved as the opposite of its default, so a key that is dropped on writing or on
// reading falls back to the default and fails. showGrid, for example, starts true, is saved as
// false and has to come back as false.
void TestGuiStates::saveAsDefaultsRoundTrip()
{
    SGuiStates saved;
    for (const auto &[key, value] : kDefaults)
        saved.setDisplaySwitch(QLatin1String(key), !value);
    // Snow starts off and detailed texture starts on. Both are set the other way round here, so
    // the checks below would notice if either travelled with the defaults.
    saved.setShowSnow(true);
    saved.setShowDetailedTexture(false);
    saved.setDisplayValues({QStringLiteral("/t/a.png")});
    QVERIFY(saved.saveAsDefaults());

    // Must be constructed after saveAsDefaults(): there is no explicit load, so it is the
    // constructor that picks up the saved file.
    SGuiStates fresh;
    for (const auto &[key, value] : kDefaults)
        QVERIFY2(fresh.displaySwitch(QLatin1String(key)) == !value, key);
    // Terrain switches and texture values belong to one scenario.
    QVERIFY(!fresh.showSnow());
    QVERIFY(fresh.showDetailedTexture());
    QVERIFY(fresh.displayValues().isEmpty());
}

void TestGuiStates::settingsFileLayout()
{
    SGuiStates states;
    // Only the middle of three values is filled, which separates position from count: the file has
    // to hold the key 1, and no key 0 or 2.
    states.setDisplayValues({QString(), QStringLiteral("/t/b.png"), QString()});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.display"));
    {
        // The inner block ends the life of the QSettings object, which writes the file. Reading it
        // before that point could find it missing or incomplete.
        QSettings settings(path, QSettings::IniFormat);
        states.saveSettings(settings, QString());
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Takes the section header off the list, leaving only key=value lines for the comparison.
    QCOMPARE(lines.takeFirst(), QStringLiteral("[General]"));
    // Every key at top level, as a boolean word; only the non-empty value,
    // under its position.
    QStringList expected;
    for (const auto &[key, value] : kDefaults)
        expected << QStringLiteral("%1=%2").arg(QLatin1String(key), value ? u"true" : u"false");
    expected << QStringLiteral("1=/t/b.png");
    // Both lists are sorted because the order of keys in the file is not part of the rule. The
    // complete lists are compared, 25 switches plus one value, so an extra key fails just as a
    // missing one does.
    std::sort(expected.begin(), expected.end());
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, expected);
}

// The key lists mix switches the fixture has to change with switches that hold their default. In
// the first row showIpAddresses and showAxes start off and must be turned on, showGrid starts on
// and must be turned off, while showLegend, showRuler and showHostNames end as they began.
void TestGuiStates::loadFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("onNow");
    QTest::addColumn<QStringList>("offNow");
    QTest::newRow("missing keys keep their values")
        << "partial.display" << QStringList{"showIpAddresses", "showAxes", "showLegend", "showRuler"}
        << QStringList{"showGrid", "showHostNames"};
    // All three keys expected off here start on, so a text that was not understood as a false word
    // would leave them on and fail.
    QTest::newRow("texts read as words")
        << "texts.display" << QStringList{"showIpAddresses", "showHostNames", "showRuler"}
        << QStringList{"showNodeIds", "showGrid", "showWeather"};
    QTest::newRow("garbage keeps the defaults")
        << "garbage.display" << QStringList{"showGrid", "showNodeIds", "showLegend"}
        << QStringList{"showIpAddresses", "showAxes"};
}

void TestGuiStates::loadFixtures()
{
    QFETCH(QString, file);
    QFETCH(QStringList, onNow);
    QFETCH(QStringList, offNow);
    SGuiStates states;
    QSettings settings(kData + file, QSettings::IniFormat);
    states.loadSettings(settings);
    for (const QString &key : onNow)
        QVERIFY2(states.displaySwitch(key), qPrintable(key));
    for (const QString &key : offNow)
        QVERIFY2(!states.displaySwitch(key), qPrintable(key));
    // The row names only a few keys; for the garbage file the complete table is checked as well,
    // so that no single switch is changed by unreadable content.
    if (file.startsWith(u"garbage")) {
        for (const auto &[key, value] : kDefaults)
            QVERIFY2(states.displaySwitch(QLatin1String(key)) == value, key);
    }
}

// The setter announces real changes only: the ruler starts on, so setting it on again is silent
// and turning it off gives one signal that carries the new value.
void TestGuiStates::rulerSignal()
{
    SGuiStates states;
    QSignalSpy spy(&states, &SGuiStates::signalRulerStatusChange);
    states.setShowRuler(true);
    QCOMPARE(spy.count(), 0);
    states.setShowRuler(false);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);
    // A read announces the ruler once, changed or not.
    QSettings settings(kData + QStringLiteral("partial.display"), QSettings::IniFormat);
    // Puts the ruler back on, so that the read below finds it already at the value it ends with.
    // Clearing the spy drops the signal of this call, and the single one counted afterwards comes
    // from loadSettings().
    states.setShowRuler(true);
    spy.clear();
    states.loadSettings(settings);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
}

// "All" is a switch of its own and not an inversion of each flag. With flags 7 and 2 already off,
// inverting would turn these two on; instead the first "All" turns everything off and the second
// turns everything on.
void TestGuiStates::eventToggles()
{
    SGuiStates states;
    states.toggleEventAnimation(QStringLiteral("Packet Dropped"));
    states.toggleEventAnimation(QStringLiteral("Node Link"));
    auto flags = states.eventAnimationFlags();
    QVERIFY(!flags[7] && !flags[2] && flags[0] && flags[1]);
    states.toggleEventAnimation(QStringLiteral("All"));
    flags = states.eventAnimationFlags();
    QVERIFY(std::all_of(flags.begin(), flags.end(), [](bool on) { return !on; }));
    states.toggleEventAnimation(QStringLiteral("All"));
    flags = states.eventAnimationFlags();
    QVERIFY(std::all_of(flags.begin(), flags.end(), [](bool on) { return on; }));
    // Names compare exactly; others do nothing.
    states.toggleEventAnimation(QStringLiteral("packet dropped"));
    states.toggleEventAnimation(QString());
    QCOMPARE(states.eventAnimationFlags(), flags);
}

// Layers follow the same rule as events: with layer 3 already off, the first "All" leaves every
// switch off, and the second brings all of them back on, layer 3 included.
void TestGuiStates::layerToggles()
{
    SGuiStates states;
    states.toggleLayerAnimation(QStringLiteral("MAC"));
    QVERIFY(!states.isLayerAnimationEnabled(3));
    QVERIFY(states.isLayerAnimationEnabled(0));
    states.toggleLayerAnimation(QStringLiteral("All"));
    auto layers = states.layerAnimationSwitches();
    QVERIFY(std::all_of(layers.begin(), layers.end(), [](bool on) { return !on; }));
    QVERIFY(!states.isLayerAnimationEnabled(0)); // reached only through "All"
    states.toggleLayerAnimation(QStringLiteral("All"));
    layers = states.layerAnimationSwitches();
    QVERIFY(std::all_of(layers.begin(), layers.end(), [](bool on) { return on; }));
    // Layer 0 has no name of its own to toggle it by, so this text matches nothing and the
    // switches stay as they were.
    states.toggleLayerAnimation(QStringLiteral("Layer 0"));
    QCOMPARE(states.layerAnimationSwitches(), layers);
}

void TestGuiStates::layerNumbers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("layer");
    QTest::newRow("channel") << "Channel" << 1;
    QTest::newRow("radio") << "Radio" << 2;
    QTest::newRow("mac") << "MAC" << 3;
    QTest::newRow("network") << "Network" << 4;
    QTest::newRow("transport") << "Transport" << 5;
    QTest::newRow("application") << "Application" << 6;
    QTest::newRow("routing") << "Routing" << 7;
}

// Ties each name to its number by toggling it once: with "MAC", number 3 answers false and every
// other number from 0 to 8 answers true. Numbers outside 0 to 8 answer false, so a caller with a
// bad layer number gets no animation instead of an error.
void TestGuiStates::layerNumbers()
{
    QFETCH(QString, name);
    QFETCH(int, layer);
    SGuiStates states;
    states.toggleLayerAnimation(name);
    for (int other = 0; other <= 8; ++other)
        QCOMPARE(states.isLayerAnimationEnabled(other), other != layer);
    QVERIFY(!states.isLayerAnimationEnabled(9));
    QVERIFY(!states.isLayerAnimationEnabled(-1));
    // 8 answers the All switch.
    states.toggleLayerAnimation(QStringLiteral("All"));
    // The "All" switch was still on, since toggling a single layer doesn't touch it, so one toggle
    // turns it off.
    QCOMPARE(states.isLayerAnimationEnabled(8), false);
}

// Set 0 is the fallback. Once it is changed, 1, 12 and -3 all answer with it, so the lookup
// accepts numbers out of range, while layer 7 still answers with a set of its own. Changing 7 in
// turn leaves the fallback alone.
void TestGuiStates::colourSetFallback()
{
    SGuiStates states;
    const SEventColorSet defaults;
    QCOMPARE(states.layerEventColors(4), defaults);
    QCOMPARE(defaults.colors[SEventColorSet::Highlight], QColor(255, 0, 0, 50));
    SEventColorSet blue;
    // The set differs from the defaults in this one colour only, so the comparisons below tell the
    // two apart only if equality looks at the colours themselves.
    blue.colors[SEventColorSet::AddLink] = Qt::blue;
    states.setLayerEventColors(0, blue);
    QCOMPARE(states.layerEventColors(1), blue);
    QCOMPARE(states.layerEventColors(12), blue);
    QCOMPARE(states.layerEventColors(-3), blue);
    QCOMPARE(states.layerEventColors(7), defaults);
    SEventColorSet green;
    green.colors[SEventColorSet::Drop] = Qt::green;
    states.setLayerEventColors(7, green);
    QCOMPARE(states.layerEventColors(7), green);
    QCOMPARE(states.layerEventColors(1), blue);
}

// Both wireless kinds go by the wireless subnet switch, and ScenarioLevel shows that a kind
// without a switch of its own goes by the wired one. The switches are set to differ, so consulting
// the wrong one gives the wrong answer.
void TestGuiStates::linkTypes()
{
    SGuiStates states;
    states.setShowAppLinks(false);
    states.setShowWirelessSubnets(true);
    states.setShowWiredLinks(false);
    QCOMPARE(states.showLinkType(SComponentKind::Application), false);
    QCOMPARE(states.showLinkType(SComponentKind::WirelessLink), true);
    QCOMPARE(states.showLinkType(SComponentKind::WirelessSubnetLink), true);
    QCOMPARE(states.showLinkType(SComponentKind::ScenarioLevel), false);
    // Only the wired switch changes here, so the new answer for ScenarioLevel can have no other
    // cause.
    states.setShowWiredLinks(true);
    QCOMPARE(states.showLinkType(SComponentKind::ScenarioLevel), true);
}

void TestGuiStates::filterFrequency()
{
    SGuiStates states;
    states.setAnimationFilterFrequency(3);
    // The caller owns the counter and passesFilter() advances it, so each run of events needs its
    // own counter starting at 0. At frequency 3 the first two calls are refused and the third
    // passes, then the count begins again.
    unsigned counter = 0;
    QList<bool> drawn;
    for (int i = 0; i < 6; ++i)
        drawn << SGuiStates::passesFilter(counter, states.animationFilterFrequency());
    QCOMPARE(drawn, (QList<bool>{false, false, true, false, false, true}));
    // In the simulation state every event is drawn.
    states.setEmulationState(1);
    QCOMPARE(states.animationFilterFrequency(), 0);
    for (int frequency : {0, 1}) {
        counter = 0;
        for (int i = 0; i < 3; ++i)
            QVERIFY(SGuiStates::passesFilter(counter, frequency));
    }
}

void TestGuiStates::speedRatioStaysFinite()
{
    SGuiStates states;
    // The ratio is speed divided by frame rate: 20 / 40.0 gives 0.5. A rate of 0 is replaced by 1,
    // so 20 / 1 gives 20 and not infinity.
    states.setAnimationSpeed(20);
    QCOMPARE(states.animationSpeedRatio(40.0), 0.5);
    // A view that has not counted a frame yet counts as one frame a second.
    QCOMPARE(states.animationSpeedRatio(0.0), 20.0);
    // Without an argument the frame rate isn't chosen by the test, so only a finite result can be
    // asked for, not a particular number.
    QVERIFY(qIsFinite(states.animationSpeedRatio()));
}

void TestGuiStates::playButtonAndToolsetDetail()
{
    SGuiStates states;
    states.setPlayButtonState(3);
    QCOMPARE(states.playToolTip(), QStringLiteral("Pause"));
    QCOMPARE(states.playButtonState(), 3);
    states.setPlayButtonState(1); // keeps what was shown
    QCOMPARE(states.playToolTip(), QStringLiteral("Pause"));
    QCOMPARE(states.playButtonState(), 3);
    states.setPlayButtonState(0);
    QCOMPARE(states.playToolTip(), QStringLiteral("Play"));

    states.setCurrentToolsetItemDetail(QStringLiteral("router"));
    QVERIFY(states.hasToolsetItemDetail());
    // An empty detail clears the "has" answer but keeps the last text. Code that reads
    // currentToolsetItemDetail() therefore has to ask hasToolsetItemDetail() first, or it gets the
    // stale "router".
    states.setCurrentToolsetItemDetail(QString());
    QVERIFY(!states.hasToolsetItemDetail());
    QCOMPARE(states.currentToolsetItemDetail(), QStringLiteral("router"));
}

void TestGuiStates::runActionsRememberedForOtherScenario()
{
    // The run controls on screen belong to the current scenario: another
    // scenario's record remembers its states without touching them.
    SVisualizerApp *app = SVisualizerApp::instance();
    QAction play;
    play.setEnabled(true);
    app->gui()->setPlayAction(&play);
    S3DVisualizerScenario *background = KelioTest::openScenario();
    // The scenario opened last becomes the current one, so the order of these two calls decides
    // which record drives the controls.
    S3DVisualizerScenario *current = KelioTest::openScenario();
    QCOMPARE(app->currentScenario(), current);
    background->guiStates()->setPlayEnabled(false);
    QVERIFY(!background->guiStates()->isRunActionEnabled(SGuiStates::PlayAction));
    QVERIFY(play.isEnabled());
    current->guiStates()->setPlayEnabled(false);
    QVERIFY(!play.isEnabled());
    // The group setter reaches the speed slider too.
    QSlider slider;
    app->gui()->setSpeedSlider(&slider);
    background->guiStates()->setRunActionsEnabled(false);
    QVERIFY(slider.isEnabled());
    // The play action was disabled a few steps before, so it is turned on first to show that the
    // group setter reaches it; turning the group off then shows the effect on the slider.
    current->guiStates()->setRunActionsEnabled(true);
    QVERIFY(play.isEnabled());
    current->guiStates()->setRunActionsEnabled(false);
    QVERIFY(!slider.isEnabled());
    // No action was registered for this entry, yet its state is remembered: the record keeps it
    // whether or not a control exists to show it.
    QVERIFY(!current->guiStates()->isRunActionEnabled(SGuiStates::SwitchToDesignerAction));
    // The GUI was handed pointers to two locals, so both are cleared before these go out of scope.
    app->gui()->setSpeedSlider(nullptr);
    app->gui()->setPlayAction(nullptr);
}

// The scenario's terrain files decide how many values are read: three files give three entries,
// matched by position. The fixture fills only the second, so b.dem gets its texture and the other
// two get empty strings that keep the positions in line.
void TestGuiStates::displayValuesByTerrainFile()
{
    SGuiStates states;
    QSettings settings(kData + QStringLiteral("values.display"), QSettings::IniFormat);
    // No current scenario: no values.
    states.loadSettings(settings);
    QVERIFY(states.displayValues().isEmpty());

    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    for (const char *name : {"a.dem", "b.dem", "c.dem"})
        scenario->configGlobal()->addTerrainFile(QLatin1String(name));
    states.loadSettings(settings);
    QCOMPARE(states.displayValues(), (QStringList{QString(), QStringLiteral("/textures/second.png"), QString()}));
}

void TestGuiStates::portableValue_data()
{
    QTest::addColumn<QString>("source");      // relative to the source folder
    QTest::addColumn<QString>("present");     // what already lies in the target folder
    // True when the entry is the file name alone and there is no warning; false when the full path
    // is kept and the warning names it.
    QTest::addColumn<bool>("bareName");
    // True only when the call itself created the file in the target folder. An identical file that
    // was already there allows the bare name without a new copy.
    QTest::addColumn<bool>("copied");
    QTest::newRow("fresh image is copied") << "sky.png" << "" << true << true;
    QTest::newRow("identical copy already there") << "sky.png" << "same" << true << false;
    QTest::newRow("different file of that name") << "sky.png" << "other" << false << false;
    QTest::newRow("not an image") << "notes.png" << "" << false << false;
    QTest::newRow("missing file") << "gone.png" << "" << false << false;
    QTest::newRow("a folder") << "folder.png" << "" << false << false;
}

void TestGuiStates::portableValue()
{
    QFETCH(QString, source);
    QFETCH(QString, present);
    QFETCH(bool, bareName);
    QFETCH(bool, copied);
    QTemporaryDir from;
    QTemporaryDir to;
    QVERIFY(writeImage(from.filePath(QStringLiteral("sky.png")), qRgb(0, 0, 255)));
    {
        // Has an image's extension but text inside, so the decision has to rest on the content and
        // not on the name. The folder below plays the same trick with something that isn't a file.
        QFile text(from.filePath(QStringLiteral("notes.png")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("just words, no picture\n");
    }
    QVERIFY(QDir(from.path()).mkdir(QStringLiteral("folder.png")));
    const QString target = to.filePath(source);
    if (present == u"same")
        QVERIFY(QFile::copy(from.filePath(source), target));
    else if (present == u"other")
        QVERIFY(writeImage(target, qRgb(255, 0, 0)));
    // Takes the target's bytes before the call, so that the end of the test can prove an existing
    // file was left untouched. Stays empty for rows that start with no target.
    const QByteArray before = present.isEmpty() ? QByteArray() : [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    const QString path = from.filePath(source);
    QString warning;
    const QString entry = SGuiStates::portableDisplayValue(path, to.path(), &warning);
    QCOMPARE(entry, bareName ? source : path);
    QCOMPARE(warning.isEmpty(), bareName);
    if (!bareName)
        QVERIFY(warning.contains(path));
    // The target counts as copied only if it exists now and did not before; in the "same" row it
    // exists, but present is set, so the result is false as expected.
    QCOMPARE(QFileInfo(target).isFile() && present.isEmpty(), copied);
    if (!present.isEmpty()) {
        // A file that was there is never overwritten.
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestGuiStates::portableOnlyDuringThatSave()
{
    QTemporaryDir images;
    QTemporaryDir saved;
    const QString image = images.filePath(QStringLiteral("ground.png"));
    QVERIFY(writeImage(image, qRgb(0, 128, 0)));
    S3DVisualizerScenario *scenario = KelioTest::openScenario();
    scenario->guiStates()->setDisplayValues({image});
    SFileIOHandler::setWriterFactory([](const QString &n, const QString &o, S3DVisualizerScenario *s) {
        return new DisplayWriter(n, o, s);
    });
    const QString config = saved.filePath(QStringLiteral("a.config"));
    // The final true asks for the portable save. The image lies in another folder, so a ground.png
    // beside the configuration can only be the copy made by this call.
    QVERIFY(SFileIOHandler::instance()->saveScenario(config, config, scenario, true));
    QVERIFY(QFileInfo(saved.filePath(QStringLiteral("ground.png"))).isFile());
    {
        QSettings written(saved.filePath(QStringLiteral("a.display")), QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("0")).toString(), QStringLiteral("ground.png"));
    }

    // "Save as Defaults" after the portable save copies nothing and keeps
    // the path.
    QVERIFY(QFile::remove(saved.filePath(QStringLiteral("ground.png"))));
    QVERIFY(scenario->guiStates()->saveAsDefaults());
    QVERIFY(!QFileInfo::exists(saved.filePath(QStringLiteral("ground.png"))));
    QSettings defaults(userDefaultsPath(), QSettings::IniFormat);
    QCOMPARE(defaults.value(QStringLiteral("0")).toString(), image);
    // Outside a save the record writes the path as it stands.
    QTemporaryDir other;
    QSettings plain(other.filePath(QStringLiteral("b.display")), QSettings::IniFormat);
    scenario->guiStates()->saveSettings(plain);
    // Reads back through the same QSettings object, which returns values just set, so no flush to
    // disk is needed first.
    QCOMPARE(plain.value(QStringLiteral("0")).toString(), image);
}

// Supplies main() with an application object, which the QSlider and QAction used above need. The
// moc file is included at the end because the class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(TestGuiStates)
#include "tst_guistates.moc"

/*
 * Checks which path the locator returns for a resource name and how often it asks the file system
 * on the way. Qt Test calls initTestCase() once and init() before each test function and each data
 * row, so a lookup starts from a cleared locator and a zero count unless the same function made
 * earlier ones. The table-driven tests put the installation path in for $H and compare whole
 * strings. The caching tests instead make several lookups in a row, because they are about what
 * one answer does to the next.
 */
#include "Visualizer/App/SResourceLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

// The resource locator over a small installation tree of its own
// (data/locator), with the file system probes counted.
class TestResourceLocator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void locate_data();
    void locate();
    void cachedAnswersTouchNothing();
    void scenarioAnswersArePerFolder();
    void missesAreForgotten();
    void iconFilePath_data();
    void iconFilePath();
    void findIconFile();

private:
    QString m_home;
    QString m_scenario;
    SResourceLocator m_locator;
    int m_probes = 0;
};

void TestResourceLocator::initTestCase()
{
    // The macro has to expand to a string literal, since it is joined with the adjacent literal at
    // compile time.
    m_home = QDir(QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/locator")).absolutePath();
    m_scenario = m_home + QLatin1String("/scenario");
    // If the data directory is wrong, this fails and Qt Test skips the test functions, rather than
    // letting the lookups fail one by one with misleading paths.
    QVERIFY(QFileInfo(m_home + QLatin1String("/readme.txt")).isFile());
}

void TestResourceLocator::init()
{
    // The one locator serves the whole run, so without this an answer cached by an earlier row
    // could satisfy a later one and hide a wrong search order.
    m_locator.clear();
    m_probes = 0;
    // The replacement gives real answers and only adds the count. QFileInfo::exists() is also true
    // for folders, so a positive answer does not by itself mean a file was found.
    m_locator.setExistsFunction([this](const QString &path) {
        ++m_probes;
        return QFileInfo::exists(path);
    });
}

void TestResourceLocator::locate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("inScenario");
    QTest::addColumn<QString>("expected"); // "$H" stands for the installation
    QTest::newRow("prt: protocol models") << "routing.prt" << false << "$H/gui/settings/protocol_models/routing.prt";
    QTest::newRow("cmp: components") << "link.cmp" << false << "$H/gui/settings/components/link.cmp";
    QTest::newRow("xml: settings") << "mesh.xml" << false << "$H/gui/settings/mesh.xml";
    QTest::newRow("Mao before the fallbacks") << "tank.Mao" << false << "$H/gui/icons/3Dmodels/tank.Mao";
    QTest::newRow("3ds in any case") << "truck.3ds" << false << "$H/gui/icons/3Dmodels/truck.3ds";
    QTest::newRow("settings contains SET") << "radio.settings" << false << "$H/gui/settings/radio.settings";
    QTest::newRow("device-models: devices") << "fleet.device-models" << false << "$H/gui/devices/fleet.device-models";
    QTest::newRow("png: 3Dvisualizer first") << "plain.png" << false << "$H/gui/icons/3Dvisualizer/plain.png";
    QTest::newRow("fallbacks in order") << "marker.png" << false << "$H/gui/icons/palette/marker.png";
    QTest::newRow("late fallback") << "walker.png" << false << "$H/gui/icons/people/walker.png";
    QTest::newRow("joined with the installation") << "readme.txt" << false << "$H/readme.txt";
    QTest::newRow("relative below the installation") << "gui/icons/local.png" << false << "$H/gui/icons/local.png";
    // This row and the next use the same name; only the scenario argument decides between the two
    // copies.
    QTest::newRow("scenario folder first") << "local.png" << true << "$H/scenario/local.png";
    QTest::newRow("no scenario: installation") << "local.png" << false << "$H/gui/icons/local.png";
    // The double slash must survive, so the path may not be normalised, and the scenario's own
    // local.png must not replace a path that already exists.
    QTest::newRow("existing path as written") << "$H/other//local.png" << true << "$H/other//local.png";
    // A miss returns the name itself, but with forward slashes: a\b\missing.png comes back as
    // a/b/missing.png.
    QTest::newRow("miss: backslashes turned") << "a\\b\\missing.png" << false << "a/b/missing.png";
    QTest::newRow("miss: no suffix") << "nothing" << false << "nothing";
    QTest::newRow("empty") << "" << false << "";
}

void TestResourceLocator::locate()
{
    QFETCH(QString, name);
    QFETCH(bool, inScenario);
    QFETCH(QString, expected);
    // Only the existing-path row carries $H in its name; the other names pass through unchanged.
    name.replace(QLatin1String("$H"), m_home);
    expected.replace(QLatin1String("$H"), m_home);
    const QString answer = m_locator.locate(name, m_home, inScenario ? m_scenario : QString());
    QCOMPARE(answer, expected);
    // The limit applies to a single lookup, because init() zeroes the count before each row. It
    // covers the misses too, so adding search folders may require raising it.
    QVERIFY(m_probes <= 14);
}

void TestResourceLocator::cachedAnswersTouchNothing()
{
    const QString first = m_locator.locate(QStringLiteral("routing.prt"), m_home, QString());
    QVERIFY(m_probes > 0);
    m_probes = 0;
    QCOMPARE(m_locator.locate(QStringLiteral("routing.prt"), m_home, QString()), first);
    // An answer found in the installation without a scenario must stay the same when a scenario
    // folder is passed later.
    QCOMPARE(m_locator.locate(QStringLiteral("routing.prt"), m_home, m_scenario), first);
    QCOMPARE(m_locator.locate(QStringLiteral("local.png"), m_home, m_scenario),
             m_scenario + QLatin1String("/local.png"));
    // The first lookup of local.png was allowed to probe; from here only the repeat is counted.
    m_probes = 0;
    QCOMPARE(m_locator.locate(QStringLiteral("local.png"), m_home, m_scenario),
             m_scenario + QLatin1String("/local.png"));
    QCOMPARE(m_probes, 0);
}

void TestResourceLocator::scenarioAnswersArePerFolder()
{
    QCOMPARE(m_locator.locate(QStringLiteral("local.png"), m_home, m_scenario),
             m_scenario + QLatin1String("/local.png"));
    // Another scenario's folder does not inherit that answer.
    const QString other = m_home + QLatin1String("/other");
    QCOMPARE(m_locator.locate(QStringLiteral("local.png"), m_home, other), other + QLatin1String("/local.png"));
    // With no scenario the installation's copy must be returned, even though two scenario answers
    // for the same name are already cached.
    QCOMPARE(m_locator.locate(QStringLiteral("local.png"), m_home, QString()),
             m_home + QLatin1String("/gui/icons/local.png"));
}

void TestResourceLocator::missesAreForgotten()
{
    // "badge.png" lies only in the scenario's folder.
    QCOMPARE(m_locator.locate(QStringLiteral("badge.png"), m_home, QString()), QStringLiteral("badge.png"));
    m_probes = 0;
    // The miss was recorded without a scenario but also answers for a call with one: the bare name
    // comes back with no probe, although the file exists in that folder.
    QCOMPARE(m_locator.locate(QStringLiteral("badge.png"), m_home, m_scenario), QStringLiteral("badge.png"));
    QCOMPARE(m_probes, 0);
    // Opening or saving a scenario lets the name be looked for again.
    m_locator.forgetMisses();
    QCOMPARE(m_locator.locate(QStringLiteral("badge.png"), m_home, m_scenario),
             m_scenario + QLatin1String("/badge.png"));
}

void TestResourceLocator::iconFilePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inScenario");
    QTest::addColumn<QString>("expected");
    // Only the file name is looked for in the scenario folder: gui/icons/military/unit.png is
    // found as unit.png directly inside it.
    QTest::newRow("scenario folder wins") << "gui/icons/military/unit.png" << true << "$H/scenario/unit.png";
    QTest::newRow("below the installation") << "gui/icons/military/unit.png" << false
                                            << "$H/gui/icons/military/unit.png";
    // The folder somewhere/ is dropped and tankicon.png is searched for in the icon folders.
    QTest::newRow("icon folders by file name") << "somewhere/tankicon.png" << false
                                               << "$H/gui/icons/military/tankicon.png";
    QTest::newRow("missing: default") << "nowhere.png" << true << ":/default.png";
    QTest::newRow("empty: default") << "" << false << ":/default.png";
    // gui/icons exists below the installation but is a folder, so existence alone must not make it
    // an icon.
    QTest::newRow("folder: default") << "gui/icons" << false << ":/default.png";
}

void TestResourceLocator::iconFilePath()
{
    QFETCH(QString, path);
    QFETCH(bool, inScenario);
    QFETCH(QString, expected);
    expected.replace(QLatin1String("$H"), m_home);
    QCOMPARE(m_locator.iconFilePath(path, m_home, inScenario ? m_scenario : QString()), expected);
    // Guards the table itself: each expected path must exist, including the default icon, which
    // has to be compiled into the test as a Qt resource.
    QVERIFY(QFileInfo::exists(expected));
}

// This lookup takes no scenario folder, so local.png resolves to the installation's copy. A miss
// returns the name unchanged, where iconFilePath() would give the default icon.
void TestResourceLocator::findIconFile()
{
    QCOMPARE(m_locator.findIconFile(QStringLiteral("readme.txt"), m_home), m_home + QLatin1String("/readme.txt"));
    QCOMPARE(m_locator.findIconFile(QStringLiteral("local.png"), m_home),
             m_home + QLatin1String("/gui/icons/local.png"));
    QCOMPARE(m_locator.findIconFile(QStringLiteral("none.png"), m_home), QStringLiteral("none.png"));
}

// The guiless main creates a QCoreApplication, which is enough because the tests compare paths and
// load no images. The moc output is included afterwards because the Q_OBJECT class is defined in
// this source file.
QTEST_GUILESS_MAIN(TestResourceLocator)
#include "tst_resourcelocator.moc"

// Antenna pattern files: the four readers, lines outside the tables, the
// reach per degree at any resolution, the settings a node's interface, its
// subnet or an antenna model gives, and the pattern files the program ships.

#include "support/Conditions.h"
#include "support/TestSupport.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// One expected gain: pattern, entry, value.
struct GainCheck
{
    // Pattern and entry index the gain table directly. An entry is a step and not a degree: with
    // 720 steps a turn, entry 10 stands for 5 degrees.
    int pattern;
    int entry;
    double value;
};

// Without a GUI the list is empty, so helpers can call this at any time. The log covers the whole
// run, which is why readInto cuts off what was there before.
QStringList antennaLog()
{
    S3DGui *gui = SVisualizerApp::instance()->gui();
    return gui ? gui->errorLogMessages() : QStringList();
}

// The directory is a string macro joined to the literal when compiling, so the fixtures are found
// whatever the working directory is.
QString fixture(const QString &name)
{
    return QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/Scene/data/antenna/") + name;
}

// Reads one file into a fresh antenna and returns the messages it logged.
QStringList readInto(SAntenna &antenna, const QString &path)
{
    const qsizetype mark = antennaLog().size();
    antenna.loadPatternFile(path);
    return antennaLog().mid(mark);
}

std::unique_ptr<SAntenna> antennaFor(int format, int count, int azimuth, int elevation = 180, double baseGain = 0)
{
    // Free space at 300 MHz with nothing in the budget: the reach follows
    // the gain alone.
    auto antenna = std::make_unique<SAntenna>(0, 0, 0.0, 0.0, 1.0, 300000000.0, 0.0, 0.0, 0, baseGain, format);
    // Count and resolutions are set before any file is read, because the readers size their tables
    // by them and refuse a resolution below 1.
    antenna->setPatternCount(count);
    antenna->setAzimuthResolution(azimuth);
    antenna->setElevationResolution(elevation);
    return antenna;
}

// A scenario with one device (id 5) on a wireless subnet, added to the
// visualizer; removed with every other scenario at the end.
struct AntennaScenario
{
    // Plain pointers that this struct never deletes. The scenario belongs to the application from
    // addScenario on, and cleanup removes it there, after the struct itself has gone.
    S3DVisualizerScenario *scenario = nullptr;
    SNode3D *node = nullptr;
    SSubnet3D *subnet = nullptr;
    SInterface *interface = nullptr;

    AntennaScenario()
    {
        scenario = new S3DVisualizerScenario;
        SVisualizerApp *app = SVisualizerApp::instance();
        app->addScenario(scenario);
        // Makes the newest scenario the current one. settingsFromTheOwnScenario builds two in a
        // row and relies on the second being current.
        app->setCurrentIndex(app->indexOfScenario(scenario));
        node = new SNode3D(5, scenario->rootHierarchy());
        scenario->addNode(node);
        subnet = new SSubnet3D(SComponentKind::WirelessSubnet, scenario->rootHierarchy());
        scenario->addSubnet(subnet);
        // The node is the link's destination, so destinationInterface below is the node's end of
        // the link. It is asked for after addLink, once the link is part of the scenario.
        auto *link = new SLink3D(subnet, node, SComponentKind::WirelessSubnetLink);
        scenario->addLink(link, true);
        interface = link->destinationInterface();
    }
};

} // namespace

// QFETCH and addColumn pass values through QVariant, so both the struct and its list need a
// metatype.
Q_DECLARE_METATYPE(GainCheck)
Q_DECLARE_METATYPE(QList<GainCheck>)

class TestAntennaPatterns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void readers_data();
    void readers();
    void reachFromBudget_data();
    void reachFromBudget();
    void outlineAtAnyResolution_data();
    void outlineAtAnyResolution();
    void lineEndsAndLocale_data();
    void lineEndsAndLocale();
    void settingsOfTheInterface_data();
    void settingsOfTheInterface();
    void settingsFromTheOwnScenario();
    void shippedFilesReadCleanly();

private:
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // The directory and the files written into it are deleted along with the test object.
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        // Opened without the Text flag, so bytes are written as given and the "\r\n" variants stay
        // exact on every platform. WriteOnly also truncates, which lets rows reuse a name. The
        // path is returned even when opening fails.
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
        return path;
    }
};

void TestAntennaPatterns::initTestCase()
{
    // Set before the first instance() call, as is the temporary home, so the application starts
    // out with the test's directories.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    SVisualizerApp::instance();
    QVERIFY(SVisualizerApp::instance()->gui());
    // A QTemporaryDir can fail to be created. Without this check each later write would fail
    // silently and show up as a reader error.
    QVERIFY(m_dir.isValid());
}

void TestAntennaPatterns::cleanup()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    // The list is asked for again on each pass because removing a scenario changes it. Tests that
    // build several scenarios are covered as well.
    while (!app->scenarios().isEmpty())
        app->removeScenario(app->scenarios().last());
}

void TestAntennaPatterns::readers_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("azimuth");
    QTest::addColumn<double>("baseGain");
    // File text, or "fixture:" and the name of a fixture file.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("patterns");
    QTest::addColumn<QList<GainCheck>>("checks");
    // The one message expected ("" for none): what it must contain.
    QTest::addColumn<QString>("message");

    // The gain of an entry no line reached. The base gain is added to it like to any other, so
    // with base gain 2 such an entry holds 2 - 10000.
    const double none = -10000;
    // The count comes from the file here: the antenna starts with 0 and ends with 2. With base
    // gain 7 the entries stay 5 and -3, unlike in the azimuth format.
    QTest::newRow("table: keyword in any case, base gain not added")
        << 0 << 0 << 360 << 7.0 << QByteArray("number-of-radiation-patterns 2\n0 0 5\n1 90 -3\n") << true << 2
        << QList<GainCheck>{{0, 0, 5}, {1, 90, -3}, {0, 90, none}} << "";
    QTest::newRow("table: two or four words change nothing")
        << 0 << 0 << 360 << 0.0 << QByteArray("NUMBER-OF-RADIATION-PATTERNS 1\n0 10\n0 10 4 4\n") << true << 1
        << QList<GainCheck>{{0, 10, none}} << "";
    QTest::newRow("table: lines outside the tables")
        << 0 << 0 << 360 << 0.0 << QByteArray("fixture:table.pattern") << true << 2
        << QList<GainCheck>{{0, 0, 4.5}, {1, 359, -2.25}, {1, 0, none}} << "line 3: no pattern count precedes it; "
                                                                          "the line is skipped, and 4 more";
    QTest::newRow("table: no count line, no patterns")
        << 0 << 0 << 360 << 0.0 << QByteArray("# nothing\n") << true << 0 << QList<GainCheck>{} << "";

    // The gain rises from 10 to 20 over ten steps, so entry 1 is 11 + 2 = 13 and entry 9 is 19 + 2
    // = 21. After the last line nothing is filled in, as no later pattern closes this one.
    QTest::newRow("azimuth: interpolation and base gain")
        << 1 << 1 << 360 << 2.0 << QByteArray("2\n0 10\n10 20\n") << true << 1
        << QList<GainCheck>{{0, 1, 13}, {0, 9, 21}, {0, 10, 22}, {0, 11, 2 + none}, {0, 360, 2 + none}} << "";
    // A second angle 0 ends the first pattern, whose last gain, 20, is carried on to entry 360.
    // The new pattern then runs from 5 to 6 over ten steps, so its entry 5 is 5.5.
    QTest::newRow("azimuth: angle 0 closes the pattern and starts the next")
        << 1 << 2 << 360 << 0.0 << QByteArray("4\n0 10\n90 20\n0 5\n10 6\n") << true << 2
        << QList<GainCheck>{{0, 45, 15}, {0, 91, 20}, {0, 360, 20}, {1, 0, 5}, {1, 5, 5.5}, {1, 10, 6}} << "";
    // The line for angle 10 comes after 20 and is dropped without a message. Entry 10 keeps the
    // interpolated 15, not the 30 of that line.
    QTest::newRow("azimuth: a lower angle is ignored")
        << 1 << 1 << 360 << 0.0 << QByteArray("3\n0 10\n20 20\n10 30\n") << true << 1
        << QList<GainCheck>{{0, 10, 15}, {0, 20, 20}, {0, 21, none}} << "";
    // Angle 360 fills the row, so the next line belongs to pattern 1 although its angle is 5 and
    // not 0. Its gain 3 also covers the entries before that angle, starting with entry 0.
    QTest::newRow("azimuth: a full row starts the next pattern")
        << 1 << 2 << 360 << 0.0 << QByteArray("3\n0 1\n360 2\n5 3\n") << true << 2
        << QList<GainCheck>{{0, 360, 2}, {1, 0, 3}} << "";
    // An angle of 10 degrees lands on entry 10 * 720 / 360 = 20, and the halfway gain 5 on entry
    // 10.
    QTest::newRow("azimuth: half-degree steps")
        << 1 << 1 << 720 << 0.0 << QByteArray("2\n0 0\n10 10\n") << true << 1
        << QList<GainCheck>{{0, 10, 5}, {0, 20, 10}} << "";
    QTest::newRow("azimuth: lines outside the tables")
        << 1 << 2 << 360 << 0.0 << QByteArray("fixture:azimuth.pattern") << true << 2
        << QList<GainCheck>{{0, 90, 2}, {0, 180, 3}, {0, 270, 4}, {0, 360, 5}, {1, 0, 2}, {1, 180, 4}, {1, 360, 6}}
        << "line 5: it lies beyond the last entry of the pattern; the line is skipped, and 2 more";
    // Refused without a message, because the format gives no way to learn the count from the file.
    // A resolution of 0, in contrast, is reported.
    QTest::newRow("azimuth: no pattern count, no read")
        << 1 << 0 << 360 << 0.0 << QByteArray("1\n0 1\n") << false << 0 << QList<GainCheck>{} << "";
    QTest::newRow("azimuth: resolution 0 refused")
        << 1 << 1 << 0 << 0.0 << QByteArray("1\n0 1\n") << false << 1 << QList<GainCheck>{}
        << "the azimuth resolution 0 is below 1";
    // 100000 patterns of 3601 entries are about 360 million values. The reader must turn this down
    // before it allocates, and the antenna keeps the count it was given.
    QTest::newRow("azimuth: beyond the memory bound refused")
        << 1 << 100000 << 3600 << 0.0 << QByteArray("1\n0 1\n") << false << 100000 << QList<GainCheck>{}
        << "exceed the limit";

    // Pattern 0 peaks at 4 in row 0, pattern 1 at 9 in row 30: both show
    // row 30, which pattern 0 has as a copy of its row 0.
    QTest::newRow("grid: the largest cell's row for every pattern")
        << 2 << 2 << 360 << 1.0 << QByteArray("0 0 0\n0 90 4\n0 0 0\n30 0 9\n") << true << 2
        << QList<GainCheck>{{0, 45, 3}, {0, 90, 5}, {0, 200, 5}, {1, 0, 10}, {1, 360, 10}} << "";
    QTest::newRow("grid: lines outside the tables")
        << 2 << 1 << 360 << 0.0 << QByteArray("fixture:grid.pattern") << true << 1
        << QList<GainCheck>{{0, 0, 5}, {0, 180, 5}, {0, 360, 5}}
        << "line 2: the file does not start at elevation 0, azimuth 0; the line is skipped, and 3 more";
    // Thirteen elevation rows of 360001 entries each, about 4.7 million values from a very small
    // file. The limit therefore has to hold for rows added while reading, not just for the count
    // given beforehand.
    QByteArray fineRows = "0 0 1\n";
    for (int elevation = 1; elevation <= 12; ++elevation)
        fineRows += QByteArray::number(elevation) + " 0 1\n";
    QTest::newRow("grid: rows beyond the memory bound refused")
        << 2 << 1 << 360000 << 0.0 << fineRows << false << 1 << QList<GainCheck>{} << "grid rows exceed the limit";
    // The first pattern gives -5 - 1 = -6 all the way round from its single point. The second has
    // no point and holds the base gain -1, not the -10000 of an unreached entry.
    QTest::newRow("grid: a pattern no point reached holds the base gain")
        << 2 << 2 << 360 << -1.0 << QByteArray("0 0 -5\n") << true << 2
        << QList<GainCheck>{{0, 0, -6}, {0, 360, -6}, {1, 0, -1}} << "";

    // Classic: -180 at entry 0 turns to 180, 0 degrees to entry 0; +90
    // ends at 90 and -90 at 270.
    QTest::newRow("nsma: classic layout, first cut, half turn")
        << 3 << 4 << 360 << 0.0 << QByteArray("fixture:classic.adf") << true << 1
        << QList<GainCheck>{{0, 0, 10}, {0, 180, -10}, {0, 90, 0}, {0, 270, 0}, {0, 315, 5}, {0, 360, none}}
        << "line 7: the angle is outside -180 to 180; the line is skipped.";
    QTest::newRow("nsma: revised layout, elevation cut never read")
        << 3 << 1 << 360 << 0.0 << QByteArray("fixture:revised.adf") << true << 1
        << QList<GainCheck>{{0, 0, 6}, {0, 180, -3}, {0, 90, 1.5}, {0, 270, -1}}
        << "line 17: the angle is outside -180 to 180; the line is skipped.";
    // The two points lie half a turn apart. Angle -90 lands on entry 270, midway between gains 2
    // and 4, so it is 3 plus the base gain 0.5.
    QTest::newRow("nsma: REVNUM in lower case")
        << 3 << 1 << 360 << 0.5
        << QByteArray("# header\nrevnum:,x\nPATCUT:,h\npolari:,h/h\nNUPOIN:,2\nFSTLST:\n-180,2\n0,4\n") << true << 1
        << QList<GainCheck>{{0, 0, 4.5}, {0, 180, 2.5}, {0, 270, 3.5}} << "";
    // One point fills one entry. Angle -180 turns to 180 degrees, which is entry 360 at 720 steps,
    // and entry 0 stays unreached.
    QTest::newRow("nsma: one point at -180 at half-degree steps")
        << 3 << 1 << 720 << 0.0 << QByteArray("HH 1\n-180 7\n") << true << 1
        << QList<GainCheck>{{0, 360, 7}, {0, 0, none}} << "";

    // A format number without a reader must leave the antenna as it was, even when the text would
    // be valid for format 0.
    QTest::newRow("format 5 reads nothing")
        << 5 << 1 << 360 << 0.0 << QByteArray("NUMBER-OF-RADIATION-PATTERNS 1\n0 0 1\n") << false << 1
        << QList<GainCheck>{} << "";
}

void TestAntennaPatterns::readers()
{
    QFETCH(int, format);
    QFETCH(int, count);
    QFETCH(int, azimuth);
    QFETCH(double, baseGain);
    QFETCH(QByteArray, text);
    QFETCH(bool, read);
    QFETCH(int, patterns);
    QFETCH(QList<GainCheck>, checks);
    QFETCH(QString, message);

    // The 8 skipped characters are the length of "fixture:". Any other text is written to a file
    // of its own first.
    const QString path = text.startsWith("fixture:") ? fixture(QString::fromLatin1(text.mid(8)))
                                                     : write(QStringLiteral("reader.txt"), text);
    auto antenna = antennaFor(format, count, azimuth, 180, baseGain);
    const QStringList logged = readInto(*antenna, path);

    if (message.isEmpty()) {
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join(u'\n')));
    } else {
        // Several skipped lines still make one message, which names the file and the first line
        // and counts the rest. A message per line would flood the log for a damaged file.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().contains(path) && logged.first().contains(message), qPrintable(logged.first()));
    }
    // A read that succeeds with no patterns at all, as in the row without a count line, still
    // leaves the antenna without anything to show.
    QCOMPARE(antenna->hasBothPatterns(), read && patterns > 0);
    QCOMPARE(antenna->patternCount(), patterns);
    // The name is remembered even when the read was refused.
    QCOMPARE(antenna->loadedPatternFile(), path);
    if (!antenna->hasBothPatterns())
        return;
    QCOMPARE(int(antenna->gains().size()), patterns);
    QCOMPARE(int(antenna->ranges().size()), patterns);
    // Table files hold the degrees 0 to 359. The other formats hold one entry more than there are
    // steps, so that the end of the turn has its own place.
    const size_t rowLength = format == 0 ? 360 : size_t(azimuth) + 1;
    for (const std::vector<double> &row : antenna->gains())
        QCOMPARE(row.size(), rowLength);
    for (const GainCheck &check : checks)
        QVERIFY2(std::abs(antenna->gains()[size_t(check.pattern)][size_t(check.entry)] - check.value) < 1e-9,
                 qPrintable(QStringLiteral("gains[%1][%2] = %3, expected %4")
                                .arg(check.pattern)
                                .arg(check.entry)
                                .arg(antenna->gains()[size_t(check.pattern)][size_t(check.entry)])
                                .arg(check.value)));
}

void TestAntennaPatterns::reachFromBudget_data()
{
    QTest::addColumn<int>("propagation");
    QTest::addColumn<double>("transmitPower");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<double>("reach");
    QTest::addColumn<int>("modelAfter");

    // With nothing in the budget, free-space reach is the wavelength over 4 pi, which is 1 /
    // 12.566 for one metre.
    QTest::newRow("free space, one metre wavelength") << 0 << 0.0 << 0.0 << 300000000.0 << 1 / 12.566370614359172 << 0;
    // In the two-ray law distance is height times 10^(budget / 40), so 10 * 10^(40 / 40) = 100.
    // The frequency has no part in it and is set to 1.
    QTest::newRow("two-ray, E = 2, height 10") << 1 << 40.0 << 10.0 << 1.0 << 100.0 << 1;
    // Model 7 gives the same reach and is stored as 1, so a later reader of propagationModel never
    // meets an unknown number.
    QTest::newRow("any other model is two-ray") << 7 << 40.0 << 10.0 << 1.0 << 100.0 << 1;
}

void TestAntennaPatterns::reachFromBudget()
{
    QFETCH(int, propagation);
    QFETCH(double, transmitPower);
    QFETCH(double, height);
    QFETCH(double, frequency);
    QFETCH(double, reach);
    QFETCH(int, modelAfter);

    // Losses that cancel with the threshold: E stays (P - 0) / 20.
    SAntenna antenna(0, 0, transmitPower + 6, 2, height, frequency, 1, 2, propagation, 0, 0);
    QByteArray flat = "NUMBER-OF-RADIATION-PATTERNS 1\n";
    // All 360 degrees are written out because the table reader does not interpolate. A missing
    // degree would hold -10000 and have practically no reach.
    for (int degree = 0; degree < 360; ++degree)
        flat += "0 " + QByteArray::number(degree) + " 0\n";
    readInto(antenna, write(QStringLiteral("flat.pattern"), flat));
    QCOMPARE(antenna.propagationModel(), modelAfter);
    QCOMPARE(antenna.ranges().size(), size_t(1));
    for (int degree = 0; degree < 360; ++degree)
        QVERIFY2(std::abs(antenna.ranges()[0][size_t(degree)] - reach) < 1e-12 * std::max(1.0, reach),
                 qPrintable(QString::number(antenna.ranges()[0][size_t(degree)], 'g', 17)));
}

void TestAntennaPatterns::outlineAtAnyResolution_data()
{
    QTest::addColumn<int>("steps");
    // The extreme case: the only angles are 0 and 360, so degrees 0 to 179 show the first gain, 0,
    // and degrees 180 to 359 the last, 36.
    QTest::newRow("one step a turn") << 1;
    QTest::newRow("four-degree steps") << 90;
    QTest::newRow("half-degree steps") << 720;
}

void TestAntennaPatterns::outlineAtAnyResolution()
{
    QFETCH(int, steps);
    // A pattern whose gain is a tenth of its angle: degree i must show the
    // gain of the step nearest to i, at every resolution.
    QByteArray text = QByteArray::number(steps + 1) + "\n";
    for (int k = 0; k <= steps; ++k) {
        const double angle = 360.0 * k / steps;
        // 17 significant digits carry a double through text and back without change, so rounding
        // in the file cannot use up the 1e-9 tolerance below.
        text += QByteArray::number(angle, 'g', 17) + ' ' + QByteArray::number(angle / 10, 'g', 17) + '\n';
    }
    // Two-ray, height 1, nothing else in the budget: reach = 10^(g / 20).
    SAntenna antenna(0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1);
    antenna.setPatternCount(1);
    antenna.setAzimuthResolution(steps);
    QVERIFY(readInto(antenna, write(QStringLiteral("linear.pattern"), text)).isEmpty());
    QVERIFY(antenna.hasBothPatterns());
    QCOMPARE(antenna.ranges()[0].size(), size_t(360));
    for (int degree = 0; degree < 360; ++degree) {
        // Halves round up. With 90 steps, degree 2 gives 2 * 90 / 360 + 0.5 = 1, so it shows step
        // 1, which is 4 degrees and gain 0.4.
        const double nearestStep = std::floor(double(degree) * steps / 360 + 0.5);
        const double expected = nearestStep * 360 / steps / 10;
        // Turns the reach back into decibels, so the comparison is made in gain and its tolerance
        // means the same at short and long reach.
        const double shown = 20 * std::log10(antenna.ranges()[0][size_t(degree)]);
        QVERIFY2(std::abs(shown - expected) < 1e-9,
                 qPrintable(QStringLiteral("degree %1 shows %2, expected %3").arg(degree).arg(shown).arg(expected)));
    }
}

void TestAntennaPatterns::lineEndsAndLocale_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("entry");
    QTest::addColumn<double>("gain");

    // Each row has gains with a decimal point. A reader that followed the locale would stop at the
    // point or fail, and the gain would come out different.
    QTest::newRow("table") << 0 << QByteArray("NUMBER-OF-RADIATION-PATTERNS 1\n0 3 2.5\n") << 3 << 2.5;
    QTest::newRow("azimuth") << 1 << QByteArray("2\n0 0.5\n10 1.5\n") << 5 << 1.0;
    QTest::newRow("grid") << 2 << QByteArray("0 0 0.25\n0 360 0.25\n") << 7 << 0.25;
    QTest::newRow("nsma classic") << 3 << QByteArray("HH 2\n-180 0.5\n180 0.5\n") << 9 << 0.5;
    QTest::newRow("nsma revised")
        << 3 << QByteArray("REVNUM:,x\nPATCUT:,AZ\nPOLARI:,H/H\nNUPOIN:,2\nFSTLST:,\n-180.0,0.5\n180.0,0.5\n") << 9
        << 0.5;
}

void TestAntennaPatterns::lineEndsAndLocale()
{
    QFETCH(int, format);
    QFETCH(QByteArray, text);
    QFETCH(int, entry);
    QFETCH(double, gain);

    // A locale that writes decimal commas must not change what is read.
    KELIO_COMMA_LOCALE(locale);
    QByteArray crlf = text;
    // The same text with Windows line ends. A carriage return left on the last word of a line
    // would spoil the number or the keyword there.
    crlf.replace("\n", "\r\n");
    for (const QByteArray &variant : {text, crlf}) {
        auto antenna = antennaFor(format, 1, 360);
        const QStringList logged = readInto(*antenna, write(QStringLiteral("lineends.txt"), variant));
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join(u'\n')));
        QVERIFY(antenna->hasBothPatterns());
        QCOMPARE(antenna->gains()[0][size_t(entry)], gain);
    }
}

void TestAntennaPatterns::settingsOfTheInterface_data()
{
    // Where the three settings are held: "interface", "subnet", "both"
    // (the interface's win) or "model" (an antenna model named by the
    // interface, with the interface's own values to be ignored).
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("patterns");
    QTest::addColumn<int>("azimuth");

    QTest::newRow("interface") << "interface" << 2 << 720;
    QTest::newRow("subnet") << "subnet" << 2 << 720;
    QTest::newRow("interface over subnet") << "both" << 2 << 720;
    QTest::newRow("antenna model") << "model" << 3 << 180;
    QTest::newRow("unknown model keeps the fields") << "missing model" << 0 << 360;
}

void TestAntennaPatterns::settingsOfTheInterface()
{
    QFETCH(QString, holder);
    QFETCH(int, patterns);
    QFETCH(int, azimuth);

    AntennaScenario s;
    QVERIFY(s.interface);
    // Writes the same three keys to whichever element is passed, so the cases differ in the holder
    // alone. The elevation steps are always 90, which is what the check at the end expects.
    auto give = [](SAbstractComponent *element, const QString &count, const QString &steps) {
        element->addVariable(QStringLiteral("ANTENNA-PATTERN-NUM-PATTERNS"), count);
        element->addVariable(QStringLiteral("ANTENNA-PATTERN-AZIMUTH-RESOLUTION"), steps);
        element->addVariable(QStringLiteral("ANTENNA-PATTERN-ELEVATION-RESOLUTION"), QStringLiteral("90"));
    };
    if (holder == QLatin1String("interface") || holder == QLatin1String("both"))
        give(s.interface, QStringLiteral("2"), QStringLiteral("720"));
    if (holder == QLatin1String("subnet") || holder == QLatin1String("both"))
        give(s.subnet, holder == QLatin1String("both") ? QStringLiteral("5") : QStringLiteral("2"),
             holder == QLatin1String("both") ? QStringLiteral("10") : QStringLiteral("720"));
    // Also true for "missing model". In both cases the interface holds 9 and 9 as a decoy: naming
    // a model must switch its own values off, even when that model does not exist.
    if (holder.endsWith(QLatin1String("model"))) {
        give(s.interface, QStringLiteral("9"), QStringLiteral("9"));
        s.subnet->addVariable(QStringLiteral("DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY"), QStringLiteral("yes"));
        // Written in lower case while the model below is called "Sector-3X", so the lookup has to
        // ignore case.
        s.interface->addVariable(QStringLiteral("ANTENNA-MODEL"), holder == QLatin1String("model")
                                                                     ? QStringLiteral("sector-3x")
                                                                     : QStringLiteral("absent"));
        // "Other" is added first and has 1 azimuth step. A lookup that simply took the first model
        // would show 1 instead of 180.
        for (const QString &name : {QStringLiteral("Other"), QStringLiteral("Sector-3X")}) {
            auto *model = new SAntennaModel;
            model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), name);
            give(model, QStringLiteral("3"), name == QLatin1String("Other") ? QStringLiteral("1") : QStringLiteral("180"));
            QVERIFY(s.scenario->antennaModelHandler()->addModel(model));
        }
    }

    const QString path = write(QStringLiteral("settings.pattern"), "2\n0 1\n90 2\n");
    SAntenna antenna(s.interface->index(), 0, 0, 0, 1, 300000000.0, 0, 0, 0, 0, 1, path);
    // Reads the settings first and then the pattern file, so the tables have the size just
    // configured. For the unknown model the count stays 0, and no patterns result.
    antenna.readConfiguration(5, s.scenario);
    QCOMPARE(antenna.patternCount(), patterns);
    QCOMPARE(antenna.azimuthResolution(), azimuth);
    QCOMPARE(antenna.hasBothPatterns(), patterns > 0);
    if (patterns > 0) {
        QCOMPARE(antenna.elevationResolution(), 90);
        QCOMPARE(antenna.gains()[0].size(), size_t(azimuth) + 1);
    }
    QCOMPARE(antenna.firstPatternFile(), path);
}

void TestAntennaPatterns::settingsFromTheOwnScenario()
{
    // A background tab's run: its node and settings, not the current
    // scenario's, which has a node of the same id with other settings.
    AntennaScenario own;
    // Both scenarios have a node with id 5, so only the counts 2 and 4 can tell which one was
    // read. The order of construction matters, since the later scenario is the current one.
    own.interface->addVariable(QStringLiteral("ANTENNA-PATTERN-NUM-PATTERNS"), QStringLiteral("2"));
    AntennaScenario current;
    current.interface->addVariable(QStringLiteral("ANTENNA-PATTERN-NUM-PATTERNS"), QStringLiteral("4"));
    QCOMPARE(SVisualizerApp::instance()->currentScenario(), current.scenario);

    const QString first = write(QStringLiteral("first.pattern"), "1\n0 1\n");
    const QString third = write(QStringLiteral("third.pattern"), "2\n0 3\n360 3\n");
    // Only a path: no file is ever written there. An attempt to read it could not succeed.
    const QString second = m_dir.filePath(QStringLiteral("never-read.pattern"));
    SAntenna antenna(own.interface->index(), 0, 0, 0, 1, 300000000.0, 0, 0, 0, 0, 1, first, second, third);
    antenna.readConfiguration(5, own.scenario);
    QCOMPARE(antenna.patternCount(), 2);
    // The second name is kept, never read; the third file's tables replace
    // the first's.
    QCOMPARE(antenna.firstPatternFile(), first);
    QCOMPARE(antenna.secondPatternFile(), second);
    QCOMPARE(antenna.loadedPatternFile(), third);
    // The third file has gain 3 at both ends of the turn, so halfway round it is 3 as well. The
    // first file could not give that value.
    QCOMPARE(antenna.gains()[0][180], 3.0);

    SAntenna fallback(current.interface->index(), 0, 0, 0, 1, 300000000.0, 0, 0, 0, 0, 1, first);
    // Without a scenario argument the current one is used, which explains the 4.
    fallback.readConfiguration(5);
    QCOMPARE(fallback.patternCount(), 4);

    // A node the scenario does not know: nothing read, the names kept.
    SAntenna stranger(0, 0, 0, 0, 1, 300000000.0, 0, 0, 0, 0, 1, QString(), first, third);
    stranger.readConfiguration(77, own.scenario);
    QVERIFY(!stranger.hasBothPatterns());
    QVERIFY(stranger.firstPatternFile().isEmpty());
    QCOMPARE(stranger.loadedPatternFile(), third);
}

void TestAntennaPatterns::shippedFilesReadCleanly()
{
    // Each shipped pattern file in the format and pattern count of the
    // antenna models that name it.
    struct Shipped
    {
        const char *name;
        int format;
        int count;
    };
    // The dish file has count 0 because a format 0 file states its own number of patterns. For
    // format 1 the count has to be given before reading.
    const Shipped shipped[] = {{"dish.pattern", 0, 0}, {"sector.azimuth", 1, 4}, {"sector.elevation", 1, 1}};
    const QString folder = KelioTest::stageDir() + QStringLiteral("/data/antenna/");
    QStringList covered;
    for (const Shipped &file : shipped) {
        auto antenna = antennaFor(file.format, file.count, 360);
        const QString path = folder + QLatin1String(file.name);
        const QStringList logged = readInto(*antenna, path);
        QVERIFY2(logged.isEmpty(), qPrintable(logged.join(u'\n')));
        QVERIFY2(antenna->hasBothPatterns(), file.name);
        covered << QLatin1String(file.name);
    }
    // Every pattern file the folder holds, and every one its models name,
    // is among those read.
    const QStringList present = QDir(folder).entryList(QDir::Files);
    QVERIFY(!present.isEmpty());
    for (const QString &name : present) {
        if (!name.endsWith(QLatin1String(".antenna-models"))) {
            QVERIFY2(covered.contains(name), qPrintable(name));
            continue;
        }
        SAntennaModelHandler handler(folder + name);
        handler.readFile();
        // A damaged file could yield few models or none, and the loop below would then pass
        // without checking anything.
        QVERIFY(!handler.readDamaged());
        for (const SAntennaModel *model : handler.models())
            for (const char *key :
                 {"ANTENNA-PATTERN-PATTERN-FILE", "ANTENNA-AZIMUTH-PATTERN-FILE", "ANTENNA-ELEVATION-PATTERN-FILE"}) {
                QString named;
                // getVariable returns false for a key the model does not have, so a model needs to
                // name only the files it uses.
                if (model->getVariable(QLatin1String(key), 0, named))
                    QVERIFY2(covered.contains(named), qPrintable(named));
            }
    }
}

QTEST_MAIN(TestAntennaPatterns)
#include "tst_antennapatterns.moc"

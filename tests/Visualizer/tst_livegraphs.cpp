// The live graphs' shared settings: defaults and the file's exact bytes,
// round trips, short and damaged files, typed stores, where the file lives,
// and the darkening of bar colours.

#include "support/TestSupport.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Visualizer/Graphs/CGraphSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kFixtures = QStringLiteral(KELIO_TEST_DATA_DIR "/Visualizer/data/graphsettings/");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Collects what goes to the error log while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        m_old = ConfigLog::setSink([this](const QString &text, bool) { lines.append(text); });
    }
    ~LogCapture() { ConfigLog::setSink(m_old); }
    QStringList lines;

private:
    ConfigLog::Sink m_old;
};

} // namespace

class TestLiveGraphs : public QObject
{
    Q_OBJECT
private slots:
    void scaleColorTruncatesAndCaps_data();
    void scaleColorTruncatesAndCaps();

    void freshObjectHoldsDefaultsAndWritesTheGoldenFile();
    void editedValuesRoundTripByteForByte();
    void clearedSaveFlagWritesNothing();
    void shortOrDamagedFilesKeepWhatWasRead_data();
    void shortOrDamagedFilesKeepWhatWasRead();
    void unwritableFileIsNamedInTheLog();
    void setValueDecidesByType_data();
    void setValueDecidesByType();
    void fileLocation();

private:
    QTemporaryDir m_dir;
};

void TestLiveGraphs::scaleColorTruncatesAndCaps_data()
{
    QTest::addColumn<QColor>("in");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QColor>("out");
    QTest::newRow("halved") << QColor(190, 90, 10) << 0.5 << QColor(95, 45, 5);
    QTest::newRow("doubled, capped") << QColor(190, 90, 10) << 2.0 << QColor(255, 180, 20);
    QTest::newRow("odd halves truncate") << QColor(255, 1, 3) << 0.5 << QColor(127, 0, 1);
    QTest::newRow("alpha becomes opaque") << QColor(100, 100, 100, 20) << 1.0 << QColor(100, 100, 100, 255);
    QTest::newRow("negative factor is black, not invalid") << QColor(10, 20, 30) << -1.0 << QColor(0, 0, 0);
}

void TestLiveGraphs::scaleColorTruncatesAndCaps()
{
    QFETCH(QColor, in);
    QFETCH(double, factor);
    QFETCH(QColor, out);
    const QColor got = scaleColor(in, factor);
    QVERIFY(got.isValid());
    QCOMPARE(got.rgba(), out.rgba());
}

void TestLiveGraphs::freshObjectHoldsDefaultsAndWritesTheGoldenFile()
{
    const QString path = m_dir.filePath(QStringLiteral("fresh/GraphSettings"));
    {
        CGraphSettings settings(path);
        QVERIFY(settings.saveFlag);
        for (int i = 0; i < CGraphSettings::ValueCount; ++i) {
            QCOMPARE(settings.value(i), CGraphSettings::defaultValue(i));
            QCOMPARE(settings.value(i).typeId(), CGraphSettings::typeAt(i));
        }
        QCOMPARE(settings.value(CGraphSettings::BackgroundColor1).value<QColor>(), QColor(255, 255, 0));
        QCOMPARE(settings.value(9).toInt(), 4);
        QCOMPARE(settings.value(17).value<QColor>(), QColor(128, 128, 128));
        QVERIFY(settings.value(CGraphSettings::LegendPicture).toString().isNull());
        QVERIFY(!QFile::exists(path));
    }
    const QByteArray written = readAll(path);
    QCOMPARE(written.size(), 134);
    QCOMPARE(written, readAll(kFixtures + QStringLiteral("default")));

    // And the golden file reads back as the defaults, null texts still null.
    CGraphSettings again(path);
    again.saveFlag = false;
    for (int i = 0; i < CGraphSettings::ValueCount; ++i)
        QCOMPARE(again.value(i), CGraphSettings::defaultValue(i));
    QVERIFY(again.value(12).toString().isNull());
}

void TestLiveGraphs::editedValuesRoundTripByteForByte()
{
    const QString path = m_dir.filePath(QStringLiteral("edited/GraphSettings"));
    QVERIFY(writeAll(path, readAll(kFixtures + QStringLiteral("edited"))));
    LogCapture log;
    {
        CGraphSettings settings(path);
        QCOMPARE(settings.value(CGraphSettings::ShowLegend), QVariant(false));
        QCOMPARE(settings.value(CGraphSettings::LegendColor).value<QColor>(), QColor(10, 20, 30));
        QCOMPARE(settings.value(CGraphSettings::LegendPicture).toString(), QStringLiteral("/pics/légende.png"));
        QCOMPARE(settings.value(CGraphSettings::GridIntervalsX).toInt(), 3);
        QCOMPARE(settings.value(CGraphSettings::GridIntervalsY).toInt(), 0);
        QCOMPARE(settings.value(CGraphSettings::BackgroundMode).toInt(), 1);
        QCOMPARE(settings.value(CGraphSettings::BackgroundColor1).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(settings.value(CGraphSettings::BackgroundColor2).value<QColor>(), QColor(0, 0, 255));
        QCOMPARE(settings.value(CGraphSettings::BarShadesEnabled), QVariant(false));
        QCOMPARE(settings.value(CGraphSettings::BarShadeMode).toInt(), 2);
        QCOMPARE(settings.value(13).toInt(), -7);
        QCOMPARE(settings.value(CGraphSettings::ShowToolTips), QVariant(false));
        QFile::remove(path);
    }
    QCOMPARE(readAll(path), readAll(kFixtures + QStringLiteral("edited")));

    // Values set through setValue take the same road; an empty (not null)
    // picture text stays empty.
    {
        CGraphSettings settings(path);
        settings.setValue(CGraphSettings::LegendPicture, QString(QLatin1String("")));
        settings.setValue(CGraphSettings::BackgroundColor2, QColor());
    }
    CGraphSettings back(path);
    back.saveFlag = false;
    QVERIFY(!back.value(CGraphSettings::LegendPicture).toString().isNull());
    QVERIFY(back.value(CGraphSettings::LegendPicture).toString().isEmpty());
    QVERIFY(!back.value(CGraphSettings::BackgroundColor2).value<QColor>().isValid());
    QCOMPARE(back.value(CGraphSettings::LegendColor).value<QColor>(), QColor(10, 20, 30));
    QVERIFY(log.lines.isEmpty());
}

void TestLiveGraphs::clearedSaveFlagWritesNothing()
{
    const QString path = m_dir.filePath(QStringLiteral("cleared/GraphSettings"));
    {
        CGraphSettings settings(path);
        settings.setValue(CGraphSettings::GridIntervalsX, 9);
        settings.saveFlag = false;
    }
    QVERIFY(!QFile::exists(path));
}

void TestLiveGraphs::shortOrDamagedFilesKeepWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QVariant>("legend");
    QTest::addColumn<QColor>("legendColour");
    QTest::addColumn<int>("gridX");
    QTest::addColumn<bool>("toolTips");
    QTest::addColumn<int>("logLines");

    const QVariant defaultLegend(true);
    const QColor white(Qt::white);
    QTest::newRow("missing file") << QByteArray() << false << defaultLegend << white << 5 << true << 0;
    QTest::newRow("empty file") << QByteArray() << true << defaultLegend << white << 5 << true << 1;
    QTest::newRow("4 bytes of 0") << readAll(kFixtures + QStringLiteral("short")) << true << QVariant(false) << white
                                  << 5 << true << 1;
    QTest::newRow("text longer than the file") << readAll(kFixtures + QStringLiteral("corrupt")) << true
                                               << QVariant(false) << QColor(1, 2, 3) << 5 << true << 1;
    QByteArray badSpec = readAll(kFixtures + QStringLiteral("default"));
    badSpec[4] = char(7);
    QTest::newRow("unknown colour kind") << badSpec << true << defaultLegend << white << 5 << true << 1;
    QByteArray oddText = QByteArray::fromHex("00000000" "01ffff0000ffff00000000" "00000003414243");
    QTest::newRow("odd text length") << oddText << true << QVariant(false) << QColor(0, 255, 0) << 5 << true
                                     << 1;
    QByteArray cut = readAll(kFixtures + QStringLiteral("edited"));
    cut.chop(1);
    QTest::newRow("last value cut") << cut << true << QVariant(false) << QColor(10, 20, 30) << 3 << true << 1;
}

void TestLiveGraphs::shortOrDamagedFilesKeepWhatWasRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(QVariant, legend);
    QFETCH(QColor, legendColour);
    QFETCH(int, gridX);
    QFETCH(bool, toolTips);
    QFETCH(int, logLines);

    const QString path = m_dir.filePath(QStringLiteral("damaged/%1/GraphSettings").arg(QTest::currentDataTag()));
    if (exists)
        QVERIFY(writeAll(path, bytes));
    LogCapture log;
    CGraphSettings settings(path);
    settings.saveFlag = false;
    QCOMPARE(settings.value(CGraphSettings::ShowLegend), legend);
    QCOMPARE(settings.value(CGraphSettings::LegendColor).value<QColor>(), legendColour);
    // Whatever was not read keeps its default: a damaged file never turns
    // the grid or the tool tips off.
    QCOMPARE(settings.value(CGraphSettings::GridIntervalsX).toInt(), gridX);
    QCOMPARE(settings.value(CGraphSettings::ShowToolTips), QVariant(toolTips));
    QCOMPARE(log.lines.size(), logLines);
    if (logLines)
        QVERIFY2(log.lines.first().contains(QDir::toNativeSeparators(path)), qPrintable(log.lines.first()));
    // The file is not repaired by reading it.
    if (exists)
        QCOMPARE(readAll(path), bytes);
}

void TestLiveGraphs::unwritableFileIsNamedInTheLog()
{
    // A regular file where the folder should be: nothing can be written.
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QVERIFY(writeAll(blocker, "x"));
    const QString path = blocker + QStringLiteral("/GraphSettings");
    LogCapture log;
    {
        CGraphSettings settings(path);
        QVERIFY(settings.saveFlag);
    }
    QCOMPARE(log.lines.size(), 1);
    QVERIFY(log.lines.first().contains(QDir::toNativeSeparators(path)));
    QCOMPARE(readAll(blocker), QByteArray("x"));
}

void TestLiveGraphs::setValueDecidesByType_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("offered");
    QTest::addColumn<bool>("stored");

    QTest::newRow("int for int") << int(CGraphSettings::GridIntervalsX) << QVariant(8) << true;
    QTest::newRow("text for int, stored as text") << int(CGraphSettings::GridIntervalsX)
                                                  << QVariant(QStringLiteral("many")) << true;
    QTest::newRow("colour for int") << int(CGraphSettings::GridIntervalsX) << QVariant(QColor(Qt::red)) << false;
    QTest::newRow("colour for colour") << int(CGraphSettings::LegendColor) << QVariant(QColor(Qt::red)) << true;
    QTest::newRow("int for bool") << int(CGraphSettings::ShowLegend) << QVariant(0) << true;
    QTest::newRow("null variant") << int(CGraphSettings::ShowLegend) << QVariant() << false;
    QTest::newRow("index 23") << 23 << QVariant(1) << false;
    QTest::newRow("index -1") << -1 << QVariant(1) << false;
}

void TestLiveGraphs::setValueDecidesByType()
{
    QFETCH(int, index);
    QFETCH(QVariant, offered);
    QFETCH(bool, stored);

    CGraphSettings settings(m_dir.filePath(QStringLiteral("typed/GraphSettings")));
    settings.saveFlag = false;
    const QVariant before = settings.value(index);
    settings.setValue(index, offered);
    if (stored) {
        // Unchanged: the graphs convert when they read.
        QCOMPARE(settings.value(index), offered);
        QCOMPARE(settings.value(index).typeId(), offered.typeId());
    } else {
        QCOMPARE(settings.value(index), before);
    }
    QVERIFY(!settings.value(23).isValid());
    QVERIFY(!settings.value(-1).isValid());
    if (QByteArray(QTest::currentDataTag()) == "text for int, stored as text") {
        QCOMPARE(settings.value(index).toInt(), 0);
        // Written as the graphs read it: a 0.
        QCOMPARE(settings.toBytes().mid(4 + 11 + 4, 4), QByteArray::fromHex("00000000"));
    }
}

void TestLiveGraphs::fileLocation()
{
    KelioTest::TemporaryHome home;
    QTemporaryDir install;
    const QByteArray oldKelioHome = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", QFile::encodeName(install.path()));
    const QString user = QDir::cleanPath(home.path() + QStringLiteral("/.kelioUserDir/kelio_5_1"));

    // An ordinary scenario: its own folder, for writing and reading.
    const QString own = m_dir.filePath(QStringLiteral("scenarios/net/net.config"));
    QCOMPARE(CGraphSettings::settingsFilePathFor(own, false), m_dir.filePath(QStringLiteral("scenarios/net/GraphSettings")));
    QCOMPARE(CGraphSettings::settingsReadPathFor(own, false), CGraphSettings::settingsFilePathFor(own, false));

    // Untitled: the per-user folder itself.
    QCOMPARE(CGraphSettings::settingsFilePathFor(QStringLiteral("untitled_2"), true), user + QStringLiteral("/GraphSettings"));

    // Inside the installation: written to the per-user mirror; read from the
    // installation until the mirror has a file.
    const QString shipped = install.path() + QStringLiteral("/scenarios/samples/demo/demo.config");
    const QString mirror = user + QStringLiteral("/scenarios/samples/demo/GraphSettings");
    const QString beside = install.path() + QStringLiteral("/scenarios/samples/demo/GraphSettings");
    QCOMPARE(CGraphSettings::settingsFilePathFor(shipped, false), mirror);
    QCOMPARE(CGraphSettings::settingsReadPathFor(shipped, false), beside);
    QVERIFY(writeAll(mirror, readAll(kFixtures + QStringLiteral("edited"))));
    QCOMPARE(CGraphSettings::settingsReadPathFor(shipped, false), mirror);

    // A folder whose name only starts like the installation's is not in it.
    const QString lookalike = install.path() + QStringLiteral("-copy/s/s.config");
    QCOMPARE(CGraphSettings::settingsFilePathFor(lookalike, false), install.path() + QStringLiteral("-copy/s/GraphSettings"));

    qputenv("KELIO_HOME", oldKelioHome);
}

QTEST_MAIN(TestLiveGraphs)
#include "tst_livegraphs.moc"

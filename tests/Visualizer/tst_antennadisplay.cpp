// Antenna patterns on screen: the init-wireless record gives a device its
// antenna, pattern records switch it, the scene keeps a marker object for
// the devices that have one on interface 0, and a flat view draws the
// current pattern's reach around the device.

#include "Visualizer/SCanvasFixture.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scene/SAntenna.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

using CanvasTest::Canvas;

namespace {

// Counts near-pure red pixels with strict limits, so (255, 0, 0) counts while (200, 0, 0) and a
// half-blended edge such as (255, 127, 127) do not.
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++count;
        }
    return count;
}

} // namespace

// Records are fed to the scenario as text lines through apply(), and the antennas, scene objects
// or drawn pixels are then read back. Qt Test runs init() and cleanup() around every data row, so
// each row starts with a new canvas holding the one device m_a.
class TestAntennaDisplay : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void patternRecords_data();
    void patternRecords();
    void markerObjectsOnlyForInterfaceZeroWithTables();
    void outlineAroundTheDevice_data();
    void outlineAroundTheDevice();

private:
    void apply(const QString &record);
    // Init-wireless for the device and interface: a free-space budget
    // whose best gain (24 dBi) reaches about 1000 m at 2.4 GHz.
    QString initWireless(SNode3D *node, int interface, const QString &file, double frequency = 2.4e9) const;
    QString twoPatternFile();

    Canvas m_canvas;
    // Replaced for each row, so a pattern file written by one row is gone in the next and
    // "missing.pattern" really does not exist.
    std::unique_ptr<QTemporaryDir> m_work;
    // Set again by init() for each row and not deleted here. A pointer kept from an earlier row
    // must not be used.
    SNode3D *m_a = nullptr;
};

void TestAntennaDisplay::initTestCase()
{
    // Static, so the temporary home outlives this function and lasts until the process ends.
    static KelioTest::TemporaryHome home;
    // Set before the application object is first created, so the staged folder is in place for
    // whatever reads the variable during start-up.
    qputenv("KELIO_HOME", KelioTest::stageDir().toLocal8Bit());
    SVisualizerApp::instance();
    CanvasTest::registerSquares();
}

void TestAntennaDisplay::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_canvas.open());
    m_a = m_canvas.addNode(SVector3(0, 0, 0));
}

void TestAntennaDisplay::cleanup()
{
    m_canvas.close();
    m_work.reset();
}

void TestAntennaDisplay::cleanupTestCase()
{
    CanvasTest::unregisterSquares();
}

// Parses one record and runs it at once, so the caller can check the result on the next line. A
// failing QVERIFY2 returns from this function only: the failure is recorded, but the calling test
// goes on.
void TestAntennaDisplay::apply(const QString &record)
{
    std::unique_ptr<SEvent> event(m_canvas.scenario->eventProcessor()->eventGenerator()->createEvent(record, false));
    QVERIFY2(event && event->isValid(), qPrintable(record));
    event->process();
}

QString TestAntennaDisplay::initWireless(SNode3D *node, int interface, const QString &file, double frequency) const
{
    // The file goes in last, because each arg() call replaces the lowest marker left and a path
    // holding "%1" would otherwise be filled in by a later call. Twelve significant digits write
    // 2.4e9 as 2400000000 instead of 2.4e+09. A null node gives id 999, which stands for an
    // unknown device.
    return QStringLiteral("35 %1 %2 0 0 0 20 -32 10 %3 0 0 0 0 0 0 \"%4\"")
        .arg(node ? node->id() : 999)
        .arg(interface)
        .arg(frequency, 0, 'g', 12)
        .arg(file);
}

QString TestAntennaDisplay::twoPatternFile()
{
    QString text = QStringLiteral("NUMBER-OF-RADIATION-PATTERNS 2\n");
    // Pattern 0 gets 24 and pattern 1 gets 10 at every whole degree from 0 to 359. One arg() call
    // fills both "%1" markers.
    for (int a = 0; a < 360; ++a)
        text += QStringLiteral("0 %1 24\n1 %1 10\n").arg(a);
    const QString path = m_work->filePath(QStringLiteral("two.pattern"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text.toLatin1());
    return path;
}

void TestAntennaDisplay::patternRecords_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("pattern");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    // %1 stands for the device's id; the time is always the last field.
    QTest::newRow("second pattern") << "24 %1 0 1 700" << 1 << 0.0 << 0.0;
    // With two patterns the valid indexes are 0 and 1, so 2 is the first one refused and pattern 0
    // stays current.
    QTest::newRow("index of the count") << "24 %1 0 2 700" << 0 << 0.0 << 0.0;
    // Here -1 leaves the current pattern alone, unlike -1 in the init-wireless record, which
    // leaves no pattern chosen.
    QTest::newRow("none") << "24 %1 0 -1 700" << 0 << 0.0 << 0.0;
    QTest::newRow("interface without antenna") << "24 %1 3 1 700" << 0 << 0.0 << 0.0;
    QTest::newRow("unknown device") << "24 999 0 1 700" << 0 << 0.0 << 0.0;
    QTest::newRow("angles") << "26 %1 0 1 30 -45 700" << 1 << 30.0 << -45.0;
    // The two halves of the record are judged apart: index 5 is refused, yet the angles 30 and -45
    // are stored.
    QTest::newRow("angles, index out of range") << "26 %1 0 5 30 -45 700" << 0 << 30.0 << -45.0;
    QTest::newRow("angles, unknown device") << "26 999 0 1 30 -45 700" << 0 << 0.0 << 0.0;
}

void TestAntennaDisplay::patternRecords()
{
    QFETCH(QString, record);
    QFETCH(int, pattern);
    QFETCH(double, first);
    QFETCH(double, second);
    // A record for an unknown device must be accepted without giving an antenna to the device that
    // does exist.
    apply(initWireless(nullptr, 0, twoPatternFile()));
    QVERIFY(m_a->antennas().isEmpty());
    apply(initWireless(m_a, 0, twoPatternFile()));
    QCOMPARE(m_a->antennas().size(), 1);
    SAntenna *antenna = m_a->antenna(0);
    QVERIFY(antenna && antenna->hasBothPatterns());
    QCOMPARE(antenna->patternCount(), 2);
    QCOMPARE(antenna->currentPattern(), 0);

    // Starting from 5 shows that the 700 checked below came from the record. The clock has to
    // advance even in the rows whose record changes nothing on the antenna.
    m_canvas.scenario->setCurrentSimulationTime(5);
    // Rows for device 999 hold no marker, and arg() on such a string would print a warning.
    apply(record.contains(QLatin1String("%1")) ? record.arg(m_a->id()) : record);
    QCOMPARE(antenna->currentPattern(), pattern);
    QCOMPARE(antenna->patternAngle(0), first);
    QCOMPARE(antenna->patternAngle(1), second);
    QCOMPARE(m_canvas.scenario->currentSimulationTime(), qint64(700));
}

void TestAntennaDisplay::markerObjectsOnlyForInterfaceZeroWithTables()
{
    const QString shipped = KelioTest::stageDir() + QStringLiteral("/data/antenna/dish.pattern");
    SNode3D *onOne = m_canvas.addNode(SVector3(50, 0, 0));
    SNode3D *unread = m_canvas.addNode(SVector3(-50, 0, 0));
    apply(initWireless(m_a, 0, shipped));
    apply(initWireless(onOne, 1, shipped));
    // The antenna is still created when its file cannot be read, just without tables, which is why
    // antenna(0) can be used below.
    apply(initWireless(unread, 0, m_work->filePath(QStringLiteral("missing.pattern"))));
    QVERIFY(m_a->antenna(0)->hasBothPatterns());
    QVERIFY(onOne->antenna(1)->hasBothPatterns());
    QVERIFY(!unread->antenna(0)->hasBothPatterns());

    // The records come first because the markers looked for below are those the scene holds after
    // this build.
    m_canvas.scene->buildScene();
    QList<SAntennaObject *> markers;
    for (S3DObject *object : m_canvas.scene->objects())
        if (auto *marker = qobject_cast<SAntennaObject *>(object))
            markers.append(marker);
    // Of the three devices only m_a qualifies: onOne has its tables on interface 1, and unread has
    // interface 0 but no tables.
    QCOMPARE(markers.size(), 1);
    SAntennaObject *marker = markers.first();
    QCOMPARE(marker->componentId(), m_a->id());
    QCOMPARE(marker->text(), QString::number(m_a->id()));
    QVERIFY(!marker->isVisible());
    QCOMPARE(marker->kind(), 8);
    QCOMPARE(marker->resourceKind(), 14);
    QCOMPARE(marker->color(), QColor(0, 255, 0));
    QCOMPARE(marker->lifetime(), -1);
    // The call reports success, yet the text stays the device id, so a caller cannot rename a
    // marker this way.
    QVERIFY(marker->setAttribute(QStringLiteral("other")));
    QCOMPARE(marker->text(), QString::number(m_a->id()));
}

void TestAntennaDisplay::outlineAroundTheDevice_data()
{
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("pattern");
    QTest::addColumn<bool>("outline");
    QTest::newRow("2.4 GHz") << 2.4e9 << 0 << true;
    QTest::newRow("no pattern chosen") << 2.4e9 << -1 << false;
    QTest::newRow("frequency 0") << 0.0 << 0 << false;
    QTest::newRow("negative frequency") << -1.0 << 0 << false;
}

void TestAntennaDisplay::outlineAroundTheDevice()
{
    QFETCH(double, frequency);
    QFETCH(int, pattern);
    QFETCH(bool, outline);
    const QString shipped = KelioTest::stageDir() + QStringLiteral("/data/antenna/dish.pattern");
    QString record = initWireless(m_a, 0, shipped, frequency);
    // For device 1 the record begins "35 1 0 0 0 0 20". The match covers the last three zeros,
    // giving "35 1 0 0 -1 0 20", so the interface field before them keeps its 0.
    apply(pattern == 0 ? record : record.replace(QStringLiteral(" 0 0 0 20 "), QStringLiteral(" 0 -1 0 20 ")));
    QVERIFY(m_a->antenna(0) && m_a->antenna(0)->hasBothPatterns());
    QCOMPARE(m_a->antenna(0)->currentPattern(), pattern);
    // Switched on in every row, so a picture without red is due to the pattern or frequency and
    // not to the display setting.
    m_canvas.states()->setShowPatterns(true);
    const int red = redPixels(m_canvas.view->grabFramebuffer());
    // The beam of the dish reaches tens of pixels from the device.
    QVERIFY2(outline ? red > 60 : red == 0, qPrintable(QString::number(red)));
}

QTEST_MAIN(TestAntennaDisplay)
#include "tst_antennadisplay.moc"

/*
 * Tests the start page canvas, which plays a file of images, and the menu that switches to and
 * from that page. Most tests write a small stream of plain coloured frames, paint the canvas into
 * an image and compare single pixels. Painting is what moves the stream forward, while a timer
 * tick only rewinds it at the end, so the number and order of paint and tick calls decide what
 * each check sees. The last two tests use the staged installation through KELIO_HOME, and the
 * final one starts the whole application.
 */
#include "support/TestSupport.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/LogoStream.h"
#include "Manager/ManagerCentralCanvas.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The format has no alpha channel, so pixel() reports full opacity and can be compared directly
// with QColor::rgb().
QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Writes the frames back to back, with no count or header. The stream version has to be the shared
// constant so the canvas decodes what is written here. Returns the path for direct use in a
// constructor call, or a null string if the file cannot be opened.
QString writeStream(const QString &path, const QList<QImage> &frames)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QDataStream stream(&file);
    stream.setVersion(kLogoStreamVersion);
    for (const QImage &frame : frames)
        stream << frame;
    return path;
}

// One tick of the canvas's own timer, without waiting for it.
void tick(ManagerCentralCanvas &canvas)
{
    // The canvas must own exactly one timer, of 30 ms. Its real id goes into the event, which
    // sendEvent() delivers at once, so no test depends on the clock.
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&canvas);
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first().interval, 30);
    QTimerEvent event(timers.first().timerId);
    QCoreApplication::sendEvent(&canvas, &event);
}

// Rendering goes through the widget's paint event without a window on screen. Each call therefore
// uses up a frame, and an extra one would shift the checks that follow.
QImage paint(ManagerCentralCanvas &canvas)
{
    return canvas.grab().toImage();
}

// Looks at every seventh pixel in both directions, which is ample for the large frames used here:
// a 400 x 500 image takes 58 x 72 samples. The mask drops the alpha byte, which is set even for
// black.
bool allBlack(const QImage &image)
{
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if ((image.pixel(x, y) & 0xffffff) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

class TestStartPage : public QObject
{
    Q_OBJECT

private slots:
    void frameOrigin_data();
    void frameOrigin();
    void framesCentredAndClipped();
    void everyPaintConsumesAFrame();
    void unreadableStreamsAreBlack_data();
    void unreadableStreamsAreBlack();
    void stagedLogoPlays();
    void modeMenuReachesTheStartPage();

private:
    // Shared by the tests and removed with the test object; each stream is given a file name of
    // its own.
    QTemporaryDir m_dir;
};

void TestStartPage::frameOrigin_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QPoint>("origin");
    // The origin is half the difference between the area and 380 x 120: (500 - 380) / 2 = 60 and
    // (400 - 120) / 2 = 140.
    QTest::newRow("larger") << QSize(500, 400) << QPoint(60, 140);
    QTest::newRow("odd sizes truncate") << QSize(381, 123) << QPoint(0, 1);
    QTest::newRow("just smaller truncates toward zero") << QSize(379, 119) << QPoint(0, 0);
    QTest::newRow("smaller is negative") << QSize(200, 500) << QPoint(-90, 190);
    // Tells truncation from rounding down: (297 - 380) / 2 is -41.5 and must give -41, and (97 -
    // 120) / 2 is -11.5 and must give -11.
    QTest::newRow("odd and smaller") << QSize(297, 97) << QPoint(-41, -11);
}

void TestStartPage::frameOrigin()
{
    QFETCH(QSize, area);
    QFETCH(QPoint, origin);
    QCOMPARE(ManagerCentralCanvas::frameOrigin(area), origin);
}

void TestStartPage::framesCentredAndClipped()
{
    // A small frame goes where a 380 x 120 one would, not to the centre.
    const QString path = writeStream(m_dir.filePath("small.iga"),
                                     {solid({10, 10}, Qt::red), solid({400, 200}, Qt::green)});
    ManagerCentralCanvas canvas(nullptr, path);
    QCOMPARE(canvas.objectName(), QStringLiteral("CentralCanvas"));
    QCOMPARE(canvas.minimumSize(), QSize(200, 500));
    canvas.resize(500, 600);
    QImage image = paint(canvas);
    QCOMPARE(image.size(), QSize(500, 600));
    // For 500 x 600 the origin is (60, 240), so the 10 x 10 frame covers x 60 to 69 and y 240 to
    // 249. The checks take both of its corners and the pixels just outside.
    QCOMPARE(image.pixel(60, 240), QColor(Qt::red).rgb());
    QCOMPARE(image.pixel(69, 249), QColor(Qt::red).rgb());
    QCOMPARE(image.pixel(70, 240), QColor(Qt::black).rgb());
    QCOMPARE(image.pixel(59, 240), QColor(Qt::black).rgb());
    // The middle of the area stays black; a frame centred by its own size would have covered this
    // point.
    QCOMPARE(image.pixel(250, 300), QColor(Qt::black).rgb());
    // A frame larger than the area is clipped on every side.
    canvas.setMinimumSize(0, 0);
    // The minimum height of 500 has to be lifted first, or the widget would not shrink to 100. The
    // origin is then (-40, -10), and the 400 x 200 green frame reaches past all four edges.
    canvas.resize(300, 100);
    image = paint(canvas);
    QCOMPARE(image.pixel(0, 0), QColor(Qt::green).rgb());
    QCOMPARE(image.pixel(299, 99), QColor(Qt::green).rgb());
}

void TestStartPage::everyPaintConsumesAFrame()
{
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    QList<QImage> frames;
    for (const QColor &colour : colours)
        frames << solid({380, 120}, colour);
    ManagerCentralCanvas canvas(nullptr, writeStream(m_dir.filePath("three.iga"), frames));
    // At this size the origin is (0, 190), so a frame fills rows 190 to 309 and the probe point
    // lies in its middle.
    canvas.resize(380, 500);
    const QPoint inside(190, 250);
    for (const QColor &colour : colours)
        QCOMPARE(paint(canvas).pixel(inside), colour.rgb());
    // At the end a paint is black until the timer winds the stream back;
    // later passes start with the second frame.
    QCOMPARE(paint(canvas).pixel(inside), QColor(Qt::black).rgb());
    // The stream is at its end, so this tick rewinds it. Red, the first frame, is not seen again.
    tick(canvas);
    QCOMPARE(paint(canvas).pixel(inside), QColor(Qt::green).rgb());
    // A tick in the middle of a pass changes nothing.
    tick(canvas);
    QCOMPARE(paint(canvas).pixel(inside), QColor(Qt::blue).rgb());
    // Blue was the last frame, so the end is already reached and this tick rewinds; no black paint
    // has to come in between.
    tick(canvas);
    QCOMPARE(paint(canvas).pixel(inside), QColor(Qt::green).rgb());
}

void TestStartPage::unreadableStreamsAreBlack_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("firstShows");
    QTest::newRow("missing file") << QByteArray() << false;
    // The length is passed explicitly because the literal contains zero bytes, at which the plain
    // constructor would stop.
    QTest::newRow("garbage") << QByteArray("\x00\x00\x00\x01\x89PNG broken", 15) << false;
    QTest::newRow("huge claimed size") << QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff", 8) << false;
    // The content is only a marker: the test replaces it with a real stream holding one white
    // frame.
    QTest::newRow("one frame") << QByteArray("one") << true;
}

void TestStartPage::unreadableStreamsAreBlack()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, firstShows);
    // The row name becomes the file name, with underscores for spaces. Removing the file first
    // ensures that the "missing file" row, which writes nothing, really finds none.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QFile::remove(path);
    if (contents == "one") {
        writeStream(path, {solid({380, 120}, Qt::white)});
    } else if (!contents.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    ManagerCentralCanvas canvas(nullptr, path);
    canvas.resize(400, 500);
    QCOMPARE(!allBlack(paint(canvas)), firstShows);
    // Whatever the ticks do, nothing else ever shows.
    for (int i = 0; i < 3; ++i) {
        tick(canvas);
        QVERIFY(allBlack(paint(canvas)));
    }
}

void TestStartPage::stagedLogoPlays()
{
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    QVERIFY(QFile::exists(ManagerCentralCanvas::defaultLogoPath()));
    // Without a path the canvas falls back to its default logo, so KELIO_HOME is set beforehand.
    // Only "not all black" is checked, which leaves the logo free to change.
    ManagerCentralCanvas canvas(nullptr);
    canvas.resize(800, 600);
    QVERIFY(!allBlack(paint(canvas)));
}

void TestStartPage::modeMenuReachesTheStartPage()
{
    KelioTest::TemporaryHome home;
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    BorvaleManagerApp *manager = KelioTest::startVisualizer();
    BUFUIFramework *framework = BUFUIFramework::instance();
    BUFMainWindow *window = framework->mainWindow();
    QWidget *startPage = manager->fetchWidget(QStringLiteral("MAN.WS.CentralCanvas"), nullptr);
    QVERIFY(startPage);
    // Start-up ends in the designer; the start page waits behind it.
    QVERIFY(framework->activeApp() != manager);
    // Asks whether the page would be visible if the window were, so the check does not depend on
    // the window being on screen.
    QVERIFY(!startPage->isVisibleTo(window));

    // Looks the action up by name on each use. The check that follows comes before the first
    // trigger(), which would otherwise go through a null pointer if the entry were missing.
    const auto mode = [manager](const char *name) { return manager->guiLayout()->action(QLatin1String(name)); };
    QVERIFY(mode("MAN.MT.StartPage"));
    mode("MAN.MT.StartPage")->trigger();
    QCOMPARE(framework->activeApp(), manager);
    QVERIFY(startPage->isVisibleTo(window));
    QVERIFY(mode("MAN.MT.StartPage")->isChecked());

    // Leaving the start page keeps the manager's own menus and entries.
    mode("MAN.MT.Analyzer")->trigger();
    // The switch has to change three things together: the active application, the visibility of
    // the page and the check mark of its menu entry.
    QCOMPARE(framework->activeApp(), SAnalyzerApp::existingInstance());
    QVERIFY(!startPage->isVisibleTo(window));
    QVERIFY(!mode("MAN.MT.StartPage")->isChecked());
    for (const QAction *entry : manager->guiLayout()->menuBarEntries())
        QVERIFY2(entry->isVisible(), qPrintable(entry->text()));
    QVERIFY(mode("MAN.MT.StartPage")->isEnabled());
    QVERIFY(mode("MAN.MN.Quit")->isEnabled());

    // The way back must work as well, after another application has been active.
    mode("MAN.MT.StartPage")->trigger();
    QCOMPARE(framework->activeApp(), manager);
    QVERIFY(startPage->isVisibleTo(window));
}

QTEST_MAIN(TestStartPage)
#include "tst_startpage.moc"

// Saved camera views: the file in the per-user folder with the
// installation's copy as fallback, its exact lines, the slots a save
// answers, cyclic recall, delete-all, and the preview pictures and menu.

#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SCameraPreviewImages.h"
#include "Visualizer/Views/SCameraPreviewMenu.h"
#include "Visualizer/Views/SSavedCameraViews.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>

namespace {

SSavedCameraView viewNumber(int i)
{
    return {{double(i), -1400.5 - i, 700.125}, {0.0, 0.0, double(i) / 3.0}, {0.0, 0.0, 1.0}};
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

SCamera cameraAt(const SSavedCameraView &v)
{
    SCamera camera;
    camera.set(v.eye, v.lookAt, v.up);
    return camera;
}

// A solid picture of the given size, or a null one.
QImage picture(int width, int height)
{
    if (width <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    return image;
}

} // namespace

class TestCameraViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void threeSavesWriteExactLines();
    void tenthSaveKeepsTheLastNine();
    void recallIsCyclic_data();
    void recallIsCyclic();
    void readerAcceptsAnyWhiteSpace_data();
    void readerAcceptsAnyWhiteSpace();
    void deleteAllRemovesTheFile();
    void installationCopyIsTheFallback();
    void saveAfterAnUnendedLine();
    void unopenableFileAnswersMinusOne();
    void savesInvalidateTheirPreviews();
    void previewsShiftPastFailedPictures();
    void menuListsPreviewsAndLoadsTheChoice();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_install;
    QByteArray m_oldHome;
    QByteArray m_oldKelioHome;
};

void TestCameraViews::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_install = std::make_unique<QTemporaryDir>();
    m_oldHome = qgetenv("HOME");
    m_oldKelioHome = qgetenv("KELIO_HOME");
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("KELIO_HOME", m_install->path().toUtf8());
}

void TestCameraViews::cleanup()
{
    qputenv("HOME", m_oldHome);
    qputenv("KELIO_HOME", m_oldKelioHome);
    QLocale::setDefault(QLocale::c());
}

void TestCameraViews::threeSavesWriteExactLines()
{
    // Numbers never follow the locale: a German default keeps the point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(SSavedCameraViews::userFilePath(), m_home->path() + "/.kelioUserDir/kelio_5_1/CameraPosition.txt");
    for (int i = 0; i < 3; ++i)
        QCOMPARE(cameraAt(viewNumber(i)).appendSavedView(), i);
    const QByteArray expected = "0.000000 -1400.500000 700.125000 0.000000 0.000000 0.000000 0.000000 0.000000 "
                                "1.000000 \n"
                                "1.000000 -1401.500000 700.125000 0.000000 0.000000 0.333333 0.000000 0.000000 "
                                "1.000000 \n"
                                "2.000000 -1402.500000 700.125000 0.000000 0.000000 0.666667 0.000000 0.000000 "
                                "1.000000 \n";
    QCOMPARE(readFile(SSavedCameraViews::userFilePath()), expected);
    // Nothing is written into the installation.
    QVERIFY(!QFile::exists(SSavedCameraViews::installationFilePath()));
}

void TestCameraViews::tenthSaveKeepsTheLastNine()
{
    for (int i = 0; i < 9; ++i)
        QCOMPARE(cameraAt(viewNumber(i)).appendSavedView(), i);
    QCOMPARE(cameraAt(viewNumber(9)).appendSavedView(), 8);
    QCOMPARE(cameraAt(viewNumber(10)).appendSavedView(), 8);

    const QList<QByteArray> lines = readFile(SSavedCameraViews::userFilePath()).split('\n');
    QCOMPARE(lines.size(), 10); // nine lines and the empty rest after the last end
    QVERIFY(lines.last().isEmpty());
    QVERIFY(lines.first().startsWith("2.000000 "));
    QVERIFY(lines.at(6).endsWith(' '));                   // an appended line keeps its blank
    QVERIFY(lines.at(7).startsWith("9.000000 "));
    QVERIFY(!lines.at(7).endsWith(' '));                  // a rewritten one has none
    QVERIFY(lines.at(8).startsWith("10.000000 "));
    QCOMPARE(SSavedCameraViews::parseRecords(readFile(SSavedCameraViews::userFilePath())).size(), 9);

    // A hand-made file longer than nine shrinks to the last nine.
    QByteArray many;
    for (int i = 0; i < 12; ++i)
        many += SSavedCameraViews::formatRecord(viewNumber(i), true) + "\r\n";
    writeFile(SSavedCameraViews::userFilePath(), many);
    QCOMPARE(cameraAt(viewNumber(50)).appendSavedView(), 8);
    const QList<SSavedCameraView> kept = SSavedCameraViews::parseRecords(readFile(SSavedCameraViews::userFilePath()));
    QCOMPARE(kept.size(), 9);
    QCOMPARE(kept.first().eye.x, 4.0);
    QCOMPARE(kept.last().eye.x, 50.0);
    QVERIFY(!readFile(SSavedCameraViews::userFilePath()).contains('\r'));
}

void TestCameraViews::recallIsCyclic_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected"); // record number from 0, -1: camera unchanged

    QTest::newRow("key 1 of 3") << 3 << 1 << 0;
    QTest::newRow("key 3 of 3") << 3 << 3 << 2;
    QTest::newRow("key 7 of 2") << 2 << 7 << 0;
    QTest::newRow("key 8 of 2") << 2 << 8 << 1;
    QTest::newRow("key 9 of 9") << 9 << 9 << 8;
    QTest::newRow("key 5 of 1") << 1 << 5 << 0;
    QTest::newRow("no records") << 0 << 1 << -1;
    QTest::newRow("key 0") << 3 << 0 << -1;
}

void TestCameraViews::recallIsCyclic()
{
    QFETCH(int, records);
    QFETCH(int, key);
    QFETCH(int, expected);
    for (int i = 0; i < records; ++i)
        cameraAt(viewNumber(i)).appendSavedView();

    SCamera camera;
    const SVector3 before = camera.position();
    QCOMPARE(camera.loadSavedView(key), expected >= 0);
    if (expected < 0) {
        QCOMPARE(camera.position(), before);
        return;
    }
    const SSavedCameraView want = viewNumber(expected);
    QCOMPARE(camera.position().x, want.eye.x);
    QCOMPARE(camera.position().y, want.eye.y);
    QCOMPARE(camera.lookAt().z, QByteArray::number(want.lookAt.z, 'f', 6).toDouble());
    QCOMPARE(camera.upVector(), want.up);
}

void TestCameraViews::readerAcceptsAnyWhiteSpace_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("records");
    QTest::addColumn<double>("lastEyeX");

    QTest::newRow("tabs and blanks") << QByteArray("1\t\t2  3 4\t5 6   7 8 9\n") << 1 << 1.0;
    QTest::newRow("CRLF, no end on the last")
        << QByteArray("1 2 3 4 5 6 7 8 9 \r\n10 2 3 4 5 6 7 8 9") << 2 << 10.0;
    QTest::newRow("a record over two lines") << QByteArray("1 2 3 4\n5 6 7 8 9\n") << 1 << 1.0;
    QTest::newRow("incomplete last record") << QByteArray("1 2 3 4 5 6 7 8 9\n4 5 6\n") << 1 << 1.0;
    QTest::newRow("only a part") << QByteArray("1 2 3 4 5 6 7 8\n") << 0 << 0.0;
    QTest::newRow("junk stops reading") << QByteArray("1 2 3 4 5 6 7 8 9\nx 2 3 4 5 6 7 8 9\n") << 1 << 1.0;
    QTest::newRow("not a number") << QByteArray("nan 2 3 4 5 6 7 8 9\n") << 0 << 0.0;
    QTest::newRow("decimal comma") << QByteArray("1,5 2 3 4 5 6 7 8 9\n") << 0 << 0.0;
    QTest::newRow("empty") << QByteArray() << 0 << 0.0;
}

void TestCameraViews::readerAcceptsAnyWhiteSpace()
{
    QFETCH(QByteArray, text);
    QFETCH(int, records);
    QFETCH(double, lastEyeX);
    writeFile(SSavedCameraViews::userFilePath(), text);
    const QList<SSavedCameraView> read = SSavedCameraViews::parseRecords(text);
    QCOMPARE(int(read.size()), records);

    SCamera camera;
    const SVector3 before = camera.position();
    QCOMPARE(camera.loadSavedView(records), records > 0);
    QCOMPARE(camera.position().x, records > 0 ? lastEyeX : before.x);
    if (records == 0)
        QCOMPARE(camera.lookAt(), SVector3(0, 0, 0));
}

void TestCameraViews::deleteAllRemovesTheFile()
{
    cameraAt(viewNumber(1)).appendSavedView();
    cameraAt(viewNumber(2)).appendSavedView();
    SCamera::deleteSavedViews();
    QVERIFY(!QFile::exists(SSavedCameraViews::userFilePath()));
    SCamera camera;
    for (int key = 1; key <= 9; ++key)
        QVERIFY(!camera.loadSavedView(key));
    QCOMPARE(camera.position(), SVector3(0, -1400, 700));

    // With an installation copy, the deleted views must not come back
    // from it: an empty user file stands in front of it.
    writeFile(SSavedCameraViews::installationFilePath(), SSavedCameraViews::formatRecord(viewNumber(7), true) + '\n');
    QVERIFY(camera.loadSavedView(1));
    SCamera::deleteSavedViews();
    QCOMPARE(readFile(SSavedCameraViews::userFilePath()), QByteArray());
    SCamera fresh;
    QVERIFY(!fresh.loadSavedView(1));
    QCOMPARE(readFile(SSavedCameraViews::installationFilePath()).left(9), QByteArray("7.000000 "));
}

void TestCameraViews::installationCopyIsTheFallback()
{
    writeFile(SSavedCameraViews::installationFilePath(),
              SSavedCameraViews::formatRecord(viewNumber(5), true) + '\n'
                  + SSavedCameraViews::formatRecord(viewNumber(6), true) + '\n');
    QVERIFY(!QFile::exists(SSavedCameraViews::userFilePath()));
    SCamera camera;
    QVERIFY(camera.loadSavedView(2));
    QCOMPARE(camera.position().x, 6.0);

    // The first save starts the user's file from the installation's views.
    QCOMPARE(cameraAt(viewNumber(8)).appendSavedView(), 2);
    QCOMPARE(SSavedCameraViews::parseRecords(readFile(SSavedCameraViews::userFilePath())).size(), 3);
    QCOMPARE(SSavedCameraViews::parseRecords(readFile(SSavedCameraViews::installationFilePath())).size(), 2);
}

void TestCameraViews::saveAfterAnUnendedLine()
{
    // A hand-edited file whose last line has no end: the new record must
    // not be glued onto it.
    writeFile(SSavedCameraViews::userFilePath(), "1 2 3 4 5 6 7 8 9");
    QCOMPARE(cameraAt(viewNumber(4)).appendSavedView(), 1);
    const QList<SSavedCameraView> records =
        SSavedCameraViews::parseRecords(readFile(SSavedCameraViews::userFilePath()));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).up.z, 9.0);
    QCOMPARE(records.at(1).eye.x, 4.0);
}

void TestCameraViews::unopenableFileAnswersMinusOne()
{
    // The per-user folder's place is taken by a plain file.
    writeFile(m_home->path() + "/.kelioUserDir", "not a folder");
    QCOMPARE(cameraAt(viewNumber(1)).appendSavedView(), -1);
    SCamera camera;
    QVERIFY(!camera.loadSavedView(1));
}

void TestCameraViews::savesInvalidateTheirPreviews()
{
    SCameraPreviewImages previews;
    SCamera camera;
    for (int i = 0; i < 3; ++i)
        camera.appendSavedView();
    int renders = 0;
    auto render = [&renders]() {
        ++renders;
        return picture(256, 128);
    };
    previews.reload(camera, render);
    QCOMPARE(renders, 3);
    QCOMPARE(previews.count(), 3);

    struct Case
    {
        int result;
        QList<bool> rendered; // slots 0 to 2 afterwards
    };
    const QList<Case> cases = {{-1, {true, true, true}}, {1, {true, false, true}}, {8, {false, false, false}}};
    for (const Case &c : cases) {
        previews.reload(camera, render);
        previews.noteSaved(c.result);
        for (int slot = 0; slot < 3; ++slot)
            QVERIFY2(previews.isRendered(slot) == c.rendered.at(slot), qPrintable(QString::number(c.result)));
    }
    QCOMPARE(previews.count(), 0); // the reset also dropped the pictures
    QCOMPARE(previews.filledCount(), 0);

    // Only the invalidated slot is drawn again.
    previews.reload(camera, render);
    renders = 0;
    previews.invalidate(2);
    previews.reload(camera, render);
    QCOMPARE(renders, 1);
}

void TestCameraViews::previewsShiftPastFailedPictures()
{
    for (int i = 0; i < 4; ++i)
        cameraAt(viewNumber(i)).appendSavedView();
    SCamera camera = cameraAt(viewNumber(42));
    QList<double> eyesRendered;
    int call = 0;
    SCameraPreviewImages previews;
    previews.reload(camera, [&]() {
        eyesRendered << camera.position().x;
        // The second record's picture fails.
        return ++call == 2 ? QImage() : picture(300, 200);
    });
    QCOMPARE(eyesRendered, (QList<double>{0, 1, 2, 3}));
    QCOMPARE(previews.count(), 3);
    QCOMPARE(previews.filledCount(), 3);
    QCOMPARE(previews.image(0).size(), QSize(128, 85)); // 128 / 1.5, the fraction dropped
    QVERIFY(previews.image(3).isNull());
    QCOMPARE(camera.position().x, 42.0); // the camera gets its placement back

    // No file: nothing rendered, nothing changed.
    SCamera::deleteSavedViews();
    SCameraPreviewImages empty;
    empty.reload(camera, [&]() {
        ++call;
        return picture(10, 10);
    });
    QCOMPARE(empty.count(), 0);
}

void TestCameraViews::menuListsPreviewsAndLoadsTheChoice()
{
    for (int i = 0; i < 3; ++i)
        cameraAt(viewNumber(i)).appendSavedView();
    SCamera scene;
    SCameraPreviewImages previews;
    SCameraPreviewMenu menu(&previews);
    int reloads = 0;
    menu.setReloadHandler([&]() {
        ++reloads;
        previews.reload(scene, []() { return picture(128, 128); });
    });
    menu.setCameraProvider([&scene]() { return &scene; });

    auto *proxy = qobject_cast<QProxyStyle *>(menu.style());
    QVERIFY(proxy);
    QCOMPARE(proxy->baseStyle()->name().toLower(), QStringLiteral("fusion"));
    QCOMPARE(menu.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &menu), 128);

    emit menu.aboutToShow();
    QCOMPARE(reloads, 1);
    QStringList texts;
    int separators = 0;
    for (QAction *action : menu.actions()) {
        if (action->isSeparator())
            ++separators;
        else
            texts << action->text();
    }
    QCOMPARE(texts, (QStringList{"1", "2", "3"}));
    QCOMPARE(separators, 3);
    QCOMPARE(menu.defaultAction()->text(), QStringLiteral("1"));

    // Rebuilt, not appended to, on the next showing.
    emit menu.aboutToShow();
    QCOMPARE(menu.actions().size(), 6);

    QAction *third = menu.actions().at(4);
    QCOMPARE(third->text(), QStringLiteral("3"));
    emit menu.triggered(third);
    QCOMPARE(scene.position().x, 2.0);
}

QTEST_MAIN(TestCameraViews)
#include "tst_cameraviews.moc"

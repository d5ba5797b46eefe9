// The camera's moves and look; saved camera views: the file in the
// per-user folder with the installation's copy as fallback, its exact
// lines, the slots a save answers, cyclic recall, delete-all, and the
// preview pictures and menu with its style; the camera settings dialog.

#include "support/TestSupport.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SCameraControlDialog.h"
#include "Visualizer/Views/SCameraPreviewImages.h"
#include "Visualizer/Views/SCameraPreviewMenu.h"
#include "Visualizer/Views/SCustomStyle.h"
#include "Visualizer/Views/SSavedCameraViews.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The eye's x is the record number, so a test can tell which view it got back from that one value.
// The look-at z of i / 3 has no exact six-decimal form unless i is a multiple of 3, which brings
// the rounding in the file into play: view 2 is written as 0.666667.
SSavedCameraView viewNumber(int i)
{
    return {{double(i), -1400.5 - i, 700.125}, {0.0, 0.0, double(i) / 3.0}, {0.0, 0.0, 1.0}};
}

// Answers "<missing>" for a file that cannot be opened, so a comparison can tell an absent file
// from one that exists and is empty. deleteAllRemovesTheFile depends on that difference.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces whatever the file held and creates its folders first, since the temporary homes start
// out empty. A failed QVERIFY leaves only this helper: the failure is recorded, but the calling
// test runs on.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Saving is a method of the camera, so a test that wants a given record in the file first needs a
// camera standing at that view.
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

// The tolerance is absolute and applies to each component, which suits coordinates in the hundreds
// that have been through a sine or a square root. A NaN in either vector makes the comparison
// false, so it cannot pass as a match.
bool near(const SVector3 &a, const SVector3 &b)
{
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.z - b.z) < 1e-9;
}

// Eye (0, -100, 50) looking at the origin, up (0, 0, 1): right is (1, 0, 0)
// and the level forward direction (0, 1, 0). The previous position is
// still the constructor's, (0, -1400, 700).
SCamera startCamera()
{
    SCamera camera;
    camera.set({0, -100, 50}, {0, 0, 0}, {0, 0, 1});
    return camera;
}

// A scenario of nodes 1 to n named "Node 1" to "Node n" whose root scene's
// camera is at startCamera's placement; designing unless told otherwise.
struct DialogScenario
{
    std::unique_ptr<S3DVisualizerScenario> scenario = std::make_unique<S3DVisualizerScenario>();

    // Nodes are added in the order of their ids, so nodes().at(2) is the node with id 3; the
    // dialog tests use that offset of one.
    explicit DialogScenario(int nodes = 5)
    {
        scenario->rootHierarchy()->createScene();
        for (int id = 1; id <= nodes; ++id) {
            auto *node = new SNode3D(id, scenario->rootHierarchy());
            node->setName(QStringLiteral("Node %1").arg(id));
            scenario->addNode(node);
        }
        // A whole camera is assigned, so the previous position and the right vector come along
        // with the placement. The scene has to be created before this, because the camera is
        // looked up through it.
        camera() = startCamera();
        // In this state the dialog offers its node list; in state 1 the list is filled but
        // disabled, as dialogListsNodesAndShowsTheTrackedOne checks.
        states()->setRunState(3);
    }
    // Uses the dialog's own lookup, so the tests set and read the very camera that the dialog
    // edits.
    SCamera &camera() { return *SCameraControlDialog::cameraOf(scenario.get()); }
    SGuiStates *states() { return scenario->guiStates(); }
};

// Finds a widget at any depth by its object name and type, and gives null if either differs. The
// callers use the result at once, so the object names in the dialog are part of what these tests
// depend on and must be changed in both places.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// The text must match exactly, including case and any shortcut mark, because text() returns the
// "&" as well. Null if the dialog has no such button.
QPushButton *button(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The order is that of the "placement" and "shown" columns: the eye's x, y and z, then those of
// the look-at point.
QList<int> positionBoxes(QWidget *dialog)
{
    QList<int> values;
    for (const char *name : {"eyeX", "eyeY", "eyeZ", "lookAtX", "lookAtY", "lookAtZ"})
        values << child<QSpinBox>(dialog, name)->value();
    return values;
}

// One menu entry drawn by the style into a picture of the entry's size,
// on a palette whose colours are easy to tell apart.
QImage drawnEntry(const QStyleOptionMenuItem &option)
{
    SCustomStyle style;
    // The picture has two rows more than the entry. They start out black, so painting beyond the
    // lower edge of the entry becomes visible; the separator test looks at the first of them.
    QImage image(option.rect.size() + QSize(0, 2), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    style.drawControl(QStyle::CE_MenuItem, &option, &painter);
    return image;
}

// An enabled, unselected entry with text and no icon; the tests then change the state, type or
// icon they are about. The white text stands out from the button colour, so a drawn "1" would show
// up in a pixel check.
QStyleOptionMenuItem entryOption(const QSize &size)
{
    QStyleOptionMenuItem option;
    option.rect = QRect(QPoint(0, 0), size);
    option.state = QStyle::State_Enabled;
    option.menuItemType = QStyleOptionMenuItem::Normal;
    option.text = QStringLiteral("1");
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Highlight, QColor(200, 10, 10));
    palette.setColor(QPalette::Dark, QColor(40, 40, 40));
    palette.setColor(QPalette::Light, QColor(230, 230, 230));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    option.palette = palette;
    return option;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration and takes the rows for a test
// from the slot of the same name with "_data" added. init() and cleanup() run around each row, not
// just around each test, so no row sees the files of the one before.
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

    void cameraMoves_data();
    void cameraMoves();
    void mouseLookTurnsTowardTheCursor();
    void styleSizesEntries();
    void styleDrawsOnlyTheIcon();
    void dialogShowsPositionsClamped_data();
    void dialogShowsPositionsClamped();
    void dialogListsNodesAndShowsTheTrackedOne();
    void dialogApplyOkCancel();
    void dialogTrackingChoices();
    void cameraSettingsNeedAScenario();

private:
    // Stands in for the user's home folder. The folder is deleted from disk when the next init()
    // replaces the pointer or the test object goes.
    std::unique_ptr<QTemporaryDir> m_home;
    // Stands in for the installation. It starts empty, so there is no fallback copy unless a test
    // writes one.
    std::unique_ptr<QTemporaryDir> m_install;
    // The environment as it was before init(), put back by cleanup().
    QByteArray m_oldHome;
    QByteArray m_oldKelioHome;
};

// Points both environment variables at new, empty folders, so saving and deleting views cannot
// touch the real files of whoever runs the tests. The variables must be set before a test asks for
// a path or saves a view.
void TestCameraViews::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_install = std::make_unique<QTemporaryDir>();
    m_oldHome = qgetenv("HOME");
    m_oldKelioHome = qgetenv("KELIO_HOME");
    qputenv("HOME", m_home->path().toUtf8());
    qputenv("KELIO_HOME", m_install->path().toUtf8());
}

// Also runs after a test that failed halfway. That is why the locale is reset here and not at the
// end of the test that changes it: a German default left behind would leak into the tests that
// follow.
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
    // Nine numbers with six decimals, and a blank after each of them, the last one included,
    // before a plain line feed. The look-at z shows rounding rather than cutting: 1/3 gives
    // 0.333333 and 2/3 gives 0.666667.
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
    // The file is full with nine views, so the oldest is dropped and the new one takes the last
    // slot. The answer therefore stays at 8 from here on, for the eleventh save as for the tenth.
    QCOMPARE(cameraAt(viewNumber(9)).appendSavedView(), 8);
    QCOMPARE(cameraAt(viewNumber(10)).appendSavedView(), 8);

    // Eleven saves leave views 2 to 10, so the line at index n holds view n + 2. Index 6 is view
    // 8, the last one saved while there was still room; indexes 7 and 8 are the two saved into a
    // full file.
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
    // Twelve views and the new one make thirteen, of which the last nine stay: views 4 to 11 and
    // then 50. The carriage returns must be gone afterwards, so the kept lines get plain line ends
    // as well.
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

// Keys count from 1 and wrap around the number of records: the record is (key - 1) modulo the
// count. Key 8 of 2 gives 7 mod 2 = 1, the second record, and key 5 of 1 gives 0. Key 0 selects
// nothing, even when there are records.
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
    // The answer says whether a view was loaded. A false one must also leave the camera where it
    // was, which the next comparison checks.
    QCOMPARE(camera.loadSavedView(key), expected >= 0);
    if (expected < 0) {
        QCOMPARE(camera.position(), before);
        return;
    }
    const SSavedCameraView want = viewNumber(expected);
    QCOMPARE(camera.position().x, want.eye.x);
    QCOMPARE(camera.position().y, want.eye.y);
    // The expected value takes the same way through six-decimal text as the saved one. For record
    // 2 that is 0.666667, which differs from 2.0 / 3.0 by more than QCOMPARE lets pass.
    QCOMPARE(camera.lookAt().z, QByteArray::number(want.lookAt.z, 'f', 6).toDouble());
    QCOMPARE(camera.upVector(), want.up);
}

// Nine numbers make a record, wherever the line ends fall. Reading stops at the first piece of
// text that is not accepted as a number and keeps the records completed before it. "nan" is
// refused although Qt's own number conversion takes it, and "1,5" is read neither as 1.5 nor as 1.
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
    // The number of records used as a key selects the last one, since (n - 1) mod n is n - 1; its
    // eye x is what the "lastEyeX" column holds. With no records the key is 0 and the load must
    // fail.
    QCOMPARE(camera.loadSavedView(records), records > 0);
    QCOMPARE(camera.position().x, records > 0 ? lastEyeX : before.x);
    // A failed load must not leave half of a record behind: the look-at point is still the
    // constructor's origin.
    if (records == 0)
        QCOMPARE(camera.lookAt(), SVector3(0, 0, 0));
}

void TestCameraViews::deleteAllRemovesTheFile()
{
    cameraAt(viewNumber(1)).appendSavedView();
    cameraAt(viewNumber(2)).appendSavedView();
    SCamera::deleteSavedViews();
    // There is no installation copy at this point, so the file can simply go; nothing would take
    // its place.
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
    // The file has to exist and be empty. Had it been removed, readFile would answer "<missing>",
    // and the next load would fall through to the installation's view 7.
    QCOMPARE(readFile(SSavedCameraViews::userFilePath()), QByteArray());
    SCamera fresh;
    QVERIFY(!fresh.loadSavedView(1));
    // Deleting affects the user's side only; the installation's file still starts with view 7.
    QCOMPARE(readFile(SSavedCameraViews::installationFilePath()).left(9), QByteArray("7.000000 "));
}

void TestCameraViews::installationCopyIsTheFallback()
{
    writeFile(SSavedCameraViews::installationFilePath(),
              SSavedCameraViews::formatRecord(viewNumber(5), true) + '\n'
                  + SSavedCameraViews::formatRecord(viewNumber(6), true) + '\n');
    QVERIFY(!QFile::exists(SSavedCameraViews::userFilePath()));
    SCamera camera;
    // Key 2 picks the second of the two installed records, view 6, although the user has no file
    // yet.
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
    // Glued together, the last number of the old line and the first of the new one would read as
    // 94.000000. That would make a single record with an up z of 94 and lose the new view, so both
    // this value and the count matter.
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
    // Three equal views are enough here: the test counts how often pictures are drawn and does not
    // look at what they show.
    for (int i = 0; i < 3; ++i)
        camera.appendSavedView();
    int renders = 0;
    // Stands in for drawing the scene. reload() calls it once for each slot that has no valid
    // picture, so the counter tells how many slots were considered out of date.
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
    // The first number is what a save answered. After -1 nothing was saved, so the pictures stay
    // valid. After 1 only that slot has new contents. After 8 the older views may have moved up by
    // one slot, so no picture can be relied on. The 8 must come last, because the checks after the
    // loop look at the state it leaves.
    const QList<Case> cases = {{-1, {true, true, true}}, {1, {true, false, true}}, {8, {false, false, false}}};
    for (const Case &c : cases) {
        // Fills the slots that the case before has invalidated, so each case starts with three
        // valid pictures.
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
    // reload() puts the camera at each saved view in turn before it asks for a picture. The
    // callback can therefore read the view being drawn from the camera itself, and the list shows
    // that the four views came in file order.
    previews.reload(camera, [&]() {
        eyesRendered << camera.position().x;
        // The second record's picture fails.
        return ++call == 2 ? QImage() : picture(300, 200);
    });
    QCOMPARE(eyesRendered, (QList<double>{0, 1, 2, 3}));
    // Four views with one failed picture leave three, without a gap: the later pictures move up,
    // so slot 3 is the one that stays empty.
    QCOMPARE(previews.count(), 3);
    QCOMPARE(previews.filledCount(), 3);
    // A picture is brought to a width of 128 with its proportions kept: 300 x 200 has a ratio of
    // 1.5, and 128 / 1.5 = 85.33 becomes 85.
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
    // The menu works on the preview store through a pointer, so the store is declared first and
    // outlives the menu.
    SCameraPreviewMenu menu(&previews);
    int reloads = 0;
    // The menu does not know how to draw a scene; it asks this handler to bring the pictures up to
    // date when it is about to show, before it builds its entries.
    menu.setReloadHandler([&]() {
        ++reloads;
        previews.reload(scene, []() { return picture(128, 128); });
    });
    menu.setCameraProvider([&scene]() { return &scene; });

    auto *style = dynamic_cast<SCustomStyle *>(menu.style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));

    // Sending the signal by hand runs the same preparation as opening the menu, without a popup
    // that would wait for the user.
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
    // Three entries and three separators, the same as after the first showing; entries left over
    // from before would make it twelve.
    QCOMPARE(menu.actions().size(), 6);

    // Entries and separators alternate, beginning with an entry, so the entries are at 0, 2 and 4.
    QAction *third = menu.actions().at(4);
    QCOMPARE(third->text(), QStringLiteral("3"));
    emit menu.triggered(third);
    // Entry "3" loads the third record, which is view number 2, into the camera that the provider
    // returned.
    QCOMPARE(scene.position().x, 2.0);
}

// ---- the camera ----

namespace {
// Names the move for a row. It goes through the data table as an int, so the rows cast it and
// cameraMoves() switches on the number.
enum Move { NewCamera, Forward, Strafe, StrafeAfterSetPosition, LevelForward, LevelUp, TiltedUp, OrbitQuarter,
            OrbitFullTurn, TurnQuarter, RestoreInitial };
} // namespace

void TestCameraViews::cameraMoves_data()
{
    QTest::addColumn<int>("move");
    // eye, look-at point, previous eye and right vector, three each.
    QTest::addColumn<QList<double>>("expected");

    const QList<double> start{0, -100, 50};
    const QList<double> constructed{0, -1400, 700};
    const QList<double> origin{0, 0, 0};
    const QList<double> right{1, 0, 0};
    QTest::newRow("new camera at its initial placement") << int(NewCamera) << constructed + origin + constructed + right;
    // The eye is sqrt(100² + 50²) = sqrt(12500) from the origin, and the test moves by just that
    // length. The eye lands on the old look-at point, and the look-at point goes the same way to
    // (0, 100, -50).
    QTest::newRow("forward moves all three components")
        << int(Forward) << origin + QList<double>{0, 100, -50} + start + right;
    QTest::newRow("strafe keeps z") << int(Strafe) << QList<double>{10, -100, 50, 10, 0, 0} + start + right;
    // The stored right vector is (1, 0, 0); from (100, 0, 50) the true
    // right would be (0, 1, 0).
    QTest::newRow("strafe after setPosition follows the old right")
        << int(StrafeAfterSetPosition) << QList<double>{110, 0, 50, 10, 0, 0, 100, 0, 50} + right;
    // A positive distance moves backward here: 10 units take the eye's y from -100 to -110, and
    // the look-at point goes along. The height stays, although the camera looks downward.
    QTest::newRow("level forward, negative back")
        << int(LevelForward) << QList<double>{0, -110, 50, 0, -10, 0} + start + right;
    // The up vector has no level part, so there is nothing to move along. The previous eye is
    // still the constructor's, in this row and the next: moving along up does not record one.
    QTest::newRow("up (0, 0, 1) pans nothing") << int(LevelUp) << start + origin + constructed + right;
    // Up (0, 3, 4) normalised is (0, 0.6, 0.8): 10 units move y by 6.
    QTest::newRow("tilted up moves its level part")
        << int(TiltedUp) << QList<double>{0, -94, 50, 0, 6, 0} + constructed + right;
    // A quarter turn about z takes (x, y) to (-y, x), so the eye goes from (0, -100) to (100, 0)
    // at the same height. The right vector follows: looking toward -x with up along z, right is
    // (0, 1, 0).
    QTest::newRow("orbit a quarter about the look-at point")
        << int(OrbitQuarter) << QList<double>{100, 0, 50} + origin + start + QList<double>{0, 1, 0};
    QTest::newRow("orbit a full turn comes back") << int(OrbitFullTurn) << start + origin + start + right;
    // From the eye, the look-at point lies at (0, 100, -50). A quarter turn makes that (-100, 0,
    // -50), which added to the eye gives (-100, -100, 0). The stored right vector and the previous
    // eye stay as they were.
    QTest::newRow("turn moves only the look-at point")
        << int(TurnQuarter) << start + QList<double>{-100, -100, 0} + constructed + right;
    // The previous eye is the one before the strafe, at the start placement, and not the strafed
    // position: restoring the placement does not record where the camera came from.
    QTest::newRow("restore after a move") << int(RestoreInitial) << constructed + origin + start + right;
}

void TestCameraViews::cameraMoves()
{
    QFETCH(int, move);
    QFETCH(QList<double>, expected);
    // Only the first row needs an untouched camera; the others begin at the start placement, whose
    // previous eye is still the constructor's.
    SCamera camera = move == NewCamera ? SCamera() : startCamera();
    switch (move) {
    case Forward: camera.moveForward(std::sqrt(12500.0)); break;
    case Strafe: camera.strafe(10); break;
    case StrafeAfterSetPosition:
        camera.setPosition({100, 0, 50});
        camera.strafe(10);
        break;
    case LevelForward: camera.moveAlongHorizontalForward(10); break;
    case LevelUp: camera.moveAlongUp(10); break;
    case TiltedUp:
        camera.set({0, -100, 50}, {0, 0, 0}, {0, 3, 4});
        camera.moveAlongUp(10);
        break;
    case OrbitQuarter: camera.rotateEye(M_PI / 2, {0, 0, 1}, camera.lookAt()); break;
    case OrbitFullTurn: camera.rotateEye(2 * M_PI, {0, 0, 1}, camera.lookAt()); break;
    case TurnQuarter: camera.turn(M_PI / 2, {0, 0, 1}); break;
    case RestoreInitial:
        camera.strafe(10);
        camera.restoreInitial();
        break;
    default: break;
    }
    // Takes three numbers of the row as a vector, starting at index i: 0 is the eye, 3 the look-at
    // point, 6 the previous eye and 9 the right vector.
    auto at = [&](int i) { return SVector3(expected[i], expected[i + 1], expected[i + 2]); };
    QVERIFY2(near(camera.position(), at(0)), "eye");
    QVERIFY2(near(camera.lookAt(), at(3)), "look-at point");
    QVERIFY2(near(camera.previousPosition(), at(6)), "previous eye");
    QVERIFY2(near(camera.rightVector(), at(9)), "right vector");
}

void TestCameraViews::mouseLookTurnsTowardTheCursor()
{
    // On the anchor, or without sensitivity: nothing, not even the derived
    // vectors, which hold a stale value here.
    SCamera still = startCamera();
    // A value that no calculation would give. If a call without effect still recomputed the
    // derived vectors, it would be overwritten and the check below would fail.
    still.setRightVector({9, 9, 9});
    QVERIFY(!still.mouseLook(100, 100, 500, 100, 100));
    QVERIFY(!still.mouseLook(100, 100, 0, 150, 100));
    QVERIFY(near(still.rightVector(), {9, 9, 9}));
    QVERIFY(near(still.lookAt(), {0, 0, 0}));

    // 50 pixels right at sensitivity 500: -0.1 radian about up, a turn to
    // the right (toward +x when looking along +y).
    SCamera right = startCamera();
    QVERIFY(right.mouseLook(100, 100, 500, 150, 100));
    QVERIFY(near(right.position(), {0, -100, 50}));
    // The level distance to the look-at point is 100, so a turn of 50 / 500 = 0.1 radian puts it
    // at 100 sin 0.1 to the right and 100 cos 0.1 ahead of the eye's y of -100. Its height does
    // not change.
    QVERIFY(near(right.lookAt(), {100 * std::sin(0.1), -100 + 100 * std::cos(0.1), 0}));
    // Unlike turn(), a mouse look brings the right vector up to date: it must again be the viewing
    // direction crossed with up, at length 1.
    QVERIFY(near(right.rightVector(), normalizedVector(crossProduct(right.lookAt() - right.position(), {0, 0, 1}))));

    // Below the anchor: the view tilts down and does not swing sideways.
    SCamera down = startCamera();
    QVERIFY(down.mouseLook(100, 100, 500, 100, 150));
    // Only the direction of the tilt is pinned down, with some room: a tilt by the full 0.1 radian
    // would take the look-at z to about -9.7.
    QVERIFY(down.lookAt().z < -5.0);
    QVERIFY(std::abs(down.lookAt().x) < 1e-9);
}

// ---- the saved-views menu style ----

void TestCameraViews::styleSizesEntries()
{
    SCustomStyle style;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOptionMenuItem option = entryOption(QSize(60, 50));
    const QSize contents(40, 20);
    // The contents of 40 x 20 enlarged by 128 in both directions. Fusion is asked for the size of
    // an entry this large, and the result is compared with what the style makes of the small
    // contents.
    const QSize enlarged(168, 148);

    // Without an icon the entry is 2 pixels lower than Fusion's; with one, as checked next, it is
    // exactly Fusion's size. A separator is 10 x 2, whatever its contents are.
    QCOMPARE(style.sizeFromContents(QStyle::CT_MenuItem, &option, contents),
             fusion->sizeFromContents(QStyle::CT_MenuItem, &option, enlarged, nullptr) - QSize(0, 2));
    option.icon = QIcon(QPixmap::fromImage(picture(128, 96)));
    QCOMPARE(style.sizeFromContents(QStyle::CT_MenuItem, &option, contents),
             fusion->sizeFromContents(QStyle::CT_MenuItem, &option, enlarged, nullptr));
    option.menuItemType = QStyleOptionMenuItem::Separator;
    QCOMPARE(style.sizeFromContents(QStyle::CT_MenuItem, &option, contents), QSize(10, 2));

    // Anything but a menu entry is Fusion's.
    QStyleOptionButton push;
    QCOMPARE(style.sizeFromContents(QStyle::CT_PushButton, &push, contents),
             fusion->sizeFromContents(QStyle::CT_PushButton, &push, contents, nullptr));
    // The element is a menu entry but the option belongs to a button. The style has to look at the
    // option's real type before it reads menu fields from it, and leave a foreign one to Fusion.
    QCOMPARE(style.sizeFromContents(QStyle::CT_MenuItem, &push, contents),
             fusion->sizeFromContents(QStyle::CT_MenuItem, &push, contents, nullptr));
}

void TestCameraViews::styleDrawsOnlyTheIcon()
{
    const QColor button(10, 20, 30);
    const QColor highlight(200, 10, 10);

    // Text only: the button colour everywhere, the "1" not drawn.
    QStyleOptionMenuItem plain = entryOption(QSize(60, 50));
    QImage image = drawnEntry(plain);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            QCOMPARE(image.pixelColor(x, y), button);

    // Under the mouse: a raised panel, filled with the highlight.
    plain.state |= QStyle::State_Selected;
    image = drawnEntry(plain);
    // The middle shows the fill. The two opposite corners belong to the panel's frame, so they
    // must have some other colour.
    QCOMPARE(image.pixelColor(30, 25), highlight);
    QVERIFY(image.pixelColor(0, 0) != highlight);
    QVERIFY(image.pixelColor(59, 49) != highlight);

    // An icon stretched to the entry less 5 pixels each side.
    QStyleOptionMenuItem pictured = entryOption(QSize(60, 50));
    const QPixmap green = QPixmap::fromImage(picture(128, 96));
    pictured.icon = QIcon(green);
    image = drawnEntry(pictured);
    // Taken from a picture made in the same way as the icon, so both colours have been through the
    // same image format.
    const QColor greenColour = picture(1, 1).pixelColor(0, 0);
    // In an entry of 60 x 50, a border of 5 leaves x from 5 to 54 and y from 5 to 44. The first
    // two points are the outermost corners of the icon; the next list has the points diagonally
    // just outside them, which show the button colour.
    for (QPoint p : {QPoint(5, 5), QPoint(54, 44), QPoint(30, 25)})
        QCOMPARE(image.pixelColor(p), greenColour);
    for (QPoint p : {QPoint(4, 4), QPoint(55, 45), QPoint(30, 2)})
        QCOMPARE(image.pixelColor(p), button);

    // Disabled: the icon's disabled pixmap.
    pictured.state &= ~QStyle::State_Enabled;
    image = drawnEntry(pictured);
    // The source picture has a single colour, so one pixel is enough to learn the disabled shade.
    // The check that it differs from the normal green keeps the last comparison from passing with
    // the wrong pixmap.
    const QColor disabled = pictured.icon.pixmap(QSize(256, 256), QIcon::Disabled).toImage().pixelColor(10, 10);
    QVERIFY(disabled != greenColour);
    QCOMPARE(image.pixelColor(30, 25), disabled);

    // A separator: a dark line over a light one, both inside its 2 pixels.
    QStyleOptionMenuItem separator = entryOption(QSize(10, 2));
    separator.menuItemType = QStyleOptionMenuItem::Separator;
    image = drawnEntry(separator);
    for (int x = 0; x < 10; ++x) {
        QCOMPARE(image.pixelColor(x, 0), QColor(40, 40, 40));
        QCOMPARE(image.pixelColor(x, 1), QColor(230, 230, 230));
        // Row 2 is the first of the extra rows below the entry, so it must still be black.
        QCOMPARE(image.pixelColor(x, 2), QColor(Qt::black));
    }

    // Tear-off handles, scrollers and foreign options draw nothing.
    SCustomStyle style;
    QImage blank(60, 50, QImage::Format_RGB32);
    blank.fill(Qt::black);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&blank);
        style.drawControl(QStyle::CE_MenuTearoff, &pictured, &painter);
        style.drawControl(QStyle::CE_MenuScroller, &pictured, &painter);
        // A bare option without any menu fields. Here the style paints nothing at all, where for
        // sizes it hands a foreign option to Fusion.
        QStyleOption foreign;
        foreign.rect = QRect(0, 0, 60, 50);
        style.drawControl(QStyle::CE_MenuItem, &foreign, &painter);
    }
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            QCOMPARE(blank.pixelColor(x, y), QColor(Qt::black));
}

// ---- the camera settings dialog ----

void TestCameraViews::dialogShowsPositionsClamped_data()
{
    QTest::addColumn<QList<double>>("placement"); // eye, then look-at point
    QTest::addColumn<QList<int>>("shown");

    // Values with no whole number to show: NaN becomes 0, and the infinities go to the ends of the
    // range. Converting such a value, or one like 1e18, straight to int is undefined in C++, so
    // the limits have to be applied before the conversion.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("truncated toward zero, clamped")
        << QList<double>{12.9, -0.7, 30500, 0, 0, 0} << QList<int>{12, 0, 30000, 0, 0, 0};
    // The limits are -30000 and 30000, and the fraction is cut off, not rounded: -29999.99 shows
    // as -29999, while -30000.5 ends at the limit.
    QTest::newRow("negative side") << QList<double>{-12.9, -30000.5, -1e300, -29999.99, 1e18, -1e18}
                                   << QList<int>{-12, -30000, -30000, -29999, 30000, -30000};
    QTest::newRow("not finite") << QList<double>{nan, inf, -inf, -nan, 2.5, -2.5}
                                << QList<int>{0, 30000, -30000, 0, 2, -2};
}

void TestCameraViews::dialogShowsPositionsClamped()
{
    QFETCH(QList<double>, placement);
    QFETCH(QList<int>, shown);
    DialogScenario open;
    open.camera().setPosition({placement[0], placement[1], placement[2]});
    open.camera().setLookAt({placement[3], placement[4], placement[5]});
    // The scenario is declared before the dialog, so it is still there when the dialog is
    // destroyed.
    SCameraControlDialog dialog(open.scenario.get());
    dialog.loadValues();
    QCOMPARE(positionBoxes(&dialog), shown);
}

void TestCameraViews::dialogListsNodesAndShowsTheTrackedOne()
{
    DialogScenario open;
    // Shown without its blanks, and still found as the tracked node.
    open.scenario->nodes().at(2)->setName(QStringLiteral("  Node 3  "));
    open.states()->setCameraSpeed(120);
    SCameraControlDialog dialog(open.scenario.get());
    auto *list = child<QComboBox>(&dialog, "trackNode");
    QStringList texts{QStringLiteral("None")};
    for (int id = 1; id <= 5; ++id)
        texts << QStringLiteral("Node %1").arg(id);

    struct Case
    {
        int runState;
        int tracked;
        bool enabled;
        const char *current;
    };
    // The list is filled in each of these states; the run state decides only whether it can be
    // used. An id without a node, such as 9, shows as "None".
    const Case cases[] = {
        {1, -1, false, "None"},   // designing: listed but not offered
        {3, 5, true, "Node 5"},
        {3, 3, true, "Node 3"},
        {5, 9, true, "None"},     // a node that no longer exists
    };
    for (const Case &c : cases) {
        open.states()->setRunState(c.runState);
        open.states()->setTrackedNode(c.tracked);
        dialog.loadValues();
        QStringList shown;
        for (int i = 0; i < list->count(); ++i)
            shown << list->itemText(i);
        // The same dialog loads its values four times, so this also shows that the list is
        // refilled and not extended.
        QCOMPARE(shown, texts);
        QCOMPARE(list->isEnabled(), c.enabled);
        QCOMPARE(list->currentText(), QLatin1String(c.current));
        QCOMPARE(child<QSpinBox>(&dialog, "cameraSpeed")->value(), 120);
        // Filling the form changes the boxes, but that must not count as a change by the user.
        QVERIFY(!button(&dialog, "Apply")->isEnabled());
    }
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Camera Settings"));
    QCOMPARE(dialog.size(), QSize(410, 290));
}

void TestCameraViews::dialogApplyOkCancel()
{
    DialogScenario open;
    // Marks the stored right vector, so that Apply shows whether it recomputes it. The real one
    // would be (1, 0, 0).
    open.camera().setRightVector({9, 9, 9});
    {
        SCameraControlDialog dialog(open.scenario.get());
        dialog.loadValues();
        QPushButton *apply = button(&dialog, "Apply");
        child<QSpinBox>(&dialog, "eyeX")->setValue(500);
        QVERIFY(apply->isEnabled());
        QVERIFY(near(open.camera().position(), {0, -100, 50})); // nothing written yet
        apply->click();
        QVERIFY(!apply->isEnabled());
        QVERIFY(near(open.camera().position(), {500, -100, 50}));
        QVERIFY(near(open.camera().lookAt(), {0, 0, 0}));
        QVERIFY(near(open.camera().upVector(), {0, 0, 1}));
        QVERIFY(near(open.camera().rightVector(), {9, 9, 9})); // derived vectors untouched

        // OK with nothing pending writes nothing: the camera moved since.
        open.camera().setPosition({7, 7, 7});
        button(&dialog, "OK")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(near(open.camera().position(), {7, 7, 7}));
    }
    {
        // OK with a pending change writes the whole form.
        SCameraControlDialog dialog(open.scenario.get());
        dialog.loadValues();
        child<QSpinBox>(&dialog, "cameraSpeed")->setValue(300);
        child<QSpinBox>(&dialog, "lookAtZ")->setValue(-4);
        button(&dialog, "OK")->click();
        QCOMPARE(open.states()->cameraSpeed(), 300);
        QVERIFY(near(open.camera().lookAt(), {0, 0, -4}));
    }
    {
        // Cancel keeps what Apply wrote and drops the rest.
        SCameraControlDialog dialog(open.scenario.get());
        dialog.loadValues();
        // The form was loaded with the eye at (7, 7, 7). Apply writes y = 11; the later z = 12 is
        // still pending when Cancel comes, so the eye ends at (7, 11, 7).
        child<QSpinBox>(&dialog, "eyeY")->setValue(11);
        button(&dialog, "Apply")->click();
        child<QSpinBox>(&dialog, "eyeZ")->setValue(12);
        button(&dialog, "Cancel")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(near(open.camera().position(), {7, 11, 7}));
    }
}

void TestCameraViews::dialogTrackingChoices()
{
    DialogScenario open;
    // Names that differ only by case are still different nodes.
    open.scenario->nodes().at(0)->setName(QStringLiteral("edge"));
    open.scenario->nodes().at(1)->setName(QStringLiteral("Edge"));
    open.states()->setTrackedNode(4);
    SCameraControlDialog dialog(open.scenario.get());
    auto *list = child<QComboBox>(&dialog, "trackNode");

    // Only another node chosen, then OK.
    dialog.loadValues();
    // findText compares with case by default, so it picks "Edge", the node with id 2. A lookup in
    // the dialog that ignored case could end up at "edge", id 1.
    list->setCurrentIndex(list->findText(QStringLiteral("Edge")));
    button(&dialog, "OK")->click();
    QCOMPARE(open.states()->trackedNode(), 2);

    // "None" applied.
    dialog.loadValues();
    // The first entry is "None", which is stored as -1.
    list->setCurrentIndex(0);
    button(&dialog, "Apply")->click();
    QCOMPARE(open.states()->trackedNode(), -1);

    // A node removed after the list was filled keeps the tracked node.
    open.states()->setTrackedNode(4);
    dialog.loadValues();
    list->setCurrentIndex(list->findText(QStringLiteral("Node 3")));
    // The list still offers "Node 3", but the scenario no longer has it. Apply finds no node for
    // the choice and must leave the tracked id at 4, neither clearing it nor storing an id that is
    // gone.
    open.scenario->removeNode(open.scenario->nodes().at(2));
    button(&dialog, "Apply")->click();
    QCOMPARE(open.states()->trackedNode(), 4);
}

void TestCameraViews::cameraSettingsNeedAScenario()
{
    // This test works with the whole application, so the empty installation folder from init()
    // gives way to the stage folder of the test support. cleanup() puts the original value back as
    // usual.
    qputenv("KELIO_HOME", KelioTest::stageDir().toUtf8());
    SVisualizerApp *app = SVisualizerApp::instance();
    // The application object is shared, so a scenario that is still open has to go first; the
    // first press needs to find none.
    KelioTest::closeAll();
    KelioTest::BoxRecorder boxes;
    int opened = 0;
    QString title;
    // Whatever modal dialog opens is read and closed.
    QTimer watcher;
    // A modal dialog holds up the call that opened it, so the test cannot close it from the next
    // line. The timer goes on firing in the dialog's own event loop and rejects it there. Message
    // boxes are not of this type and are left alone.
    connect(&watcher, &QTimer::timeout, this, [&]() {
        if (auto *dialog = qobject_cast<SCameraControlDialog *>(QApplication::activeModalWidget())) {
            ++opened;
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    watcher.start(0);

    app->slotCustomCameraPressed();
    // Without a scenario there is one error box and no dialog at all.
    QCOMPARE(opened, 0);
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Kelio"));
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("Scenario file not specified."));
    QCOMPARE(boxes.boxes().first().buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});

    KelioTest::openScenario();
    app->slotCustomCameraPressed();
    QCOMPARE(opened, 1);
    QCOMPARE(title, QStringLiteral("Camera Settings"));
    // Still the one box from the first press: with a scenario open, the dialog came up without a
    // message.
    QCOMPARE(boxes.boxes().size(), 1);
    KelioTest::closeAll();
}

// Provides main() with a QApplication, which the widgets, pixmaps and styles used here need.
QTEST_MAIN(TestCameraViews)
#include "tst_cameraviews.moc"

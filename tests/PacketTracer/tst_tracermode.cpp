/*
 * Drives one packet tracer application object through its actions, dialogs, settings file and log
 * viewer, using Qt Test on real widgets. The start-up slot builds the framework, registers and
 * activates the application and hands it two groups of push buttons; the later slots then work on
 * that same object. Actions, button states and the settings file therefore carry over from one
 * slot to the next, and slots run in the order they are declared. Tests that depend on a certain
 * state set it themselves, except the check of the initial state, which has to come before the
 * tests that switch actions on. Dialogs are replaced by injected functions, so nothing waits for a
 * user.
 */
#include "Framework/BUFApplication.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/SDataInstanceLogViewer.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "PacketTracer/STabWidgetTracer.h"
#include "PacketTracer/STracerSettings.h"
#include "support/Conditions.h"
#include "support/MainModeStandIn.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

namespace {

using MainMode = KelioTest::MainModeStandIn;

// Gives an empty array both for an empty file and for one that can't be opened, so a comparison
// with an empty result doesn't prove that the file exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content. The local QFile closes and flushes when the function returns, so
// code that opens the file next sees the bytes. A failed open is silent and shows up only in the
// caller's later comparison.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

} // namespace

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data fills
// the table for its namesake, which then runs once per row on this same object.
class TestTracerMode : public QObject
{
    Q_OBJECT

private:
    KelioTest::TemporaryHome m_home;
    MainMode *m_main = nullptr;
    SPacketTracerApp *m_app = nullptr;
    // The test keeps the same button pointers it passes to the application, so it can read the
    // effect of an operation directly from the widgets. Position in the list is the digit position
    // in enabledButtons().
    QList<QPushButton *> m_find, m_filter;

    // Returns names in the order of actionNames(), without the ten characters of "Tracer.MT.".
    // Expected lists must follow that order, because QStringList comparison is sensitive to it.
    QStringList enabledActions() const
    {
        QStringList on;
        for (const QString &name : SPacketTracerApp::actionNames()) {
            if (m_app->guiLayout()->action(name)->isEnabled())
                on << name.mid(int(qstrlen("Tracer.MT.")));
        }
        return on;
    }
    // Writes one digit per button, the find group first, then a blank, then the filter group. With
    // only the third button of both groups enabled the result is "0010000 0010000"; trimmed()
    // drops the blank left after the last group.
    QString enabledButtons() const
    {
        QString s;
        for (const auto *list : {&m_find, &m_filter}) {
            for (QPushButton *b : *list)
                s += b->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            s += QLatin1Char(' ');
        }
        return s.trimmed();
    }
    QString rcPath() const { return STracerSettings::filePath(); }

private slots:
    void initTestCase();
    void actionsFromDescription();
    void initialState();
    void enablingOperations_data();
    void enablingOperations();
    void ruleButtons_data();
    void ruleButtons();
    void widgetFactory();
    void openDialog();
    void recentFiles();
    void precisionFromFile_data();
    void precisionFromFile();
    void unreadableSettingsKeepMemory();
    void precisionDialogRewritesFile();
    void recentMenu();
    void settingsSurviveGarbage_data();
    void settingsSurviveGarbage();
    void logHighlighting_data();
    void logHighlighting();
    void logUndoAndClear();
    void saveLog();
    void destroyedViewerStopsBeingCurrent();
    void recordSelectionWithoutErrors();
};

// Qt Test calls this slot by its special name once, before the others, and skips the others if a
// check in here fails.
void TestTracerMode::initTestCase()
{
    // Set before the framework starts, so that code reading the variable during start-up already
    // finds the stage directory. The openDialog test expects its first folder below that
    // directory.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    KelioTest::BoxRecorder boxes;
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    // Registered ahead of the tracer but never activated here, so the tracer is the active
    // application in the tests that follow.
    m_main = new MainMode;
    m_main->registerApp();
    m_app = SPacketTracerApp::instance();
    // A second call must hand back the same object, since the tests keep the pointer in m_app.
    QCOMPARE(SPacketTracerApp::instance(), m_app);
    m_app->registerApp();
    framework->activateApp(m_app);
    QCOMPARE(framework->activeApp(), m_app);
    QCOMPARE(m_app->name(), QStringLiteral("PacketTracer"));
    // Besides checking the path, this guards the later tests: they overwrite and remove this file,
    // so it has to lie in the temporary home and not in the user's real one.
    QCOMPARE(rcPath(), m_home.path() + QStringLiteral("/.kelioUserDir/kelio_5_1/tracer.rc"));
    for (int i = 0; i < 7; ++i) {
        m_find << new QPushButton;
        m_filter << new QPushButton;
    }
    m_app->setRuleButtons({m_find.begin(), m_find.end()}, {m_filter.begin(), m_filter.end()});
}

// Checks one direction only: a listed name must have been built, while additional built actions
// are no failure. The four extra names are looked up separately.
void TestTracerMode::actionsFromDescription()
{
    QStringList built;
    for (QAction *a : m_app->guiLayout()->actions())
        built << a->objectName();
    for (const QString &name : SPacketTracerApp::actionNames())
        QVERIFY2(built.contains(name), qPrintable(name));
    for (const char *extra : {"Tracer.MT.FileOpen", "Tracer.MT.FileExit", "Tracer.MT.SettingsShowErrorLog",
                              "Tracer.MT.EditFilterQueue"})
        QVERIFY(built.contains(QLatin1String(extra)));
    QStringList menus;
    for (QMenu *m : m_app->guiLayout()->menus())
        menus << m->objectName();
    QVERIFY(menus.contains(QStringLiteral("Tracer.MN.RecentFiles")));
    QVERIFY(m_app->guiLayout()->action(QStringLiteral("Tracer.MT.SettingsAndSearch"))->isCheckable());
    // The enabling tests state their expectations as the disabled part of this list, so a changed
    // count means their tables need another look.
    QCOMPARE(SPacketTracerApp::actionNames().size(), 30);
}

void TestTracerMode::initialState()
{
    // Init and an activation without tabs leave the file actions off.
    QCOMPARE(enabledActions(), QStringList{QStringLiteral("NavigationFindRecord")});
    // Brings the application into the opposite state first, with the mark set and the menu items
    // enabled. The checks after activate() then prove that activation itself resets both, rather
    // than finding them untouched.
    m_app->guiLayout()->action(QStringLiteral("Tracer.MT.SettingsAndSearch"))->setChecked(true);
    m_app->enableMenuItems();
    m_app->activate();
    QCOMPARE(enabledActions(), QStringList{QStringLiteral("NavigationFindRecord")});
    QVERIFY(!m_app->guiLayout()->action(QStringLiteral("Tracer.MT.SettingsAndSearch"))->isChecked());
    QVERIFY(!m_app->guiLayout()->action(QStringLiteral("Tracer.MT.SettingsShowRelaventProtocols"))->isChecked());
}

void TestTracerMode::enablingOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("disabled"); // of the 30, after disableMenuItems then the operation
    // The four record actions are the ones modifyButton() brings back, so the tables below are
    // built by taking them out of the disabled set or putting some of them back.
    const QStringList records{QStringLiteral("NavigationFirstRecord"), QStringLiteral("NavigationLastRecord"),
                              QStringLiteral("NavigationPreviousRecord"), QStringLiteral("NavigationNextRecord")};
    QStringList all;
    // Skips the ten characters of "Tracer.MT.", giving the same short names as enabledActions().
    for (const QString &n : SPacketTracerApp::groupAActionNames())
        all << n.mid(10);
    QTest::newRow("enableMenuItems") << "enableMenuItems" << QStringList();
    // No branch in the test matches this operation, so the row checks the starting state itself:
    // the group A actions are off and the rest of the 30 are on.
    QTest::newRow("disableMenuItems") << "disableMenuItems" << all;
    QStringList afterModify = all;
    for (const QString &r : records)
        afterModify.removeAll(r);
    QTest::newRow("modifyButton") << "modifyButton" << afterModify;
    // Going to the first record leaves nothing before it. Of the four record actions, First and
    // Previous are off again and Last and Next stay on; the row for the last record is the mirror
    // image.
    QStringList first = afterModify;
    first << QStringLiteral("NavigationFirstRecord") << QStringLiteral("NavigationPreviousRecord");
    QTest::newRow("first rule without file") << "first" << first;
    QStringList last = afterModify;
    last << QStringLiteral("NavigationLastRecord") << QStringLiteral("NavigationNextRecord");
    QTest::newRow("last rule without file") << "last" << last;
    // Opening a file starts at the first record, so First and Previous are the two actions
    // expected off and the other 28 are on.
    QTest::newRow("file opened") << "opened"
                                 << QStringList{QStringLiteral("NavigationFirstRecord"), QStringLiteral("NavigationPreviousRecord")};
}

void TestTracerMode::enablingOperations()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, disabled);
    // The application keeps its state between rows, so a common starting point is needed before
    // the operation of this row is applied.
    m_app->disableMenuItems();
    if (operation == QLatin1String("enableMenuItems"))
        m_app->enableMenuItems();
    else if (operation == QLatin1String("modifyButton"))
        m_app->modifyButton();
    else if (operation == QLatin1String("first"))
        m_app->slotNavigationFirstRecord();
    else if (operation == QLatin1String("last"))
        m_app->slotNavigationLastRecord();
    else if (operation == QLatin1String("opened"))
        m_app->applyFileOpenedEnabling();
    // Built by walking actionNames(), the same order enabledActions() uses. The order of names in
    // the disabled column, or a name given twice, therefore makes no difference.
    QStringList expected;
    for (const QString &name : SPacketTracerApp::actionNames()) {
        const QString shortName = name.mid(10);
        if (!disabled.contains(shortName))
            expected << shortName;
    }
    QCOMPARE(enabledActions(), expected);
}

void TestTracerMode::ruleButtons_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("buttons"); // after enableToolButton then the operation
    QTest::newRow("enableToolButton") << "enableToolButton" << "1111111 1111111";
    // Starting from "1111111", this operation clears positions 0, 1, 3 and 4 and leaves 2, 5 and 6
    // on, in both groups alike.
    QTest::newRow("disableToolButton") << "disableToolButton" << "0010011 0010011";
    QTest::newRow("disableSearchButton") << "disableSearchButton" << "1111100 1111100";
    QTest::newRow("enableOrDisablemoveUpDown") << "enableOrDisablemoveUpDown" << "0011111 0011111";
    QTest::newRow("disableMenuItems") << "disableMenuItems" << "0000000 0000000";
    // Two operations joined by a comma run from left to right. Starting from all zeros shows which
    // buttons the second one switches on by itself: here the third, in the next row the last two.
    QTest::newRow("disable then enableMenuItems") << "disableMenuItems,enableMenuItems" << "0010000 0010000";
    QTest::newRow("disable then enableSearchButton") << "disableMenuItems,enableSearchButton" << "0000011 0000011";
}

void TestTracerMode::ruleButtons()
{
    QFETCH(QString, operation);
    QFETCH(QString, buttons);
    // Switches on all fourteen buttons, so what the previous row left behind doesn't matter.
    m_app->enableToolButton();
    for (const QString &op : operation.split(QLatin1Char(','))) {
        // The call goes by name through the meta-object, so the operations must remain slots or
        // invokable methods with exactly these names. An unknown name makes invokeMethod() return
        // false and fails the row.
        QVERIFY(QMetaObject::invokeMethod(m_app, op.toLatin1().constData()));
    }
    QCOMPARE(enabledButtons(), buttons);
}

void TestTracerMode::widgetFactory()
{
    QWidget parent;
    QWidget *tabs = m_app->fetchWidget(QStringLiteral("Tracer.WS.TabWidget"), &parent);
    QVERIFY(qobject_cast<STabWidgetTracer *>(tabs));
    // Asking again for the same name must return the existing widget, not a second one; the same
    // is checked for the log viewer below.
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Tracer.WS.TabWidget"), &parent), tabs);
    // The cast relies on the type check just above. If there is no corner widget, qobject_cast
    // passes the null on and the next check fails.
    auto *corner = qobject_cast<QPushButton *>(static_cast<QTabWidget *>(tabs)->cornerWidget(Qt::TopRightCorner));
    QVERIFY(corner);
    QCOMPARE(corner->toolTip(), QStringLiteral("Close Tab"));
    QCOMPARE(corner->statusTip(), QStringLiteral("Click to close trace file in current tab."));
    QVERIFY(corner->isFlat());
    QWidget *log = m_app->fetchWidget(QStringLiteral("Tracer.CB.TracerErrorLogViewer"), &parent);
    QVERIFY(qobject_cast<SDataInstanceLogViewer *>(log));
    QCOMPARE(m_app->fetchWidget(QStringLiteral("Tracer.CB.TracerErrorLogViewer"), &parent), log);
    QCOMPARE(log->objectName(), QStringLiteral("Tracer.CB.TracerErrorLogViewer"));
    // The factory answers null for this name just as it does for an unknown one, so callers must
    // be ready for a null result.
    QVERIFY(!m_app->fetchWidget(QStringLiteral("Tracer.CB.GraphWidget"), &parent));
    QVERIFY(!m_app->fetchWidget(QStringLiteral("Tracer.XX.Unknown"), &parent));
}

void TestTracerMode::openDialog()
{
    QString caption, folder, filter;
    // Stands in for the file dialog and records what it was asked to show. The empty string it
    // returns means that the user cancelled. It captures locals by reference, so it has to be
    // replaced before this function returns.
    SPacketTracerApp::setOpenDialog([&](QWidget *, const QString &c, const QString &f, const QString &x) {
        caption = c;
        folder = f;
        filter = x;
        return QString();
    });
    QCOMPARE(m_app->openFolder(), KelioTest::stageDir() + QStringLiteral("/scenarios/user/"));
    m_app->slotFileOpen();
    QCOMPARE(caption, QStringLiteral("Open Trace File"));
    QCOMPARE(filter, QStringLiteral("Borvale Trace Files (*.trace)"));
    QCOMPARE(folder, KelioTest::stageDir() + QStringLiteral("/scenarios/user/"));
    QCOMPARE(m_app->openFolder(), folder); // a cancelled dialog keeps the folder
    SPacketTracerApp::setOpenDialog([](QWidget *, const QString &, const QString &, const QString &) {
        return QStringLiteral("/somewhere/run.trace");
    });
    KelioTest::BoxRecorder boxes; // the chosen file does not exist: the open reports it
    m_app->slotFileOpen();
    // The remembered value is the full path of the chosen file, not its directory, and it is
    // updated even though opening the file failed.
    QCOMPARE(m_app->openFolder(), QStringLiteral("/somewhere/run.trace"));
    QCOMPARE(boxes.boxes().size(), 1);
    QCOMPARE(boxes.boxes().first().text, QStringLiteral("File /somewhere/run.trace does not exist"));
    // An empty function takes the replacement out again, so later tests don't inherit it.
    SPacketTracerApp::setOpenDialog({});
}

void TestTracerMode::recentFiles()
{
    {
        // The inner block ends this settings object before the raw file is read below. Entries
        // from earlier use are removed first, because the exact list is compared.
        STracerSettings s;
        for (const QString &p : s.recentFiles())
            s.removeRecentFile(p);
        // Six entries go into a list that holds five, newest first. After the loop it reads 6, 5,
        // 4, 3, 2, and /t/1.trace has dropped out.
        for (int i = 1; i <= 6; ++i)
            s.addRecentFile(QStringLiteral("/t/%1.trace").arg(i));
        QCOMPARE(s.recentFiles(), (QStringList{QStringLiteral("/t/6.trace"), QStringLiteral("/t/5.trace"),
                                               QStringLiteral("/t/4.trace"), QStringLiteral("/t/3.trace"),
                                               QStringLiteral("/t/2.trace")}));
        // Adding a path that is already listed moves it to the front: there is still one copy of
        // it and the size stays at five.
        s.addRecentFile(QStringLiteral("/t/4.trace"));
        QCOMPARE(s.recentFiles().first(), QStringLiteral("/t/4.trace"));
        QCOMPARE(s.recentFiles().size(), 5);
        QCOMPARE(s.recentFiles().count(QStringLiteral("/t/4.trace")), 1);
        s.setTimePrecision(3);
    }
    // The file holds the list, big-endian in the Qt 4.8 format, then the precision.
    QStringList list;
    // A value outside the valid range of 0 to 6, so the check below can't pass unless readFrom()
    // really stored a precision.
    int precision = -1;
    QFile f(rcPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    STracerSettings::readFrom(&f, &list, &precision);
    QCOMPARE(list.first(), QStringLiteral("/t/4.trace"));
    QCOMPARE(precision, 3);
    f.seek(0);
    // The first four bytes are the number of strings, here 5, highest byte first. The explicit
    // length is needed because the literal contains zero bytes.
    QCOMPARE(f.read(4), QByteArray("\0\0\0\5", 4));
}

void TestTracerMode::precisionFromFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("recent");
    // Out-of-range precisions come back as the nearest limit: 7 as 6 and -1 as 0. The recent files
    // are kept regardless.
    QTest::newRow("7 clamps to 6") << STracerSettings::serialize({QStringLiteral("/a.trace")}, 7) << 6 << 1;
    QTest::newRow("-1 clamps to 0") << STracerSettings::serialize({}, -1) << 0 << 0;
    QTest::newRow("2 stays") << STracerSettings::serialize({QStringLiteral("/a"), QStringLiteral("/b")}, 2) << 2 << 2;
    // A file without a stored precision keeps the default, so that times
    // under a second do not all read 0.
    QTest::newRow("empty file") << QByteArray() << 6 << 0;
    // The count says nine strings, but the data holds one: a length of 2 bytes, then the UTF-16
    // letter x. That makes 4 + 4 + 2 = 10 bytes. The complete string is kept, and the precision,
    // which was never reached, falls back to 6.
    QTest::newRow("count beyond data") << QByteArray("\0\0\0\x09\0\0\0\2\0x", 10) << 6 << 1;
}

void TestTracerMode::precisionFromFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, precision);
    QFETCH(int, recent);
    // The file is replaced before the settings object is created, and the values must come from
    // the new content, not from what an earlier object had loaded.
    writeAll(rcPath(), bytes);
    STracerSettings s;
    QCOMPARE(s.timePrecision(), precision);
    QCOMPARE(s.recentFiles().size(), recent);
}

// Settings loaded by one object outlive it. The short-lived object in the block reads the path and
// the precision 4 into memory; a new object bound to a path in a folder that doesn't exist must
// still report both.
void TestTracerMode::unreadableSettingsKeepMemory()
{
    writeAll(rcPath(), STracerSettings::serialize({QStringLiteral("/kept.trace")}, 4));
    { STracerSettings s; }
    // Kept so that the binding can be put back at the end; the later tests use rcPath() and need
    // the file in the temporary home again.
    const QString bound = rcPath();
    STracerSettings::bindFile(m_home.path() + QStringLiteral("/no/such/folder/tracer.rc"));
    {
        STracerSettings s;
        QCOMPARE(s.timePrecision(), 4);
        QCOMPARE(s.recentFiles(), QStringList{QStringLiteral("/kept.trace")});
    }
    STracerSettings::bindFile(bound);
}

void TestTracerMode::precisionDialogRewritesFile()
{
    writeAll(rcPath(), STracerSettings::serialize({}, 2));
    int shown = -1;
    int range[2] = {-1, -1};
    QString label;
    // Receives the current value and the permitted limits and accepts the value unchanged. The
    // captured variables are locals, so this function too must be replaced before the test
    // returns.
    SPacketTracerApp::setPrecisionDialog([&](QWidget *, const QString &, const QString &l, int value, int min, int max, bool *ok) {
        shown = value;
        label = l;
        range[0] = min;
        range[1] = max;
        *ok = true;
        return value;
    });
    QFile::remove(rcPath());
    // The temporary QFile creates the file and closes it at the end of the statement. An existing
    // empty file gives the default 6, whereas one that can't be opened would leave the values in
    // memory standing.
    QFile(rcPath()).open(QIODevice::WriteOnly); // empty: the default precision
    m_app->slotSettingsTimePrecision();
    QCOMPARE(shown, 6);
    QCOMPARE(range[0], 0);
    QCOMPARE(range[1], 6);
    QCOMPARE(label, QStringLiteral("Simulation Time Precision"));
    // The file was empty before the slot ran, so matching bytes prove that accepting the dialog
    // writes the file even if the number didn't change.
    QCOMPARE(readAll(rcPath()), STracerSettings::serialize({}, 6)); // unchanged value, file still written
    SPacketTracerApp::setPrecisionDialog([](QWidget *, const QString &, const QString &, int, int, int, bool *ok) {
        *ok = true;
        return 5;
    });
    m_app->slotSettingsTimePrecision();
    QCOMPARE(readAll(rcPath()), STracerSettings::serialize({}, 5));
    // Cancelled, yet still returning 1. The slot must go by the ok flag, so the 5 written before
    // stays in the file.
    SPacketTracerApp::setPrecisionDialog([](QWidget *, const QString &, const QString &, int, int, int, bool *ok) {
        *ok = false;
        return 1;
    });
    m_app->slotSettingsTimePrecision();
    QCOMPARE(readAll(rcPath()), STracerSettings::serialize({}, 5));
    SPacketTracerApp::setPrecisionDialog({});
}

void TestTracerMode::recentMenu()
{
    writeAll(rcPath(), STracerSettings::serialize({}, 1));
    QMenu menu;
    menu.addAction(QStringLiteral("earlier"));
    // With no recent files the menu must be left exactly as it was. The old entry and the disabled
    // state are there to show any interference.
    menu.setEnabled(false);
    m_app->updateDynamicMenu(QStringLiteral("Tracer.MN.RecentFiles"), &menu);
    QCOMPARE(menu.actions().size(), 1);
    QVERIFY(!menu.isEnabled());

    writeAll(rcPath(), STracerSettings::serialize({QStringLiteral("/x/a.trace"), QStringLiteral("/x/b.trace")}, 1));
    // Removes the earlier entry in the test itself, so that the count of two below covers just the
    // added files.
    menu.clear();
    // The entries appear under a different menu name as well, so the name doesn't decide whether
    // the list is filled in.
    m_app->updateDynamicMenu(QStringLiteral("anything"), &menu);
    QVERIFY(menu.isEnabled());
    QCOMPARE(menu.actions().size(), 2);
    QCOMPARE(menu.actions().at(1)->text(), QStringLiteral("/x/b.trace"));
    // The text is the path and the data is the position in the recent list, so the second entry
    // carries 1.
    QCOMPARE(menu.actions().at(1)->data().toInt(), 1);
}

// Explicit lengths are needed because the literals contain zero bytes.
void TestTracerMode::settingsSurviveGarbage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A count of 4294967280 strings with nothing behind it; reserving space by this number before
    // reading would be fatal.
    QTest::newRow("huge count") << QByteArray("\xff\xff\xff\xf0", 4);
    // One string that claims 2147483646 bytes, with no data following.
    QTest::newRow("huge string") << QByteArray("\0\0\0\1\x7f\xff\xff\xfe", 8);
    // Three bytes can't hold whole UTF-16 units of two bytes. The length is written as an octal
    // escape, which ends before the letter a; a hexadecimal one would swallow abc.
    QTest::newRow("odd length") << QByteArray("\0\0\0\1\0\0\0\3abc", 11);
    // Well-formed, unlike the rows above: 0xffffffff is the length Qt writes for a null string,
    // and the precision 4 follows it.
    QTest::newRow("null string") << QByteArray("\0\0\0\1\xff\xff\xff\xff\0\0\0\4", 12);
}

void TestTracerMode::settingsSurviveGarbage()
{
    QFETCH(QByteArray, bytes);
    writeAll(rcPath(), bytes);
    STracerSettings s;
    // Bounds rather than exact values: the rows contain at most one string, and the precision must
    // end up in its valid range whatever was read.
    QVERIFY(s.recentFiles().size() <= 1);
    QVERIFY(s.timePrecision() >= 0 && s.timePrecision() <= 6);
}

void TestTracerMode::logHighlighting_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colours"); // per character: b blue, k black, r red, g green, y grey, . default
    // With text before an opening brace, the character just ahead of the brace keeps the default
    // colour, what precedes it is blue and the brace is black. In "a{" nothing is left to turn
    // blue, and a brace at the very start makes the whole line black.
    QTest::newRow("opening") << "ab {" << "bb.k";
    QTest::newRow("brace first") << "{x" << "kk";
    QTest::newRow("brace second") << "a{" << ".k";
    QTest::newRow("closing alone") << "}" << ".";
    // A closing brace splits the line into black before it and grey after it, while the brace
    // itself keeps the default. That is why a lone brace gets no colour.
    QTest::newRow("closing") << "ab}cd" << "kk.yy";
    // The brace is tested ahead of the word Failure, so the nine characters before the blank are
    // blue, not red.
    QTest::newRow("brace beats failure") << "x Failure {" << "bbbbbbbbb.k";
    QTest::newRow("failure") << "a Failure" << "rrrrrrrrr";
    QTest::newRow("arrow") << "->x" << "rrr";
    // The arrow counts only at the very start of the line; one leading blank makes it an ordinary
    // black line. The same goes for the plus signs below.
    QTest::newRow("blank arrow") << " ->x" << "kkkk";
    QTest::newRow("skipped") << "++x" << "ggg";
    QTest::newRow("later plus") << "x++" << "kkk";
}

void TestTracerMode::logHighlighting()
{
    QFETCH(QString, line);
    QFETCH(QString, colours);
    SDataInstanceLogViewer viewer;
    viewer.appendMessage(line);
    const QTextBlock block = viewer.textPane()->document()->firstBlock();
    QString seen(line.size(), QLatin1Char('.'));
    // These are the formats laid over the block's layout, which is where a syntax highlighter puts
    // them; they are not part of the document's own character formats. Characters outside the
    // ranges keep the dot.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        const QColor c = range.format.foreground().color();
        // A colour outside the key shows as a question mark, so it fails the comparison instead of
        // passing for the default.
        QChar code = QLatin1Char('?');
        if (c == QColor(0, 0, 0xff))
            code = QLatin1Char('b');
        else if (c == QColor(0, 0, 0))
            code = QLatin1Char('k');
        else if (c == QColor(0xff, 0, 0))
            code = QLatin1Char('r');
        else if (c == QColor(0, 100, 0))
            code = QLatin1Char('g');
        else if (c == QColor(0xa0, 0xa0, 0xa4))
            code = QLatin1Char('y');
        for (int i = range.start; i < range.start + range.length; ++i)
            seen[i] = code;
    }
    QCOMPARE(seen, colours);
}

void TestTracerMode::logUndoAndClear()
{
    SDataInstanceLogViewer viewer;
    viewer.undoLastMessage(); // nothing to take back
    viewer.appendMessage(QStringLiteral("one"));
    viewer.appendMessage(QStringLiteral("two"));
    viewer.undoLastMessage();
    QCOMPARE(viewer.textPane()->toPlainText(), QStringLiteral("one"));
    viewer.undoLastMessage();
    QCOMPARE(viewer.textPane()->toPlainText(), QString());
    viewer.appendMessage(QStringLiteral("three"));
    viewer.setErrorsReported(true);
    viewer.clearMessages();
    // Clearing also forgets the message that could be taken back, so "three" must not return. The
    // error flag, on the other hand, survives clearing.
    viewer.undoLastMessage();
    QCOMPARE(viewer.textPane()->toPlainText(), QString());
    QVERIFY(viewer.errorsReported());
    QCOMPARE(viewer.sizeHint(), QSize(250, 180));
    QCOMPARE(viewer.saveButton()->text(), QStringLiteral("Save Log"));
    QCOMPARE(viewer.saveButton()->statusTip(), QStringLiteral("Click to save the parse log."));
    // An icon without an image would give an empty pixmap, so the size also proves that the image
    // was found.
    QCOMPARE(viewer.saveButton()->icon().pixmap(22, 22).size(), QSize(22, 22));
}

void TestTracerMode::saveLog()
{
    QTemporaryDir dir;
    SDataInstanceLogViewer viewer;
    const QString path = dir.filePath(QStringLiteral("parse.log"));
    // The return value carries the proof here, as readAll() gives an empty array for a missing
    // file too.
    QVERIFY(viewer.saveLogTo(path));
    QCOMPARE(readAll(path), QByteArray());
    viewer.appendMessage(QStringLiteral("  ipv4 (ipv4) {"));
    viewer.appendMessage(QString::fromUtf8("->    caf\xc3\xa9 :: Failure"));
    QVERIFY(viewer.saveLogTo(path));
    // Lines are joined by a single newline with none at the end, leading blanks are kept, and the
    // accented letter is written as its two UTF-8 bytes.
    QCOMPARE(readAll(path), QByteArray("  ipv4 (ipv4) {\n->    caf\xc3\xa9 :: Failure"));

    // A path that is a folder, and one in a missing folder: a reason each.
    QString why;
    QVERIFY(!viewer.saveLogTo(dir.path(), &why));
    QVERIFY(!why.isEmpty());
    // Without this, the reason left by the previous failure would satisfy the next check.
    why.clear();
    QVERIFY(!viewer.saveLogTo(dir.filePath(QStringLiteral("missing/parse.log")), &why));
    QVERIFY(!why.isEmpty());

    // A disk that takes no more bytes, whatever the user's rights: a
    // reason, and the old file intact.
    const QString old = dir.filePath(QStringLiteral("old.log"));
    writeAll(old, "old");
    why.clear();
    // Starts as the opposite of the expected result, so only the call itself can make the check
    // below pass.
    bool saved = true;
    {
        // Ends with the block, so the comparisons below run under normal conditions again.
        KelioTest::FullDisk full;
        saved = viewer.saveLogTo(old, &why);
    }
    QVERIFY(!saved);
    QVERIFY(!why.isEmpty());
    // Saving must therefore not truncate the target before the new content is completely written.
    QCOMPARE(readAll(old), QByteArray("old"));
}

// Creating a viewer makes it the current consumer. Destroying it resets the pointer to null and
// doesn't bring back an earlier consumer.
void TestTracerMode::destroyedViewerStopsBeingCurrent()
{
    SDataInstanceLogConsumer *before = SDataInstanceLogConsumer::current();
    {
        SDataInstanceLogViewer viewer;
        // The comparison needs equal types, and the conversion to the base class also adjusts the
        // address if that base isn't the first one.
        QCOMPARE(SDataInstanceLogConsumer::current(), static_cast<SDataInstanceLogConsumer *>(&viewer));
    }
    QVERIFY(SDataInstanceLogConsumer::current() != before || before == nullptr);
    QCOMPARE(SDataInstanceLogConsumer::current(), nullptr);
}

void TestTracerMode::recordSelectionWithoutErrors()
{
    SDataInstanceLogViewer viewer;
    viewer.appendMessage(QStringLiteral("stale"));
    viewer.setErrorsReported(true);
    // The application is not given the viewer; the message arrives because the viewer became the
    // current consumer on construction. Selecting a record replaces the old text and resets the
    // error flag, which clearing alone doesn't do.
    m_app->slotRecordSelected(0);
    QCOMPARE(viewer.textPane()->toPlainText(), QStringLiteral("-----No errors-----"));
    QVERIFY(!viewer.errorsReported());
}

// Supplies main() and creates the application object before the test object, as widgets need it.
// The include after it brings in the meta-object code, which is necessary because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestTracerMode)
#include "tst_tracermode.moc"

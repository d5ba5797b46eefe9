// The framework's about box and the manager's details dialog, over the
// process-wide version table.

#include "support/TestSupport.h"

#include "Framework/BUFAboutBox.h"
#include "Framework/BUFUIFramework.h"
#include "Framework/BUFVersionInfo.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SAboutDetailsDialog.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Runs the check on the next modal window once it is up, then closes it.
void onModal(std::function<void(QWidget *)> check)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        check(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    timer->start();
}

QStringList rows(const QTreeWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
    return out;
}

} // namespace

class TestAboutBoxes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowsKeepTheirOrder();
    void frameworkBoxListsEveryMode();
    // Before versionTable, which empties the table for good.
    void buildNumberComesFromTheBuild();
    void versionTable_data();
    void versionTable();
    void guiBuildDate();
    void oneDetailsDialog();
    void modesNotOpenedAreListed();

private:
    KelioTest::TemporaryHome m_home;
};

void TestAboutBoxes::initTestCase()
{
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    QVERIFY(KelioTest::startVisualizer());
}

// No column sorts the list: rows stay as added, even against the alphabet.
void TestAboutBoxes::rowsKeepTheirOrder()
{
    BUFAboutBox box;
    box.addApplication(QStringLiteral("Zeta"), QStringLiteral("2"));
    box.addApplication(QStringLiteral("Alpha"), QStringLiteral("10"));
    box.addApplication(QStringLiteral("Mid"), QStringLiteral("1"));
    QCOMPARE(rows(box.applicationList()), (QStringList{"Zeta=2", "Alpha=10", "Mid=1"}));
    QCOMPARE(box.applicationList()->headerItem()->text(0), QStringLiteral("Component Name"));
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QVERIFY(!box.applicationList()->isSortingEnabled());
}

void TestAboutBoxes::frameworkBoxListsEveryMode()
{
    QStringList shown;
    onModal([&shown](QWidget *modal) {
        if (auto *box = qobject_cast<BUFAboutBox *>(modal))
            shown = rows(box->applicationList());
    });
    BUFUIFramework::instance()->aboutBox();
    QVERIFY(shown.size() >= 3);
    QCOMPARE(shown.first(), QStringLiteral("Borvale UI Framework=1.0.20"));
    // The manager registers first, then the modes it opened at start.
    QVERIFY2(shown.at(1).startsWith(QStringLiteral("Manager=")), qPrintable(shown.join(QLatin1Char(','))));
}

void TestAboutBoxes::versionTable_data()
{
    QTest::addColumn<QStringList>("entries"); // key=value pairs put in the table
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("lookedUpBuild");
    QTest::newRow("empty table") << QStringList() << "5.1" << "Unknown" << "Unknown" << "Not found";
    QTest::newRow("values trimmed") << QStringList{"Version= 6.0 ", "Build=\t1234\n", "Date=2026-12-18:0315"}
                                    << "6.0" << "1234" << "2026-12-18:0315" << "1234";
    QTest::newRow("partial") << QStringList{"Build=77"} << "5.1" << "77" << "Unknown" << "77";
}

void TestAboutBoxes::versionTable()
{
    QFETCH(QStringList, entries);
    BUFVersionInfo::clear();
    for (const QString &entry : entries)
        BUFVersionInfo::setValue(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    SAboutDetailsDialog dialog;
    dialog.fillDetails();
    QTEST(dialog.versionText->text(), "version");
    QTEST(dialog.buildNumberText->text(), "build");
    QTEST(dialog.buildDateText->text(), "date");
    QTEST(versionInfoValue(QStringLiteral("Build")), "lookedUpBuild");
    QCOMPARE(versionInfoValue(QStringLiteral("NoSuchKey")), QStringLiteral("Not found"));
}

// The build's texts "Wed -D10/09/2013" and "07:12 -DPM" mean 19:12 on the
// ninth of October 2013, in the date row and in the rights notice's year.
void TestAboutBoxes::guiBuildDate()
{
    QCOMPARE(BUFVersionInfo::parseGuiBuildDate(QStringLiteral("Wed -D10/09/2013"), QStringLiteral("07:12 -DPM")),
             QDateTime(QDate(2013, 10, 9), QTime(19, 12)));
    QVERIFY(!BUFVersionInfo::parseGuiBuildDate(QStringLiteral("garbage"), QString()).isValid());
    // The build's own texts parse.
    QVERIFY(BUFVersionInfo::guiBuildDate().isValid());

    BUFVersionInfo::setGuiBuildTexts(QStringLiteral("Wed -D10/09/2013"), QStringLiteral("07:12 -DPM"));
    const QByteArray home = qgetenv("KELIO_HOME");
    qputenv("KELIO_HOME", "/opt/kelio/home");
    SAboutDetailsDialog dialog;
    qputenv("KELIO_HOME", home);
    dialog.fillDetails();
    QCOMPARE(dialog.guiBuildDateText->text(), QStringLiteral("Oct 9 2013, 19:12:00"));
    QVERIFY(dialog.copyrightText->text().contains(QStringLiteral("2013")));
    QVERIFY(dialog.copyrightText->text().contains(QStringLiteral("Kelio")));
    QCOMPARE(dialog.homeLabel->text(), QStringLiteral("KELIO_HOME:"));
    QCOMPARE(dialog.homeText->text(), QStringLiteral("/opt/kelio/home"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    QCOMPARE(dialog.pushButton->text(), QStringLiteral("Close"));

    // Every text shows whole once the dialog is up.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const QLabel *label : {dialog.versionText, dialog.buildNumberText, dialog.buildDateText,
                                dialog.guiBuildDateText, dialog.homeText})
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
}

// A second request from inside the dialog's loop finds the open one; once
// closed, the dialog is released and the next request makes a new one.
void TestAboutBoxes::oneDetailsDialog()
{
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    QVERIFY(manager);
    int dialogs = -1;
    bool found = false;
    QPointer<SAboutDetailsDialog> seen;
    onModal([&](QWidget *modal) {
        seen = qobject_cast<SAboutDetailsDialog *>(modal);
        found = seen;
        manager->slotAbout();
        dialogs = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            dialogs += qobject_cast<SAboutDetailsDialog *>(w) != nullptr;
        QCOMPARE(manager->aboutDialog(), seen.data());
    });
    manager->slotAbout();
    QVERIFY(found);
    QCOMPARE(dialogs, 1);
    QTRY_VERIFY(!seen);
    QVERIFY(!manager->aboutDialog());
}

void TestAboutBoxes::modesNotOpenedAreListed()
{
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    const auto shown = [manager] {
        QStringList rowsShown;
        onModal([&rowsShown](QWidget *modal) {
            if (auto *box = qobject_cast<BUFAboutBox *>(modal))
                rowsShown = rows(box->applicationList());
        });
        manager->slotAboutBorvaleIDE();
        return rowsShown;
    };
    const QStringList modes{"Designer and Animator=5.1", "Statistics Analyzer=5.1", "Packet Tracer=5.1",
                            "Code Viewer=5.1"};
    const QStringList before = shown();
    for (const QString &mode : modes)
        QVERIFY2(before.count(mode) == 1, qPrintable(before.join(QLatin1Char(','))));
    // Opening one moves it among the registered modes, still once.
    manager->slotOpenAnalyzer();
    const QStringList after = shown();
    QCOMPARE(after.size(), before.size());
    for (const QString &mode : modes)
        QVERIFY2(after.count(mode) == 1, qPrintable(after.join(QLatin1Char(','))));
}

// The build supplies its number (the revision it was built from); only a
// build outside a repository has none.
void TestAboutBoxes::buildNumberComesFromTheBuild()
{
    if (QStringLiteral(KELIO_TEST_BUILD_NUMBER).isEmpty())
        QSKIP("built outside a repository");
    SAboutDetailsDialog dialog;
    dialog.fillDetails();
    QCOMPARE(dialog.buildNumberText->text(), QStringLiteral(KELIO_TEST_BUILD_NUMBER));
}

QTEST_MAIN(TestAboutBoxes)
#include "tst_aboutboxes.moc"

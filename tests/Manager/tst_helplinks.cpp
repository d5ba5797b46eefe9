/*
 * Drives the application's help features: the documents named in a help menu settings file, the
 * web pages, the dynamic menus, the help viewer's search and filters, and the shortcuts dialog.
 * Each test gets a fresh temporary installation and manager, writes documents and settings into
 * it, calls the manager's slots, and then checks what was handed to the desktop and which message
 * boxes came up. A recording opener takes the place of the desktop, and its answer can be switched
 * to failure. The help viewer belongs to the whole process and outlives single tests, so the order
 * in which the tests are declared matters.
 */
#include "support/TestSupport.h"

#include "Framework/BUFUrlOpener.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/StartUp.h"

#include <QAction>
#include <QCompleter>
#include <QDialog>
#include <QHelpEngine>
#include <QHelpFilterEngine>
#include <QHelpIndexModel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// The page the manager is expected to fall back to when a requested document is not in the
// settings or not in the folder.
const char *const kProductPage = "https://www.kelio-networks.example/products/download";

// Every address handed to the desktop, with whether the wait cursor was up.
struct Opened
{
    QUrl url;
    bool waitCursor = false;
};
} // namespace

// Qt Test runs the private slots in the order of their declaration and takes the rows for a test
// from the slot of the same name ending in _data. The init and cleanup slots run around every row,
// not just around every test, so rows share nothing but the process-wide state.
class TestHelpLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void readSettings_data();
    void readSettings();
    void fixedDocuments_data();
    void fixedDocuments();
    void guidesReloadReleaseNotesDoNot();
    void protocolModelMenu();
    void openingFailures_data();
    void openingFailures();
    void webHelpAndFolder();
    void batchModeReachesNothing();
    void searchAndFilter();
    void completerOnlyWithDatabase();
    void oneShortcutsDialog();

private:
    void writeIni(const QString &text);
    void addDocument(const QString &relative);
    QString documentUrl(const QString &relative) const;

    // Lives for the whole run, while the installation, the manager and the box recorder below are
    // replaced for every test row.
    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    std::unique_ptr<QTemporaryDir> m_installation;
    std::unique_ptr<BorvaleManagerApp> m_manager;
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QList<Opened> m_opened;
    // What the recording opener reports back to the manager; false plays a desktop that has no
    // program for the address.
    bool m_openResult = true;
};

// The opener is installed once and writes into members of this object, so it must be taken out
// again before the object goes. It notes the address before returning m_openResult, which is why
// failed attempts are counted too. The override cursor is null when none is set, hence the test
// before its shape is read.
void TestHelpLinks::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    BUFUrlOpener::setOpener([this](const QUrl &url) {
        const QCursor *cursor = QApplication::overrideCursor();
        m_opened.append({url, cursor && cursor->shape() == Qt::WaitCursor});
        return m_openResult;
    });
}

// Removes the opener because it captures this object. The help viewer is a widget and has to be
// destroyed while the application object still exists; if no test created it, the pointer is null
// and the delete does nothing.
void TestHelpLinks::cleanupTestCase()
{
    BUFUrlOpener::setOpener({});
    delete BHCAdvancedHelpDialog::existingInstance();
}

// The environment variable is set before the manager is constructed, so the manager never starts
// with the previous row's folder or with the staged one that some tests switch to. The list, the
// opener's answer and the batch switch are reset here as well, since a failed check leaves a test
// early and skips any restoring at its end.
void TestHelpLinks::init()
{
    m_installation = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir().mkpath(m_installation->path() + QStringLiteral("/gui/settings")));
    QVERIFY(QDir().mkpath(m_installation->path() + QStringLiteral("/documentation")));
    qputenv("KELIO_HOME", QFile::encodeName(m_installation->path()));
    m_manager = std::make_unique<BorvaleManagerApp>();
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    m_opened.clear();
    m_openResult = true;
    kelioSwitches().batch = false;
}

// The manager is destroyed before the installation folder it works with is removed. The last check
// holds for every test: whoever raised the wait cursor must have restored it, also when the
// opening failed.
void TestHelpLinks::cleanup()
{
    m_manager.reset();
    m_boxes.reset();
    m_installation.reset();
    QVERIFY(!QApplication::overrideCursor());
}

// Truncating lets a test replace its settings halfway through without remains of the older text.
// The file is flushed and closed when it goes out of scope, so the manager reads complete settings
// as soon as this returns.
void TestHelpLinks::writeIni(const QString &text)
{
    QFile file(m_installation->path() + QStringLiteral("/gui/settings/helpmenu.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Creates the parent folders first, so a relative path such as guides/ug.pdf works. The content is
// of no interest; the file just has to exist.
void TestHelpLinks::addDocument(const QString &relative)
{
    const QString path = m_installation->path() + QStringLiteral("/documentation/") + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("document\n");
}

QString TestHelpLinks::documentUrl(const QString &relative) const
{
    return QUrl::fromLocalFile(m_installation->path() + QStringLiteral("/documentation/") + relative).toString();
}

// Expected entries are in the order of the map's keys, which compares character codes: capitals
// come before the underscore, and the underscore before small letters. So "Wireless" stands ahead
// of "_release_notes". The fixed documents get an underscore in front of their settings key.
void TestHelpLinks::readSettings_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("fixed documents") << "usersguide=ug.pdf\ntrd_usersguide=trd.pdf\nportfolio=missing.pdf\n"
                                     << QStringList{"_trd_usersguide=trd.pdf", "_usersguide=ug.pdf"};
    QTest::newRow("backslashes name folders")
        << "usersguide=\"guides\\\\ug.pdf\"\n" << QStringList{"_usersguide=guides\\ug.pdf"};
    QTest::newRow("models, later name wins, missing dropped")
        << "[model]\nsize=4\n1\\name=Wireless\n1\\file=w1.pdf\n2\\name=Wireless\n2\\file=w2.pdf\n"
           "3\\name=Gone\n3\\file=gone.pdf\n4\\name=_release_notes\n4\\file=notes.txt\n"
        << QStringList{"Wireless=w2.pdf", "_release_notes=notes.txt"};
    // Nothing outside the documentation folder enters the map.
    QTest::newRow("escapes dropped")
        << "usersguide=../gui/settings/helpmenu.ini\nportfolio=/etc/hostname\n[model]\nsize=2\n"
           "1\\name=Up\n1\\file=guides/../../gui/settings/helpmenu.ini\n2\\name=Folder\n2\\file=guides\n"
        << QStringList();
    // A null string means that no settings file is written at all, which is different from writing
    // an empty one.
    QTest::newRow("no file") << QString() << QStringList();
}

void TestHelpLinks::readSettings()
{
    QFETCH(QString, ini);
    QFETCH(QStringList, expected);
    // The guides folder exists because of its ug.pdf, and the settings file exists once written.
    // The entries naming them in the escapes row are therefore dropped for what they are and where
    // they lie, not because nothing is there.
    for (const char *name : {"ug.pdf", "trd.pdf", "w1.pdf", "w2.pdf", "notes.txt", "guides/ug.pdf"})
        addDocument(QLatin1String(name));
    if (!ini.isNull())
        writeIni(ini);
    const QMap<QString, QString> documents = BorvaleManagerApp::readHelpMenuSettings(m_installation->path());
    QStringList actual;
    for (auto it = documents.cbegin(); it != documents.cend(); ++it)
        actual << it.key() + u'=' + it.value();
    QCOMPARE(actual, expected);
}

// This runs before init creates the row's installation, so the full path is not known yet. The
// "doc:" mark stands for it and is resolved in the test.
void TestHelpLinks::fixedDocuments_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("opened");

    const QString all = QStringLiteral("usersguide=ug.pdf\ntrd_usersguide=trd.pdf\nportfolio=pf.pdf\n");
    QTest::newRow("user guide") << "slotBorvaleUserGuide" << all << "doc:ug.pdf";
    QTest::newRow("trd guide") << "slotTRDUserGuide" << all << "doc:trd.pdf";
    QTest::newRow("portfolio") << "slotPortfolio" << all << "doc:pf.pdf";
    // A document the folder lacks leads to the product page, no message.
    QTest::newRow("guide missing") << "slotBorvaleUserGuide" << "usersguide=gone.pdf\n" << kProductPage;
    QTest::newRow("no settings") << "slotPortfolio" << QString() << kProductPage;
    // The release notes use the map as last loaded: none yet.
    QTest::newRow("release notes before a load")
        << "slotReleaseNotes" << "[model]\nsize=1\n1\\name=_release_notes\n1\\file=notes.txt\n" << kProductPage;
    QTest::newRow("faq") << "slotFAQ" << QString() << "https://support.kelio-networks.example/knowledge-base";
    QTest::newRow("model library page") << "slotVisitModelLibraryPage" << QString()
                                        << "https://www.kelio-networks.example/products/model-libraries";
}

void TestHelpLinks::fixedDocuments()
{
    QFETCH(QString, slot);
    QFETCH(QString, ini);
    QFETCH(QString, opened);
    for (const char *name : {"ug.pdf", "trd.pdf", "pf.pdf", "notes.txt"})
        addDocument(QLatin1String(name));
    if (!ini.isNull())
        writeIni(ini);
    // Calling by name fails if the manager has no such slot. Within one thread the call is direct,
    // so the opener has already recorded the result on the next line.
    QVERIFY(QMetaObject::invokeMethod(m_manager.get(), slot.toLatin1().constData()));
    QCOMPARE(m_opened.size(), 1);
    // Cuts off the four characters of the mark: "doc:ug.pdf" becomes "ug.pdf" and then the file
    // address inside this row's documentation folder.
    if (opened.startsWith(QLatin1String("doc:")))
        opened = documentUrl(opened.mid(4));
    QCOMPARE(m_opened.first().url.toString(), opened);
    QVERIFY(m_opened.first().waitCursor);
    QVERIFY(m_boxes->boxes().isEmpty());
}

void TestHelpLinks::guidesReloadReleaseNotesDoNot()
{
    for (const char *name : {"ug1.pdf", "ug2.pdf", "notes1.txt", "notes2.txt"})
        addDocument(QLatin1String(name));
    writeIni(QStringLiteral("usersguide=ug1.pdf\n[model]\nsize=1\n1\\name=_release_notes\n1\\file=notes1.txt\n"));
    QMenu menu;
    // Updating the help menu adds no entries, but it loads the settings, which makes notes1.txt
    // the known release notes.
    m_manager->updateDynamicMenu(QStringLiteral("MAN.MN.HelpMenu"), &menu);
    QVERIFY(menu.actions().isEmpty());
    // The names have the same length as before, so the extra newline at the end makes the new file
    // differ in size too, even if both are written within the same time stamp.
    writeIni(QStringLiteral("usersguide=ug2.pdf\n[model]\nsize=1\n1\\name=_release_notes\n1\\file=notes2.txt\n\n"));

    // The first call still uses the loaded map and opens notes1.txt, although the file now names
    // notes2.txt. The user guide reads the settings again and opens ug2.pdf, and that reload is
    // what lets the last call find notes2.txt.
    m_manager->slotReleaseNotes();
    m_manager->slotBorvaleUserGuide();
    m_manager->slotReleaseNotes();
    QCOMPARE(m_opened.size(), 3);
    QCOMPARE(m_opened.at(0).url.toString(), documentUrl("notes1.txt"));
    QCOMPARE(m_opened.at(1).url.toString(), documentUrl("ug2.pdf"));
    QCOMPARE(m_opened.at(2).url.toString(), documentUrl("notes2.txt"));
}

void TestHelpLinks::protocolModelMenu()
{
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf", "n.txt"})
        addDocument(QLatin1String(name));
    writeIni(QStringLiteral("[model]\nsize=4\n1\\name=wireless\n1\\file=a.pdf\n2\\name=Satellite\n2\\file=b.pdf\n"
                            "3\\name=Zigbee\n3\\file=c.pdf\n4\\name=_release_notes\n4\\file=n.txt\n"));
    QMenu menu;
    m_manager->updateDynamicMenu(QStringLiteral("MAN.MT.ProtocolModelLibs"), &menu);
    QStringList texts;
    QStringList tips;
    for (QAction *action : menu.actions()) {
        texts << action->text();
        tips << action->statusTip();
    }
    // Capitals sort before small letters; the hidden entry is not shown.
    QCOMPARE(texts, QStringList({"Satellite", "Zigbee", "wireless"}));
    // The blank at the end belongs to the expected text.
    QCOMPARE(tips.first(), QStringLiteral("Open Satellite Protocol Model Library "));

    // Four choices lead to two openings. Zigbee opens its document and the unknown name falls back
    // to the product page, while the empty name and the foreign menu are ignored.
    m_manager->processDynamicMenuChoice(QStringLiteral("MAN.MT.ProtocolModelLibs"), 0, QStringLiteral("Zigbee"));
    m_manager->processDynamicMenuChoice(QStringLiteral("MAN.MT.ProtocolModelLibs"), 0, QStringLiteral("Unknown"));
    m_manager->processDynamicMenuChoice(QStringLiteral("MAN.MT.ProtocolModelLibs"), 0, QString());
    m_manager->processDynamicMenuChoice(QStringLiteral("MAN.MN.Other"), 0, QStringLiteral("Zigbee"));
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened.at(0).url.toString(), documentUrl("c.pdf"));
    QCOMPARE(m_opened.at(1).url.toString(), QLatin1String(kProductPage));
    // Opening the menu also made the release notes known.
    m_manager->slotReleaseNotes();
    QCOMPARE(m_opened.last().url.toString(), documentUrl("n.txt"));
}

// The %D in a text stands for the documentation folder, whose path differs from row to row. The
// value "model" is not a slot; it makes the test choose a menu entry instead.
void TestHelpLinks::openingFailures_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("text");

    // Each failure says what failed: the desktop has no program for it.
    const QString pdf = QStringLiteral("\nNo program to open PDF documents is installed.");
    const QString web = QStringLiteral("\nNo program to open web pages is installed.");
    QTest::newRow("guide") << "slotBorvaleUserGuide" << "Cannot open help file." + pdf;
    QTest::newRow("release notes") << "slotReleaseNotes" << "Cannot open help file." + pdf;
    QTest::newRow("model library") << "model" << "Cannot open Protocol Model Library documentation ." + pdf;
    QTest::newRow("faq") << "slotFAQ" << "Cannot open online documentation website." + web;
    QTest::newRow("product page") << "slotVisitProductPage" << "Cannot open online documentation website." + web;
    QTest::newRow("model library page") << "slotVisitModelLibraryPage"
                                        << "Cannot open online model library webpage." + web;
    // The page exists: not "not found".
    QTest::newRow("web help") << "slotLaunchWebHelp"
                              << "Cannot open %D/webhelp/index.html.\nNo program to open HTML documents is installed.";
    QTest::newRow("documentation folder")
        << "slotDocumentationFolder" << "Cannot open %D.\nNo program to open folders is installed.";
}

void TestHelpLinks::openingFailures()
{
    QFETCH(QString, slot);
    QFETCH(QString, text);
    text.replace(QLatin1String("%D"), m_installation->path() + QStringLiteral("/documentation"));
    addDocument(QStringLiteral("ug.pdf"));
    addDocument(QStringLiteral("webhelp/index.html"));
    writeIni(QStringLiteral("usersguide=ug.pdf\n[model]\nsize=2\n1\\name=Lib\n1\\file=ug.pdf\n"
                            "2\\name=_release_notes\n2\\file=ug.pdf\n"));
    // Loading the menu makes the release notes known. Without it their row would go to the product
    // page and bring up the message for web pages instead.
    QMenu menu;
    m_manager->updateDynamicMenu(QStringLiteral("MAN.MT.ProtocolModelLibs"), &menu);
    m_openResult = false;
    if (slot == QLatin1String("model"))
        m_manager->processDynamicMenuChoice(QStringLiteral("MAN.MT.ProtocolModelLibs"), 0, QStringLiteral("Lib"));
    else
        QVERIFY(QMetaObject::invokeMethod(m_manager.get(), slot.toLatin1().constData()));
    // One attempt only: when the desktop refuses a document that exists, the manager reports it
    // and does not go on to the product page.
    QCOMPARE(m_opened.size(), 1);
    if (text.isEmpty()) {
        QVERIFY(m_boxes->boxes().isEmpty());
        return;
    }
    QCOMPARE(m_boxes->boxes().size(), 1);
    const KelioTest::ShownBox &box = m_boxes->boxes().first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Kelio"));
    QCOMPARE(box.text, text);
    QCOMPARE(box.buttons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
}

void TestHelpLinks::webHelpAndFolder()
{
    // No web help folder: the warning, and nothing opened.
    m_manager->slotLaunchWebHelp();
    QVERIFY(m_opened.isEmpty());
    QCOMPARE(m_boxes->boxes().size(), 1);

    // The folder is spelled with capitals here and in small letters in the failure test, so both
    // spellings have to be found, also on file systems that tell them apart.
    addDocument(QStringLiteral("WebHelp/index.html"));
    m_manager->slotLaunchWebHelp();
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().url.toString(), documentUrl("WebHelp/index.html"));
    m_manager->slotDocumentationFolder();
    QCOMPARE(m_opened.last().url,
             QUrl::fromLocalFile(m_installation->path() + QStringLiteral("/documentation")));
    // Still the one box from the first call; the two successful openings added no message.
    QCOMPARE(m_boxes->boxes().size(), 1);
}

void TestHelpLinks::batchModeReachesNothing()
{
    // Runs before anything else creates the help viewer.
    QVERIFY(!BHCAdvancedHelpDialog::existingInstance());
    // A database folder with a file in it is laid out, so that the batch switch, and not a missing
    // folder, is what keeps the viewer from being created.
    const QString database = m_installation->path() + QStringLiteral("/documentation/HelpResource/Database");
    QVERIFY(QDir().mkpath(database));
    addDocument(QStringLiteral("HelpResource/Database/placeholder"));
    kelioSwitches().batch = true;
    m_manager->searchField()->setText(QStringLiteral("MAC-PROTOCOL"));
    m_manager->slotSearchTextInManual();
    m_manager->slotSearchFilterChanged();
    m_manager->searchFilterMenu()->actions().first()->trigger();
    QVERIFY(!BHCAdvancedHelpDialog::existingInstance());
    kelioSwitches().batch = false;
}

// Follows one viewer through all its uses. The pointer is kept across several calls to close, so
// closing must hide the viewer and not destroy it. Text from the search field shows it non-modal,
// while a request that comes with a page shows it modal.
void TestHelpLinks::searchAndFilter()
{
    // The staged installation's help collection.
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    QVERIFY(BorvaleManagerApp::isHelpDatabasePresent());
    QLineEdit *field = m_manager->searchField();
    QCOMPARE(field->toolTip(), QStringLiteral("Search Text in Manual"));
    QTest::keyClick(field, Qt::Key_Return);
    BHCAdvancedHelpDialog *help = BHCAdvancedHelpDialog::existingInstance();
    QVERIFY(help);
    // Even the empty text reaches the viewer.
    QVERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Results for: []"));
    help->close();

    field->setText(QStringLiteral("General Description of Properties Editors"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(help->isVisible());
    QVERIFY(!help->isModal());
    QCOMPARE(help->windowTitle(), QStringLiteral("Results for: [General Description of Properties Editors]"));
    help->close();

    // The visualizer and the property pages ask by name, with their page.
    QWidget page;
    QVERIFY(QMetaObject::invokeMethod(m_manager.get(), "slotShowAdvancedHelp",
                                      Q_ARG(QString, QStringLiteral("Device Properties Editor")),
                                      Q_ARG(QWidget *, &page)));
    QVERIFY(help->isVisible());
    QVERIFY(help->isModal());
    QCOMPARE(help->windowTitle(), QStringLiteral("Results for: [Device Properties Editor]"));
    help->close();

    // The filter menu: four exclusive entries, "All Manuals" checked.
    const QList<QAction *> actions = m_manager->searchFilterMenu()->actions();
    QStringList names;
    for (QAction *action : actions)
        names << action->text();
    QCOMPARE(names, QStringList({"User Manual", "API Reference", "Command Reference", "All Manuals"}));
    QVERIFY(actions.last()->isChecked());
    // The filter names in the help collection differ from the menu texts and are matched by
    // position: "Command Reference", the third entry, must activate "Command-Config".
    const QStringList filters{"User-Manual", "API", "Command-Config", "Unfiltered"};
    for (int i = 0; i < actions.size(); ++i) {
        actions.at(i)->trigger();
        QCOMPARE(help->helpEngine()->filterEngine()->activeFilter(), filters.at(i));
        // Changing the filter works on the hidden viewer and must not bring it up.
        QVERIFY(!help->isVisible());
    }
    // Called without a menu entry, as the visualizer's start-up does.
    actions.first()->trigger();
    m_manager->slotSearchFilterChanged();
    QCOMPARE(help->helpEngine()->filterEngine()->activeFilter(), QStringLiteral("Unfiltered"));
}

// Without a database the field still gets a completer, but one with no model and so no
// suggestions. Once the environment points to the staged installation, the same slot has to
// replace it with one that uses the viewer's own index model.
void TestHelpLinks::completerOnlyWithDatabase()
{
    m_manager->slotSetSearchCompleter();
    QCompleter *without = m_manager->searchField()->completer();
    QVERIFY(without);
    QVERIFY(!without->model());

    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_manager->slotSetSearchCompleter();
    QCompleter *with = m_manager->searchField()->completer();
    QVERIFY(with && with != without);
    QCOMPARE(with->model(), BHCAdvancedHelpDialog::instance()->helpEngine()->indexModel());
    QCOMPARE(with->caseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(with->completionMode(), QCompleter::PopupCompletion);
    // This tells the completer that it may rely on the model's order when searching, which gives
    // right matches only if the keywords really are sorted without regard to case.
    QCOMPARE(with->modelSorting(), QCompleter::CaseInsensitivelySortedModel);
}

void TestHelpLinks::oneShortcutsDialog()
{
    int dialogsSeen = 0;
    // Queued before the slot is called, because the slot returns only after the dialog has been
    // closed. The timer fires while the dialog is open, counts the visible ones and closes it,
    // which lets the call below return.
    QTimer::singleShot(0, this, [&] {
        // A second request while the dialog is open makes no other.
        m_manager->slotKeyboardShortcuts();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("Keyboard Shortcuts"))
                ++dialogsSeen;
        }
        m_manager->keyHelpDialog()->close();
    });
    m_manager->slotKeyboardShortcuts();
    QCOMPARE(dialogsSeen, 1);
    // Closed, it is gone and forgotten; the next request makes a new one.
    QTRY_VERIFY(!m_manager->keyHelpDialog());
    QTimer::singleShot(0, this, [&] {
        QVERIFY(m_manager->keyHelpDialog());
        m_manager->keyHelpDialog()->close();
    });
    m_manager->slotKeyboardShortcuts();
}

// Supplies a main function with the application object that widgets need. The generated moc file
// has to be included after it because the class with Q_OBJECT is declared in a source file, not in
// a header.
QTEST_MAIN(TestHelpLinks)
#include "tst_helplinks.moc"

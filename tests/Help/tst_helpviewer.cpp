/*
 * Tests the help viewer against the help collection staged by the build. The dialog is a single
 * instance that opens a copy of the collection in the user's folder, so deleteDialog() followed by
 * dialog() stands for a restart of the program. One test uses an installation without a
 * collection; the rest look up keywords, filter, search in a page, zoom and restore the window.
 * The dialog and its collection are shared from slot to slot, and a test that depends on a filter
 * or a page sets it first.
 */
#include "support/TestSupport.h"

#include "Framework/BUFUrlOpener.h"
#include "Help/BHCAdvancedHelpDialog.h"
#include "Help/BHCFindInWebWidget.h"
#include "Help/BHCHelpViewer.h"
#include "Help/BHCWebWidget.h"
#include "Manager/BorvaleManagerApp.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QDomDocument>
#include <QHelpEngine>
#include <QHelpFilterData>
#include <QHelpFilterEngine>
#include <QHelpLink>
#include <QHelpSearchResultWidget>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
// Page addresses are made of the documentation's namespace and its virtual folder; a page name is
// appended to these two.
const QString kUserManual = QStringLiteral("qthelp://com.kelio.usermanual.51/usermanual/");
const QString kReference = QStringLiteral("qthelp://com.kelio.commandconfig.51/commandconfig/");
// Long enough for the first full-text index of the collection.
constexpr int kIndexTimeout = 60000;

// Deletes the single dialog, so that the next call of instance() builds a new one and opens the
// collection again. Deleting null is harmless, so no dialog need exist.
void deleteDialog()
{
    delete BHCAdvancedHelpDialog::existingInstance();
    QVERIFY(!BHCAdvancedHelpDialog::existingInstance());
}

// May be called only when the dialog has a web widget, which it lacks when no collection was
// found.
QString pageOf(BHCAdvancedHelpDialog *dialog)
{
    return dialog->webWidget()->viewer()->source().toString();
}

// Delivers the key press straight to the widget, whichever has the focus, and returns once it is
// handled. The text has to be given for keys that are recognised by their character, such as "/".
void sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

// Sends one wheel event; a delta of 120 is one notch, positive when the wheel turns away from the
// user. It goes to the viewport because that is where a scroll area receives wheel events.
void wheel(BHCHelpViewer *viewer, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(10, 10);
    QWheelEvent event(at, viewer->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer->viewport(), &event);
}
} // namespace

class TestHelpViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void noDatabaseLeavesDialogEmpty();
    void userCopyAndOneTimeSetUp();
    void indexedKeywordOpensFirstLinkByTitle();
    void keywordLookup_data();
    void keywordLookup();
    void escapeAndSplit_data();
    void escapeAndSplit();
    void filters();
    void findBar();
    void backspaceAndZoom();
    void geometryRestored();
    void everyHelpTopicResolves();

private:
    // Declared outside the slots, so that QtTest does not run it as a test.
    BHCAdvancedHelpDialog *dialog();

    // Created in initTestCase() and deleted in cleanupTestCase(), which has to happen after the
    // dialog is gone.
    KelioTest::TemporaryHome *m_home = nullptr;
};

void TestHelpViewer::initTestCase()
{
    m_home = new KelioTest::TemporaryHome;
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    QVERIFY2(BorvaleManagerApp::isHelpDatabasePresent(), "the build stages the help collection");
}

void TestHelpViewer::cleanupTestCase()
{
    // The dialog goes first, because its collection file lies in the home folder that is removed
    // next.
    deleteDialog();
    delete m_home;
}

BHCAdvancedHelpDialog *TestHelpViewer::dialog()
{
    BHCAdvancedHelpDialog *help = BHCAdvancedHelpDialog::instance();
    // A dialog without a help engine is reported as null, which is why the tests check the result
    // before they use it.
    return help->helpEngine() ? help : nullptr;
}

// Without a collection the dialog object still exists, but it builds no widgets, and requests for
// help are ignored instead of opening an empty window.
void TestHelpViewer::noDatabaseLeavesDialogEmpty()
{
    QTemporaryDir installation;
    // The database folder is there but holds no collection, so the missing file itself is being
    // tested.
    QVERIFY(QDir().mkpath(installation.path() + QStringLiteral("/documentation/HelpResource/Database")));
    qputenv("KELIO_HOME", QFile::encodeName(installation.path()));
    BHCAdvancedHelpDialog *help = BHCAdvancedHelpDialog::instance();
    QVERIFY(!help->helpEngine());
    help->showHelpForKeyword(QStringLiteral("MAC-PROTOCOL"), nullptr);
    help->slotUserManualReferenceClicked(true);
    QVERIFY(!help->isVisible());
    QVERIFY(!help->webWidget());
    QVERIFY(help->findChildren<QWidget *>().isEmpty());
    // The empty dialog must not live on: instance() would keep returning it, and the tests that
    // follow would find no help engine.
    deleteDialog();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
}

// Goes through three starts: the first sets up the copy, the second must leave the user's changes
// alone, and the third meets a copy older than the installation and has to replace it.
void TestHelpViewer::userCopyAndOneTimeSetUp()
{
    const QString copy = BHCAdvancedHelpDialog::userCollectionFile();
    QCOMPARE(copy, m_home->path() + QStringLiteral("/.kelioUserDir/kelio_5_1/help/BorvaleMainHelp.qhc"));
    const QString installed = KelioTest::stageDir() + QStringLiteral("/documentation/HelpResource/Database/");

    // First start: "Unfiltered" joins the filters once, the extra help file
    // is registered, and the copy's help files lead back to the installation.
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    QHelpEngine *engine = help->helpEngine();
    // This value in the collection records that the filter was added, so a later start can tell
    // that the set-up has been done.
    QCOMPARE(engine->customValue(QStringLiteral("UnfilteredFilterInserted")).toInt(), 1);
    QStringList filters = engine->filterEngine()->filters();
    // Sorted here, so that the comparison does not depend on the order in which the engine lists
    // them.
    filters.sort();
    QCOMPARE(filters, QStringList({"API", "Command-Config", "Unfiltered", "User-Manual"}));
    QStringList namespaces = engine->registeredDocumentations();
    namespaces.sort();
    QCOMPARE(namespaces, QStringList({"com.kelio.api.51", "com.kelio.commandconfig.51", "com.kelio.usermanual.51"}));
    // The copy lies in another folder than the installed collection, so each registered help file
    // must still resolve to a file that exists.
    for (const QString &ns : namespaces)
        QVERIFY2(QFileInfo(engine->documentationFileName(ns)).isFile(), qPrintable(ns));
    QVERIFY(!engine->fileData(QUrl(kUserManual + QStringLiteral("index.html"))).isEmpty());
    // A value of the test's own. It survives as long as the same copy is used and is lost when the
    // copy is replaced, which tells the two cases below apart.
    engine->setCustomValue(QStringLiteral("marker"), 7);
    // A user who removes "Unfiltered" keeps it removed: the set-up is once
    // per collection, not once per start.
    QVERIFY(engine->filterEngine()->removeFilter(QStringLiteral("Unfiltered")));
    deleteDialog();

    help = dialog();
    QVERIFY(help);
    // The old engine was destroyed with its dialog, so the pointer must be fetched again after
    // each restart.
    engine = help->helpEngine();
    QVERIFY(!engine->filterEngine()->filters().contains(QStringLiteral("Unfiltered")));
    QCOMPARE(engine->registeredDocumentations().size(), 3);
    // The marker is still there: the second start has opened the same copy.
    QCOMPARE(engine->customValue(QStringLiteral("marker")).toInt(), 7);
    deleteDialog();

    // An installation newer than the copy replaces it.
    QFile file(copy);
    // Opened for writing because Qt can set a file's time only while the file is open. The dialog
    // was deleted before, so nothing of it can write to the copy and renew the time.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Dates the copy far back, so that the staged collection counts as newer.
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
    file.close();
    help = dialog();
    QVERIFY(help);
    engine = help->helpEngine();
    // The marker is gone, so the copy was replaced, and the set-up has run again on the new one,
    // which brings the removed filter back.
    QVERIFY(!engine->customValue(QStringLiteral("marker")).isValid());
    QVERIFY(engine->filterEngine()->filters().contains(QStringLiteral("Unfiltered")));
    // The installation itself was never written.
    QVERIFY(QFileInfo(installed + QStringLiteral("BorvaleMainHelp.qhc")).lastModified()
            <= QFileInfo(copy).lastModified());
}

void TestHelpViewer::indexedKeywordOpensFirstLinkByTitle()
{
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    const QString keyword = QStringLiteral("General Description of Properties Editors");
    help->showHelpForKeyword(keyword, nullptr);
    QVERIFY(help->isVisible());
    // Without a calling widget the dialog does not block the rest of the program; the call with a
    // caller further down makes it modal.
    QVERIFY(!help->isModal());
    QCOMPARE(help->windowTitle(), QStringLiteral("Results for: [%1]").arg(keyword));
    QCOMPARE(pageOf(help), kUserManual + QStringLiteral("properties.html"));
    // The keyword is in the index, so its page opens directly: no list of results and no search
    // running in the background.
    QVERIFY(help->resultWidget()->isHidden());
    QVERIFY(!help->isSearchPending());
    QVERIFY(help->webWidget()->viewer()->toPlainText().contains(QStringLiteral("Device properties editor")));
    // The page's style sheet comes from the collection too, relative to it.
    const QByteArray css =
        help->webWidget()->viewer()->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("manual.css")))
            .toByteArray();
    QVERIFY(css.contains("font-family"));
    // A web address leaves the collection for the desktop's browser.
    QList<QUrl> opened;
    // Catches the addresses instead of starting a browser, and returns true to report them as
    // opened.
    BUFUrlOpener::setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    help->webWidget()->viewer()->setSource(QUrl(QStringLiteral("https://www.kelio-networks.example/")));
    // The opener refers to a local list, so it has to be removed before the function ends.
    BUFUrlOpener::setOpener({});
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://www.kelio-networks.example/"))});
    // The viewer stays on its page when an address is handed over.
    QCOMPARE(pageOf(help), kUserManual + QStringLiteral("properties.html"));

    // "Modes" is a keyword of two pages: the first by title opens.
    QWidget caller;
    help->showHelpForKeyword(QStringLiteral("Modes"), &caller);
    QCOMPARE(pageOf(help), kUserManual + QStringLiteral("designer.html"));
    // With a caller the dialog is modal, but it still does not become the caller's child.
    QVERIFY(help->isModal());
    QVERIFY(!help->parentWidget());
    help->close();
}

void TestHelpViewer::keywordLookup_data()
{
    // An empty query means that the text is in the index and no search runs. An empty page means
    // that the search finds nothing, and "*" that the page is not compared. findText is what the
    // find bar should hold afterwards.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("query");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("findText");

    // An indexed keyword opens its page; the anchor is not searched for.
    QTest::newRow("indexed with anchor") << "MAC-PROTOCOL:MACDOT11" << QStringList() << kReference + "MAC-PROTOCOL.html"
                                         << QString();
    // Not indexed: the first hit of the search, unless the anchor is an
    // identifier, whose page then shows.
    QTest::newRow("anchor is an identifier") << "combination:MACDOT11" << QStringList{"combination"}
                                             << kReference + "MAC-PROTOCOL.html#MACDOT11" << QString();
    // Only the part before the colon goes to the search. The part after it is looked for in the
    // page that was found.
    QTest::newRow("anchor found in the hit") << "combination:experiment" << QStringList{"combination"}
                                             << kUserManual + "running.html" << "experiment";
    QTest::newRow("keyword found in the hit") << "combination" << QStringList{"combination"}
                                              << kUserManual + "running.html" << "combination";
    // A leading colon is part of the keyword.
    QTest::newRow("leading colon") << ":combination" << QStringList{"\\:combination"} << "*" << QString();
    QTest::newRow("nothing anywhere") << "zzqqxxunfindable" << QStringList{"zzqqxxunfindable"} << QString() << QString();
}

// Handles the three outcomes in turn: a page straight from the index, a search without a hit, and
// a search whose first hit is opened.
void TestHelpViewer::keywordLookup()
{
    QFETCH(QString, text);
    QFETCH(QStringList, query);
    QFETCH(QString, page);
    QFETCH(QString, findText);
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    BHCWebWidget *web = help->webWidget();
    help->showHelpForKeyword(text, nullptr);
    QCOMPARE(help->windowTitle(), QStringLiteral("Results for: [%1]").arg(text));
    // A lookup in the index is complete when the call returns, so nothing has to be waited for.
    if (query.isEmpty()) {
        QVERIFY(!help->isSearchPending());
        QCOMPARE(pageOf(help), page);
        // A keyword's page says where it is set as the user sees it: a
        // dialog and its tab, no catalogue file.
        const QString shown = web->viewer()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral(" dialog, ")) && !shown.contains(QStringLiteral(".xml")),
                 qPrintable(shown));
        return;
    }
    QCOMPARE(help->lastQueryWords(), query);
    QVERIFY(!help->resultWidget()->isHidden());
    // Until the search has finished, the viewer shows the message for no result, so this is no
    // sign of failure yet.
    QVERIFY(web->viewer()->toPlainText().contains(QStringLiteral("unable to find any relevant document")));
    // The search works in the background, and the first one also builds the index. The macro keeps
    // events running while it waits, which the search needs to report back.
    QTRY_VERIFY_WITH_TIMEOUT(!help->isSearchPending(), kIndexTimeout);
    if (page == QLatin1String("*")) {
        help->close();
        return;
    }
    if (page.isEmpty()) {
        // No hit: the message page stays.
        QVERIFY(web->viewer()->toPlainText().contains(QStringLiteral("unable to find any relevant document")));
        return;
    }
    QCOMPARE(pageOf(help), page);
    QCOMPARE(web->searchText(), findText);
    // The find bar appears only if there is a text to look for in the opened page.
    QCOMPARE(web->findContainer()->isVisible(), !findText.isEmpty());
    if (!findText.isEmpty()) {
        QCOMPARE(web->findWidget()->editFind()->text(), findText);
        // The find ignores case by default, so any spelling of the word
        // may be the one selected.
        QCOMPARE(web->viewer()->textCursor().selectedText().toLower(), findText.toLower());
    }
    help->close();
}

// Two steps are listed: the text with its special characters escaped, then the words made of it.
// Quoted phrases come first in the list, followed by the single words in their order.
void TestHelpViewer::escapeAndSplit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("plain") << "mac protocol" << "mac protocol" << QStringList{"mac", "protocol"};
    // A special character inside a word gets a backslash and does not split the word.
    QTest::newRow("plus") << "a+b" << "a\\+b" << QStringList{"a\\+b"};
    // The one backslash of the input comes out as two and the parenthesis brings its own, so three
    // stand before it.
    QTest::newRow("backslash not doubled") << "a\\(b)" << "a\\\\\\(b\\)" << QStringList{"a\\\\\\(b\\)"};
    QTest::newRow("every special") << "x+-!():^[]{}~" << "x\\+\\-\\!\\(\\)\\:\\^\\[\\]\\{\\}\\~"
                                   << QStringList{"x\\+\\-\\!\\(\\)\\:\\^\\[\\]\\{\\}\\~"};
    // The star, question mark, quotes, ampersand and bar are not escaped. The phrase moves to the
    // front of the word list although it stands in the middle of the text.
    QTest::newRow("left alone") << "a*b? \"c\" &|" << "a*b? \"c\" &|" << QStringList{"\"c\"", "a*b?", "&|"};
    // Here the four signs are dropped rather than escaped and only the five blanks remain, so
    // there is no word to search for.
    QTest::newRow("only specials and blanks") << " + - ( ) " << "     " << QStringList();
    // A closing quote ends a phrase even if the next one follows without a blank.
    QTest::newRow("phrases in a row") << "\"a b\"\"c d\" e" << "\"a b\"\"c d\" e" << QStringList{"\"a b\"", "\"c d\"", "e"};
    QTest::newRow("phrase twice listed once") << "\"a b\" x \"a b\" y" << "\"a b\" x \"a b\" y"
                                              << QStringList{"\"a b\"", "x", "y"};
    QTest::newRow("open phrase loses its quote") << "x \"open end" << "x \"open end" << QStringList{"x", "open", "end"};
    // The phrase is taken out first, and what stood on either side of it then forms a single word,
    // "ac".
    QTest::newRow("neighbours of a phrase join") << "a\"b\"c" << "a\"b\"c" << QStringList{"\"b\"", "ac"};
    QTest::newRow("empty") << "" << "" << QStringList();
}

void TestHelpViewer::escapeAndSplit()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QFETCH(QStringList, words);
    QCOMPARE(BHCAdvancedHelpDialog::escapeQuery(text), escaped);
    // Takes the expected text, not the result of the line above, so each function is tested on its
    // own.
    QCOMPARE(BHCAdvancedHelpDialog::splitQuery(escaped), words);
}

// Two keywords serve as probes: "MAC-PROTOCOL" belongs to the command reference and "Modes" to the
// user manual. Which of them can still be found tells which documentation the filter lets through.
void TestHelpViewer::filters()
{
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    // Closed first, so that a visible dialog inside the loop can only come from a filter slot.
    help->close();
    QHelpEngine *engine = help->helpEngine();
    const QString keyword = QStringLiteral("MAC-PROTOCOL");
    struct Case
    {
        void (BHCAdvancedHelpDialog::*slot)(bool);
        const char *filter;
        bool referenceVisible;
        bool manualVisible;
    };
    // The API documentation holds neither keyword, so both disappear there, and without a filter
    // both are found.
    const Case cases[] = {
        {&BHCAdvancedHelpDialog::slotUserManualReferenceClicked, "User-Manual", false, true},
        {&BHCAdvancedHelpDialog::slotCommandReferenceClicked, "Command-Config", true, false},
        {&BHCAdvancedHelpDialog::slotAPIReferenceClicked, "API", false, false},
        {&BHCAdvancedHelpDialog::slotAllReferenceClicked, "Unfiltered", true, true},
    };
    for (const Case &c : cases) {
        (help->*c.slot)(true);
        QCOMPARE(engine->filterEngine()->activeFilter(), QLatin1String(c.filter));
        QCOMPARE(!engine->documentsForKeyword(keyword).isEmpty(), c.referenceVisible);
        QCOMPARE(!engine->documentsForKeyword(QStringLiteral("Modes")).isEmpty(), c.manualVisible);
        // Filters never show the dialog.
        QVERIFY(!help->isVisible());
    }
    // Sets a narrow filter first; "Unfiltered" is still active from the last case, and the next
    // call would otherwise change nothing.
    help->slotCommandReferenceClicked(true);
    help->slotSetHelpUnfiltered();
    QCOMPARE(engine->filterEngine()->activeFilter(), QStringLiteral("Unfiltered"));
}

// Runs a fixed series of searches on one page and checks the selection, the colour of the edit and
// the wrap note after each. It then goes through the keys that open and close the bar.
void TestHelpViewer::findBar()
{
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    help->showHelpForKeyword(QStringLiteral("Running a Scenario"), nullptr);
    BHCWebWidget *web = help->webWidget();
    BHCFindInWebWidget *bar = web->findWidget();
    QLineEdit *edit = bar->editFind();
    QVERIFY(!bar->checkCase()->isChecked());
    QVERIFY(web->findContainer()->isHidden());
    edit->clear();
    // With nothing to look for, the button for the next match is disabled.
    QVERIFY(!bar->toolNext()->isEnabled());

    web->slotShowTextSearch();
    QVERIFY(web->findContainer()->isVisible());
    // The bar and the results' page bar have backgrounds of their own, on
    // which their texts stand out (the dialog around them is dark).
    for (QWidget *bar : {web->findContainer(), static_cast<QWidget *>(help->resultWidget())}) {
        QVERIFY(bar);
        QVERIFY(bar->autoFillBackground());
        const QPalette colours = bar->palette();
        // qGray() gives a brightness from 0 to 255, so text and background must lie more than half
        // the scale apart.
        QVERIFY(qAbs(qGray(colours.color(QPalette::Window).rgb()) - qGray(colours.color(QPalette::WindowText).rgb()))
                > 128);
    }
    const QColor white(Qt::white);
    const QColor lightRed(255, 102, 102);
    // One search and its expected result; wrapped says whether the note about starting again from
    // the other end is shown.
    struct Step
    {
        const char *text;
        bool caseSensitive;
        bool forward;
        bool found;
        bool wrapped;
    };
    // Every "simulator" of the page in turn, then the first again, wrapped.
    const int count = int(web->viewer()->toPlainText().count(QStringLiteral("simulator")));
    QVERIFY(count >= 2);
    QList<Step> steps;
    // Each search goes on from the last match. With three occurrences, the first three steps find
    // one each without wrapping, and the step added next finds the first again with the wrap note.
    for (int i = 0; i < count; ++i)
        steps.append({"simulator", true, true, true, false});
    // From the first "simulator": the heading "Batch experiments", then,
    // ignoring case, "A batch experiment" below it.
    steps += QList<Step>{
        {"simulator", true, true, true, true},
        {"Batch", true, true, true, false},
        {"BATCH", true, true, false, false},
        {"BATCH", false, true, true, false},
        {"nowhere-in-this-page", false, false, false, false},
    };
    int index = 0;
    for (const Step &step : std::as_const(steps)) {
        bar->checkCase()->setChecked(step.caseSensitive);
        {
            // With its signals blocked, filling in the text cannot start a search of its own,
            // which would move the selection before find() is called.
            const QSignalBlocker blocker(edit);
            edit->setText(QLatin1String(step.text));
        }
        // Number and text of the step, shown on failure, since the checks in this loop share the
        // same lines.
        const QByteArray where = QByteArray::number(index++) + ' ' + step.text;
        QVERIFY2(web->find(QLatin1String(step.text), step.forward) == step.found, where.constData());
        // The edit turns light red when nothing is found and must be white again after the next
        // hit.
        QVERIFY2(edit->palette().color(QPalette::Active, QPalette::Base) == (step.found ? white : lightRed),
                 where.constData());
        QVERIFY2(bar->labelWrapped()->isVisible() == step.wrapped, where.constData());
        if (step.found)
            QCOMPARE(web->viewer()->textCursor().selectedText().toLower(), QString::fromLatin1(step.text).toLower());
    }
    QVERIFY(bar->labelWrapped()->text().contains(QStringLiteral("Search wrapped")));
    // Shown, the wrap note leaves the check box its whole text.
    bar->labelWrapped()->show();
    // The layout adapts only when events are processed, so the width is polled instead of read
    // once.
    QTRY_VERIFY(bar->checkCase()->width() >= bar->checkCase()->sizeHint().width());

    // Typing searches backward at each keystroke; Escape hides the bar.
    bar->checkCase()->setChecked(true);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("sim"));
    // Three keystrokes make three searches; the selection must have grown to the whole text typed
    // so far.
    QCOMPARE(web->viewer()->textCursor().selectedText(), QStringLiteral("sim"));
    QVERIFY(bar->toolNext()->isEnabled());
    sendKey(edit, Qt::Key_Escape);
    QVERIFY(web->findContainer()->isHidden());
    // Only the bar closes, not the viewer.
    QVERIFY(help->isVisible());
    // Ctrl+F in the page and "/" on the panel open it again, empty.
    sendKey(web->viewer(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(web->findContainer()->isVisible());
    QVERIFY(edit->text().isEmpty());
    // Hidden directly, so that the next key has to open the bar by itself.
    web->findContainer()->hide();
    // Sent to the panel around the page, while Ctrl+F above went to the page itself.
    sendKey(web, Qt::Key_Slash, Qt::NoModifier, QStringLiteral("/"));
    QVERIFY(web->findContainer()->isVisible());
    help->close();
}

void TestHelpViewer::backspaceAndZoom()
{
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    help->showHelpForKeyword(QStringLiteral("Getting Started"), nullptr);
    BHCHelpViewer *viewer = help->webWidget()->viewer();
    const QString first = pageOf(help);
    // Opens a second page, so that there is exactly one known step to go back and none forward.
    help->webWidget()->slotSetUrl(QUrl(kUserManual + QStringLiteral("help.html")));
    QVERIFY(help->backButton()->isEnabled());
    QVERIFY(!help->forwardButton()->isEnabled());
    sendKey(viewer, Qt::Key_Backspace);
    // Backspace works like the back button, and the page that was left becomes available for going
    // forward.
    QCOMPARE(pageOf(help), first);
    QVERIFY(help->forwardButton()->isEnabled());
    // Without history the key is taken and nothing changes.
    while (viewer->isBackwardAvailable())
        viewer->backward();
    const QString oldest = pageOf(help);
    sendKey(viewer, Qt::Key_Backspace);
    QCOMPARE(pageOf(help), oldest);

    // Ctrl with the wheel: away shrinks, towards enlarges, never below 0.5.
    const qreal start = viewer->textSizeMultiplier();
    QCOMPARE(start, 1.0);
    wheel(viewer, -120, Qt::ControlModifier);
    // One notch changes the factor by 0.5, from 1.0 to 1.5.
    QCOMPARE(viewer->textSizeMultiplier(), 1.5);
    // Six notches the other way would lead from 1.5 to -1.5; the factor reaches 0.5 after two and
    // stays there.
    for (int i = 0; i < 6; ++i)
        wheel(viewer, 120, Qt::ControlModifier);
    QCOMPARE(viewer->textSizeMultiplier(), 0.5);
    // Guards the font itself, since a size of zero or less is not valid in Qt.
    QVERIFY(viewer->font().pointSizeF() > 0);
    // Without Ctrl the wheel leaves the text size alone.
    wheel(viewer, 120, Qt::NoModifier);
    QCOMPARE(viewer->textSizeMultiplier(), 0.5);
    help->close();
}

// The first display centres the dialog by the size of the screen; after that, its last geometry
// must survive closing and showing it again.
void TestHelpViewer::geometryRestored()
{
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    help->showHelpForKeyword(QStringLiteral("Help Viewer"), nullptr);
    const QRect centred = help->geometry();
    const QRect area = help->screen()->availableGeometry();
    // 60 % of the screen, unless the widgets need more.
    QVERIFY(centred.width() >= int(float(area.width()) * 0.6f));
    // Differs from the first geometry in position and in size, so a dialog that is simply centred
    // anew cannot pass.
    const QRect moved(centred.x() + 17, centred.y() + 11, centred.width() - 40, centred.height() - 30);
    help->setGeometry(moved);
    // The window system may apply the change later, so the test waits for it before closing the
    // dialog.
    QTRY_COMPARE(help->geometry(), moved);
    help->close();
    help->showHelpForKeyword(QStringLiteral("Help Viewer"), nullptr);
    QCOMPARE(help->geometry(), moved);
    help->close();
}

// Collects the help topics named in the staged GUI files and checks that each is a keyword of the
// collection, so that no help request from the GUI leads nowhere.
void TestHelpViewer::everyHelpTopicResolves()
{
    BHCAdvancedHelpDialog *help = dialog();
    QVERIFY(help);
    // An active filter would hide the keywords of the other documentation, and topics could then
    // seem to be missing.
    help->slotAllReferenceClicked(true);
    QHelpEngine *engine = help->helpEngine();
    // The help topics of the catalogue and of the GUI descriptions, and the
    // one the property pages use when their description names none.
    QSet<QString> topics{QStringLiteral("General Description of Properties Editors")};
    // The second group captures the value between the quotes. It needs at least one character, so
    // empty attributes are passed over.
    static const QRegularExpression attribute(QStringLiteral("(whatsThis|help_ref)=\"([^\"]+)\""));
    const QString gui = KelioTest::stageDir() + QStringLiteral("/gui");
    for (QDirIterator it(gui, {"*.xml", "*.cmp", "*.prt", "*.tst", "*.plt"}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // One file can name many topics; the set keeps each of them once.
        for (auto match = attribute.globalMatch(text); match.hasNext();)
            topics.insert(match.next().captured(2));
    }
    // Makes sure the files were really read: the set starts with one topic, so with a wrong folder
    // the loop below would pass after testing just that one.
    QVERIFY(topics.size() >= 5);
    for (const QString &topic : std::as_const(topics))
        QVERIFY2(!engine->documentsForKeyword(topic).isEmpty(), qPrintable(topic));
}

// Supplies main() with a QApplication. The moc include after it is needed because the test class
// is defined in this source file.
QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"

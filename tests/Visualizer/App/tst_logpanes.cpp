// The error log pane: messages go into the document together, yet the pane
// ends up exactly as if each had been appended on its own.

#include "Visualizer/App/SLogPanes.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {
// The pane as it stood when every message was a QTextEdit::append.
std::unique_ptr<QTextEdit> appendedOneByOne(const QStringList &messages)
{
    // Undo is off and pasted rich text is refused, but neither setting changes how append treats a
    // string that looks like markup: it is still read as HTML. The reference pane is therefore
    // compared by its HTML as well as by its plain text.
    auto edit = std::make_unique<QTextEdit>();
    edit->setAcceptRichText(false);
    edit->setReadOnly(true);
    edit->document()->setUndoRedoEnabled(false);
    for (const QString &message : messages)
        edit->append(message);
    return edit;
}
} // namespace

class TestLogPanes : public QObject
{
    Q_OBJECT

private slots:
    void sameDocumentAsAppend_data();
    void sameDocumentAsAppend();
    void shownPaneTakesMessagesAtTheEndOfThePass();
    void hiddenPaneWaitsUntilShownOrRead();
    void clearingDropsWaitingMessages();
    void followsTheEndUnlessScrolledBack();
};

void TestLogPanes::sameDocumentAsAppend_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("shown");
    // Each entry strains a different part of appending: a null string that still takes a
    // paragraph, a message with a line break inside, real markup, stray angle brackets, and
    // leading and trailing spaces.
    const QStringList mixed{QStringLiteral("Interface address 3 is out of range"), QString(),
                            QStringLiteral("two\nlines"), QStringLiteral("<b>marked</b> up"),
                            QStringLiteral("a < b and c > d"), QStringLiteral("  padded  ")};
    QTest::newRow("hidden, mixed") << mixed << false;
    QTest::newRow("shown, mixed") << mixed << true;
    QTest::newRow("markup first") << QStringList{QStringLiteral("<i>first</i>"), QStringLiteral("plain")} << true;
    // An empty document already has one block, so this row checks that a lone empty message leaves
    // the same block count as append does.
    QTest::newRow("one empty message") << QStringList{QString()} << false;
}

void TestLogPanes::sameDocumentAsAppend()
{
    QFETCH(QStringList, messages);
    QFETCH(bool, shown);
    SCustomTextBrowser pane;
    if (shown) {
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
    }
    for (const QString &message : messages)
        pane.appendMessage(message);
    // A shown pane has to empty its queue by itself while QTRY_COMPARE runs the event loop. A
    // hidden one is told to with flushMessages.
    if (shown)
        QTRY_COMPARE(pane.waitingMessageCount(), 0);
    else
        pane.flushMessages();
    const std::unique_ptr<QTextEdit> reference = appendedOneByOne(messages);
    QCOMPARE(pane.document()->blockCount(), reference->document()->blockCount());
    QCOMPARE(pane.toPlainText(), reference->toPlainText());
    // Plain text carries no formatting, so only the HTML reveals a message whose style differs or
    // leaks into the next paragraph.
    QCOMPARE(pane.toHtml(), reference->toHtml());

    // A later pass adds to the same document the same way.
    pane.appendMessage(QStringLiteral("later"));
    pane.flushMessages();
    reference->append(QStringLiteral("later"));
    QCOMPARE(pane.toHtml(), reference->toHtml());
}

void TestLogPanes::shownPaneTakesMessagesAtTheEndOfThePass()
{
    SCustomTextBrowser pane;
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.appendMessage(QStringLiteral("one"));
    pane.appendMessage(QStringLiteral("two"));
    // No events have run since the two calls, so both messages are still queued and reading the
    // text does not bring them in.
    QVERIFY(pane.toPlainText().isEmpty());
    QCOMPARE(pane.waitingMessageCount(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(pane.toPlainText(), QStringLiteral("one\ntwo"));
    QCOMPARE(pane.waitingMessageCount(), 0);
}

void TestLogPanes::hiddenPaneWaitsUntilShownOrRead()
{
    QWidget page;
    auto *pane = new SCustomTextBrowser(&page);
    pane->appendMessage(QStringLiteral("first"));
    QCoreApplication::processEvents();
    // Nothing goes into a document nobody can see...
    QCOMPARE(pane->waitingMessageCount(), 1);
    // ...until the menu asks whether there is anything to clear...
    std::unique_ptr<QMenu> menu(pane->createLogMenu());
    // The last entry is the one for clearing. It can only be enabled here if building the menu
    // first moved the waiting message into the document.
    QVERIFY(menu->actions().constLast()->isEnabled());
    QCOMPARE(pane->toPlainText(), QStringLiteral("first"));
    // ...or the pane is shown.
    pane->appendMessage(QStringLiteral("second"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(pane->waitingMessageCount(), 0);
    QCOMPARE(pane->toPlainText(), QStringLiteral("first\nsecond"));
}

void TestLogPanes::clearingDropsWaitingMessages()
{
    SCustomTextBrowser pane;
    pane.appendMessage(QStringLiteral("shown"));
    pane.flushMessages();
    pane.appendMessage(QStringLiteral("waiting"));
    // Both places have to be emptied, the document and the queue. If the queue survived, the flush
    // on the next line would bring "waiting" back.
    pane.clearLog();
    pane.flushMessages();
    QVERIFY(pane.toPlainText().isEmpty());
    std::unique_ptr<QMenu> menu(pane.createLogMenu());
    QVERIFY(!menu->actions().constLast()->isEnabled());
}

void TestLogPanes::followsTheEndUnlessScrolledBack()
{
    SCustomTextBrowser pane;
    pane.resize(200, 80);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    for (int i = 0; i < 200; ++i)
        pane.appendMessage(QStringLiteral("message %1").arg(i));
    pane.flushMessages();
    QScrollBar *bar = pane.verticalScrollBar();
    // Without this check the next comparison could pass as 0 == 0 in a pane too tall to scroll.
    // 200 messages in 80 pixels rule that out.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    // A reader who scrolled back is left where they are.
    bar->setValue(0);
    pane.appendMessage(QStringLiteral("one more"));
    pane.flushMessages();
    QCOMPARE(bar->value(), 0);
}

QTEST_MAIN(TestLogPanes)
#include "tst_logpanes.moc"

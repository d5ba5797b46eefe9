/*
 * Checks how a list of words is judged as a condition and which words count as keywords. Each data
 * function fills a table, and Qt Test runs the function of the same name without the suffix once
 * per row. expression() splits the row's text, passes the words and a position range to the static
 * checker, and compares what it writes back: error flag, message and number of words used. No
 * scenario or file is involved.
 */
#include "ScenarioIO/SFileIOHandler.h"

#include <QtTest>

class TestConditions : public QObject
{
    Q_OBJECT

private slots:
    void expression_data();
    void expression();
    void keywords_data();
    void keywords();
};

// words (blank separated), first, last (-2: last word of the list), error,
// message, words used
void TestConditions::expression_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("used");

    // The results are compared character for character, so these texts must stay spelled exactly
    // as the checker writes them.
    const QString incomplete = QStringLiteral("Conditon is incomplete.");
    const QString braces = QStringLiteral("Number of open and close braces don't match");
    const QString unknown = QStringLiteral("Unknown format of CONDITIONS, Please check user guide for details");

    QTest::newRow("greater") << "CHAIN-ID = 3 AND PACKET > 10" << 0 << -2 << false << QString() << 7;
    QTest::newRow("greater or equal") << "CHAIN-ID = 3 AND PACKET >= 10" << 0 << -2 << false << QString() << 7;
    QTest::newRow("equal") << "CHAIN-ID = 3 AND PACKET = 10" << 0 << -2 << false << QString() << 7;
    // A malformed condition gives an error with an empty message and no words counted, unlike
    // incomplete input, unmatched braces or an unknown word.
    QTest::newRow("count with letter") << "CHAIN-ID = 3 AND PACKET > 10a" << 0 << -2 << true << QString() << 0;
    QTest::newRow("negative count") << "CHAIN-ID = 3 AND PACKET > -1" << 0 << -2 << true << QString() << 0;
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("CHAIN-ID = 3 AND PACKET > \u0663") << 0 << -2 << true
                                      << QString() << 0;
    QTest::newRow("bad comparison") << "CHAIN-ID = 1 AND PACKET => 5" << 0 << -2 << true << QString() << 0;
    QTest::newRow("missing equals") << "CHAIN-ID 1 1 AND PACKET > 5" << 0 << -2 << true << QString() << 0;
    QTest::newRow("short list") << "CHAIN-ID = 1 AND PACKET >" << 0 << -2 << true << QString() << 0;
    // Braces and operators count as words: two groups of nine and the OR between them make 19.
    QTest::newRow("two groups") << "( CHAIN-ID = 1 AND PACKET < 5 ) OR ( CHAIN-ID = 2 AND PACKET <= 7 )" << 0 << -2
                                << false << QString() << 19;
    QTest::newRow("NOT anywhere") << "NOT CHAIN-ID = 1 AND PACKET < 5" << 0 << -2 << false << QString() << 8;
    QTest::newRow("dangling operator") << "CHAIN-ID = 1 AND PACKET < 5 AND" << 0 << -2 << true << incomplete << 8;
    QTest::newRow("empty range") << "CHAIN-ID = 1 AND PACKET < 5" << 3 << 2 << true << incomplete << 0;
    QTest::newRow("close first") << ") CHAIN-ID = 1 AND PACKET < 5 (" << 0 << -2 << true << braces << 0;
    QTest::newRow("open never closed") << "( CHAIN-ID = 1 AND PACKET < 5" << 0 << -2 << true << braces << 8;
    // DURATION ends the expression without an error, so the seven words before it are used. In the
    // next row a trailing AND before the keyword passes too, while an AND that ends the list is
    // incomplete.
    QTest::newRow("inside a longer line") << "CHAIN-ID = 1 AND PACKET < 5 DURATION 10S" << 0 << -2 << false
                                          << QString() << 7;
    QTest::newRow("keyword after operator") << "CHAIN-ID = 1 AND PACKET < 5 AND DURATION 10S" << 0 << -2 << false
                                            << QString() << 8;
    QTest::newRow("case ignored") << "chain-id = 1 and packet > 2" << 0 << -2 << false << QString() << 7;
    // FOO itself is not counted: seven words of condition plus OR give 8.
    QTest::newRow("unknown word") << "CHAIN-ID = 1 AND PACKET < 5 OR FOO" << 0 << -2 << true << unknown << 8;
    QTest::newRow("unknown first") << "FOO" << 0 << -2 << true << unknown << 0;
    // The count runs from first, not from the start of the list: words 1 to 7 are used and
    // START-TIME at index 8 stops the check.
    QTest::newRow("after CONDITIONS") << "CONDITIONS CHAIN-ID = 1 AND PACKET < 5 START-TIME 1S" << 1 << -2 << false
                                      << QString() << 7;
    // The condition runs past the last position but stays inside the list.
    QTest::newRow("condition past last") << "CHAIN-ID = 1 AND PACKET < 5" << 0 << 3 << false << QString() << 7;
    QTest::newRow("only operator") << "OR" << 0 << -2 << true << incomplete << 1;
    QTest::newRow("first outside list") << "CHAIN-ID" << 4 << 6 << true << incomplete << 0;
    // The range 0 to 5 is wider than the two words present, so the check has to stop at the end of
    // the list and count 2.
    QTest::newRow("last outside list") << "( NOT" << 0 << 5 << true << incomplete << 2;
}

void TestConditions::expression()
{
    QFETCH(QString, text);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, error);
    QFETCH(QString, message);
    QFETCH(int, used);

    // The split is on blanks alone, so braces and comparison signs in the rows need blanks around
    // them.
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (last == -2)
        last = int(words.size()) - 1;
    int counter = 0;
    bool flag = false;
    QString out;
    SFileIOHandler::checkConditionsExpression(words, first, last, counter, flag, out);
    QCOMPARE(flag, error);
    QCOMPARE(out, message);
    QCOMPARE(counter, used);
}

void TestConditions::keywords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("keyword");
    QTest::newRow("upper") << "DURATION" << true;
    QTest::newRow("lower") << "start-time" << true;
    // Mixed case is accepted, so letter case is ignored, but the spelling has to be the listed
    // one.
    QTest::newRow("misspelt reliable as listed") << "Relibale" << true;
    QTest::newRow("correct spelling is not listed") << "RELIABLE" << false;
    QTest::newRow("destinations") << "DESTINATIONS" << true;
    QTest::newRow("other") << "PACKET" << false;
    QTest::newRow("empty") << "" << false;
}

void TestConditions::keywords()
{
    QFETCH(QString, word);
    QFETCH(bool, keyword);
    QCOMPARE(SFileIOHandler::isSuperApplicationKeyword(word), keyword);
}

QTEST_MAIN(TestConditions)
#include "tst_conditions.moc"

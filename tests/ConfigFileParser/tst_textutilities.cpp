/*
 * Tests the text helpers behind the configuration file reader: time strings, delimited tokens,
 * node lists, bounded copies, case-insensitive search and the splitting of a single configuration
 * line. Most slots are fed by a table from the function of the same name ending in _data, and run
 * once for each of its rows. The others check what a table shows badly, such as handing one call's
 * end position to the next, or what is left in a buffer after a failure.
 */
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/SConfigLine.h"
#include "ConfigFileParser/TextUtilities.h"
#include "ConfigFileParser/SFileIOException.h"

#include "LogCapture.h"
#include "support/Conditions.h"

#include <QtTest>

#include <clocale>
#include <cstring>
#include <string>

class TestTextUtilities : public QObject
{
    Q_OBJECT

private slots:
    void timeStrings_data();
    void timeStrings();
    void timeStringsIgnoreTheLocale();
    void delimitedTokens();
    void expandNodeList_data();
    void expandNodeList();
    void wideRangesAreRefused();
    void normalizeNodeList_data();
    void normalizeNodeList();
    void parseNodeList_data();
    void parseNodeList();
    void safeCopies();
    void caseInsensitiveSearch();
    void configLine_data();
    void configLine();
};

void TestTextUtilities::timeStrings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("nanoseconds");

    // The suffix sets the unit: 100MS is 100 * 1,000,000 = 100,000,000 nanoseconds. A number
    // without a suffix counts as seconds.
    QTest::newRow("ms") << QByteArray("100MS") << qint64(100000000);
    QTest::newRow("fraction") << QByteArray("1.5S") << qint64(1500000000);
    QTest::newRow("no unit") << QByteArray("2") << qint64(2000000000);
    QTest::newRow("day") << QByteArray("1D") << qint64(86400000000000);
    QTest::newRow("rounds down") << QByteArray("0.4NS") << qint64(0);
    QTest::newRow("rounds up") << QByteArray("0.5NS") << qint64(1);
    QTest::newRow("minutes") << QByteArray("2M") << qint64(120000000000);
    QTest::newRow("microseconds") << QByteArray("3US") << qint64(3000);
    // Suffixes are case-sensitive, so ms isn't milliseconds and the 5 falls back to seconds.
    QTest::newRow("lower case is seconds") << QByteArray("5ms") << qint64(5000000000);
    QTest::newRow("not a number") << QByteArray("abc") << qint64(0);
    // A value beyond 64 bits must stop at the largest qint64, because converting an out-of-range
    // double to an integer is undefined in C++.
    QTest::newRow("huge saturates") << QByteArray("1e300D") << std::numeric_limits<qint64>::max();
}

void TestTextUtilities::timeStrings()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, nanoseconds);
    std::string buffer = text.toStdString();
    QCOMPARE(TimeStringToNanoseconds(buffer.data()), nanoseconds);
}

void TestTextUtilities::timeStringsIgnoreTheLocale()
{
    // Where the decimal mark is a comma, strtod would stop at the point and read 1.5 as 1.
    KELIO_COMMA_LOCALE(locale);
    char text[] = "1.5S";
    QCOMPARE(TimeStringToNanoseconds(text), qint64(1500000000));
}

void TestTextUtilities::delimitedTokens()
{
    const char *source = ",,a,b";
    const char *next = nullptr;
    std::string token;
    // Leading delimiters are skipped, so no empty tokens come out, and next is left where the
    // following call can go on.
    QVERIFY(GetDelimitedToken(&token, source, ",", &next));
    QCOMPARE(QByteArray(token.c_str()), QByteArray("a"));
    QVERIFY(GetDelimitedToken(&token, next, ",", &next));
    QCOMPARE(QByteArray(token.c_str()), QByteArray("b"));
    // At the end of the text the call returns null and leaves next alone, so a loop must test the
    // result and not next.
    const char *before = next;
    QVERIFY(!GetDelimitedToken(&token, next, ",", &next));
    QCOMPARE(next, before);

    // Without a destination the result points into the source.
    const char *inside = GetDelimitedToken(nullptr, "  word rest", " ", &next);
    QCOMPARE(QByteArray(inside, 4), QByteArray("word"));
    QCOMPARE(QByteArray(next), QByteArray(" rest"));
    QVERIFY(IO_NextWord(&token, "\t x\ny", &next));
    QCOMPARE(QByteArray(token.c_str()), QByteArray("x"));

    // Empty text counts as all digits; a caller that needs a number has to check for emptiness
    // itself.
    QVERIFY(IO_IsAllDigits(""));
    QVERIFY(IO_IsAllDigits("0123"));
    QVERIFY(!IO_IsAllDigits("12a"));
}

void TestTextUtilities::expandNodeList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("appended");

    // The comparison is byte for byte, including the double space before 7, so code that splits
    // this text must allow for empty pieces.
    QTest::newRow("range and id") << QByteArray("1 thru 3, 7") << QByteArray("1 2 3  7 ");
    QTest::newRow("ipv4 range") << QByteArray("192.0.0.1 thru 192.0.0.3")
                                << QByteArray("192.0.0.1 192.0.0.2 192.0.0.3 ");
    QTest::newRow("ipv6 range") << QByteArray("2000::1 thru 2000::3") << QByteArray("2000::1 2000::2 2000::3 ");
    QTest::newRow("braces") << QByteArray("{4 thru 5}") << QByteArray("4 5 ");
    // A backwards range appends nothing and still succeeds, whereas parseNodeList() takes 5 from
    // the same text.
    QTest::newRow("end below start") << QByteArray("5 thru 3") << QByteArray("");
}

void TestTextUtilities::expandNodeList()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, appended);
    // The leading X shows that ids are appended and earlier text is kept.
    std::string out = "X ";
    QVERIFY(IO_ExpandNodeList(text.constData(), out));
    QCOMPARE(QByteArray(out.c_str()), QByteArray("X ") + appended);
}

void TestTextUtilities::wideRangesAreRefused()
{
    LogCapture log;
    std::string out;
    // The range holds 100,001 ids, one too many. It is refused and the call fails, but the rest of
    // the list is still expanded, which is why 9 arrives.
    QVERIFY(!IO_ExpandNodeList("1 thru 100001, 9", out));
    QCOMPARE(QByteArray(out.c_str()), QByteArray(" 9 "));
    QCOMPARE(log.errors().size(), 1);
    QVERIFY(log.errors().first().contains(QLatin1String("more than 100000 ids")));

    out.clear();
    // Exactly 100,000 ids are allowed. Each is followed by one space, so counting spaces counts
    // ids.
    QVERIFY(IO_ExpandNodeList("1 thru 100000", out));
    QCOMPARE(std::count(out.begin(), out.end(), ' '), 100000);

    QList<uint32_t> ids;
    QVERIFY(!NodeInputHolder::instance()->parseNodeList(QStringLiteral("{1 thru 4000000000}"), ids));
    QVERIFY(ids.isEmpty());

    // A configuration line keeps the two ends of a range that is too wide, and the ids between
    // them are not in the set.
    SConfigLine line(QStringLiteral("[1 thru 4000000000] X 1"), 3);
    QCOMPARE(line.qualifierIds(), (QSet<QString>{QStringLiteral("1"), QStringLiteral("4000000000")}));
}

void TestTextUtilities::normalizeNodeList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");

    QTest::newRow("single") << "5" << "5";
    QTest::newRow("range") << "1 thru 4" << "1 thru 4";
    QTest::newRow("list") << "1,2,3" << "1,2,3";
    // Spaces around items go, and thru keeps a single space on each side.
    QTest::newRow("mixed") << " 1, 2  thru 5 " << "1,2 thru 5";
    QTest::newRow("single trimmed") << "  7 " << "7";
}

void TestTextUtilities::normalizeNodeList()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QVERIFY(IO_NormalizeNodeList(text));
    QCOMPARE(text, normalized);
}

void TestTextUtilities::parseNodeList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<uint32_t>>("ids");

    QTest::newRow("list with range") << "{1, 3 thru 5, 9}" << true << QList<uint32_t>{1, 3, 4, 5, 9};
    QTest::newRow("backwards range") << "{5 thru 3}" << true << QList<uint32_t>{5};
    QTest::newRow("text before brace") << "SUBNET {2,4}" << true << QList<uint32_t>{2, 4};
    QTest::newRow("range at end") << "{1 thru 3}" << true << QList<uint32_t>{1, 2, 3};
    QTest::newRow("empty") << "" << false << QList<uint32_t>{};
}

void TestTextUtilities::parseNodeList()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QList<uint32_t>, ids);
    LogCapture log;
    // The 99 shows that ids are added behind existing entries, and that a failed parse leaves
    // those entries in place.
    QList<uint32_t> out{99};
    QCOMPARE(NodeInputHolder::instance()->parseNodeList(text, out), ok);
    QCOMPARE(out, QList<uint32_t>{99} + ids);
    if (!ok)
        QCOMPARE(log.errors(), QStringList{QStringLiteral("Error in string: \t")});
}

void TestTextUtilities::safeCopies()
{
    char buffer[6];
    // The size leaves out the terminator: 5 admits all of abcde, and the zero goes into the sixth
    // byte of the buffer.
    QCOMPARE(IO_SafeStringCopy(buffer, 5, "abcde"), buffer);
    QCOMPARE(QByteArray(buffer), QByteArray("abcde"));
    QCOMPARE(QByteArray(IO_SafeStringCopy(nullptr, 5, "x")), QByteArray());

    LogCapture log;
    try {
        // Six characters don't fit, so the copy throws and logs a warning instead of cutting the
        // text, and the buffer keeps its old contents.
        IO_SafeStringCopy(buffer, 5, "abcdef");
        QFAIL("no exception");
    } catch (const SFileIOException &e) {
        QCOMPARE(e.code(), 0);
        QCOMPARE(e.message(), QStringLiteral("Error: Destination Buffer size small for source to be copied\n"
                                             "                                      Source String: abcdef"));
    }
    QCOMPARE(log.warnings().size(), 1);
    QCOMPARE(QByteArray(buffer), QByteArray("abcde"));

    char bounded[6];
    // With z in every byte, a missing terminator after ab would show up in the comparison.
    std::memset(bounded, 'z', sizeof bounded);
    IO_SafeStringCopyN(bounded, "abcd", 2, 5);
    QCOMPARE(QByteArray(bounded), QByteArray("ab"));
}

void TestTextUtilities::caseInsensitiveSearch()
{
    QCOMPARE(IO_FindCaseInsensitive("xxICD-1", "icd"), 2);
    QCOMPARE(IO_FindCaseInsensitive("ab", "abc"), -1);
    QCOMPARE(IO_FindCaseInsensitive("abc", "d"), -1);
}

void TestTextUtilities::configLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("indexText");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    QTest::newRow("range and id") << "[1 thru 4 7] MAC-PROTOCOL MACDOT11" << QStringList{"1", "2", "3", "4", "7"}
                                  << "MAC-PROTOCOL" << "" << 0 << "MACDOT11" << true;
    QTest::newRow("index and comment") << "PHY-MODEL[2]   PHY802.11b # radio" << QStringList{} << "PHY-MODEL" << "2"
                                       << 2 << "PHY802.11b" << true;
    // Unlike in the node list functions, both ends of a backwards range are kept as ids.
    QTest::newRow("backwards range") << "[5 thru 3] X 1" << QStringList{"5", "3"} << "X" << "" << 0 << "1" << true;
    QTest::newRow("network") << "[N8-192.0.0.0] X 1" << QStringList{"N8-192.0.0.0"} << "X" << "" << 0 << "1" << true;
    QTest::newRow("braced value") << "X {1, 2}" << QStringList{} << "X" << "" << 0 << "{1, 2}" << true;
    QTest::newRow("comment only") << "# X 1" << QStringList{} << "" << "" << 0 << "" << false;
    // The key is still available on an invalid line, so isValid() has to be asked before the value
    // is used.
    QTest::newRow("key alone") << "X" << QStringList{} << "X" << "" << 0 << "" << false;
    QTest::newRow("empty index") << "X[] 1" << QStringList{} << "X" << "" << 0 << "1" << true;
    // An index that isn't a number reads as 0, so index() can't tell X[a] from X; indexText() can.
    QTest::newRow("letter index") << "X[a] 1" << QStringList{} << "X" << "a" << 0 << "1" << true;
    // Without the closing bracket the rest of the line is taken as ids, which leaves no key or
    // value. The 1 occurs twice in the text but once in the set.
    QTest::newRow("unterminated qualifier") << "[1 2 X 1" << QStringList{"1", "2", "X"} << "" << "" << 0 << ""
                                            << false;
}

void TestTextUtilities::configLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, ids);
    QFETCH(QString, key);
    QFETCH(QString, indexText);
    QFETCH(int, index);
    QFETCH(QString, value);
    QFETCH(bool, valid);

    const SConfigLine parsed(line, 12);
    QCOMPARE(parsed.key(), key);
    QCOMPARE(parsed.value(), value);
    QCOMPARE(parsed.indexText(), indexText);
    QCOMPARE(parsed.index(), index);
    QCOMPARE(parsed.isValid(), valid);
    QCOMPARE(parsed.qualifierIds(), QSet<QString>(ids.cbegin(), ids.cend()));
}

// The class is defined in a .cpp file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestTextUtilities)
#include "tst_textutilities.moc"

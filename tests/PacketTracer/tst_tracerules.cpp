/*
 * Drives trace search rules from text keys through to match results, using one packet record held
 * as a string. A key such as {Header}{Action} is first resolved to an element path and a data
 * type, conditions then compare the text found there with a rule's value, and a finder queues
 * several rules and combines their outcomes. The trace definitions are loaded once before the
 * other tests, and resolving keys and looking up types depend on them. Most tests are tables: a
 * _data slot supplies rows and the slot of the same name runs once per row.
 */
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"
#include "support/Conditions.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

const QString kRecord = QStringLiteral(
    "<rec><rechdr> 7 100 0.5 3 12 1 <action> 2 <queue> 4 1</queue></action></rechdr><recbody>"
    "<ipv4> 4 5 0 552 9 <flags> 0 0 1</flags> 0 64 17 0 192.0.0.1 192.0.0.3</ipv4>"
    "<udp> 1024 1024 532 0</udp></recbody></rec>");

// Finds a type for the numerical tests, or null when the name is unknown. The pointer is used
// after the local definitions object is gone, so it relies on the loaded types outliving that
// object, and callers do not delete it.
SDataType *typeNamed(const QString &name)
{
    STraceDefinitions definitions;
    if (SDataType *t = definitions.dataTypes()->find(name))
        return t;
    // action_type is reached through a header field that uses it, because the lookup by name above
    // did not supply it. The path and group flag are required outputs of the resolver and are
    // dropped here.
    QStringList path;
    bool group = false;
    if (name == QLatin1String("action_type"))
        return resolveSearchKey(QStringLiteral("{Header}{Action}{Action}"), path, group);
    return nullptr;
}

} // namespace

// Qt Test finds the tests by their being private slots, so a new test must be declared in that
// section to run. A table slot must keep the exact name of its test plus _data.
class TestTraceRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test, and a failure here stops the remaining tests from
    // running.
    void initTestCase();
    void resolveKey_data();
    void resolveKey();
    void numerical_data();
    void numerical();
    void lists_data();
    void lists();
    void strings_data();
    void strings();
    void ruleAgainstRecord_data();
    void ruleAgainstRecord();
    void describe_data();
    void describe();
    void defaultConditions_data();
    void defaultConditions();
    void queueEdits();
    void anyAndAllMatching_data();
    void anyAndAllMatching();
};

void TestTraceRules::initTestCase()
{
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    // The folder has to be set before the load that follows, which reads the definitions the other
    // tests resolve against.
    setTraceDefinitionFolder(KelioTest::stageDir() + QStringLiteral("/gui/settings/"));
    loadTraceDefinitions(true);
    // Without a record header no {Header} key could resolve, so a bad load is reported here
    // instead of as many unrelated row failures.
    QVERIFY(STraceDefinitions().recordHeader());
}

void TestTraceRules::resolveKey_data()
{
    // A path to a single value lists the section tag, the element names and then the word position
    // as text. A group ends in "group" and "0" instead, and a bare header has no position at all.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("group");    // the flag afterwards (it starts true)
    QTest::addColumn<QString>("type"); // kind of the type returned, empty for none
    // Originating Node is word 3 of rechdr, so the path ends in "3". The flag turns false because
    // the key ends at a single value.
    QTest::newRow("header field") << "{Header}{Originating Node}" << QStringList{"rechdr", "orig_node", "3"} << false << "Basic";
    QTest::newRow("header time") << "{Header}{Simulation Time}" << QStringList{"rechdr", "sim_time", "2"} << false << "Float";
    QTest::newRow("header group") << "{Header}{Action}" << QStringList{"rechdr", "action", "group", "0"} << true << "Group";
    QTest::newRow("inside a group") << "{Header}{Action}{Action}" << QStringList{"rechdr", "action", "action_type", "0"} << false << "Enum";
    QTest::newRow("body field") << "{Body}{ipv4}{Time To Live}" << QStringList{"recbody", "ipv4", "ip_ttl", "7"} << false << "Basic";
    // The position is counted inside the innermost element: More Fragments is word 2 of <flags>,
    // whatever the position of <flags> within ipv4.
    QTest::newRow("body nested") << "{Body}{ipv4}{Flags}{More Fragments}" << QStringList{"recbody", "ipv4", "flags", "u1_2", "2"} << false << "Basic";
    QTest::newRow("body group") << "{Body}{ipv4}{Flags}" << QStringList{"recbody", "ipv4", "flags", "group", "0"} << true << "Group";
    QTest::newRow("string field") << "{Body}{ipv4}{Source Address}" << QStringList{"recbody", "ipv4", "ip_src", "10"} << false << "String";
    QTest::newRow("header alone") << "{Header}" << QStringList{"rechdr"} << true << "RecordHeader";
    QTest::newRow("protocol alone") << "{Body}{ipv4}" << QStringList{"recbody", "ipv4"} << true << "ProtocolHeader";
    // Failures keep the path as far as it got.
    QTest::newRow("unknown header") << "{Body}{nosuch}{X}" << QStringList{"recbody"} << true << "";
    QTest::newRow("unknown label") << "{Header}{Nope}" << QStringList{"rechdr"} << true << "";
    // The field name is already in the path when {X} fails to resolve below it, but the position
    // is not, since that is added only for a key that ends at the field.
    QTest::newRow("past a value") << "{Header}{Originating Node}{X}" << QStringList{"rechdr", "orig_node"} << true << "";
    QTest::newRow("labels are case-sensitive") << "{Header}{originating node}" << QStringList{"rechdr"} << true << "";
    // With no label to choose a section, the path still starts at the body tag, and no type comes
    // back.
    QTest::newRow("empty key") << "" << QStringList{"recbody"} << true << "";
}

void TestTraceRules::resolveKey()
{
    QFETCH(QString, key);
    QFETCH(QStringList, path);
    QFETCH(bool, group);
    QFETCH(QString, type);
    // Starting with a leftover entry shows that the resolver replaces the list rather than
    // appending to it. The flag starts true so that a false can only have come from the call.
    QStringList got{QStringLiteral("stale")};
    bool isGroup = true;
    SDataField *field = nullptr;
    SDataType *t = resolveSearchKey(key, got, isGroup, &field);
    QCOMPARE(got, path);
    QCOMPARE(isGroup, group);
    // A failed lookup gives a null type, turned into a null QString, which compares equal to the
    // empty text in the failure rows.
    QCOMPARE(t ? t->typeName() : QString(), type);
}

void TestTraceRules::numerical_data()
{
    QTest::addColumn<QString>("type");
    // Operator codes as the rows use them: 0 equal, 1 greater, 2 less, 3 greater or equal, 4 less
    // or equal, 5 not equal, 6 range, 7 selection list.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("result");
    QTest::newRow("u32 equal") << "u32" << 0 << "3" << "3" << true;
    // Both numbers are above 2147483647, the largest signed 32-bit value, so the row holds only if
    // u32 is read as unsigned.
    QTest::newRow("u32 greater") << "u32" << 1 << "4000000000" << "3999999999" << true;
    QTest::newRow("u32 less") << "u32" << 2 << "3" << "4" << true;
    QTest::newRow("u32 not equal") << "u32" << 5 << "3" << "4" << true;
    QTest::newRow("u32 >= equal") << "u32" << 3 << "4" << "4" << true;
    QTest::newRow("u32 <= greater") << "u32" << 4 << "5" << "4" << false;
    QTest::newRow("s32 greater than -1") << "s32" << 1 << "0" << "-1" << true;
    // An unsigned type cannot hold -1, so the value becomes 0 and 0 > 0 is false. The s32 row
    // above keeps the sign and gets true from the same texts.
    QTest::newRow("u32 greater than -1 reads 0") << "u32" << 1 << "0" << "-1" << false;
    QTest::newRow("empty reads 0") << "u32" << 0 << "" << "0" << true;
    QTest::newRow("text reads 0") << "u32" << 0 << "abc" << "0" << true;
    // Integers read by the field's own width and signedness.
    QTest::newRow("u64 past 32 bits") << "u64" << 1 << "18446744073709551615" << "18446744073709551614" << true;
    // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992. Comparing through
    // floating point would therefore call these two equal.
    QTest::newRow("u64 digit for digit") << "u64" << 0 << "9007199254740993" << "9007199254740992" << false;
    // 4294967296 is 2^32, one more than u32 can hold. Such a number becomes 0 rather than wrapping
    // or being clamped to the maximum.
    QTest::newRow("u32 past its width reads 0") << "u32" << 0 << "4294967296" << "0" << true;
    QTest::newRow("u1 past its width reads 0") << "u1" << 0 << "2" << "0" << true;
    QTest::newRow("enum equal") << "action_type" << 0 << "2" << "2" << true;
    QTest::newRow("enum negative") << "action_type" << 2 << "-1" << "0" << true;
    // Floating point compares numbers, at the decimals the user typed.
    QTest::newRow("float 1.5 = 1.500000") << "simtime" << 0 << "1.500000" << "1.5" << true;
    // The record text ends with the value text, so a suffix comparison would match wrongly.
    QTest::newRow("float 1.5 != 11.5") << "simtime" << 0 << "11.5" << "1.5" << false;
    // The value has three decimals, so 12.3456789 is judged at three. Cut it gives 12.345 and
    // rounded 12.346, and either one counts as equal, while 12.344 is neither.
    QTest::newRow("float cut as shown") << "simtime" << 0 << "12.3456789" << "12.345" << true;
    QTest::newRow("float rounded") << "simtime" << 0 << "12.3456789" << "12.346" << true;
    QTest::newRow("float other decimals") << "simtime" << 0 << "12.3456789" << "12.344" << false;
    QTest::newRow("float not equal same") << "simtime" << 5 << "1.500000" << "1.5" << false;
    QTest::newRow("float not equal other") << "simtime" << 5 << "11.5" << "1.5" << true;
    // Compared as text, "12.5" sorts before "2.5" and the row would be true; as numbers it is
    // false.
    QTest::newRow("float 12.5 <= 2.5") << "simtime" << 4 << "12.5" << "2.5" << false;
    QTest::newRow("float 2.4 <= 2.5") << "simtime" << 4 << "2.4" << "2.5" << true;
    // In full, 12.3456789 is larger than 12.345, yet the result is true because equality at the
    // typed decimals also satisfies the "or equal" operators.
    QTest::newRow("float <= shown equal") << "simtime" << 4 << "12.3456789" << "12.345" << true;
    QTest::newRow("float >= 1.5 of 11.5") << "simtime" << 3 << "11.5" << "1.5" << true;
    QTest::newRow("float >= 11.5 of 1.5") << "simtime" << 3 << "1.5" << "11.5" << false;
    QTest::newRow("float greater") << "simtime" << 1 << "0.25" << "0.2" << true;
    QTest::newRow("float other decimals, comma locale") << "simtime" << 0 << "12.3456789" << "12.344" << false;
    // If the dot were not taken as the decimal point under a comma locale, both texts could be
    // read as 2 and the comparison would wrongly hold.
    QTest::newRow("float 2.6 <= 2.5, comma locale") << "simtime" << 4 << "2.6" << "2.5" << false;
    QTest::newRow("float nan differs") << "simtime" << 5 << "nan" << "1" << true;
    // NaN is unequal to everything, itself included, so code 0 is false even for identical text
    // and code 5 is true.
    QTest::newRow("float nan not equal to itself") << "simtime" << 0 << "nan" << "nan" << false;
    // Codes 6 and 7 need a list of values, so the single-value call answers false even when record
    // and value agree.
    QTest::newRow("range code in evaluate") << "u32" << 6 << "3" << "3" << false;
    QTest::newRow("selection code in evaluate") << "u32" << 7 << "3" << "3" << false;
    QTest::newRow("unknown code") << "u32" << 9 << "3" << "3" << false;
}

void TestTraceRules::numerical()
{
    QFETCH(QString, type);
    QFETCH(int, code);
    QFETCH(QString, record);
    QFETCH(QString, value);
    QFETCH(bool, result);
    // A null type stops the row with the type's name in the message, before the condition can use
    // it.
    SDataType *t = typeNamed(type);
    QVERIFY2(t, qPrintable(type));
    SNumericalSearchCondition condition(code);
    // Set up ahead of evaluate() so that the comparison itself runs under the chosen locale.
    KELIO_COMMA_LOCALE_IF(locale, KelioTest::commaLocaleRow());
    QCOMPARE(condition.evaluate(record, value, t), result);
    if (code < 6)
        QVERIFY(!condition.evaluateList(record, {value, value}, t)); // single-value codes have no list
}

void TestTraceRules::lists_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("result");
    // The record equals the upper bound, so this row also shows that the top of a range is
    // included. The bounds are listed low first.
    QTest::newRow("unsigned range top") << "u32" << 6 << "4294967295" << QStringList{"4000000000", "4294967295"} << true;
    QTest::newRow("unsigned range below") << "u32" << 6 << "3999999999" << QStringList{"4000000000", "4294967295"} << false;
    QTest::newRow("signed range") << "s32" << 6 << "-3" << QStringList{"-5", "5"} << true;
    QTest::newRow("range inclusive low") << "s32" << 6 << "-5" << QStringList{"-5", "5"} << true;
    QTest::newRow("real range") << "simtime" << 6 << "0.5" << QStringList{"0.25", "0.75"} << true;
    QTest::newRow("nan in no range") << "simtime" << 6 << "nan" << QStringList{"-1e300", "1e300"} << false;
    // A range needs two bounds. With fewer the answer is false, and a missing bound is not treated
    // as open or as 0.
    QTest::newRow("one bound never matches") << "u32" << 6 << "3" << QStringList{"0"} << false;
    QTest::newRow("no bounds never match") << "u32" << 6 << "0" << QStringList{} << false;
    QTest::newRow("selection hit") << "action_type" << 7 << "17" << QStringList{"6", "17"} << true;
    // Selection compares text, not numbers: "017" equals 17 as a number but is not one of the
    // listed strings.
    QTest::newRow("selection whole text") << "action_type" << 7 << "017" << QStringList{"6", "17"} << false;
    QTest::newRow("list code 0") << "u32" << 0 << "3" << QStringList{"3", "3"} << false;
}

void TestTraceRules::lists()
{
    QFETCH(QString, type);
    QFETCH(int, code);
    QFETCH(QString, record);
    QFETCH(QStringList, values);
    QFETCH(bool, result);
    SNumericalSearchCondition condition(code);
    QCOMPARE(condition.evaluateList(record, values, typeNamed(type)), result);
}

void TestTraceRules::strings_data()
{
    // String codes are numbered separately from the numerical ones: 0 equals, 1 contains, 2 begins
    // with, 3 ends with, 4 not equal. Code 4, for example, means less or equal in a numerical
    // condition.
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sensitive");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("text");
    QTest::newRow("contains ignoring case") << 1 << false << "TCP/IP" << "tcp" << true << "Contains (Case In-sensitive)";
    QTest::newRow("equals with case") << 0 << true << "Tcp" << "tcp" << false << "Equals To (Case Sensitive)";
    QTest::newRow("equals ignoring case") << 0 << false << "Tcp" << "tcp" << true << "Equals To (Case In-sensitive)";
    QTest::newRow("begins") << 2 << false << "192.0.0.1" << "192." << true << "Begins With (Case In-sensitive)";
    QTest::newRow("ends") << 3 << true << "192.0.0.1" << ".1" << true << "Ends With (Case Sensitive)";
    QTest::newRow("not equal") << 4 << true << "Tcp" << "tcp" << true << "Not equal to (Case Sensitive)";
    QTest::newRow("not equal ignoring case") << 4 << false << "Tcp" << "tcp" << false << "Not equal to (Case In-sensitive)";
    // An unknown code fails even on identical text. Its description has no operator name but keeps
    // the case suffix, which explains the leading blank.
    QTest::newRow("unknown code") << 8 << false << "a" << "a" << false << " (Case In-sensitive)";
}

void TestTraceRules::strings()
{
    QFETCH(int, code);
    QFETCH(bool, sensitive);
    QFETCH(QString, record);
    QFETCH(QString, value);
    QFETCH(bool, result);
    QFETCH(QString, text);
    SStringSearchCondition condition(code, sensitive);
    // String comparison needs no data type, hence the null.
    QCOMPARE(condition.evaluate(record, value, nullptr), result);
    QCOMPARE(condition.text(), text);
    QVERIFY(!condition.evaluateList(record, {record, record}, nullptr)); // strings have no range
    // clone() hands back a separate object that the caller must delete, here through unique_ptr.
    // The copy has to carry the case setting as well as the class.
    std::unique_ptr<SSearchCondition> copy(condition.clone());
    QCOMPARE(copy->className(), QStringLiteral("SStringSearchCondition"));
    QCOMPARE(copy->caseSensitive, sensitive);
    // The object being cloned is a temporary that dies at the end of this statement, so the checks
    // below work only if the copy stands on its own.
    std::unique_ptr<SSearchCondition> numeric(SNumericalSearchCondition(2).clone());
    QVERIFY(numeric->caseSensitive);
    QCOMPARE(numeric->text(), QStringLiteral("Less than"));
}

void TestTraceRules::ruleAgainstRecord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind"); // 0 none, 1 numerical, 2 string
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("result"); // SRuleResult
    const int F = int(SRuleResult::False), T = int(SRuleResult::True), R = int(SRuleResult::Reject);
    QTest::newRow("header word") << kRecord << "{Header}{Originating Node}" << 1 << 0 << "3" << T;
    // The whole word is compared: 37 starts with the record's 3 but does not match it.
    QTest::newRow("header word differs") << kRecord << "{Header}{Originating Node}" << 1 << 0 << "37" << F;
    QTest::newRow("inside a group") << kRecord << "{Header}{Action}{Action}" << 1 << 0 << "2" << T;
    QTest::newRow("after an inner group") << kRecord << "{Body}{ipv4}{Time To Live}" << 1 << 0 << "64" << T;
    // <flags> holds three words but takes up one position, so Fragment Offset is word 6, the 0
    // right after </flags>.
    QTest::newRow("inner group counts as one word") << kRecord << "{Body}{ipv4}{Fragment Offset}" << 1 << 0 << "0" << T;
    QTest::newRow("nested field") << kRecord << "{Body}{ipv4}{Flags}{More Fragments}" << 1 << 0 << "1" << T;
    QTest::newRow("string field") << kRecord << "{Body}{ipv4}{Source Address}" << 2 << 3 << ".0.1" << T;
    QTest::newRow("missing header") << kRecord << "{Body}{cbr}{Sequence Number}" << 1 << 0 << "0" << F;
    // An absent header makes the rule false whatever the operator. Without that, "not equal to 99"
    // would hold for each record lacking the header, just as the row above would hold if absence
    // were read as 0.
    QTest::newRow("missing header, not equal") << kRecord << "{Body}{cbr}{Sequence Number}" << 1 << 5 << "99" << F;
    // A group has no value of its own, so its presence in the record decides and no condition is
    // needed.
    QTest::newRow("group field holds") << kRecord << "{Header}{Action}" << 0 << 0 << "" << T;
    QTest::newRow("group field of a missing header") << kRecord << "{Body}{aodv}{Destinations}" << 1 << 0 << "1" << F;
    // Reject is distinct from False: the value's enclosing element has no closing tag, so the
    // record cannot be read for this rule, even though word 3 is there.
    QTest::newRow("unclosed element rejects")
        << QStringLiteral("<rec><rechdr> 7 100 0.5 3 12 1") << "{Header}{Originating Node}" << 1 << 0 << "3" << R;
    // Only the opening tag is needed to establish that a group is present, so a cut-off record
    // still answers True.
    QTest::newRow("unclosed group still found")
        << QStringLiteral("<rec><rechdr> 7 <action> 2") << "{Header}{Action}" << 0 << 0 << "" << T;
    // Originating Node is word 3 but the element has one word. The missing word reads as empty
    // text, which equals the empty value.
    QTest::newRow("past the last word") << QStringLiteral("<rechdr> 7</rechdr>") << "{Header}{Originating Node}" << 2 << 0 << "" << T;
    // Splitting at each blank gives 7, 100, 0.5, an empty word and 3, so word 3 is empty and the
    // later 3 moves to position 4.
    QTest::newRow("two blanks make an empty word")
        << QStringLiteral("<rechdr>7 100 0.5  3</rechdr>") << "{Header}{Originating Node}" << 2 << 0 << "" << T;
    // Left to us: rules that name no single field never match.
    QTest::newRow("header alone") << kRecord << "{Header}" << 1 << 0 << "0" << F;
    QTest::newRow("protocol alone") << kRecord << "{Body}{ipv4}" << 1 << 0 << "0" << F;
    QTest::newRow("unresolved key") << kRecord << "{Header}{Nope}" << 1 << 0 << "0" << F;
    QTest::newRow("single value without condition") << kRecord << "{Header}{Originating Node}" << 0 << 0 << "3" << F;
}

void TestTraceRules::ruleAgainstRecord()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, value);
    QFETCH(int, result);
    SSearchSpec rule;
    rule.key = key;
    // Path, group flag and type must all come from the same key, because the rule test uses them
    // together. An unresolved key leaves the type null, which the test has to tolerate.
    rule.fieldType = resolveSearchKey(key, rule.elementPath, rule.isGroupField);
    // This pointer owns the condition while the rule gets a bare pointer to it, so it must stay
    // alive until testSearchRule() has returned.
    std::unique_ptr<SSearchCondition> condition;
    if (kind == 1)
        condition = std::make_unique<SNumericalSearchCondition>(code);
    else if (kind == 2)
        condition = std::make_unique<SStringSearchCondition>(code, false);
    rule.condition = condition.get();
    rule.value = value;
    QCOMPARE(int(testSearchRule(rule, text)), result);
}

void TestTraceRules::describe_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("related rule") << "{Header}{Originating Node}" << 1 << "3" << false
                                  << QStringList{"Key: {Header}{Originating Node}", "Condition: Equal to", "Value: 3"};
    QTest::newRow("string rule") << "{Body}{ipv4}{Source Address}" << 2 << "192" << false
                                 << QStringList{"Key: {Body}{ipv4}{Source Address}", "Condition: Contains (Case In-sensitive)",
                                                "Value: 192"};
    // For an enumeration the description adds the label of the number: 2 becomes "2 (ENQUEUE)".
    QTest::newRow("enumeration") << "{Header}{Action}{Action}" << 1 << "2" << false
                                 << QStringList{"Key: {Header}{Action}{Action}", "Condition: Equal to", "Value: 2 (ENQUEUE)"};
    // A number without a label keeps its parentheses, left empty, and is not an error.
    QTest::newRow("enumeration without the value") << "{Header}{Action}{Action}" << 1 << "9" << false
                                                   << QStringList{"Key: {Header}{Action}{Action}", "Condition: Equal to", "Value: 9 ()"};
    // A rule over several values reads back the values chosen.
    QTest::newRow("range") << "{Header}{Originating Node}" << 3 << "" << true
                           << QStringList{"Key: {Header}{Originating Node}", "Condition: Range", "Value: 1 to 2"};
    QTest::newRow("selection list") << "{Header}{Originating Node}" << 4 << "" << true
                                    << QStringList{"Key: {Header}{Originating Node}", "Condition: Selection List",
                                                   "Value: 1, 2"};
    QTest::newRow("enumeration list") << "{Header}{Action}{Action}" << 4 << "" << true
                                      << QStringList{"Key: {Header}{Action}{Action}", "Condition: Selection List",
                                                     "Value: 1 (RECV), 2 (ENQUEUE)"};
    // A rule without a condition still gives three lines, with a fixed phrase for the condition
    // and nothing after "Value: ".
    QTest::newRow("no condition") << "{Header}{Action}" << 0 << "" << false
                                  << QStringList{"Key: {Header}{Action}", "Condition: No condition specified", "Value: "};
}

void TestTraceRules::describe()
{
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(QString, value);
    QFETCH(bool, list);
    QFETCH(QStringList, lines);
    STraceFileRecordFinder finder;
    // kind: 1 numerical "Equal to", 2 string "Contains", 3 numerical range,
    // 4 numerical selection list, 0 none.
    SSearchCondition *condition = nullptr;
    if (kind == 2)
        condition = new SStringSearchCondition(1, false);
    else if (kind != 0)
        condition = new SNumericalSearchCondition(kind == 3   ? SNumericalSearchCondition::Range
                                                  : kind == 4 ? SNumericalSearchCondition::SelectionList
                                                              : SNumericalSearchCondition::EqualTo);
    // The type of the third argument picks the overload: a QStringList makes a value-list rule, a
    // QString a single-value one. The condition is handed over with the call and is not deleted
    // here.
    const int index = list ? finder.addRule(key, condition, QStringList{"1", "2"}) : finder.addRule(key, condition, value);
    QCOMPARE(finder.describeRule(index), lines);
    // ruleCount() is one past the last index, and an index out of range gives an empty list.
    QCOMPARE(finder.describeRule(finder.ruleCount()), QStringList());
}

void TestTraceRules::defaultConditions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("className"); // empty: none
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sensitive");
    QTest::newRow("string") << "{Body}{ipv4}{Source Address}" << "SStringSearchCondition" << 0 << false;
    // Enumerations start as a selection list, code 7, while other numeric fields start as "equal
    // to", code 0. String fields start as "equals" ignoring case.
    QTest::newRow("enumeration") << "{Header}{Action}{Action}" << "SNumericalSearchCondition" << 7 << true;
    QTest::newRow("basic") << "{Header}{Originating Node}" << "SNumericalSearchCondition" << 0 << true;
    QTest::newRow("float") << "{Header}{Simulation Time}" << "SNumericalSearchCondition" << 0 << true;
    // A group gets no condition, so the code and case columns of this row are not compared.
    QTest::newRow("group") << "{Header}{Action}" << "" << 0 << false;
}

void TestTraceRules::defaultConditions()
{
    QFETCH(QString, key);
    QFETCH(QString, className);
    QFETCH(int, code);
    QFETCH(bool, sensitive);
    QStringList path;
    bool group = false;
    // The caller owns the new condition, or gets null when there is none to make.
    std::unique_ptr<SSearchCondition> condition(createDefaultCondition(resolveSearchKey(key, path, group)));
    QCOMPARE(condition ? condition->className() : QString(), className);
    if (condition) {
        QCOMPARE(condition->operatorCode, code);
        QCOMPARE(condition->caseSensitive, sensitive);
    }
    // A null type gives a null condition, so the result of a failed key lookup can be passed
    // straight in.
    QVERIFY(!createDefaultCondition(nullptr));
}

void TestTraceRules::queueEdits()
{
    STraceFileRecordFinder finder;
    // Reads the queue anew on each call through the captured reference, so the checks below see
    // the current order after each edit.
    auto keys = [&finder] {
        QStringList k;
        for (int i = 0; i < finder.ruleCount(); ++i)
            k << finder.ruleKey(i);
        return k.join(QLatin1Char(' '));
    };
    // addRule() returns the index at which the rule now stands.
    QCOMPARE(finder.addRule(QStringLiteral("A"), new SNumericalSearchCondition(0), QStringLiteral("1")), 0);
    finder.addRule(QStringLiteral("B"), new SNumericalSearchCondition(1), QStringLiteral("2"));
    finder.addRule(QStringLiteral("C"), new SNumericalSearchCondition(2), QStringLiteral("3"));
    QCOMPARE(keys(), QStringLiteral("A B C"));
    // A key already in the queue: the old rule goes, the new one stands last.
    QCOMPARE(finder.addRule(QStringLiteral("A"), new SNumericalSearchCondition(5), QStringLiteral("9")), 2);
    // Removing the old A at index 0 shifts B and C down, so the new A lands at index 2, the value
    // returned above.
    QCOMPARE(keys(), QStringLiteral("B C A"));
    QCOMPARE(finder.ruleCondition(2)->operatorCode, 5);
    // Moving the first rule up or the last one down changes nothing; the order does not wrap
    // round.
    finder.moveUp(0);
    finder.moveDown(2);
    QCOMPARE(keys(), QStringLiteral("B C A"));
    finder.moveDown(0);
    QCOMPARE(keys(), QStringLiteral("C B A"));
    finder.moveUp(QStringLiteral("A"));
    QCOMPARE(keys(), QStringLiteral("C A B"));
    // Edits by a key that is not in the queue are ignored and do not create a rule.
    finder.removeRule(QStringLiteral("nosuch"));
    finder.setValue(QStringLiteral("nosuch"), QStringLiteral("1"));
    QCOMPARE(keys(), QStringLiteral("C A B"));
    auto *orphan = new SNumericalSearchCondition(1);
    finder.setCondition(QStringLiteral("nosuch"), orphan); // stays with the caller
    delete orphan;
    finder.setValueList(QStringLiteral("A"), {QStringLiteral("1"), QStringLiteral("5")});
    QVERIFY(finder.isValueList(1));
    // Setting a single value switches the rule out of list mode but keeps the list: afterwards the
    // value is 4 and the list is still 1, 5.
    finder.setValue(QStringLiteral("A"), QStringLiteral("4"));
    QVERIFY(!finder.isValueList(1));
    QCOMPARE(finder.ruleValue(1), QStringLiteral("4"));
    QCOMPARE(finder.ruleValueList(1), (QStringList{"1", "5"}));
    // Two rules with one key through setRule: key operations act on the first.
    finder.setRule(2, QStringLiteral("C"), new SNumericalSearchCondition(3), QStringLiteral("7"));
    // Unlike addRule(), setRule() does not drop another rule with the same key, so C now stands at
    // both 0 and 2.
    QCOMPARE(keys(), QStringLiteral("C A C"));
    // Index 2 holds key C, and the first rule with that key, at index 0, is the one that goes. The
    // C left at index 1 therefore has the value 7 set just above.
    finder.removeRule(2);
    QCOMPARE(keys(), QStringLiteral("A C"));
    QCOMPARE(finder.ruleValue(1), QStringLiteral("7"));
    finder.setRuleUserData(0, new SFilterUserData(false));
    QVERIFY(finder.ruleUserData(0));
    finder.clear();
    QCOMPARE(finder.ruleCount(), 0);
    // An index past the end gives an empty key, even with the queue cleared.
    QCOMPARE(finder.ruleKey(5), QString());
}

void TestTraceRules::anyAndAllMatching_data()
{
    QTest::addColumn<bool>("any");
    QTest::addColumn<QString>("a"); // value of rule A on the originating node (3 holds)
    QTest::addColumn<QString>("b"); // value of rule B on the message number (12 holds)
    QTest::addColumn<bool>("matches");
    // The record has 3 as originating node and 12 as message number, so A with 4 fails and B with
    // 12 holds. That is enough for any-rule matching but not for the next row.
    QTest::newRow("any, B only") << true << "4" << "12" << true;
    QTest::newRow("all, B only") << false << "4" << "12" << false;
    QTest::newRow("all, both") << false << "3" << "12" << true;
    QTest::newRow("any, none") << true << "4" << "13" << false;
}

void TestTraceRules::anyAndAllMatching()
{
    QFETCH(bool, any);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, matches);
    STraceFileRecordFinder finder;
    // Checked before rules are added, because an empty queue could otherwise count as "all rules
    // hold" and match each record.
    QVERIFY(!finder.matches(0, kRecord)); // an empty queue matches nothing
    finder.setMatchAny(any);
    finder.addRule(QStringLiteral("{Header}{Originating Node}"), new SNumericalSearchCondition(0), a);
    finder.addRule(QStringLiteral("{Header}{Message Sequence Number}"), new SNumericalSearchCondition(0), b);
    QCOMPARE(finder.matches(0, kRecord), matches);
    // A record without the first rule's header, all-rule matching: no match.
    STraceFileRecordFinder all;
    all.setMatchAny(false);
    // "Not equal to 1" could seem to hold for a header that is absent, but it counts as false. The
    // second rule does hold, so the missing header alone causes the failed match.
    all.addRule(QStringLiteral("{Body}{cbr}{Sequence Number}"), new SNumericalSearchCondition(5), QStringLiteral("1"));
    all.addRule(QStringLiteral("{Header}{Originating Node}"), new SNumericalSearchCondition(0), QStringLiteral("3"));
    QVERIFY(!all.matches(0, kRecord));
}

// Supplies main(), which creates the application object and runs the slots. The moc include after
// it is needed because a Q_OBJECT class is defined in this source file rather than in a header.
QTEST_MAIN(TestTraceRules)
#include "tst_tracerules.moc"

/*
 * Checks how record text becomes a tree of typed values, what is logged on the way, and what
 * SRecordReader makes of whole records. The value tests put small types together by hand, turn a
 * snippet into an element tree and let an SDataInstance of the type read it. The reader tests pass
 * whole records, decoded with the protocol map of the current trace. Messages go to one shared
 * consumer, so a test has to clear it before comparing. Logging and indentation are static in
 * SDataInstance and carry over from one build to the next.
 */
#include "PacketTracer/Readers/SDataInstance.h"
#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SRecordReader.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"

#include <QDomElement>
#include <QtTest>

namespace {

// Keeps the messages in the order they arrive, so a test can compare a log line by line. The error
// flag is merely stored: it stays set until a test resets it.
class RecordingConsumer : public SDataInstanceLogConsumer
{
public:
    QStringList lines;
    bool errors = false;
    void appendMessage(const QString &text) override { lines.append(text); }
    void clearMessages() override { lines.clear(); }
    void moveCursorToTop() override {}
    // Takes back the newest line, so a message that was withdrawn does not turn up in a
    // comparison. An empty list stays as it is.
    void undoLastMessage() override
    {
        if (!lines.isEmpty())
            lines.removeLast();
    }
    bool errorsReported() const override { return errors; }
    void setErrorsReported(bool reported) override { errors = reported; }
};

// The caller has to add the new type to the registry itself, unlike with group, which does so on
// its own.
SBasicType *basic(const char *name, int bits)
{
    auto *t = new SBasicType;
    t->setName(QLatin1String(name));
    t->setBitLengthChecked(bits);
    return t;
}

} // namespace

// Value trees of hand-made types, and records decoded against the
// installation's definitions.
class TestTraceRecords : public QObject
{
    Q_OBJECT

private:
    // Registered by address as the current consumer, so it has to exist as long as tests run.
    RecordingConsumer m_log;
    SDataTypeRegistry m_types;
    SBasicType *m_u8 = nullptr;
    SStringType *m_text = nullptr;

    // The order of the fields is the order in which a record has to supply them. The label is the
    // name in capitals, which is why the expected logs read "g (G) {".
    SGroupType *group(const char *name, std::initializer_list<std::pair<const char *, SDataType *>> fields,
                      bool repeated = false)
    {
        auto *g = new SGroupType;
        g->setName(QLatin1String(name));
        g->setLabel(QLatin1String(name).toString().toUpper());
        g->setRepeated(repeated);
        for (const auto &f : fields)
            g->addField(f.second, QLatin1String(f.first), {}, {}, {});
        m_types.add(g);
        return g;
    }
    // Builds a value tree of the type from a record snippet with logging on.
    SDataInstance build(SDataType *type, const QString &xml, bool *ok)
    {
        // Log, error flag and indentation outlast a build. Resetting them gives each build the
        // same start, so the leading spaces in the expected lines do not depend on what ran
        // before.
        m_log.lines.clear();
        m_log.errors = false;
        SDataInstance::resetIndentation();
        const QDomDocument doc = SRecordReader::elementTree(xml);
        // The field wraps the type for this one value and is handed over to it by setOwnsField, so
        // no test has to delete it.
        auto *field = new SDataField(type);
        SDataInstance value(field);
        value.setOwnsField(true);
        // Writable for the length of the build only. Logging is likewise on just around the build,
        // so that later lookups are not made with it switched on.
        value.setReadOnly(false);
        SDataInstance::setLogging(true);
        *ok = value.build(doc.documentElement());
        SDataInstance::setLogging(false);
        value.setReadOnly(true);
        return value;
    }

private slots:
    void initTestCase();
    void buildGroups_data();
    void buildGroups();
    void repeatedGroups();
    void singleValues();
    void elementTreeWords();
    void sampleRecordsDecodeCleanly_data();
    void sampleRecordsDecodeCleanly();
    void recordReaderFlags_data();
    void recordReaderFlags();
    void unknownHeaderAndNullText();
};

void TestTraceRecords::initTestCase()
{
    // Comes first, so that messages from the definitions and the load below already reach m_log.
    SDataInstanceLogConsumer::setCurrent(&m_log);
    setTraceDefinitionFolder(QStringLiteral(KELIO_TEST_DATA_DIR "/../data/gui/settings/"));
    m_u8 = basic("u8", 8);
    // Eight bits without a sign take 0 to 255; the data row with 300 depends on this limit.
    m_u8->setSigned(false);
    m_types.add(m_u8);
    m_text = new SStringType;
    m_text->setName(QStringLiteral("text"));
    m_types.add(m_text);

    // The trace file whose protocol map the record reader consults.
    STraceFile file;
    // This entry stays open and current for the other tests, since the reader tests that use
    // hand-written records rely on its protocol map.
    file.addFile();
    file.setCurrentIndex(file.fileCount() - 1);
    QVERIFY(file.load(QStringLiteral(KELIO_TEST_DATA_DIR "/PacketTracer/data/sample.trace")));
}

void TestTraceRecords::buildGroups_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("log");
    // Also checked in rows that fail, where it shows which values had been stored before the build
    // stopped.
    QTest::addColumn<QString>("values"); // name=value pairs, separated by ";", that must hold

    QTest::newRow("all filled") << "<g> 1 <b> 5</b> 3</g>" << true << QStringList() << "a=1;c=3";
    // Field a takes the 1, then group b is due but the word 3 follows. The build fails, and a
    // keeps its value.
    QTest::newRow("group expected")
        << "<g> 1 3</g>" << false
        << QStringList{QStringLiteral("  g (G) {"), QStringLiteral("->    Expecting group b, found 3 (#text) instead")}
        << "a=1";
    // Field b is due but element c follows. The group is left out and the element passed over, so
    // field c gets nothing, and the build still succeeds. The opening line stays in the log,
    // unlike for a fully filled group.
    QTest::newRow("skipped group, element passed over")
        << "<h> 1 <c> 7</c></h>" << true << QStringList{QStringLiteral("  h (H) {")} << "a=1";
    // The words that fit are stored before the third one makes the build fail.
    QTest::newRow("more words than fields")
        << "<two> 1 2 3</two>" << false
        << QStringList{QStringLiteral("  two (TWO) {"),
                       QStringLiteral("->    two in trace file has more elements even though contents_repeat is not set to yes in HeaderDef.xml")}
        << "x=1;y=2";
    QTest::newRow("empty group") << "<g></g>" << false
                                 << QStringList{QStringLiteral("  g (G) {"), QStringLiteral("->    g definition and data mismatch")}
                                 << "";
    // One bad value gives two messages: the value reports itself without indentation, then the
    // group names the field with an arrow and the current depth.
    QTest::newRow("value too large")
        << "<two> 300 1</two>" << false
        << QStringList{QStringLiteral("  two (TWO) {"), QStringLiteral("SDataInstance(Basic) = 300, Validation error"),
                       QStringLiteral("->    x (u8) = 300 (#text) :: Failure")}
        << "";
    // A basic field takes words and no element, so the message shows an empty value and the
    // element name. A string field does accept an element, as the last row shows.
    QTest::newRow("element for a basic field")
        << "<two><x> 1</x> 2</two>" << false
        << QStringList{QStringLiteral("  two (TWO) {"), QStringLiteral("->    x (u8) =  (x) :: Failure")} << "";
    QTest::newRow("data ends early") << "<two> 1</two>" << false
                                     << QStringList{QStringLiteral("  two (TWO) {"),
                                                    QStringLiteral("->    y (u8) :: Unexpected end of element two")}
                                     << "x=1";
    // When the data ends, group sub may be left out but the plain value z may not. The message
    // differs from the row above, where no group lies between the last value and the missing one.
    QTest::newRow("expected value after skipped group")
        << "<gap> 1</gap>" << false
        << QStringList{QStringLiteral("  gap (GAP) {"), QStringLiteral("->    Expected value for single value element z")}
        << "a=1";
    // Each level adds four spaces: g opens after two, b after six. The value of a was read before
    // b failed and stays.
    QTest::newRow("nested failure keeps the path")
        << "<g> 1 <b> x</b> 3</g>" << false
        << QStringList{QStringLiteral("  g (G) {"), QStringLiteral("      b (B) {"),
                       QStringLiteral("SDataInstance(Basic) = x, Validation error"),
                       QStringLiteral("->        v (u8) = x (#text) :: Failure")}
        << "a=1";
    QTest::newRow("name mismatch") << "<other> 1</other>" << false
                                   << QStringList{QStringLiteral("SDataInstance(g) = QDomElement(other). Element names dont match")}
                                   << "";
    // The words of a string are joined by one space, however many stood between them. Field n then
    // takes the 4 after the element.
    QTest::newRow("string field as element") << "<s><t> a  b</t> 4</s>" << true << QStringList() << "t=a b;n=4";
}

void TestTraceRecords::buildGroups()
{
    QFETCH(QString, xml);
    QFETCH(bool, ok);
    QFETCH(QStringList, log);
    QFETCH(QString, values);

    SGroupType *b = group("b", {{"v", m_u8}});
    SGroupType *c = group("c", {{"w", m_u8}});
    SGroupType *g = group("g", {{"a", m_u8}, {"b", b}, {"c", m_u8}});
    SGroupType *h = group("h", {{"a", m_u8}, {"b", b}, {"c", c}});
    SGroupType *two = group("two", {{"x", m_u8}, {"y", m_u8}});
    SGroupType *gap = group("gap", {{"a", m_u8}, {"sub", b}, {"z", m_u8}});
    SGroupType *s = group("s", {{"t", m_text}, {"n", m_u8}});
    SDataType *type = g;
    // The root name picks the type. A name not listed here falls back to g, which is how the root
    // "other" comes to meet a type of a different name.
    const QString root = SRecordReader::elementTree(xml).documentElement().tagName();
    if (root == QLatin1String("h"))
        type = h;
    else if (root == QLatin1String("two"))
        type = two;
    else if (root == QLatin1String("gap"))
        type = gap;
    else if (root == QLatin1String("s"))
        type = s;

    bool built = false;
    const SDataInstance value = build(type, xml, &built);
    QCOMPARE(built, ok);
    QCOMPARE(m_log.lines, log);
    QCOMPARE(m_log.errors, !ok);
    // Skipping empty parts makes the loop do nothing in rows that expect no values.
    for (const QString &pair : values.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList kv = pair.split(QLatin1Char('='));
        QCOMPARE(value.lookup(kv.at(0)).value(), kv.at(1));
    }
    if (QByteArray(QTest::currentDataTag()) == "all filled")
        QCOMPARE(value.lookup(QStringLiteral("b")).lookup(QStringLiteral("v")).value(), QStringLiteral("5"));
    if (QByteArray(QTest::currentDataTag()) == "skipped group, element passed over") {
        // Looking up a field that received no data is no error: it gives a value without a field.
        QCOMPARE(value.occurrenceCount(QStringLiteral("c")), 0);
        QVERIFY(!value.lookup(QStringLiteral("c")).hasField());
    }
}

void TestTraceRecords::repeatedGroups()
{
    SGroupType *pair = group("r", {{"p", m_u8}, {"q", m_u8}}, true);
    bool ok = false;
    // Six words fill the two fields three times, so p gets 1, 3, 5 and q gets 2, 4, 6. The number
    // after the colon counts from 0, so p:2 is 5. An index that is too high (p:5) or no number
    // (q:x) falls back to the first occurrence.
    SDataInstance value = build(pair, QStringLiteral("<r> 1 2 3 4 5 6</r>"), &ok);
    QVERIFY(ok);
    QCOMPARE(value.occurrenceCount(QStringLiteral("p")), 3);
    QCOMPARE(value.occurrenceCount(QStringLiteral("q")), 3);
    QCOMPARE(value.lookup(QStringLiteral("p:2")).value(), QStringLiteral("5"));
    QCOMPARE(value.lookup(QStringLiteral("p:5")).value(), QStringLiteral("1"));
    QCOMPARE(value.lookup(QStringLiteral("q:x")).value(), QStringLiteral("2"));
    QVERIFY(value.isRepeated());

    // Consecutive elements of one group field become its occurrences.
    SGroupType *inner = group("b", {{"v", m_u8}});
    SGroupType *outer = group("o", {{"a", m_u8}, {"b", inner}, {"c", m_u8}});
    value = build(outer, QStringLiteral("<o> 1 <b> 5</b><b> 6</b><b> 7</b> 3</o>"), &ok);
    QVERIFY(ok);
    QCOMPARE(value.occurrenceCount(QStringLiteral("b")), 3);
    QCOMPARE(value.lookup(QStringLiteral("b:1")).lookup(QStringLiteral("v")).value(), QStringLiteral("6"));
    QCOMPARE(value.lookup(QStringLiteral("c")).value(), QStringLiteral("3"));

    // A repeated group whose data leaves a group field out marks it skipped.
    SGroupType *rep = group("rg", {{"a", m_u8}, {"b", inner}}, true);
    // The first round takes 1 and the element, the second takes 3 and finds no element. The
    // skipped entry keeps both fields at two occurrences, so b:1 still belongs to a:1.
    value = build(rep, QStringLiteral("<rg> 1 <b> 2</b> 3</rg>"), &ok);
    QVERIFY(ok);
    QCOMPARE(value.occurrenceCount(QStringLiteral("b")), 2);
    QVERIFY(value.lookup(QStringLiteral("b:1")).isSkipped());
    QVERIFY(!value.lookup(QStringLiteral("b")).isSkipped());
}

void TestTraceRecords::singleValues()
{
    bool ok = false;
    // The words of a basic value are joined without a space, so 1 and 2 become 12, while a string
    // would keep them apart.
    SDataInstance v = build(m_u8, QStringLiteral("<u8> 1 2</u8>"), &ok);
    QVERIFY(ok);
    QCOMPARE(v.value(), QStringLiteral("12"));
    // A newline does not separate words. It stays in the value, and the 7 still passes as a
    // number.
    v = build(m_u8, QStringLiteral("<u8>7\n</u8>"), &ok);
    QVERIFY(ok);
    QCOMPARE(v.value(), QStringLiteral("7\n"));
    QVERIFY(!v.lookup(QStringLiteral("anything")).hasField());
    QCOMPARE(v.occurrenceCount(QStringLiteral("u8")), 1);
    QCOMPARE(v.occurrenceCount(QStringLiteral("x")), 0);

    m_log.lines.clear();
    // A value without a field refuses both a text and an element, and a group refuses a text
    // because its fields hold the values. Each refusal logs one line, in the order of the calls.
    SDataInstance none;
    SDataInstance::setLogging(true);
    QVERIFY(!none.assign(QStringLiteral("1")));
    QVERIFY(!none.build(QDomElement()));
    SDataInstance grp(new SDataField(group("b", {{"v", m_u8}})));
    grp.setOwnsField(true);
    QVERIFY(!grp.assign(QStringLiteral("1")));
    SDataInstance::setLogging(false);
    QCOMPARE(m_log.lines, (QStringList{QStringLiteral("SDataInstance = CDataValue, with no element"),
                                       QStringLiteral("Equating to a null element"),
                                       QStringLiteral("SDataInstance(Group) = CDataValue for a group type.")}));
    QVERIFY(none.isSkipped());
}

void TestTraceRecords::elementTreeWords()
{
    // Only spaces separate words. Two in a row make no empty word, and the tab and the newline
    // stay inside theirs.
    const QDomDocument doc = SRecordReader::elementTree(QStringLiteral("<a>x  y\tz\nw <b/>q</a>"));
    const QDomNodeList kids = doc.documentElement().childNodes();
    QStringList parts;
    for (int i = 0; i < kids.size(); ++i)
        parts.append(kids.at(i).isText() ? kids.at(i).nodeValue() : QLatin1Char('<') + kids.at(i).nodeName() + QLatin1Char('>'));
    QCOMPARE(parts, (QStringList{QStringLiteral("x"), QStringLiteral("y\tz\nw"), QStringLiteral("<b>"), QStringLiteral("q")}));
    // Broken text keeps what was complete.
    const QDomDocument broken = SRecordReader::elementTree(QStringLiteral("<a><b>1</b><c>2"));
    QCOMPARE(broken.documentElement().firstChildElement(QStringLiteral("b")).text(), QStringLiteral("1"));
}

void TestTraceRecords::sampleRecordsDecodeCleanly_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("lf") << QStringLiteral(KELIO_TEST_DATA_DIR "/PacketTracer/data/sample.trace");
    QTest::newRow("multiline") << QStringLiteral(KELIO_TEST_DATA_DIR "/PacketTracer/data/sample_multiline.trace");
    QTest::newRow("installed") << QStringLiteral(KELIO_TEST_DATA_DIR "/../data/scenarios/tracer/tracer-sample.trace");
}

void TestTraceRecords::sampleRecordsDecodeCleanly()
{
    QFETCH(QString, file);
    STraceFile trace;
    trace.addFile();
    const int index = trace.fileCount() - 1;
    // Read before the switch, so it can be restored at the end. The new file has to be current
    // while it is decoded, because its own protocol map applies.
    const int previous = trace.currentIndex();
    trace.setCurrentIndex(index);
    QVERIFY(trace.load(file));
    SRecordReader reader;
    int queued = 0;
    for (quint64 i = 0; i < trace.recordCount(); ++i) {
        // Cleared for each record, so a failure shows the messages of that record alone, next to
        // its number.
        m_log.lines.clear();
        m_log.errors = false;
        QVERIFY(reader.readRecord(trace.recordText(i), true));
        QVERIFY2(!m_log.errors, qPrintable(QString::number(i) + QLatin1Char(' ') + m_log.lines.join(QLatin1Char('|'))));
        QVERIFY2(m_log.lines.isEmpty(), qPrintable(m_log.lines.join(QLatin1Char('|'))));
        const SDataInstance hdr = reader.recordHeaderValue();
        const SDataInstance action = hdr.lookup(QStringLiteral("action"));
        QVERIFY(QStringList({QStringLiteral("SEND"), QStringLiteral("RECV"), QStringLiteral("ENQUEUE"), QStringLiteral("DEQUEUE")})
                    .contains(action.lookup(QStringLiteral("action_type")).displayText()));
        // Counts records whose action details hold more than one word. The check after the loop
        // makes sure that each file really contains this case.
        if (action.lookup(QStringLiteral("action_details")).value().contains(QLatin1Char(' ')))
            ++queued;
        QVERIFY(!hdr.lookup(QStringLiteral("sim_time")).value().isEmpty());
        QVERIFY(reader.headerValues().size() >= 2);
    }
    QVERIFY(queued > 0);
    // The added entry is the last one, so removing it does not shift the index to go back to.
    // Later tests then find the earlier protocol map again.
    trace.removeFile(index);
    trace.setCurrentIndex(previous);
}

void TestTraceRecords::recordReaderFlags_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("origProtocol");
    QTest::addColumn<bool>("fragment");
    QTest::addColumn<int>("control");
    // The marker is the third flag of the header. The first two rows differ in it, and it alone
    // decides whether the record is a fragment.
    const QString ip = QStringLiteral("<ipv4> 4 5 0 552 1 <flags> 0 0 %1</flags> 0 64 17 0 1.2.3.4 1.2.3.5</ipv4>");
    QTest::newRow("fragment, application") << ip.arg(1) << 1 << true << 0;
    QTest::newRow("no fragment, control") << ip.arg(0) << 89 << false << 1;
    // A header that ends before its flags counts as no fragment and still decodes. A protocol
    // number missing from the map counts as control.
    QTest::newRow("flags missing, unknown number") << QStringLiteral("<ipv4> 4 5 0 552 1</ipv4>") << 999 << false << 1;
    // A number that is in the map but has no header definition is not control, unlike one the map
    // does not know.
    QTest::newRow("mapped but undefined") << QStringLiteral("<udp> 1 2 3 4</udp>") << 6 << false << 0;
}

void TestTraceRecords::recordReaderFlags()
{
    QFETCH(QString, body);
    QFETCH(int, origProtocol);
    QFETCH(bool, fragment);
    QFETCH(int, control);
    SRecordReader reader;
    // The markers are filled in turn: the first call replaces %1 with the protocol number, the
    // second %2 with the body. The body had its own %1 filled in the data rows, so the two do not
    // mix.
    const QString text = QStringLiteral("<rec><rechdr> 1 100 0.5 1 1 %1 <action> 0 1</action></rechdr><recbody>%2</recbody></rec>")
                             .arg(origProtocol)
                             .arg(body);
    QVERIFY(reader.readRecord(text, false));
    QCOMPARE(reader.isFragment(), fragment);
    QCOMPARE(reader.isControl(), control);
}

void TestTraceRecords::unknownHeaderAndNullText()
{
    SRecordReader reader;
    m_log.lines.clear();
    // An unknown header does not make the record fail. It is logged once and passed over, and the
    // cbr header after it is still decoded, so two of the three are left.
    QVERIFY(reader.readRecord(QStringLiteral("<rec><rechdr> 1 100 0.5 1 1 1 <action> 0 1</action></rechdr><recbody>"
                                             "<udp> 1 2 3 4</udp><nosuch> 1</nosuch><cbr> 1 2 0.5</cbr></recbody></rec>"),
                              false));
    QCOMPARE(reader.headerValues().size(), 2);
    QCOMPARE(m_log.lines, QStringList{QStringLiteral("Cannot find protocol header nosuch")});

    // Null text is refused, and the results of the record before are dropped as well. Text that is
    // empty but not null is accepted and decodes to nothing.
    QVERIFY(!reader.readRecord(QString(), true));
    QVERIFY(reader.headerValues().isEmpty());
    QVERIFY(!reader.recordHeaderValue().hasField());
    QVERIFY(reader.readRecord(QStringLiteral(""), false));
    QVERIFY(reader.headerValues().isEmpty());
    QVERIFY(reader.recordHeaderValue().value().isNull());
}

// Runs on a core application without a display, as nothing here needs a window. The moc code has
// to follow the class, which is defined in this source file.
QTEST_GUILESS_MAIN(TestTraceRecords)
#include "tst_tracerecords.moc"

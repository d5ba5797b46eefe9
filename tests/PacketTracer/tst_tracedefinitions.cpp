/*
 * Checks how trace definitions are read from XML and held in type registries, protocol headers and
 * a record header. Some tests build type objects directly, others parse a single element through a
 * reader, and the rest write two XML files into a temporary folder, load them and inspect the
 * result through STraceDefinitions. The loaded definitions outlive each STraceDefinitions object,
 * so a test that depends on them loads its own snippets first. Printed diagnostics are checked by
 * redirecting standard output to a temporary file.
 */
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/STraceDefinitions.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

// Captures what the code under test prints on standard output.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Text still buffered from earlier output must leave before descriptor 1 is redirected, or
        // it would land in the capture file.
        std::fflush(stdout);
        m_saved = ::dup(1);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), 1);
    }
    // Call this once, and before anything that may leave the test early: it is what puts
    // descriptor 1 back, and it closes both the saved descriptor and the file.
    QByteArray take()
    {
        // Captured text may still sit in the stdio buffer; flushing while descriptor 1 points at
        // the file puts it there rather than on the restored output.
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        // The duplicated descriptor shares its offset with m_file, so after the captured writes
        // the position is at the end and reading would return nothing.
        std::rewind(m_file);
        QByteArray out;
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            out.append(buf, qsizetype(n));
        std::fclose(m_file);
        return out;
    }

private:
    int m_saved = -1;
    FILE *m_file = nullptr;
};

class TestTraceDefinitions : public QObject
{
    Q_OBJECT

private:
    // Shared by the whole run; each load overwrites the same two files, and the folder is removed
    // with the test object.
    QTemporaryDir m_dir;
    // Loads the two files from snippets, replacing every definition.
    void loadSnippets(const QByteArray &dataTypes, const QByteArray &headers)
    {
        // A failing QVERIFY returns from this helper only, so the calling test slot carries on
        // with the failure recorded.
        QFile a(m_dir.filePath(QStringLiteral("Datatype.xml")));
        QVERIFY(a.open(QIODevice::WriteOnly | QIODevice::Truncate));
        a.write("<data_type>" + dataTypes + "</data_type>");
        a.close();
        QFile b(m_dir.filePath(QStringLiteral("HeaderDef.xml")));
        QVERIFY(b.open(QIODevice::WriteOnly | QIODevice::Truncate));
        b.write("<protocol_header_def>" + headers + "</protocol_header_def>");
        b.close();
        setTraceDefinitionFolder(m_dir.path() + QLatin1Char('/'));
        // Passing true forces a fresh read; with false, definitions that are already loaded are
        // kept, as filesAreReadOnce checks.
        loadTraceDefinitions(true);
    }
    // Parses one element without touching the loaded files. Null means either malformed XML or a
    // rejected definition, so a typo in a snippet looks like a rejection. The caller owns the
    // result.
    static SDataType *readOne(const QByteArray &snippet)
    {
        QDomDocument doc;
        if (!doc.setContent(snippet))
            return nullptr;
        SHeaderDefReader reader;
        return reader.readDataType(doc.documentElement());
    }
    static QStringList names(SDataTypeRegistry *registry)
    {
        QStringList list;
        for (SDataType *t : registry->types())
            list.append(t->name());
        return list;
    }

private slots:
    void initTestCase();
    // Qt Test runs the same-named test slot once per row of a _data slot, so the QFETCH names and
    // types must match the columns added there.
    void basicValues_data();
    void basicValues();
    void enumAndOthers();
    void groupsAndRecordHeader();
    void definitionSnippets_data();
    void definitionSnippets();
    void enumDiagnostics();
    void registries();
    void headersAndRecordHeader();
    void filesAreReadOnce();
    void deepNestingRefused();
};

void TestTraceDefinitions::initTestCase()
{
    // Points the definition folder at the temporary directory and starts from two empty files, so
    // no test depends on definitions found elsewhere.
    loadSnippets({}, {});
}

void TestTraceDefinitions::basicValues_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("s8 127") << 8 << true << "127" << true;
    QTest::newRow("s8 -127") << 8 << true << "-127" << true;
    // Signed ranges are symmetric: n bits allow -(2^(n-1)-1) to 2^(n-1)-1. For 8 bits that is -127
    // to 127, so -128 is refused although two's complement could hold it.
    QTest::newRow("s8 -128") << 8 << true << "-128" << false;
    QTest::newRow("s8 128") << 8 << true << "128" << false;
    QTest::newRow("u8 255") << 8 << false << "255" << true;
    QTest::newRow("u8 256") << 8 << false << "256" << false;
    // An unsigned type refuses a minus sign even when the number is zero.
    QTest::newRow("u8 -0") << 8 << false << "-0" << false;
    QTest::newRow("u8 12a") << 8 << false << "12a" << false;
    QTest::newRow("s8 12a") << 8 << true << "12a" << false;
    // With one signed bit the limit is 2^0-1 = 0, which leaves 0 as the sole valid value.
    QTest::newRow("s1 0") << 1 << true << "0" << true;
    QTest::newRow("s1 1") << 1 << true << "1" << false;
    QTest::newRow("u32 max") << 32 << false << "4294967295" << true;
    QTest::newRow("u32 over") << 32 << false << "4294967296" << false;
    // This value exceeds the signed 64-bit maximum, so it fails if unsigned input is parsed as a
    // signed number.
    QTest::newRow("u64 max") << 64 << false << "18446744073709551615" << true;
    QTest::newRow("s64 min") << 64 << true << "-9223372036854775808" << false;
    QTest::newRow("s64 min+1") << 64 << true << "-9223372036854775807" << true;
    // A width that matches no native integer: 2^39-1 = 549755813887 is the last valid value.
    QTest::newRow("s40") << 40 << true << "549755813887" << true;
    QTest::newRow("s40 over") << 40 << true << "549755813888" << false;
}

void TestTraceDefinitions::basicValues()
{
    QFETCH(int, bits);
    QFETCH(bool, isSigned);
    QFETCH(QString, value);
    QFETCH(bool, valid);
    SBasicType t;
    t.setBitLengthChecked(bits);
    t.setSigned(isSigned);
    QCOMPARE(t.isValid(value), valid);
    // Runs for invalid rows too: display text is the input unchanged, even for "12a".
    QCOMPARE(t.displayText(value), value);
}

void TestTraceDefinitions::enumAndOthers()
{
    SEnumType e;
    QCOMPARE(e.bitLength(), 32);
    e.addItem(1, QStringLiteral("UP"), {});
    e.addItem(2, QStringLiteral("DOWN"), {});
    QVERIFY(e.isValid(QStringLiteral("2")));
    // Enum validity is membership, not range: 3 fits in 32 bits but has no item.
    QVERIFY(!e.isValid(QStringLiteral("3")));
    QCOMPARE(e.displayText(QStringLiteral("1")), QStringLiteral("UP"));
    QVERIFY(e.displayText(QStringLiteral("x")).isNull());
    QVERIFY(e.isA(QStringLiteral("Enum")) && e.isA(QStringLiteral("DataType")) && !e.isA(QStringLiteral("Basic")));

    SStringType s;
    s.setLength(4);
    QVERIFY(s.isValid(QStringLiteral("abcd")));
    QVERIFY(!s.isValid(QStringLiteral("abcde")));
    SStringType unbounded;
    QVERIFY(unbounded.isValid(QString(5000, QLatin1Char('x'))));
    // Bit length is plainly eight times the length, so -1 gives -8 with no special case.
    unbounded.setLength(-1);
    QCOMPARE(unbounded.bitLength(), -8);
    SCharType c;
    QVERIFY(c.isValid(QString()) && c.isValid(QStringLiteral("a")) && !c.isValid(QStringLiteral("ab")));
    QVERIFY(c.isA(QStringLiteral("Char")) && c.isA(QStringLiteral("String")));
    QCOMPARE(c.typeName(), QStringLiteral("Char"));

    SFloatType f;
    QVERIFY(f.isValid(QStringLiteral("1.5e3")));
    QVERIFY(!f.isValid(QStringLiteral("abc")));
    QCOMPARE(f.displayText(QStringLiteral("1.50")), QStringLiteral("1.50"));
    // A format without a precision part is not taken, and the format stays null.
    f.setFormat(QStringLiteral("6"));
    QVERIFY(f.format().isNull());
    f.setFormat(QStringLiteral("6.2"));
    QCOMPARE(f.format(), QStringLiteral("6.2"));
    f.setFormat(QStringLiteral("6.2f"));
    QCOMPARE(f.format(), QStringLiteral("6.2"));
    // Width 6 with two decimals: "3.14" has four characters, so two leading spaces are added.
    // Without a format, the text came back as given.
    QCOMPARE(f.displayText(QStringLiteral("3.14159")), QStringLiteral("  3.14"));

    SBasicType b;
    b.setLabel(QStringLiteral("L"));
    b.setName(QStringLiteral("u8"));
    QVERIFY(b.label().isEmpty() && b.postLabel().isEmpty());
    b.setBitLengthChecked(65);
    QCOMPARE(b.bitLength(), -1);
}

void TestTraceDefinitions::groupsAndRecordHeader()
{
    SBasicType u8;
    u8.setName(QStringLiteral("u8"));
    u8.setBitLengthChecked(8);
    SGroupType g;
    g.setName(QStringLiteral("g"));
    // Fields refer to a type they do not own: u8 lives on the stack and serves several fields, so
    // a group must never delete it.
    g.addField(&u8, QStringLiteral("a"), {}, {}, {});
    g.addField(&u8, QStringLiteral("b"), {}, {}, {});
    g.addField(&u8, QStringLiteral("a"), {}, {}, {});
    // The second "a" is renamed to keep field names unique. Its index and its occurrence number
    // are both 2 here, so this check does not tell which one supplies the suffix.
    QCOMPARE(g.fieldAt(2)->name(), QStringLiteral("a_2"));
    QVERIFY(!g.fieldAt(3));
    // With no label given, the field shows its type's name, not its own name "a".
    QCOMPARE(g.fieldAt(0)->label(), QStringLiteral("u8"));

    SGroupType hop;
    hop.setName(QStringLiteral("hop"));
    hop.addField(&u8, QStringLiteral("addr"), QStringLiteral("Address"), {}, {});
    SGroupType route;
    route.setName(QStringLiteral("route"));
    route.addField(&hop, QStringLiteral("hop"), {}, {}, {});
    SRecordHeader rh;
    rh.addRecordField(2, false, &route, QStringLiteral("route"), {}, {});
    rh.addRecordField(-1, true, &u8, QStringLiteral("last"), QStringLiteral("Last"), {});
    // The route was given column 2, so columns 0 and 1 stay empty, and -1 puts "last" in the next
    // one, 3. A nested group contributes the dotted path down to its leaf.
    QCOMPARE(rh.columnPaths(), (QStringList{QString(), QString(), QStringLiteral("route.hop.addr"),
                                            QStringLiteral("last")}));
    QCOMPARE(rh.columnLabels().at(2), QStringLiteral("Address"));
    QCOMPARE(rh.fieldAtColumn(2), hop.fieldAt(0));
    // Column 3 has a path but yields no field. "last" was added with both -1 and true, and this
    // check does not show which of them decides.
    QVERIFY(!rh.fieldAtColumn(3));
    QVERIFY(rh.usesProtocolMap(rh.fieldAt(1)));
    QVERIFY(!rh.usesProtocolMap(hop.fieldAt(0)));
    QVERIFY(rh.fieldAt(1)->postLabel().isNull());
    rh.setName(QStringLiteral("other"));
    QCOMPARE(rh.name(), QStringLiteral("rechdr"));
    QCOMPARE(rh.label(), QStringLiteral("Record Header"));
}

// For rejected rows the bits value is only a filler, since the test returns before comparing it;
// the 0 in the float row is really compared.
void TestTraceDefinitions::definitionSnippets_data()
{
    QTest::addColumn<QByteArray>("snippet");
    QTest::addColumn<QString>("kind"); // empty: rejected
    QTest::addColumn<int>("bits");
    QTest::newRow("basic") << QByteArray("<basic name='x' bitlength='12' signed='false'/>") << "Basic" << 12;
    QTest::newRow("basic 0") << QByteArray("<basic name='x' bitlength='0'/>") << "" << 0;
    QTest::newRow("basic 65") << QByteArray("<basic name='x' bitlength='65'/>") << "" << 0;
    QTest::newRow("basic abc") << QByteArray("<basic name='x' bitlength='abc'/>") << "" << 0;
    QTest::newRow("basic no name") << QByteArray("<basic bitlength='8'/>") << "" << 0;
    QTest::newRow("enum no length") << QByteArray("<enum name='e'><enumitem enumvalue='5' postlabel='A'/></enum>")
                                    << "Enum" << 32;
    QTest::newRow("enum length 8") << QByteArray("<enum name='e' length='8'><enumitem enumvalue='5' postlabel='A'/></enum>")
                                   << "Enum" << 8;
    // A missing length defaults to 32 bits, but a non-numeric one rejects the enum.
    QTest::newRow("enum length abc") << QByteArray("<enum name='e' length='abc'><enumitem enumvalue='1' postlabel='A'/></enum>")
                                     << "" << 0;
    QTest::newRow("string") << QByteArray("<string name='s' length='4'/>") << "String" << 32;
    QTest::newRow("string bad length") << QByteArray("<string name='s' length='-4'/>") << "" << 0;
    QTest::newRow("char") << QByteArray("<char name='c'/>") << "Char" << 8;
    QTest::newRow("float") << QByteArray("<float name='f' format='6.2'/>") << "Float" << 0;
    // One unresolvable field rejects the whole group.
    QTest::newRow("group of unknown") << QByteArray("<group name='g'><nosuchtype/></group>") << "" << 0;
    QTest::newRow("unknown element") << QByteArray("<thing name='t'/>") << "" << 0;
}

void TestTraceDefinitions::definitionSnippets()
{
    QFETCH(QByteArray, snippet);
    QFETCH(QString, kind);
    QFETCH(int, bits);
    std::unique_ptr<SDataType> type(readOne(snippet));
    QCOMPARE(type != nullptr, !kind.isEmpty());
    if (!type)
        return;
    QCOMPARE(type->typeName(), kind);
    QCOMPARE(type->bitLength(), bits);
}

void TestTraceDefinitions::enumDiagnostics()
{
    StdoutCapture capture;
    std::unique_ptr<SDataType> a(readOne("<enum name='e'/>"));
    std::unique_ptr<SDataType> b(readOne("<enum name='e' length='65'><enumitem enumvalue='1' postlabel='A'/></enum>"));
    // Neither item is usable: -128 lies below the 8-bit minimum of -127 and the other has no
    // postlabel, so the enum ends up empty and is refused.
    std::unique_ptr<SDataType> c(readOne("<enum name='e' length='8'><enumitem enumvalue='-128' postlabel='A'/>"
                                         "<enumitem enumvalue='1'/></enum>"));
    std::unique_ptr<SDataType> silent(readOne("<enum name='e' length='x'><enumitem enumvalue='1' postlabel='A'/></enum>"));
    // Output is restored before the first check, because a failing check returns at once and its
    // report would otherwise go into the capture file.
    const QByteArray out = capture.take();
    QVERIFY(!a && !b && !c && !silent);
    QCOMPARE(out, QByteArray("STraceDefinitions.cpp: 1\nSTraceDefinitions.cpp: 2\nSTraceDefinitions.cpp: 3\n"));

    std::unique_ptr<SDataType> e(readOne("<enum name='e' length='8'><enumitem enumvalue='5' postlabel='A'/>"
                                         "<enumitem enumvalue='5' postlabel='B' help='h'/><enumitem postlabel='C'/>"
                                         "<enumitem enumvalue='6'/><enumitem enumvalue='127' postlabel='Max'/></enum>"));
    auto *en = dynamic_cast<SEnumType *>(e.get());
    QVERIFY(en);
    // Of five items two remain: the second 5 replaces A with B, the items lacking a value or a
    // postlabel are skipped, and 127 is just within range.
    QCOMPARE(en->itemCount(), 2);
    QCOMPARE(en->itemLabel(0), QStringLiteral("B"));
    QCOMPARE(en->itemHelp(0), QStringLiteral("h"));
    QCOMPARE(en->label(), QStringLiteral("e"));
    QCOMPARE(en->postLabel(), QStringLiteral("e"));
}

void TestTraceDefinitions::registries()
{
    loadSnippets("<basic name='x' bitlength='8'/><basic name='y' bitlength='8'/><basic name='x' bitlength='16'/>"
                 "<group name='late'><z/></group><basic name='z' bitlength='4'/>"
                 "<basic name='w' bitlength='3' signed='FALSE'/>",
                 {});
    STraceDefinitions defs;
    SDataTypeRegistry *types = defs.dataTypes();
    // The redefined x moves behind y, and "late" is absent because it uses z before z is defined.
    // This check must come before any find(), which changes the order.
    QCOMPARE(names(types), (QStringList{QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("z"),
                                        QStringLiteral("w")}));
    SDataType *x = types->find(QStringLiteral("x"));
    QCOMPARE(x->bitLength(), 16);
    // A successful find() moves the type to the front of the list.
    QCOMPARE(names(types).first(), QStringLiteral("x"));
    // Only the exact spelling of "false" would count; 'FALSE' leaves the type signed.
    QVERIFY(static_cast<SBasicType *>(types->find(QStringLiteral("w")))->isSigned());

    SDataTypeRegistry child;
    child.setParent(types);
    QCOMPARE(child.find(QStringLiteral("z")), types->find(QStringLiteral("z")));
    // Making a registry its own parent clears the parent instead, which keeps a failed lookup from
    // circling forever.
    child.setParent(&child);
    QVERIFY(!child.parent());
}

void TestTraceDefinitions::headersAndRecordHeader()
{
    loadSnippets("<basic name='u8' bitlength='8' signed='false'/>",
                 "<protocolheader name='p1' layer='Network' color='0a0B0c' type='CONTROL'>"
                 "  <basic name='local' bitlength='4'/><local name='f'/><u8 name='g'/></protocolheader>"
                 "<protocolheader name='p2' color='#0a0b0c' layer='space'><local/></protocolheader>"
                 "<protocolheader name='p3' color='red'><u8/></protocolheader>"
                 "<protocolheader name='p4' color='#0a0b0c0d'><u8/></protocolheader>"
                 "<record_header><u8 name='first' display_index='1'/><u8 name='second'/></record_header>"
                 "<record_header><u8 name='a' display_index='0'/><u8 name='b'/><u8 name='c' display_index='x'/></record_header>");
    STraceDefinitions defs;
    SProtocolHeader *p1 = defs.findProtocolHeader(QStringLiteral("p1"));
    QVERIFY(p1);
    QCOMPARE(p1->layer(), 2);
    QCOMPARE(p1->headerType(), 1);
    QCOMPARE(p1->color(), QColor(0x0a, 0x0b, 0x0c));
    // The inline definition of "local" is not itself a field; only its use as "f" and the "g"
    // entry count.
    QCOMPARE(p1->fieldCount(), 2);
    QCOMPARE(p1->fieldAt(0)->type()->bitLength(), 4);
    QVERIFY(!defs.findProtocolHeader(QStringLiteral("p2"))); // the local type is not visible to others
    SProtocolHeader *p3 = defs.findProtocolHeader(QStringLiteral("p3"));
    // An unusable colour leaves the colour invalid but keeps the header, unlike an unresolvable
    // field, which drops it.
    QVERIFY(p3 && !p3->color().isValid());
    QCOMPARE(p3->headerType(), 0);
    QCOMPARE(p3->layer(), -1);
    QVERIFY(!defs.findProtocolHeader(QStringLiteral("p4"))->color().isValid());
    SRecordHeader *rh = defs.recordHeader();
    QVERIFY(rh);
    // The second record_header replaces the first. Its a takes column 0, b is appended at 1, and
    // c, whose index 'x' acts as 0, takes over column 0. The displaced a still counts as a field,
    // hence three fields in two columns.
    QCOMPARE(rh->columnPaths(), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    QCOMPARE(rh->fieldCount(), 3);

    // An unresolvable field leaves no record header at all.
    loadSnippets({}, "<record_header><nosuch/></record_header>");
    QVERIFY(!STraceDefinitions().recordHeader());
}

void TestTraceDefinitions::filesAreReadOnce()
{
    // Earlier tests have already read files, so only the difference from this baseline matters.
    const int before = SHeaderDefReader::fileReadCount();
    for (int i = 0; i < 5; ++i)
        STraceDefinitions defs;
    loadTraceDefinitions(false);
    QCOMPARE(SHeaderDefReader::fileReadCount(), before);
}

// A file nested far beyond any definition is refused as a whole (before
// the document parser, which slows down with the square of the depth); the
// definitions held before are cleared, as for any unreadable file.
void TestTraceDefinitions::deepNestingRefused()
{
    loadSnippets("<basic name='u8' bitlength='8'/>", {});
    QVERIFY(STraceDefinitions().dataTypes()->find(QStringLiteral("u8")));
    // The tags balance and a valid u8 comes first, so an empty registry shows that depth alone
    // refused the whole file, and that the u8 loaded before was dropped too.
    loadSnippets("<basic name='u8' bitlength='8'/>" + QByteArray("<a>").repeated(5000) + QByteArray("</a>").repeated(5000),
                 {});
    QVERIFY(STraceDefinitions().dataTypes()->types().isEmpty());
}

// Runs with a core application object only, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTraceDefinitions)
#include "tst_tracedefinitions.moc"

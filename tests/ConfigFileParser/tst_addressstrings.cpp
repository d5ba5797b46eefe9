/*
 * Drives the readers and printers for IPv4, IPv6, SLA and ATM address text through tables of
 * inputs and checks what each call stores, logs and throws. A slot ending in _data fills a table,
 * and the slot of the same name then runs once per row, fetching the columns by name. A LogCapture
 * has to exist before the call under test, because the messages are compared along with the
 * values. Many output variables start with a marker or with the opposite of the expected answer,
 * so that an output the reader left alone can be told from one it wrote. IPv4 results are compared
 * as 32-bit numbers, IPv6 results as 16 bytes turned into hex.
 */
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/SFileIOException.h"

#include "LogCapture.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {

// The length is passed because addresses are full of zero bytes, which would end a C string early.
// toHex() gives two lower-case digits per byte, so 16 bytes make 32 characters and the expected
// strings in the tables must be lower-case too.
QByteArray hex(const unsigned char *bytes, int n)
{
    return QByteArray(reinterpret_cast<const char *>(bytes), n).toHex();
}

// Forty characters hold the longest plain form exactly: eight groups of four digits, seven colons
// and the terminator, 32 + 7 + 1.
QString printed(const unsigned char *address, bool embedded)
{
    char text[40];
    IO_ConvertIpv6AddressToString(address, text, embedded);
    return QString::fromLatin1(text);
}

} // namespace

// Qt Test finds the tests through the private slots, so a new test must be declared here as well
// as defined. The class has no fields; whatever a test needs is built inside its slot, and no test
// depends on another having run.
class TestAddressStrings : public QObject
{
    Q_OBJECT

private slots:
    void ipv4Form_data();
    void ipv4Form();
    void ipv4Readers_data();
    void ipv4Readers();
    void networkStringInNodeList();
    void atm_data();
    void atm();
    void classification_data();
    void classification();
    void ipv6Text_data();
    void ipv6Text();
    void slaForms_data();
    void slaForms();
    void slaAddress();
    void ipv6NetworkChecks_data();
    void ipv6NetworkChecks();
    void ipv6ThrowingForm_data();
    void ipv6ThrowingForm();
    void printer_data();
    void printer();
    void printedAddressesReadBack();
    void multicastAndMasks();
    void ipv4ToIpv6Network();
};

// text, written, address, host bits, node id flag, message, message is error
void TestAddressStrings::ipv4Form_data()
{
    // The column names and types must match the QFETCH lines in ipv4Form(); a mismatch shows up at
    // run time, not when compiling.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("written");
    QTest::addColumn<uint>("address");
    QTest::addColumn<int>("hostBits");
    QTest::addColumn<bool>("isNodeId");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("isError");

    // Empty text is not refused: it counts as node id 0, is written and logs nothing.
    QTest::newRow("empty is node 0") << "" << true << 0u << 0 << true << QString() << false;
    QTest::newRow("node id") << "12" << true << 12u << 0 << true << QString() << false;
    QTest::newRow("network") << "N8-192.168.1.0" << true << 0xC0A80100u << 8 << false << QString() << false;
    QTest::newRow("lower-case n") << "n16-10.1.0.0" << true << 0x0A010000u << 16 << false << QString() << false;
    // A set host bit is reported but does not stop the parse. 0xC0A80101 has 1 in its low 8 bits,
    // so the error is logged, yet the address and the count are still stored.
    QTest::newRow("host bits set") << "N8-192.168.1.1" << true << 0xC0A80101u << 8 << false
                                   << "ERROR: Bad subnet string, host bits not 0:N8-192.168.1.1" << true;
    // The two adjacent literals join without a separator, so the expected message ends in
    // "stringN8". The host-bits message above does have a colon before the text.
    QTest::newRow("no dash") << "N8" << false << 0u << 0 << false << "ERROR: Bad subnet string" "N8" << true;
    QTest::newRow("count above 32") << "N33-0.0.0.0" << false << 0u << 0 << false
                                    << "ERROR: Bad subnet string" "N33-0.0.0.0" << true;
    // 32 is the largest count accepted, and it makes the whole address host bits; 33 in the row
    // above is refused and leaves the address unwritten.
    QTest::newRow("count 32") << "N32-0.0.0.0" << true << 0u << 32 << false << QString() << false;
    // A bad character where an octet should start ends the parse with nothing written, and the
    // message is not marked as an error. The next row has its bad character after a digit: there
    // the "a" of "1a" is skipped, the address is written, and the message is an error.
    QTest::newRow("bad first character") << "192.168.a.1" << false << 0u << 0 << false
                                         << "ERROR: Bad IP address string:192.168.a.1" << false;
    QTest::newRow("bad inner character skipped") << "192.168.1.1a" << true << 0xC0A80101u << 0 << false
                                                 << "ERROR: Bad IP address string:192.168.1.1a" << true;
    QTest::newRow("hex octet") << "0x0a.1.2.3" << true << 0x0A010203u << 0 << false << QString() << false;
    // With a colon the text is two 16-bit halves: 0xC0A8 goes to the top and 0x0101 to the bottom,
    // giving 0xC0A80101.
    QTest::newRow("colon halves") << "0xC0A8:0x0101" << true << 0xC0A80101u << 0 << false << QString() << false;
    // Short text is not filled up on the right. The octets shift in from the low end, so "10.1" is
    // 10 * 256 + 1 = 0x0A01 and not 10.1.0.0.
    QTest::newRow("short text") << "10.1" << true << 0x00000A01u << 0 << false << QString() << false;
    // Range errors refuse the whole address wherever they occur: the first octet here, the last
    // one in the next row, and a 16-bit half in the row after that.
    QTest::newRow("octet above 255") << "300.1" << false << 0u << 0 << false
                                     << "ERROR: Bad IP address string:300.1" << true;
    QTest::newRow("last octet above 255") << "1.2.3.256" << false << 0u << 0 << false
                                          << "ERROR: Bad IP address string:1.2.3.256" << true;
    QTest::newRow("half above 0xFFFF") << "0x10000:1" << false << 0u << 0 << false
                                       << "ERROR: Bad IP address string:0x10000:1" << true;
}

void TestAddressStrings::ipv4Form()
{
    QFETCH(QString, text);
    QFETCH(bool, written);
    QFETCH(uint, address);
    QFETCH(int, hostBits);
    QFETCH(bool, isNodeId);
    QFETCH(QString, message);
    QFETCH(bool, isError);

    LogCapture log;
    const QByteArray bytes = text.toLatin1();
    // The marker stays in place when the parser refuses the text, which is how the "written"
    // column is checked.
    uint32_t out = 0xDEADBEEF;
    // The host bit count is compared for refused rows too, so the parser has to replace -7 with 0
    // even when it stores no address.
    int bits = -7;
    // Starting from the opposite of the expected flag means the parser must really assign it; a
    // flag left alone fails the comparison below.
    bool id = !isNodeId;
    IO_ParseNodeIdHostOrNetworkAddress(bytes.constData(), &out, &bits, &id);
    QCOMPARE(out, written ? address : 0xDEADBEEFu);
    QCOMPARE(bits, hostBits);
    // For refused text the flag is left unchecked, so the isNodeId column has no effect in those
    // rows.
    if (written)
        QCOMPARE(id, isNodeId);
    if (message.isEmpty()) {
        QVERIFY2(log.entries().isEmpty(), qPrintable(log.texts().join(QLatin1Char('|'))));
    } else {
        // Exactly one entry is required, so a parser that reported the same fault twice would fail
        // here.
        QCOMPARE(log.entries().size(), 1);
        QCOMPARE(log.entries().first().text, message);
        QCOMPARE(log.entries().first().isError, isError);
    }
}

// The twins of the IPv4 form, each with its own reaction.
void TestAddressStrings::ipv4Readers_data()
{
    // The reader column picks the function in ipv4Readers(): "string", "subnet" or, for anything
    // else, the plain reader.
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("address");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");

    // The number is stored although the result is false: this reader takes a node id but does not
    // count it as a valid address.
    QTest::newRow("string: node id invalid") << "string" << "12" << 12u << false << QString();
    QTest::newRow("string: host") << "string" << "10.0.0.1" << 0x0A000001u << true << QString();
    // 0xFFFFFFFF is also the start value of the output, so this row and the next hold both for a
    // reader that leaves the output alone and for one that stores all ones.
    QTest::newRow("string: no dash") << "string" << "N8" << 0xFFFFFFFFu << false << "Error: - Bad subnet string: N8\n";
    QTest::newRow("string: inner bad stops") << "string" << "1.2.x" << 0xFFFFFFFFu << false
                                             << "Error: - Bad IP address string: 1.2.x\n";
    // Here set host bits are logged while the result stays true. The subnet reader, given the same
    // text further down, answers false.
    QTest::newRow("string: host bits set stays valid") << "string" << "N8-10.0.0.1" << 0x0A000001u << true
                                                       << "Error: - Bad subnet string, host bits not 0: N8-10.0.0.1\n";
    QTest::newRow("subnet: network") << "subnet" << "N8-10.0.0.0" << 0x0A000000u << true << QString();
    QTest::newRow("subnet: node id") << "subnet" << "7" << 7u << false << QString();
    // Unlike the string reader, this one must overwrite the output: it starts as 0xFFFFFFFF and
    // has to end as 0.
    QTest::newRow("subnet: no dash") << "subnet" << "N8" << 0u << false << "Bad subnet string: N8";
    // The part read so far is kept. "10.0." gives 0x0A00, and the third place has already shifted
    // it by one octet when the "x" stops the parse, which leaves 0xA0000. Nothing is logged.
    QTest::newRow("subnet: bad char partial") << "subnet" << "10.0.x" << 0xA0000u << false << QString();
    QTest::newRow("subnet: host bits") << "subnet" << "N8-10.0.0.1" << 0x0A000001u << false
                                       << "Bad subnet string, host bits not 0: N8-10.0.0.1";
    QTest::newRow("plain: dotted") << "plain" << "1.2.3.4" << 0x01020304u << true << QString();
    // The same partial value appears here: 1.2 is 0x0102, shifted one octet to 0x10200. This
    // reader is called without any result output, so the true in these rows is just the start
    // value of the answer.
    QTest::newRow("plain: stops silently") << "plain" << "1.2.x" << 0x10200u << true << QString();
    QTest::newRow("plain: empty") << "plain" << "" << 0u << true << QString();
    QTest::newRow("plain: no node ids") << "plain" << "N8-1.0.0.0" << 0u << true << QString();
}

void TestAddressStrings::ipv4Readers()
{
    QFETCH(QString, reader);
    QFETCH(QString, text);
    QFETCH(uint, address);
    QFETCH(bool, result);
    QFETCH(QString, message);

    LogCapture log;
    const QByteArray bytes = text.toLatin1();
    uint32_t out = 0xFFFFFFFFu;
    int bits = 0;
    // The plain branch below never touches this, so its rows must expect true.
    bool answer = true;
    if (reader == QLatin1String("string")) {
        bool isNodeId = false;
        IO_ParseIpv4AddressString(bytes.constData(), &out, &bits, &isNodeId, &answer);
    } else if (reader == QLatin1String("subnet")) {
        answer = AddressMap_ParseSubnetString(bytes.constData(), &out, &bits);
    } else {
        IO_ParseIpv4Address(bytes.constData(), &out);
    }
    QCOMPARE(out, address);
    QCOMPARE(answer, result);
    // No entries join to an empty string, so an empty message column also proves that the reader
    // stayed silent.
    QCOMPARE(log.texts().join(QLatin1Char('|')), message);
}

// Covers a network form handed to a reader that wants a node id or host, then the conversion from
// QString with its mask, the IPv4 printer and the trailing zero count.
void TestAddressStrings::networkStringInNodeList()
{
    LogCapture log;
    uint32_t address = 0;
    bool isNodeId = true;
    IO_ParseNodeIdOrHostAddress("N8-10.0.0.0", &address, &isNodeId);
    QCOMPARE(log.texts(), QStringList{QStringLiteral("Expected nodeId or host address, but got network address N8-10.0.0.0\n")});

    uint32_t mask = 0;
    // With 32 host bits the mask must be 0. Shifting a 32-bit value by 32 is undefined in C++, so
    // this end of the range has its own check. The spaces around the text must be ignored.
    QCOMPARE(IO_QStringToIpv4Address(QStringLiteral("  N32-0.0.0.0 "), &mask), 0u);
    QCOMPARE(mask, 0u);
    QCOMPARE(IO_QStringToIpv4Address(QStringLiteral(" N8-10.0.0.0"), &mask), 0x0A000000u);
    // Eight host bits clear the low eight bits of the mask, giving 0xFFFFFF00.
    QCOMPARE(mask, 0xFFFFFF00u);
    char text[16];
    IO_ConvertIpv4AddressToString(0xC0A80101u, text);
    QCOMPARE(QByteArray(text), QByteArray("192.168.1.1"));
    // Zero has no set bit to stop at, so the count must end at the width of 32. For the mask
    // 0xFFFFFF00 the count equals its number of host bits, 8.
    QCOMPARE(AddressMap_CountTrailingZeroBits(0), 32);
    QCOMPARE(AddressMap_CountTrailingZeroBits(0xFFFFFF00u), 8);
}

void TestAddressStrings::atm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isAtm");
    QTest::addColumn<uint>("nodeId");
    QTest::addColumn<QString>("printed");

    // The number after the colon, 5, comes out in the third group of the printed form; rows
    // without it print 0 there.
    QTest::newRow("full form") << "ICD-1.AID-2.PTP-3:5" << true << 0u << "47.1.2:3.0:0.5:0.0";
    QTest::newRow("any name order") << "PTP-3.ICD-1.AID-2" << true << 0u << "47.1.2:3.0:0.0:0.0";
    QTest::newRow("lower-case names") << "icd-1.aid-2.ptp-3" << true << 0u << "47.1.2:3.0:0.0:0.0";
    // The flag and the value are independent: text that starts like an ATM address sets the flag
    // even when it is incomplete, and the address then stays all zero. The wrong separator in the
    // next row ends the same way.
    QTest::newRow("two parts stay zero") << "ICD-1.AID-2" << true << 0u << "0.0.0:0.0:0.0:0.0";
    QTest::newRow("wrong separator") << "ICD-1-AID-2.PTP-3" << true << 0u << "0.0.0:0.0:0.0:0.0";
    QTest::newRow("node id") << "17" << false << 17u << "0.0.0:0.0:0.0:0.0";
    // 65537 is 0x10001; only the low 16 bits are kept, so the printed value is 1.
    QTest::newRow("low 16 bits") << "ICD-65537.AID-2.PTP-3" << true << 0u << "47.1.2:3.0:0.0:0.0";
}

void TestAddressStrings::atm()
{
    QFETCH(QString, text);
    QFETCH(bool, isAtm);
    QFETCH(uint, nodeId);
    QFETCH(QString, printed);

    LogCapture log;
    AtmAddress address;
    // A leftover value in the structure, which the reader has to clear. If it survived, the byte
    // comparison at the end of this test would differ.
    address.suffix = 99;
    bool atm = !isAtm;
    uint32_t id = 12345;
    const QByteArray bytes = text.toLatin1();
    IO_ParseNodeIdOrAtmAddress(bytes.constData(), &address, &atm, &id);
    QCOMPARE(atm, isAtm);
    QCOMPARE(id, nodeId);
    char out[64];
    IO_ConvertAtmAddressToString(&address, out);
    QCOMPARE(QString::fromLatin1(out), printed);
    QVERIFY(log.errors().isEmpty());

    const AtmAddress viaQt = IO_QStringToAtmAddress(QStringLiteral("  ") + text + QStringLiteral("\t"));
    // memcmp covers every byte of the structure, padding included, so both ways of parsing must
    // give the same object byte for byte. The added spaces and tab must not matter.
    QCOMPARE(std::memcmp(&viaQt, &address, sizeof address), 0);
}

void TestAddressStrings::classification_data()
{
    // As the rows show, 0 stands for a node id or a host name, 1 for IPv4, 2 for IPv6 and SLA
    // text, and 3 for ATM text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");

    QTest::newRow("node id") << "5" << 0;
    QTest::newRow("network") << "N8-10.0.0.0" << 1;
    QTest::newRow("host") << "10.0.0.1" << 1;
    QTest::newRow("lower-case network by its dash") << "n8-10.0.0.0" << 1;
    QTest::newRow("ipv6") << "2000::1" << 2;
    QTest::newRow("sla") << "SLA-3" << 2;
    QTest::newRow("atm") << "ICD-1.AID-2.PTP-3" << 3;
    QTest::newRow("atm lower case") << "icd-1" << 3;
    // A host name gets the same answer as a node id, so the type alone does not separate the two;
    // the letter test in classification() does tell "router" from an address.
    QTest::newRow("host name") << "router" << 0;
}

void TestAddressStrings::classification()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QCOMPARE(AddressMap_GetAddressStringType(text.toLatin1().constData()), type);
    QCOMPARE(IO_HasLetterAndNoColon("router"), true);
    QCOMPARE(IO_HasLetterAndNoColon("fe80::1"), false);
    QCOMPARE(IO_HasLetterAndNoColon("10.0.0.1"), false);
}

// text, bytes (hex), IPv6-text flag, node id
void TestAddressStrings::ipv6Text_data()
{
    // The bytes column holds 32 hex digits in network order, two for each address byte.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isIpv6");
    QTest::addColumn<uint>("nodeId");
    QTest::addColumn<QString>("message");

    QTest::newRow("compressed") << "2000::1" << QByteArray("20000000000000000000000000000001") << true << 0u << QString();
    QTest::newRow("all zero") << "::" << QByteArray(32, '0') << true << 0u << QString();
    QTest::newRow("embedded ipv4") << "::1.2.3.4" << QByteArray("00000000000000000000000001020304") << true << 0u
                                   << QString();
    QTest::newRow("mapped ipv4") << "::ffff:1.2.3.4" << QByteArray("00000000000000000000ffff01020304") << true << 0u
                                 << QString();
    QTest::newRow("full form") << "1:2:3:4:5:6:7:8" << QByteArray("00010002000300040005000600070008") << true << 0u
                               << QString();
    // Seven groups without "::" are accepted and the eighth is taken as zero. The printer writes
    // exactly this text for two trailing zero groups (see printer_data), so refusing it would
    // break the round trip.
    QTest::newRow("missing trailing groups") << "1:2:3:4:5:6:0" << QByteArray("00010002000300040005000600000000")
                                             << true << 0u << QString();
    // A bare number is a node id: it goes to the separate output, the address bytes are zeroed and
    // the IPv6 flag stays false.
    QTest::newRow("node id") << "42" << QByteArray(32, '0') << false << 42u << QString();
    QTest::newRow("nine groups refused") << "1:2:3:4:5:6:7:8:9" << QByteArray(32, '0') << false << 0u
                                         << "ERROR: Bad IP address string:1:2:3:4:5:6:7:8:9";
    // Four groups before the "::" and five after it make nine, one more than an address can hold.
    QTest::newRow("tail too long for the room") << "1:2:3:4::5:6:7:8:9" << QByteArray(32, '0') << false << 0u
                                                << "ERROR: Bad IP address string:1:2:3:4::5:6:7:8:9";
    // The message quotes just the text from the bad group on, "zz", and not the whole address.
    QTest::newRow("bad group start") << "2000::zz" << QByteArray(32, '0') << false << 0u
                                     << "ERROR: Bad IP address string:zz";
    // An oversized group is cut to its low 16 bits, 0x12345 to 0x2345. The bytes are still stored,
    // but the flag is false, so the flag and not the buffer says whether the address is usable.
    QTest::newRow("group above 0xFFFF") << "12345::1" << QByteArray("23450000000000000000000000000001") << false
                                        << 0u << "ERROR: Invalid address 12345::1: value exceeds the boundary.\n";
}

void TestAddressStrings::ipv6Text()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isIpv6);
    QFETCH(uint, nodeId);
    QFETCH(QString, message);

    LogCapture log;
    unsigned char value[16];
    // The fill pattern proves that the parser clears the buffer itself: refused text and node ids
    // expect 16 zero bytes.
    std::memset(value, 0xAA, sizeof value);
    bool flag = false;
    // The node id must be reset to 0 for IPv6 text as well, so 77 may not survive in any row.
    uint32_t id = 77;
    const QByteArray latin = text.toLatin1();
    IO_ParseIpv6AddressString(latin.constData(), value, &flag, &id);
    QCOMPARE(hex(value, 16), bytes);
    QCOMPARE(flag, isIpv6);
    QCOMPARE(id, nodeId);
    if (message.isEmpty())
        QVERIFY2(log.entries().isEmpty(), qPrintable(log.texts().join(QLatin1Char('|'))));
    else
        QCOMPARE(log.texts().first(), message);
}

void TestAddressStrings::slaForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<uint>("tla");
    QTest::addColumn<uint>("nla");
    QTest::addColumn<uint>("sla");

    QTest::newRow("three pairs") << "TLA-1.NLA-2.SLA-3" << true << 1u << 2u << 3u;
    // The character between the parts is skipped without being looked at, so "+" works as well as
    // "-" and ".".
    QTest::newRow("separators not compared") << "TLA+1+NLA+2+SLA+3" << true << 1u << 2u << 3u;
    // Leading pairs may be left out and then count as 0. The order of the pairs that remain is
    // fixed, as the "wrong order" row shows.
    QTest::newRow("sla alone") << "SLA-5" << true << 0u << 0u << 5u;
    QTest::newRow("nla and sla") << "NLA-4.SLA-5" << true << 0u << 4u << 5u;
    // Names here are case-sensitive, unlike the ATM names, which are also accepted in lower case.
    QTest::newRow("lower-case names") << "tla-1.nla-2.sla-3" << false << 0u << 0u << 0u;
    QTest::newRow("wrong order") << "NLA-1.TLA-2.SLA-3" << false << 0u << 0u << 0u;
}

void TestAddressStrings::slaForms()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(uint, tla);
    QFETCH(uint, nla);
    QFETCH(uint, sla);

    LogCapture log;
    uint32_t t = 0, n = 0, s = 0;
    const QByteArray latin = text.toLatin1();
    IO_ParseIpv6NetworkAddress(latin.constData(), &t, &n, &s);
    QCOMPARE(t, tla);
    QCOMPARE(n, nla);
    QCOMPARE(s, sla);
    if (accepted)
        QVERIFY(log.entries().isEmpty());
    else
        QCOMPARE(log.errors(), QStringList{QStringLiteral("ERROR: Bad IPv6 Address String:") + text + QLatin1Char('\n')});
}

// Covers building an address from the three numbers, matching it, the upper limits of each number,
// and a node id given where a network is expected.
void TestAddressStrings::slaAddress()
{
    LogCapture log;
    unsigned char address[16];
    int prefix = 0;
    QVERIFY(AddressMap_MakeSlaAddress(1, 2, 3, &prefix, address));
    // TLA 1 under the leading bits 001 gives 2001, then comes one zero byte, NLA 2 in 24 bits as
    // 000002 and SLA 3 in 16 bits as 0003. Together that is the 64-bit prefix; the rest is zero.
    QCOMPARE(hex(address, 16), QByteArray("20010000000200030000000000000000"));
    QCOMPARE(prefix, 64);
    QCOMPARE(printed(address, false), QStringLiteral("2001:0:2:3:0::0"));
    QVERIFY(AddressMap_AddressMatchesSla(address, 1, 2, 3));
    // Differs from the match above in the SLA number alone, so that part must really be compared.
    QVERIFY(!AddressMap_AddressMatchesSla(address, 1, 2, 4));

    unsigned char untouched[16] = {};
    // Each of the three calls uses the first value that no longer fits: 8192 is 2^13, 16777216 is
    // 2^24 and 65536 is 2^16.
    QVERIFY(!AddressMap_MakeSlaAddress(8192, 0, 0, &prefix, untouched));
    QVERIFY(!AddressMap_CheckSlaWidths(0, 16777216, 0));
    QVERIFY(!AddressMap_CheckSlaWidths(0, 0, 65536));
    QCOMPARE(log.errors(), (QStringList{QStringLiteral("ERROR: TLA not proper.\n"),
                                        QStringLiteral("ERROR: NLA should be in 24 bits.\n"),
                                        QStringLiteral("ERROR: SLA should be in 16bits.\n")}));
    // A refused build must not leave a half-made address behind.
    QCOMPARE(hex(untouched, 16), QByteArray(32, '0'));

    // A node id where a network is expected.
    log.clear();
    // The 9 is a marker: a node id yields a warning and leaves the output as it was.
    uint32_t t = 9, n = 9, s = 9;
    IO_ParseIpv6NetworkAddress("12", &t, &n, &s);
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("12 Expected ipv6 network address in following format:\tTLA-<tla>.NLA-<nla>.SLA-<sla>\n")});
    QCOMPARE(t, 9u);
}

// text, outcome ("ok", "untested", "hostbits", or the exception text)
void TestAddressStrings::ipv6NetworkChecks_data()
{
    // Rows with an outcome of "ok", "hostbits" or "untested" return normally; any other outcome is
    // the full exception text, and its bytes are empty because no address is compared.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("good /64") << "N64-2000:1::" << "ok" << QByteArray("20000001000000000000000000000000");
    QTest::newRow("host bits set") << "N64-2000::1" << "hostbits" << QByteArray("20000000000000000000000000000001");
    // 48 host bits leave a prefix of 128 - 48 = 80. The address is still stored, but the tested
    // flag must come back false.
    QTest::newRow("prefix 80 untested") << "N48-2000:1::" << "untested" << QByteArray("20000001000000000000000000000000");
    // The three colons are the "::" that ends the input plus the one from the message. This text
    // ends in a newline while the link-local and site-local ones do not, and the comparison is
    // exact.
    QTest::newRow("multicast") << "N64-FF00::" << "Invalid address N64-FF00::: Subnet cannot be assigned multicast Address\n"
                               << QByteArray();
    QTest::newRow("link local") << "N64-FE80::" << "Invalid address N64-FE80::: Link Local Address is auto generated"
                                << QByteArray();
    QTest::newRow("site local") << "N64-FEC0::" << "Invalid address N64-FEC0::: Site Local Address auto generated"
                                << QByteArray();
}

void TestAddressStrings::ipv6NetworkChecks()
{
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    QFETCH(QByteArray, bytes);

    const QByteArray latin = text.toLatin1();
    unsigned char address[16];
    int prefix = 0;
    bool tested = false;
    {
        // The block ends this capture before the second one is created below, so the messages of
        // the two calls stay apart.
        LogCapture log;
        QString thrown;
        try {
            IO_ParseNetworkAddress(latin.constData(), address, &prefix, &tested);
        } catch (const SFileIOException &e) {
            thrown = e.message();
            QCOMPARE(e.code(), 0);
        }
        if (outcome == QLatin1String("ok") || outcome == QLatin1String("hostbits")
            || outcome == QLatin1String("untested")) {
            QVERIFY(thrown.isEmpty());
            QCOMPARE(hex(address, 16), bytes);
            QCOMPARE(tested, outcome != QLatin1String("untested"));
            // Set host bits are logged but not thrown, so this row passes through the normal path
            // with one error.
            QCOMPARE(log.errors().size(), outcome == QLatin1String("hostbits") ? 1 : 0);
            if (outcome == QLatin1String("hostbits"))
                QCOMPARE(log.errors().first(), QStringLiteral("ERROR: Bad subnet string, host bits not 0: N64-2000::1\n"));
        } else {
            QCOMPARE(thrown, outcome);
        }
    }
    // The checking twin answers instead of throwing.
    LogCapture log;
    // Here "untested" and "hostbits" both count as failure, although the throwing reader returned
    // normally for them.
    const bool good = IO_CheckIpv6NetworkAddress(latin.constData(), address, &prefix, &tested);
    QCOMPARE(good, outcome == QLatin1String("ok"));
    // Rows with expected bytes stop here. The rows that threw go on, and for them the warning must
    // be the same text as the exception.
    if (!bytes.isEmpty() || outcome == QLatin1String("ok"))
        return;
    QCOMPARE(log.warnings(), QStringList{outcome});
}

void TestAddressStrings::ipv6ThrowingForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<int>("prefix");
    QTest::addColumn<QByteArray>("bytes");

    // Three different faults share this text: empty input, input that is too long, and an address
    // without a colon.
    const QString length = QStringLiteral("Invalid string length in IO_ParseNodeIdHostOrNetworkAddress()");
    QTest::newRow("empty") << "" << length << -1 << QByteArray();
    // The first of the 80 digits is replaced by a colon, so the length stays 80 and the row cannot
    // fail merely for lacking a colon.
    QTest::newRow("80 characters") << QString(80, QLatin1Char('1')).replace(0, 1, QLatin1Char(':')) << length << -1
                                   << QByteArray();
    QTest::newRow("no colon") << "10.0.0.1" << length << -1 << QByteArray();
    QTest::newRow("dotted with head") << "N64-2000::1.2.3.4"
                                      << "Invalid IPv4 embedded  IPv6 address String N64-2000::1.2.3.4\n" << -1
                                      << QByteArray();
    QTest::newRow("N without dash") << "N64:2000::" << "ERROR: Bad IP address string:N64:2000::" << -1 << QByteArray();
    // 128 is the full width of the address, so a count of 129 cannot leave a prefix and is
    // refused.
    QTest::newRow("count above 128") << "N129-2000::" << "ERROR: Bad IP address string:N129-2000::" << -1
                                     << QByteArray();
    QTest::newRow("network") << "N64-2000:1::" << QString() << 64 << QByteArray("20000001000000000000000000000000");
    QTest::newRow("host") << "2000::5" << QString() << 128 << QByteArray("20000000000000000000000000000005");
    QTest::newRow("mapped") << "::ffff:1.2.3.4" << QString() << 128 << QByteArray("00000000000000000000ffff01020304");
    // A lone number passes despite having no colon. It is a node id, so the prefix keeps its start
    // value of -1 and the address is zeroed.
    QTest::newRow("node id") << "9" << QString() << -1 << QByteArray(32, '0');
}

void TestAddressStrings::ipv6ThrowingForm()
{
    QFETCH(QString, text);
    QFETCH(QString, thrown);
    QFETCH(int, prefix);
    QFETCH(QByteArray, bytes);

    LogCapture log;
    const QByteArray latin = text.toLatin1();
    unsigned char address[16];
    bool isHost = false;
    uint32_t nodeId = 0;
    int prefixLength = -1;
    QString caught;
    try {
        IO_ParseNodeIdHostOrNetworkAddress(latin.constData(), address, &isHost, &nodeId, &prefixLength);
    } catch (const SFileIOException &e) {
        caught = e.message();
        QCOMPARE(e.code(), 0);
    }
    QCOMPARE(caught, thrown);
    // After an exception the outputs are not examined, so the prefix and bytes columns mean
    // nothing in those rows.
    if (thrown.isEmpty()) {
        QCOMPARE(prefixLength, prefix);
        QCOMPARE(hex(address, 16), bytes);
        // A prefix of 128 is what marks a host; a network such as N64 and a node id must both
        // leave the flag false.
        QCOMPARE(isHost, prefix == 128);
    }
}

void TestAddressStrings::printer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("text");

    // The "::" goes to the first run of two zero groups, although the later run of four is longer.
    // This differs from the usual shortest spelling, so compare addresses by bytes and not by text
    // from another printer.
    QTest::newRow("first run compressed") << QByteArray("20000000000000010000000000000000") << false << "2000::1:0:0:0:0";
    // A zero run that reaches the end is written with a 0 on each side of the "::", giving
    // "2000:0::0" and not "2000::".
    QTest::newRow("trailing zeros") << QByteArray("20000000000000000000000000000000") << false << "2000:0::0";
    QTest::newRow("loopback") << QByteArray("00000000000000000000000000000001") << false << "::1";
    // The same bytes as the row above; the embedded flag alone turns the last 32 bits into dotted
    // form.
    QTest::newRow("loopback embedded") << QByteArray("00000000000000000000000000000001") << true << "::0.0.0.1";
    QTest::newRow("last group zero") << QByteArray("00010002000300040005000600070000") << false << "1:2:3:4:5:6:7:0";
    // Two zero groups at the end shrink to a single 0, so just seven groups are printed. The
    // reader restores the eighth.
    QTest::newRow("two trailing zeros") << QByteArray("00010002000300040005000600000000") << false << "1:2:3:4:5:6:0";
    QTest::newRow("all zero") << QByteArray(32, '0') << false << "::";
    // The ffff group after ten zero bytes brings the dotted form even though the embedded flag is
    // false.
    QTest::newRow("mapped") << QByteArray("00000000000000000000ffff01020304") << false << "::ffff:1.2.3.4";
    QTest::newRow("first run not longest") << QByteArray("00010000000000020000000000000000") << false
                                           << "1::2:0:0:0:0";
}

void TestAddressStrings::printer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, embedded);
    QFETCH(QString, text);
    const QByteArray raw = QByteArray::fromHex(bytes);
    QCOMPARE(printed(reinterpret_cast<const unsigned char *>(raw.constData()), embedded), text);

    LogCapture log;
    // A null text buffer must lead to this one error and no write. The check repeats for each row.
    IO_ConvertIpv6AddressToString(reinterpret_cast<const unsigned char *>(raw.constData()), nullptr, false);
    QCOMPARE(log.errors(), QStringList{QStringLiteral("Error: - NULL interface Address\n")});
}

// Checks that whatever the printer writes, with its unusual zero forms, the reader turns back into
// the same 16 bytes without logging. The generator has a fixed seed, so a failing address comes up
// again on the next run.
void TestAddressStrings::printedAddressesReadBack()
{
    // Addresses with zero runs of every length and position, and random ones.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 20000; ++round) {
        unsigned char address[16];
        for (int g = 0; g < 8; ++g) {
            const quint32 pick = random.bounded(4);
            // One pick in four gives a random group, one gives 1 and two give 0. Half the groups
            // or more are thus zero on average, which makes zero runs of many lengths and
            // positions common.
            const quint16 group = pick == 0 ? quint16(random.bounded(65536)) : pick == 1 ? quint16(1) : 0;
            // The high byte comes first, as in network order.
            address[2 * g] = static_cast<unsigned char>(group >> 8);
            address[2 * g + 1] = static_cast<unsigned char>(group & 0xFF);
        }
        // Random groups would hardly ever form a mapped address, so every 50th round, 400 in all,
        // forces ten zero bytes and ffff. The last four bytes keep their random values and are
        // printed as a dotted address.
        if (round % 50 == 0) {
            std::memset(address, 0, 10);
            address[10] = address[11] = 0xFF;
        }
        const QString text = printed(address, false);
        // Created after printing, so the check for an empty log covers the reader alone.
        LogCapture log;
        unsigned char back[16];
        bool isIpv6 = false;
        uint32_t nodeId = 0;
        const QByteArray latin = text.toLatin1();
        IO_ParseIpv6AddressString(latin.constData(), back, &isIpv6, &nodeId);
        QVERIFY2(std::memcmp(address, back, 16) == 0,
                 qPrintable(text + QLatin1String(" from ") + QString::fromLatin1(hex(address, 16))));
        QVERIFY2(log.entries().isEmpty(), qPrintable(text));
    }
}

void TestAddressStrings::multicastAndMasks()
{
    // The second byte of a multicast address holds flags in its high four bits and the scope in
    // its low four. ff02 and ff0e have the accepted scopes 2 and 14, ff03 has the refused scope 3,
    // and ff12 has a flag bit set, which makes it non-permanent.
    const Ipv6Address linkLocalAll = IO_QStringToIpv6Address(QStringLiteral(" ff02::1 "));
    const Ipv6Address global = IO_QStringToIpv6Address(QStringLiteral("ff0e::1"));
    const Ipv6Address siteScope3 = IO_QStringToIpv6Address(QStringLiteral("ff03::1"));
    const Ipv6Address transient = IO_QStringToIpv6Address(QStringLiteral("ff12::1"));
    QVERIFY(IO_IsValidIpv6MulticastScope(linkLocalAll.data()));
    QVERIFY(IO_IsValidIpv6MulticastScope(global.data()));
    QVERIFY(!IO_IsValidIpv6MulticastScope(siteScope3.data()));
    QVERIFY(IO_IsPermanentIpv6Multicast(linkLocalAll.data()));
    QVERIFY(!IO_IsPermanentIpv6Multicast(transient.data()));

    LogCapture log;
    const Ipv6Address mask64 = IO_QStringToIpv6Address(QStringLiteral("ffff:ffff:ffff:ffff::"));
    QCOMPARE(AddressMap_Ipv6MaskToPrefixLength(mask64.data()), 64);
    // fff0 adds 12 bits to the 48 before it, so the length of 60 ends inside a group.
    const Ipv6Address mask60 = IO_QStringToIpv6Address(QStringLiteral("ffff:ffff:ffff:fff0::"));
    QCOMPARE(AddressMap_Ipv6MaskToPrefixLength(mask60.data()), 60);
    QVERIFY(log.entries().isEmpty());
    const Ipv6Address holey = IO_QStringToIpv6Address(QStringLiteral("ff00:ffff::"));
    // The mask has 8 ones, 8 zeros and 16 ones. The expected 32 is where the last set bit ends,
    // not the 24 bits that are set, and the gap brings the warning.
    QCOMPARE(AddressMap_Ipv6MaskToPrefixLength(holey.data()), 32);
    QCOMPARE(log.warnings(), QStringList{QStringLiteral("IP-SUBNET-MASK parameter must have a subnet mask as its value.\n")});

    const Ipv6Address host = IO_QStringToIpv6Address(QStringLiteral("2000:1:2:3:4::9"));
    const Ipv6Address network = IO_QStringToIpv6Address(QStringLiteral("2000:1:2:3::"));
    QVERIFY(AddressMap_IsIpv6AddressInNetwork(host.data(), network.data(), 64));
    // The first four groups agree, which satisfies 64 bits. The fifth is 4 in the host and 0 in
    // the network, so 80 bits must not match.
    QVERIFY(!AddressMap_IsIpv6AddressInNetwork(host.data(), network.data(), 80));
    unsigned char prefix[16];
    // 61 bits are three whole groups and 13 bits of the fourth. The value 3 there sits in the
    // lowest two bits, beyond the cut, so the group becomes 0000.
    IO_CopyIpv6Prefix(host.data(), prefix, 61);
    QCOMPARE(hex(prefix, 16), QByteArray("20000001000200000000000000000000"));
    IO_CopyIpv6Prefix(host.data(), prefix, 500); // clamped to 128
    QCOMPARE(std::memcmp(prefix, host.data(), 16), 0);
}

void TestAddressStrings::ipv4ToIpv6Network()
{
    // The result has 25 characters, so 26 with the terminator is the smallest buffer that works.
    char text[26];
    AddressMap_Ipv4ToIpv6NetworkString(0xC0A80100u, text, sizeof text);
    QCOMPARE(QByteArray(text), QByteArray("N64-2000:1FFE:c0a8:0100::"));
    // Both halves keep four digits, zeros included, so this address takes up the same 25
    // characters as the one above.
    AddressMap_Ipv4ToIpv6NetworkString(0x0A000000u, text, sizeof text);
    QCOMPARE(QByteArray(text), QByteArray("N64-2000:1FFE:0a00:0000::"));

    LogCapture log;
    // One byte short: the characters would fit but the terminator would not, and the call must
    // throw after logging one warning.
    char small[25];
    QVERIFY_THROWS_EXCEPTION(SFileIOException, AddressMap_Ipv4ToIpv6NetworkString(0, small, sizeof small));
    QCOMPARE(log.warnings().size(), 1);
    // Only the start of the message is fixed; the text that follows it is left open.
    QVERIFY(log.warnings().first().startsWith(QStringLiteral(
        "Error: Destination Buffer size small for source to be copied\n                                      Source String: ")));
}

// The guiless main starts a core application without a window system. The .moc include after it is
// needed because a class with Q_OBJECT is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestAddressStrings)
#include "tst_addressstrings.moc"

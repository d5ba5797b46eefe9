// The propagation channel checks over a scenario level built here: channel
// names, old listen-channel lists turned into names, and the guards on
// listened frequencies. No visualizer runs, so messages reach the log sink.

#include "ConfigFileParser/ConfigLog.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SModVariables.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QTest>

namespace {

const QString kName = QStringLiteral("PROPAGATION-CHANNEL-NAME");
const QString kFrequency = QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY");
const QString kCount = QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY");
const QString kListen = QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS");
const QString kListenCount = QStringLiteral("DUMMY-NUM-FREQUENCY-PHY-LISTEN-CHANNELS");

const QString kInvalidName = QStringLiteral(
    "Invalid Channel Name. Channel Name cannot contain comma, space, [, ], {, }, (, and ). Channel Name should "
    "begin with a lowercase or uppercase alphabet. Channel Name cannot be left blank.");
const QString kDuplicateName = QStringLiteral("Duplicate values are not allowed for Channel Name field");

// Collects what the checks log, with the error flag.
class LogCapture
{
public:
    // The sink captures this object's address, so the object must stay where it is and outlive
    // every message logged while it is installed.
    LogCapture()
    {
        m_previous = ConfigLog::setSink([this](const QString &text, bool error) {
            m_lines.append((error ? QStringLiteral("E: ") : QStringLiteral("W: ")) + text);
        });
    }
    // Captures may be nested: in frequenciesToNames the inner one goes first and puts the outer
    // one's sink back, then the outer one restores the sink from before the test.
    ~LogCapture() { ConfigLog::setSink(m_previous); }
    const QStringList &lines() const { return m_lines; }

private:
    QStringList m_lines;
    ConfigLog::Sink m_previous;
};

// Entries given as "KEY[index]=value", stored in the order given.
void store(SModVariables &element, const QStringList &entries)
{
    for (const QString &text : entries) {
        // For "PROPAGATION-CHANNEL-NAME[2]=high" open is 24 and close is 26, which gives the key
        // before 24, the index 2 and the value from 28 on. Both searches take the first match, so
        // brackets inside a value do not disturb the cut.
        const qsizetype open = text.indexOf(QLatin1Char('['));
        const qsizetype close = text.indexOf(QLatin1String("]="));
        element.setVariable(new SModVariableEntry(text.left(open), text.mid(close + 2),
                                                  text.mid(open + 1, close - open - 1).toInt()));
    }
}

QStringList valuesOf(const SModVariables &element, const QString &keyword)
{
    QStringList out;
    for (const SModVariableEntry *entry : element.variables())
        if (entry->keyword == keyword)
            out.append(QStringLiteral("%1=%2").arg(entry->index).arg(entry->value));
    return out;
}

} // namespace

class TestChannelChecks : public QObject
{
    Q_OBJECT

private slots:
    void channelNames_data();
    void channelNames();
    void maskToNames_data();
    void maskToNames();
    void frequenciesToNames();
    void listenedFrequencyRememberedOnce();
    void countsBoundNothingButStoredEntries();
    void namesThatDoNotExist();
    void removalOfListenedChannel_data();
    void removalOfListenedChannel();
    void listenedFrequencyWarning();
};

void TestChannelChecks::channelNames_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("pending");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("message");
    // A null name says that the check must leave the caller's name alone, and index -1 that no
    // single channel is reported.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    const QString n = QStringLiteral("PROPAGATION-CHANNEL-NAME");
    QTest::newRow("all valid") << QStringList{n + "[0]=a1", n + "[1]=b_2"} << QStringList{} << true << QString()
                               << QString() << -1;
    QTest::newRow("blank inside") << QStringList{n + "[0]=a1", n + "[1]=b 2"} << QStringList{} << false
                                  << kInvalidName << "b 2" << 1;
    QTest::newRow("duplicate") << QStringList{n + "[0]=x", n + "[1]=x"} << QStringList{} << false << kDuplicateName
                               << QString() << -1;
    QTest::newRow("digit first") << QStringList{n + "[0]=1a"} << QStringList{} << false << kInvalidName << "1a" << 0;
    QTest::newRow("bracket") << QStringList{n + "[0]=a(b)"} << QStringList{} << false << kInvalidName << "a(b)" << 0;
    QTest::newRow("empty") << QStringList{n + "[0]=a"} << QStringList{n + "[1]="} << false << kInvalidName << ""
                           << 1;
    // The pending entry has the same index 0 as the stored "bad name" and takes its place, so only
    // "good" is examined.
    QTest::newRow("pending overrides stored") << QStringList{n + "[0]=bad name"} << QStringList{n + "[0]=good"}
                                              << true << QString() << QString() << -1;
    // Examined by index, not by where the entries sit.
    QTest::newRow("lowest index first") << QStringList{n + "[3]=9z", n + "[1]=a,b"} << QStringList{} << false
                                        << kInvalidName << "a,b" << 1;
    QTest::newRow("other keywords ignored") << QStringList{"PROPAGATION-CHANNEL-FREQUENCY[0]=1 2"} << QStringList{}
                                            << true << QString() << QString() << -1;
}

void TestChannelChecks::channelNames()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, pending);
    QFETCH(bool, valid);
    QFETCH(QString, message);
    QFETCH(QString, name);
    QFETCH(int, index);
    SModVariables element;
    store(element, stored);
    // Pending entries may be empty, which a list would not store.
    QList<SModVariableEntry *> entries;
    for (const QString &text : std::as_const(pending)) {
        const qsizetype close = text.indexOf(QLatin1String("]="));
        // The index is read from the one character after the bracket, so pending rows can use 0 to
        // 9 only.
        entries.append(new SModVariableEntry(kName, text.mid(close + 2), text.mid(text.indexOf('[') + 1, 1).toInt()));
    }
    QString gotMessage;
    // A value no row expects as a name; still finding it afterwards shows that the check did not
    // write to the argument.
    QString gotName = QStringLiteral("untouched");
    int gotIndex = -1;
    QCOMPARE(validatePropagationChannelNames(&element, &entries, gotMessage, gotName, gotIndex), valid);
    qDeleteAll(entries);
    QCOMPARE(gotMessage, message);
    QCOMPARE(gotIndex, index);
    QCOMPARE(gotName, name.isNull() ? QStringLiteral("untouched") : name);
}

void TestChannelChecks::maskToNames_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("names");
    // Position i of the mask stands for channel i and a 1 picks it, so "101" picks channels 0 and
    // 2.
    QTest::newRow("first and third") << "3" << "101" << "low,high";
    QTest::newRow("no count: first only") << "" << "101" << "low";
    QTest::newRow("no count, first off") << "" << "011" << "";
    QTest::newRow("mask longer than count") << "2" << "1111" << "low,mid";
    // The walk has to end with the shorter of mask and count; here that is after three steps.
    QTest::newRow("huge count, short mask") << "2147483647" << "001" << "high";
    QTest::newRow("negative count") << "-4" << "111" << "";
    // Channel 3 is picked but has no name and is left out. convertChannelListToNames makes up
    // "channel" and the index in that case, so the two conversions differ here.
    QTest::newRow("unnamed channel") << "4" << "0001" << "";
}

void TestChannelChecks::maskToNames()
{
    QFETCH(QString, count);
    QFETCH(QString, mask);
    QFETCH(QString, names);
    SModVariables level;
    store(level, {kName + "[0]=low", kName + "[1]=mid", kName + "[2]=high"});
    if (!count.isEmpty())
        level.setVariable(new SModVariableEntry(kCount, count, 0));
    QCOMPARE(convertChannelMaskToNames(mask, &level), names);
}

void TestChannelChecks::frequenciesToNames()
{
    SModVariables level;
    store(level, {kFrequency + "[0]=2.4e9", kName + "[0]=uplink", kFrequency + "[1]=3e9", kCount + "[0]=2"});
    LogCapture log;
    // The known frequency becomes its name; the unknown one stays in the list as written, blank
    // included, while the message shows it trimmed.
    QCOMPARE(convertChannelListToNames(QStringLiteral("2.4e9, 5.0e9"), &level), QStringLiteral("uplink, 5.0e9"));
    QCOMPARE(log.lines(), QStringList{QStringLiteral(
                              "E: Invalid channel frequency 5.0e9. No channel exists with channel frequency 5.0e9")});
    // The conversion also writes to the level: a frequency it could resolve is added to the listen
    // list and the count follows. The unknown 5.0e9 is not added.
    QCOMPARE(valuesOf(level, kListen), QStringList{QStringLiteral("0=2.4e9")});
    QCOMPARE(valuesOf(level, kListenCount), QStringList{QStringLiteral("0=1")});

    // A channel without a name gets "channel" and its index; names stay.
    QCOMPARE(convertChannelListToNames(QStringLiteral("3e9,uplink,,"), &level), QStringLiteral("channel1,uplink"));
    // The listen count was 1, so 3e9 goes to index 1. "uplink" was already a name and adds
    // nothing.
    QCOMPARE(valuesOf(level, kListen), (QStringList{QStringLiteral("0=2.4e9"), QStringLiteral("1=3e9")}));

    // With one channel the second item is not examined.
    SModVariables one;
    store(one, {kFrequency + "[0]=2.4e9", kName + "[0]=uplink"});
    LogCapture quiet;
    QCOMPARE(convertChannelListToNames(QStringLiteral("2.4e9, 5.0e9"), &one), QStringLiteral("uplink, 5.0e9"));
    QVERIFY(quiet.lines().isEmpty());
}

void TestChannelChecks::listenedFrequencyRememberedOnce()
{
    SModVariables level;
    // The count of 4 is above the number of items below, so all three items are examined although
    // one channel is stored.
    store(level, {kFrequency + "[0]=2.4e9", kName + "[0]=uplink", kCount + "[0]=4"});
    QCOMPARE(convertChannelListToNames(QStringLiteral("2.4e9,2.4e9,2.4e9"), &level), QStringLiteral("uplink"));
    QCOMPARE(convertChannelListToNames(QStringLiteral("2.4e9"), &level), QStringLiteral("uplink"));
    QCOMPARE(valuesOf(level, kListen), QStringList{QStringLiteral("0=2.4e9")});
    QCOMPARE(valuesOf(level, kListenCount), QStringList{QStringLiteral("0=1")});
    QVERIFY(isListenedChannelFrequency(QStringLiteral("2.4e9"), &level));
    // The comparison is of text, not of numbers: 2.4E9 is the same frequency but is not found.
    QVERIFY(!isListenedChannelFrequency(QStringLiteral("2.4E9"), &level));
}

void TestChannelChecks::countsBoundNothingButStoredEntries()
{
    // A count from a file may be anything: only stored channels are walked,
    // and the lowest index carrying a frequency names it.
    SModVariables level;
    // The channel at 40000 is stored before the one at 5, so taking the first match in the list
    // would give "channel40000". A listen count of 2147483647 is the largest int, so one more
    // cannot be counted without overflow.
    store(level, {kFrequency + "[40000]=7e9", kFrequency + "[5]=7e9", kCount + "[0]=2147483647",
                  kListenCount + "[0]=2147483647"});
    LogCapture log;
    QCOMPARE(convertChannelListToNames(QStringLiteral("7e9"), &level), QStringLiteral("channel5"));
    // No index is left to remember it at.
    QVERIFY(valuesOf(level, kListen).isEmpty());

    SModVariables negative;
    store(negative, {kFrequency + "[0]=7e9", kCount + "[0]=-3"});
    QCOMPARE(convertChannelListToNames(QStringLiteral("7e9"), &negative), QStringLiteral("7e9"));
    QVERIFY(valuesOf(negative, kListen).isEmpty());

    // A channel at or past the count is not one of the scenario's.
    SModVariables beyond;
    store(beyond, {kFrequency + "[3]=7e9", kCount + "[0]=3"});
    QCOMPARE(convertChannelListToNames(QStringLiteral("7e9"), &beyond), QStringLiteral("7e9"));
    // The capture covers all three conversions. The first one finds its channel, which logs
    // nothing, so the line comes from a frequency that was not found.
    QCOMPARE(log.lines().size(), 1);
}

void TestChannelChecks::namesThatDoNotExist()
{
    SModVariables level;
    store(level, {kName + "[0]=uplink", kName + "[1]=down"});
    LogCapture log;
    QVERIFY(checkChannelNamesExist(QStringLiteral(" uplink ,down"), &level));
    // Empty items are passed over and letter case matters. The check goes on after the first
    // missing name, so each one gets its own message.
    QVERIFY(!checkChannelNamesExist(QStringLiteral("uplink,, side ,Down"), &level));
    QCOMPARE(log.lines(), (QStringList{QStringLiteral("E: No channel exists with channel name : side"),
                                       QStringLiteral("E: No channel exists with channel name : Down")}));
}

void TestChannelChecks::removalOfListenedChannel_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("free");
    QTest::addColumn<QString>("named");
    // Channel 2 (high, 5e9) is listened to; its entries come first in the
    // list, so list positions and indices differ.
    QTest::newRow("last channel") << 2 << false << "high";
    // Channel 1 itself is not listened to; the listened channel 2 above it is enough to hold the
    // removal back, and it is the one named.
    QTest::newRow("from the middle") << 1 << false << "high";
    QTest::newRow("past the last") << 3 << true << "";
    QTest::newRow("negative") << -1 << true << "";
}

void TestChannelChecks::removalOfListenedChannel()
{
    QFETCH(int, index);
    QFETCH(bool, free);
    QFETCH(QString, named);
    SConfigGlobal level;
    // Index 2 gets two names; the later "high" has to show up in the message, not "old".
    store(level, {kFrequency + "[2]=5e9", kName + "[2]=old", kName + "[2]=high", kFrequency + "[0]=2.4e9",
                  kFrequency + "[1]=3e9", kListen + "[0]=5e9"});
    QString message = QStringLiteral("untouched");
    QCOMPARE(checkChannelRemoval(&level, index, message), free);
    if (free)
        QCOMPARE(message, QStringLiteral("untouched"));
    else
        QCOMPARE(message, QStringLiteral("Channel %1 with frequency 5e9 is present in the list of Listening and/or "
                                         "Listenable Channels for a subnet and/or interface.  Are you sure you want "
                                         "to delete this channel?")
                              .arg(named));
}

void TestChannelChecks::listenedFrequencyWarning()
{
    SConfigGlobal level;
    store(level, {kListen + "[0]=5e9", kListen + "[1]=3e9"});
    SModVariableEntry plain(kFrequency, QStringLiteral("1e9"), 0);
    // The value is listened to, but the key is in small letters; keys are compared with case, so
    // the entry is skipped.
    SModVariableEntry otherKey(QStringLiteral("propagation-channel-frequency"), QStringLiteral("5e9"), 1);
    SModVariableEntry first(kFrequency, QStringLiteral("3e9"), 2);
    SModVariableEntry second(kFrequency, QStringLiteral("5e9"), 3);
    LogCapture log;
    // The null entry must be stepped over. 3e9 comes before 5e9 in the entries though it is second
    // in the listen list, so the order of the entries decides which one is reported, and the
    // warning is given once.
    QVERIFY(warnListenedChannelFrequencies(&level, {&plain, nullptr, &otherKey, &first, &second}));
    QCOMPARE(log.lines(), QStringList{QStringLiteral(
                              "W: Channel frequency 3e9 is present in the list of Listening and/or Listenable "
                              "Channels for a subnet and/or interface. Please review the lists.")});
    // The result is true here as well, so it does not tell whether a warning was given.
    QVERIFY(warnListenedChannelFrequencies(&level, {&plain}));
    QCOMPARE(log.lines().size(), 1);
}

// The Q_OBJECT class is defined in this source file rather than in a header, so the moc output has
// to be included at its end.
QTEST_MAIN(TestChannelChecks)
#include "tst_channelchecks.moc"

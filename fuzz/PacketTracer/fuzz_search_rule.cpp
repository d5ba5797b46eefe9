// Search rules built from any bytes: a key (or one of the real field keys),
// a condition, a value or value list and a record text, through key
// resolution, the finder's rule test and the rule's text form.
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFileRecordFinder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace {

// Real keys so that most inputs reach the value comparison, not only the
// key resolution.
const char *const fuzzSearchRuleKeys[] = {
    "{Header}{Originating Node}",
    "{Header}{Message Sequence Number}",
    "{Header}{Simulation Time}",
    "{Header}{Tracing Node}",
    "{Header}{Tracing Protocol}",
    "{Header}{Action}{Action}",
    "{Header}{Action}{Action Details}",
    "{Body}{ipv4}{Source Address}",
    "{Body}{udp}{Source Port}",
    "{Body}{cbr}",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool once = [] {
        setTraceDefinitionFolder(qEnvironmentVariable("KELIO_HOME", QStringLiteral(KELIO_SOURCE_DATA))
                                 + QStringLiteral("/gui/settings/"));
        return true;
    }();
    Q_UNUSED(once)
    if (size < 3)
        return 0;
    const uint8_t kind = data[0];
    const uint8_t flags = data[1];
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    // key \n value \n record text (the text may hold more line feeds).
    const qsizetype firstBreak = rest.indexOf('\n');
    const qsizetype secondBreak = firstBreak < 0 ? -1 : rest.indexOf('\n', firstBreak + 1);
    QString key = QString::fromUtf8(firstBreak < 0 ? rest : rest.left(firstBreak));
    const QString value = firstBreak < 0 ? QString()
                                         : QString::fromUtf8(rest.mid(firstBreak + 1, secondBreak < 0 ? -1 : secondBreak - firstBreak - 1));
    const QString text = secondBreak < 0 ? QString() : QString::fromUtf8(rest.mid(secondBreak + 1));
    constexpr int keyCount = int(sizeof fuzzSearchRuleKeys / sizeof fuzzSearchRuleKeys[0]);
    if (flags & 0x80)
        key = QString::fromLatin1(fuzzSearchRuleKeys[(flags & 0x7f) % keyCount]);

    QStringList path;
    bool isGroup = false;
    SDataField *field = nullptr;
    SDataType *type = resolveSearchKey(key, path, isGroup, &field);

    SSearchCondition *condition = nullptr;
    if (kind & 0x80)
        condition = new SStringSearchCondition(kind % 5, (kind & 0x40) != 0);
    else if (kind & 0x40)
        condition = type ? createDefaultCondition(type) : nullptr;
    else
        condition = new SNumericalSearchCondition(kind % 8);
    if (!condition)
        condition = new SNumericalSearchCondition(kind % 8);

    STraceFileRecordFinder finder;
    finder.setMatchAny((kind & 0x20) != 0);
    const bool asList = (kind & 0x10) != 0;
    if (asList)
        finder.addRule(key, condition, value.split(QLatin1Char(',')));
    else
        finder.addRule(key, condition, value);
    // A second rule on the same text keeps the queue's order paths in play.
    if (kind & 0x08)
        finder.addRule(QString::fromLatin1(fuzzSearchRuleKeys[kind % keyCount]), new SStringSearchCondition(kind % 5),
                       value);
    QString flat = text;
    flat.remove(QLatin1Char('\n'));
    finder.matches(0, flat);
    for (int i = 0; i < finder.ruleCount(); ++i)
        finder.describeRule(i);
    bool found = false;
    bool closed = false;
    searchRuleValue(path, flat, &found, &closed);
    collapseNestedGroups(flat);
    return 0;
}

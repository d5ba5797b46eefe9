#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <limits>
#include <vector>

class S3DVisualizerScenario;

// A list of node ids, "thru" ranges, interface addresses and host names as
// read: tokens split at white space and commas, "thru" (any case) joining
// the id before and the id after it, host names (a letter and no ':') and
// addresses classified as the address map does, anything else dropped.
struct SNodeAddressListEntries
{
    // Ids (as decimal text) and addresses, each once, in text order.
    std::vector<QString> entries;
    // Ranges of ids above the expansion limit, kept whole: [first, last],
    // ascending, disjoint and not touching; no entry lies inside one.
    QList<QPair<qint64, qint64>> spans;
    // In input order, repeats kept.
    QStringList hostNames;
};

// Reads a list; ids of a range up to expandUpTo are expanded one by one,
// the part of a range above it is kept as a span, and so is a whole range
// of more than maxWidth ids.
SNodeAddressListEntries parseNodeAddressList(const QString &text, qint64 expandUpTo,
                                             qint64 maxWidth = std::numeric_limits<qint64>::max());
// Whether a token is a node id: a decimal integer above 0 that fits an int.
bool nodeAddressListId(QStringView token, qint64 &id);
// The tokens of a list: the text between commas and ASCII white space, as
// views into it, so that a list of thousands of ids makes no string per id.
QList<QStringView> nodeAddressListTokens(QStringView text);

// The interface addresses (lower case; a dual-stack interface with either
// half too) and the highest device id of a scenario, read once. A writer
// checking many lists in one save builds one and hands it to every check,
// rather than each check reading every interface again.
class SNodeAddressListIndex
{
public:
    explicit SNodeAddressListIndex(S3DVisualizerScenario *scenario);
    bool containsAddress(const QString &lowerCaseAddress) const { return m_addresses.contains(lowerCaseAddress); }
    qint64 highestId() const { return m_highestId; }
    const S3DVisualizerScenario *scenario() const { return m_scenario; }

private:
    const S3DVisualizerScenario *m_scenario = nullptr;
    QSet<QString> m_addresses;
    qint64 m_highestId = 0;
};

// Checks a list of node ids, "thru" ranges, interface addresses and host
// names against a scenario and returns what it knows, in expanded form: ids
// and addresses in text order, then host names in input order, separated by
// single blanks. Removed entries are reported: with reportToLog in the error
// log as information, otherwise in an information box; ids of a range above
// the highest id in use are named as one "a thru b" entry. Without a
// scenario (none given and none current) the result is empty. An index of
// the same scenario, when given, stands for the scenario's current
// addresses: it must have been built since they last changed.
QString validateNodeAddressList(QString text, bool reportToLog, S3DVisualizerScenario *scenario = nullptr,
                                const SNodeAddressListIndex *index = nullptr);

/*
 * Reduces a typed list of node ids, ranges, addresses and host names to what a scenario contains.
 * The text is split into views, and the parser sorts these into single entries, whole ranges and
 * host names. The validation then looks ids up in the scenario and addresses in an index of its
 * interfaces, reports what is missing in one notice and joins the rest. The index is a snapshot
 * that does not follow later address changes. The views point into the list text, which must
 * outlive them.
 */
#include "PropertyDialog/Rules/SNodeAddressListValidation.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// With reportToLog no box is shown: the notice goes to the error log of the running interface, or
// to the configuration log when there is no application or no interface.
void nodeAddressListReport(const QString &notice, bool reportToLog)
{
    if (reportToLog) {
        const QString text = QStringLiteral("<b>Information:</b> ") + notice;
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        if (app && app->gui())
            app->gui()->writeToErrorLog(text, false);
        else
            ConfigLog::warning(text);
        return;
    }
    SMessageBox::information(BUFMainWindow::instance(), QStringLiteral("Kelio"), notice);
}

// Spans sorted and merged (touching ones too), so that an id lies in at
// most one and each can be found by a binary search.
void nodeAddressListMergeSpans(QList<QPair<qint64, qint64>> &spans)
{
    // Sorting by first id means that only the last merged span can meet the next one. 5 to 9 and
    // 10 to 12 touch and become 5 to 12; the maximum keeps 1 to 20 whole when 3 to 5 follows.
    std::sort(spans.begin(), spans.end());
    QList<QPair<qint64, qint64>> merged;
    for (const auto &span : std::as_const(spans)) {
        if (!merged.isEmpty() && span.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged.append(span);
    }
    spans = merged;
}

bool nodeAddressListInSpan(const QList<QPair<qint64, qint64>> &spans, qint64 id)
{
    // Finds the first span that starts after the id; only the one before it can hold the id. This
    // needs spans already sorted and merged.
    auto it = std::upper_bound(spans.cbegin(), spans.cend(), id,
                               [](qint64 value, const QPair<qint64, qint64> &span) { return value < span.first; });
    return it != spans.cbegin() && id <= std::prev(it)->second;
}

qint64 nodeAddressListHighestId(const S3DVisualizerScenario *scenario)
{
    // A scenario without devices gives 0, so a range is then never expanded and stays a span.
    qint64 highest = 0;
    for (const SNode3D *node : scenario->nodes())
        highest = std::max<qint64>(highest, node->id());
    for (const SSwitch3D *sw : scenario->switches())
        highest = std::max<qint64>(highest, sw->id());
    return highest;
}

// Whether "thru" (any case) occurs anywhere: a scan of the characters,
// where a case-insensitive search compared at every position.
bool nodeAddressListHasThru(QStringView text)
{
    // Setting bit 0x20 folds ASCII capitals to small letters. A match inside a host name also
    // counts, which costs only a needless search for the highest id.
    for (qsizetype at = 0; at + 3 < text.size(); ++at) {
        if ((text.at(at).unicode() | 0x20) != u't')
            continue;
        if ((text.at(at + 1).unicode() | 0x20) == u'h' && (text.at(at + 2).unicode() | 0x20) == u'r'
            && (text.at(at + 3).unicode() | 0x20) == u'u')
            return true;
    }
    return false;
}

} // namespace

SNodeAddressListIndex::SNodeAddressListIndex(S3DVisualizerScenario *scenario)
    : m_scenario(scenario)
{
    if (!scenario)
        return;
    m_highestId = nodeAddressListHighestId(scenario);
    const QList<SAbstractComponent *> interfaces = scenario->componentsOfType(SComponentKind::Interface);
    m_addresses.reserve(interfaces.size());
    for (SAbstractComponent *component : interfaces) {
        auto *interface = qobject_cast<SInterface *>(component);
        if (!interface)
            continue;
        const QString text = interface->addressText();
        m_addresses.insert(text.toLower());
        // A dual-stack interface holds both addresses in one text joined by a comma. List tokens
        // are split at commas, so without the separate halves neither address could be found.
        if (interface->networkProtocolText() == QLatin1String("DUAL-IP")) {
            const QStringList halves = text.split(QLatin1Char(','));
            if (halves.size() == 2) {
                m_addresses.insert(halves.at(0).trimmed().toLower());
                m_addresses.insert(halves.at(1).trimmed().toLower());
            }
        }
    }
}

bool nodeAddressListId(QStringView token, qint64 &id)
{
    bool ok = false;
    // Reading 64 bits before the range test keeps a huge number from wrapping into a valid id, and
    // makes the later cast to int lossless. The id is written even when the answer is false.
    id = token.toLongLong(&ok);
    return ok && id > 0 && id <= std::numeric_limits<int>::max();
}

QList<QStringView> nodeAddressListTokens(QStringView text)
{
    const auto separator = [](QChar c) {
        const char16_t u = c.unicode();
        return u == u',' || u == u' ' || (u >= u'\t' && u <= u'\r');
    };
    QList<QStringView> tokens;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && separator(text.at(at)))
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !separator(text.at(at)))
            ++at;
        // Separators at the end of the text leave nothing after them, and this test keeps that
        // from becoming an empty token.
        if (at > start)
            tokens.append(text.mid(start, at - start));
    }
    return tokens;
}

SNodeAddressListEntries parseNodeAddressList(const QString &text, qint64 expandUpTo, qint64 maxWidth)
{
    const QList<QStringView> tokens = nodeAddressListTokens(text);

    SNodeAddressListEntries list;
    std::vector<qint64> ids;
    // The last id read and whether a "thru" awaits its end. Host names and addresses in between
    // change neither.
    qint64 previous = -1;
    bool pending = false;
    for (const QStringView token : tokens) {
        qint64 id = 0;
        if (nodeAddressListId(token, id)) {
            if (pending && previous > 0) {
                // With a limit of 5, "3 thru 7" adds 3, 4 and 5 and keeps 6 to 7 as a span. A
                // descending pair such as "7 thru 3" makes no range, and both stay as single ids.
                if (previous < id && id - previous > maxWidth) {
                    list.spans.append({previous, id});
                } else if (previous < id) {
                    // Ids above the limit name nothing (or cost too much to
                    // list one by one): the rest of the range stays whole.
                    const qint64 last = std::min(id - 1, expandUpTo);
                    for (qint64 n = previous; n <= last; ++n)
                        ids.push_back(n);
                    const qint64 first = std::max(previous, expandUpTo + 1);
                    if (first < id)
                        list.spans.append({first, id});
                }
                pending = false;
            }
            // The end of a range is listed here as well; if it lies in a span, the filter below
            // drops it again.
            ids.push_back(id);
            previous = id;
            continue;
        }
        if (token.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
            pending = true;
            continue;
        }
        const QByteArray latin = token.toLatin1();
        // The host name test comes before the address test, so a token with a letter and no colon
        // is never tried as an address.
        if (IO_HasLetterAndNoColon(latin.constData())) {
            list.hostNames.append(token.toString());
            continue;
        }
        if (AddressMap_GetAddressStringType(latin.constData()) != 0)
            list.entries.push_back(token.toString());
    }

    // The spans must be merged before the ids are filtered, since the lookup is a binary search.
    nodeAddressListMergeSpans(list.spans);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    list.entries.reserve(list.entries.size() + ids.size());
    for (qint64 id : ids)
        if (!nodeAddressListInSpan(list.spans, id))
            list.entries.push_back(QString::number(id));
    // The order is that of text, not of numbers: "10" comes before "9".
    std::sort(list.entries.begin(), list.entries.end());
    list.entries.erase(std::unique(list.entries.begin(), list.entries.end()), list.entries.end());
    return list;
}

QString validateNodeAddressList(QString text, bool reportToLog, S3DVisualizerScenario *scenario,
                                const SNodeAddressListIndex *index)
{
    if (!scenario) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        scenario = app ? app->currentScenario() : nullptr;
    }
    if (!scenario)
        return QString();
    // An index built from another scenario would answer with the wrong addresses, so it is dropped
    // and one is built on demand.
    if (index && index->scenario() != scenario)
        index = nullptr;

    // Only a range needs the highest id in use.
    const bool ranged = nodeAddressListHasThru(text);
    const qint64 expandUpTo = !ranged ? qint64(std::numeric_limits<int>::max())
                              : index ? index->highestId()
                                      : nodeAddressListHighestId(scenario);
    const SNodeAddressListEntries list = parseNodeAddressList(text, expandUpTo);

    QString retained;
    retained.reserve(text.size());
    QStringList missing;
    // Without an index one is read for this call, and only once an address
    // needs it: one pass over the interfaces instead of one per entry.
    std::optional<SNodeAddressListIndex> ownIndex;
    for (const QString &entry : list.entries) {
        qint64 id = 0;
        bool known = false;
        if (nodeAddressListId(entry, id)) {
            known = scenario->getNodeById(int(id)) != nullptr;
        } else {
            // The pointer now refers to the index held in ownIndex, so later entries reuse it.
            if (!index)
                index = &ownIndex.emplace(scenario);
            known = index->containsAddress(entry.toLower());
        }
        if (known)
            retained += entry + QLatin1Char(' ');
        else
            missing.append(entry);
    }
    // No width limit is passed, so each span starts above the highest id in use and can be
    // reported without a lookup.
    for (const auto &span : list.spans)
        missing.append(QStringLiteral("%1 thru %2").arg(span.first).arg(span.second));
    // The missing entries follow the order of the list, so only appended spans call for another
    // sort.
    if (!list.spans.isEmpty())
        std::sort(missing.begin(), missing.end());
    if (!missing.isEmpty()) {
        QString names;
        for (const QString &entry : std::as_const(missing))
            names += entry + QLatin1Char(' ');
        nodeAddressListReport(QStringLiteral("Node/Address with Ids [ %1 ] does not exists in current scenario, "
                                             "removing these values from scenario configuration.")
                                  .arg(names),
                              reportToLog);
    }
    // Host names are kept without any lookup, so an unknown one is neither removed nor reported.
    for (const QString &host : list.hostNames)
        retained += host + QLatin1Char(' ');
    return retained.trimmed();
}

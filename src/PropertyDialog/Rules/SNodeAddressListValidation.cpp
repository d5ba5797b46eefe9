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

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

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
    auto it = std::upper_bound(spans.cbegin(), spans.cend(), id,
                               [](qint64 value, const QPair<qint64, qint64> &span) { return value < span.first; });
    return it != spans.cbegin() && id <= std::prev(it)->second;
}

// Every interface address of the scenario, once per call rather than a walk
// of all interfaces per entry. Dual-stack interfaces count with either half.
QSet<QString> nodeAddressListAddresses(const S3DVisualizerScenario *scenario)
{
    QSet<QString> addresses;
    const QList<SAbstractComponent *> interfaces = scenario->componentsOfType(SComponentKind::Interface);
    addresses.reserve(interfaces.size());
    for (SAbstractComponent *component : interfaces) {
        auto *interface = qobject_cast<SInterface *>(component);
        if (!interface)
            continue;
        const QString text = interface->addressText();
        addresses.insert(text.toLower());
        if (interface->networkProtocolText() == QLatin1String("DUAL-IP")) {
            const QStringList halves = text.split(QLatin1Char(','));
            if (halves.size() == 2) {
                addresses.insert(halves.at(0).trimmed().toLower());
                addresses.insert(halves.at(1).trimmed().toLower());
            }
        }
    }
    return addresses;
}

qint64 nodeAddressListHighestId(const S3DVisualizerScenario *scenario)
{
    qint64 highest = 0;
    for (const SNode3D *node : scenario->nodes())
        highest = std::max<qint64>(highest, node->id());
    for (const SSwitch3D *sw : scenario->switches())
        highest = std::max<qint64>(highest, sw->id());
    return highest;
}

} // namespace

bool nodeAddressListId(const QString &token, qint64 &id)
{
    bool ok = false;
    id = token.toLongLong(&ok);
    return ok && id > 0 && id <= std::numeric_limits<int>::max();
}

SNodeAddressListEntries parseNodeAddressList(const QString &text, qint64 expandUpTo, qint64 maxWidth)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);

    SNodeAddressListEntries list;
    std::vector<qint64> ids;
    qint64 previous = -1;
    bool pending = false;
    for (const QString &token : tokens) {
        qint64 id = 0;
        if (nodeAddressListId(token, id)) {
            if (pending && previous > 0) {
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
            ids.push_back(id);
            previous = id;
            continue;
        }
        if (token.compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
            pending = true;
            continue;
        }
        const QByteArray latin = token.toLatin1();
        if (IO_HasLetterAndNoColon(latin.constData())) {
            list.hostNames.append(token);
            continue;
        }
        if (AddressMap_GetAddressStringType(latin.constData()) != 0)
            list.entries.push_back(token);
    }

    nodeAddressListMergeSpans(list.spans);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    list.entries.reserve(list.entries.size() + ids.size());
    for (qint64 id : ids)
        if (!nodeAddressListInSpan(list.spans, id))
            list.entries.push_back(QString::number(id));
    std::sort(list.entries.begin(), list.entries.end());
    list.entries.erase(std::unique(list.entries.begin(), list.entries.end()), list.entries.end());
    return list;
}

QString validateNodeAddressList(QString text, bool reportToLog, S3DVisualizerScenario *scenario)
{
    if (!scenario) {
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        scenario = app ? app->currentScenario() : nullptr;
    }
    if (!scenario)
        return QString();

    // Only a range needs the highest id in use.
    const bool ranged = text.contains(QLatin1String("thru"), Qt::CaseInsensitive);
    const SNodeAddressListEntries list =
        parseNodeAddressList(text, ranged ? nodeAddressListHighestId(scenario) : std::numeric_limits<int>::max());

    QString retained;
    QStringList missing;
    QSet<QString> addresses;
    bool addressesRead = false;
    for (const QString &entry : list.entries) {
        qint64 id = 0;
        bool known = false;
        if (nodeAddressListId(entry, id)) {
            known = scenario->getNodeById(int(id)) != nullptr;
        } else {
            if (!addressesRead) {
                addresses = nodeAddressListAddresses(scenario);
                addressesRead = true;
            }
            known = addresses.contains(entry.toLower());
        }
        if (known)
            retained += entry + QLatin1Char(' ');
        else
            missing.append(entry);
    }
    for (const auto &span : list.spans)
        missing.append(QStringLiteral("%1 thru %2").arg(span.first).arg(span.second));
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
    for (const QString &host : list.hostNames)
        retained += host + QLatin1Char(' ');
    return retained.trimmed();
}

/*
 * Joins two points of a scenario as an application and keeps its variables in step with those
 * ends. The constructor picks a scenario and a hierarchy, enters the application in the ends'
 * lists through listAt, then writes SOURCE and DESTINATION; setSource and setDestination do the
 * same for an end given later. m_listedAt remembers the points so that the destructor can leave
 * their lists. Setting a start time or a duration recomputes END-TIME for the ALE kinds. When an
 * HTTPD-SINGLEHOST application goes while its scenario stays open, the scenario's HTTP-SINGLEHOST
 * applications lose the entries that name its node.
 */
#include "Visualizer/Elements/SApplicationLink.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Wizards/STimeUnits.h"

#include <QRegularExpression>

#include <cmath>

namespace {
const QString kApplicationIpv6Group = QStringLiteral("ff12:0000:0000:0000:0000:0000:0000:0000");

// A null point, or one without NETWORK-PROTOCOL, counts as not IPv6. The caller chooses the case
// rule: the constructor wants the exact spelling, destinationValue accepts any.
bool applicationIsIpv6(const SAbstractComponent *point, Qt::CaseSensitivity cs)
{
    QString protocol;
    return point && point->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, protocol)
        && protocol.compare(QLatin1String("IPv6"), cs) == 0;
}

// A time text split into its number and its trailing unit letters.
void applicationSplitTime(const QString &text, double &number, QString &unit)
{
    // The pattern is anchored at the end, so letters inside the number stay with it: "1e3S" gives
    // 1000 and "S".
    static const QRegularExpression unitPattern(QStringLiteral("[a-zA-Z]*$"));
    const QRegularExpressionMatch match = unitPattern.match(text);
    unit = match.captured(0);
    bool ok = false;
    number = text.left(text.size() - unit.size()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        number = 0.0;
}
} // namespace

SApplicationLink::SApplicationLink(SAbstractPoint *source, SAbstractPoint *destination,
                                   const QString &destinationKind)
    : SAbstractLink(source, destination)
{
    setType(SComponentKind::Application);
    m_dynamicAddress = destinationKind == QLatin1String("Dynamic Address Applications")
        || destinationKind == QLatin1String("DEST_TYPE_DYNAMIC_ADDRESS");
    // A missing destination means multicast, except for dynamic-address applications, which may
    // have none either.
    if (!m_dynamicAddress && !destination) {
        m_multicast = true;
        if (applicationIsIpv6(source, Qt::CaseSensitive))
            addVariable(QStringLiteral("MULTICAST-GROUP-ADDRESS"), kApplicationIpv6Group);
    }
    m_loopback = source == destination;

    // The ends' scenario; the current one only for an application between
    // points that belong to none.
    S3DVisualizerScenario *scenario = source ? source->lookupScenario()
                                             : destination ? destination->lookupScenario() : nullptr;
    if (!scenario)
        if (SVisualizerHost *host = SVisualizerHost::instance())
            scenario = host->currentScenario();
    // Without a scenario the application gets no hierarchy, no list entry and no SOURCE or
    // DESTINATION.
    if (!scenario)
        return;
    // The source's hierarchy wins over the destination's. With neither point the root hierarchy is
    // used, and there is nothing left to list or write.
    if (source && source->hierarchy()) {
        setHierarchy(source->hierarchy());
    } else if (destination && destination->hierarchy()) {
        setHierarchy(destination->hierarchy());
    } else if (!source && !destination) {
        setHierarchy(scenario->rootHierarchy());
        return;
    }
    if (source)
        listAt(source);
    if (destination && destination != source)
        listAt(destination);
    if (source)
        addVariable(QStringLiteral("SOURCE"), QString::number(source->id()));
    if (destination)
        addVariable(QStringLiteral("DESTINATION"), destinationValue(destination));
}

// m_listedAt is not copied: no point lists the copy yet, so its destructor has no list to leave
// until setSource or setDestination enters it in one.
SApplicationLink::SApplicationLink(const SApplicationLink &other)
    : SAbstractLink(other)
    , m_multicast(other.m_multicast)
    , m_loopback(other.m_loopback)
    , m_dynamicAddress(other.m_dynamicAddress)
    , m_label(other.m_label)
{
}

SApplicationLink::~SApplicationLink()
{
    // Goes first, while this application still has its hierarchy, source and variables to find the
    // server's names by.
    removeServerFromClients();
    // Leave every list that holds this application, whatever its kind, so
    // that no point keeps a dangling entry.
    for (const QPointer<SAbstractPoint> &point : std::as_const(m_listedAt))
        if (point)
            point->applicationLinks().removeAll(this);
    m_listedAt.clear();
}

// Keeps both directions together: the point lists the application once and m_listedAt notes the
// point once, however often an end is set. A null point, as from a failed cast in setSource, is
// ignored.
void SApplicationLink::listAt(SAbstractPoint *point)
{
    if (!point)
        return;
    QList<SAbstractLink *> &list = point->applicationLinks();
    if (!list.contains(this))
        list.append(this);
    if (!m_listedAt.contains(point))
        m_listedAt.append(point);
}

QString SApplicationLink::destinationValue(SAbstractComponent *destination) const
{
    if (!m_loopback)
        return QString::number(destination->id());
    return applicationIsIpv6(destination, Qt::CaseInsensitive) ? QStringLiteral("::1")
                                                                : QStringLiteral("127.0.0.1");
}

void SApplicationLink::setSource(SAbstractComponent *element)
{
    if (!element)
        return;
    SAbstractLink::setSource(element);
    listAt(qobject_cast<SAbstractPoint *>(element));
    addVariable(QStringLiteral("SOURCE"), QString::number(element->id()));
}

void SApplicationLink::setDestination(SAbstractComponent *element)
{
    if (!element)
        return;
    SAbstractLink::setDestination(element);
    listAt(qobject_cast<SAbstractPoint *>(element));
    addVariable(QStringLiteral("DESTINATION"), destinationValue(element));
}

void SApplicationLink::setVariable(SModVariableEntry *entry)
{
    if (!entry)
        return;
    // Copied before the entry is handed on, so the test below does not depend on what becomes of
    // the entry.
    const QString keyword = entry->keyword;
    SAbstractLink::setVariable(entry);
    const QString kind = propertyType();
    // END-TIME is derived for these two kinds only. The kind has to be set by now: a start time
    // that arrives under another kind leaves END-TIME alone.
    if ((kind == QLatin1String("ALE") || kind == QLatin1String("ALE-SINGLEHOST"))
        && (keyword.compare(QLatin1String("START-TIME"), Qt::CaseInsensitive) == 0
            || keyword.compare(QLatin1String("CALL-DURATION"), Qt::CaseInsensitive) == 0))
        updateEndTime();
}

// With START-TIME "1M" and CALL-DURATION "30S", and units worth 60 and 1 seconds, the end is 1 /
// 60 * 30 + 1 = 1.5, written as "1.5M". If either value is missing, an END-TIME already held stays
// as it is.
void SApplicationLink::updateEndTime()
{
    const QString start = effectiveVariable(QStringLiteral("START-TIME"));
    const QString duration = effectiveVariable(QStringLiteral("CALL-DURATION"));
    if (start.isEmpty() || duration.isEmpty())
        return;
    double startNumber = 0.0, durationNumber = 0.0;
    QString startUnit, durationUnit;
    applicationSplitTime(start, startNumber, startUnit);
    applicationSplitTime(duration, durationNumber, durationUnit);
    const double end = timeUnitToSeconds(durationUnit) / timeUnitToSeconds(startUnit) * durationNumber + startNumber;
    // A result that is no number would be written as "inf" or "nan".
    if (!std::isfinite(end))
        return;
    addVariable(QStringLiteral("END-TIME"), QString::number(end, 'g', 6) + startUnit);
}

// START-TIME is either a plain time, returned as it stands, or a distribution name whose
// parameters sit in variables of their own. "UNI" with EARLIEST-START-TIME 10S and
// LATEST-START-TIME 20S gives "UNI (lower = 10S, upper = 20S)".
QString SApplicationLink::startTimeText() const
{
    const QString value = effectiveVariable(QStringLiteral("START-TIME"));
    if (value.isEmpty())
        return QStringLiteral("N/A");
    auto v = [this](const char *keyword) { return effectiveVariable(QLatin1String(keyword)); };
    auto is = [&value](const char *name) { return value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("DET"))
        return QStringLiteral("DET (value = %1)").arg(v("FIXED-START-TIME"));
    // Both values go in with one arg() call, so a percent sign in the first cannot be taken for
    // the second's placeholder.
    if (is("UNI"))
        return QStringLiteral("UNI (lower = %1, upper = %2)").arg(v("EARLIEST-START-TIME"), v("LATEST-START-TIME"));
    if (is("TPD"))
        return QStringLiteral("TPD (lower = %1, upper = %2, alpha = %3)")
            .arg(v("MIN-ES-TIME"), v("MIN-LS-TIME"), v("ALPHA-VALUE"));
    if (is("TPD4"))
        return QStringLiteral("TPD4 (min = %1, lower = %2, upper = %3, alpha = %4)")
            .arg(v("MIN-START-TIME"), v("LOWER-START-TIME"), v("UPPER-START-TIME"), v("ALPHA-START-TIME"));
    if (is("EXP"))
        return QStringLiteral("EXP (mean = %1)").arg(v("MEAN-START-TIME"));
    return value;
}

QString SApplicationLink::endTimeText() const
{
    const QString value = effectiveVariable(QStringLiteral("END-TIME"));
    return value.isEmpty() ? QStringLiteral("N/A") : value;
}

// The ways a server list can name the server of this application: its
// node id, the addresses of the node's interfaces and the host name the
// node answers to (and the text the server was set up from, when that was
// an address or a name rather than the id).
SApplicationLink::ServerNames SApplicationLink::serverNames() const
{
    ServerNames names;
    names.id = source() ? source()->id() : sourceId();
    auto *node = qobject_cast<SAbstractPoint *>(source());
    if (node) {
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        for (SInterface *interface : std::as_const(interfaces)) {
            for (const QString &address : {interface->ipv4Address(), interface->ipv6Address()})
                if (!address.isEmpty() && address != QLatin1String("INVALID"))
                    names.addresses.append(address);
        }
        QString host;
        if (node->getVariable(QStringLiteral("HOSTNAME"), 0, host) && !host.trimmed().isEmpty())
            names.hosts.append(host.trimmed());
    }
    QString sourceText;
    bool isNumber = false;
    // Numeric SOURCE text is an id, which names.id covers. Anything else joins the host names, an
    // address included, and so is compared as plain text.
    if (getVariable(QStringLiteral("SOURCE"), 0, sourceText) && !sourceText.trimmed().isEmpty()) {
        sourceText.trimmed().toInt(&isNumber, 10);
        if (!isNumber)
            names.hosts.append(sourceText.trimmed());
    }
    return names;
}

bool SApplicationLink::ServerNames::names(const QString &token) const
{
    bool isNumber = false;
    // A number can only mean a node id: it is not tried as an address or a host name. Dotted
    // addresses do not parse as an integer and go on below.
    const int number = token.toInt(&isNumber, 10);
    if (isNumber)
        return number == id;
    // An IPv6 address may be written in any of its forms.
    const bool ipv6 = token.contains(QLatin1Char(':'));
    const QString wanted = ipv6 ? SSubnetAddressManager::canonicalIpv6(token) : token;
    for (const QString &address : addresses) {
        // Addresses without a colon are passed over for an IPv6 token, so only IPv6 text is
        // brought to canonical form. Other addresses must match exactly.
        const bool same = ipv6 ? address.contains(QLatin1Char(':'))
                && SSubnetAddressManager::canonicalIpv6(address) == wanted
                               : address == token;
        if (same)
            return true;
    }
    // Host names are matched as the name service would: without case.
    for (const QString &host : hosts)
        if (host.compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// For a server with id 5, "3 5 thru 8 5" becomes "3 5 thru 8": the first 5 is an end of the range
// and stays, the last one stands alone and goes.
QString SApplicationLink::serverListWithout(const QString &list, const ServerNames &server)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]"));
    const QStringList parts = list.split(separators, Qt::SkipEmptyParts);
    // A range stays whole, ends included: taking one end out would leave a
    // "thru" without it or change which nodes the range names.
    QList<bool> inRange(parts.size(), false);
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts.at(i).compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0)
            for (qsizetype j = qMax<qsizetype>(0, i - 1); j <= qMin(parts.size() - 1, i + 1); ++j)
                inRange[j] = true;
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (inRange.at(i) || !server.names(parts.at(i)))
            kept.append(parts.at(i));
    // Nothing was removed: the text goes back untouched, separators and all, so the caller can
    // tell by comparing.
    if (kept.size() == parts.size())
        return list;
    return kept.join(QLatin1Char(' '));
}

void SApplicationLink::removeServerFromClients()
{
    if (propertyType() != QLatin1String("HTTPD-SINGLEHOST"))
        return;
    SHierarchy *h = hierarchy();
    S3DVisualizerScenario *scenario = h ? h->scenario() : nullptr;
    // A scenario that closes takes every client with it: nothing to mend.
    if (!scenario || scenario->isClosing() || scenario->isBeingDestroyed())
        return;
    const ServerNames server = serverNames();
    const QList<SNode3D *> nodes = scenario->nodes();
    for (SNode3D *node : nodes) {
        const QList<SAbstractLink *> applications = node->applicationLinks();
        for (SAbstractLink *application : applications) {
            auto *client = qobject_cast<SApplicationLink *>(application);
            if (!client || client == this || client->propertyType() != QLatin1String("HTTP-SINGLEHOST"))
                continue;
            QString servers;
            if (!client->getVariable(QStringLiteral("LIST-OF-SERVERS"), 0, servers))
                continue;
            const QString kept = serverListWithout(servers, server);
            // A client listed at two nodes is met twice; the second time nothing more can be
            // removed and it is left alone.
            if (kept == servers)
                continue;
            client->removeVariable(QStringLiteral("LIST-OF-SERVERS"), 0);
            client->setVariable(new SModVariableEntry(QStringLiteral("LIST-OF-SERVERS"), kept, 0));
        }
    }
}

// The BGP side file: the ROUTER pre-pass and the full read of each block.
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTextStream>

#include <limits>

namespace {

void bgpFileLog(const QString &text)
{
    SVisualizerHost::log(text, false);
}

// Only spaces separate words, and a run of them counts once. "ROUTER 5 BGP 100" gives four words,
// with the node id at index 1 and the AS number at index 3, which is where parseBgpInfo() reads
// them.
QStringList bgpFileTokens(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The canonical text of a NETWORK statement's address; empty when it does
// not read.
QString bgpFileCanonicalNetwork(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    try {
        if (AddressMap_GetAddressStringType(latin.constData()) == AddressIpv4) {
            uint32_t address = 0;
            int hostBits = 0;
            // The parser also hands back a host-bit count, which is not used: only the address
            // goes into the text that subnets and links are compared with.
            IO_ParseIpv4NetworkAddress(latin.constData(), &address, &hostBits);
            char out[16];
            IO_ConvertIpv4AddressToString(address, out);
            return QString::fromLatin1(out);
        }
        unsigned char address[16] = {};
        int prefixLength = 0;
        // An address written with SLA, in upper or lower case, is read as three numbers from which
        // the 16 bytes are then built. Other texts are read straight into the bytes.
        if (text.contains(QLatin1String("SLA"), Qt::CaseInsensitive)) {
            uint32_t tla = 0;
            uint32_t nla = 0;
            uint32_t sla = 0;
            IO_ParseIpv6NetworkAddress(latin.constData(), &tla, &nla, &sla);
            // A combination that makes no address ends like a text that does not parse: with the
            // empty result.
            if (!AddressMap_MakeSlaAddress(tla, nla, sla, &prefixLength, address))
                return QString();
        } else {
            IO_ParseNetworkAddress(latin.constData(), address, &prefixLength);
        }
        char out[48];
        IO_ConvertIpv6AddressToString(address, out, false);
        return QString::fromLatin1(out);
    } catch (const SFileIOException &) {
        // The parsers report a bad text by throwing. Turning that into an empty text lets
        // parseBgpInfo() skip the one NETWORK line instead of ending the whole load.
        return QString();
    }
}

} // namespace

// Reads the file by itself, apart from the lines parseBgpInfo() is given, and acts on ROUTER
// statements only: each valid one puts its node into the hierarchy of its AS. False means the file
// did not open; a bad statement is logged and skipped, and the result stays true.
bool SFileInputHandler::readBgpRouterStatements(const QString &givenPath)
{
    QString path = givenPath;
    // With "/" throughout, the path opens and fileName() finds its last part on systems where "\"
    // is no separator. The message about a failed open still shows the path as it was given.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bgpFileLog(QStringLiteral("ERROR: Unable to open file BGP configuration file <b>%1</b>").arg(givenPath));
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    S3DVisualizerScenario *scenario = m_scenario;
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // Counted before the ROUTER test, so skipped lines count too and the logged number is the
        // line's place in the file.
        ++number;
        if (!line.startsWith(QLatin1String("ROUTER"), Qt::CaseInsensitive))
            continue;
        // For "ROUTER 5 BGP 100" the id is t[1] = 5 and the AS number t[3] = 100. The word between
        // them is not checked, but it must be there to make up the four words.
        const QStringList t = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        const QString expected =
            QStringLiteral(",\n <b>Expected Format:</b> ROUTER [node_id] BGP [as_id]. The scenario may execute with errors.");
        if (t.size() < 4) {
            bgpFileLog(QStringLiteral("<b>ERROR:</b> Too few parameters in the statement: [ %1 ], <b>Line No:</b> %2, "
                                      "<b>File Name:</b> %3")
                           .arg(line)
                           .arg(number)
                           .arg(name)
                       + expected);
            continue;
        }
        bool ok = false;
        const uint id = t.at(1).toUInt(&ok, 10);
        if (!ok) {
            bgpFileLog(QStringLiteral("<b>ERROR:</b> Node ID is expected in the statement: [ %1 ], <b>Line No:</b> %2, "
                                      "<b>File Name:</b> %3")
                           .arg(line)
                           .arg(number)
                           .arg(name)
                       + expected);
            continue;
        }
        // The range test comes before the cast, because an id above 2147483647 would not survive
        // as an int. A node that is not an SNode3D, an unknown id and a null scenario all end as a
        // null router and the same message.
        auto *router = scenario && id <= uint(std::numeric_limits<int>::max())
                           ? qobject_cast<SNode3D *>(scenario->getNodeById(int(id)))
                           : nullptr;
        if (!router) {
            bgpFileLog(QStringLiteral("<b>ERROR:</b> Incorrect Node ID is specified in the statement: [ %1 ], <b>Line "
                                      "No:</b> %2, <b>File Name:</b> %3.\n The scenario may execute with errors.")
                           .arg(line)
                           .arg(number)
                           .arg(name));
            continue;
        }
        const uint as = t.at(3).toUInt(&ok, 10);
        // The AS number is passed on as an int, so a value too large for one is reported just like
        // a word that is no number.
        if (!ok || as > uint(std::numeric_limits<int>::max())) {
            bgpFileLog(QStringLiteral("<b>ERROR:</b> Autonomous ID is expected in the statement: [ %1 ], <b>Line No:</b> "
                                      "%2, <b>File Name:</b> %3")
                           .arg(line)
                           .arg(number)
                           .arg(name)
                       + expected);
            continue;
        }
        // The parent is looked up by the router's id as text, and the AS hierarchy is obtained
        // from it. A null result leaves the router where it is, and a router already in the right
        // hierarchy is not set again.
        SHierarchy *h = createHierarchyForRouter(findParentHierarchy(QString::number(router->id())), int(as));
        if (h && router->hierarchy() != h)
            router->setHierarchy(h);
    }
    return true;
}

// Walks the statements in order; the router of the latest ROUTER line owns those that follow. Pass
// one router's block at a time, since the kept lines are applied at the end to whichever router is
// current then.
void SFileInputHandler::parseBgpInfo(const QStringList &lines)
{
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Loading: \t Parsing bgp file."));
    S3DVisualizerScenario *scenario = m_scenario;
    if (lines.isEmpty() || !scenario)
        return;
    SHierarchy *root = scenario->rootHierarchy();
    SNode3D *router = nullptr;
    // Neighbour attributes wait here until all lines are read, because the SBgpNeighbor entry they
    // belong to may only be made by a later line.
    QStringList kept;
    auto keep = [&kept](const QString &line) {
        if (line.contains(QLatin1String("WEIGHT")) || line.contains(QLatin1String("DEFAULT-METRIC"))
            || line.contains(QLatin1String("ROUTE-REFLECTOR-CLIENT")))
            kept.append(line);
    };
    for (const QString &line : lines) {
        const QStringList t = bgpFileTokens(line);
        if (line.contains(QLatin1String("ROUTER"))) {
            if (t.size() < 4)
                continue;
            bool ok = false;
            const int id = t.at(1).toInt(&ok);
            // An id that is no number or names no node ends the whole read, kept lines included:
            // without its router, the rest of the block has nothing to apply to.
            router = ok ? qobject_cast<SNode3D *>(scenario->getNodeById(id)) : nullptr;
            if (!router)
                return;
            // The router announces every network it is attached to again.
            const QStringList excluded = router->excludedNetworks();
            for (const QString &address : excluded)
                router->includeNetwork(address);
            // An unreadable AS number only leaves the router's hierarchy as it is; the statements
            // after it are still applied to the router.
            const int as = t.at(3).toInt(&ok);
            if (ok) {
                SHierarchy *h = createHierarchyForRouter(findParentHierarchy(QString::number(router->id())), as);
                if (h && router->hierarchy() != h)
                    router->setHierarchy(h);
            }
            keep(line);
        } else if (line.contains(QLatin1String("NETWORK"))) {
            if (t.size() < 2)
                continue;
            // Addresses are compared as text below, so the statement's spelling is first brought
            // into the printed form. A line whose address does not read is dropped.
            const QString canonical = bgpFileCanonicalNetwork(t.at(1));
            if (canonical.isEmpty())
                continue;
            if (router && root) {
                SHierarchy *target = router->hierarchy();
                // Moves a subnet or link into the router's hierarchy when its address text equals
                // the statement's. Without a target hierarchy nothing moves.
                auto adopt = [&](SAbstractComponent *element, const QString &text) {
                    if (!target || text != canonical)
                        return;
                    element->setHierarchy(target);
                    // The record follows the move only while it still holds the root's AS number;
                    // an address already recorded under another AS keeps its entry. A missing
                    // entry counts as 0.
                    if (m_memberHierarchy.value(text, 0) == root->asNumber())
                        m_memberHierarchy.insert(canonical, target->asNumber());
                };
                // The root's members are gathered into a list before the first move, because
                // adopt() changes hierarchies while the loop runs.
                QList<QPointer<SSubnet3D>> subnets;
                root->memberSubnets(subnets);
                for (const QPointer<SSubnet3D> &subnet : std::as_const(subnets))
                    if (subnet && subnet->subnetAddress())
                        adopt(subnet.data(), subnet->subnetAddress()->addressText());
                // A link whose other end lies in another AS stays where both
                // ends can see it: a save names every network a router is
                // attached to, so moving such a link would move it at every
                // reload.
                auto crossesSystems = [root, target](const SLink3D *link) {
                    // An end with no hierarchy, or one still in the root, does not count as
                    // another system. With the router in AS 100, a link to a node in AS 200 stays,
                    // while a link to a node in the root may move.
                    for (const SAbstractComponent *end : {link->source(), link->destination()}) {
                        const SHierarchy *h = end ? end->hierarchy() : nullptr;
                        if (h && h != root && h != target)
                            return true;
                    }
                    return false;
                };
                QList<QPointer<SLink3D>> links;
                root->memberLinks(links);
                for (const QPointer<SLink3D> &link : std::as_const(links))
                    if (link && link->linkAddress() && !crossesSystems(link.data()))
                        adopt(link.data(), link->linkAddress()->addressText());
            }
            // Done whether or not an element moved. It follows the ROUTER branch, which has
            // already included the networks that were excluded before.
            if (router)
                router->includeNetwork(canonical);
            keep(line);
        } else if (line.contains(QLatin1String("NEIGHBOR"))) {
            if (t.size() < 2)
                continue;
            const QString &address = t.at(1);
            // This block only checks the statement: it compares the AS number in t[3] with that of
            // the node owning the address and logs a difference. The neighbour is set up below in
            // either case.
            if (t.size() >= 4 && line.contains(QLatin1String("REMOTE-AS"))) try {
                bool ok = false;
                const int as = t.at(3).toInt(&ok);
                // The largest value stands for "no owner" and stays in place when the address has
                // neither a dot nor a colon.
                uint32_t owner = uint32_t(-1);
                bool ipv6 = false;
                if (address.contains(QLatin1Char('.'))) {
                    uint32_t value = 0;
                    IO_ParseIpv4Address(address.toLatin1().constData(), &value);
                    owner = AddressMap_GetNodeIdFromIpv4Address(&m_addressMap, value);
                } else if (address.contains(QLatin1Char(':'))) {
                    ipv6 = true;
                    const Ipv6Address bytes = IO_QStringToIpv6Address(address);
                    owner = AddressMap_GetNodeIdFromIpv6Address(&m_addressMap, bytes.data());
                }
                SAbstractComponent *node = owner != uint32_t(-1) && owner <= uint32_t(std::numeric_limits<int>::max())
                                               ? scenario->getNodeById(int(owner))
                                               : nullptr;
                if (ok && node && node->hierarchy() && node->hierarchy()->asNumber() != as)
                    bgpFileLog(QStringLiteral("Error: Incorrect autonomous system specified for interface '%1' in '%2'.%3"
                                              "Scenario configuration may generate incorrect results.")
                                   .arg(address, line, QString(ipv6 ? 28 : 1, QLatin1Char(' '))));
            } catch (const SFileIOException &) {
                // An address that does not read has no owner to check.
            }
            // BGP links have no interfaces, so the link ends are those of
            // the other links.
            SInterface *peerInterface = sideFileLinkEnd(address);
            auto *peer = peerInterface ? qobject_cast<SNode3D *>(peerInterface->node()) : nullptr;
            // Without a peer node neither a link nor an entry can be made. The line is still kept,
            // as its attributes may match an entry that another line makes.
            if (!peer) {
                keep(line);
                continue;
            }
            // A new link needs two different routers that isLinkedTo() does not already report as
            // linked; otherwise the line only updates or adds an entry below.
            if (router && peer != router && !router->isLinkedTo(peer)) {
                // The link makes no entries of its own: each router gets the
                // entry of its own NEIGHBOR line.
                auto *link = new SLink3D(router, peer, SComponentKind::BgpLink, false);
                auto *entry = new SBgpNeighbor;
                entry->setPeerId(peer->id());
                // Stored as written, not in canonical form: the kept lines are matched with this
                // text exactly.
                entry->setNeighbor(address);
                entry->setPeerElement(peer);
                router->addBgpNeighbor(entry);
                // Drawn where both routers are: their hierarchy when they
                // share one, else the root (the statements place routers,
                // never links, so the router's own entry says nothing).
                SHierarchy *shared = router->hierarchy();
                link->setHierarchy(shared && shared == peer->hierarchy() ? shared : root);
                // A BGP link has no interfaces, so no membership changes
                // with it; the load refreshes the views once at its end.
                scenario->addLink(link, true);
            } else if (router) {
                // Reached when the peer is already linked or is the router itself. An entry that
                // points at this peer takes the address over; only when there is none is a new one
                // added, so a repeated line makes no second entry.
                bool renamed = false;
                for (const QPointer<SBgpNeighbor> &entry : router->bgpNeighbors())
                    if (entry && entry->peerElement() == peer) {
                        entry->setNeighbor(address);
                        renamed = true;
                    }
                if (!renamed) {
                    auto *entry = new SBgpNeighbor;
                    entry->setPeerId(peer->id());
                    entry->setNeighbor(address);
                    entry->setPeerElement(peer);
                    router->addBgpNeighbor(entry);
                }
            }
            keep(line);
        } else if (line.contains(QLatin1String("REMOTE-AS"))) {
            if (t.size() < 2)
                continue;
            if (router) {
                // A REMOTE-AS line without NEIGHBOR names no node, so the entry carries the
                // router's own id and gets no peer element. The search by peer in the NEIGHBOR
                // branch therefore passes it over.
                auto *entry = new SBgpNeighbor;
                entry->setPeerId(router->id());
                entry->setNeighbor(t.at(1));
                router->addBgpNeighbor(entry);
            }
            keep(line);
        } else {
            QString key;
            QString value;
            if (t.isEmpty())
                continue;
            // The statement "NO SYNCHRONIZATION" is two words, so it is recognised by the first
            // and stored under the joined name, not as key "NO".
            if (t.at(0) == QLatin1String("NO")) {
                key = QStringLiteral("NO SYNCHRONIZATION");
                value = QStringLiteral("NO");
            } else if (t.at(0) == QLatin1String("NO-ADVERTISEMENT-FROM-IGP")
                       || t.at(0) == QLatin1String("NO-REDISTRIBUTION-TO-OSPF")) {
                // These statements are flags without a value, so their presence is stored as YES.
                key = t.at(0);
                value = QStringLiteral("YES");
            } else if (t.size() >= 2) {
                key = t.at(0);
                value = t.at(1);
            }
            // A single word that is not one of the flags above leaves the key empty and sets no
            // variable.
            if (router && !key.isEmpty())
                router->setVariable(new SModVariableEntry(key, value, 0));
            keep(line);
        }
    }
    if (!router)
        return;
    for (const QString &line : std::as_const(kept)) {
        const QStringList t = bgpFileTokens(line);
        for (const QPointer<SBgpNeighbor> &entry : router->bgpNeighbors()) {
            if (!entry || t.size() < 3 || t.at(1) != entry->neighbor())
                continue;
            if (t.size() >= 4)
                entry->addVariable(t.at(2), t.at(3), 0);
            // ROUTE-REFLECTOR-CLIENT normally stands as the third and last word, so the four-word
            // case above does not catch it and its value YES is supplied here.
            if (t.at(2).trimmed().compare(QLatin1String("ROUTE-REFLECTOR-CLIENT"), Qt::CaseInsensitive) == 0)
                entry->addVariable(QStringLiteral("ROUTE-REFLECTOR-CLIENT"), QStringLiteral("YES"), 0);
        }
    }
}

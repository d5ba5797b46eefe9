/*
 * Loads the settings of an IPNE text file, one keyword line at a time, into the fields of a
 * configuration object, and writes those fields back out as the same kind of text. After a
 * successful read, interfaces in the scenario whose names match virtual node addresses are flagged
 * as virtual nodes. Writing checks the values for white space first, because the reader splits
 * lines on it, then builds the whole text and commits it through a save file. Failures to open or
 * write are reported to the error log of the running application, if there is one.
 */
#include "ScenarioIO/SIpneConfiguration.h"

#include "Framework/BUFSaveFile.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

void ipneLog(const QString &text)
{
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        app->gui()->writeToErrorLog(text, false);
}

QString ipneSwitch(const char *keyword, bool on)
{
    return QLatin1String(keyword) + (on ? QLatin1String(" YES\n") : QLatin1String(" NO\n"));
}

// Tests with QChar::isSpace, so tabs and line breaks count as well as plain spaces. An empty text
// has no blank and gives false.
bool ipneHasBlank(const QString &text)
{
    for (QChar c : text)
        if (c.isSpace())
            return true;
    return false;
}

} // namespace

// With a null scenario m_scenario keeps its default, and markVirtualNodes returns early if that
// holds no scenario.
SIpneConfiguration::SIpneConfiguration(const QString &fileName, S3DVisualizerScenario *scenario)
    : m_fileName(fileName)
{
    if (scenario)
        m_scenario = scenario;
}

// Lists are appended to and not cleared first, so a second call on the same object would double
// the devices, addresses and virtual nodes. Switches and counts are overwritten instead, so the
// last line for a keyword wins. If the file cannot be opened, the fields stay as they were.
void SIpneConfiguration::readFile()
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ipneLog(QStringLiteral("ERROR: Not able to open ipne file"));
        return;
    }
    QTextStream in(&file);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A keyword without a value carries nothing to store, so a lone "DEVICE" line is passed
        // over.
        const QStringList t = line.split(blanks, Qt::SkipEmptyParts);
        if (t.size() < 2)
            continue;
        const QString &key = t.at(0);
        const QString &value = t.at(1);
        // Only the exact text NO turns a switch off; YES, and also a lower-case no, turn it on.
        const bool on = value != QLatin1String("NO");
        // The table holds pointers to members of this object, so it must not be made static: it
        // would keep pointing at the first object that was read.
        const struct
        {
            const char *keyword;
            bool *field;
        } switches[] = {{"NAT", &nat},
                        {"true-EMULATION", &trueEmulation},
                        {"MAC-SPOOFING", &macSpoofing},
                        {"PRINT-DEVICES", &printDevices},
                        {"EXPLICITLY-CALCULATE-CHECKSUM", &explicitChecksum},
                        {"ROUTE-UNKNOWN-PROTOCOLS", &routeUnknownProtocols},
                        {"OLSR-NET-DIRECTED-BROADCAST", &olsrDirectedBroadcast},
                        {"DEBUG", &debug},
                        {"PRINT-PACKET-LOG", &printPacketLog},
                        {"PRINT-STATISTICS", &printStatistics},
                        {"MULTICAST", &multicast},
                        {"OSPF", &ospf},
                        {"OLSR", &olsr},
                        {"RIP", &rip}};
        bool handled = false;
        for (const auto &s : switches) {
            if (key == QLatin1String(s.keyword)) {
                *s.field = on;
                handled = true;
                break;
            }
        }
        if (handled)
            continue;
        // Text that is not an integer counts as 0. A negative number is kept as read.
        auto count = [&value]() {
            bool ok = false;
            const int n = value.toInt(&ok);
            return ok ? n : 0;
        };
        if (key == QLatin1String("RECEIVE-DELAY")) {
            receiveDelay = value;
        } else if (key == QLatin1String("NUM-DEVICES")) {
            deviceCount = count();
        } else if (key == QLatin1String("NUM-VIRTUAL-NODES")) {
            virtualNodeCount = count();
        } else if (key == QLatin1String("NUM-OSPF-NODES")) {
            // The shared field keeps the count from whichever routing protocol comes last in the
            // file: NUM-OSPF-NODES 2 followed by NUM-RIP-NODES 3 leaves 3.
            lastRoutingNodeCount = ospfNodeCount = count();
        } else if (key == QLatin1String("NUM-OLSR-NODES")) {
            lastRoutingNodeCount = olsrNodeCount = count();
        } else if (key == QLatin1String("NUM-RIP-NODES")) {
            lastRoutingNodeCount = ripNodeCount = count();
        } else if (key == QLatin1String("DEVICE")) {
            devices.append(value);
        } else if (key == QLatin1String("OSPF-NODE-ADDRESS")) {
            ospfNodeAddresses.append(value);
        } else if (key == QLatin1String("OLSR-NODE-ADDRESS")) {
            olsrNodeAddresses.append(value);
        } else if (key == QLatin1String("RIP-NODE-ADDRESS")) {
            ripNodeAddresses.append(value);
        } else if (key == QLatin1String("VIRTUAL-NODE")) {
            SIpneVirtualNode node;
            // Pairs of keyword and value; a keyword without a value is left.
            for (int i = 1; i + 1 < t.size(); i += 2) {
                // Index 0 is the VIRTUAL-NODE keyword itself, so pairs start at 1. For
                // "VIRTUAL-NODE DEVICE eth0 MAC-ADDRESS" there are 4 parts: i = 1 stores eth0, and
                // i = 3 fails the test 4 < 4. An unknown keyword is skipped together with its
                // value.
                const QString &k = t.at(i);
                const QString &v = t.at(i + 1);
                if (k == QLatin1String("REAL-ADDRESS"))
                    node.realAddress = v;
                else if (k == QLatin1String("PROXY-ADDRESS"))
                    node.proxyAddress = v;
                else if (k == QLatin1String("DEVICE"))
                    node.device = v;
                else if (k == QLatin1String("MAC-ADDRESS"))
                    node.macAddress = v;
                else if (k == QLatin1String("MULTICAST-TRANSMIT-ADDRESS"))
                    node.multicastTransmitAddress = v;
                else if (k == QLatin1String("MULTICAST-RECEIVE-REAL-ADDRESS"))
                    node.multicastReceiveRealAddress = v;
            }
            virtualNodes.append(node);
        }
    }
    // This has to wait until all lines are read, since the choice of address depends on nat and
    // the NAT line may follow the VIRTUAL-NODE lines.
    markVirtualNodes();
}

// Flags are only ever set here, not cleared, so an interface marked earlier stays marked.
void SIpneConfiguration::markVirtualNodes()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    for (const SIpneVirtualNode &node : std::as_const(virtualNodes)) {
        // With NAT on, the proxy address is the one looked up in the scenario; otherwise it is the
        // real address. An address with no matching interface is ignored.
        const QString &address = nat ? node.proxyAddress : node.realAddress;
        if (address.isEmpty())
            continue;
        if (SInterface *interface = scenario->findLinkEndByName(address))
            interface->setVirtualNode(true);
    }
}

// The counts read from a file are not used: one that said NUM-DEVICES 3 but listed a single device
// is written with NUM-DEVICES 1.
QString SIpneConfiguration::fileText() const
{
    QString text;
    text += ipneSwitch("NAT", nat);
    text += ipneSwitch("true-EMULATION", trueEmulation);
    text += QStringLiteral("RECEIVE-DELAY ") + receiveDelay + QLatin1Char('\n');
    text += ipneSwitch("PRINT-DEVICES", printDevices);
    text += ipneSwitch("PRINT-PACKET-LOG", printPacketLog);
    text += ipneSwitch("DEBUG", debug);
    text += ipneSwitch("PRINT-STATISTICS", printStatistics);
    text += ipneSwitch("EXPLICITLY-CALCULATE-CHECKSUM", explicitChecksum);
    text += ipneSwitch("MAC-SPOOFING", macSpoofing);
    text += ipneSwitch("ROUTE-UNKNOWN-PROTOCOLS", routeUnknownProtocols);
    text += ipneSwitch("MULTICAST", multicast);
    // Counts follow the lists, so that a file always reads back whole.
    text += QStringLiteral("NUM-DEVICES %1\n").arg(devices.size());
    for (const QString &device : devices)
        text += QStringLiteral("DEVICE ") + device + QLatin1Char('\n');
    text += QStringLiteral("NUM-VIRTUAL-NODES %1\n").arg(virtualNodes.size());
    for (const SIpneVirtualNode &node : virtualNodes) {
        text += QStringLiteral("VIRTUAL-NODE ");
        const QPair<const char *, const QString *> fields[] = {
            {"REAL-ADDRESS", &node.realAddress},
            {"PROXY-ADDRESS", &node.proxyAddress},
            {"DEVICE", &node.device},
            {"MAC-ADDRESS", &node.macAddress},
            {"MULTICAST-TRANSMIT-ADDRESS", &node.multicastTransmitAddress},
            {"MULTICAST-RECEIVE-REAL-ADDRESS", &node.multicastReceiveRealAddress}};
        // An empty field must lose its keyword too, or the reader would take the next keyword as
        // its value and shift the pairs after it. The trailing blank is harmless because the
        // reader trims lines.
        for (const auto &f : fields)
            if (!f.second->isEmpty())
                text += QLatin1String(f.first) + QLatin1Char(' ') + *f.second + QLatin1Char(' ');
        text += QLatin1Char('\n');
    }
    // A protocol that is off writes no lines at all, so its addresses do not reach the file. OSPF
    // with two addresses gives "OSPF YES", "NUM-OSPF-NODES 2" and two OSPF-NODE-ADDRESS lines.
    auto routing = [&text](bool on, const char *name, const QStringList &addresses) {
        if (!on)
            return;
        text += QLatin1String(name) + QStringLiteral(" YES\n");
        text += QStringLiteral("NUM-%1-NODES %2\n").arg(QLatin1String(name)).arg(addresses.size());
        for (const QString &address : addresses)
            text += QStringLiteral("%1-NODE-ADDRESS %2\n").arg(QLatin1String(name), address);
    };
    routing(ospf, "OSPF", ospfNodeAddresses);
    routing(olsr, "OLSR", olsrNodeAddresses);
    routing(rip, "RIP", ripNodeAddresses);
    text += ipneSwitch("OLSR-NET-DIRECTED-BROADCAST", olsrDirectedBroadcast);
    return text;
}

// Returns the first value containing white space. An empty result can safely mean that none was
// found, since an offending value has at least one character. The values gathered must stay in
// step with what fileText writes, which is why addresses of disabled protocols are left out.
QString SIpneConfiguration::unwritableValue() const
{
    QStringList values{receiveDelay};
    values += devices;
    for (const SIpneVirtualNode &node : virtualNodes)
        values << node.realAddress << node.proxyAddress << node.device << node.macAddress
               << node.multicastTransmitAddress << node.multicastReceiveRealAddress;
    if (ospf)
        values += ospfNodeAddresses;
    if (olsr)
        values += olsrNodeAddresses;
    if (rip)
        values += ripNodeAddresses;
    for (const QString &value : std::as_const(values))
        if (ipneHasBlank(value))
            return value;
    return QString();
}

// The target is basePath plus the suffix, so "run/a" gives "run/a.ipne"; m_fileName only decides
// whether there is anything to write. Without a file name the call succeeds and writes nothing.
bool SIpneConfiguration::writeFile(const QString &basePath) const
{
    if (m_fileName.isEmpty())
        return true;
    // Checked before the file is opened, so a refused configuration leaves an existing file alone.
    const QString bad = unwritableValue();
    if (!bad.isEmpty()) {
        ipneLog(QStringLiteral("ERROR: IPNE value '%1' holds white space and cannot be written").arg(bad));
        return false;
    }
    const QString path = basePath + QStringLiteral(".ipne");
    BUFSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ipneLog(QStringLiteral("ERROR: Not able to write ipne file %1").arg(path));
        return false;
    }
    file.write(fileText().toUtf8());
    if (!file.commit()) {
        ipneLog(QStringLiteral("ERROR: Not able to write ipne file %1").arg(path));
        return false;
    }
    return true;
}

// The file name and scenario are left out, so equal settings from different files compare equal.
// Counts are compared as well as lists, so a differing NUM-DEVICES line is enough to make two
// configurations unequal. Through lastRoutingNodeCount the order of the routing sections can
// matter too: counts 2 and 3 leave 3 in one order and 2 in the other.
bool SIpneConfiguration::operator==(const SIpneConfiguration &o) const
{
    return nat == o.nat && trueEmulation == o.trueEmulation && receiveDelay == o.receiveDelay
           && printDevices == o.printDevices && deviceCount == o.deviceCount && devices == o.devices
           && virtualNodeCount == o.virtualNodeCount && virtualNodes == o.virtualNodes
           && explicitChecksum == o.explicitChecksum && olsrDirectedBroadcast == o.olsrDirectedBroadcast
           && routeUnknownProtocols == o.routeUnknownProtocols && debug == o.debug
           && printPacketLog == o.printPacketLog && printStatistics == o.printStatistics
           && multicast == o.multicast && macSpoofing == o.macSpoofing && ospf == o.ospf
           && ospfNodeCount == o.ospfNodeCount && ospfNodeAddresses == o.ospfNodeAddresses && olsr == o.olsr
           && olsrNodeCount == o.olsrNodeCount && olsrNodeAddresses == o.olsrNodeAddresses && rip == o.rip
           && ripNodeCount == o.ripNodeCount && ripNodeAddresses == o.ripNodeAddresses
           && lastRoutingNodeCount == o.lastRoutingNodeCount;
}

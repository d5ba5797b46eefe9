#pragma once

// The scenario of the whole-load benchmarks: subnets, links and switches, ten
// node-qualified keys per node, five interface-qualified keys per interface,
// network-qualified and scenario-wide lines and array elements.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace ParameterScenario {

inline QString benchLoadIpv4(int network, int host)
{
    return QStringLiteral("%1.%2.%3.%4").arg(10 + network / 65536).arg((network / 256) % 256).arg(network % 256).arg(host);
}

// Writes the scenario of `devices` devices into dir and returns its path.
inline QString benchLoadScenario(const QTemporaryDir &dir, int devices)
{
    QString text = QStringLiteral("VERSION 5.1\nEXPERIMENT-NAME bench\nSIMULATION-TIME 100S\n");
    // Subnets of 10 devices; every fifth subnet is wired.
    const int perSubnet = 10;
    const int subnets = devices / perSubnet;
    QStringList interfaces;
    for (int s = 0; s < subnets; ++s) {
        const int first = s * perSubnet + 1;
        text += QStringLiteral("SUBNET N8-%1 { %2 thru %3 }\n").arg(benchLoadIpv4(s, 0)).arg(first).arg(first + perSubnet - 1);
        if (s % 5 == 0)
            text += QStringLiteral("[N8-%1] MAC-PROTOCOL MAC802.3\n").arg(benchLoadIpv4(s, 0));
        text += QStringLiteral("[N8-%1] LINK-BANDWIDTH 100000000\n").arg(benchLoadIpv4(s, 0));
        for (int h = 1; h <= perSubnet; ++h)
            interfaces << benchLoadIpv4(s, h);
    }
    // A chain of point-to-point links between neighbouring subnets.
    for (int l = 0; l + 1 < subnets; ++l) {
        const int net = subnets + l;
        text += QStringLiteral("LINK N2-%1 { %2, %3 }\n").arg(benchLoadIpv4(net, 0)).arg(l * perSubnet + 1).arg(
            (l + 1) * perSubnet + 1);
        interfaces << benchLoadIpv4(net, 1) << benchLoadIpv4(net, 2);
        text += QStringLiteral("[N2-%1] LINK-PROPAGATION-DELAY 2MS\n").arg(benchLoadIpv4(net, 0));
    }
    // One switch per hundred devices.
    for (int sw = 0; sw < devices / 100; ++sw)
        text += QStringLiteral("[%1] SWITCH YES\n").arg(devices + 1 + sw);
    // Ten node-qualified keys per node.
    const char *nodeKeys[] = {"HOSTNAME", "ROUTING-PROTOCOL", "MOBILITY", "MAC-PROTOCOL", "PHY-MODEL",
                              "PHY-TX-POWER", "ANTENNA-HEIGHT", "NETWORK-PROTOCOL", "IP-QUEUE-SCHEDULER",
                              "PARTITION"};
    const char *nodeValues[] = {"h", "OSPFv2", "RANDOM-WAYPOINT", "MACDOT11", "PHY802.11b", "20", "2.5", "IP",
                                "STRICT-PRIORITY", "1"};
    for (int n = 1; n <= devices; ++n)
        for (int k = 0; k < 10; ++k)
            text += QStringLiteral("[%1] %2 %3\n").arg(n).arg(QLatin1String(nodeKeys[k]), QLatin1String(nodeValues[k]));
    // Five interface-qualified keys per interface.
    const char *interfaceKeys[] = {"MAC-PROTOCOL", "PHY-MODEL", "ROUTING-PROTOCOL", "IP-QUEUE-SCHEDULER",
                                   "QUEUE-WEIGHT"};
    const char *interfaceValues[] = {"MACDOT11", "PHY802.11a", "BELLMANFORD", "WEIGHTED-FAIR", "0.25"};
    for (const QString &address : std::as_const(interfaces))
        for (int k = 0; k < 5; ++k)
            text += QStringLiteral("[%1] %2 %3\n").arg(address, QLatin1String(interfaceKeys[k]),
                                                         QLatin1String(interfaceValues[k]));
    // Scenario-wide lines and array elements.
    text += QStringLiteral("ROUTING-PROTOCOL BELLMANFORD\nMAC-PROTOCOL MACDOT11\n"
                           "PROPAGATION-CHANNEL-FREQUENCY[0] 2400000000\nPROPAGATION-CHANNEL-FREQUENCY[1] 2500000000\n"
                           "PHY-LISTENING-CHANNEL-MASK 11\n");
    const QString path = dir.filePath(QStringLiteral("bench%1.config").arg(devices));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text))
        file.write(text.toLatin1());
    return path;
}

} // namespace ParameterScenario

#pragma once

// Scenario texts of a given device count for the loader benchmarks: wireless
// subnets of 50, wired subnets of 20 with a switch each (and its port map
// and VLAN lines), point-to-point and ATM links and satellite subnets.

#include <QString>
#include <QStringList>

#include <algorithm>

namespace ScenarioGenerator {

inline QString networkText(int network, int host)
{
    return QStringLiteral("%1.%2.%3.%4").arg(10 + network / 65536).arg((network / 256) % 256).arg(network % 256).arg(host);
}

// The text of a scenario of about `devices` devices.
inline QString topology(int devices)
{
    QString text = QStringLiteral("VERSION 5.1\nEXPERIMENT-NAME topology\nSIMULATION-TIME 100S\n"
                                  "MAC-PROTOCOL MACDOT11\n");
    int next = 1;
    int network = 0;
    QStringList switchLines;
    QStringList firstOfSubnet;
    while (next <= devices) {
        const int kind = network % 4;
        if (kind == 1) {
            // A wired subnet of 19 devices and its switch.
            const int sw = next + 19;
            text += QStringLiteral("SUBNET N8-%1 { %2 thru %3 }\n").arg(networkText(network, 0)).arg(next).arg(sw);
            text += QStringLiteral("[N8-%1] MAC-PROTOCOL MAC802.3\n").arg(networkText(network, 0));
            switchLines << QStringLiteral("[%1] SWITCH YES").arg(sw)
                        << QStringLiteral("[%1] SWITCH-PORT-MAP[1] %2").arg(sw).arg(networkText(network, 20))
                        << QStringLiteral("[%1] SWITCH-VLAN-MEMBER-SET[1] {1}").arg(sw)
                        << QStringLiteral("[%1] SWITCH-VLAN-UNTAGGED-MEMBER-SET[1] {1}").arg(sw);
            firstOfSubnet << QString::number(next);
            next += 20;
        } else if (kind == 3 && next + 10 <= devices) {
            // A satellite subnet of ten devices; its satellite follows them.
            text += QStringLiteral("SUBNET N8-%1 { %2 thru %3 }\n").arg(networkText(network, 0)).arg(next).arg(next + 9);
            text += QStringLiteral("[N8-%1] MAC-PROTOCOL SATCOM\n").arg(networkText(network, 0));
            text += QStringLiteral("[N8-%1] SATCOM-SATELLITE-NODE %2\n").arg(networkText(network, 0)).arg(next + 10);
            text += QStringLiteral("[%1] SATELLITE-NAME sat%1\n").arg(next + 10);
            next += 11;
        } else {
            const int last = std::min(devices, next + 49);
            text += QStringLiteral("SUBNET N8-%1 { %2 thru %3 }\n").arg(networkText(network, 0)).arg(next).arg(last);
            firstOfSubnet << QString::number(next);
            next = last + 1;
        }
        ++network;
    }
    // Point-to-point links between the first devices of neighbouring subnets.
    for (qsizetype i = 0; i + 1 < firstOfSubnet.size(); ++i)
        text += QStringLiteral("LINK N2-%1 { %2, %3 }\n")
                    .arg(networkText(network++, 0), firstOfSubnet.at(i), firstOfSubnet.at(i + 1));
    // ATM links between pairs of ATM devices numbered after the devices.
    for (int a = 0; a < devices / 100; ++a) {
        const int first = devices + 1000 + 2 * a;
        text += QStringLiteral("[%1 thru %2] ATM-NODE YES\n").arg(first).arg(first + 1);
        text += QStringLiteral("ATM-LINK ICD-1.AID-%1.PTP-1 { %2, %3 }\n").arg(a).arg(first).arg(first + 1);
    }
    text += switchLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return text;
}

// One subnet of `members` devices.
inline QString bigSubnet(int members)
{
    int hostBits = 1;
    while ((1 << hostBits) < members + 2)
        ++hostBits;
    return QStringLiteral("VERSION 5.1\nSUBNET N%1-10.0.0.0 { 1 thru %2 }\n").arg(hostBits).arg(members);
}

} // namespace ScenarioGenerator

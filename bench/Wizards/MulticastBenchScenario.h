/*
 * Builds one scenario in the shared visualizer application, makes it current, fills it with linked
 * nodes and gives it a multicast editor, all in the constructor. The node ids gathered on the way
 * are what rows() deals out to the memberships it makes. The destructor takes the scenario out of
 * the application again, so the application must outlive the object.
 */
#pragma once

// A scenario for the multicast editor benchmarks: nodes on an IPv4 ladder
// (each node linked to the next two, so most have four interfaces) and one
// editor on it.

#include "BenchApplication.h"

#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SMulticast.h"

struct MulticastBenchScenario
{
    S3DVisualizerScenario *scenario = new S3DVisualizerScenario;
    SMulticast *editor = nullptr;
    QStringList ids;

    explicit MulticastBenchScenario(int nodes)
    {
        SVisualizerApp *app = SVisualizerApp::instance();
        app->gui()->setBatchMode(true);
        app->addScenario(scenario);
        app->setCurrentIndex(app->indexOfScenario(scenario));
        scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
        QList<SNode3D *> all;
        for (int i = 0; i < nodes; ++i) {
            auto *node = new SNode3D(0, scenario->rootHierarchy());
            scenario->addNode(node);
            all.append(node);
            ids.append(QString::number(node->id()));
            // Links only reach back to nodes already in the list: node 0 gets none, node 1 one,
            // and each later node two. Four nodes give 0 + 1 + 2 + 2 = 5 links.
            for (int back : {1, 2}) {
                if (i - back < 0)
                    continue;
                auto *link = new SLink3D(all.at(i - back), node, SComponentKind::Link);
                scenario->subnetAddressManager()->assignLinkAddress(link);
                scenario->addLink(link);
            }
        }
        editor = new SMulticast;
        scenario->setMulticastEditor(editor);
    }
    ~MulticastBenchScenario() { SVisualizerApp::instance()->removeScenario(scenario); }

    // A group of rows for node ids in turn, intervals that never overlap.
    QList<SMulticastMembership> rows(int count) const
    {
        // Row k runs from 10k to 10k + 5, so rows 0 and 1 cover 0 to 5 and 10 to 15. The ids wrap:
        // with three nodes, row 4 uses ids.at(1). A count above zero needs at least one node, or
        // the modulo divides by zero.
        QList<SMulticastMembership> list;
        for (int k = 0; k < count; ++k)
            list.append(SMulticastMembership(k * 10, k * 10 + 5, ids.at(k % ids.size()), QStringLiteral("All Interfaces"),
                                             QStringLiteral("seconds"), QStringLiteral("seconds"),
                                             QStringLiteral("2"), QStringLiteral("Select Filter Mode"), QString()));
        return list;
    }
};

#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class S3DVisualizerScenario;

// One virtual node of the IPNE emulation.
struct SIpneVirtualNode
{
    QString realAddress;
    QString proxyAddress;
    QString device;
    QString macAddress;
    QString multicastTransmitAddress;
    QString multicastReceiveRealAddress;

    bool operator==(const SIpneVirtualNode &other) const = default;
};

// The scenario's IPNE emulation settings: read from the ".ipne" file the
// scenario names, written back by the scenario writer.
class SIpneConfiguration
{
public:
    SIpneConfiguration(const QString &fileName, S3DVisualizerScenario *scenario);

    // Reads the file named at construction, then marks the virtual nodes.
    void readFile();
    // Flags the link-end interfaces of the virtual nodes (by proxy address
    // under NAT, else by real address).
    void markVirtualNodes();
    // Writes basePath + ".ipne" in full, replacing the old file only when the
    // whole text was written; false (with a message in the error log) when
    // it could not be, or when a text holds white space that would not read
    // back. Nothing is written, and true returned, without a file name.
    bool writeFile(const QString &basePath) const;
    // The file text the writer produces.
    QString fileText() const;
    // The first value that would not read back (holds white space), empty
    // when every value is fine.
    QString unwritableValue() const;

    bool operator==(const SIpneConfiguration &other) const;

    QString fileName() const { return m_fileName; }
    S3DVisualizerScenario *scenario() const { return m_scenario.data(); }

    bool nat = false;
    bool trueEmulation = false;
    QString receiveDelay;
    bool printDevices = false;
    int deviceCount = 0;
    QStringList devices;
    int virtualNodeCount = 0;
    QList<SIpneVirtualNode> virtualNodes;
    bool explicitChecksum = false;
    bool olsrDirectedBroadcast = false;
    bool routeUnknownProtocols = false;
    bool debug = false;
    bool printPacketLog = false;
    bool printStatistics = false;
    bool multicast = false;
    bool macSpoofing = false;
    bool ospf = false;
    int ospfNodeCount = 0;
    QStringList ospfNodeAddresses;
    bool olsr = false;
    int olsrNodeCount = 0;
    QStringList olsrNodeAddresses;
    bool rip = false;
    int ripNodeCount = 0;
    QStringList ripNodeAddresses;
    int lastRoutingNodeCount = 0;

private:
    QString m_fileName;
    QPointer<S3DVisualizerScenario> m_scenario;
};

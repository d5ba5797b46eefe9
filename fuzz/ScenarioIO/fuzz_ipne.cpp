// Any bytes as an ".ipne" file: read; a holder whose values hold no white
// space writes a file that reads back to the same holder.

#include "fuzz_side_scenario.h"

#include "ScenarioIO/SIpneConfiguration.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzside::application();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.ipne"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    SIpneConfiguration holder(path, nullptr);
    holder.readFile();
    if (!holder.unwritableValue().isEmpty())
        return 0;
    // Counts follow the lists when written; compare on that footing.
    holder.deviceCount = int(holder.devices.size());
    holder.virtualNodeCount = int(holder.virtualNodes.size());
    holder.ospfNodeCount = holder.ospf ? int(holder.ospfNodeAddresses.size()) : 0;
    holder.olsrNodeCount = holder.olsr ? int(holder.olsrNodeAddresses.size()) : 0;
    holder.ripNodeCount = holder.rip ? int(holder.ripNodeAddresses.size()) : 0;
    if (!holder.ospf)
        holder.ospfNodeAddresses.clear();
    if (!holder.olsr)
        holder.olsrNodeAddresses.clear();
    if (!holder.rip)
        holder.ripNodeAddresses.clear();
    QList<SIpneVirtualNode> kept;
    for (const SIpneVirtualNode &node : std::as_const(holder.virtualNodes))
        if (!(node == SIpneVirtualNode()))
            kept.append(node);
    if (kept.size() != holder.virtualNodes.size())
        return 0; // an all-empty virtual node does not read back
    const QString base = dir.filePath(QStringLiteral("out"));
    if (!holder.writeFile(base))
        return 0;
    SIpneConfiguration again(base + QStringLiteral(".ipne"), nullptr);
    again.readFile();
    again.lastRoutingNodeCount = holder.lastRoutingNodeCount;
    if (again.fileText() != holder.fileText())
        std::abort();
    return 0;
}

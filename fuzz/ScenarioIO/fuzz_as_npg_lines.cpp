// Any bytes as AS-NUMBER and NPG lines of a fixed small scenario: every
// line is kept for the AS pass, and the whole text is the configuration
// file that the NPG pass re-reads (batch mode: no box).

#include "fuzz_side_scenario.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Elements/SSubnet3D.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzside::Scenario s;
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    auto *subnet = new SSubnet3D(SComponentKind(6), 0, s.scenario->rootHierarchy());
    s.scenario->subnetAddressManager()->assignPointAddress(subnet);
    s.scenario->addSubnet(subnet);
    subnet->addVariable(QStringLiteral("MAC-PROTOCOL"), QStringLiteral("MAC-LINK-16"), 0);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("AS-NUMBER")))
            s.loader->asNumberLines().append(line);
    s.write("s.config", data, size);
    try {
        s.loader->parseAsNumberStatements();
        s.loader->parseLink16Npg();
    } catch (const SFileIOException &) {
    }
    return 0;
}

// Any bytes as a ".member" file, read by the multicast editor over a fixed
// small scenario in batch mode (refusals go to the error log, no box).

#include "fuzz_side_scenario.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SMulticast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzside::Scenario s;
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    s.scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
    const QString path = s.write("f.member", data, size);
    SMulticast editor;
    editor.setScenario(s.scenario);
    editor.readMemberFile(path);
    return 0;
}

// Keyword values through the device kinds' parameter operations.

#include "fuzz_element_values.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SATM.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Elements/SSwitch3D.h"

#include <QCoreApplication>

// Four device kinds take every pair in turn, so values from earlier lines are still set when later
// ones arrive. The plain device is then asked for its advertised networks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Qt refers to argc and argv as long as the application lives, so they are static like it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    SNode3D device;
    SSwitch3D sw;
    SATM atm;
    SSatellite satellite;
    for (const auto &pair : fuzzElementPairs(data, size)) {
        // The casts give the braced list a single pointer type, without which it could not be
        // deduced.
        for (SNode3D *element : {&device, static_cast<SNode3D *>(&sw), static_cast<SNode3D *>(&atm),
                                 static_cast<SNode3D *>(&satellite)})
            element->setVariable(new SModVariableEntry(pair.first, pair.second, 0));
    }
    QStringList advertised;
    device.advertisedNetworks(advertised);
    return 0;
}

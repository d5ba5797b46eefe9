// Hierarchy parameters through validation and application.

#include "fuzz_element_values.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QCoreApplication>

// Offers each pair from fuzzElementPairs to a fresh SHierarchy and stores only those
// validateVariable accepts. moveBy then runs on whatever state they left. Nothing is compared, so
// a fault shows only as a crash, hang or sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    SHierarchy root(-1, nullptr);
    for (const auto &pair : fuzzElementPairs(data, size)) {
        if (root.validateVariable(pair.first, pair.second, 0))
            root.setVariable(new SModVariableEntry(pair.first, pair.second, 0));
    }
    root.moveBy(1, 1, 0);
    return 0;
}

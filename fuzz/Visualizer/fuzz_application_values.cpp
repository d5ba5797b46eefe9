// START-TIME, CALL-DURATION and LIST-OF-SERVERS values of applications.

#include "fuzz_element_values.h"

#include "PropertyDialog/SModVariableEntry.h"
#include "Visualizer/SApplicationLink.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    SApplicationLink ale(nullptr, nullptr, QStringLiteral("Traffic"));
    ale.setPropertyType(QStringLiteral("ALE"));
    SApplicationLink server(nullptr, nullptr, QStringLiteral("Traffic"));
    server.setPropertyType(QStringLiteral("HTTPD-SINGLEHOST"));
    for (const auto &pair : fuzzElementPairs(data, size)) {
        ale.setVariable(new SModVariableEntry(pair.first, pair.second, 0));
        server.setVariable(new SModVariableEntry(pair.first, pair.second, 0));
    }
    (void)ale.startTimeText();
    (void)ale.endTimeText();
    return 0;
}

// START-TIME, CALL-DURATION and LIST-OF-SERVERS values of applications.

#include "fuzz_element_values.h"

#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SApplicationLink.h"

#include <QCoreApplication>

// Two applications, set to the property types ALE and HTTPD-SINGLEHOST, take the same name and
// value pairs from the input. The first is then asked for its start and end time texts; the second
// only has its variables set.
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
    bool endTimeGiven = false;
    for (const auto &pair : fuzzElementPairs(data, size)) {
        // Stays true once one pair is named END-TIME in any letter case: a given value may be any
        // text, so "inf" or "nan" in the result then proves nothing.
        endTimeGiven = endTimeGiven || pair.first.compare(QLatin1String("END-TIME"), Qt::CaseInsensitive) == 0;
        ale.setVariable(new SModVariableEntry(pair.first, pair.second, 0));
        server.setVariable(new SModVariableEntry(pair.first, pair.second, 0));
    }
    (void)ale.startTimeText();
    // An END-TIME worked out from START-TIME and CALL-DURATION is a number.
    const QString end = ale.endTimeText().toLower();
    // The text was lowered first, so "NaN" and "-Inf" are caught as well.
    if (!endTimeGiven && (end.startsWith(QLatin1String("inf")) || end.startsWith(QLatin1String("-inf"))
                          || end.startsWith(QLatin1String("nan"))))
        __builtin_trap();
    return 0;
}

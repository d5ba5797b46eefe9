// Any address text through the writer's address classification and the
// qualifier cleaning of grouped interface lines.
#include "ConfigFileParser/ConfigLog.h"
#include "ScenarioIO/SFileOutputHandler.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    (void)app;
    // Invalid UTF-8 becomes replacement characters, so any input gives a usable string.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const int kind = SFileOutputHandler::addressKind(text);
    // Just the five results from -1 to 3 are accepted.
    if (kind < -1 || kind > 3)
        std::abort();
    SFileOutputHandler writer(QStringLiteral("/nonexistent/demo.config"), QString(), nullptr);
    SFileOutputHandler::LineGroups groups;
    // The text also appears with a trailing and a leading comma: "a" gives "a", "a, " and ",a", so
    // the cleaning meets empty list items.
    groups[QStringLiteral("MAC-PROTOCOL MACDOT11")] = {text, text + QStringLiteral(", "), QStringLiteral(",") + text};
    QString out;
    QTextStream stream(&out);
    // The output is not compared with anything; these two calls fail only by crashing or hanging.
    writer.writeInterfaceLineGroup(groups, stream);
    writer.registerAddressLines(groups);
    return 0;
}

// The resource locator on arbitrary names (NUL, "..", very long): always an
// answer, after a bounded number of file system probes.
#include "Visualizer/App/SResourceLocator.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    int probes = 0;
    SResourceLocator locator;
    locator.setExistsFunction([&probes](const QString &path) {
        ++probes;
        return path.endsWith(QLatin1String(".prt")) && path.contains(QLatin1String("protocol_models"));
    });
    const QString first = locator.locate(name, QStringLiteral("/kelio"), QStringLiteral("/scenarios/a"));
    if (probes > 14)
        std::abort();
    probes = 0;
    if (locator.locate(name, QStringLiteral("/kelio"), QStringLiteral("/scenarios/a")) != first || probes != 0)
        std::abort();
    return 0;
}

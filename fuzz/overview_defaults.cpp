// Fuzzed catalogue bytes for the modified-parameters overview: the input is
// split into master.xml, a protocol model and a component file, beside a
// well-formed file of their folder. Nothing may crash, hang or overrun, a
// malformed file adds nothing and the well-formed one still counts.
#include "PropertyDialog/Dialog/SScenarioOverview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdlib>

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

const char kSentinel[] = "<r><variable key=\"OVERVIEW-SENTINEL\" name=\"Sentinel\" default=\"s\"/></r>";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_overview_defaults";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    Q_UNUSED(app)

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\0');
    QTemporaryDir dir;
    const QString settings = dir.path() + QStringLiteral("/gui/settings");
    QDir().mkpath(settings + QStringLiteral("/protocol_models"));
    QDir().mkpath(settings + QStringLiteral("/components"));
    writeFile(settings + QStringLiteral("/master.xml"), parts.value(0));
    writeFile(settings + QStringLiteral("/protocol_models/a.prt"), parts.value(1));
    writeFile(settings + QStringLiteral("/components/a.cmp"), parts.value(2));
    // Read last of all: whatever the fuzzed files hold, its key is there.
    writeFile(settings + QStringLiteral("/protocol_models/z.prt"), kSentinel);

    const SScenarioOverview::Defaults defaults = SScenarioOverview::readCatalogueDefaults(dir.path());
    if (defaults.value(QStringLiteral("OVERVIEW-SENTINEL")).name != QLatin1String("Sentinel"))
        std::abort();

    // Every key read comes from a file that parses on its own.
    SScenarioOverview::Defaults clean;
    for (int i = 0; i < 3; ++i) {
        QXmlStreamReader reader(parts.value(i));
        SScenarioOverview::readDefaults(reader, clean);
    }
    QXmlStreamReader sentinel{QByteArray(kSentinel)};
    SScenarioOverview::readDefaults(sentinel, clean);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        if (!clean.contains(it.key()))
            std::abort();
    return 0;
}

// tracegen: writes a ".trace" file for tests, benchmarks and fuzz seeds.
//   tracegen <file> [count=N] [seed=N] [crlf] [noqueue] [multiline]
//            [fragments=N] [nocontrol] [gap=BYTES]
//            [broken=header:N|action:N|queue:N|unclosed|norecords|notxml]
//   tracegen --help
#include "TraceWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

const char kUsage[] = "usage: tracegen <file> [count=N] [seed=N] [crlf] [noqueue] [multiline] "
                      "[fragments=N] [nocontrol] [gap=BYTES] [broken=KIND[:N]]\n"
                      "       tracegen --help\n";

bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    for (const QString &arg : args) {
        if (isHelp(arg)) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // No option is spelled with a leading dash: such an argument is a
    // mistaken switch, never the name of the file to write.
    for (const QString &arg : args) {
        if (arg.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "tracegen: unknown option %s\n%s", qPrintable(arg), kUsage);
            return 2;
        }
    }
    TraceGenOptions options;
    for (const QString &arg : args.mid(1)) {
        if (!TraceWriter::parseOption(arg, options)) {
            std::fprintf(stderr, "tracegen: bad option %s\n%s", qPrintable(arg), kUsage);
            return 2;
        }
    }
    QString error;
    if (!TraceWriter::write(args.first(), options, &error)) {
        std::fprintf(stderr, "tracegen: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

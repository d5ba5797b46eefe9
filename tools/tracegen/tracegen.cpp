// tracegen: writes a ".trace" file for tests, benchmarks and fuzz seeds.
//   tracegen <file> [count=N] [seed=N] [crlf] [noqueue] [multiline]
//            [fragments=N] [nocontrol] [gap=BYTES]
//            [broken=header:N|action:N|queue:N|unclosed|norecords|notxml]
#include "TraceWriter.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: tracegen <file> [count=N] [seed=N] [crlf] [noqueue] [multiline] "
                             "[fragments=N] [nocontrol] [gap=BYTES] [broken=KIND[:N]]\n");
        return 2;
    }
    TraceGenOptions options;
    for (const QString &arg : args.mid(1)) {
        if (!TraceWriter::parseOption(arg, options)) {
            std::fprintf(stderr, "tracegen: bad option %s\n", qPrintable(arg));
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

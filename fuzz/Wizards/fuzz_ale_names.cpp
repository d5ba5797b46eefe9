// Any text as an ALE network name: refused, or a name that an "ALENET" line
// gives back (the loader takes the trimmed text before the first "{").
#include "Wizards/SAleWizard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!SAleWizard::nameProblem(text).isEmpty())
        return 0;
    const QString name = text.trimmed();
    const QString line = QStringLiteral("ALENET ") + name + QStringLiteral(" {1,2}");
    // What the reader sees: one line, its value after the keyword.
    if (line.contains(u'\n') || line.contains(u'\r') || line.contains(u'#'))
        std::abort();
    const QString value = line.mid(7);
    if (value.left(value.indexOf(u'{')).trimmed() != name)
        std::abort();
    return 0;
}

// Any text as a GSM channel range: refused, or stored as "a-b" that passes
// again as itself.
#include "Wizards/SGSMChannelRangeWizard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString stored;
    if (!SGSMChannelRangeWizard::rangeProblem(text, &stored).isEmpty())
        return 0;
    QString again;
    if (!SGSMChannelRangeWizard::rangeProblem(stored, &again).isEmpty() || again != stored)
        std::abort();
    return 0;
}

// Any text as a live or a recorded animation record, the tokenizer and the
// effect reader: no crash, hang or overrun.

#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"

#include <QCoreApplication>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static auto processor = [] {
        auto p = std::make_unique<SEventProcessor>(nullptr, nullptr);
        p->linkState()->syncNodes({1, 2, 3});
        p->linkState()->setAnimationSpeedRatio(0.5);
        return p;
    }();
    const QString line = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    delete processor->eventGenerator()->createEvent(line, true);
    delete processor->eventGenerator()->createEvent(line, false);
    splitQuotedTokens(line);
    const SAnimationEvent e(line, 0);
    e.field(-3);
    e.longField(7);
    processor->linkState()->takePendingMoves();
    return 0;
}

/*
 * Holds the process-wide pointer to the consumer that receives the parse log. The pointer does not
 * own its target and is null until setCurrent is called.
 */
#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"

namespace {
SDataInstanceLogConsumer *s_logConsumerCurrent = nullptr;
}

SDataInstanceLogConsumer::~SDataInstanceLogConsumer()
{
    // A destroyed consumer must never be written to.
    if (s_logConsumerCurrent == this)
        s_logConsumerCurrent = nullptr;
}

SDataInstanceLogConsumer *SDataInstanceLogConsumer::current()
{
    return s_logConsumerCurrent;
}

void SDataInstanceLogConsumer::setCurrent(SDataInstanceLogConsumer *consumer)
{
    s_logConsumerCurrent = consumer;
}

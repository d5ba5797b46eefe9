#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"

namespace {
SDataInstanceLogConsumer *s_current = nullptr;
}

SDataInstanceLogConsumer::~SDataInstanceLogConsumer()
{
    // A destroyed consumer must never be written to.
    if (s_current == this)
        s_current = nullptr;
}

SDataInstanceLogConsumer *SDataInstanceLogConsumer::current()
{
    return s_current;
}

void SDataInstanceLogConsumer::setCurrent(SDataInstanceLogConsumer *consumer)
{
    s_current = consumer;
}

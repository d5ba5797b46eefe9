/*
 * Holds the load's abort flag and builds icon paths; with KELIO_HOME unset or empty, a path starts
 * at /gui/icons.
 */
#include "PacketTracer/Readers/STraceGlobals.h"

#include <QByteArray>

namespace {
bool s_traceLoadAborted = false;
}

QString tracerResourcePath(const QString &fileName)
{
    static const QString home = qEnvironmentVariable("KELIO_HOME");
    return home + QStringLiteral("/gui/icons/PacketTracer/") + fileName;
}

bool STraceLoad::isAborted()
{
    return s_traceLoadAborted;
}

void STraceLoad::setAborted(bool aborted)
{
    s_traceLoadAborted = aborted;
}

#include "PacketTracer/Readers/STraceGlobals.h"

#include <QByteArray>

namespace {
bool s_aborted = false;
}

QString tracerResourcePath(const QString &fileName)
{
    static const QString home = qEnvironmentVariable("KELIO_HOME");
    return home + QStringLiteral("/gui/icons/PacketTracer/") + fileName;
}

bool STraceLoad::isAborted()
{
    return s_aborted;
}

void STraceLoad::setAborted(bool aborted)
{
    s_aborted = aborted;
}

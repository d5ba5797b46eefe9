#pragma once

#include <QString>

// The packet tracer's resource folder below the installation:
// KELIO_HOME + "/gui/icons/PacketTracer/" + fileName. KELIO_HOME is read
// from the environment once per process.
QString tracerResourcePath(const QString &fileName);

// The process-wide flag of a cancelled trace file load. Line indexing, the
// element pass and record decoding test it between steps.
namespace STraceLoad {
bool isAborted();
void setAborted(bool aborted);
}

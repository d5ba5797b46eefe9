#pragma once

#include <QString>

#include <functional>

// Where the parsing core's messages go. A sink installed with setSink takes
// them first (a caller that wants them for itself, or silences them for a
// while); otherwise the default sink, which the visualizer points at its error
// log while it runs; without either they are printed on the standard error
// stream, so a command-line run and the tests still see them.
namespace ConfigLog {

// text, error flag (true: error, false: warning)
using Sink = std::function<void(const QString &, bool)>;

// Logs one message with its error flag.
void write(const QString &text, bool isError);
inline void error(const QString &text) { write(text, true); }
inline void warning(const QString &text) { write(text, false); }

// Installs a sink (an empty one restores the default) and returns the one it
// replaces.
Sink setSink(Sink sink);

// Installs where messages go while no sink is installed (an empty one means
// standard error) and returns the one it replaces. Kept apart from setSink so
// that a caller's own sink, installed before or after, is never displaced.
Sink setDefaultSink(Sink sink);

// The file and physical line the keyword reader is at; empty and 0 outside a
// read. The reporting hook names them.
void setReadPosition(const QString &file, int line);
void setReadLine(int line);
QString currentFile();
int currentLine();

// Starts and ends a scope in which the reporting hook logs each distinct
// message once (one keyword-file read).
void beginReportScope();
void endReportScope();

// Lets pending GUI events run, at most every few tens of milliseconds, so a
// long read keeps the window alive without paying for it on every line.
void processPendingEvents();

} // namespace ConfigLog

// The reporting hook for syntax problems of keyword lines and qualifiers: a
// warning naming the message, the file and the line being read.
void IO_ReportConfigurationError(const char *message, const char *line);

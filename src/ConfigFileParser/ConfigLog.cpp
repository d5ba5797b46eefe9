/*
 * Passes a message to the installed sink, else to the default sink, else to standard error, and
 * turns a parser complaint into a warning that names the file and line being read. The read
 * position and report scope set beforehand decide what IO_ReportConfigurationError adds to its
 * text and whether it logs a repeat. The mutex covers the two sinks only, not the position, the
 * scope depth or the set of reported messages.
 */
#include "ConfigFileParser/ConfigLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <cstdio>
#include <mutex>

namespace {

ConfigLog::Sink &sink()
{
    static ConfigLog::Sink s;
    return s;
}

ConfigLog::Sink &defaultSink()
{
    static ConfigLog::Sink s;
    return s;
}

std::mutex &sinkMutex()
{
    static std::mutex m;
    return m;
}

struct ReadPosition
{
    QString file;
    int line = 0;
};

ReadPosition &position()
{
    static ReadPosition p;
    return p;
}

// Nested scopes (an INCLUDEd file) share the outer scope's set.
int s_scopeDepth = 0;
QSet<QString> &reported()
{
    static QSet<QString> r;
    return r;
}

} // namespace

void ConfigLog::write(const QString &text, bool isError)
{
    // A message from another thread must not meet a sink being replaced; the
    // sink is called outside the lock, so it may log again itself.
    Sink target;
    {
        const std::lock_guard<std::mutex> lock(sinkMutex());
        target = sink() ? sink() : defaultSink();
    }
    if (target) {
        target(text, isError);
        return;
    }
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

ConfigLog::Sink ConfigLog::setSink(Sink s)
{
    const std::lock_guard<std::mutex> lock(sinkMutex());
    // Moving from a std::function leaves it in an unspecified state, so the assignment after this
    // is needed even when s is empty.
    Sink old = std::move(sink());
    sink() = std::move(s);
    return old;
}

ConfigLog::Sink ConfigLog::setDefaultSink(Sink s)
{
    const std::lock_guard<std::mutex> lock(sinkMutex());
    Sink old = std::move(defaultSink());
    defaultSink() = std::move(s);
    return old;
}

void ConfigLog::setReadPosition(const QString &file, int line)
{
    position().file = file;
    position().line = line;
}

void ConfigLog::setReadLine(int line)
{
    position().line = line;
}

QString ConfigLog::currentFile()
{
    return position().file;
}

int ConfigLog::currentLine()
{
    return position().line;
}

void ConfigLog::beginReportScope()
{
    if (s_scopeDepth++ == 0)
        reported().clear();
}

void ConfigLog::endReportScope()
{
    // An end call without a matching begin has no effect, which keeps the depth from going below
    // zero.
    if (s_scopeDepth > 0 && --s_scopeDepth == 0)
        reported().clear();
}

void ConfigLog::processPendingEvents()
{
    static QElapsedTimer timer;
    if (!QCoreApplication::instance())
        return;
    // The first call only starts the clock, so events run 40 ms later at the earliest.
    if (!timer.isValid()) {
        timer.start();
        return;
    }
    if (timer.elapsed() < 40)
        return;
    QCoreApplication::processEvents();
    timer.restart();
}

void IO_ReportConfigurationError(const char *message, const char *line)
{
    const QString text = QString::fromLatin1(message ? message : "");
    if (s_scopeDepth > 0) {
        const QString key = position().file + QLatin1Char('\n') + text;
        if (reported().contains(key))
            return;
        reported().insert(key);
    }
    QString where;
    if (!position().file.isEmpty())
        where = QStringLiteral(" in file %1, line %2").arg(position().file, QString::number(position().line));
    QString out = QStringLiteral("Warning: %1%2").arg(text.trimmed(), where);
    if (line && *line)
        out += QStringLiteral(": ") + QString::fromLatin1(line);
    ConfigLog::warning(out);
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How a text file is turned into editor text and back, so that saving an
// unchanged document gives the bytes it was read from: UTF-8 when the bytes
// are valid UTF-8, Latin-1 otherwise (every byte survives), and the line end
// the file used.
struct SCVTextFormat
{
    bool latin1 = false;
    QByteArray lineEnd = QByteArrayLiteral("\n");
};

namespace SCVTextFile {
// The text with "\n" line ends, and the format to write it back in.
QString decode(const QByteArray &bytes, SCVTextFormat *format);
QByteArray encode(const QString &text, const SCVTextFormat &format);
} // namespace SCVTextFile

// The recent-files list: at most five absolute paths with "/" separators,
// newest first, one a line. Entries are whole lines compared exactly.
namespace SCVRecentFiles {
constexpr int maxEntries = 5;
QStringList parse(const QByteArray &bytes);
QByteArray serialise(const QStringList &paths);
// Backslashes become "/"; a relative path becomes the working folder's
// absolute path, "/" and the file name.
QString normalise(const QString &path);
QStringList added(const QStringList &paths, const QString &normalisedPath);
QStringList removed(const QStringList &paths, const QString &normalisedPath);
} // namespace SCVRecentFiles

/*
 * Keeps numbered camera views in a plain text file, nine numbers to a record, and turns them back
 * into eye, look-at and up vectors. Loading chooses between the user's file and the
 * installation's, parses the whole text and maps the requested number cyclically onto a record.
 * Appending and removing change only the user's file; the installation's copy is a starting point
 * or a fallback. Nothing is kept in memory between calls, so each call works on the file as it
 * then stands on disk.
 */
#include "Visualizer/Views/SSavedCameraViews.h"

#include "Framework/BUFSaveFile.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace SSavedCameraViews {

namespace {

// An unreadable file and an empty one both give an empty array; only the opened flag tells them
// apart.
QByteArray readAll(const QString &path, bool *opened = nullptr)
{
    QFile file(path);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (opened)
        *opened = ok;
    return ok ? file.readAll() : QByteArray();
}

void reportOpenFailure(const QString &path)
{
    // Without an application or a GUI the message is dropped; append still tells its caller
    // through the result -1.
    SVisualizerApp *app = SVisualizerApp::instance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(QStringLiteral("Not able to open camera file %1").arg(QDir::toNativeSeparators(path)));
}

// The parser uses this one test both to skip blanks and to end a token, so a token has at least
// one character.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

QString fileName()
{
    return QStringLiteral("CameraPosition.txt");
}

QString userFilePath()
{
    // Only the folder is asked for: the service makes an empty file for a
    // name it is given, and a user file, even empty, hides the
    // installation's views.
    return BorvaleManagerApp::userFilePath(QString()) + fileName();
}

QString installationFilePath()
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    // A variable that is set but empty counts as missing, so no path starting at the file system's
    // root is built from it.
    if (home.isEmpty())
        return {};
    return home + QStringLiteral("/gui/settings/") + fileName();
}

QString readFilePath()
{
    const QString user = userFilePath();
    if (QFileInfo::exists(user))
        return user;
    const QString installed = installationFilePath();
    // With neither a user file nor an installation path, the missing user path is returned;
    // opening it fails and load gives false.
    return installed.isEmpty() ? user : installed;
}

QList<SSavedCameraView> parseRecords(const QByteArray &text)
{
    QList<SSavedCameraView> records;
    double values[9];
    int filled = 0;
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size) {
        while (i < size && isBlank(text.at(i)))
            ++i;
        if (i >= size)
            break;
        const qsizetype start = i;
        while (i < size && !isBlank(text.at(i)))
            ++i;
        bool ok = false;
        // QByteArray::toDouble is locale-independent: a file written under
        // any locale reads back the same.
        const double v = text.mid(start, i - start).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            break;
        values[filled++] = v;
        // A text of 20 numbers gives two records; the last two numbers stay in the buffer and are
        // dropped.
        if (filled == 9) {
            records.append({{values[0], values[1], values[2]},
                            {values[3], values[4], values[5]},
                            {values[6], values[7], values[8]}});
            filled = 0;
        }
    }
    return records;
}

QByteArray formatRecord(const SSavedCameraView &view, bool trailingBlank)
{
    const double values[9] = {view.eye.x,    view.eye.y,    view.eye.z, view.lookAt.x, view.lookAt.y,
                              view.lookAt.z, view.up.x,     view.up.y,  view.up.z};
    QByteArray line;
    for (int k = 0; k < 9; ++k) {
        if (k)
            line += ' ';
        // Fixed notation with six decimals: 1.5 is written as 1.500000, and finer differences are
        // lost on saving.
        line += QByteArray::number(values[k], 'f', 6);
    }
    if (trailingBlank)
        line += ' ';
    return line;
}

int recordIndexFor(int n, int count)
{
    if (n < 1 || count < 1)
        return -1;
    // With four records, n = 6 gives (6 - 1) % 4 = 1, the second record.
    return (n - 1) % count;
}

int append(const SSavedCameraView &view)
{
    const QString path = userFilePath();
    // Neither the copy nor the open below creates missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The first save of a user who only has the installation's views starts
    // from those, so that the numbering the menu showed stays the same.
    if (!QFileInfo::exists(path)) {
        const QString installed = installationFilePath();
        // Has to come before the open below, which creates the file: QFile::copy does not
        // overwrite an existing one.
        if (!installed.isEmpty() && QFileInfo::exists(installed))
            QFile::copy(installed, path);
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append)) {
        reportOpenFailure(path);
        return -1;
    }
    // Append mode starts at the end of the file, so reading needs the position moved back.
    file.seek(0);
    const QByteArray existing = file.readAll();
    const int count = int(parseRecords(existing).size());
    if (count < kMaxViews) {
        QByteArray line;
        // A file whose last line lacks its end would otherwise join the new
        // record onto it.
        if (!existing.isEmpty() && !existing.endsWith('\n'))
            line += '\n';
        line += formatRecord(view, true) + '\n';
        file.seek(file.size());
        if (file.write(line) != line.size())
            return 0;
        // The count taken before the write is also the new record's index from 0: the first save
        // returns 0.
        return count;
    }
    file.close();

    QList<QByteArray> lines;
    for (QByteArray line : existing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            lines.append(line);
    }
    lines.append(formatRecord(view, false));
    // Nine old lines and the new one make ten, so the first, the oldest, goes.
    while (lines.size() > kMaxViews)
        lines.removeFirst();
    BUFSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return 0;
    for (const QByteArray &line : std::as_const(lines))
        out.write(line + '\n');
    if (!out.commit())
        return 0;
    return kMaxViews - 1;
}

bool load(int n, SSavedCameraView &view)
{
    bool opened = false;
    const QByteArray text = readAll(readFilePath(), &opened);
    if (!opened)
        return false;
    const QList<SSavedCameraView> records = parseRecords(text);
    const int index = recordIndexFor(n, int(records.size()));
    // On a false result the caller's view is left unchanged.
    if (index < 0)
        return false;
    view = records.at(index);
    return true;
}

void removeAll()
{
    const QString path = userFilePath();
    QFile::remove(path);
    const QString installed = installationFilePath();
    if (!installed.isEmpty() && QFileInfo::exists(installed)) {
        // readFilePath goes by existence alone, so an empty file is enough to hide the
        // installation's copy, and append does not copy it again.
        QFile shadow(path);
        if (shadow.open(QIODevice::WriteOnly | QIODevice::Truncate))
            shadow.close();
    }
}

} // namespace SSavedCameraViews

#include "CodeView/SCVTextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace SCVTextFile {

QString decode(const QByteArray &bytes, SCVTextFormat *format)
{
    SCVTextFormat found;
    // A byte-order mark is text like any other: it is kept, not eaten. A
    // sequence cut off at the end is an error, not input still to come.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        found.latin1 = true;
        text = QString::fromLatin1(bytes);
    }
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    if (cr >= 0) {
        if (cr + 1 < text.size() && text.at(cr + 1) == QLatin1Char('\n')) {
            found.lineEnd = QByteArrayLiteral("\r\n");
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        } else if (!text.contains(QLatin1Char('\n'))) {
            found.lineEnd = QByteArrayLiteral("\r");
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        }
    }
    if (format)
        *format = found;
    return text;
}

QByteArray encode(const QString &text, const SCVTextFormat &format)
{
    QString lines = text;
    if (format.lineEnd != "\n")
        lines.replace(QLatin1String("\n"), QString::fromLatin1(format.lineEnd));
    if (format.latin1)
        return lines.toLatin1();
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.encode(lines);
}

} // namespace SCVTextFile

namespace SCVRecentFiles {

QStringList parse(const QByteArray &bytes)
{
    QStringList paths;
    for (const QByteArray &line : bytes.split('\n')) {
        // Line ends of any platform are left out with every carriage return
        // before the line feed, so what is written reads back the same.
        QByteArray entry = line;
        while (entry.endsWith('\r'))
            entry.chop(1);
        if (!entry.isEmpty())
            paths << QString::fromUtf8(entry);
    }
    return paths;
}

QByteArray serialise(const QStringList &paths)
{
    QByteArray out;
    for (const QString &path : paths)
        out += path.toUtf8() + '\n';
    return out;
}

QString normalise(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo(p).isRelative())
        p = QDir::currentPath() + QLatin1Char('/') + QFileInfo(p).fileName();
    return p;
}

QStringList added(const QStringList &paths, const QString &normalisedPath)
{
    QStringList out{normalisedPath};
    for (const QString &p : paths) {
        if (out.size() >= maxEntries)
            break;
        // A line holding a line break could never be read back as one entry.
        if (p != normalisedPath && !p.isEmpty() && !p.contains(QLatin1Char('\n')))
            out << p;
    }
    return out;
}

QStringList removed(const QStringList &paths, const QString &normalisedPath)
{
    QStringList out;
    for (const QString &p : paths) {
        if (p != normalisedPath && !p.isEmpty() && !p.contains(QLatin1Char('\n')))
            out << p;
    }
    return out.mid(0, maxEntries);
}

} // namespace SCVRecentFiles

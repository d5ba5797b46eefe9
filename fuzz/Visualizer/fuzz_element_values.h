#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Splits fuzz input into keyword / value pairs, one pair a line, the
// keyword and the value separated by the first blank.
inline QList<QPair<QString, QString>> fuzzElementPairs(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<QPair<QString, QString>> pairs;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank > 0)
            pairs.append({line.left(blank), line.mid(blank + 1)});
    }
    return pairs;
}

#include "Visualizer/Elements/SVLanInfo.h"

#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"

#include <QSet>
#include <QStringList>

#include <limits>

QString SVLanInfo::memberSet()
{
    m_memberSet = normalizeSet(m_memberSet);
    return m_memberSet;
}

QString SVLanInfo::untaggedMemberSet()
{
    m_untaggedMemberSet = normalizeSet(m_untaggedMemberSet);
    return m_untaggedMemberSet;
}

QString SVLanInfo::normalizeSet(const QString &set) const
{
    // Removing one mark can join the halves of another ("<<b>b>",
    // "<{b>"): repeat until none is left, so a canonical set reads back
    // to itself.
    QString text = set;
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(QStringLiteral("<b>"), Qt::CaseInsensitive);
        text.remove(QStringLiteral("</b>"), Qt::CaseInsensitive);
        text.remove(QLatin1Char('{'));
        text.remove(QLatin1Char('}'));
    }
    const QChar separator = text.contains(QLatin1Char(',')) ? QLatin1Char(',') : QLatin1Char(' ');
    QStringList parts = text.split(separator, Qt::SkipEmptyParts);
    if (m_owner) {
        QSet<int> identifiers;
        for (const SSwitchPort *port : m_owner->portsUnordered())
            identifiers.insert(port->portIdentifier());
        QStringList kept;
        for (const QString &part : std::as_const(parts)) {
            bool ok = false;
            const uint value = part.trimmed().toUInt(&ok, 10);
            if (ok && value <= uint(std::numeric_limits<int>::max()) && identifiers.contains(int(value)))
                kept.append(part);
        }
        parts = kept;
    }
    // A lone part read from a comma list can hold blanks ("{1, 2 }" on a
    // switch without port 1): the next read would split it at them, so it
    // is read as a set of its own.
    if (parts.size() == 1 && separator == QLatin1Char(',') && parts.first().contains(QLatin1Char(' ')))
        return normalizeSet(parts.first());
    if (parts.isEmpty())
        return QStringLiteral("{}");
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

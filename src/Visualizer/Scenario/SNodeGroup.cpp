#include "Visualizer/Scenario/SNodeGroup.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

void SNodeGroup::setId(int id)
{
    m_id = id;
    if (m_name.isEmpty())
        m_name = QStringLiteral("Group%1").arg(id);
}

QString SNodeGroup::formatMemberList(const QSet<int> &ids)
{
    QList<int> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    QString text;
    qsizetype i = 0;
    while (i < sorted.size()) {
        qsizetype j = i;
        while (j + 1 < sorted.size() && qint64(sorted.at(j + 1)) == qint64(sorted.at(j)) + 1)
            ++j;
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        if (j - i >= 2) {
            text += QString::number(sorted.at(i)) + QStringLiteral(" thru ") + QString::number(sorted.at(j));
        } else {
            text += QString::number(sorted.at(i));
            if (j > i)
                text += QStringLiteral(", ") + QString::number(sorted.at(j));
        }
        i = j + 1;
    }
    return text;
}

SNodeGroupList::~SNodeGroupList()
{
    qDeleteAll(*this);
}

void SNodeGroup::setMembers(const QString &text, bool replace)
{
    static const QRegularExpression separators(QStringLiteral("\\W+"));
    const QStringList words = text.split(separators, Qt::SkipEmptyParts);
    QSet<int> members = replace ? QSet<int>() : m_members;
    for (qsizetype i = 0; i < words.size(); ++i) {
        bool ok = false;
        const int id = words.at(i).toInt(&ok);
        if (!ok)
            continue;
        if (i + 2 < words.size() && words.at(i + 1).compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
            bool endOk = false;
            const int end = words.at(i + 2).toInt(&endOk);
            if (endOk && qint64(end) - qint64(id) < 100000) {
                for (qint64 v = id; v <= end; ++v)
                    members.insert(int(v));
            }
            i += 2;
            continue;
        }
        members.insert(id);
    }
    m_members = members;
}

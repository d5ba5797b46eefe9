/*
 * Marks a component as a group-level element and supplies two pieces of its scenario-file form:
 * the fixed key list and the text of a member list. Both helpers are static and read no group's
 * state, so the caller passes the ids in.
 */
#include "Visualizer/Scenario/SGroupData.h"

SGroupData::SGroupData()
{
    setType(SComponentKind::NodeGroup);
    setPropertyType(QStringLiteral("GroupLevel"));
}

const QStringList &SGroupData::positionGroupKeys()
{
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const QStringList keys{QStringLiteral("MOBILITY-GROUP"),
                                  QStringLiteral("GROUP-NODE-PLACEMENT"),
                                  QStringLiteral("GROUP-AREA"),
                                  QStringLiteral("GROUP-AREA-ORIGIN"),
                                  QStringLiteral("GROUP-AREA-DIMENSION"),
                                  QStringLiteral("GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER"),
                                  QStringLiteral("GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER"),
                                  QStringLiteral("GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER"),
                                  QStringLiteral("GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER"),
                                  QStringLiteral("GROUP-SEED"),
                                  QStringLiteral("GROUP-GRID-UNIT"),
                                  QStringLiteral("MOBILITY-GROUP-PAUSE"),
                                  QStringLiteral("MOBILITY-GROUP-MIN-SPEED"),
                                  QStringLiteral("MOBILITY-GROUP-MAX-SPEED"),
                                  QStringLiteral("MOBILITY-GROUP-INTERNAL-PAUSE"),
                                  QStringLiteral("MOBILITY-GROUP-INTERNAL-MIN-SPEED"),
                                  QStringLiteral("MOBILITY-GROUP-INTERNAL-MAX-SPEED")};
    return keys;
}

QString SGroupData::memberListText(const QList<int> &ids)
{
    QString body;
    qsizetype i = 0;
    // Each pass writes one run of consecutive ids, from i to j, and goes on behind it. Nothing is
    // sorted: 1, 2, 3, 5, 6, 9 gives {1 thru 3, 5, 6, 9}, and an empty list gives {}.
    while (i < ids.size()) {
        const int start = ids.at(i);
        if (i > 0)
            body += QStringLiteral(", ");
        body += QString::number(start);
        qsizetype j = i;
        // Widened to 64 bits because adding 1 to the largest int would overflow. A duplicate id
        // ends the run.
        while (j + 1 < ids.size() && qint64(ids.at(j + 1)) == qint64(ids.at(j)) + 1)
            ++j;
        if (j > i)
            body += (j - i == 1 ? QStringLiteral(", ") : QStringLiteral(" thru ")) + QString::number(ids.at(j));
        i = j + 1;
    }
    return QLatin1Char('{') + body + QLatin1Char('}');
}

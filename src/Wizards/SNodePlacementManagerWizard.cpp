#include "Wizards/SNodePlacementManagerWizard.h"

#include "ConfigFileParser/SNodePlacementEngine.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QDomDocument>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Metres per degree of the placement area (6375000 m earth radius).
constexpr double placementMetresPerDegree = 111264.73981463851;

// A number read as a double, truncated toward zero, in decimal.
QString wholeText(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    return QString::number(qint64(std::trunc(std::clamp(v, -9.0e18, 9.0e18))));
}

QString groupKey(SGroupData *group, const QString &keyword)
{
    QString value;
    group->getVariable(keyword, group->groupIndex(), value);
    return value;
}

void setGroupKey(SGroupData *group, const QString &keyword, const QString &value)
{
    group->setVariable(new SModVariableEntry(keyword, value, group->groupIndex()));
}

// "(a, b)" without its parentheses, split at the comma.
QStringList pairParts(QString text)
{
    text.remove(QLatin1Char('('));
    text.remove(QLatin1Char(')'));
    return text.split(QLatin1Char(','));
}
} // namespace

SNodePlacementManagerWizard::SNodePlacementManagerWizard(QWidget *parent, S3DVisualizerScenario *scenario)
    : QDialog(parent)
    , m_scenario(scenario)
{
    setWindowTitle(tr("Node Group Manager"));
    if (S3DVisualizerScenario *s = this->scenario()) {
        SConfigGlobal *global = s->configGlobal();
        m_scenarioSeed = global->seed();
        const double unit = global->gridUnit();
        m_scenarioGridUnit = std::isfinite(unit) && std::fabs(unit) < 2147483647.0 ? int(unit) : 0;
        const SScenarioSettings *settings = global->settings();
        m_coordinateSystem = settings->coordinateSystem == 1 ? 1 : 0;
        if (m_coordinateSystem == 0) {
            m_extentX = settings->terrainDimensions[0];
            m_extentY = settings->terrainDimensions[1];
        } else {
            m_originX = settings->southWestCorner[0];
            m_originY = settings->southWestCorner[1];
            m_extentX = (settings->northEastCorner[0] - settings->southWestCorner[0]) * 0.017453292519943295 * 6375000;
            double span = settings->northEastCorner[1] - settings->southWestCorner[1];
            if (span < 0)
                span += 360;
            m_extentY = span * placementMetresPerDegree;
        }
    }
    m_seedText = QString::number(m_scenarioSeed);
    m_gridUnitText = QString::number(m_scenarioGridUnit);
    fillPlacementModels();
    if (!m_placementModels.isEmpty())
        m_placementText = m_placementModels.first();
}

SNodePlacementManagerWizard::~SNodePlacementManagerWizard() = default;

S3DVisualizerScenario *SNodePlacementManagerWizard::scenario() const
{
    if (m_scenario)
        return m_scenario.data();
    SVisualizerHost *host = SVisualizerHost::instance();
    return host ? host->currentScenario() : nullptr;
}

void SNodePlacementManagerWizard::fillPlacementModels()
{
    QFile file(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/settings/protocol_models/mobility.prt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QDomDocument document;
    if (!document.setContent(&file))
        return;
    const QDomElement root = document.documentElement();
    for (QDomElement category = root.firstChildElement(); !category.isNull();
         category = category.nextSiblingElement()) {
        if (category.attribute(QStringLiteral("name")) != QLatin1String("Mobility"))
            continue;
        for (QDomElement variable = category.firstChildElement(); !variable.isNull();
             variable = variable.nextSiblingElement()) {
            if (variable.attribute(QStringLiteral("key")) != QLatin1String("NODE-PLACEMENT"))
                continue;
            for (QDomElement option = variable.firstChildElement(); !option.isNull();
                 option = option.nextSiblingElement()) {
                const QString name = option.attribute(QStringLiteral("name"));
                if (!name.contains(QLatin1String("Group"), Qt::CaseInsensitive))
                    m_placementModels.append(name);
            }
            break;
        }
    }
}

void SNodePlacementManagerWizard::selectPlacementContaining(const QString &value)
{
    m_placementText.clear();
    for (const QString &model : std::as_const(m_placementModels)) {
        if (model.contains(value, Qt::CaseInsensitive)) {
            m_placementText = model;
            return;
        }
    }
}

void SNodePlacementManagerWizard::loadGroupSettings(int row)
{
    S3DVisualizerScenario *s = scenario();
    if (row < 0 || !s || row >= s->groups().size())
        return;
    SGroupData *group = s->groupAt(row);
    if (!group)
        return;
    m_nodesText = QString::number(group->memberIds().size());
    const QString placement = groupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"));
    selectPlacementContaining(placement);
    m_seedText = groupKey(group, QStringLiteral("GROUP-SEED"));
    m_gridUnitText = groupKey(group, QStringLiteral("GROUP-GRID-UNIT"));
    if (placement.compare(QLatin1String("Random"), Qt::CaseInsensitive) == 0
        || placement.compare(QLatin1String("Uniform"), Qt::CaseInsensitive) == 0) {
        m_gridUnitText = QString::number(m_scenarioGridUnit);
    } else if (placement.compare(QLatin1String("Grid"), Qt::CaseInsensitive) == 0) {
        m_seedText = QString::number(m_scenarioSeed);
    } else {
        m_seedText = QString::number(m_scenarioSeed);
        m_gridUnitText = QString::number(m_scenarioGridUnit);
    }
    const QString origin = groupKey(group, QStringLiteral("GROUP-AREA-ORIGIN"));
    if (!origin.isEmpty()) {
        const QStringList parts = pairParts(origin);
        if (parts.size() >= 2) {
            if (m_coordinateSystem == 1) {
                m_originXText = parts.at(0);
                m_originYText = parts.at(1);
            } else {
                m_originXText = wholeText(parts.at(0).trimmed().toDouble());
                m_originYText = wholeText(parts.at(1).trimmed().toDouble());
            }
        }
    }
    const QString dimension = groupKey(group, QStringLiteral("GROUP-AREA-DIMENSION"));
    if (!dimension.isEmpty()) {
        const QStringList parts = pairParts(dimension);
        if (parts.size() >= 2) {
            m_dimensionXText = parts.at(0);
            m_dimensionYText = parts.at(1);
        }
    }
}

void SNodePlacementManagerWizard::reapplyGroup(SGroupData *group)
{
    applyGroupPlacement(group);
    writeMobilityGroupList(group);
}

void SNodePlacementManagerWizard::applyGroupPlacement(SGroupData *group)
{
    S3DVisualizerScenario *s = scenario();
    if (!group || !s)
        return;
    const int number = group->groupNumber();
    if (number == 0) {
        for (int id : std::as_const(group->memberIds()))
            if (SAbstractComponent *member = s->getNodeById(id))
                member->setVariable(new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("FILE"), 0));
        return;
    }
    if (number < 0)
        return;

    const double originX = m_originXText.trimmed().toDouble();
    const double originY = m_originYText.trimmed().toDouble();
    const int dimensionX = m_dimensionXText.trimmed().toInt();
    const int dimensionY = m_dimensionYText.trimmed().toInt();
    const bool latLon = m_coordinateSystem == 1;
    setGroupKey(group, QStringLiteral("GROUP-AREA-ORIGIN"),
                QStringLiteral("(%1, %2)")
                    .arg(latLon ? QString::number(originX, 'f', 6) : wholeText(originX),
                         latLon ? QString::number(originY, 'f', 6) : wholeText(originY)));
    setGroupKey(group, QStringLiteral("GROUP-AREA-DIMENSION"),
                QStringLiteral("(%1, %2)").arg(dimensionX).arg(dimensionY));
    const QString strategy = m_placementText.toUpper();
    setGroupKey(group, QStringLiteral("GROUP-NODE-PLACEMENT"), strategy);
    if (strategy == QLatin1String("FILE"))
        return;
    setGroupKey(group, QStringLiteral("GROUP-SEED"), m_seedText);
    setGroupKey(group, QStringLiteral("GROUP-GRID-UNIT"), m_gridUnitText);

    // A copy: moving a member may reach the group's list again.
    const QList<int> members = group->memberIds();
    std::vector<NodePlacementRecord> records;
    {
        TerrainData area;
        area.coordinateSystem = m_coordinateSystem;
        area.origin.common = {originX, originY, 0};
        area.dimensions.common = {double(dimensionX), double(dimensionY), 0};
        int count = int(members.size());
        int seed = m_seedText.trimmed().toInt();
        double gridUnit = m_gridUnitText.trimmed().toDouble();
        SNodePlacementEngine engine(s);
        engine.placeNodes(count, QString(), seed, strategy, gridUnit, records, &area, number, QString());
    }
    const qsizetype placed = std::min<qsizetype>(members.size(), qsizetype(records.size()));
    for (qsizetype i = 0; i < placed; ++i) {
        auto *member = qobject_cast<SAbstractPoint *>(s->getNodeById(members.at(i)));
        if (!member)
            continue;
        const Coordinates &p = records[size_t(i)].mobility.current.position;
        if (SHierarchy *h = member->hierarchy()) {
            const SVector3 d = h->toLocalCoordinates(p.common.c1, p.common.c2, p.common.c3);
            member->setDisplayPosition(d.x, d.y, d.z);
        }
        member->setVariable(
            new SModVariableEntry(QStringLiteral("NODE-PLACEMENT"), QStringLiteral("GROUP"), group->groupIndex()));
    }
}

QString SNodePlacementManagerWizard::mobilityGroupListText(const QList<int> &ids)
{
    QString body;
    qsizetype i = 0;
    while (i < ids.size()) {
        const int start = ids.at(i);
        if (i > 0)
            body += QStringLiteral(", ");
        body += QString::number(start);
        qsizetype j = i;
        while (j + 1 < ids.size() && qint64(ids.at(j + 1)) == qint64(ids.at(j)) + 1)
            ++j;
        if (j > i)
            body += (j - i == 1 ? QStringLiteral(", ") : QStringLiteral(" thru ")) + QString::number(ids.at(j));
        i = j + 1;
    }
    return QLatin1Char('{') + body + QLatin1Char('}');
}

void SNodePlacementManagerWizard::writeMobilityGroupList(SGroupData *group)
{
    if (group)
        setGroupKey(group, QStringLiteral("MOBILITY-GROUP"), mobilityGroupListText(group->memberIds()));
}

#include "Visualizer/Scenario/SGroupData.h"

SGroupData::SGroupData()
{
    setType(SComponentKind::NodeGroup);
    setPropertyType(QStringLiteral("GroupLevel"));
}

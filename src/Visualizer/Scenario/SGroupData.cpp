#include "Visualizer/Scenario/SGroupData.h"

SGroupData::SGroupData()
{
    setType(34);
    setPropertyType(QStringLiteral("GroupLevel"));
}

#include "Visualizer/Scene/SAntenna.h"

SAntenna::SAntenna(int interfaceIndex, QObject *parent)
    : QObject(parent),
      m_interfaceIndex(interfaceIndex)
{
}

void SAntenna::setPatternTables(bool azimuth, bool elevation)
{
    m_azimuthPattern = azimuth;
    m_elevationPattern = elevation;
}

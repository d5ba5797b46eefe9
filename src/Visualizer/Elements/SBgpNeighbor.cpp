/*
 * Keeps the peer's address as the NEIGHBOR variable rather than in a field; without that variable,
 * neighbor() returns an empty string.
 */
#include "Visualizer/Elements/SBgpNeighbor.h"

SBgpNeighbor::SBgpNeighbor()
{
    setType(SComponentKind::BgpNeighbor);
    setPropertyType(QStringLiteral("bgpNeighbor"));
}

QString SBgpNeighbor::neighbor() const
{
    QString value;
    getVariable(QStringLiteral("NEIGHBOR"), 0, value);
    return value;
}

void SBgpNeighbor::setNeighbor(const QString &address)
{
    addVariable(QStringLiteral("NEIGHBOR"), address);
}

#pragma once

#include <QObject>

// The antenna pattern of one interface of a device, as the simulator's
// wireless initialisation describes it. Only what the scene needs so far:
// the interface it belongs to and whether both pattern tables exist.
class SAntenna : public QObject
{
    Q_OBJECT
public:
    explicit SAntenna(int interfaceIndex, QObject *parent = nullptr);

    int interfaceIndex() const { return m_interfaceIndex; }
    int patternIndex() const { return m_patternIndex; }
    void setPatternIndex(int index) { m_patternIndex = index; }

    // The azimuth and elevation pattern tables; an antenna is drawn only
    // with both.
    bool hasAzimuthPattern() const { return m_azimuthPattern; }
    bool hasElevationPattern() const { return m_elevationPattern; }
    void setPatternTables(bool azimuth, bool elevation);
    bool hasBothPatterns() const { return m_azimuthPattern && m_elevationPattern; }

private:
    int m_interfaceIndex;
    int m_patternIndex = -1;
    bool m_azimuthPattern = false;
    bool m_elevationPattern = false;
};

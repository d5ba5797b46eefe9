#pragma once

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QString>

#include <vector>

class S3DVisualizerScenario;

// The display side of the antenna of one wireless interface: the radiation
// patterns the simulator names when it initialises the interface, read from
// a pattern file, and the reach in metres per degree of azimuth that the
// views draw as an outline around the node.
class SAntenna : public SAbstractComponent
{
    Q_OBJECT
public:
    // One row of values per pattern; an empty table stands for "none".
    using Table = std::vector<std::vector<double>>;

    // The values of the wireless initialisation, in the order it sends them.
    explicit SAntenna(int interfaceIndex, int currentPattern = -1, double transmitPower = 0.0,
                      double receiveThreshold = 0.0, double antennaHeight = 0.0, double frequency = 0.0,
                      double antennaLoss = 0.0, double systemLoss = 0.0, int propagationModel = 0,
                      double baseGain = 0.0, int patternFormat = 0, const QString &firstFile = QString(),
                      const QString &secondFile = QString(), const QString &thirdFile = QString());
    ~SAntenna() override;

    // The largest number of entries one table may hold (patterns times row
    // length); larger counts or resolutions are refused with a message.
    static constexpr qint64 maxTableEntries = qint64(1) << 22;

    // Reads the pattern settings of the node's interface and loads the
    // pattern files. The node and the antenna models are those of the given
    // scenario (the one whose run sent the initialisation); the current
    // scenario stands in only when none is given.
    void readConfiguration(unsigned int nodeId, S3DVisualizerScenario *scenario = nullptr);
    void loadPatternFile(const QString &fileName);
    bool readTablePatternFile(const QString &fileName);
    bool readAzimuthPatternFile(const QString &fileName);
    bool readGridPatternFile(const QString &fileName);
    bool readNsmaPatternFile(const QString &fileName);
    void freeTables();

    int interfaceIndex() const { return m_interfaceIndex; }
    int currentPattern() const { return m_currentPattern; }
    // Only an index of a loaded pattern is taken.
    void setCurrentPattern(int index);
    void setPatternAngles(double first, double second)
    {
        m_patternAngles[0] = first;
        m_patternAngles[1] = second;
    }
    double patternAngle(int which) const { return m_patternAngles[which == 0 ? 0 : 1]; }

    // Gains in dBi per azimuth step, and reach in metres per whole degree
    // (entries 0 to 359), one row per pattern.
    const Table &gains() const { return m_gains; }
    const Table &ranges() const { return m_ranges; }
    // Whether both tables exist; the views draw nothing otherwise.
    bool hasBothPatterns() const { return !m_gains.empty() && !m_ranges.empty(); }

    double transmitPower() const { return m_transmitPower; }
    double receiveThreshold() const { return m_receiveThreshold; }
    double antennaHeight() const { return m_antennaHeight; }
    double frequency() const { return m_frequency; }
    double antennaLoss() const { return m_antennaLoss; }
    double systemLoss() const { return m_systemLoss; }
    int propagationModel() const { return m_propagationModel; }
    double baseGain() const { return m_baseGain; }
    int patternFormat() const { return m_patternFormat; }
    QString firstPatternFile() const { return m_firstPatternFile; }
    QString secondPatternFile() const { return m_secondPatternFile; }
    QString loadedPatternFile() const { return m_loadedPatternFile; }
    int patternCount() const { return m_patternCount; }
    void setPatternCount(int count) { m_patternCount = count; }
    int azimuthResolution() const { return m_azimuthResolution; }
    void setAzimuthResolution(int steps) { m_azimuthResolution = steps; }
    int elevationResolution() const { return m_elevationResolution; }
    void setElevationResolution(int steps) { m_elevationResolution = steps; }

private:
    // Both tables for the current pattern count, rows of gains of
    // `rowLength` entries at `fill`; false (tables left freed) when the
    // count or the length is refused.
    bool allocateTables(const QString &fileName, qint64 rowLength, double fill);
    bool resolutionAccepted(const QString &fileName, int steps, const char *which);
    void computeRanges();

    double m_patternAngles[2] = {0.0, 0.0};
    double m_transmitPower;
    double m_receiveThreshold;
    double m_antennaHeight;
    double m_frequency;
    double m_antennaLoss;
    double m_systemLoss;
    int m_propagationModel;
    double m_baseGain;
    int m_patternFormat;
    QString m_firstPatternFile;
    QString m_secondPatternFile;
    QString m_loadedPatternFile;
    int m_interfaceIndex;
    int m_currentPattern;
    Table m_gains;
    Table m_ranges;
    int m_patternCount = 0;
    int m_azimuthResolution = 360;
    int m_elevationResolution = 180;
    // Azimuth steps in a full turn of the gain rows as they were read (360
    // for a table file), so that degree i reads the step nearest to it.
    qint64 m_tableSteps = 360;
};

// The antenna pattern readers over arbitrary files: the first bytes choose
// the format, the pattern count and both resolutions (any int, so counts
// and resolutions below 1 or beyond the memory bound are tried too); the
// rest is the file. Whatever is read, the tables keep their shape and
// nothing is written outside them (the sanitizers watch the writes).
#include "Visualizer/Scene/SAntenna.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

int32_t antennaFuzzInt(const uint8_t *data)
{
    uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    return int32_t(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t header = 13;
    if (size < header)
        return 0;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pattern"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data + header), qint64(size - header));
    }
    const int format = data[0] % 4;
    const int count = antennaFuzzInt(data + 1);
    const int azimuth = antennaFuzzInt(data + 5);
    const int elevation = antennaFuzzInt(data + 9);

    SAntenna antenna(0, 0, 30.0, -90.0, 1.5, 2.4e9, 1.0, 2.0, data[0] / 4 % 2, 1.0, format);
    antenna.setPatternCount(count);
    antenna.setAzimuthResolution(azimuth);
    antenna.setElevationResolution(elevation);
    antenna.loadPatternFile(path);

    if (antenna.hasBothPatterns()) {
        const size_t rows = antenna.gains().size();
        if (rows != size_t(antenna.patternCount()) || antenna.ranges().size() != rows
            || rows * antenna.gains()[0].size() > size_t(SAntenna::maxTableEntries))
            std::abort();
        const size_t length = format == 0 ? 360 : size_t(azimuth) + 1;
        for (size_t p = 0; p < rows; ++p)
            if (antenna.gains()[p].size() != length || antenna.ranges()[p].size() != 360)
                std::abort();
    }
    // An index past either end is refused; the last pattern is taken.
    const int patterns = antenna.patternCount();
    antenna.setCurrentPattern(-1);
    if (patterns < std::numeric_limits<int>::max())
        antenna.setCurrentPattern(patterns);
    if (antenna.currentPattern() != 0)
        std::abort();
    if (patterns > 0) {
        antenna.setCurrentPattern(patterns - 1);
        if (antenna.currentPattern() != patterns - 1)
            std::abort();
    }
    antenna.freeTables();
    return 0;
}

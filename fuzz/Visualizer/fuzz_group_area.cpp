// A node group's GROUP-AREA-DIMENSION and GROUP-AREA-ORIGIN texts and a
// release point: anything but two finite numbers in each gives no area and
// no write; a write always holds the point and reads back.
#include "Visualizer/Views/SGroupAreaRelease.h"
#include "Visualizer/Scenario/SGroupData.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 17)
        return 0;
    double px = 0.0;
    double py = 0.0;
    std::memcpy(&px, data, 8);
    std::memcpy(&py, data + 8, 8);
    const bool latLon = data[16] & 1;
    const QString texts = QString::fromUtf8(reinterpret_cast<const char *>(data + 17), qsizetype(size - 17));
    const qsizetype split = texts.indexOf(u'\n');
    const QString dimension = split < 0 ? texts : texts.left(split);
    const QString origin = split < 0 ? QString() : texts.mid(split + 1);

    double a = 0.0;
    double b = 0.0;
    const bool dimensionOk = SGroupAreaRelease::parsePair(dimension, a, b);
    if (dimensionOk && (!std::isfinite(a) || !std::isfinite(b)))
        std::abort();
    const bool originOk = SGroupAreaRelease::parsePair(origin, a, b);

    SGroupData group;
    group.setGroupIndex(1);
    group.addVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), QStringLiteral("FILE"), 1);
    group.addVariable(QStringLiteral("GROUP-AREA-DIMENSION"), dimension, 1);
    group.addVariable(QStringLiteral("GROUP-AREA-ORIGIN"), origin, 1);

    SGroupArea shown;
    bool locked = true;
    const bool hasArea = SGroupAreaRelease::shownArea(&group, px, py, latLon, shown, locked);
    if (hasArea != (dimensionOk && originOk && std::isfinite(px) && std::isfinite(py)))
        std::abort();

    const bool written = SGroupAreaRelease::commit(&group, px, py, latLon);
    QString newDimension;
    QString newOrigin;
    group.getVariable(QStringLiteral("GROUP-AREA-DIMENSION"), 1, newDimension);
    group.getVariable(QStringLiteral("GROUP-AREA-ORIGIN"), 1, newOrigin);
    if (!written) {
        if ((!dimension.isEmpty() && newDimension != dimension) || (!origin.isEmpty() && newOrigin != origin))
            std::abort();
        return 0;
    }
    if (!hasArea)
        std::abort();
    SGroupArea back;
    if (!SGroupAreaRelease::readArea(&group, latLon, back))
        std::abort();
    // The written area holds the point, up to the 15 digits of the origin.
    const double slackX = 1e-9 * std::max({1.0, std::fabs(px), std::fabs(back.originX)});
    const double slackY = 1e-9 * std::max({1.0, std::fabs(py), std::fabs(back.originY)});
    if (px < back.originX - slackX || py < back.originY - slackY)
        std::abort();
    if (std::isfinite(back.originX + back.width) && px > back.originX + back.width + slackX)
        std::abort();
    if (std::isfinite(back.originY + back.height) && py > back.originY + back.height + slackY)
        std::abort();
    return 0;
}

// Node initialisation records through a device: any icon or name text and
// any numbers. A position that is not finite or beyond any scenario leaves
// the device where it was; every record leaves a usable picture and the
// run's counts reset.
#include "Visualizer/Elements/SNode3D.h"

#include <QCoreApplication>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    // x, y, z, then the id and the two angles.
    constexpr size_t head = 3 * sizeof(double) + 3 * sizeof(int32_t);
    if (size < head)
        return 0;
    SNode3D::InitRecord record;
    std::memcpy(&record.x, data, 8);
    std::memcpy(&record.y, data + 8, 8);
    std::memcpy(&record.z, data + 16, 8);
    int32_t numbers[3];
    std::memcpy(numbers, data + 24, sizeof numbers);
    record.id = numbers[0];
    record.azimuth = numbers[1];
    record.elevation = numbers[2];
    const QString texts = QString::fromUtf8(reinterpret_cast<const char *>(data + head), qsizetype(size - head));
    const qsizetype split = texts.indexOf(u'\n');
    record.icon = split < 0 ? texts : texts.left(split);
    record.name = split < 0 ? QString() : texts.mid(split + 1);

    SNode3D device(1, nullptr);
    device.setPosition(1, 2, 3);
    device.countPacketReceived();
    device.applyInitRecord(record);
    // Twice: the second record must not take the first one's pictures as
    // the design.
    const QString designIcon = device.designIconPath();
    device.applyInitRecord(record);
    if (device.designIconPath() != designIcon)
        std::abort();

    const SVector3 at = device.absolutePosition();
    const auto usable = [](double v) { return std::isfinite(v) && std::fabs(v) <= SNode3D::kMaxRecordCoordinate; };
    const bool moves = usable(record.x) && usable(record.y) && usable(record.z);
    // Where the device's own rules (a ground node keeps its altitude) put it.
    SNode3D twin(1, nullptr);
    twin.setPosition(1, 2, 3);
    if (moves)
        twin.setPosition(record.x, record.y, record.z);
    const SVector3 expected = twin.absolutePosition();
    if (!(at.x == expected.x && at.y == expected.y && at.z == expected.z))
        std::abort();
    if (device.id() != record.id || device.azimuth() != record.azimuth || device.elevation() != record.elevation)
        std::abort();
    if (device.iconPath().isEmpty() || device.modelPath().isEmpty() || device.packetsReceived() != 0
        || device.range() != 370.0)
        std::abort();
    if (!record.name.isEmpty() && device.name() != record.name)
        std::abort();
    device.restoreDesignState();
    if (device.iconPath() != designIcon)
        std::abort();
    return 0;
}

// The saved camera views file as found in the per-user folder: any bytes.
// A load never takes an incomplete record or a non-finite number into the
// camera, and leaves it unchanged when nothing complete is on file; a save
// always answers a slot from -1 to 8.
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SSavedCameraViews.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool finite(const SVector3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir home;
    static const bool ready = [] {
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("KELIO_HOME");
        return QDir().mkpath(home.path() + QStringLiteral("/.kelioUserDir/kelio_5_1"));
    }();
    if (!ready || size < 1)
        return 0;

    const int key = data[0] % 10; // 0 is not a key
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QList<SSavedCameraView> records = SSavedCameraViews::parseRecords(text);
    for (const SSavedCameraView &r : records)
        if (!finite(r.eye) || !finite(r.lookAt) || !finite(r.up))
            std::abort();

    QFile file(SSavedCameraViews::userFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(text);
    file.close();

    SCamera camera;
    const SVector3 eye = camera.position();
    const SVector3 lookAt = camera.lookAt();
    const SVector3 up = camera.upVector();
    const bool loaded = camera.loadSavedView(key);
    if (loaded != (key >= 1 && !records.isEmpty()))
        std::abort();
    if (!loaded && (camera.position() != eye || camera.lookAt() != lookAt || camera.upVector() != up))
        std::abort();
    if (loaded) {
        const SSavedCameraView &want = records.at((key - 1) % records.size());
        if (camera.position() != want.eye || camera.lookAt() != want.lookAt || camera.upVector() != want.up)
            std::abort();
    }

    const int slot = camera.appendSavedView();
    if (slot < -1 || slot > 8)
        std::abort();
    // The record just written reads back as the last one when everything
    // before it was read whole.
    QFile after(SSavedCameraViews::userFilePath());
    if (slot >= 0 && slot < 8 && after.open(QIODevice::ReadOnly)) {
        const QList<SSavedCameraView> now = SSavedCameraViews::parseRecords(after.readAll());
        if (now.size() != records.size() + 1 && text.simplified().split(' ').size() == records.size() * 9)
            std::abort();
    }
    return 0;
}

// The saved camera views file as found in the per-user folder: any bytes.
// A load never takes an incomplete record or a non-finite number into the
// camera, and leaves it unchanged when nothing complete is on file; a save
// always answers a slot from -1 to 8.
//
// The input's leading 48 bytes, read as six doubles, are also put into a
// scene's camera as eye and look-at point: the camera settings dialog shows
// each truncated toward zero within -30000 to 30000, infinities at the
// nearest end and NaN as 0, without converting a value out of int's range.
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SCameraControlDialog.h"
#include "Visualizer/Views/SSavedCameraViews.h"

#include <QApplication>
#include <QByteArray>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool finite(const SVector3 &v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// What a position box must show for a coordinate, worked out apart from
// the dialog's own conversion.
int shown(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 30000.0)
        return 30000;
    if (v <= -30000.0)
        return -30000;
    return int(std::trunc(v));
}

void checkDialogShows(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_camera_views";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    static S3DVisualizerScenario *scenario = [] {
        auto *s = new S3DVisualizerScenario;
        s->rootHierarchy()->createScene();
        return s;
    }();
    Q_UNUSED(app)
    double v[6] = {};
    std::memcpy(v, data, std::min(size, sizeof v));
    SCamera *camera = SCameraControlDialog::cameraOf(scenario);
    if (!camera)
        std::abort();
    camera->setPosition(SVector3(v[0], v[1], v[2]));
    camera->setLookAt(SVector3(v[3], v[4], v[5]));
    SCameraControlDialog dialog(scenario);
    dialog.loadValues();
    static const char *const boxes[] = {"eyeX", "eyeY", "eyeZ", "lookAtX", "lookAtY", "lookAtZ"};
    for (int i = 0; i < 6; ++i) {
        auto *box = dialog.findChild<QSpinBox *>(QLatin1String(boxes[i]));
        if (!box || box->value() != shown(v[i]))
            std::abort();
    }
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
    checkDialogShows(data, size);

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

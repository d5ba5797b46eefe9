// Random bytes as the start page's logo stream, played through paints and
// timer ticks: no crash, no hang, memory bounded by the image reader's
// allocation limit.

#include "Manager/ManagerCentralCanvas.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <cstdint>

namespace {
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_logo_stream";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A claimed frame size beyond this is refused, not allocated.
        QImageReader::setAllocationLimit(64);
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)

    const QString path = folder().filePath(QStringLiteral("logo.iga"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(bytes), qsizetype(size));
    file.close();

    ManagerCentralCanvas canvas(nullptr, path);
    canvas.setMinimumSize(0, 0);
    canvas.resize(64, 48);
    QImage target(64, 48, QImage::Format_RGB32);
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&canvas);
    for (int i = 0; i < 8; ++i) {
        canvas.render(&target);
        if (!timers.isEmpty()) {
            QTimerEvent tick(timers.first().timerId);
            QCoreApplication::sendEvent(&canvas, &tick);
        }
    }
    return 0;
}

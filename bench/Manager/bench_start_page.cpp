// One paint of the start page at 1920 x 1080 and 3840 x 2160, against a
// floor that fills the area, reads one frame from an in-memory stream and
// draws it once.

#include "Manager/LogoStream.h"
#include "Manager/ManagerCentralCanvas.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <benchmark/benchmark.h>

namespace {

// A bar on black, 10 pixels further right in each frame, so that no two frames are alike: frame 0
// has it at x = 20, frame 15 at x = 170.
QImage frame(int i)
{
    QImage image(kLogoFrameWidth, kLogoFrameHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.fillRect(20 + 10 * i, 40, 60, 40, QColor(200, 150, 40));
    return image;
}

// The images stand back to back with no count before them. QImage's stream format depends on the
// stream version, so a reader must set kLogoStreamVersion too, as BM_PaintFloor does.
QByteArray streamOf(int frames)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kLogoStreamVersion);
    for (int i = 0; i < frames; ++i)
        stream << frame(i);
    return bytes;
}

// The static folder lasts until the program exits, so the file is written once and both canvas
// sizes read the same one.
QString logoFile()
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.iga"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(streamOf(16));
    }
    return path;
}

void BM_CanvasPaint(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    ManagerCentralCanvas canvas(nullptr, logoFile());
    canvas.resize(size);
    QImage target(size, QImage::Format_RGB32);
    // No event loop runs during the benchmark, so the canvas gets no timer events by itself. The
    // id of its first registered timer is put into an event that can be sent by hand; 0 stands in
    // if it has none.
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(&canvas);
    QTimerEvent tick(timers.isEmpty() ? 0 : timers.first().timerId);
    // Raised before it is tested, so a tick follows paints 15, 30, 45 and so on, one paint short
    // of the 16 frames in the file.
    int painted = 0;
    for (auto _ : state) {
        canvas.render(&target);
        // Past the last frame the timer winds the stream back, so that every
        // measured paint has a frame to draw.
        if (++painted % 15 == 0) {
            // Keeps the tick's own work out of the paint time.
            state.PauseTiming();
            QCoreApplication::sendEvent(&canvas, &tick);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_PaintFloor(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    QByteArray bytes = streamOf(1);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(kLogoStreamVersion);
    QImage target(size, QImage::Format_RGB32);
    for (auto _ : state) {
        // Reading the image leaves the buffer at its end, so each pass must go back to the start
        // to find a frame.
        buffer.seek(0);
        QImage image;
        stream >> image;
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::black);
        painter.drawImage(QPoint(0, 0), image);
        // Ends painting before the target's bits are read.
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

BENCHMARK(BM_CanvasPaint)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFloor)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

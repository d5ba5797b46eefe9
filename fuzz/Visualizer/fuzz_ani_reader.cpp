// Any bytes as a recorded animation file: the reader is made on them, plays
// them in batches to the end, rewinds, skips to the end and plays the rest.
// No crash, hang or overrun; the line counts hold at every step. Once per
// run a line over 16 MiB between the marker and a record is skipped.

#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SRecordedFileReader.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdint>
#include <cstdlib>

namespace {

S3DVisualizerScenario &fuzzScenario()
{
    static S3DVisualizerScenario *scenario = [] {
        auto *made = new S3DVisualizerScenario;
        SEventProcessor *p = made->eventProcessor();
        p->setPlaybackMode(1);
        p->setRunMode(0);
        p->eventQueueHandler()->stopTimerEvent();
        return made;
    }();
    return *scenario;
}

QString fuzzPath()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("fuzz.ani"));
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// One batch asked and waited for; a reader that never answers is a hang.
void oneBatch(SRecordedFileReader *reader, SEventQueueHandler *queue)
{
    const int before = reader->batchesHandedOver();
    reader->requestMoreData();
    QDeadlineTimer deadline(10000);
    while (reader->batchesHandedOver() == before) {
        check(!deadline.hasExpired());
        QThread::yieldCurrentThread();
    }
    queue->flushEventQueue();
}

void playToTheEnd(SRecordedFileReader *reader, SEventQueueHandler *queue)
{
    const int total = reader->totalLines();
    for (int round = 0; !reader->isAtEnd(); ++round) {
        check(round <= total / reader->batchSize() + 2);
        oneBatch(reader, queue);
        check(reader->linesRead() <= total);
    }
    check(reader->linesRead() == total);
}

void play(const QByteArray &bytes, int batchSize)
{
    QFile file(fuzzPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();

    S3DVisualizerScenario &scenario = fuzzScenario();
    SEventQueueHandler *queue = scenario.eventProcessor()->eventQueueHandler();
    const bool ready = scenario.openRecordedFile(fuzzPath());
    SRecordedFileReader *reader = scenario.recordedFileReader();
    check(reader && reader->isReady() == ready);
    queue->flushEventQueue();
    const int total = reader->totalLines();
    check(reader->initializationLines() <= total);
    if (!ready) {
        reader->requestMoreData();
        reader->rewind();
        reader->skipToEnd();
        check(!reader->isRunning() && reader->batchesHandedOver() == 0);
        return;
    }
    const int start = reader->initializationLinesConsumed();
    check(start == reader->initializationLines() && start < total);
    reader->setBatchSize(batchSize);
    playToTheEnd(reader, queue);

    // Reopened after the end: a first batch comes by itself.
    const int before = reader->batchesHandedOver();
    reader->rewind();
    QDeadlineTimer deadline(10000);
    while (reader->batchesHandedOver() == before) {
        check(!deadline.hasExpired());
        QThread::yieldCurrentThread();
    }
    queue->flushEventQueue();
    check(reader->linesRead() == qMin(total, start + batchSize));
    reader->skipToEnd();
    check(reader->linesRead() == qMax(qMin(total, start + batchSize), total - 4));
    playToTheEnd(reader, queue);
}

void overlongLineIsSkipped()
{
    QByteArray bytes = "Initialization completed\n";
    bytes += QByteArray(SRecordedFileReader::kMaxLineBytes + 1, 'y');
    bytes += "\nCurrent Sim Time[s] =  1\n";
    QFile file(fuzzPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();
    S3DVisualizerScenario &scenario = fuzzScenario();
    SEventQueueHandler *queue = scenario.eventProcessor()->eventQueueHandler();
    check(scenario.openRecordedFile(fuzzPath()));
    queue->flushEventQueue();
    SRecordedFileReader *reader = scenario.recordedFileReader();
    check(reader->totalLines() == 3);
    const int before = reader->batchesHandedOver();
    reader->requestMoreData();
    QDeadlineTimer deadline(10000);
    while (reader->batchesHandedOver() == before) {
        check(!deadline.hasExpired());
        QThread::yieldCurrentThread();
    }
    // The record after the long line, and the end.
    check(queue->queuedCount() == 2);
    check(reader->linesRead() == 3);
    queue->flushEventQueue();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static bool started = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return true;
    }();
    static QApplication app(argc, argv);
    static bool longLineChecked = [] {
        overlongLineIsSkipped();
        return true;
    }();
    static_cast<void>(started);
    static_cast<void>(longLineChecked);
    if (size == 0)
        return 0;
    // The first byte picks the batch size, the rest is the file.
    const int batchSize = 1 + data[0] % 64;
    play(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), batchSize);
    return 0;
}

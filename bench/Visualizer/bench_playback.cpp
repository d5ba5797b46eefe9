// Recorded animation playback. Against plain reads of the same file:
// making the reader (it counts the lines and decodes the initialization
// part) at most twice a read-and-split; skipping to the end at most twice a
// plain line read; rewinding is a seek, so the same at both sizes. Applying
// records over 1,000 nodes with no view at most three times decoding them
// alone. Each family is run at 1,000,000 lines and at ten times that; the
// larger size needs KELIO_BENCH_PLAYBACK_LARGE=1 (its file takes about
// 400 MB and a minute to make).
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SRecordedFileReader.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace {

// Measures opening, skipping, rewinding, decoding and applying a generated animation recording,
// next to plain QFile reads. The text comes from recordLine and initializationPart: recording
// writes it to a temporary file shared by the file-based families, while recordTexts keeps a
// million records in memory for the decoding ones. Families that need a scenario get it from
// playbackScenario, and sizes chooses the line counts. Files and texts are made on first request,
// before the timed loops begin.
constexpr int kNodes = 1000;
constexpr qint64 kSmall = 1000000;
constexpr qint64 kLarge = 10000000;

// One record after the marker: a move, a broadcast or a unicast over the
// nodes, in turn.
QByteArray recordLine(qint64 i)
{
    // Ids run from 1 to 1000 and wrap: i = 999 gives node 1000, i = 1000 gives node 1 again.
    const qint64 node = i % kNodes + 1;
    const qint64 t = 1000 + i * 1000;
    // Because 3 does not divide 1000, the kind shifts on each pass over the nodes: node 1 gets a
    // move at i = 0, a broadcast at i = 1000 and a unicast at i = 2000.
    switch (i % 3) {
    case 0:
        return "2 " + QByteArray::number(node) + ' ' + QByteArray::number(double(i % 1400) + 0.5) + ' '
               + QByteArray::number(double((i * 7) % 1400) + 0.25) + " 0 " + QByteArray::number(t);
    case 1:
        return "6 3 " + QByteArray::number(node) + " 0 0 " + QByteArray::number(t);
    default:
        // The second node is the next id, with 1000 wrapping to 1, so the two always differ.
        return "8 3 " + QByteArray::number(node) + ' ' + QByteArray::number((node % kNodes) + 1) + " 0 0 0 "
               + QByteArray::number(t);
    }
}

QByteArray initializationPart()
{
    QByteArray part = "0 0 0 0 0 0 1500 1500 0 1000000000000 bench\n";
    // Places the nodes on a grid 40 wide, 35 apart in x and 55 in y: id 41 lands at (35, 55). The
    // ids must cover the 1 to kNodes range that recordLine uses.
    for (int id = 1; id <= kNodes; ++id)
        part += "1 " + QByteArray::number(id) + ' ' + QByteArray::number(id % 40 * 35) + ' '
                + QByteArray::number(id / 40 * 55) + " 0 0 0 0\n";
    part += "Initialization completed\n";
    return part;
}

// The function-local static creates the directory on first use and keeps it until the program
// exits, when QTemporaryDir removes it with the recordings inside.
QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The recording of `lines` records, made once per run.
QString recording(qint64 lines)
{
    static QHash<qint64, QString> made;
    // Families that ask for the same line count share one file. A failed open returns an empty
    // path and stores nothing, so a later call tries again.
    if (made.contains(lines))
        return made.value(lines);
    const QString path = workDir().filePath(QStringLiteral("bench-%1.ani").arg(lines));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QByteArray block = initializationPart();
    for (qint64 i = 0; i < lines; ++i) {
        block += recordLine(i);
        block += '\n';
        // Writing out whenever the block passes 4 MiB (4194304 bytes) keeps the full text of a
        // large recording out of memory.
        if (block.size() > (1 << 22)) {
            file.write(block);
            block.clear();
        }
    }
    // Writes the rest that stayed below the threshold. The QFile destructor then flushes and
    // closes the file on return, before the caller opens it.
    file.write(block);
    made.insert(lines, path);
    return path;
}

// The records as text, for the decoding families (the larger size goes
// over the same million ten times).
const QStringList &recordTexts()
{
    static const QStringList texts = [] {
        QStringList made;
        made.reserve(kSmall);
        for (qint64 i = 0; i < kSmall; ++i)
            made.append(QString::fromLatin1(recordLine(i)));
        return made;
    }();
    return texts;
}

// A recorded file's scenario: playback, run mode 0.
std::unique_ptr<S3DVisualizerScenario> playbackScenario()
{
    auto scenario = std::make_unique<S3DVisualizerScenario>();
    SEventProcessor *p = scenario->eventProcessor();
    p->setPlaybackMode(1);
    p->setRunMode(0);
    p->eventQueueHandler()->stopTimerEvent();
    return scenario;
}

} // namespace

static void BM_PlaybackPlainReadAndSplit(benchmark::State &state)
{
    const QString path = recording(state.range(0));
    qint64 words = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            words += line.split(' ').size();
        }
    }
    // Using the total keeps the optimizer from dropping the work that produced it.
    benchmark::DoNotOptimize(words);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

static void BM_PlaybackPlainLineRead(benchmark::State &state)
{
    const QString path = recording(state.range(0));
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        while (!file.atEnd())
            bytes += file.readLine().size();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

static void BM_PlaybackConstruction(benchmark::State &state)
{
    const QString path = recording(state.range(0));
    auto scenario = playbackScenario();
    SEventQueueHandler *queue = scenario->eventProcessor()->eventQueueHandler();
    for (auto _ : state) {
        if (!scenario->openRecordedFile(path))
            state.SkipWithError("not ready");
        // Only the opening is timed; the queue is emptied off the clock so that events do not pile
        // up from one iteration to the next.
        state.PauseTiming();
        queue->flushEventQueue();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

static void BM_PlaybackRewind(benchmark::State &state)
{
    const QString path = recording(state.range(0));
    auto scenario = playbackScenario();
    scenario->openRecordedFile(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    // Moves the reader off the start before timing, so the first rewind has the whole recording to
    // go back over.
    reader->skipToEnd();
    for (auto _ : state) {
        reader->rewind();
        benchmark::DoNotOptimize(reader->linesRead());
    }
}

static void BM_PlaybackSkipToEnd(benchmark::State &state)
{
    const QString path = recording(state.range(0));
    auto scenario = playbackScenario();
    scenario->openRecordedFile(path);
    SRecordedFileReader *reader = scenario->recordedFileReader();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this untimed rewind, every skip after the first would begin at the end of the
        // recording.
        reader->rewind();
        state.ResumeTiming();
        reader->skipToEnd();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

static void BM_PlaybackDecodeAlone(benchmark::State &state)
{
    const QStringList &texts = recordTexts();
    // One round at 1,000,000 lines and ten at 10,000,000, which matches the item count reported
    // below. A size under kSmall would give zero rounds.
    const qint64 rounds = state.range(0) / kSmall;
    // No scenario is needed here, since the events are created and deleted but never processed.
    SEventProcessor processor(nullptr, nullptr);
    SEventGenerator *generator = processor.eventGenerator();
    for (auto _ : state) {
        for (qint64 r = 0; r < rounds; ++r)
            for (const QString &text : texts)
                delete generator->createEvent(text, false);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

static void BM_PlaybackDecodeAndApply(benchmark::State &state)
{
    const QStringList &texts = recordTexts();
    const qint64 rounds = state.range(0) / kSmall;
    auto scenario = playbackScenario();
    SEventProcessor *p = scenario->eventProcessor();
    SEventGenerator *generator = p->eventGenerator();
    for (const QByteArray &line : initializationPart().split('\n')) {
        // The text ends in a newline, so split yields an empty last piece; the test lets lines
        // that give no event pass.
        if (SEvent *event = generator->createEvent(QString::fromLatin1(line), false)) {
            event->process();
            delete event;
        }
    }
    // The records name nodes 1 to 1000, so the figures mean something only if the initialization
    // lines created all of them.
    if (scenario->nodes().size() != kNodes)
        state.SkipWithError("the nodes were not made");
    // The initialization lines above ran in mode 0, set by playbackScenario; the mode changes only
    // once the nodes exist.
    p->setRunMode(2);
    for (auto _ : state) {
        for (qint64 r = 0; r < rounds; ++r) {
            for (const QString &text : texts) {
                if (SEvent *event = generator->createEvent(text, false)) {
                    event->process();
                    // The caller owns the event, so it is deleted here after processing.
                    delete event;
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

namespace {
void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(kSmall);
    // An unset or non-numeric variable reads as 0, which leaves the large size out.
    if (qEnvironmentVariableIntValue("KELIO_BENCH_PLAYBACK_LARGE") == 1)
        b->Arg(kLarge);
    b->Unit(benchmark::kMillisecond);
}
void sizesMicro(benchmark::internal::Benchmark *b)
{
    sizes(b);
    // Set after sizes, because the later Unit call replaces its milliseconds.
    b->Unit(benchmark::kMicrosecond);
}
} // namespace

BENCHMARK(BM_PlaybackPlainReadAndSplit)->Apply(sizes);
BENCHMARK(BM_PlaybackConstruction)->Apply(sizes);
BENCHMARK(BM_PlaybackPlainLineRead)->Apply(sizes);
BENCHMARK(BM_PlaybackSkipToEnd)->Apply(sizes);
BENCHMARK(BM_PlaybackRewind)->Apply(sizesMicro);
BENCHMARK(BM_PlaybackDecodeAlone)->Apply(sizes);
BENCHMARK(BM_PlaybackDecodeAndApply)->Apply(sizes);

int main(int argc, char **argv)
{
    // Must come before QApplication is constructed, which is when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

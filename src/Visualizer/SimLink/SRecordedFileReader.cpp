/*
 * Turns the lines of a recorded file into events and feeds them to the scenario's event queue.
 * Construction scans the whole file for its line counts and the marker, then decodes up to the
 * marker; only if that succeeds does m_ready let requests and moves through. A request sets a flag
 * under m_mutex and starts or wakes run(), which reads one batch, checks that the position has not
 * moved, and hands it over. rewind() and skipToEnd() raise the generation, move the position under
 * the same mutex, and then empty the pipeline.
 */
#include "Visualizer/SimLink/SRecordedFileReader.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SVisualizerHost.h"
#include "Visualizer/SimLink/SEvent.h"
#include "Visualizer/SimLink/SEventGenerator.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"

#include <QFileInfo>
#include <QProgressDialog>

#include <cstring>
#include <limits>

namespace {

constexpr qsizetype kReadChunk = 256 * 1024;
// Has to stay in lower case: containsMarker() lowers the bytes of the line, not those of the
// marker.
constexpr char kMarker[] = "initialization completed";
// Without the terminating NUL, which sizeof counts: 25 - 1 = 24 bytes.
constexpr qsizetype kMarkerSize = sizeof(kMarker) - 1;

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The marker is ASCII, so no byte of a multi-byte character can be part of
// it: comparing bytes case-insensitively finds what the decoded text would.
bool containsMarker(const QByteArray &line)
{
    const qsizetype n = line.size();
    const char *d = line.constData();
    // The bound keeps d[i + k] inside the line: a line of 24 bytes is tried at position 0 only, a
    // shorter one not at all.
    for (qsizetype i = 0; i + kMarkerSize <= n; ++i) {
        if (asciiLower(d[i]) != 'i')
            continue;
        qsizetype k = 1;
        while (k < kMarkerSize && asciiLower(d[i + k]) == kMarker[k])
            ++k;
        if (k == kMarkerSize)
            return true;
    }
    return false;
}

} // namespace

// The order matters: the scan supplies m_initLines, by which the progress of the initialization
// part is divided, and m_ready is set last.
SRecordedFileReader::SRecordedFileReader(QObject *parent, S3DVisualizerScenario *scenario, const QString &fileName)
    : QThread(parent)
    , m_scenario(scenario)
    , m_fileName(fileName)
{
    m_processor = scenario ? scenario->eventProcessor() : nullptr;
    if (m_processor) {
        m_generator = m_processor->eventGenerator();
        m_queue = m_processor->eventQueueHandler();
    }
    setProgress(1, false);

    m_file.setFileName(fileName);
    bool opened = false;
    if (m_processor && m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        opened = true;
        // Connected before the file is ready; requestMoreData() ignores signals that arrive while
        // the initialization part is still being decoded.
        m_moreData = connect(m_queue, &SEventQueueHandler::signalGetMoreData, this,
                             &SRecordedFileReader::requestMoreData);
        QMutexLocker lock(&m_mutex);
        scanFile();
    }
    if (m_processor) {
        m_processor->guiStates()->setStepCommandInterval(m_initLines);
        m_queue->drainState().stepCommandInterval = m_initLines;
    }
    if (opened && readInitializationPart()) {
        m_ready = true;
        setProgress(10, true);
        return;
    }
    reportIncompleteFile();
    disconnect(m_moreData);
    setProgress(100, true);
}

SRecordedFileReader::~SRecordedFileReader()
{
    // Set before the wake-up. run() tests the flag under m_mutex before it sleeps, so the wake-up
    // cannot slip in between its test and its wait.
    m_stop = true;
    {
        QMutexLocker lock(&m_mutex);
        m_wake.wakeAll();
    }
    // A hand-over waiting for room in the queue sees the stop flag now.
    if (m_queue)
        m_queue->wakeWaiters();
    // The thread uses the file, the buffer and the mutexes, so it must have ended before any of
    // them goes.
    wait();
    disconnect(m_moreData);
    QMutexLocker lock(&m_mutex);
    m_file.close();
}

// ---- the file -----------------------------------------------------------------------

bool SRecordedFileReader::fill()
{
    // Drops the consumed bytes and moves their count into m_bufStart, so position() is unchanged:
    // 0 + 1000 becomes 1000 + 0. Pointers into the buffer are invalid after this call.
    if (m_bufPos > 0) {
        m_buffer.remove(0, m_bufPos);
        m_bufStart += m_bufPos;
        m_bufPos = 0;
    }
    if (!m_file.isOpen())
        return false;
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + kReadChunk);
    const qint64 got = m_file.read(m_buffer.data() + old, kReadChunk);
    // End of file and read error are treated alike. The buffer shrinks back to its old size, so
    // the unread space is never taken for file content.
    if (got <= 0) {
        m_buffer.resize(old);
        return false;
    }
    m_buffer.resize(old + qsizetype(got));
    return true;
}

void SRecordedFileReader::seekTo(qint64 offset)
{
    m_buffer.clear();
    m_bufPos = 0;
    // Must match the file's own offset, because position() is computed from it and not asked from
    // the file.
    m_bufStart = offset;
    if (m_file.isOpen())
        m_file.seek(offset);
}

bool SRecordedFileReader::atFileEnd() const
{
    // The file alone reaches its end as soon as the last block is loaded, while lines may still
    // wait in the buffer; both have to be used up.
    return m_bufPos >= m_buffer.size() && (!m_file.isOpen() || m_file.atEnd());
}

SRecordedFileReader::LineRead SRecordedFileReader::readRawLine(QByteArray &line)
{
    line.clear();
    bool tooLong = false;
    bool any = false;
    for (;;) {
        // Taken anew on each pass, since fill() shifts and may reallocate the buffer.
        const char *start = m_buffer.constData() + m_bufPos;
        const qsizetype available = m_buffer.size() - m_bufPos;
        const void *found = available > 0 ? std::memchr(start, '\n', size_t(available)) : nullptr;
        if (found) {
            const qsizetype length = static_cast<const char *>(found) - start;
            // Moved past the line break before the length is judged, so the next call starts at
            // the following line even after TooLong.
            m_bufPos += length + 1;
            if (tooLong || length > kMaxLineBytes)
                return LineRead::TooLong;
            line = QByteArray(start, length);
            if (line.endsWith('\r'))
                line.chop(1);
            return LineRead::Line;
        }
        if (available > 0)
            any = true;
        if (available > kMaxLineBytes) {
            // Passed over, never held: only the line break is looked for.
            tooLong = true;
            m_bufPos = m_buffer.size();
        }
        if (!fill()) {
            // The last line of a file that does not end in a line break.
            if (!any)
                return LineRead::End;
            const qsizetype length = m_buffer.size() - m_bufPos;
            if (tooLong || length > kMaxLineBytes) {
                m_bufPos = m_buffer.size();
                return LineRead::TooLong;
            }
            line = QByteArray(m_buffer.constData() + m_bufPos, length);
            m_bufPos = m_buffer.size();
            if (line.endsWith('\r'))
                line.chop(1);
            return LineRead::Line;
        }
    }
}

// Counts as readRawLine() does, so both can be added up: for "a\nb" the unfinished "b" sets
// partial and is counted once fill() finds nothing more.
qint64 SRecordedFileReader::skipLines(qint64 n)
{
    qint64 passed = 0;
    bool partial = false;
    while (passed < n) {
        if (m_bufPos >= m_buffer.size() && !fill()) {
            if (partial)
                ++passed;
            break;
        }
        const char *data = m_buffer.constData();
        const char *p = data + m_bufPos;
        const char *end = data + m_buffer.size();
        while (passed < n && p < end) {
            const void *found = std::memchr(p, '\n', size_t(end - p));
            if (!found) {
                partial = true;
                p = end;
                break;
            }
            ++passed;
            partial = false;
            p = static_cast<const char *>(found) + 1;
        }
        // Turned back into an offset before the next fill(), which would leave p dangling.
        m_bufPos = p - data;
    }
    return passed;
}

void SRecordedFileReader::scanFile()
{
    seekTo(0);
    QByteArray line;
    int lines = 0;
    for (;;) {
        const LineRead read = readRawLine(line);
        if (read == LineRead::End)
            break;
        ++lines;
        // A line over the limit is counted but not searched, just as readInitializationPart()
        // counts it without decoding it.
        if (read == LineRead::Line && containsMarker(line)) {
            m_markerFound = true;
            break;
        }
    }
    m_initLines = lines;
    const qint64 rest = skipLines(std::numeric_limits<qint64>::max());
    m_totalLines = int(qMin<qint64>(std::numeric_limits<int>::max(), lines + rest));
    if (!m_markerFound)
        m_initLines = m_totalLines;
    seekTo(0);
}

bool SRecordedFileReader::readInitializationPart()
{
    // On the GUI thread before the reader thread exists: decoding here
    // applies moves at once and queues the rest for the file menu's drain.
    QByteArray line;
    for (;;) {
        LineRead read;
        bool atEnd;
        {
            QMutexLocker lock(&m_mutex);
            read = readRawLine(line);
            atEnd = atFileEnd();
        }
        if (read == LineRead::End || atEnd)
            return false; // the marker, if any, has no successor
        if (read == LineRead::Line) {
            if (SEvent *event = m_generator->createEvent(decodeLine(line), false))
                m_queue->slotAddToEventQueue(event);
        }
        int progress = 0;
        {
            QMutexLocker lock(&m_mutex);
            ++m_linesRead;
            // The initialization part fills the first ten steps: 45 of 200 lines give 450 / 200 =
            // 2. The product is formed in 64 bits so that a large file cannot overflow it.
            if (m_initLines > 0)
                progress = int(qint64(m_linesRead) * 10 / m_initLines);
            // Tested after the line was decoded and counted, so the marker line is consumed too
            // and the saved offset is the first byte behind it, where rewind() returns.
            if (read == LineRead::Line && containsMarker(line)) {
                m_initConsumed = m_linesRead;
                m_afterInitOffset = position();
                return true;
            }
        }
        // Outside the lock: a modal progress dialog handles events while its
        // value changes.
        if (progress > m_progress)
            setProgress(progress, false);
    }
}

QString SRecordedFileReader::decodeLine(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    const qsizetype nul = view.indexOf('\0');
    if (nul >= 0)
        view = view.first(nul);
    // Recordings are written in UTF-8; an older file in a single-byte
    // encoding keeps every character as the live link would read it.
    if (view.isValidUtf8())
        return QString::fromUtf8(view);
    return QString::fromLatin1(view);
}

// ---- progress and messages -----------------------------------------------------------

void SRecordedFileReader::setProgress(int value, bool done)
{
    // Kept even without a dialog, and never lowered.
    m_progress = qMax(m_progress, value);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    QProgressDialog *dialog = app && app->gui() ? app->gui()->progressDialog() : nullptr;
    if (!dialog)
        return;
    if (done) {
        // Nothing is left to wait for: the dialog goes instead of standing
        // at a tenth.
        dialog->reset();
        dialog->hide();
        return;
    }
    // True for the constructor's first call only; the reading loop passes values above m_progress,
    // which is at least 1 by then.
    if (value <= 1) {
        dialog->setWindowTitle(QStringLiteral("Loading File"));
        dialog->setLabelText(QFileInfo(m_fileName).fileName());
        // A batch run has nobody to watch it.
        SVisualizerHost *host = SVisualizerHost::instance();
        if (!app->gui()->isBatchMode() && !(host && host->isBatchMode()))
            dialog->show();
    }
    dialog->setValue(value);
}

void SRecordedFileReader::reportIncompleteFile()
{
    const QString text = QStringLiteral("Incorrect animation file, Initialization completion line missing.");
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui()) {
        // The warning box writes to the error log instead in a batch run.
        app->gui()->showWarning(text);
        return;
    }
    if (m_processor)
        m_processor->writeToErrorLog(text, true);
    SVisualizerHost::log(text, true);
}

// ---- requests and the reader thread ---------------------------------------------------

void SRecordedFileReader::setBatchSize(int lines)
{
    // With zero lines a batch would read nothing, and the position would never advance. run()
    // picks a new size up with its next batch.
    m_batchSize = qMax(1, lines);
}

int SRecordedFileReader::totalLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_totalLines;
}

int SRecordedFileReader::initializationLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_initLines;
}

int SRecordedFileReader::linesRead() const
{
    QMutexLocker lock(&m_mutex);
    // Counts lines, not events: lines over the limit and lines passed by skipToEnd() are included.
    return m_linesRead;
}

int SRecordedFileReader::initializationLinesConsumed() const
{
    QMutexLocker lock(&m_mutex);
    return m_initConsumed;
}

bool SRecordedFileReader::isAtEnd() const
{
    QMutexLocker lock(&m_mutex);
    return m_atEnd;
}

void SRecordedFileReader::requestMoreData()
{
    if (!m_ready.load() || m_stop.load())
        return;
    QMutexLocker lock(&m_mutex);
    if (m_atEnd)
        return;
    // A request while a batch is being read is kept, not lost: the drain
    // asks only when its queue is empty, so at most one batch follows.
    m_requested = true;
    // The first request starts the thread, later ones find it asleep in run(). The flag is already
    // set in both cases, so it is seen even if the thread was not yet waiting.
    if (!isRunning())
        start(QThread::HighPriority);
    else
        m_wake.wakeAll();
}

void SRecordedFileReader::run()
{
    if (!m_generator || !m_queue)
        return;
    QList<SEvent *> batch;
    QByteArray line;
    while (!m_stop.load()) {
        quint64 generation = 0;
        {
            QMutexLocker lock(&m_mutex);
            // The loop tests the flag again after each wake-up, as a condition variable may wake
            // without a request.
            while (!m_stop.load() && !m_requested)
                m_wake.wait(&m_mutex);
            if (m_stop.load())
                break;
            // Cleared before the end test: left set, it would make the continue below spin without
            // ever waiting.
            m_requested = false;
            if (!m_ready.load() || m_atEnd)
                continue;
            // Read under the same lock as the request; each later comparison with it tells whether
            // the position has moved since.
            generation = m_generation.load();
        }
        const int limit = m_batchSize.load();
        bool stale = false;
        for (int i = 0; i < limit && !m_stop.load(); ++i) {
            // Held while the line is decoded too, so a move of the position
            // can wait until no line of the old position is in flight.
            QMutexLocker decoding(&m_decodeMutex);
            LineRead read;
            {
                QMutexLocker lock(&m_mutex);
                // Checked before each line, under the lock that moves take, so no line of the new
                // position can enter a batch of the old one.
                if (m_generation.load() != generation) {
                    stale = true;
                    break;
                }
                read = readRawLine(line);
                if (read == LineRead::End)
                    break;
                ++m_linesRead;
            }
            // Still uses up one turn of the loop, so a batch may carry fewer events than its
            // limit.
            if (read == LineRead::TooLong)
                continue;
            if (SEvent *event = m_generator->createEvent(decodeLine(line), false))
                batch.append(event);
        }
        if (m_stop.load())
            break;
        bool finished = false;
        if (!stale) {
            QMutexLocker lock(&m_mutex);
            // A move may have come after the last line was read. Testing again under the lock that
            // closes the file keeps an old batch from ending the new position.
            if (m_generation.load() != generation) {
                stale = true;
            } else if (atFileEnd()) {
                m_file.close();
                m_atEnd = true;
                finished = true;
            }
        }
        if (stale) {
            qDeleteAll(batch);
            batch.clear();
            continue;
        }
        // The end travels behind the last records instead of beside them,
        // so the drain applies every record before the playback ends.
        if (finished)
            batch.append(new SGlobalEvent(m_processor, SGlobalEvent::GuiFinished));
        if (m_queue->addBatch(batch, &m_stop, &m_generation, generation)) {
            m_batches.fetch_add(1);
        } else {
            // A refused batch remains this thread's to delete.
            qDeleteAll(batch);
            batch.clear();
        }
    }
    // Leaving through the stop flag can strand events already decoded but not handed over.
    qDeleteAll(batch);
}

// ---- moving the position --------------------------------------------------------------

void SRecordedFileReader::discardOldPosition()
{
    // A line read before the move may still be decoding: once it is done
    // its move waits among the pending ones, which go with the queue.
    { QMutexLocker decoding(&m_decodeMutex); }
    if (m_processor) {
        static_cast<void>(m_processor->linkState()->takePendingMoves());
        m_queue->flushEventQueue();
    }
}

void SRecordedFileReader::abandonBatch()
{
    QMutexLocker lock(&m_mutex);
    // The position itself stays: lines of the dropped batch are already counted and are not read
    // again unless a move follows.
    m_generation.fetch_add(1);
}

void SRecordedFileReader::rewind()
{
    if (!m_ready.load() || !m_processor)
        return;
    bool reopened = false;
    {
        QMutexLocker lock(&m_mutex);
        m_generation.fetch_add(1);
        m_linesRead = m_initConsumed;
        if (!m_file.isOpen()) {
            if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                // If the file cannot be opened again, the reader stays at its end and further
                // requests return at once.
                m_atEnd = true;
                return;
            }
            reopened = true;
        }
        seekTo(m_afterInitOffset);
        m_atEnd = false;
    }
    // Called with m_mutex released. run() takes m_decodeMutex first and m_mutex inside it, so
    // waiting here in the opposite order could deadlock.
    discardOldPosition();

    if (m_processor->runMode() == 6) {
        m_processor->setRunMode(0);
        if (SGuiStates *states = m_processor->guiStates())
            states->setRunState(0);
        m_processor->setStepState(2);
        m_processor->setCurrentSimulationTimeString(QStringLiteral("0"));
        m_processor->setRunFinished(false);
        m_processor->updateGui();
        S3DGui::refreshTimeDisplay(m_processor->scenario());
        emit m_queue->signalUpdateViews();
    }
    m_processor->guiStates()->setStepCommandInterval(m_initLines);
    m_queue->drainState().stepCommandInterval = m_initLines;

    // Only a rewind from the closed file asks for a batch itself; otherwise reading resumes with
    // the next request of the drain.
    if (reopened) {
        QMutexLocker lock(&m_mutex);
        m_requested = true;
        if (!isRunning())
            start(QThread::HighPriority);
        else
            m_wake.wakeAll();
    }
}

void SRecordedFileReader::skipToEnd()
{
    if (!m_ready.load() || !m_processor)
        return;
    {
        QMutexLocker lock(&m_mutex);
        m_generation.fetch_add(1);
        // With 1000 lines in all and 300 read, 696 are skipped and m_linesRead becomes 996. With
        // four or fewer left the result is not positive and the position stays.
        const qint64 wanted = qint64(m_totalLines) - 4 - m_linesRead;
        if (wanted > 0 && m_file.isOpen())
            m_linesRead += int(skipLines(wanted));
    }
    discardOldPosition();
    m_processor->guiStates()->setStepCommandInterval(5);
    m_queue->drainState().stepCommandInterval = 5;
}

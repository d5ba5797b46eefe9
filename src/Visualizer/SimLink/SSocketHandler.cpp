/*
 * Launches simulator child processes, listens on the loopback port and pairs each accepted
 * connection with the launch it came from. A launch first records an entry holding the process and
 * its processor. When a connection arrives, its far end is looked up in /proc and matched to a
 * launched process or a descendant of one, and the entry gains a reader thread. The child's output
 * and exit reach the processor through the process object, while the handler's entry list serves
 * pairing, shutdown and lookups. The server has to be listening before a launch, since the command
 * line tells the child which port to use.
 */
#include "Visualizer/SimLink/SSocketHandler.h"

#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "main/external_socket.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SGlobalEventHandler.h"
#include "Visualizer/SimLink/SGuiControls.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SSocketThread.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SRunSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QMap>
#include <QSettings>
#include <QTimer>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Filled by the first instance() call and cleared by the destructor, so existingInstance() may
// return null.
SSocketHandler *s_socketHandlerInstance = nullptr;

// The user and socket inode of the loopback connection whose far end is
// ours: found in /proc/net/tcp by the peer's address and ours.
bool socketHandlerPeerOwner(int fd, uint *uid, quint64 *inode)
{
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t len = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) != 0 || local.sin_family != AF_INET)
        return false;
    // getsockname() wrote its result length into len, so the full buffer size is set again before
    // the second call.
    len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &len) != 0 || peer.sin_family != AF_INET)
        return false;
    // In /proc/net/tcp the peer's socket lists the peer as local and us as
    // remote, addresses in host order of the kernel's 32-bit words.
    const QString wantLocal = QStringLiteral("%1:%2")
                                  .arg(peer.sin_addr.s_addr, 8, 16, QLatin1Char('0'))
                                  .arg(ntohs(peer.sin_port), 4, 16, QLatin1Char('0'))
                                  .toUpper();
    // With our end at the loopback address and port 4000, a little-endian machine gives
    // "0100007F:0FA0". The padding to 8 and 4 digits matters because the kernel prints fixed
    // widths and the match is on text.
    const QString wantRemote = QStringLiteral("%1:%2")
                                   .arg(local.sin_addr.s_addr, 8, 16, QLatin1Char('0'))
                                   .arg(ntohs(local.sin_port), 4, 16, QLatin1Char('0'))
                                   .toUpper();
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        // The table pads its columns with blanks; collapsing them makes the indexes fixed: 1 is
        // the local address, 2 the remote address, 7 the uid and 9 the inode.
        const QList<QByteArray> f = raw.simplified().split(' ');
        // Drops the empty piece after the last newline. The heading line is long enough to pass,
        // but its words match no address.
        if (f.size() < 10)
            continue;
        if (QString::fromLatin1(f.at(1)).toUpper() == wantLocal
            && QString::fromLatin1(f.at(2)).toUpper() == wantRemote) {
            bool ok1 = false;
            bool ok2 = false;
            *uid = f.at(7).toUInt(&ok1);
            *inode = f.at(9).toULongLong(&ok2);
            // An address pair names one connection, so the search ends at the first match, and a
            // number that does not parse counts as a failed lookup.
            return ok1 && ok2;
        }
    }
    return false;
}

// Parent of every process, read once from /proc.
QMap<qint64, qint64> socketHandlerParentTable()
{
    QMap<qint64, qint64> parents;
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return parents;
    while (dirent *e = ::readdir(dir)) {
        bool ok = false;
        const qint64 pid = QByteArray(e->d_name).toLongLong(&ok);
        // Only the numeric names in /proc are processes.
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process can end between the directory listing and this open; it is then left out of
        // the table.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The name is in parentheses and may hold blanks: read after the last ')'.
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        // The text after ") " starts with the state and then the parent. For "812 (my sim) S 640
        // ..." the rest is "S 640 ...", so index 1 gives 640.
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (rest.size() > 1)
            parents.insert(pid, rest.at(1).toLongLong());
    }
    ::closedir(dir);
    return parents;
}

bool socketHandlerProcessHoldsSocket(qint64 pid, quint64 inode)
{
    // The link of a socket descriptor reads "socket:[<inode>]", which ties a process to the inode
    // found in /proc/net/tcp.
    const QByteArray wanted = "socket:[" + QByteArray::number(inode) + ']';
    const QByteArray dirPath = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *dir = ::opendir(dirPath.constData());
    // A process that has ended, or whose descriptors may not be listed, counts as not holding the
    // socket.
    if (!dir)
        return false;
    bool found = false;
    while (dirent *e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const QByteArray link = dirPath + '/' + e->d_name;
        // The wanted text has at most 29 characters, so 64 bytes suffice. A longer link target is
        // cut off and cannot match, and since readlink() adds no terminator, the length n is
        // passed on explicitly.
        char buffer[64];
        const ssize_t n = ::readlink(link.constData(), buffer, sizeof buffer);
        if (n > 0 && QByteArray(buffer, n) == wanted) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

QString socketHandlerProductTitle()
{
    return QStringLiteral("Kelio");
}

} // namespace

// ---- the child process -------------------------------------------------------

SSimulatorProcess::SSimulatorProcess(SSocketHandler *handler, SEventProcessor *processor)
    : QProcess(handler)
    , m_processor(processor)
{
    // With merged channels the child's error text arrives on standard output, in the order it was
    // written, so one reading slot covers both.
    setProcessChannelMode(QProcess::MergedChannels);
    connect(this, &QProcess::readyReadStandardOutput, this, &SSimulatorProcess::readStandardOutput);
    connect(this, &QProcess::readyReadStandardError, this, &SSimulatorProcess::readStandardOutput);
    connect(this, &QProcess::errorOccurred, this, &SSimulatorProcess::processError);
    connect(this, &QProcess::finished, this, &SSimulatorProcess::processFinished);
}

SSimulatorProcess::~SSimulatorProcess()
{
    // The wait lets the killed child be reaped before QProcess is torn down; finished() can still
    // be delivered to processFinished() during it.
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished(2000);
    }
}

void SSimulatorProcess::readStandardOutput()
{
    // Only whole lines are taken. A partial line stays in the QProcess buffer until its newline
    // arrives.
    while (canReadLine()) {
        QString line = QString::fromLocal8Bit(readLine());
        // Two passes remove a "\r\n" ending: "Done\r\n" becomes "Done\r" and then "Done". A line
        // holding only a newline is passed on as an empty string.
        for (int i = 0; i < 2; ++i) {
            if (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
                line.chop(1);
        }
        // The line has already been read, so the buffer keeps draining after the processor is
        // gone.
        if (m_processor)
            m_processor->appendOutput(line);
    }
}

void SSimulatorProcess::processError(QProcess::ProcessError error)
{
    // m_exited makes simulatorExited() run at most once per process, whichever of this slot and
    // processFinished() comes first.
    if (error == QProcess::FailedToStart) {
        if (m_processor && !m_exited) {
            // No finished() follows a failed start.
            m_exited = true;
            m_processor->simulatorExited();
        }
        if (m_processor) {
            m_processor->appendOutput(QStringLiteral("Cannot start Kelio process"));
            if (SGlobalEventHandler *handler = m_processor->globalEventHandler())
                emit handler->signalSimulationFailedToStart(errorString());
        }
        return;
    }
    // Other errors only drain the output here; the end of a process that did start is handled in
    // processFinished().
    readStandardOutput();
}

void SSimulatorProcess::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // The old flag value is saved before it is set, so that an exit already reported by
    // processError() is not reported again.
    const bool counted = !m_exited;
    m_exited = true;
    // Drained before anything reacts to the exit, so the child's last lines reach the output
    // first.
    readStandardOutput();
    SEventProcessor *p = m_processor;
    if (!p)
        return;
    // Counterpart of the simulatorLaunched() call in launchSimulation().
    if (counted)
        p->simulatorExited();
    bool wasArmed = false;
    if (SGuiControls *controls = p->guiControls(); controls && controls->isAbortTimerActive()) {
        controls->stopAbortTimer();
        wasArmed = true;
    }
    Q_UNUSED(wasArmed)
    p->globalEventHandler()->emitSignalSimulationComplete();
    p->linkState()->setBatchRunning(false);
    p->setRecordingMode(2);
    // The steps up to here apply to any scenario. What follows changes run mode and GUI state,
    // which this method does only for the current scenario.
    if (!p->isCurrentScenario())
        return;
    // Tested before the exit code, because QProcess gives no meaningful code after a crash. A
    // child ended by kill() also arrives here as a crash exit. This is the one branch that goes on
    // to the shared tail at the end; the other two return.
    if (exitStatus == QProcess::CrashExit) {
        if (p->runMode() != 1) {
            p->setRunMode(5);
            p->guiStates()->setLiveTraceEnabled(false);
        } else {
            p->guiStates()->setLiveTraceEnabled(true);
        }
    } else if (exitCode != 0) {
        // Run mode 5, which the crash branch also sets, suppresses the warning and the state
        // changes below.
        if (p->runMode() != 5) {
            if (SVisualizerApp *app = SVisualizerApp::existingInstance())
                app->raiseOutputWindow();
            SMessageBox::warning(nullptr, socketHandlerProductTitle(),
                                 QStringLiteral("The simulator exited with an error status.  Check the output "
                                                "window for the exact error messages."),
                                 QMessageBox::Ok);
            p->setRunMode(1);
            p->setPlaybackMode(2);
            p->setAnimationState(2);
            p->settleAfterRun();
            p->guiStates()->setLiveTraceEnabled(true);
            p->updateGui();
        }
        return;
    } else {
        // A clean exit without the end record would leave the run animating
        // for good: once the link has drained, end it as the record would.
        if (!p->isRunFinished() && p->runMode() != 1) {
            // The processor can be destroyed while the timer is still polling, so the lambda holds
            // a guarded pointer and checks it on every tick.
            QPointer<SEventProcessor> guard(p);
            auto *poll = new QTimer(this);
            // Polling keeps the event loop going while the readers finish. A tick gives up early
            // as long as a reader runs or events remain queued, and the next one tries again 20 ms
            // later.
            poll->setInterval(20);
            connect(poll, &QTimer::timeout, this, [guard, poll]() {
                if (!guard) {
                    poll->deleteLater();
                    return;
                }
                // Looked up afresh on each tick because entries can be removed meanwhile. With no
                // entries left the list is empty and only the queue is waited for.
                const auto threads = SSocketHandler::instance()->threadsOf(guard);
                for (SSocketThread *t : threads) {
                    if (t->isRunning())
                        return;
                }
                // Pulls events itself, so the queue can empty even if nothing else asks for them.
                guard->eventQueueHandler()->slotGetEvent();
                if (guard->eventQueueHandler()->queuedCount() > 0)
                    return;
                poll->stop();
                poll->deleteLater();
                // Checked again because the events just drained may have included the end record;
                // without this the run could be ended twice.
                if (!guard->isRunFinished() && guard->runMode() != 1) {
                    guard->appendOutput(QStringLiteral(
                        "Warning: The simulator exited without reporting the end of the simulation."));
                    guard->globalEventHandler()->processGuiFinishedEvent();
                }
            });
            poll->start();
        }
        return;
    }
    // Only the crash branch gets here.
    if (p->runMode() != 1) {
        p->setRunMode(5);
        p->setAnimationState(2);
        p->settleAfterRun();
        p->updateGui();
        // Removes the scenario's entries and detaches their readers. This process object survives
        // the call, because it is owned by the handler and not by an entry.
        SSocketHandler::instance()->deleteConnection(p, false);
        p->guiStates()->setSwitchToDesignerEnabled(true);
    }
}

// ---- the server --------------------------------------------------------------

SSocketHandler *SSocketHandler::instance()
{
    if (!s_socketHandlerInstance)
        s_socketHandlerInstance = new SSocketHandler;
    return s_socketHandlerInstance;
}

SSocketHandler *SSocketHandler::existingInstance()
{
    return s_socketHandlerInstance;
}

SSocketHandler::SSocketHandler()
{
    // Reports of the socket layer may come from reader threads: the signal
    // reaches the GUI thread queued.
    EXTERNAL_SocketSetReportSink([this](const QString &text) { emit signalErrorLog(text); });
}

SSocketHandler::~SSocketHandler()
{
    // The sink captures this handler, so it is removed first; otherwise a reader thread could
    // report into an object being destroyed.
    EXTERNAL_SocketSetReportSink({});
    deleteAllProcess();
    for (SSimulatorConnection *entry : std::as_const(m_connections)) {
        // Deleting a thread object stops the reader and waits for it, so no reader started through
        // these entries outlives the handler. An entry whose child never connected holds a null
        // thread, which delete accepts.
        delete entry->thread;
        delete entry;
    }
    m_connections.clear();
    if (s_socketHandlerInstance == this)
        s_socketHandlerInstance = nullptr;
}

bool SSocketHandler::startServer(bool restart)
{
    // Without restart an open server counts as success and signalServerStarted is not emitted.
    // With restart it is closed first, so that a changed port setting takes effect.
    if (isListening()) {
        if (!restart)
            return true;
        close();
    }
    QSettings settings(BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini")), QSettings::IniFormat);
    // Stored before listen() is tried, so port() returns the configured value even when listening
    // fails. A missing setting gives 4000.
    m_port = settings.value(QStringLiteral("play_mode/port"), 4000).toInt();
    if (!listen(QHostAddress::LocalHost, quint16(m_port))) {
        // An installed handler replaces the dialog; in both cases the failure is also signalled
        // and returned.
        if (m_portErrorHandler)
            m_portErrorHandler(m_port);
        else
            SPortError::showFor(m_port);
        emit signalServerStarted(false);
        return false;
    }
    emit signalServerStarted(true);
    return true;
}

QString SSocketHandler::runName(const QString &experimentName, const QDateTime &when)
{
    // The English locale keeps the month name in plain letters whatever the user's language.
    // Without an am/pm mark in the format, hh counts 24 hours, so morning and evening runs get
    // different names.
    QString name = experimentName + QLatin1Char('.')
                   + QLocale(QLocale::English).toString(when, QStringLiteral("MMM.dd.yy_hh.mm.ss"));
    // Only letters, digits and '-' reach the file name; '.' and anything else
    // becomes '_'.
    for (QChar &c : name) {
        // Compared by character range because QChar::isLetter() would also accept accented
        // letters. An experiment name "Test A#1" becomes "Test_A_1".
        const ushort u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    return name;
}

bool SSocketHandler::launchSimulation(const SLaunchRequest &request)
{
    SEventProcessor *p = request.processor;
    if (!p)
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QLocale(QLocale::English).toString(now, QStringLiteral("MMM dd, yyyy h:mm:ss ap"));
    p->appendOutput(QStringLiteral("<br>---------------------------- %1 ----------------------------<br>").arg(stamp));
    const QString mode = request.emulation ? QStringLiteral("-emulation") : QStringLiteral("-simulation");
    const QFileInfo scenario(request.scenarioFile);
    // The command gets only the file name of the scenario, which works because the child's working
    // directory is set to the scenario's folder below.
    SRunSettings settings(nullptr, nullptr);
    QStringList command = settings.buildCommand(scenario.fileName(), QStringLiteral("127.0.0.1"),
                                                QString::number(m_port), mode);
    // Returns before a process or an entry exists, so there is nothing to undo.
    if (command.isEmpty() || command.first().isEmpty()) {
        p->appendOutput(QStringLiteral("Cannot start Kelio process: no simulator command is configured."));
        return false;
    }
    // The first element is the program and the rest are its arguments; the run name goes last.
    const QString program = command.takeFirst();
    m_lastRunName = runName(request.experimentName, now);
    command.append(m_lastRunName);

    auto *process = new SSimulatorProcess(this, p);
    QString line = QStringLiteral("Launching simulator/emulator: %1 with args: ").arg(program);
    for (const QString &arg : std::as_const(command))
        line += QStringLiteral("%1 ").arg(arg);
    p->appendOutput(line);
    process->setWorkingDirectory(scenario.absolutePath());

    // The entry is in the list before start(), because pairing and cleanup find the process only
    // through it. simulatorLaunched() also comes first, since a failed start may be reported from
    // within start() and calls simulatorExited().
    auto *entry = new SSimulatorConnection;
    entry->process = process;
    entry->processor = p;
    m_connections.append(entry);
    p->simulatorLaunched();
    process->start(program, command, QIODevice::ReadWrite);
    // True means that a start was attempted. A program that cannot be started is reported later
    // through processError().
    return true;
}

SSocketHandler::SSimulatorConnection *SSocketHandler::entryForPeer(qintptr socketDescriptor, QString *why)
{
    uint uid = 0;
    quint64 inode = 0;
    // The socket's inode is the key for the search below; without it the peer cannot be tied to a
    // process.
    if (!socketHandlerPeerOwner(int(socketDescriptor), &uid, &inode)) {
        *why = QStringLiteral("its owner could not be determined");
        return nullptr;
    }
    if (uid != ::getuid()) {
        *why = QStringLiteral("it belongs to another user");
        return nullptr;
    }
    // Launched processes still running, newest first. A child can connect
    // before its start-up notification reached this loop, while the process
    // still reads as starting: it has its pid already, so it counts.
    QList<SSimulatorConnection *> candidates;
    for (auto it = m_connections.crbegin(); it != m_connections.crend(); ++it) {
        SSimulatorConnection *entry = *it;
        if (entry->process && entry->processor && entry->process->state() != QProcess::NotRunning
            && entry->process->processId() > 0)
            candidates.append(entry);
    }
    // Tested before the parent table is built, which would read a file for every process on the
    // machine.
    if (candidates.isEmpty()) {
        *why = QStringLiteral("no simulator is awaited");
        return nullptr;
    }
    // One snapshot serves all candidates of this connection.
    const QMap<qint64, qint64> parents = socketHandlerParentTable();
    for (SSimulatorConnection *entry : std::as_const(candidates)) {
        const qint64 root = entry->process->processId();
        // The launched process and every descendant of it.
        QList<qint64> family{root};
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            qint64 up = it.value();
            // Climbs from a process towards the launched one. With 500 launched, 510 its child and
            // 520 a child of 510, the walk for 520 goes 510, 500 and adds 520. It ends at pid 1,
            // at a parent absent from the table (0), or after 64 steps, which bounds it should the
            // snapshot contain a loop.
            for (int depth = 0; depth < 64 && up > 1; ++depth) {
                if (up == root) {
                    family.append(it.key());
                    break;
                }
                up = parents.value(up, 0);
            }
        }
        // The launched program may be a wrapper that starts the real simulator, so the socket can
        // be held by a descendant. The launched process itself is tried first.
        for (qint64 pid : std::as_const(family)) {
            if (socketHandlerProcessHoldsSocket(pid, inode))
                return entry;
        }
    }
    *why = QStringLiteral("it does not come from a simulator this program started");
    return nullptr;
}

void SSocketHandler::startThread(SSimulatorConnection *entry, qintptr socketDescriptor)
{
    // Created without a parent: it is deleted either by the handler's destructor or, once
    // detached, by deleteLater().
    auto *thread = new SSocketThread(nullptr, entry->processor, socketDescriptor);
    connect(thread, &SSocketThread::signalErrorLog, this, &SSocketHandler::signalErrorLog);
    entry->thread = thread;
    // Starts the thread, which has not run until now.
    thread->requestMoreData();
}

void SSocketHandler::incomingConnection(qintptr socketDescriptor)
{
    QString why;
    // QTcpServer passes a bare descriptor and no socket object exists yet, so a refused one has to
    // be closed here or it would leak.
    SSimulatorConnection *owner = entryForPeer(socketDescriptor, &why);
    if (!owner) {
        ::shutdown(int(socketDescriptor), SHUT_RDWR);
        ::close(int(socketDescriptor));
        emit signalErrorLog(QStringLiteral("Refused a connection to the animation port: %1.").arg(why));
        return;
    }
    // The launch's first connection fills its entry; further ones join it.
    SSimulatorConnection *entry = owner;
    // An entry holds at most one thread. A further connection gets its own entry with the same
    // process and processor, so one process can appear in several entries.
    if (owner->thread) {
        entry = new SSimulatorConnection;
        entry->process = owner->process;
        entry->processor = owner->processor;
        m_connections.append(entry);
    }
    startThread(entry, socketDescriptor);
}

void SSocketHandler::deleteConnection(SEventProcessor *processor, bool sendFinalization)
{
    const QString text = sendFinalization ? QStringLiteral("sendFinalizationCommand")
                                          : QStringLiteral("donotSendFinalizationCommand");
    // Runs backwards so that removeAt() does not shift entries still to be visited.
    for (qsizetype i = m_connections.size() - 1; i >= 0; --i) {
        SSimulatorConnection *entry = m_connections.at(i);
        // Done for every entry, before the scenario is compared, so pending output is delivered
        // even for other scenarios.
        if (entry->process)
            entry->process->readStandardOutput();
        if (entry->processor != processor)
            continue;
        if (SSocketThread *thread = entry->thread) {
            // The command has to be queued before the reader is detached: detaching disconnects
            // the processor and sets the stop flag, and the reader then writes what is already in
            // its buffer.
            if (entry->process && entry->process->state() == QProcess::Running)
                thread->receiveDataForSendingToSimulator(SEventReceiver::EndOfRun, text);
            thread->setScenarioReference(nullptr);
            // A detached reader writes what is queued, ends, then goes.
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            // finished() may have been emitted before the connection above was made, and then
            // nothing else would delete the thread object.
            if (thread->isFinished())
                thread->deleteLater();
        }
        m_connections.removeAt(i);
        // Frees the entry only; the process stays a child of the handler and can still report its
        // exit.
        delete entry;
    }
}

void SSocketHandler::deleteAllProcess()
{
    // Only requests the kills. The entries stay, and each exit is handled later in
    // processFinished().
    for (SSimulatorConnection *entry : std::as_const(m_connections)) {
        if (entry->process && entry->process->state() == QProcess::Running)
            entry->process->kill();
    }
}

bool SSocketHandler::killSimulation(SEventProcessor *processor)
{
    if (!processor)
        return false;
    QSettings exec(BorvaleManagerApp::userFilePath(QStringLiteral("exec.ini")), QSettings::IniFormat);
    // A missing setting counts as local mode.
    if (!exec.value(QStringLiteral("local/local_mode"), true).toBool()) {
        SMessageBox::information(nullptr, socketHandlerProductTitle(),
                                 QStringLiteral("Cannot kill remote simulator process. Please kill the simulator "
                                                "process at remote machine."),
                                 QMessageBox::Ok);
        return false;
    }
    bool killed = false;
    for (qsizetype i = m_connections.size() - 1; i >= 0; --i) {
        SSimulatorConnection *entry = m_connections.at(i);
        if (entry->process)
            entry->process->readStandardOutput();
        if (entry->processor != processor)
            continue;
        // A process that is not running is not counted, so the result can be false although
        // entries were removed.
        if (entry->process && entry->process->state() == QProcess::Running) {
            entry->process->kill();
            killed = true;
        }
        if (SSocketThread *thread = entry->thread) {
            // Unlike deleteConnection(), this sends no final command and closes the link at once,
            // as the process at the other end is being killed.
            thread->setScenarioReference(nullptr);
            thread->closeLink();
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            if (thread->isFinished())
                thread->deleteLater();
        }
        m_connections.removeAt(i);
        delete entry;
    }
    return killed;
}

void SSocketHandler::forgetProcessor(SEventProcessor *processor)
{
    for (SSimulatorConnection *entry : std::as_const(m_connections)) {
        // The stored pointers turn null when a processor is destroyed, so this has to be called
        // while it still exists; afterwards no entry would match.
        if (entry->processor == processor && entry->thread)
            entry->thread->setScenarioReference(nullptr);
    }
    // Detached readers no longer touch the pipeline; entries stay until the
    // process ends or the handler goes.
}

QList<SSocketThread *> SSocketHandler::threadsOf(const SEventProcessor *processor) const
{
    // Readers already detached by deleteConnection() or killSimulation() are not listed, as their
    // entries are gone.
    QList<SSocketThread *> threads;
    for (SSimulatorConnection *entry : m_connections) {
        if (entry->processor == processor && entry->thread)
            threads.append(entry->thread);
    }
    return threads;
}

QList<SSimulatorProcess *> SSocketHandler::processesOf(const SEventProcessor *processor) const
{
    QList<SSimulatorProcess *> processes;
    for (SSimulatorConnection *entry : m_connections) {
        // Joined connections share one process, so duplicates are filtered out.
        if (entry->processor == processor && entry->process && !processes.contains(entry->process.data()))
            processes.append(entry->process);
    }
    return processes;
}

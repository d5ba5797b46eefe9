#pragma once

#include "Visualizer/SimLink/SEventProcessor.h"

#include <QList>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>

#include <functional>

class SSocketHandler;
class SSocketThread;

// One simulator child process; copies its output into the scenario's output
// window and reacts to its failure and exit.
class SSimulatorProcess : public QProcess
{
    Q_OBJECT
public:
    SSimulatorProcess(SSocketHandler *handler, SEventProcessor *processor);
    ~SSimulatorProcess() override;
    SEventProcessor *processor() const { return m_processor; }
    bool exited() const { return m_exited; }

public slots:
    void readStandardOutput();
    void processError(QProcess::ProcessError error);
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    QPointer<SEventProcessor> m_processor;
    bool m_exited = false;
};

// What a launch needs to know of its scenario.
struct SLaunchRequest
{
    SEventProcessor *processor = nullptr;
    QString scenarioFile;   // path of the scenario's configuration file
    QString experimentName; // EXPERIMENT-NAME of the scenario
    bool emulation = false;
};

// The single TCP server of the animation link: listens on the loopback
// address, starts the simulator for a scenario and pairs the connections
// of the simulators it started with their scenario.
class SSocketHandler : public QTcpServer
{
    Q_OBJECT
public:
    struct SSimulatorConnection
    {
        SSocketThread *thread = nullptr;
        QPointer<SSimulatorProcess> process;
        QPointer<SEventProcessor> processor;
    };

    static SSocketHandler *instance();
    static SSocketHandler *existingInstance();
    ~SSocketHandler() override;

    // Listens on 127.0.0.1 at "play_mode/port" of preferences.ini.
    bool startServer(bool restart);
    int port() const { return m_port; }

    // Starts the simulator; false when there was nothing to start.
    bool launchSimulation(const SLaunchRequest &request);
    static QString runName(const QString &experimentName, const QDateTime &when);

    void deleteConnection(SEventProcessor *processor, bool sendFinalization);
    void deleteAllProcess();
    // Kills the scenario's local simulator processes; false when nothing was
    // killed (a remote run, or no process).
    bool killSimulation(SEventProcessor *processor);
    // The pipeline of a scenario is going away: its readers let go of it.
    void forgetProcessor(SEventProcessor *processor);

    const QList<SSimulatorConnection *> &connections() const { return m_connections; }
    QList<SSocketThread *> threadsOf(const SEventProcessor *processor) const;
    QList<SSimulatorProcess *> processesOf(const SEventProcessor *processor) const;
    // The run output name of the last launch.
    QString lastRunOutputName() const { return m_lastRunName; }

    // Test seam in place of the port-error dialog.
    void setPortErrorHandler(std::function<void(int)> handler) { m_portErrorHandler = std::move(handler); }

signals:
    void signalErrorLog(QString text);
    void signalServerStarted(bool started);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    SSocketHandler();
    SSimulatorConnection *entryForPeer(qintptr socketDescriptor, QString *why);
    void startThread(SSimulatorConnection *entry, qintptr socketDescriptor);

    int m_port = 4000;
    QList<SSimulatorConnection *> m_connections;
    QString m_lastRunName;
    std::function<void(int)> m_portErrorHandler;
};

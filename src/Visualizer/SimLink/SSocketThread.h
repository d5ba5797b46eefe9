#pragma once

#include "Visualizer/SimLink/SEventReceiver.h"

#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>

struct EXTERNAL_Socket;
class SEventProcessor;

// Serves one accepted simulator connection: reads its record lines, decodes
// them and hands the events to the scenario's queue in batches, and writes
// the commands addressed to the simulator, in order, from the same thread.
class SSocketThread : public QThread
{
    Q_OBJECT
public:
    SSocketThread(QObject *parent, SEventProcessor *processor, qintptr socketDescriptor);
    ~SSocketThread() override;

    // Detaches from the scenario (every caller passes null): no more
    // commands or decoding; queued commands are still written, then the
    // link ends.
    void setScenarioReference(SEventProcessor *processor);
    // The attached pipeline (GUI thread).
    SEventProcessor *processor() const;
    bool isStopped() const { return m_stop.load(); }
    bool isConnected() const;
    // Ends the link now (a silent simulator is not waited for).
    void closeLink();

    // Handed over so far (tests and benchmarks).
    int batchesHandedOver() const { return m_batches.load(); }
    QList<int> batchSizes() const;

public slots:
    void requestMoreData();
    void receiveDataForSendingToSimulator(SEventReceiver::SCommandType type, const QString &text);
    void connectionClosed();

signals:
    void signalErrorLog(QString text);
    // The link ended (the peer closed it or it was stopped).
    void signalLinkEnded();

protected:
    void run() override;

private:
    bool flushOutgoing(bool blockUntilDone);
    void handOver(QList<class SEvent *> &batch);

    std::atomic<bool> m_stop{false};
    qintptr m_descriptor;
    std::unique_ptr<EXTERNAL_Socket> m_socket;
    // Guards the processor pointer against a detach while a line is decoded.
    mutable QMutex m_processorMutex;
    SEventProcessor *m_processor;
    QPointer<SEventProcessor> m_guard;
    QMutex m_outMutex;
    QByteArray m_out;
    std::atomic<int> m_batches{0};
    mutable QMutex m_statsMutex;
    QList<int> m_batchSizes;
    QMetaObject::Connection m_moreDataConnection;
    QMetaObject::Connection m_commandConnection;
};

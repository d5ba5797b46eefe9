#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

class SGlobalEvent;
class SInitializeEvent;

// Applies the records that concern the whole run: initialization, time,
// assertions, errors, log texts, finalization and the end of the run.
class SGlobalEventHandler : public SBaseEventHandler
{
    Q_OBJECT
public:
    using SBaseEventHandler::SBaseEventHandler;

    void processGlobalEvent(SGlobalEvent *event);
    void processInitializeEvent(SInitializeEvent *event);

    void processInitializationCompleted(SGlobalEvent *event);
    void processSimulationTimeText(SGlobalEvent *event);
    void refreshViews(SGlobalEvent *event);
    void processTimeRecord(SGlobalEvent *event);
    void processAssertion(SGlobalEvent *event);
    void processError(SGlobalEvent *event);
    void processLogMessage(SGlobalEvent *event);
    void processFinalizing(SGlobalEvent *event);

public slots:
    void processGuiFinishedEvent(SGlobalEvent *event);
    void processGuiFinishedEvent();
    void emitSignalSimulationComplete();

signals:
    void signalSimulationComplete();
    // The simulator program could not be started at all; no
    // signalSimulationComplete follows.
    void signalSimulationFailedToStart(const QString &reason);
    // Texts for the visualizer's error log pane.
    void signalErrorLog(QString text, bool error);

private:
    void prepareRun();
    void sendCommunicationInterval();
    void assertionOrError(const QString &prefix, SGlobalEvent *event);
};

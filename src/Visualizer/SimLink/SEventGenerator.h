#pragma once

#include "Visualizer/SimLink/SEvent.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class SEventProcessor;

// Blank-separated words of a record; a double quote starts a token that
// runs to the next double quote and keeps its (simplified) blanks.
QStringList splitQuotedTokens(const QString &text);

// Turns one animation record line into one event, or into nothing. Runs on
// the thread that read the line.
class SEventGenerator : public QObject
{
    Q_OBJECT
public:
    explicit SEventGenerator(SEventProcessor *processor, QObject *parent = nullptr);
    ~SEventGenerator() override;

    // The new event, owned by the caller, or null.
    SEvent *createEvent(const QString &line, bool live);
    void clearRateLimits();
    bool isRateLimited(const SEvent *event);
    int rateLimitKeyCount() const;

signals:
    // An error-log message; emitted on the decoding thread, so receivers
    // connect queued (or automatically) to reach the GUI thread.
    void signalErrorMessage(QString text);

private:
    SEvent *decodeSubtype(QString &work, QStringList &tokens);
    SEvent *makeGlobal(uint category, const QString &line, const QStringList &fields);
    SEvent *finish(SEvent *event, bool live);
    void reportInvalid(const SEvent *event);
    static void cutToken(QString &work, const QString &token);

    SEventProcessor *m_processor;
    mutable QMutex m_rateMutex;
    QMap<SAnimationEventFilterKey, double> m_rateLimits;
    QElapsedTimer m_clock;
    double m_lastPrune = 0;
};

#pragma once

#include <QObject>
#include <QString>

class S3DVisualizerScenario;

// The one outlet for commands to the running simulator of a scenario: every
// sender hands its command here and every live connection of the scenario
// receives it.
class SEventReceiver : public QObject
{
    Q_OBJECT
public:
    enum SCommandType {
        Proceed = 0,
        CommunicationInterval = 1,
        LayerAnimationOn = 2,
        LayerAnimationOff = 3,
        StatisticsInterval = 6,
        StatisticsSubscription = 7,
        DynamicQuery = 10,
        DynamicWrite = 11,
        DynamicExecute = 12,
        DynamicListen = 13,
        DynamicStopListening = 14,
        StatisticsAlert = 15,
        EventAnimationOn = 16,
        EventAnimationOff = 17,
        DynamicFilterOn = 18,
        DynamicFilterOff = 19,
        NodeDetailsShown = 20,
        NodeDetailsHidden = 21,
        TracerFileCommand = 26,
        TracerProgress = 29,
        DropConnection = 31,
        FreeCommand = 100,
        EndOfRun = 1000,
        Pause = 1001,
        Resume = 1002,
        AnimationFilterFrequency = 1003
    };
    Q_ENUM(SCommandType)

    explicit SEventReceiver(S3DVisualizerScenario *scenario, QObject *parent = nullptr);
    ~SEventReceiver() override;

    S3DVisualizerScenario *scenario() const { return m_scenario; }

    // The text of command 1003: the animation speed ratio as C's %g writes it.
    static QString animationFilterFrequencyText(double ratio);

public slots:
    void slotCommandForSimulator(SEventReceiver::SCommandType type, const QString &text);
    void slotCommandForTracer(SEventReceiver::SCommandType type, const QString &text);
    void slotSendAnimationFilterFrequencyCommand();
    void slotTimerCommands(const QString &text);

signals:
    // Passed by value: receivers may sit on other threads.
    void signalCommandToSimulator(SEventReceiver::SCommandType type, QString text);
    void signalCommandToTracer(SEventReceiver::SCommandType type, QString text);

private:
    S3DVisualizerScenario *m_scenario;
};

#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class S3DVisualizerScenario;
class SGuiControls;
class SEventProcessor;

// Tells the user how long the simulator has hung after a stop and offers
// to abort it.
class SAbortDialog : public QDialog
{
    Q_OBJECT
public:
    SAbortDialog(SGuiControls *controls, QWidget *parent);

    void setHungSeconds(double seconds);
    void setDetailText(const QString &text);
    QString messageText() const;
    QString detailText() const;
    QPushButton *abortButton() const { return m_button; }

    static QString hangMessage(double seconds);

public slots:
    void slotAbortButtonClicked();

private:
    QPointer<SGuiControls> m_controls;
    QLabel *m_message;
    QLabel *m_detail;
    QPushButton *m_button;
};

// The hang watchdog of one scenario: armed by a stop request, a closing view
// or the first finalizing record; 15 s later it shows the abort dialog and
// counts every further second until the run ends or the user aborts.
class SGuiControls : public QObject
{
    Q_OBJECT
public:
    SGuiControls();
    ~SGuiControls() override;

    void startAbortTimer(S3DVisualizerScenario *scenario);
    void stopAbortTimer();
    void showAbortDialog(bool show);
    void setAbortDetail(const QString &text);

    bool isAbortTimerActive() const { return m_armed; }
    bool hasTimer() const { return m_armed; }
    double hungSeconds() const { return m_hungSeconds; }
    SAbortDialog *dialog() const { return m_dialog; }
    S3DVisualizerScenario *scenario() const { return m_scenario; }

    // The pipeline whose simulator an abort kills.
    void setProcessor(SEventProcessor *processor);

    // Test seams: a shorter first delay and tick than 15 s and 1 s.
    void setDelays(int firstMs, int tickMs);
    // Whether the dialog is shown when it appears (the watched scenario is
    // the current one); the visualizer decides, tests override it.
    void setCurrentCheck(std::function<bool(S3DVisualizerScenario *)> check);

    // The abort of the dialog: kills the local simulator; when something
    // was killed the watchdog disarms and signalAborted() follows.
    void abortSimulation();

public slots:
    void slotAbortTimerExpires();
    void slotUpdateAbortDialog();

signals:
    void signalAborted(S3DVisualizerScenario *scenario);

private:
    void onTimeout();
    SEventProcessor *watchedProcessor() const;
    // Every simulator launched for the watched run has exited.
    bool simulatorGone() const;

    QPointer<SAbortDialog> m_dialog;
    QPointer<SEventProcessor> m_processor;
    S3DVisualizerScenario *m_scenario = nullptr;
    QTimer *m_timer = nullptr;
    bool m_armed = false;
    bool m_counting = false;
    double m_hungSeconds = 0;
    QString m_detail;
    int m_firstDelayMs = 15000;
    int m_tickMs = 1000;
    std::function<bool(S3DVisualizerScenario *)> m_isCurrent;
};

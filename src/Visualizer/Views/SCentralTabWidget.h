#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>

class QEnterEvent;
class QPushButton;
class S3DVisualizerScenario;

// One tab per open scenario; the page of a tab is the split view of the
// scenario's root hierarchy, and tab index and the visualizer's scenario
// list index are the same.
class SCentralTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit SCentralTabWidget(QWidget *parent = nullptr);
    ~SCentralTabWidget() override;

    QPushButton *closeButton() const { return m_closeButton; }
    // The close button and the close actions are enabled unless the only tab
    // holds no scenario or an untitled scenario that is not modified.
    void updateCloseButton();
    // Closes every tab without waiting for a simulator; the save prompt has
    // no Cancel.
    void closeAllTabs();
    // The end of a run, an abort or the simulator's exit: a scenario whose
    // close waited for it loses its tab now, whichever tab is current.
    void closePendingScenario(S3DVisualizerScenario *scenario);
    // The text of the save prompt of a close.
    static QString modifiedPromptText(const QString &path);

public slots:
    void currentViewChanged(int index);
    // Closes the current tab. False when the tab stays: refused during a
    // batch experiment, cancelled at the save prompt, or waiting for a live
    // run to finish (the tab then goes when the run has ended).
    bool removeCurrentView(bool closingAll);
    bool removeCurrentView() { return removeCurrentView(false); }
    // A reduced close of the current tab.
    void removeSingleView(bool closingAll);
    void removeSingleView() { removeSingleView(false); }

protected:
    void enterEvent(QEnterEvent *event) override;

private:
    // The tab to show once the current one is gone: the same index, or the
    // one before when the current tab is the last (-1 for the only tab).
    int indexAfterClose() const;
    // Save, Discard and (unless closing everything) Cancel; false only when
    // the scenario must stay: the user cancelled, or a chosen save failed.
    bool askToSave(S3DVisualizerScenario *scenario, bool withCancel);
    // Whether the live simulator must finish before the tab may go.
    static bool mustFinishRunFirst(S3DVisualizerScenario *scenario, bool honourCloseFlag);
    // Sends the finalization command once, arms the watchdog and marks the
    // scenario as outliving its tab.
    void requestFinalization(S3DVisualizerScenario *scenario);
    // Deletes the scenario's hierarchies, its page and its tab.
    void deleteScenarioPage(S3DVisualizerScenario *scenario, int index, bool stopRepaints);
    void closeScenarioTab(S3DVisualizerScenario *scenario, int index, int next, bool closingAll,
                          bool stopRepaints);
    void watchForRunEnd(S3DVisualizerScenario *scenario);
    // Only while the tab-change connection is cut.
    void showTabQuietly(int index);
    void checkWaitingScenarios();
    void connectTabChanges();
    void disconnectTabChanges();

    QPushButton *m_closeButton = nullptr;
    QMetaObject::Connection m_tabChange;
    // Scenarios whose tab waits for the end of their run.
    QList<QPointer<S3DVisualizerScenario>> m_waiting;
    QTimer m_waitPoll;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "Visualizer/Scenario/SSimulationAlert.h"

class S3DVisualizerScenario;
struct SClipboard;
class SHierarchy;
struct NodeInput;

// The visualizer mode as the scenarios, their elements and the loader see
// it. The mode makes its host when it starts and deletes it when it ends;
// it keeps the state here up to date and connects the signals to its
// window. The scenario side learns the mode's state only from here and asks
// the window for things only through these signals, so it needs no header
// of the mode or of the views. Without the mode (a test, a tool) there is
// no host: no scenario is current and nothing is shown.
class SVisualizerHost : public QObject
{
    Q_OBJECT
public:
    explicit SVisualizerHost(QObject *parent = nullptr);
    ~SVisualizerHost() override;

    // The running mode's host; null while no mode exists.
    static SVisualizerHost *instance();
    // A message for the error log pane; nothing without the mode.
    static void log(const QString &message, bool isError = false);

    // ---- the mode's state; only the mode sets it ----------------------------
    // The scenario of the current view tab; null when no scenario's tab is
    // current or the current one is closing.
    S3DVisualizerScenario *currentScenario() const;
    void setCurrentScenario(S3DVisualizerScenario *scenario);
    // Set while a cut or a paste puts elements back: ids are kept and names
    // follow the paste rules.
    bool isCutInProgress() const { return m_cutInProgress; }
    void setCutInProgress(bool on) { m_cutInProgress = on; }
    bool isPasteInProgress() const { return m_pasteInProgress; }
    void setPasteInProgress(bool on)
    {
        m_pasteInProgress = on;
        m_pasteNames = PasteNames();
    }
    // While a paste runs: the case-folded device names of the scenario
    // pasted into, taken in as its device list grows, so that each pasted
    // device learns with one look-up whether its name is taken.
    struct PasteNames
    {
        QPointer<S3DVisualizerScenario> scenario;
        qsizetype known = 0;
        QSet<QString> names;
    };
    PasteNames &pasteNames() { return m_pasteNames; }
    // A run without a user: a scenario made meanwhile keeps its own error
    // log file, and refusals are logged instead of shown in a box.
    bool isBatchMode() const { return m_batchMode; }
    void setBatchMode(bool on) { m_batchMode = on; }
    // The mode's clipboard; null until the mode sets it.
    SClipboard *clipboard() const { return m_clipboard; }
    void setClipboard(SClipboard *clipboard) { m_clipboard = clipboard; }

Q_SIGNALS:
    // What the scenario side asks of the window. The mode connects them
    // directly, so each request is served before the caller goes on.
    void messageLogged(const QString &message, bool isError);
    // The views showing the hierarchy are to be drawn again.
    void viewsUpdateRequested(SHierarchy *hierarchy);
    // The scenario leaves the mode's list: it is being destroyed, or it
    // lost its root hierarchy, and then the mode deletes it as well.
    void scenarioRemovalRequested(S3DVisualizerScenario *scenario);
    // A scenario's modified mark changed; the file and trace actions follow.
    void scenarioModifiedChanged(S3DVisualizerScenario *scenario, bool modified);

    // The loader's progress: the title of its step, and the share done.
    void loadStepChanged(const QString &title);
    void loadProgressChanged(int percentage);
    // The loader read the scenario's lines: the emulation dialogs take
    // theirs from the store.
    void emulationSettingsRead(S3DVisualizerScenario *scenario, const NodeInput *store);

    // The current scenario's display and run-control record changed what
    // the window shows; a record of another scenario never emits these.
    void runActionShown(int action, bool enabled);
    void playButtonShown(const QString &iconName, const QString &toolTip);
    // The lens view was switched on: the current view captures its
    // magnified picture now.
    void lensViewCaptureRequested();
    void runTimeIndicatorShown(bool on);

    // ---- scenario-level reactions ----
    // The scenario's coordinate system changed: the position boxes follow
    // it while that scenario is current.
    void coordinateWidgetsUpdateRequested(S3DVisualizerScenario *scenario);
    // The terrain or the altitudes changed: the current views return to
    // their initial viewpoint.
    void viewResetRequested();

    // ---- file state and alerts ----
    // The scenario's tab shows this title now.
    void tabTitleChanged(S3DVisualizerScenario *scenario, const QString &title);
    // A new alert wants its row in the alerts pane, which sets its value
    // cell.
    void alertRowRequested(SSimulationAlert *alert);

    // ---- run-time registries, run state and return to design ----
    // The actions and panes are to follow the scenario's state (its run
    // ended, it is back in design).
    void guiUpdateRequested(S3DVisualizerScenario *scenario);

private:
    QPointer<S3DVisualizerScenario> m_currentScenario;
    bool m_cutInProgress = false;
    bool m_pasteInProgress = false;
    PasteNames m_pasteNames;
    bool m_batchMode = false;
    SClipboard *m_clipboard = nullptr;
};

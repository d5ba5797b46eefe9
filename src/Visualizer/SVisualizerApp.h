#pragma once

#include "Framework/BUFApplication.h"

#include <QHash>
#include <QList>

class S3DGui;
class S3DVisualizerScenario;
class SAbstractComponent;

class SVisualizerApp : public BUFApplication
{
    Q_OBJECT
public:
    // The single mode object, created on first use.
    static SVisualizerApp *instance();
    // The mode object if it exists, without creating it.
    static SVisualizerApp *existingInstance();
    ~SVisualizerApp() override;

    QString appResourceDirectory() const override;
    QString fetchXMLFile() const override;
    bool init() override;
    bool close() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;

    // The mode's actions, panes and logs.
    S3DGui *gui() const { return m_gui; }

    // Loads the batch scenario named on the command line and saves it again
    // under the mirror folder; false when either step fails.
    bool runBatchScenario();

    // Open scenarios, in view-tab order.
    S3DVisualizerScenario *currentScenario() const;
    int indexOfScenario(S3DVisualizerScenario *scenario) const;
    void addScenario(S3DVisualizerScenario *scenario);
    // Takes the scenario out of the list and deletes it, unless its
    // simulator still runs or it is already being destroyed.
    void removeScenario(S3DVisualizerScenario *scenario);
    void setCurrentIndex(int index);
    void markCurrentScenarioClosing() { m_closingIndex = m_currentIndex; }
    const QList<S3DVisualizerScenario *> &scenarios() const { return m_scenarios; }
    bool anyScenarioModified() const;
    int nextUntitledNumber() const;
    bool activateOpenScenario(const QString &path);
    bool activateOpenAnimation(const QString &path);
    S3DVisualizerScenario *previousScenario() const { return m_previousScenario; }
    void setPreviousScenario(S3DVisualizerScenario *scenario) { m_previousScenario = scenario; }

    // Clipboard of copied canvas elements.
    QList<SAbstractComponent *> &clipboardComponents() { return m_clipboardComponents; }
    QList<SAbstractComponent *> &clipboardHierarchies() { return m_clipboardHierarchies; }
    QHash<int, SAbstractComponent *> &clipboardNodesById() { return m_clipboardNodesById; }
    QHash<int, SAbstractComponent *> &clipboardSubnetsById() { return m_clipboardSubnetsById; }
    void clearClipboard();
    bool isCutInProgress() const { return m_cutInProgress; }
    void setCutInProgress(bool on) { m_cutInProgress = on; }
    bool isPasteInProgress() const { return m_pasteInProgress; }
    void setPasteInProgress(bool on) { m_pasteInProgress = on; }
    bool isBatchExperimentRunning() const { return m_batchExperimentRunning; }
    void setBatchExperimentRunning(bool on) { m_batchExperimentRunning = on; }

private:
    SVisualizerApp();

    S3DGui *m_gui;

    QList<S3DVisualizerScenario *> m_scenarios;
    int m_currentIndex = 0;
    int m_closingIndex = -1;
    S3DVisualizerScenario *m_previousScenario = nullptr;
    QList<SAbstractComponent *> m_clipboardComponents;
    QList<SAbstractComponent *> m_clipboardHierarchies;
    QHash<int, SAbstractComponent *> m_clipboardNodesById;
    QHash<int, SAbstractComponent *> m_clipboardSubnetsById;
    bool m_cutInProgress = false;
    bool m_pasteInProgress = false;
    bool m_batchExperimentRunning = false;
};

#pragma once

#include "Framework/BUFApplication.h"

class S3DGui;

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

private:
    SVisualizerApp();

    S3DGui *m_gui;
};

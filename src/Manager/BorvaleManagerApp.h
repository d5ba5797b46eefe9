#pragma once

#include "Framework/BUFApplication.h"

#include <QPointer>

#include <memory>

class SAnalyzerApp;
class SCodeViewApp;
class SPacketTracerApp;
class SVisualizerApp;

// The main mode: start page, file browser, help search, and the launchers of
// the other modes.
class BorvaleManagerApp : public BUFApplication
{
    Q_OBJECT
public:
    BorvaleManagerApp();
    ~BorvaleManagerApp() override;

    // The manager created at start-up; null before it exists.
    static BorvaleManagerApp *instance();

    // Full path of a file in the per-user folder ("~/.kelioUserDir/kelio_5_1"),
    // creating the folder and an empty file when they are missing. Every
    // per-user file of the program is reached through this one function.
    static QString userFilePath(const QString &fileName);

    // Whether the installation holds the help database (at least one plain,
    // not hidden file in "/documentation/HelpResource/Database").
    static bool isHelpDatabasePresent();

    QString appResourceDirectory() const override;
    bool init() override;
    bool close() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;
    QString fetchXMLFile() const override;

public slots:
    void slotAboutBorvaleIDE();
    void slotOpenHelp();
    void slotQuitApplication();
    void slotOpenPacketTracer();
    void slotOpenScenarioApp();
    void slotOpen3DVisualizer();
    void slotOpenAnalyzer();
    void slotOpenCodeView();
    void slotOpenAnimationPlayer();
    void slotProcessCommandLineArguments(int argc, char **argv);
    void setTRDMode(bool on);
    bool isTRDMode() const;

private:
    template<typename Mode>
    void openMode(QPointer<Mode> &slot, const char *actionName);

    struct State;
    std::unique_ptr<State> d;
};

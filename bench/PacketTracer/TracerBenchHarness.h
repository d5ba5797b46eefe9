#pragma once

// Starts the packet tracer mode in a benchmark process as the program does:
// the framework, a main mode to stand first, the tracer made current. Every
// box is answered and counted, so a run that would have stopped on one can
// say so.

#include "Framework/BUFApplication.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"
#include "PacketTracer/SPacketTracerApp.h"

#include <QMessageBox>

namespace TraceBench {

class MainModeStandIn : public BUFApplication
{
public:
    MainModeStandIn()
        : BUFApplication(true)
    {
    }
    QString loadGuiDescription() override { return QStringLiteral("<gui name=\"Main\" version=\"5.1\"/>"); }
    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/ManagerApplication"); }
    bool init() override { return true; }
    bool close() override { return true; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    QWidget *fetchWidget(const QString &, QWidget *) override { return nullptr; }
    void updateDynamicMenu(const QString &, QMenu *) override {}
    void processDynamicMenuChoice(const QString &, int, const QString &) override {}
    QString errMsg() const override { return {}; }
};

inline int &boxesShown()
{
    static int count = 0;
    return count;
}

inline SPacketTracerApp *startTracer()
{
    SMessageBox::setResponder([](QMessageBox &box) {
        qWarning("box: %s", qPrintable(box.text()));
        ++boxesShown();
        return int(QMessageBox::Ok);
    });
    BUFUIFramework *framework = BUFUIFramework::instance();
    framework->init();
    (new MainModeStandIn)->registerApp();
    SPacketTracerApp *tracer = SPacketTracerApp::instance();
    tracer->registerApp();
    framework->activateApp(tracer);
    return tracer;
}

} // namespace TraceBench

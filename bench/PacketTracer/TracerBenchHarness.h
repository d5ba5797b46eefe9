#pragma once

// Starts the packet tracer mode in a benchmark process as the program does:
// the framework, a main mode to stand first, the tracer made current. Every
// box is answered and counted, so a run that would have stopped on one can
// say so.

#include "tests/support/MainModeStandIn.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/SMessageBox.h"
#include "PacketTracer/SPacketTracerApp.h"

#include <QMessageBox>

namespace TraceBench {

using MainModeStandIn = KelioTest::MainModeStandIn;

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

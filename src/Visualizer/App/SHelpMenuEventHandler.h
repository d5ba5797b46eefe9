#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

#include <QUrl>

// The visualizer's help menu: the product's download page, the keyboard
// shortcuts and the start-up picture as an about splash. A single object
// without parent, never destroyed.
class SHelpMenuEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SHelpMenuEventHandler *instance();

    // Opens the download page in the desktop's browser under the wait
    // cursor; a failure is reported in a warning box.
    void userManual();
    // Shows the shortcuts dialog the GUI keeps, raising it when open.
    void keyHelp();
    // A new splash of the start-up picture above every window; it hides on
    // a click and is released then.
    void about();

    static QUrl downloadPage();

private:
    SHelpMenuEventHandler() = default;
};

#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

#include <QString>

// The handler of the command box on the filter pane's "Human in the Loop"
// page. A single object without parent, never destroyed.
class SCustomTBEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SCustomTBEventHandler *instance();

    // Acts on the box's trimmed text for the current scenario: "speed N"
    // sets the animation filter frequency; during a live run "test <record>"
    // animates the record locally, "a"/"d" with an existing node id and "p"
    // with a priority from 0 to 7 are sent, and any other text is sent as a
    // free command (type 100). A sent or injected text leaves the box empty;
    // a refused one stays for correcting.
    void transferDataToSimulator();

private:
    SCustomTBEventHandler() = default;
};

#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

// The handler of the command box on the filter pane's "Human in the Loop"
// page. A single object without parent, never destroyed.
class SCustomTBEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SCustomTBEventHandler *instance();

    // While a live simulator feeds the current scenario, sends the box's
    // trimmed text as a free command (type 100) and clears the box; an empty
    // text, or no live run, sends nothing and leaves the box alone.
    void transferDataToSimulator();

private:
    SCustomTBEventHandler() = default;
};

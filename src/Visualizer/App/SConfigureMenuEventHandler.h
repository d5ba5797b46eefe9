#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

class QMenu;

// The configure menu's handler: the event and layer animation switches of
// the current scenario, which the filter pane's buttons reach as well, and
// the simulator's filter pages in the menu. A single object without parent,
// never destroyed.
class SConfigureMenuEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SConfigureMenuEventHandler *instance();

    // Flips the named event switch ("All" sets every one to its new value),
    // refreshes the pane's event buttons and tells the simulator: one command
    // 16 (now on) or 17 (off) per record kind of that event.
    void toggleEventAnimation(const QString &name);
    // The same for a layer: command 2 (on) or 3 (off) with the layer number;
    // "All" sends one per layer.
    void toggleLayerAnimation(const QString &name);
    // The filter pane's simulator pages, as submenus of the menu.
    void addDynamicFilterMenus(QMenu *menu);

    // The record kinds an event switch stands for, as the simulator numbers
    // them; "All" names every one. Empty for an unknown name.
    static QList<int> eventRecordKinds(const QString &name);
    // The protocol layer number of a layer name, 0 for an unknown one.
    static int layerNumber(const QString &name);

private:
    SConfigureMenuEventHandler() = default;
};

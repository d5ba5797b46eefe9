#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

#include <QPointer>

class QColor;
class QIcon;
class QMenu;
class S3DGui;
class S3DVisualizerScenario;
class SNode3D;
class SIntervalDialog;
struct SEventColorSet;

// The configure menus: which protocol layers and event kinds are animated
// and in which colours, the step mode and intervals, the dynamic filters of
// the filter pane and the system-wide statistics. Everything acts on the
// current scenario's switches and values, and a running simulator is told of
// every filter change. A single object without parent, never destroyed.
class SConfigureMenuEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SConfigureMenuEventHandler *instance();

    // The visualizer's dynamic menus of this handler, by object name; false
    // for a menu that is not one of them.
    bool fillMenu(const QString &menuName, QMenu *menu);
    bool menuTriggered(const QString &menuName, const QString &text);

    // ---- animation filters ----
    void fillLayerMenu(QMenu *menu);
    // Flips the named layer ("All" gives every layer its new value),
    // refreshes the pane's layer buttons and tells the simulator: command 2
    // (now on) or 3 (off) with the layer code, one per layer for "All".
    void layerMenuTriggered(const QString &text);
    void fillAnimationMenu(QMenu *menu);
    // The same for an event: one command 16 or 17 per record kind.
    void animationMenuTriggered(const QString &text);
    // The filter pane's simulator pages, as submenus; needs no scenario.
    void fillConfigureMenu(QMenu *menu);
    // At a live run's initialisation: commands 3 and 17 for what is switched
    // off in the scenario (the current one when null); nothing is sent for
    // what is on.
    void sendLayerAnimationFilters(S3DVisualizerScenario *scenario = nullptr);
    void sendEventAnimationFilters(S3DVisualizerScenario *scenario = nullptr);

    // ---- event colours per layer ----
    void fillChannelLayerMenu(QMenu *menu) { fillColorMenu(menu, 1); }
    void fillRadioLayerMenu(QMenu *menu) { fillColorMenu(menu, 2); }
    void fillMacLayerMenu(QMenu *menu) { fillColorMenu(menu, 3); }
    void fillNetworkLayerMenu(QMenu *menu) { fillColorMenu(menu, 4); }
    void fillTransportLayerMenu(QMenu *menu) { fillColorMenu(menu, 5); }
    void fillApplicationLayerMenu(QMenu *menu) { fillColorMenu(menu, 6); }
    void fillRoutingLayerMenu(QMenu *menu) { fillColorMenu(menu, 7); }
    void channelLayerMenuTriggered(const QString &text) { colorMenuTriggered(1, text); }
    void radioLayerMenuTriggered(const QString &text) { colorMenuTriggered(2, text); }
    void macLayerMenuTriggered(const QString &text) { colorMenuTriggered(3, text); }
    void networkLayerMenuTriggered(const QString &text) { colorMenuTriggered(4, text); }
    void transportLayerMenuTriggered(const QString &text) { colorMenuTriggered(5, text); }
    void applicationLayerMenuTriggered(const QString &text) { colorMenuTriggered(6, text); }
    void routingLayerMenuTriggered(const QString &text) { colorMenuTriggered(7, text); }
    // 18 x 18, filled with the colour, outlined in black.
    static QIcon colorIcon(const QColor &color);
    // Opens the colour chooser on the named event's colour ("AddLink",
    // "Unicast", "Receive", "Drop", "Collision") and keeps its choice; a
    // cancelled chooser or any other name changes nothing.
    void chooseEventColor(SEventColorSet &set, const QString &eventName);

    // ---- step, interval and statistics ----
    void fillStepMenu(QMenu *menu);
    // "By Time..." opens the step-time dialog, anything else the
    // step-command one.
    void stepMenuTriggered(const QString &text);
    void showStepTimeDialog();
    void showStepCommandDialog();
    void showCommunicationIntervalDialog();
    void showSystemWideStatistics();
    // Configure > Dynamic Statistics: the per-node statistics of the one
    // device selected in the current view during a live run, as the left
    // dock's "Dynamic Statistics" opens them; queued, so that the menu has
    // closed before the dialog runs.
    void showNodeDynamicStatistics();
    // The device that entry would open, or null with the reason in why.
    static SNode3D *dynamicStatisticsNode(S3DVisualizerScenario *scenario, QString *why = nullptr);
    // Enables the entry, or disables it with the reason as its tool tip;
    // called when the selection, the run state or the current tab changes.
    void updateDynamicStatisticsAction();
    // Hands the scenario's stored step mode and values to its playback; a
    // live run's start does this, so that no other scenario's dialog leaks in.
    void applyStepSettings(S3DVisualizerScenario *scenario);
    // The same before a run or a step: a scenario that was never given a
    // step time takes what the step time dialog holds (a new one: 2 seconds).
    void applyStepSettingsForRun(S3DVisualizerScenario *scenario);
    // "%1MS", "%1S", "%1M", "%1H" or "%1D" by the unit; "1S" for any other
    // unit text.
    static QString stepTimeText(int value, const QString &unitText);
    // The value followed by the unit letters, none for an unknown unit.
    static QString communicationIntervalText(int value, const QString &unitText);

    // S3DGui hands over its interval dialogs once it has made them.
    void connectIntervalDialogs(S3DGui *gui);

    // The record kinds an event switch stands for, as the simulator numbers
    // them; "All" names every one. Empty for an unknown name.
    static QList<int> eventRecordKinds(const QString &name);
    // The protocol layer code of a layer name, 8 for "All", 0 for an unknown one.
    static int layerNumber(const QString &name);

public slots:
    // OK of each dialog: the values go to the scenario the dialog was opened
    // for (the current one when it was not opened from here).
    void acceptStepSettingTimeDialog();
    void acceptStepSettingCommandDialog();
    // With a scenario (the animation link during its run) that scenario's
    // stored interval is sent as it stands; without one the dialog's values
    // are stored and sent.
    void acceptCommunicationIntervalTimeDialog(S3DVisualizerScenario *scenario = nullptr);

private:
    SConfigureMenuEventHandler() = default;
    void fillColorMenu(QMenu *menu, int layer);
    void colorMenuTriggered(int layer, const QString &text);

    // The scenario a shared dialog was last opened for: its OK must not
    // write into whichever scenario became current in the meantime.
    struct DialogTarget
    {
        QPointer<S3DVisualizerScenario> scenario;
        bool bound = false;
    };
    static S3DVisualizerScenario *targetOrComplain(const DialogTarget &target);
    DialogTarget m_stepTimeTarget;
    DialogTarget m_stepCommandTarget;
    DialogTarget m_intervalTarget;
};

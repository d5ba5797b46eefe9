#include "Visualizer/App/SConfigureMenuEventHandler.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QMenu>

namespace {

S3DVisualizerScenario *scenarioOrComplain()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"),
                              SConfigureMenuEventHandler::tr("Scenario file not specified."), QMessageBox::Ok);
    return scenario;
}

SRightAnimationFilterWidget *filterPanel()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    return gui ? gui->animationFilterPanel() : nullptr;
}

void send(S3DVisualizerScenario *scenario, SEventReceiver::SCommandType type, const QString &text)
{
    SEventProcessor *processor = scenario->eventProcessor();
    if (SEventReceiver *receiver = processor ? processor->eventReceiver() : nullptr)
        receiver->slotCommandForSimulator(type, text);
}

SEventLinkState *linkStateOf(S3DVisualizerScenario *scenario)
{
    SEventProcessor *processor = scenario->eventProcessor();
    return processor ? processor->linkState() : nullptr;
}

} // namespace

SConfigureMenuEventHandler *SConfigureMenuEventHandler::instance()
{
    static SConfigureMenuEventHandler *const handler = new SConfigureMenuEventHandler;
    return handler;
}

QList<int> SConfigureMenuEventHandler::eventRecordKinds(const QString &name)
{
    static const std::pair<const char *, QList<int>> kinds[] = {
        {"Node Mobility", {2}},      {"Node Link", {4}},         {"Broadcast Packet", {6, 25}},
        {"Multicast Packet", {7}},   {"Unicast Packet", {8}},    {"Packet Received", {9}},
        {"Packet Dropped", {10}},    {"Packet Collision", {11}}, {"Packet Queuing", {21, 22, 23}},
        {"Node Orientation", {16}},  {"Node Radio Range", {24, 26}},
    };
    if (name == QLatin1String("All"))
        return {2, 4, 6, 25, 7, 8, 9, 10, 11, 21, 22, 23, 16, 24, 26};
    for (const auto &[text, list] : kinds)
        if (name == QLatin1String(text))
            return list;
    return {};
}

int SConfigureMenuEventHandler::layerNumber(const QString &name)
{
    static const std::pair<const char *, int> layers[] = {
        {"Channel", 1},   {"Radio", 2},       {"MAC", 3},     {"Network", 4},
        {"Transport", 5}, {"Application", 6}, {"Routing", 7}, {"All", 8},
    };
    for (const auto &[text, number] : layers)
        if (name == QLatin1String(text))
            return number;
    return 0;
}

void SConfigureMenuEventHandler::toggleEventAnimation(const QString &name)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario)
        return;
    const qsizetype which = SGuiStates::eventAnimationNames().indexOf(name);
    if (which < 0)
        return;
    SGuiStates *states = scenario->guiStates();
    states->toggleEventAnimation(name);
    const SGuiStates::EventAnimationFlags flags = states->eventAnimationFlags();
    // The record decoder filters with its own copy of the switches.
    if (SEventLinkState *link = linkStateOf(scenario))
        for (size_t i = 0; i < flags.size(); ++i)
            link->setEventSwitch(int(i), flags[i]);
    if (SRightAnimationFilterWidget *panel = filterPanel())
        panel->refreshEventButtons();
    const bool on = flags[size_t(which)];
    for (int kind : eventRecordKinds(name))
        send(scenario, on ? SEventReceiver::EventAnimationOn : SEventReceiver::EventAnimationOff,
             QString::number(kind));
}

void SConfigureMenuEventHandler::toggleLayerAnimation(const QString &name)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario)
        return;
    const int layer = layerNumber(name);
    if (layer == 0)
        return;
    SGuiStates *states = scenario->guiStates();
    states->toggleLayerAnimation(name);
    if (SEventLinkState *link = linkStateOf(scenario))
        for (int l = 0; l <= 8; ++l)
            link->setLayerAnimationEnabled(l, states->isLayerAnimationEnabled(l));
    if (SRightAnimationFilterWidget *panel = filterPanel())
        panel->refreshLayerButtons();
    const bool on = states->isLayerAnimationEnabled(layer);
    const auto type = on ? SEventReceiver::LayerAnimationOn : SEventReceiver::LayerAnimationOff;
    if (layer == 8) {
        for (int l = 1; l <= 7; ++l)
            send(scenario, type, QString::number(l));
        return;
    }
    send(scenario, type, QString::number(layer));
}

void SConfigureMenuEventHandler::addDynamicFilterMenus(QMenu *menu)
{
    if (SRightAnimationFilterWidget *panel = filterPanel())
        panel->fillDynamicFilterMenu(menu);
}

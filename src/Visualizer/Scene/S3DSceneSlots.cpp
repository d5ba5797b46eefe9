// The scene's slots that act on the selection from the canvas menus and the
// views' double click: switching devices off and on in a running
// simulation, their details windows, the annotation, waypoint and weather
// editors, and the virtual mark of an interface.

#include "Visualizer/Scene/S3DScene.h"

#include "Framework/BUFMainWindow.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SWeather3D.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Visualizer/SimLink/SSocketThread.h"
#include "Wizards/SWaypointWizard.h"
#include "Wizards/SWeatherWizard.h"

#include <QAction>

#include <algorithm>

namespace {

// One check is shared by the whole program. Being a local static, it is built on first use, so it
// is ready even when another file's static initialisation asks for it, and it stays unset until
// setLiveLinkCheck fills it.
S3DScene::LiveLinkCheck &sceneLiveLinkCheck()
{
    static S3DScene::LiveLinkCheck check;
    return check;
}

// Without an application or its GUI the text is dropped silently, so the slots can call this
// without testing for either.
void sceneSlotsErrorLog(const QString &text)
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->writeToErrorLog(text, true);
}

} // namespace

// Replaces the check for every scene at once, since it is not kept per scene. Passing an empty
// check brings back the lookup through the socket threads.
void S3DScene::setLiveLinkCheck(LiveLinkCheck check)
{
    sceneLiveLinkCheck() = std::move(check);
}

// An installed check decides alone and receives the scenario as it is, null included. Otherwise
// the scenario's event processor leads to its socket threads, and a missing scenario, processor or
// handler counts as no link.
bool S3DScene::hasLiveSimulatorLink(const S3DVisualizerScenario *scenario)
{
    if (sceneLiveLinkCheck())
        return sceneLiveLinkCheck()(scenario);
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    SSocketHandler *handler = SSocketHandler::existingInstance();
    if (!processor || !handler)
        return false;
    const QList<SSocketThread *> threads = handler->threadsOf(processor);
    // One connected thread is enough. An empty list gives false, so a processor without threads
    // has no live link.
    return std::any_of(threads.cbegin(), threads.cend(),
                       [](const SSocketThread *thread) { return thread && thread->isConnected(); });
}

void S3DScene::slotDeactivateNodes()
{
    recordViewEntry(QStringLiteral("slotDeactivateNodes"), SVector3(), nullptr, nullptr);
    setSelectedNodesActive(false);
}

void S3DScene::slotActivateNodes()
{
    recordViewEntry(QStringLiteral("slotActivateNodes"), SVector3(), nullptr, nullptr);
    setSelectedNodesActive(true);
}

// Shared by the two slots above. Guarded pointers are used instead of the plain list because
// sending a command runs code outside this method, and a selected element could be gone before its
// turn comes.
void S3DScene::setSelectedNodesActive(bool active)
{
    QList<QPointer<SAbstractComponent>> selected;
    selectedComponents(selected);
    const bool anyDevice = std::any_of(selected.cbegin(), selected.cend(), [](const QPointer<SAbstractComponent> &e) {
        return e && e->type() == SComponentKind::Device;
    });
    // Leaves before the link is tested, so a selection without devices does not produce a
    // misleading message about a missing simulator.
    if (!anyDevice)
        return;
    S3DVisualizerScenario *scenario = this->scenario();
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    // A mark the simulator never heard of would show a state the run is not
    // in: without a connection nothing is sent and nothing is marked.
    if (!processor || !hasLiveSimulatorLink(scenario)) {
        sceneSlotsErrorLog(active ? QStringLiteral("Cannot activate the node(s): no simulator is connected.")
                                  : QStringLiteral("Cannot deactivate the node(s): no simulator is connected."));
        return;
    }
    QPointer<SEventReceiver> receiver = processor->eventReceiver();
    for (const QPointer<SAbstractComponent> &element : std::as_const(selected)) {
        // The receiver is tested again on each pass, because handling one command may delete it;
        // the remaining devices are then neither commanded nor marked.
        if (!element || element->type() != SComponentKind::Device || !receiver)
            continue;
        // The command is one letter and the device's id: id 17 gives "a 17" to activate and "d 17"
        // to deactivate.
        const QString text = (active ? QStringLiteral("a %1") : QStringLiteral("d %1")).arg(element->id());
        receiver->slotCommandForSimulator(SEventReceiver::FreeCommand, text);
        // The call above may have deleted the element, so it is tested again before being marked.
        if (!element)
            continue;
        // Both marks hold the opposite of the request: activating clears them, deactivating sets
        // them. They are set right after sending, without waiting for an answer from the
        // simulator.
        element->setCommandFlag(!active);
        element->setDeactivated(!active);
    }
    updateViews();
}

void S3DScene::slotVisDetails()
{
    recordViewEntry(QStringLiteral("slotVisDetails"), SVector3(), nullptr, nullptr);
    QList<QPointer<SAbstractComponent>> selected;
    selectedComponents(selected);
    // Each pointer is tested just before use, so an element deleted while an earlier device's
    // dialog is being shown is skipped.
    for (const QPointer<SAbstractComponent> &element : std::as_const(selected))
        if (element && element->type() == SComponentKind::Device)
            if (auto *device = qobject_cast<SNode3D *>(element.data()))
                device->showDetailsDialog();
}

void S3DScene::slotOpenAnnotationEditor()
{
    recordViewEntry(QStringLiteral("slotOpenAnnotationEditor"), SVector3(), nullptr, nullptr);
    const QList<SAbstractComponent *> selected = selectedComponentList();
    // An editor works on one annotation, so an empty or multiple selection does nothing; so does a
    // single component of another class.
    if (selected.size() != 1)
        return;
    if (auto *note = qobject_cast<SAnnotation *>(selected.constFirst()))
        note->openEditor();
}

void S3DScene::slotOpenWaypointEditor()
{
    recordViewEntry(QStringLiteral("slotOpenWaypointEditor"), SVector3(), nullptr, nullptr);
    const QList<SAbstractComponent *> selected = selectedComponentList();
    SWaypointWizard editor(selected.isEmpty() ? nullptr : selected.constFirst(), BUFMainWindow::existingInstance());
}

void S3DScene::slotOpenWeatherEditor()
{
    recordViewEntry(QStringLiteral("slotOpenWeatherEditor"), SVector3(), nullptr, nullptr);
    const QList<SAbstractComponent *> selected = selectedComponentList();
    QString name;
    // The name stays empty unless exactly one weather element is selected. The editor is called in
    // either case, so it has to accept an empty name.
    if (selected.size() == 1)
        if (auto *pattern = qobject_cast<SWeather3D *>(selected.constFirst()))
            name = pattern->name();
    SVisualizerApp::instance()->slotWeatherEditor(name);
}

void S3DScene::slotMakeVirtualNode()
{
    recordViewEntry(QStringLiteral("slotMakeVirtualNode"), SVector3(), nullptr, nullptr);
    // The chosen address is known only through the menu entry that sent the signal. Called
    // directly, this slot has no sender and does nothing.
    auto *entry = qobject_cast<QAction *>(sender());
    if (!entry)
        return;
    const QList<SAbstractComponent *> selected = selectedComponentList();
    auto *device = selected.size() == 1 ? qobject_cast<SNode3D *>(selected.constFirst()) : nullptr;
    if (!device)
        return;
    QList<SInterface *> interfaces;
    device->collectInterfaces(interfaces);
    for (SInterface *interface : std::as_const(interfaces)) {
        // The entry is matched by its visible text, so the menu must show exactly what addressText
        // returns; any decoration added to the entry would stop the match.
        if (interface && interface->addressText() == entry->text()) {
            // Choosing the same entry again takes the mark back. Only the first interface with
            // this address is switched, and the scenario counts as modified only when a match was
            // found.
            interface->setVirtualNode(!interface->isVirtualNode());
            if (S3DVisualizerScenario *scenario = this->scenario())
                scenario->setModified(true);
            return;
        }
    }
}

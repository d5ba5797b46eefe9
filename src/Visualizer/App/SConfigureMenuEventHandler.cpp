/*
 * Fills the visualizer's filter, colour, configure and step menus and carries out the picks made
 * in them. A pick is routed by the menu's name to a handler, which changes the active scenario's
 * SGuiStates first and then passes the result on: to the link state the record decoder filters
 * with, to the filter pane, or as commands through the scenario's event receiver. The interval
 * dialogs are shown without waiting for an answer, so showing one binds it to its scenario and a
 * later OK press applies to that scenario. The menu entry for a device's dynamic statistics and
 * the dialog behind it share one test of whether a device qualifies.
 */
#include "Visualizer/App/SConfigureMenuEventHandler.h"

#include "ConfigFileParser/TextUtilities.h"
#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "Manager/StartUp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SIntervalDialog.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SMetricRecord.h"
#include "Framework/BUFGUILayout.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Graphs/SPerNodeStatisticsDialog.h"
#include "Visualizer/Graphs/SSystemWideStatisticsDialog.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventQueueHandler.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// Null comes back only after the user has been told, so callers simply return. The menu fillers
// use this too, which means that opening such a menu without a scenario also brings up the box.
S3DVisualizerScenario *scenarioOrComplain()
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!scenario)
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"),
                              SConfigureMenuEventHandler::tr("Scenario file not specified."), QMessageBox::Ok);
    return scenario;
}

// Null while there is no application object or it has no window, so callers test the result before
// asking it for a dialog or pane.
S3DGui *gui()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->gui() : nullptr;
}

SRightAnimationFilterWidget *filterPanel()
{
    S3DGui *g = gui();
    return g ? g->animationFilterPanel() : nullptr;
}

// Without a processor or receiver the command is dropped silently. Callers store the setting in
// SGuiStates before sending, so it is kept there and the send...Filters methods can pass it on
// later.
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

QIcon kelioLogo()
{
    return QIcon(kelioHome() + QLatin1String("/gui/icons/3DGUI/blankLogoTransparent.png"));
}

// The text arrives translated, the status tip does not. Setting the check mark from code does not
// emit triggered(), so filling a menu cannot set off the handler of its entries.
QAction *addCheckEntry(QMenu *menu, const QString &text, const char *statusTip, bool checked)
{
    QAction *entry = menu->addAction(text);
    entry->setCheckable(true);
    entry->setStatusTip(QLatin1String(statusTip));
    entry->setChecked(checked);
    return entry;
}

// For a dialog that is already open, show() changes nothing; raising and activating it bring it
// back from behind other windows.
void showDialog(SIntervalDialog *dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// The layer codes in the order of the "All" commands.
constexpr int kAllLayerOrder[] = {6, 1, 3, 4, 2, 7, 5};
// The layers' own commands at a run's initialisation.
constexpr int kInitLayerOrder[] = {6, 4, 5, 7, 1, 2, 3};

// The five colours a layer's menu offers, with the words of their status tips.
constexpr std::pair<const char *, const char *> kColorEvents[] = {
    {"AddLink", "addlink"}, {"Unicast", "unicast"}, {"Receive", "receive"}, {"Drop", "drop"}, {"Collision", "collision"},
};

// The words stand in the order of the layer codes, so code 7 gives "Routing" although the menu
// lists Routing before Transport. Codes outside 1 to 7, including 8 for "All", give an empty word.
const char *layerWord(int layer)
{
    static const char *const words[] = {"channel", "radio", "MAC", "Network", "Transport", "Application", "Routing"};
    return layer >= 1 && layer <= 7 ? words[layer - 1] : "";
}

} // namespace

// Created on the first call. The static holds just a pointer, so program exit does not destroy the
// handler through it.
SConfigureMenuEventHandler *SConfigureMenuEventHandler::instance()
{
    static SConfigureMenuEventHandler *const handler = new SConfigureMenuEventHandler;
    return handler;
}

// ---- menu routing ----------------------------------------------------------

namespace {

// The fill member must be set, as fillMenu calls it untested. The triggered member may be null for
// a menu whose picks are not handled through this table.
struct MenuRoute
{
    const char *name;
    void (SConfigureMenuEventHandler::*fill)(QMenu *);
    void (SConfigureMenuEventHandler::*triggered)(const QString &);
};

// The match is exact and case-sensitive. The result points into a static table, so it stays valid
// after the call; an unlisted name gives null.
const MenuRoute *routeOf(const QString &menuName)
{
    using H = SConfigureMenuEventHandler;
    static const MenuRoute routes[] = {
        {"V3D.MN.layerMenu", &H::fillLayerMenu, &H::layerMenuTriggered},
        {"V3D.MN.animationMenu", &H::fillAnimationMenu, &H::animationMenuTriggered},
        {"V3D.MN.channelLayerMenu", &H::fillChannelLayerMenu, &H::channelLayerMenuTriggered},
        {"V3D.MN.radioLayerMenu", &H::fillRadioLayerMenu, &H::radioLayerMenuTriggered},
        {"V3D.MN.macLayerMenu", &H::fillMacLayerMenu, &H::macLayerMenuTriggered},
        {"V3D.MN.routingLayerMenu", &H::fillRoutingLayerMenu, &H::routingLayerMenuTriggered},
        {"V3D.MN.networkLayerMenu", &H::fillNetworkLayerMenu, &H::networkLayerMenuTriggered},
        {"V3D.MN.transportLayerMenu", &H::fillTransportLayerMenu, &H::transportLayerMenuTriggered},
        {"V3D.MN.applicationLayerMenu", &H::fillApplicationLayerMenu, &H::applicationLayerMenuTriggered},
        {"V3D.MN.configureMenu", &H::fillConfigureMenu, nullptr},
        {"V3D.MN.stepMenu", &H::fillStepMenu, &H::stepMenuTriggered},
    };
    for (const MenuRoute &route : routes)
        if (menuName == QLatin1String(route.name))
            return &route;
    return nullptr;
}

} // namespace

// The result says whether the menu is one of this table's, not whether entries were added: a
// filler that stops for want of a scenario still yields true.
bool SConfigureMenuEventHandler::fillMenu(const QString &menuName, QMenu *menu)
{
    const MenuRoute *route = routeOf(menuName);
    if (!route)
        return false;
    (this->*route->fill)(menu);
    return true;
}

// True means that the name was recognised. For "V3D.MN.configureMenu" the answer is true although
// nothing is run here.
bool SConfigureMenuEventHandler::menuTriggered(const QString &menuName, const QString &text)
{
    const MenuRoute *route = routeOf(menuName);
    if (!route)
        return false;
    if (route->triggered)
        (this->*route->triggered)(text);
    return true;
}

// ---- animation filters -------------------------------------------------------

QList<int> SConfigureMenuEventHandler::eventRecordKinds(const QString &name)
{
    // One event name can cover several record kinds, and the callers send one command per kind:
    // "Packet Queuing" becomes three commands, 21, 22 and 23.
    static const std::pair<const char *, QList<int>> kinds[] = {
        {"Node Mobility", {2}},      {"Node Link", {4}},         {"Broadcast Packet", {6, 25}},
        {"Multicast Packet", {7}},   {"Unicast Packet", {8}},    {"Packet Received", {9}},
        {"Packet Dropped", {10}},    {"Packet Collision", {11}}, {"Packet Queuing", {21, 22, 23}},
        {"Node Orientation", {16}},  {"Node Radio Range", {24, 26}},
    };
    // Repeats the kinds of the rows above, so a kind added to a row must be added here too, or
    // "All" would not reach it.
    if (name == QLatin1String("All"))
        return {2, 4, 6, 25, 7, 8, 9, 10, 11, 21, 22, 23, 16, 24, 26};
    for (const auto &[text, list] : kinds)
        if (name == QLatin1String(text))
            return list;
    // An unknown name gives an empty list, so the callers' loops send nothing.
    return {};
}

// Compares with the English names. 8 is not a layer but the switch for "All", and 0 means that the
// name is unknown.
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

void SConfigureMenuEventHandler::fillLayerMenu(QMenu *menu)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario || !menu)
        return;
    static const std::pair<const char *, const char *> entries[] = {
        {QT_TR_NOOP("All"), "enable/disable animation at all layers"},
        {QT_TR_NOOP("Channel"), "enable/disable animation at channel layer"},
        {QT_TR_NOOP("Radio"), "enable/disable animation at radio layer"},
        {QT_TR_NOOP("MAC"), "enable/disable animation at MAC layer"},
        {QT_TR_NOOP("Network"), "enable/disable animation at Network layer"},
        {QT_TR_NOOP("Routing"), "enable/disable animation at Routing layer"},
        {QT_TR_NOOP("Transport"), "enable/disable animation at Transport layer"},
        {QT_TR_NOOP("Application"), "enable/disable animation at application layer"},
    };
    const SGuiStates *states = scenario->guiStates();
    // The switch is looked up by the untranslated name, because layerNumber() knows no other; only
    // the label shown is translated.
    for (const auto &[text, tip] : entries)
        addCheckEntry(menu, tr(text), tip, states->isLayerAnimationEnabled(layerNumber(QLatin1String(text))));
}

void SConfigureMenuEventHandler::layerMenuTriggered(const QString &text)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario)
        return;
    const int layer = layerNumber(text);
    // An unknown name has to stop here, before the toggle, or the code sent at the end would be 0.
    if (layer == 0)
        return;
    SGuiStates *states = scenario->guiStates();
    // The toggle is left to SGuiStates and the switches are read back afterwards, so whatever one
    // name does to the others reaches the link state as well. The loop below copies indexes 0 to
    // 8, including the one for "All".
    states->toggleLayerAnimation(text);
    // The record decoder filters with its own copy of the switches.
    if (SEventLinkState *link = linkStateOf(scenario))
        for (int l = 0; l <= 8; ++l)
            link->setLayerAnimationEnabled(l, states->isLayerAnimationEnabled(l));
    if (SRightAnimationFilterWidget *panel = filterPanel())
        panel->refreshLayerButtons();
    // Read after the toggle, so the command carries the new state and not the one the user clicked
    // on.
    const bool on = states->isLayerAnimationEnabled(layer);
    const auto type = on ? SEventReceiver::LayerAnimationOn : SEventReceiver::LayerAnimationOff;
    // "All" is not sent as code 8 but as one command per layer: switching it off sends
    // LayerAnimationOff with 6, 1, 3, 4, 2, 7 and 5. A single layer such as Network sends just its
    // own code, 4.
    if (layer == 8) {
        for (int code : kAllLayerOrder)
            send(scenario, type, QString::number(code));
        return;
    }
    send(scenario, type, QString::number(layer));
}

void SConfigureMenuEventHandler::fillAnimationMenu(QMenu *menu)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario || !menu)
        return;
    // Entries are paired with the event flags by position, so this order must stay that of
    // SGuiStates::eventAnimationFlags(). The two entries hidden below, 2 and 11, are "Node Link"
    // and "Node Radio Range"; removing them from the table instead would shift the flags of those
    // that follow.
    static const std::pair<const char *, const char *> entries[] = {
        {QT_TR_NOOP("All"), "enable/disable animation at all events"},
        {QT_TR_NOOP("Node Mobility"), "enable/disable animation at Node Mobility event"},
        {QT_TR_NOOP("Node Link"), "enable/disable animation at Node link event"},
        {QT_TR_NOOP("Broadcast Packet"), "enable/disable animation at Broadcast Packet event"},
        {QT_TR_NOOP("Multicast Packet"), "enable/disable animation at Multicast Packet event"},
        {QT_TR_NOOP("Unicast Packet"), "enable/disable animation at Unicast Packet event"},
        {QT_TR_NOOP("Packet Received"), "enable/disable animation at Packet Received event"},
        {QT_TR_NOOP("Packet Dropped"), "enable/disable animation at Packet Dropped event"},
        {QT_TR_NOOP("Packet Collision"), "enable/disable animation packet Collision event"},
        {QT_TR_NOOP("Packet Queuing"), "enable/disable animation at Packet Queuing event"},
        {QT_TR_NOOP("Node Orientation"), "enable/disable animation at Node Orientation Event"},
        {QT_TR_NOOP("Node Radio Range"), "enable/disable animation at Node Radio Range event"},
    };
    const SGuiStates::EventAnimationFlags flags = scenario->guiStates()->eventAnimationFlags();
    for (size_t i = 0; i < std::size(entries); ++i) {
        QAction *entry = addCheckEntry(menu, tr(entries[i].first), entries[i].second, flags[i]);
        // The simulator animates neither from the menu; the filter pane and
        // "All" still reach them.
        if (i == 2 || i == 11)
            entry->setVisible(false);
    }
}

void SConfigureMenuEventHandler::animationMenuTriggered(const QString &text)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario)
        return;
    // This position in the name list also selects the event's flag further down, so names and
    // flags must share one order. An unknown name ends here with nothing toggled.
    const qsizetype which = SGuiStates::eventAnimationNames().indexOf(text);
    if (which < 0)
        return;
    SGuiStates *states = scenario->guiStates();
    states->toggleEventAnimation(text);
    // This is a copy, so it has to be taken after the toggle; an earlier one would pass the old
    // switches to the link state and send the wrong command.
    const SGuiStates::EventAnimationFlags flags = states->eventAnimationFlags();
    if (SEventLinkState *link = linkStateOf(scenario))
        for (size_t i = 0; i < flags.size(); ++i)
            link->setEventSwitch(int(i), flags[i]);
    if (SRightAnimationFilterWidget *panel = filterPanel())
        panel->refreshEventButtons();
    // One on/off answer serves for the event's kinds together: "Broadcast Packet" switched off
    // sends EventAnimationOff with 6 and then with 25.
    const bool on = flags[size_t(which)];
    for (int kind : eventRecordKinds(text))
        send(scenario, on ? SEventReceiver::EventAnimationOn : SEventReceiver::EventAnimationOff,
             QString::number(kind));
}

void SConfigureMenuEventHandler::fillConfigureMenu(QMenu *menu)
{
    // Unlike the other fillers shown here, this one does not call scenarioOrComplain(), so it can
    // add the pane's entries and update the statistics entry without a scenario.
    if (!menu)
        return;
    if (SRightAnimationFilterWidget *panel = filterPanel())
        panel->fillDynamicFilterMenu(menu);
    // The per-node entry stands in this menu: it shows as the run and the
    // selection have it now, since not every pick on the canvas reports
    // itself; and its reason only helps where it can be seen.
    menu->setToolTipsVisible(true);
    updateDynamicStatisticsAction();
}

// Passes the stored layer switches to the simulator. Only "off" commands are sent; a layer that is
// on produces no command of its own. A null argument stands for the active scenario.
void SConfigureMenuEventHandler::sendLayerAnimationFilters(S3DVisualizerScenario *scenario)
{
    if (!scenario && !(scenario = scenarioOrComplain()))
        return;
    const SGuiStates *states = scenario->guiStates();
    // With "All" off, the seven layers are switched off whatever their own switches say. The loop
    // below then goes by the single switches, so a layer that is off itself gets its command a
    // second time.
    if (!states->isLayerAnimationEnabled(8))
        for (int code : kAllLayerOrder)
            send(scenario, SEventReceiver::LayerAnimationOff, QString::number(code));
    for (int code : kInitLayerOrder)
        if (!states->isLayerAnimationEnabled(code))
            send(scenario, SEventReceiver::LayerAnimationOff, QString::number(code));
}

void SConfigureMenuEventHandler::sendEventAnimationFilters(S3DVisualizerScenario *scenario)
{
    if (!scenario && !(scenario = scenarioOrComplain()))
        return;
    const SGuiStates::EventAnimationFlags flags = scenario->guiStates()->eventAnimationFlags();
    const QStringList &names = SGuiStates::eventAnimationNames();
    // Names and flags are separate lists paired by position, hence both bounds. If the flag for
    // "All" is off, its name expands to fifteen kinds, so events whose own flags are on are
    // switched off too.
    for (size_t i = 0; i < flags.size() && i < size_t(names.size()); ++i) {
        // All on sends nothing of its own; its codes follow their events.
        if (flags[i])
            continue;
        for (int kind : eventRecordKinds(names.at(qsizetype(i))))
            send(scenario, SEventReceiver::EventAnimationOff, QString::number(kind));
    }
}

// ---- event colours ---------------------------------------------------------------

QIcon SConfigureMenuEventHandler::colorIcon(const QColor &color)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    // A one-pixel outline of width 17 starting at 0 covers pixels 0 to 17, which is exactly the
    // edge of the 18-pixel square; 18 would put the right and bottom lines outside it.
    painter.drawRect(0, 0, 17, 17);
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

// Changes the set in place, and the caller must store it. The position in kColorEvents is also the
// position in set.colors, so the two orders must agree. An unknown event name leaves the set as it
// was.
void SConfigureMenuEventHandler::chooseEventColor(SEventColorSet &set, const QString &eventName)
{
    for (size_t i = 0; i < std::size(kColorEvents); ++i) {
        if (eventName != QLatin1String(kColorEvents[i].first))
            continue;
        const QColor chosen = BUFDialogSeam::colour(set.colors[i], BUFMainWindow::existingInstance());
        // A cancelled chooser answers an invalid colour, which would draw
        // nothing at all.
        if (chosen.isValid())
            set.colors[i] = chosen;
        return;
    }
}

void SConfigureMenuEventHandler::fillColorMenu(QMenu *menu, int layer)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario || !menu)
        return;
    const SEventColorSet set = scenario->guiStates()->layerEventColors(layer);
    for (size_t i = 0; i < std::size(kColorEvents); ++i) {
        QAction *entry = menu->addAction(colorIcon(set.colors[i]), tr(kColorEvents[i].first));
        // For layer 2 and "Unicast" this reads "sets the color of radio layer unicast event".
        entry->setStatusTip(QStringLiteral("sets the color of %1 layer %2 event")
                                .arg(QLatin1String(layerWord(layer)), QLatin1String(kColorEvents[i].second)));
    }
}

void SConfigureMenuEventHandler::colorMenuTriggered(int layer, const QString &text)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    // The whole set is copied, changed in one place and written back, so the layer's other four
    // colours are kept. After a cancelled chooser the same colours are stored again.
    SEventColorSet set = states->layerEventColors(layer);
    chooseEventColor(set, text);
    states->setLayerEventColors(layer, set);
}

// ---- step, interval and statistics ------------------------------------------------

void SConfigureMenuEventHandler::connectIntervalDialogs(S3DGui *g)
{
    // Call this once per window: a second call would add a second connection, and one press of OK
    // would then be accepted twice.
    if (!g)
        return;
    if (SIntervalDialog *d = g->stepTimeDialog())
        connect(d->okButton(), &QPushButton::pressed, this, &SConfigureMenuEventHandler::acceptStepSettingTimeDialog);
    if (SIntervalDialog *d = g->stepCommandDialog())
        connect(d->okButton(), &QPushButton::pressed, this,
                &SConfigureMenuEventHandler::acceptStepSettingCommandDialog);
    // The null argument tells the accepting method to read the dialog instead of resending a
    // scenario's stored interval.
    if (SIntervalDialog *d = g->communicationIntervalDialog())
        connect(d->okButton(), &QPushButton::pressed, this,
                [this] { acceptCommunicationIntervalTimeDialog(nullptr); });
}

// A dialog that was never bound falls back to the active scenario, with the message box if there
// is none. A bound one that lost its scenario gives null without a box.
S3DVisualizerScenario *SConfigureMenuEventHandler::targetOrComplain(const DialogTarget &target)
{
    // A dialog opened for a scenario closed since applies nowhere.
    return target.bound ? target.scenario.data() : scenarioOrComplain();
}

void SConfigureMenuEventHandler::fillStepMenu(QMenu *menu)
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    if (!scenario || !menu)
        return;
    // Mode 0 steps by time and mode 1 by command; with another value neither entry is checked.
    const int mode = scenario->guiStates()->stepMode();
    addCheckEntry(menu, tr("By Time..."), "Opens a step interval time dialog box", mode == 0);
    addCheckEntry(menu, tr("By Command..."), "Opens a step command interval dialog box", mode == 1);
}

// The pick arrives as the label shown, so it is compared with the translated text. Anything other
// than the time entry opens the command dialog.
void SConfigureMenuEventHandler::stepMenuTriggered(const QString &text)
{
    if (text == tr("By Time..."))
        showStepTimeDialog();
    else
        showStepCommandDialog();
}

void SConfigureMenuEventHandler::showStepTimeDialog()
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    S3DGui *g = gui();
    SIntervalDialog *dialog = g ? g->stepTimeDialog() : nullptr;
    if (!scenario || !dialog)
        return;
    SGuiStates *states = scenario->guiStates();
    // The mode holds at once, even if the dialog is cancelled.
    states->setStepMode(0);
    // Hands the new mode to the event queue together with the step time stored so far; a new time
    // follows when OK is pressed.
    applyStepSettings(scenario);
    dialog->setUnit(states->stepTimeUnit());
    dialog->setNanoseconds(states->stepTime());
    // Binds the dialog to this scenario, so that OK still applies to it if another one has become
    // active in the meantime.
    m_stepTimeTarget = {scenario, true};
    showDialog(dialog);
}

void SConfigureMenuEventHandler::showStepCommandDialog()
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    S3DGui *g = gui();
    SIntervalDialog *dialog = g ? g->stepCommandDialog() : nullptr;
    if (!scenario || !dialog)
        return;
    SGuiStates *states = scenario->guiStates();
    // As with the time dialog, the mode changes on opening and only the interval waits for OK.
    states->setStepMode(1);
    applyStepSettings(scenario);
    dialog->setValue(states->stepCommandInterval());
    m_stepCommandTarget = {scenario, true};
    showDialog(dialog);
}

// When the unit gives no letters, the value is dropped along with it: 20 with an unknown unit
// becomes "1S", not "20".
QString SConfigureMenuEventHandler::stepTimeText(int value, const QString &unitText)
{
    const QString letters = SIntervalDialog::unitLetters(unitText);
    return letters.isEmpty() ? QStringLiteral("1S") : QString::number(value) + letters;
}

// There is no fallback here, so a unit without letters leaves the bare number: 20 becomes "20".
QString SConfigureMenuEventHandler::communicationIntervalText(int value, const QString &unitText)
{
    return QString::number(value) + SIntervalDialog::unitLetters(unitText);
}

void SConfigureMenuEventHandler::acceptStepSettingTimeDialog()
{
    S3DGui *g = gui();
    SIntervalDialog *dialog = g ? g->stepTimeDialog() : nullptr;
    if (!dialog)
        return;
    if (S3DVisualizerScenario *scenario = targetOrComplain(m_stepTimeTarget)) {
        SGuiStates *states = scenario->guiStates();
        const QString unit = dialog->unitText();
        states->setStepTimeUnit(unit);
        // Built from the same unit that was just stored, so the stored unit and time agree. It is
        // a named, non-const array because the parser is given a writable pointer into it, which
        // must stay valid during the call.
        QByteArray text = stepTimeText(dialog->value(), unit).toLatin1();
        states->setStepTime(TimeStringToNanoseconds(text.data()));
        applyStepSettings(scenario);
    }
    // The dialog closes even when its scenario is gone and nothing was applied.
    dialog->hide();
}

void SConfigureMenuEventHandler::acceptStepSettingCommandDialog()
{
    S3DGui *g = gui();
    SIntervalDialog *dialog = g ? g->stepCommandDialog() : nullptr;
    if (!dialog)
        return;
    if (S3DVisualizerScenario *scenario = targetOrComplain(m_stepCommandTarget)) {
        scenario->guiStates()->setStepCommandInterval(dialog->value());
        applyStepSettings(scenario);
    }
    dialog->hide();
}

// Copies the mode, time and command interval from the scenario's states to its event queue, which
// holds its own copy for stepping. It must therefore follow a change to one of them. Without a
// queue nothing happens and the values stay in the states, from where applyStepSettingsForRun()
// can bring them over.
void SConfigureMenuEventHandler::applyStepSettings(S3DVisualizerScenario *scenario)
{
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    SEventQueueHandler *queue = processor ? processor->eventQueueHandler() : nullptr;
    if (!queue)
        return;
    const SGuiStates *states = scenario->guiStates();
    SDrainState &drain = queue->drainState();
    drain.stepUnit = states->stepMode();
    drain.stepTime = states->stepTime();
    drain.stepCommandInterval = states->stepCommandInterval();
}

void SConfigureMenuEventHandler::applyStepSettingsForRun(S3DVisualizerScenario *scenario)
{
    if (!scenario)
        return;
    SGuiStates *states = scenario->guiStates();
    S3DGui *g = gui();
    SIntervalDialog *dialog = g ? g->stepTimeDialog() : nullptr;
    // A scenario with no step time of its own takes what the dialog currently holds; a time
    // already set is left alone. Either way the settings then go to the queue.
    if (dialog && !states->isStepTimeSet()) {
        const QString unit = dialog->unitText();
        states->setStepTimeUnit(unit);
        QByteArray text = stepTimeText(dialog->value(), unit).toLatin1();
        states->setStepTime(TimeStringToNanoseconds(text.data()));
    }
    applyStepSettings(scenario);
}

void SConfigureMenuEventHandler::showCommunicationIntervalDialog()
{
    S3DVisualizerScenario *scenario = scenarioOrComplain();
    S3DGui *g = gui();
    SIntervalDialog *dialog = g ? g->communicationIntervalDialog() : nullptr;
    if (!scenario || !dialog)
        return;
    const SGuiStates *states = scenario->guiStates();
    // The dialog starts from the stored interval. Nothing is written back before OK, so cancelling
    // changes nothing, unlike the step dialogs, whose mode is set on opening.
    dialog->setUnit(states->communicationIntervalUnit());
    dialog->setValue(states->communicationInterval());
    dialog->setWindowIcon(kelioLogo());
    m_intervalTarget = {scenario, true};
    showDialog(dialog);
}

// Works in two ways. Given a scenario, it resends that scenario's stored interval and leaves the
// dialog alone; given null, it takes the dialog's values, stores them in the bound scenario and
// sends them.
void SConfigureMenuEventHandler::acceptCommunicationIntervalTimeDialog(S3DVisualizerScenario *scenario)
{
    if (scenario) {
        const SGuiStates *states = scenario->guiStates();
        send(scenario, SEventReceiver::CommunicationInterval,
             communicationIntervalText(states->communicationInterval(), states->communicationIntervalUnit()));
        return;
    }
    S3DGui *g = gui();
    SIntervalDialog *dialog = g ? g->communicationIntervalDialog() : nullptr;
    if (!dialog)
        return;
    // The assignment inside the condition is intended: the parameter is null here and is reused
    // for the dialog's target.
    if ((scenario = targetOrComplain(m_intervalTarget))) {
        SGuiStates *states = scenario->guiStates();
        states->setCommunicationIntervalUnit(dialog->unitText());
        states->setCommunicationInterval(dialog->value());
        send(scenario, SEventReceiver::CommunicationInterval,
             communicationIntervalText(dialog->value(), dialog->unitText()));
    }
    dialog->hide();
}

void SConfigureMenuEventHandler::showSystemWideStatistics()
{
    // Asked for directly, because scenarioOrComplain() would put up its box before the test for a
    // batch run.
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    S3DGui *g = gui();
    // A batch run shows no dialog and no box.
    if (!scenario || !g || g->isBatchMode())
        return;
    if (scenario->dynamicStatistics().isEmpty()) {
        SMessageBox::information(BUFMainWindow::existingInstance(), tr("Scenario Dynamic Statistics"),
                                 tr("There are no dynamic statistics in the scenario."), QMessageBox::Ok);
        return;
    }
    SSystemWideStatisticsDialog dialog(BUFMainWindow::existingInstance());
    dialog.setWindowIcon(kelioLogo());
    dialog.exec();
}

// Returns the device whose statistics can be shown, or null. The optional text receives the reason
// for a refusal or, on success, the entry's ordinary caption, so it can serve as a tool tip in
// both cases.
SNode3D *SConfigureMenuEventHandler::dynamicStatisticsNode(S3DVisualizerScenario *scenario, QString *why)
{
    const auto refuse = [why](const QString &reason) -> SNode3D * {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (!scenario || !scenario->guiStates() || scenario->guiStates()->runMode() != 3)
        return refuse(tr("Dynamic statistics are available during a live run"));
    SHierarchy *hierarchy = scenario->currentHierarchy();
    S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
    QList<SAbstractComponent *> selected;
    if (scene)
        scene->selectedComponents(selected);
    QList<SNode3D *> devices;
    for (SAbstractComponent *component : std::as_const(selected))
        if (auto *node = qobject_cast<SNode3D *>(component))
            devices.append(node);
    // Other kinds of selected components were filtered out above and do not count: one device
    // selected along with two other components qualifies, while two devices or none are refused.
    if (devices.size() != 1)
        return refuse(tr("Select one device to see its dynamic statistics"));
    if (why)
        *why = tr("Dynamic Statistics");
    return devices.first();
}

void SConfigureMenuEventHandler::updateDynamicStatisticsAction()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    BUFGUILayout *layout = app ? app->guiLayout() : nullptr;
    QAction *action = layout ? layout->action(QStringLiteral("V3D.MN.dynamicStatistics")) : nullptr;
    // An action that the layout does not list among its actions is left untouched.
    if (!action || !layout->actions().contains(action))
        return;
    QString why;
    const bool on = dynamicStatisticsNode(SVisualizerApp::activeScenario(), &why) != nullptr;
    // Set for the disabled entry as well, since that is when the user needs to see the reason.
    action->setToolTip(why);
    action->setEnabled(on);
}

void SConfigureMenuEventHandler::showNodeDynamicStatistics()
{
    S3DGui *g = gui();
    SNode3D *chosen = dynamicStatisticsNode(SVisualizerApp::activeScenario());
    if (!chosen || !g || g->isBatchMode())
        return;
    // The dialog is queued, so it opens from the event loop once the caller has returned instead
    // of running its own loop inside the caller. Meanwhile the QPointer turns null if the device
    // is deleted, and the test is repeated because the device must still be the one selected in a
    // live run.
    QMetaObject::invokeMethod(
        this,
        [node = QPointer<SNode3D>(chosen)] {
            // The run may have ended, or the device gone, in between.
            if (!node || dynamicStatisticsNode(SVisualizerApp::activeScenario()) != node)
                return;
            SPerNodeStatisticsDialog dialog(BUFMainWindow::instance(), Qt::WindowFlags(), node);
            dialog.exec();
        },
        Qt::QueuedConnection);
}

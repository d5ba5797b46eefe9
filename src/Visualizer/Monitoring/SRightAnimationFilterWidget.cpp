/*
 * Builds a side pane with run times, speed, progress, filter switches and a command box, and keeps
 * its switches in step with the scenario and the simulator. Clicks on the fixed pages change the
 * scenario's display state, and the refresh methods copy that state back into the buttons. Filters
 * added at run time arrive as "page|button|item" texts and become tool box pages, buttons and menu
 * entries, whose toggling sends a command through the active scenario. Both kinds note their state
 * under such keys in one index, mirrored into the scenarios' link states. Removing the added pages
 * saves their states first, so adding the same key again restores them.
 */
#include "Visualizer/Monitoring/SRightAnimationFilterWidget.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SConfigureMenuEventHandler.h"
#include "Visualizer/App/SCustomTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventLinkState.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"

#include <QAction>
#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolBox>
#include <QVBoxLayout>

// The centre tags make QLabel treat the text as rich text, which centres it without an alignment
// setting on the label.
const char *const SRightAnimationFilterWidget::kInitialSimulationTime = "<center>000s:000ms:000us</center>";
const char *const SRightAnimationFilterWidget::kInitialRealTime = "<center>00hr:00m:00s</center>";

namespace {

// Object name given to the pages that createFilterPage makes. Removal and the menu mirror
// recognise pages by it, so the fixed pages, which do not carry it, are left out of both.
const char *const kDynamicPageName = "dynamicFilter";
// Tag stored in the data of each inserted submenu's action; removeDynamicFilterMenus deletes the
// actions that carry it and leaves the others alone.
const char *const kDynamicMenuData = "dynamicFilterMenu";
// The page titles are also the first part of the filter keys, as in "Event Filters|Node Mobility".
// Changing a title therefore changes the keys of the buttons on that page.
const char *const kEventPage = "Event Filters";
const char *const kLayerPage = "Layer Filters";
const char *const kCoveragePage = "Connectivity Filters";
const char *const kHumanInLoopPage = "Human in the Loop";

struct FilterButtonRow
{
    // Serves as label and as identity: the click slots pass it on or compare it, and it forms the
    // second part of the button's filter key.
    const char *text;
    // Icon and tool tip may be null; makeFilterButton then leaves them unset.
    const char *icon;
    const char *toolTip;
    // Read for the event rows only; a false value in another table has no effect.
    bool visible;
};

// The position of a row matters. refreshEventButtons gives button i the scenario's flag i, so
// hidden rows must keep their place, and "All" must stay at index 0 because the click slot sets
// the others from index 1.
constexpr FilterButtonRow kEventRows[] = {
    {"All", nullptr, "Click to Enable/Disable All Event Filters", true},
    {"Node Mobility", "nodeMobility.png", "Click to Enable/Disable the Animation of Node Mobility", true},
    {"Node Link", "nodeLink.png", "Click to Enable/Disable the Animation of add link and remove link events", false},
    {"Broadcast Packet", "broadcastPacket.png", "Click to Enable/Disable the Animation of Broadcast Events", true},
    {"Multicast Packet", "multicastPacket.png", "Click to Enable/Disable the Animation of Multicast Events", true},
    {"Unicast Packet", "unicastPacket.png", "Click to Enable/Disable the Animation of Unicast Events", true},
    {"Packet Received", "packetReceived.png", "Click to Enable/Disable the Animation of Packet Received Events", true},
    {"Packet Dropped", "packetDropped.png", "Click to Enable/Disable the Animation of Packet Dropped Events", true},
    {"Packet Collision", "packetCollision.png", "Click to Enable/Disable the Animation of Packet Collision Events",
     true},
    {"Packet Queuing", "packetQueue.png", "Click to Enable/Disable the Animation of Packet Queuing Events", true},
    {"Node Orientation", "nodeOrientation.png", "Click to Enable/Disable the Animation of Node Orientation Changes",
     true},
    {"Node Radio Range", "nodeRadioRange.png", "Click to Enable/Disable the Animation of Radio Range Events", false},
};

struct LayerRow
{
    FilterButtonRow row;
    // The layer number the records carry; the switch is found by it.
    int layer;
};

// The rows stand in display order, which is not the order of the layer numbers: Routing is at
// index 5 but has layer 7, and Transport is at index 6 with layer 5. Code that has a button's
// index must go through the layer field. "All" must stay first here too.
constexpr LayerRow kLayerRows[] = {
    {{"All", nullptr, "Click to Enable/Disable All Layer Filters", true}, 8},
    {{"Channel", "channelLayer.png", "Click to Enable/Disable the Channel Layer Animation", true}, 1},
    {{"Radio", "radioLayer.png", "Click to Enable/Disable the Radio Layer Animation", true}, 2},
    {{"MAC", "macLayer.png", "Click to Enable/Disable the MAC Layer Animation", true}, 3},
    {{"Network", "networkLayer.png", "Click to Enable/Disable the Network Layer Animation", true}, 4},
    {{"Routing", "routingLayer.png", "Click to Enable/Disable the Routing Layer Animation", true}, 7},
    {{"Transport", "transportLayer.png", "Click to Enable/Disable the Transport Layer Animation", true}, 5},
    {{"Application", "applicationLayer.png", "Click to Enable/Disable the Application Layer Animation", true}, 6},
};

constexpr int kNetworkLayer = 4;
constexpr int kRadioLayer = 2;

// A null parent is allowed; the button is then owned by nobody until a layout installed on a
// widget takes it in.
QPushButton *makeFilterButton(const FilterButtonRow &row, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromLatin1(row.text), parent);
    button->setCheckable(true);
    // The icon path is built from the KELIO_HOME environment variable at the time of the call; if
    // that is unset, the path starts at "/gui".
    if (row.icon)
        button->setIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3Dvisualizer/")
                              + QString::fromLatin1(row.icon)));
    if (row.toolTip)
        button->setToolTip(QString::fromLatin1(row.toolTip));
    return button;
}

QPalette timePalette()
{
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, QColor(255, 198, 0));
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Window, Qt::black);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    palette.setColor(QPalette::Disabled, QPalette::Base, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Window, Qt::black);
    return palette;
}

// The label is made without a parent and gets one when the caller adds it to the time frame's
// layout.
QLabel *makeTimeLabel(const char *text)
{
    auto *label = new QLabel(QString::fromLatin1(text));
    label->setFrameStyle(QFrame::Panel | QFrame::Plain);
    label->setMaximumHeight(24);
    label->setAutoFillBackground(true);
    label->setPalette(timePalette());
    // The same colour as the palette's active text: ff, c6 and 00 are 255, 198 and 0.
    label->setStyleSheet(QStringLiteral("QLabel { color : #ffc600; }"));
    return label;
}

QString quoted(const QString &key)
{
    return QLatin1Char('"') + key + QLatin1Char('"');
}

// The number an item's text reads as; a text that is none counts as 0.
int itemNumber(const QString &text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

// Collects the push buttons in layout order. A stretch or spacing item has no widget, so the cast
// yields null and the item is skipped; a null layout gives an empty list.
QList<QPushButton *> pushButtonsOf(const QLayout *layout)
{
    QList<QPushButton *> buttons;
    if (!layout)
        return buttons;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget()))
            buttons.append(button);
    return buttons;
}

} // namespace

SRightAnimationFilterWidget::SRightAnimationFilterWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    // Run time.
    auto *timeFrame = new QFrame(this);
    timeFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto *timeLayout = new QVBoxLayout(timeFrame);
    timeLayout->setContentsMargins(2, 2, 2, 2);
    auto *simulationTitle = new QLabel(QStringLiteral("Simulation/Emulation Time"), timeFrame);
    // The pane's region may be narrower than the title: it breaks into two
    // lines there instead of being cut at the frame.
    simulationTitle->setWordWrap(true);
    QLabel *simulationTime = makeTimeLabel(kInitialSimulationTime);
    QLabel *realTime = makeTimeLabel(kInitialRealTime);
    timeLayout->addWidget(simulationTitle);
    timeLayout->addWidget(simulationTime);
    timeLayout->addSpacing(10);
    timeLayout->addWidget(new QLabel(QStringLiteral("Real Time"), timeFrame));
    timeLayout->addWidget(realTime);
    layout->addWidget(timeFrame);

    // Speed, progress and the run-time indicator.
    auto *speedFrame = new QFrame(this);
    speedFrame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto *speedLayout = new QVBoxLayout(speedFrame);
    speedLayout->setContentsMargins(2, 2, 2, 2);
    speedLayout->addWidget(new QLabel(QStringLiteral("Animation Speed"), speedFrame));
    auto *slider = new QSlider(Qt::Horizontal, speedFrame);
    slider->setRange(1, 20);
    slider->setTracking(true);
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    slider->setToolTip(QStringLiteral("Move to Decrease/Increase the Simulation Speed"));
    auto *sliderLayout = new QHBoxLayout;
    sliderLayout->addWidget(new QLabel(QStringLiteral("Slow"), speedFrame));
    sliderLayout->addWidget(slider);
    sliderLayout->addWidget(new QLabel(QStringLiteral("Fast"), speedFrame));
    speedLayout->addLayout(sliderLayout);
    speedLayout->addSpacing(10);
    speedLayout->addWidget(new QLabel(QStringLiteral("Progress"), speedFrame));
    auto *progress = new QProgressBar(speedFrame);
    progress->setRange(0, kProgressMaximum);
    speedLayout->addWidget(progress);
    speedLayout->addSpacing(10);
    runTimeStatusLabel = new QLabel(QStringLiteral("Real-time Execution Status"), speedFrame);
    runTimeIndicatorLabel = new QLabel(speedFrame);
    auto *statusLayout = new QHBoxLayout;
    statusLayout->addWidget(runTimeStatusLabel);
    statusLayout->addStretch(5);
    statusLayout->addWidget(runTimeIndicatorLabel);
    speedLayout->addLayout(statusLayout);
    layout->addWidget(speedFrame);
    layout->addSpacing(50);

    // The filter pages.
    auto *group = new QGroupBox(QStringLiteral("Animation Filters"), this);
    group->setAutoFillBackground(true);
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *groupLayout = new QVBoxLayout(group);
    toolBox = new QToolBox(group);
    groupLayout->addWidget(toolBox);
    layout->addWidget(group);

    // Each list is filled in table order, so index i in the list and index i in its table mean the
    // same button. The buttons have no parent yet; createButtonPage gives them one.
    for (const FilterButtonRow &row : kEventRows)
        eventButtons.append(makeFilterButton(row, nullptr));
    for (const LayerRow &row : kLayerRows)
        layerButtons.append(makeFilterButton(row.row, nullptr));
    // The order Network, Radio must match the scenario's coverage switches, where 0 is Network and
    // 1 is Radio. The first letter picks the icon.
    for (const char *text : {"Network", "Radio"})
        coverageButtons.append(
            makeFilterButton({text, text[0] == 'N' ? "networkLayer.png" : "radioLayer.png", nullptr, true}, nullptr));
    createButtonPage(QString::fromLatin1(kEventPage), QString::fromLatin1(kEventPage), eventButtons);
    createButtonPage(QString::fromLatin1(kLayerPage), QString::fromLatin1(kLayerPage), layerButtons);
    createButtonPage(QString::fromLatin1(kCoveragePage), QString(), coverageButtons);
    // Hidden buttons are still made, connected, refreshed and set by "All".
    for (qsizetype i = 0; i < eventButtons.size(); ++i)
        if (!kEventRows[i].visible)
            eventButtons.at(i)->hide();

    // The command box.
    humanInLoopPage = new QFrame;
    humanInLoopPage->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto *commandLayout = new QVBoxLayout(humanInLoopPage);
    commandLayout->addWidget(new QLabel(QStringLiteral("Send Command"), humanInLoopPage));
    auto *commandRow = new QHBoxLayout;
    commandRow->setSpacing(0);
    commandRow->setContentsMargins(0, 0, 0, 0);
    auto *commandBox = new QLineEdit(humanInLoopPage);
    commandBox->setMaximumWidth(150);
    auto *sendButton = new QPushButton(humanInLoopPage);
    sendButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("transfer.bmp"))));
    sendButton->setToolTip(QStringLiteral("Press the Button to Send the Command to the Simulator"));
    sendButton->setFixedSize(24, 24);
    commandRow->addWidget(commandBox);
    commandRow->addWidget(sendButton);
    commandLayout->addLayout(commandRow);
    commandLayout->addStretch(50);
    // Added after the fixed pages and kept last from then on, since createFilterPage inserts its
    // pages in front of this one.
    const int page = toolBox->addItem(humanInLoopPage, QIcon(), QString::fromLatin1(kHumanInLoopPage));
    toolBox->setItemToolTip(page, QString::fromLatin1(kHumanInLoopPage));

    // The GUI object gets the widgets that it drives. Without an application object the pane is
    // still built completely, and nothing is handed over.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance()) {
        S3DGui *gui = app->gui();
        gui->setSimulationTimeLabel(simulationTime);
        gui->setRealTimeLabel(realTime);
        gui->setSpeedSlider(slider);
        gui->setProgressBar(progress);
        gui->setSendCommandButton(sendButton);
        gui->setCommandLineEdit(commandBox);
    }

    connectFixedButtons(eventButtons, &SRightAnimationFilterWidget::slotAnimationCheckButtonClicked, true);
    connectFixedButtons(layerButtons, &SRightAnimationFilterWidget::slotLayerCheckButtonClicked, true);
    connectFixedButtons(coverageButtons, &SRightAnimationFilterWidget::slotLayerCoverageCheckButtonClicked, true);
    connect(sendButton, &QPushButton::clicked, this, &SRightAnimationFilterWidget::slotTransferDataToSimulator);

    // Needs the indicator label, so it comes after the speed frame is built.
    slotSetRunTimeIndicatorColor(QStringLiteral("green"));
}

SRightAnimationFilterWidget::~SRightAnimationFilterWidget() = default;

// Adding the buttons to the page's layout makes them children of the page, and the tool box takes
// over the page. An empty tool tip leaves the tab without one.
QFrame *SRightAnimationFilterWidget::createButtonPage(const QString &title, const QString &toolTip,
                                                      const QList<QPushButton *> &buttons)
{
    auto *page = new QFrame;
    page->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto *pageLayout = new QVBoxLayout(page);
    for (QPushButton *button : buttons) {
        pageLayout->addWidget(button);
        trackFixedButton(button, title);
    }
    pageLayout->addStretch(50);
    const int index = toolBox->addItem(page, QIcon(), title);
    if (!toolTip.isEmpty())
        toolBox->setItemToolTip(index, toolTip);
    return page;
}

// Connects or disconnects one click slot for a whole list. The callers switch it off while they
// set check states from code and on again afterwards; the unique connection keeps a repeated "on"
// from making a slot run twice per click.
void SRightAnimationFilterWidget::connectFixedButtons(const QList<QPushButton *> &buttons,
                                                      void (SRightAnimationFilterWidget::*slot)(bool), bool on)
{
    for (QPushButton *button : buttons) {
        if (on)
            connect(button, &QPushButton::clicked, this, slot, Qt::UniqueConnection);
        else
            disconnect(button, &QPushButton::clicked, this, slot);
    }
}

void SRightAnimationFilterWidget::trackFixedButton(QPushButton *button, const QString &pageTitle)
{
    // A reference may name a fixed page's button as well: the index follows
    // it like any other.
    const QString key = pageTitle + QLatin1Char('|') + button->text();
    // Notes the initial state at once, so the key is in the index before the first toggle.
    noteFilterState(key, button->isChecked());
    // This follows toggled rather than clicked, so changes made by the refresh methods or by "All"
    // also reach the index, even while the click slots are disconnected.
    connect(button, &QPushButton::toggled, this, [this, key](bool on) { noteFilterState(key, on); });
}

// ---- fixed buttons ------------------------------------------------------------------

void SRightAnimationFilterWidget::updateButtonColours(QPushButton *button)
{
    if (!button)
        return;
    QPalette palette = button->palette();
    if (button->isChecked()) {
        palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
        palette.setColor(QPalette::Inactive, QPalette::Button, Qt::black);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::black);
    } else {
        palette.setColor(QPalette::Active, QPalette::Button, Qt::lightGray);
        palette.setColor(QPalette::Inactive, QPalette::Button, Qt::lightGray);
        palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::darkGray);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::darkGray);
    }
    button->setAutoFillBackground(true);
    // Every run-state change refreshes every button: an unchanged palette
    // is not set again, which would repolish the button for nothing.
    if (palette != button->palette() || !button->testAttribute(Qt::WA_SetPalette))
        button->setPalette(palette);
}

// Copies the active scenario's event flags into the buttons. Without a scenario the buttons keep
// what they show.
void SRightAnimationFilterWidget::refreshEventButtons()
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!scenario)
        return;
    const SGuiStates::EventAnimationFlags flags = scenario->guiStates()->eventAnimationFlags();
    connectFixedButtons(eventButtons, &SRightAnimationFilterWidget::slotAnimationCheckButtonClicked, false);
    // Stops at the shorter of the two sequences, so a difference in length cannot read past the
    // end of either.
    for (qsizetype i = 0; i < eventButtons.size() && size_t(i) < flags.size(); ++i) {
        eventButtons.at(i)->setChecked(flags[size_t(i)]);
        updateButtonColours(eventButtons.at(i));
    }
    connectFixedButtons(eventButtons, &SRightAnimationFilterWidget::slotAnimationCheckButtonClicked, true);
}

// The layer switches can be used only in some run modes. In the others they are greyed out and
// keep their last check state, because the method returns before reading the scenario's layer
// flags.
void SRightAnimationFilterWidget::refreshLayerButtons()
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!scenario)
        return;
    const SGuiStates *states = scenario->guiStates();
    const int mode = states->runMode();
    const bool enabled = mode != 0 && mode != 2;
    for (QPushButton *button : std::as_const(layerButtons))
        button->setEnabled(enabled);
    if (!enabled)
        return;
    connectFixedButtons(layerButtons, &SRightAnimationFilterWidget::slotLayerCheckButtonClicked, false);
    for (qsizetype i = 0; i < layerButtons.size(); ++i) {
        // Looked up by layer number and not by index: button 5, Routing, asks for layer 7.
        layerButtons.at(i)->setChecked(states->isLayerAnimationEnabled(kLayerRows[i].layer));
        updateButtonColours(layerButtons.at(i));
    }
    connectFixedButtons(layerButtons, &SRightAnimationFilterWidget::slotLayerCheckButtonClicked, true);
}

// Reads the switches by button position, so the array must have an entry for each coverage button.
void SRightAnimationFilterWidget::refreshCoverageButtons()
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!scenario)
        return;
    const SGuiStates::CoverageSwitches switches = scenario->guiStates()->coverageSwitches();
    connectFixedButtons(coverageButtons, &SRightAnimationFilterWidget::slotLayerCoverageCheckButtonClicked, false);
    for (qsizetype i = 0; i < coverageButtons.size(); ++i) {
        coverageButtons.at(i)->setChecked(switches[size_t(i)]);
        updateButtonColours(coverageButtons.at(i));
    }
    connectFixedButtons(coverageButtons, &SRightAnimationFilterWidget::slotLayerCoverageCheckButtonClicked, true);
}

void SRightAnimationFilterWidget::setHumanInLoopEnabled(bool enabled)
{
    if (humanInLoopPage)
        humanInLoopPage->setEnabled(enabled);
}

// The handler is told which button by its text and not given the new check state. Only "All" needs
// more work here, as it has to carry its state over to the other buttons.
void SRightAnimationFilterWidget::slotAnimationCheckButtonClicked(bool checked)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString text = button->text();
    SConfigureMenuEventHandler::instance()->animationMenuTriggered(text);
    if (text != QLatin1String("All"))
        return;
    // Without a scenario the handler changed nothing, yet the buttons still
    // follow the one clicked.
    connectFixedButtons(eventButtons, &SRightAnimationFilterWidget::slotAnimationCheckButtonClicked, false);
    // Starts at 1 to pass over "All" itself, which the click has already set. The loop includes
    // the hidden buttons.
    for (qsizetype i = 1; i < eventButtons.size(); ++i) {
        eventButtons.at(i)->setChecked(checked);
        updateButtonColours(eventButtons.at(i));
    }
    connectFixedButtons(eventButtons, &SRightAnimationFilterWidget::slotAnimationCheckButtonClicked, true);
}

// Works like the event slot, with the layer handler and the layer buttons: one layer is left to
// the handler, while "All" also sets every button after index 0.
void SRightAnimationFilterWidget::slotLayerCheckButtonClicked(bool checked)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString text = button->text();
    SConfigureMenuEventHandler::instance()->layerMenuTriggered(text);
    if (text != QLatin1String("All"))
        return;
    connectFixedButtons(layerButtons, &SRightAnimationFilterWidget::slotLayerCheckButtonClicked, false);
    for (qsizetype i = 1; i < layerButtons.size(); ++i) {
        layerButtons.at(i)->setChecked(checked);
        updateButtonColours(layerButtons.at(i));
    }
    connectFixedButtons(layerButtons, &SRightAnimationFilterWidget::slotLayerCheckButtonClicked, true);
}

// Handles a coverage switch without the menu handler: it informs the simulator side, drops links
// that are no longer wanted and stores the new switches in the scenario's state.
void SRightAnimationFilterWidget::slotLayerCoverageCheckButtonClicked(bool checked)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    if (!scenario) {
        SMessageBox::critical(nullptr, QStringLiteral("Kelio"), tr("Scenario file not specified."), QMessageBox::Ok);
        return;
    }
    if (!button)
        return;
    SGuiStates *states = scenario->guiStates();
    // Works on a local value so that the other switch is kept when the pair is written back at the
    // end.
    SGuiStates::CoverageSwitches switches = states->coverageSwitches();
    const QString text = button->text();
    // Zero means that the text named neither layer; then no command goes out and no links are
    // removed.
    int layer = 0;
    if (text == QLatin1String("Network")) {
        switches[0] = checked;
        layer = kNetworkLayer;
    } else if (text == QLatin1String("Radio")) {
        switches[1] = checked;
        layer = kRadioLayer;
    }
    if (layer != 0) {
        SEventProcessor *processor = scenario->eventProcessor();
        // The command is "1", the layer and the new state: switching Network on sends "1 4 1",
        // switching Radio off sends "1 2 0". Without a processor or alert handler it is skipped,
        // but the switches are still stored.
        if (SStatsAlertEventHandler *alerts = processor ? processor->statsAlertHandler() : nullptr)
            alerts->sendAlertCommand(QStringLiteral("1 %1 %2").arg(layer).arg(checked ? 1 : 0));
        if (!checked)
            scenario->removeCoverageLinks(layer);
    }
    states->setCoverageSwitches(switches);
}

void SRightAnimationFilterWidget::slotTransferDataToSimulator()
{
    SCustomTBEventHandler::instance()->transferDataToSimulator();
}

// Accepts what QColor can parse, by name or as "#rrggbb". Other text falls back to Qt::green,
// which is (0, 255, 0) and so brighter than the named colour "green", (0, 128, 0), that the
// constructor passes.
void SRightAnimationFilterWidget::slotSetRunTimeIndicatorColor(const QString &colour)
{
    QColor fill(Qt::green);
    if (QColor::isValidColor(colour))
        fill = QColor(colour);
    QPixmap pixmap(24, 24);
    pixmap.fill(fill);
    runTimeIndicatorLabel->setPixmap(pixmap);
}

void SRightAnimationFilterWidget::slotSetRunTimeIndicatorEnabled(bool shown)
{
    runTimeIndicatorLabel->setVisible(shown);
    runTimeStatusLabel->setVisible(shown);
}

// ---- simulator-defined filters --------------------------------------------------------

QFrame *SRightAnimationFilterWidget::findFilterPage(const QString &title) const
{
    for (int i = 0; i < toolBox->count(); ++i)
        if (toolBox->itemText(i) == title)
            return qobject_cast<QFrame *>(toolBox->widget(i));
    return nullptr;
}

// Compares the full button text and returns the first match, or null when the layout is null or
// has no such button.
QPushButton *SRightAnimationFilterWidget::findButton(const QLayout *layout, const QString &text)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        auto *button = qobject_cast<QPushButton *>(layout->itemAt(i)->widget());
        if (button && button->text() == text)
            return button;
    }
    return nullptr;
}

QAction *SRightAnimationFilterWidget::findItem(const QList<QAction *> &items, const QString &text)
{
    for (QAction *item : items)
        if (item->text() == text)
            return item;
    return nullptr;
}

// Takes "page", "page|button" or "page|button|item" and creates whichever levels do not exist yet.
// Adding the same text again changes nothing, because each level is looked up first.
void SRightAnimationFilterWidget::addDynamicFilter(const QString &text, const QString &toolTip, bool state)
{
    // The split yields at least one part even for an empty text, so reading the first part is
    // valid.
    const QStringList parts = text.split(QLatin1Char('|'));
    if (!toolBox)
        return;
    // Tool tip and state reach the page only when it is created here; a later text for the same
    // page affects just its own button or item.
    QFrame *page = findFilterPage(parts.first());
    if (!page)
        page = createFilterPage(parts.first(), toolTip, state);
    auto *layout = page ? qobject_cast<QVBoxLayout *>(page->layout()) : nullptr;
    if (parts.size() >= 2 && layout)
        addDynamicFilterEntry(parts, layout, state, toolTip);
}

QFrame *SRightAnimationFilterWidget::createFilterPage(const QString &title, const QString &toolTip, bool state)
{
    auto *page = new QFrame;
    page->setObjectName(QString::fromLatin1(kDynamicPageName));
    page->setFrameStyle(QFrame::Box | QFrame::Sunken);
    auto *layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    // Inserting at the command page's index pushes that page back by one: with it at index 3, the
    // new page becomes 3 and the command page 4.
    const int before = humanInLoopPage ? toolBox->indexOf(humanInLoopPage) : -1;
    const int index = before >= 0 ? toolBox->insertItem(before, page, QIcon(), title)
                                  : toolBox->addItem(page, QIcon(), title);
    toolBox->setItemToolTip(index, toolTip);
    // A false state greys out the whole tab, and fillDynamicFilterMenu later copies that to the
    // submenu.
    toolBox->setItemEnabled(index, state);
    return page;
}

void SRightAnimationFilterWidget::addDynamicFilterEntry(const QStringList &parts, QVBoxLayout *layout, bool state,
                                                        const QString &toolTip)
{
    const QString &title = parts.at(0);
    const QString &text = parts.at(1);
    QPushButton *button = findButton(layout, text);
    // The button is created before any menu is attached, with the key made of the first two parts.
    if (!button)
        button = createDynamicButton(title + QLatin1Char('|') + text, text, layout, state, toolTip);
    if (parts.size() < 3)
        return;
    // The menu is made when the first item arrives and belongs to the button. Later code relies on
    // this chain of parents, from item to menu to button, to work out an item's key.
    QMenu *menu = button->menu();
    if (!menu) {
        menu = new QMenu(button->text(), button);
        button->setMenu(menu);
    }
    addDynamicMenuItem(parts.join(QLatin1Char('|')), parts.at(2), toolTip, menu, button, state);
}

// Creates a button and restores the state saved for its key, if there is one; otherwise the given
// state applies.
QPushButton *SRightAnimationFilterWidget::createDynamicButton(const QString &key, const QString &text,
                                                              QVBoxLayout *layout, bool state, const QString &toolTip)
{
    auto *button = new QPushButton(text);
    button->setCheckable(true);
    button->setAutoFillBackground(true);
    button->setToolTip(toolTip);
    layout->addWidget(button);
    bool checked = state;
    const auto remembered = filterStates.constFind(key);
    if (remembered != filterStates.cend()) {
        checked = *remembered;
        // A button with remembered items tells the simulator through them.
        const QString itemPrefix = key + QLatin1Char('|');
        // The sorted map puts the keys of a button's items next to each other. For "P|B" the
        // search starts at "P|B|" and finds for example "P|B|1"; if the key found does not start
        // with that prefix, no items were saved.
        const auto next = filterStates.lowerBound(itemPrefix);
        const bool hadItems = next != filterStates.cend() && next.key().startsWith(itemPrefix);
        // The simulator is told only if the restored state differs from the one it gave. This has
        // to be explicit, since the toggle slot is not connected yet.
        if (checked != state && !hadItems)
            sendFilterCommand(key, checked);
    }
    button->setChecked(checked);
    updateButtonColours(button);
    noteFilterState(key, checked);
    // Connected after the initial setChecked, so building the button does not trigger the slots. A
    // click runs both: toggled notes and sends the state, then clicked updates the colours and
    // handles "All".
    connect(button, &QPushButton::clicked, this, &SRightAnimationFilterWidget::slotButtonClicked);
    connect(button, &QPushButton::toggled, this, &SRightAnimationFilterWidget::slotButtonToggled);
    return button;
}

// Adds a checkable item in numeric order and restores its saved state. A text that is already in
// the menu is ignored.
void SRightAnimationFilterWidget::addDynamicMenuItem(const QString &key, const QString &text, const QString &toolTip,
                                                     QMenu *menu, QPushButton *button, bool state)
{
    if (findItem(menu->actions(), text))
        return;
    auto *item = new QAction(text, menu);
    item->setCheckable(true);
    item->setToolTip(toolTip);
    const int number = itemNumber(text);
    QAction *before = nullptr;
    // Finds the first item with a larger number: with All, 2 and 10 present, 5 goes before 10.
    // "All" counts as 0 and so lands ahead of positive numbers, and equal numbers keep their order
    // of arrival.
    for (QAction *other : menu->actions())
        if (itemNumber(other->text()) > number) {
            before = other;
            break;
        }
    // A null position appends the item at the end.
    menu->insertAction(before, item);
    bool checked = state;
    const auto remembered = filterStates.constFind(key);
    if (remembered != filterStates.cend()) {
        checked = *remembered;
        // As for buttons, the simulator hears only of a difference, and the command is sent here
        // because the slots are connected further down.
        if (checked != state)
            sendFilterCommand(key, checked);
    }
    item->setChecked(checked);
    noteFilterState(filterKeyOfButton(button) + QLatin1Char('|') + text, checked);
    connect(item, &QAction::triggered, this, &SRightAnimationFilterWidget::slotTriggered);
    connect(item, &QAction::toggled, this, &SRightAnimationFilterWidget::slotNodeToggled);
}

// Removes the pages that createFilterPage made, after saving their states in filterStates for a
// later addDynamicFilter with the same keys.
void SRightAnimationFilterWidget::removeDynamicFilters()
{
    if (!toolBox)
        return;
    // Counts down because removing an item shifts the indexes of those behind it.
    for (int i = toolBox->count() - 1; i >= 0; --i) {
        QWidget *page = toolBox->widget(i);
        if (!page || page->objectName() != QLatin1String(kDynamicPageName))
            continue;
        const QString title = toolBox->itemText(i);
        // Must come before the page is deleted, as the states are read from its buttons and menu
        // items.
        saveFilterStates(title, page->layout());
        // The tool box only lets go of the page here and does not delete it. Deleting it below
        // also destroys its buttons, their menus and the items.
        toolBox->removeItem(i);
        m_index.removePage(title);
        delete page;
    }
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        for (S3DVisualizerScenario *scenario : app->scenarios())
            syncLinkState(scenario);
}

// Saves under the same keys that creation looks up: "page|button" for a button and
// "page|button|item" for an entry of its menu.
void SRightAnimationFilterWidget::saveFilterStates(const QString &title, const QLayout *layout)
{
    for (QPushButton *button : pushButtonsOf(layout)) {
        const QString key = title + QLatin1Char('|') + button->text();
        filterStates[key] = button->isChecked();
        if (QMenu *menu = button->menu())
            for (QAction *item : menu->actions())
                filterStates[key + QLatin1Char('|') + item->text()] = item->isChecked();
    }
}

bool SRightAnimationFilterWidget::isFilterEnabled(const QString &reference) const
{
    return m_index.isEnabled(reference);
}

// Runs on each real change of state, whether by click or from code; setting the state a button
// already has emits nothing.
void SRightAnimationFilterWidget::slotButtonToggled(bool checked)
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const QString key = filterKeyOfButton(button);
    if (!key.isEmpty())
        noteFilterState(key, checked);
    // A button with a menu only sums up its items, and these send their own commands. The menu is
    // checked at toggle time, since it may be attached after the slot was connected.
    if (button->menu())
        return;
    sendFilterCommand(key, checked);
}

// The click has already switched the button, so the setChecked in the call changes nothing; what
// it adds is the colours and the spreading of "All".
void SRightAnimationFilterWidget::slotButtonClicked(bool checked)
{
    setDynamicButtonChecked(qobject_cast<QPushButton *>(sender()), checked);
}

// Common end point for clicks on a button, on an item of its menu and on a mirrored menu entry.
// Null is accepted, so callers can pass the result of a failed cast or lookup directly.
void SRightAnimationFilterWidget::setDynamicButtonChecked(QPushButton *button, bool on)
{
    if (!button)
        return;
    button->setChecked(on);
    updateButtonColours(button);
    QWidget *page = button->parentWidget();
    // "All" acts on its own page only, found through the parent widget.
    if (button->text() == QLatin1String("All") && page && page->layout())
        setAllButtonsChecked(page->layout(), on);
}

// The "All" button is in the layout too, but it already has the state, so it is not toggled a
// second time.
void SRightAnimationFilterWidget::setAllButtonsChecked(const QLayout *layout, bool on)
{
    for (QPushButton *button : pushButtonsOf(layout)) {
        button->setChecked(on);
        updateButtonColours(button);
        if (QMenu *menu = button->menu())
            setAllItemsChecked(menu, on);
    }
}

// Each item that really changes emits toggled and thereby notes its state and sends its own
// command; items already in that state stay silent.
void SRightAnimationFilterWidget::setAllItemsChecked(QMenu *menu, bool on)
{
    for (QAction *item : menu->actions())
        item->setChecked(on);
}

// Runs when the user picks an item, not on setChecked, so the changes made here do not call it
// again. Noting and sending the item's state is left to slotNodeToggled.
void SRightAnimationFilterWidget::slotTriggered(bool checked)
{
    auto *item = qobject_cast<QAction *>(sender());
    auto *menu = item ? qobject_cast<QMenu *>(item->parent()) : nullptr;
    if (!menu)
        return;
    bool buttonOn = checked;
    if (item->text() == QLatin1String("All")) {
        setAllItemsChecked(menu, checked);
    } else if (!checked) {
        // The button stays on while an item is on: with items 1 and 2 checked, unchecking 1 leaves
        // the button on, and unchecking 2 as well turns it off.
        buttonOn = false;
        for (const QAction *other : menu->actions())
            buttonOn = buttonOn || other->isChecked();
    }
    setDynamicButtonChecked(qobject_cast<QPushButton *>(menu->parent()), buttonOn);
}

void SRightAnimationFilterWidget::slotNodeToggled(bool checked)
{
    auto *item = qobject_cast<QAction *>(sender());
    if (!item)
        return;
    const QString key = filterKeyOfItem(item);
    if (!key.isEmpty())
        noteFilterState(key, checked);
    sendFilterCommand(key, checked);
}

// Builds "page|button" from the tab title and the button text. The button must be a direct child
// of a tool box page; otherwise, and for null, the result is empty.
QString SRightAnimationFilterWidget::filterKeyOfButton(const QPushButton *button) const
{
    const int index = button ? toolBox->indexOf(button->parentWidget()) : -1;
    if (index < 0)
        return {};
    return toolBox->itemText(index) + QLatin1Char('|') + button->text();
}

// Goes up from the item to its menu and on to the button. The parents do not change when the menu
// is also shown inside another one, so the key is the same from either place.
QString SRightAnimationFilterWidget::filterKeyOfItem(const QAction *item) const
{
    const auto *menu = item ? qobject_cast<const QMenu *>(item->parent()) : nullptr;
    const auto *button = menu ? qobject_cast<const QPushButton *>(menu->parent()) : nullptr;
    if (!button)
        return {};
    return filterKeyOfButton(button) + QLatin1Char('|') + item->text();
}

// Mirrors the added pages as submenus of the given menu. Earlier copies are removed first, so the
// call can be repeated to bring the menu up to date without doubling entries.
void SRightAnimationFilterWidget::fillDynamicFilterMenu(QMenu *menu)
{
    if (!menu || !toolBox)
        return;
    removeDynamicFilterMenus(menu);
    const QList<QAction *> actions = menu->actions();
    // The submenus go in front of the last remaining action, in page order: a menu of A and B
    // becomes A, page 1, page 2, B. For an empty menu the null anchor appends them.
    QAction *anchor = actions.isEmpty() ? nullptr : actions.last();
    for (int i = 0; i < toolBox->count(); ++i) {
        QWidget *page = toolBox->widget(i);
        if (!page || page->objectName() != QLatin1String(kDynamicPageName))
            continue;
        auto *submenu = new QMenu(toolBox->itemText(i), menu);
        menu->insertMenu(anchor, submenu);
        submenu->menuAction()->setData(QString::fromLatin1(kDynamicMenuData));
        submenu->menuAction()->setEnabled(toolBox->isItemEnabled(i));
        addPageEntriesToMenu(page->layout(), submenu);
    }
}

void SRightAnimationFilterWidget::removeDynamicFilterMenus(QMenu *menu)
{
    // The list is a copy, so deleting an action, which takes it out of the menu, does not disturb
    // the loop.
    for (QAction *action : menu->actions()) {
        if (action->data().toString() != QLatin1String(kDynamicMenuData))
            continue;
        // The submenu owns its menu action and the plain entries; the
        // buttons' own menus belong to the buttons and stay.
        if (QMenu *submenu = action->menu())
            delete submenu;
        else
            delete action;
    }
}

void SRightAnimationFilterWidget::addPageEntriesToMenu(const QLayout *layout, QMenu *menu)
{
    for (QPushButton *button : pushButtonsOf(layout)) {
        if (QMenu *items = button->menu()) {
            // The button's own menu is shown here as well, not a copy of it. Its items are the
            // same objects in both places, so their states and slots need no syncing.
            menu->addMenu(items);
            continue;
        }
        // A button without a menu gets a stand-alone entry that shows its state as of now. It does
        // not follow later changes of the button; the next fill makes a new one.
        auto *entry = new QAction(button->text(), menu);
        entry->setCheckable(true);
        entry->setChecked(button->isChecked());
        menu->addAction(entry);
        connect(entry, &QAction::triggered, this, &SRightAnimationFilterWidget::slotDynamicMenuTriggered);
    }
}

// Finds the real button by the submenu's title and the entry's text, then switches it as a click
// would. If the page or button no longer exists, nothing happens.
void SRightAnimationFilterWidget::slotDynamicMenuTriggered(bool checked)
{
    auto *entry = qobject_cast<QAction *>(sender());
    auto *menu = entry ? qobject_cast<QMenu *>(entry->parent()) : nullptr;
    QFrame *page = menu ? findFilterPage(menu->title()) : nullptr;
    if (!page || !page->layout())
        return;
    setDynamicButtonChecked(findButton(page->layout(), entry->text()), checked);
}

// Sends the quoted key with an on or off command through the active scenario only. Without a
// scenario, processor or event receiver the command is dropped, while the index keeps the state.
void SRightAnimationFilterWidget::sendFilterCommand(const QString &key, bool on) const
{
    S3DVisualizerScenario *scenario = SVisualizerApp::activeScenario();
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    if (SEventReceiver *receiver = processor ? processor->eventReceiver() : nullptr)
        receiver->slotCommandForSimulator(on ? SEventReceiver::DynamicFilterOn : SEventReceiver::DynamicFilterOff,
                                          quoted(key));
}

// Records the state in the index and passes the single change on to the link state of each
// scenario, active or not. Without an application object only the index is updated.
void SRightAnimationFilterWidget::noteFilterState(const QString &key, bool on)
{
    m_index.setEnabled(key, on);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    for (S3DVisualizerScenario *scenario : app->scenarios()) {
        SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
        if (SEventLinkState *state = processor ? processor->linkState() : nullptr)
            state->setDynamicFilterEnabled(key, on);
    }
}

// Passes on the complete index, in contrast to noteFilterState, which reports one key. A null
// scenario, or one without a processor or link state, is skipped.
void SRightAnimationFilterWidget::syncLinkState(S3DVisualizerScenario *scenario) const
{
    SEventProcessor *processor = scenario ? scenario->eventProcessor() : nullptr;
    if (SEventLinkState *state = processor ? processor->linkState() : nullptr)
        state->setDynamicFilters(m_index);
}

// The designer tried as a new user would, in a fresh home folder: the
// rulers of a new scenario's flat views read what the views show while a
// bottom pane opens and closes and the view is reset; two devices and a
// wired subnet placed with the palette's tools, a link dragged between the
// devices, both devices joined to the subnet from the context menu, the
// properties opened from the menu, the scenario saved and opened again with
// the same topology; a linked device, a subnet and a hierarchy deleted with
// Edit > Delete, and none of them back after saving and reopening; a
// dragged device marks the tab and the save action, saving clears both;
// node groups added, modified and deleted in the Groups tab; a run of the
// stand-in simulator moves the devices, and back in the designer they
// stand where they were designed, the tab unmarked; an interface address,
// a subnet's network and a server list refused or corrected at Apply;
// faults added then cancelled, and applied then deleted, leave none; a
// parameter set back from Modified Parameters leaves its list.

#include "support/TestSupport.h"

#include "Visualizer/SRulerWatch.h"

#include "Framework/BUFCollapsiblePane.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SFlatViews.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Views/SViewRulers.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/SViewTBEventHandler.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SMonitoringPanes.h"
#include "Visualizer/Designer/SNodeGroupDialog.h"
#include "Visualizer/Designer/SNodeGroupTableView.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SScenarioOverview.h"
#include "PropertyDialog/Editors/SSDArrayTagPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomComboBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomComboDynamicPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierLineEdit.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomFileSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomIconSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"
#include "PropertyDialog/Editors/SSDIntegerRangeEditor.h"
#include "Wizards/SRangeEditorDialog.h"
#include "Wizards/SVLanWizard.h"
#include "PropertyDialog/Editors/SSDVlanConfigPropEditor.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"
#include "PropertyDialog/Pages/SSDCustomListWidget.h"
#include "PropertyDialog/Pages/SSDCustomTabWidget.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SAbstractLink.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Scenario/SWayPoint.h"
#include "Wizards/SAntennaModelHandler.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SListWidgetForCustomisedEvents.h"
#include "Wizards/SSDToolSetWidget.h"
#include "Wizards/SToolsetInfo.h"
#include "Wizards/SNodePlacementManagerWizard.h"
#include "Wizards/SNodePlacementWizard.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTableView>
#include <QTcpServer>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// What the user sees of a scenario's design: devices by name, the wired
// subnets with the names of their members, and the device pairs linked.
struct Topology
{
    // topologyOf sorts all three lists, so two scenarios compare equal whatever order they hold
    // their parts in. A subnet entry is its type number, a colon and the member names joined by
    // commas. A link entry is the two device names joined by a hyphen.
    QStringList devices;
    QStringList subnets;
    QStringList links;
};

// Describes the design by names and not by pointers or ids, so that the result outlives the
// scenario and can be compared with one read back from disk. The name table is filled in the first
// loop because the subnets list their members by id. Members keep the order the subnet gives them,
// so a change in that order shows up as a difference too.
Topology topologyOf(S3DVisualizerScenario *scenario)
{
    Topology out;
    QHash<int, QString> names;
    for (SNode3D *node : scenario->nodes()) {
        out.devices.append(node->name());
        names.insert(node->id(), node->name());
    }
    // The point-to-point subnet is kept by the address manager for links drawn directly between
    // devices. The user never placed it, so it is left out here; otherwise drawing a link could
    // change the list of subnets.
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    for (SSubnet3D *subnet : scenario->subnets()) {
        if (subnet == hidden)
            continue;
        QStringList members;
        for (int id : subnet->members())
            members.append(names.value(id));
        out.subnets.append(QString::number(int(subnet->type())) + QLatin1Char(':') + members.join(QLatin1Char(',')));
    }
    for (SLink3D *link : scenario->links()) {
        auto *a = qobject_cast<SNode3D *>(link->source());
        auto *b = qobject_cast<SNode3D *>(link->destination());
        // A link can end on something that is not a device. The cast gives null for an end that is
        // no SNode3D, and the type check drops an SNode3D of another kind, so only links from
        // device to device are listed.
        if (!a || !b || a->type() != SComponentKind::Device || b->type() != SComponentKind::Device)
            continue;
        QStringList pair{a->name(), b->name()};
        // Sorting the two names makes the direction of drawing irrelevant: a link from "n2" to
        // "n1" and one from "n1" to "n2" both become "n1-n2".
        pair.sort();
        out.links.append(pair.join(QLatin1Char('-')));
    }
    out.devices.sort();
    out.subnets.sort();
    out.links.sort();
    return out;
}

// Chooses entries of the next popup menu: each step names an entry of the
// menu or, after a "/", of one of its submenus.
void chooseInNextPopup(const QString &path, bool *chosen)
{
    // Call this before the click that opens the menu. An open menu can hold the caller inside its
    // own event loop, and the timer then fires in that loop. The bool behind the pointer has to
    // live until the timer has fired. If no popup is open at that moment, the flag stays false and
    // the caller's check on it fails.
    QTimer::singleShot(100, [path, chosen] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup)
            return;
        const QStringList parts = path.split(QLatin1Char('/'));
        QMenu *menu = popup;
        QAction *found = nullptr;
        // Each part is matched exactly against the entries of the current menu, by title for a
        // submenu and by text otherwise. For "A/B" the first round finds submenu A and steps into
        // it, and the second looks for B there. A part that is not found ends the search with
        // null, so nothing is triggered.
        for (const QString &part : parts) {
            found = nullptr;
            for (QAction *action : menu->actions()) {
                const QString text = action->menu() ? action->menu()->title() : action->text();
                if (text == part) {
                    found = action;
                    break;
                }
            }
            if (!found)
                break;
            if (found->menu())
                menu = found->menu();
        }
        // The popup is closed before the action runs, because the action may open a modal dialog
        // that should not have to compete with an open menu for input. The flag is set before
        // trigger() for a similar reason: trigger() may not return until that dialog is closed. A
        // path that ends on a submenu or a disabled entry leaves the flag false.
        popup->close();
        if (found && !found->menu() && found->isEnabled()) {
            *chosen = true;
            found->trigger();
        }
    });
}

} // namespace

// The slots run in the order they are declared and share one running application, started in
// initTestCase. Each slot makes or opens its own scenario, and some leave it open at the end. A
// slot should therefore work on the scenario it was handed and not assume that it is the only one.
class TestNewUser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rulersReadWhatTheViewShows();
    void designSaveAndReopen();
    void deleteWithEditMenu();
    void dragMarksTheTabAndSaveClearsIt();
    void groupsTabAddModifyDelete();
    void runMovesDevicesAndDesignComesBack();
    void propertyRulesRefuseOrCorrect();
    void faultsAndModifiedParameters();
    void valueEditorsSaveAndReopen();
    void typedEditorsSaveAndReopen();
    void serverListThroughTheListDialog();
    void switchVlansSaveAndReopen();
    void placeAndImportSaveAndReopen();
    void toolsetCopyPasteSaveReopen();

private:
    // A new scenario in the top view with devices placed at the offsets
    // from the view's centre.
    S3DVisualizerScenario *newScenarioWithDevices(const QList<QPoint> &offsets, QList<QPoint> *points)
    {
        // Gives null as soon as a step fails, so a caller needs just one check on the result. It
        // also sets m_view, which the click and drag helpers use, so it has to run before them.
        // The points are appended in the order of the offsets; pass in an empty list to have index
        // 0 mean the first device.
        m_app->slotNewScenarioFile();
        S3DVisualizerScenario *scenario = m_app->currentScenario();
        if (!scenario)
            return nullptr;
        auto *split = qobject_cast<SSplitViewWidget *>(scenario->rootHierarchy()->splitView());
        if (!split)
            return nullptr;
        split->changeView(SSplitViewWidget::Top);
        m_view = split->currentView();
        if (!m_view || !QTest::qWaitForWindowExposed(m_view))
            return nullptr;
        if (!scenario->rootHierarchy()->scene())
            scenario->rootHierarchy()->createScene();
        // Renders a frame at once instead of waiting for a paint event, so the view has been drawn
        // at its real size before the first device is placed in it.
        m_view->grabFramebuffer();
        for (const QPoint &offset : offsets) {
            const QPoint at = m_view->rect().center() + offset;
            // The tool is armed again for every device, so the loop does not depend on whether a
            // tool stays armed after it has placed something.
            arm(QStringLiteral("Devices"), QStringLiteral("Device"));
            click(at);
            points->append(at);
        }
        return scenario;
    }
    // Types a value into the dialog's first parameter of a keyword, as its
    // editor reports it, and presses Apply; the texts of the boxes shown.
    QStringList typeAndApply(SSDPropertyDialog *dialog, const QString &key, const QString &value)
    {
        // Failures to get as far as Apply come back as text in the same list as the boxes. A
        // caller comparing with the expected message then sees the reason in the test output.
        // Boxes are cleared before the value is reported, so one raised by the change itself is
        // counted along with those raised by Apply.
        const QList<SVariable *> *variables = dialog->page()->variablesOfKey(key);
        if (!variables || variables->isEmpty())
            return {QStringLiteral("no parameter ") + key};
        m_boxes->clear();
        dialog->valueChanged(variables->first(), new SModVariableEntry(key, value, 0));
        // A click on a disabled button does nothing and shows no box. Unless it is reported here,
        // it would look the same as a value accepted without complaint.
        if (!dialog->applyButton()->isEnabled())
            return {QStringLiteral("Apply not enabled")};
        QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        QStringList texts;
        for (const auto &box : m_boxes->boxes())
            texts.append(box.text);
        return texts;
    }
    // The editor a user sees for a parameter of a page, once it is shown.
    static SSDAbstractCustomWidgetPropEditor *shownEditor(SSDPropertyDialogWidget *page, const char *key)
    {
        // One key can belong to several variables of a page, and not all of them need have a row
        // on it. The first with both an editor and a label item is taken. Null means that nothing
        // is shown for the key; qobject_cast passes null through, so callers can cast first and
        // check afterwards.
        const QList<SVariable *> *variables = page->variablesOfKey(QLatin1String(key));
        if (!variables)
            return nullptr;
        for (SVariable *variable : *variables)
            if (variable->editor() && variable->labelItem())
                return variable->editor();
        return nullptr;
    }
    // Drags an application tool from one device to another.
    void dragApplication(const QString &tool, const QPoint &from, const QPoint &to)
    {
        dragTool(QStringLiteral("Applications"), tool, from, to);
    }
    // Presses OK and gives the texts of the boxes it showed.
    QStringList pressOk(SSDPropertyDialog *dialog)
    {
        // Earlier boxes are dropped first, so an empty result means that this press of OK was
        // accepted without a word. Most callers check for exactly that.
        m_boxes->clear();
        QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
        QStringList texts;
        for (const auto &box : m_boxes->boxes())
            texts.append(box.text);
        return texts;
    }
    QString tabTextOf(S3DVisualizerScenario *scenario) const
    {
        // Gives an empty string when there is no tab widget or the scenario has no tab. The text
        // includes the trailing star of a modified scenario, so "marked" and "marked*" are
        // different answers.
        SCentralTabWidget *tabs = m_app->gui()->centralTabWidget();
        const int index = m_app->indexOfScenario(scenario);
        return tabs && index >= 0 ? tabs->tabText(index) : QString();
    }

    void dragLink(const QPoint &from, const QPoint &to) { dragTool(QStringLiteral("Links"), QStringLiteral("Link"), from, to); }
    // Drags an armed tool across the view in four steps, ending a little
    // below the target as a hand would.
    void dragTool(const QString &category, const QString &item, const QPoint &from, const QPoint &to)
    {
        // The press, the moves and the release all go to m_view, so both points are in its
        // coordinates. The tool has to be armed before the press, since the press is what begins
        // the drag.
        arm(category, item);
        QTest::mousePress(m_view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step) {
            // Multiplying before dividing keeps the rounding small. From (0, 0) to (100, 0) the
            // aim is (100, 25), and the steps are (25, 6), (50, 13), (75, 19) and (100, 25). The
            // release afterwards is at the target itself, 25 pixels above the last move.
            const QPoint at = from + (to + QPoint(0, 25) - from) * step / 4;
            // A move has no button that caused it, so the first button argument is NoButton. The
            // left button goes into the second argument as still held, which is what tells a drag
            // from a mere hover.
            QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(m_view->mapToGlobal(at)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(m_view, &move);
        }
        QTest::mouseRelease(m_view, Qt::LeftButton, {}, to);
    }
    // Calls the handler for a palette click directly, so arming a tool does not depend on which
    // toolset the palette shows or on where its buttons are.
    void arm(const QString &category, const QString &item)
    {
        SViewTBEventHandler::instance()->slotComponentToolsetButtonClicked(category, item, QString());
    }
    // A right press may open a context menu and not return until it closes, so whatever answers
    // the menu has to be set up before this is called. Events are processed afterwards so that the
    // work the click queued is done before the caller looks at the scenario.
    void click(const QPoint &at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(m_view, button, modifiers, at);
        QTest::mouseRelease(m_view, button, modifiers, at);
        QApplication::processEvents();
    }

    std::unique_ptr<KelioTest::TemporaryHome> m_home;
    // Records the boxes the application shows, so that no one has to answer them. The list keeps
    // growing until it is cleared, so a test clears it just before the step whose boxes it wants
    // to count.
    std::unique_ptr<KelioTest::BoxRecorder> m_boxes;
    QTemporaryDir m_work;
    SVisualizerApp *m_app = nullptr;
    // The view that the click and drag helpers send their events to, without checking it for null.
    // It belongs to the scenario set up last, so a slot that uses the helpers has to set it first,
    // through newScenarioWithDevices or by hand.
    SBaseView *m_view = nullptr;
    // The paths the next file dialogs will answer with, taken from the front one at a time. With
    // none left the answer is an empty string, which is also what a cancelled QFileDialog gives.
    QStringList m_dialogAnswers;
};

// The order matters. The temporary home, KELIO_HOME and the box recorder are in place before
// startVisualizer, so whatever the start reads, writes or shows already meets them. The file
// dialog runner can wait until the end, since it is only needed once a test saves or opens
// something.
void TestNewUser::initTestCase()
{
    m_home = std::make_unique<KelioTest::TemporaryHome>();
    qputenv("KELIO_HOME", QFile::encodeName(KelioTest::stageDir()));
    m_boxes = std::make_unique<KelioTest::BoxRecorder>();
    KelioTest::startVisualizer();
    m_app = SVisualizerApp::existingInstance();
    QVERIFY(m_app);
    QVERIFY(m_work.isValid());
    SVisualizerApp::setFileDialogRunner([this](bool, const QString &, const QString &, const QString &) {
        return m_dialogAnswers.isEmpty() ? QString() : m_dialogAnswers.takeFirst();
    });
}

void TestNewUser::cleanupTestCase()
{
    // The runner captures this test object but is held by a static setting. Clearing it keeps a
    // later file dialog from calling into an object that no longer exists.
    SVisualizerApp::setFileDialogRunner({});
    m_boxes.reset();
}

// Goes through three of the flat layouts and, in each, through the same four steps. After every
// step both rulers are compared with their view. The steps build on one another: the pane has to
// be opened before closing it means anything, and the reset comes when the view has already been
// resized twice.
void TestNewUser::rulersReadWhatTheViewShows()
{
    m_app->slotNewScenarioFile();
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    QVERIFY(scenario);
    auto *split = qobject_cast<SSplitViewWidget *>(scenario->rootHierarchy()->splitView());
    QVERIFY(split);
    BUFMainWindow *window = BUFUIFramework::instance()->mainWindow();
    QVERIFY(window);
    // The bottom region holds the log panes.
    BUFCollapsibleRegion *bottom = window->collapsibleRegion(4);
    QVERIFY(bottom);
    QPushButton *reset = m_app->gui()->resetViewButton();
    QVERIFY(reset);

    for (int layout : {int(SSplitViewWidget::Front), int(SSplitViewWidget::Top), int(SSplitViewWidget::Left)}) {
        split->changeView(layout);
        SBaseView *view = split->currentView();
        QVERIFY(view);
        SViewFrame *frame = SViewFrame::frameOf(view);
        QVERIFY(frame);
        // A new watch for each layout, because every layout has its own view, frame and rulers.
        // Readings left from the layout before would otherwise be mixed with those of the current
        // one.
        SRulerWatch rulers;
        rulers.watch(frame->horizontalRuler());
        rulers.watch(frame->verticalRuler());
        // The first step, "shown", does nothing itself. These updates ask for a repaint after the
        // watch has been attached, so that step has freshly drawn rulers to compare. update() only
        // schedules the painting; it happens once the event loop runs in the wait below.
        frame->horizontalRuler()->update();
        frame->verticalRuler()->update();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QList<QPair<const char *, std::function<void()>>> steps = {
            {"shown", [] {}},
            {"bottom pane opened", [&] { bottom->expand(); }},
            {"bottom pane closed", [&] { bottom->collapse(); }},
            {"Reset View", [&] { reset->click(); }},
        };
        for (const auto &step : steps) {
            step.second();
            // Once the resizes and repaints the step set off have run,
            // however long a busy machine takes for them.
            for (SRuler *ruler : {frame->horizontalRuler(), frame->verticalRuler()}) {
                QTRY_VERIFY2(rulers.mismatch(ruler).isEmpty(),
                             qPrintable(QStringLiteral("layout %1, %2: ").arg(layout).arg(QLatin1String(step.first))
                                        + rulers.mismatch(ruler)));
            }
        }
    }
    split->changeView(SSplitViewWidget::Front);
}

// Takes one design from an empty scenario to a reopened file. The scenario pointer is not used
// again after the file is closed, so the comparison at the end rests on two things copied before
// that: the path and the topology in "designed".
void TestNewUser::designSaveAndReopen()
{
    m_app->slotNewScenarioFile();
    S3DVisualizerScenario *scenario = m_app->currentScenario();
    QVERIFY(scenario);
    auto *split = qobject_cast<SSplitViewWidget *>(scenario->rootHierarchy()->splitView());
    QVERIFY(split);
    split->changeView(SSplitViewWidget::Top);
    m_view = split->currentView();
    QVERIFY(m_view);
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    // The root's scene may not be built with a new tab yet; the canvas
    // needs one either way.
    if (!scenario->rootHierarchy()->scene())
        scenario->rootHierarchy()->createScene();
    S3DScene *scene = m_view->scene();
    QVERIFY(scene);

    // The user sees the canvas drawn before the first click.
    m_view->grabFramebuffer();
    // All positions are taken from the centre, so they hold for any window size that leaves room
    // for them. The devices are 240 pixels apart and the subnet lies 180 pixels above their line,
    // which keeps a click on one from picking another.
    const QPoint centre = m_view->rect().center();
    const QPoint first = centre + QPoint(-120, 60);
    const QPoint second = centre + QPoint(120, 60);
    const QPoint subnetAt = centre + QPoint(0, -120);

    arm(QStringLiteral("Devices"), QStringLiteral("Device"));
    click(first);
    arm(QStringLiteral("Devices"), QStringLiteral("Device"));
    click(second);
    arm(QStringLiteral("Network Components"), QStringLiteral("WiredSubnet"));
    click(subnetAt);
    QCOMPARE(scenario->nodes().size(), qsizetype(2));
    QVERIFY(scenario->isModified());
    SNode3D *a = scenario->nodes().at(0);
    SNode3D *b = scenario->nodes().at(1);

    // A link dragged from the first device onto the second.
    arm(QStringLiteral("Links"), QStringLiteral("Link"));
    QTest::mousePress(m_view, Qt::LeftButton, {}, first);
    for (int step = 1; step <= 4; ++step) {
        // The line follows the mouse to just below the second device, so
        // the release picks the device and not the line's own end.
        const QPoint at = first + (second + QPoint(0, 25) - first) * step / 4;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(m_view->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &move);
    }
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, second);
    // The expected pair is joined in the order of placing, while topologyOf sorts the names of a
    // pair. The comparison therefore relies on the first device's name sorting before the
    // second's.
    QCOMPARE(topologyOf(scenario).links, QStringList({QStringList({a->name(), b->name()}).join(QLatin1Char('-'))}));

    // Both devices selected with the selection tool, then joined to the
    // subnet from the menu of a right press on one of them.
    m_app->slotSelection();
    const QPoint tip(5, 5);
    click(first + tip);
    // With Control held the click adds to the selection; a plain click would replace it. The count
    // of two below also shows that neither click picked up the link drawn between the devices.
    click(second + tip, Qt::LeftButton, Qt::ControlModifier);
    QList<QPointer<SAbstractComponent>> selected;
    scene->selectedComponents(selected);
    QCOMPARE(selected.size(), qsizetype(2));
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    SSubnet3D *subnet = nullptr;
    for (SSubnet3D *candidate : scenario->subnets())
        if (candidate != hidden)
            subnet = candidate;
    QVERIFY(subnet);
    bool chosen = false;
    // The submenu lists subnets by their address text. The application chose that address itself,
    // so the entry's name is asked of the subnet and not written out here.
    chooseInNextPopup(QStringLiteral("Link Selected Nodes To/") + subnet->subnetAddressText(), &chosen);
    click(second, Qt::RightButton);
    QVERIFY(chosen);
    QVERIFY(subnet->memberIds().contains(a->id()));
    QVERIFY(subnet->memberIds().contains(b->id()));

    // The properties of one device, opened from the menu and closed again.
    click(first + tip);
    bool dialogShown = false;
    QTimer closer;
    // The properties dialog is modal and blocks inside the right click below, so something has to
    // close it from within its event loop. The timer repeats because the dialog may not be open at
    // the first tick. The context menu is no QDialog, so the cast leaves it alone.
    connect(&closer, &QTimer::timeout, [&dialogShown] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    closer.start(50);
    chosen = false;
    chooseInNextPopup(QStringLiteral("Properties"), &chosen);
    click(first, Qt::RightButton);
    // The click returns only when the menu and the dialog are both gone. The timer is stopped here
    // so that it cannot reject a dialog opened by a later step.
    closer.stop();
    QVERIFY(chosen);
    QVERIFY(dialogShown);

    const Topology designed = topologyOf(scenario);
    // These counts make sure there is something to lose. Without them the comparison after
    // reopening would also pass if both topologies were empty.
    QCOMPARE(designed.devices.size(), qsizetype(2));
    QCOMPARE(designed.subnets.size(), qsizetype(1));
    QCOMPARE(designed.links.size(), qsizetype(1));

    m_dialogAnswers = {m_work.filePath(QStringLiteral("first.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    // The scenario goes into a folder of its own name.
    const QString path = scenario->fileName();
    QVERIFY(path.startsWith(m_work.path()));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!scenario->isModified());
    m_app->slotCloseCurrentFile();

    // The file was closed before it is opened again, so what is compared below was read from disk
    // and is not the design still held in memory.
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened);
    // The canonical path resolves symbolic links, so the two names agree even where the temporary
    // folder is reached through a link.
    QCOMPARE(QFileInfo(reopened->fileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    const Topology read = topologyOf(reopened);
    QCOMPARE(read.devices, designed.devices);
    QCOMPARE(read.subnets, designed.subnets);
    QCOMPARE(read.links, designed.links);
}

namespace {
// The addresses of the link ends between devices, by device name; links
// of the excluded device are left out.
QStringList linkEndAddresses(S3DVisualizerScenario *scenario, const QString &excluded = QString())
{
    // Each link between devices gives up to two entries of the form name=address, one for each end
    // that has an interface. In a chain of three devices with the first one excluded, only the
    // link between the other two is left, which makes two entries. The result is sorted, so the
    // order of the links does not matter.
    QStringList out;
    for (SLink3D *link : scenario->links()) {
        auto *a = qobject_cast<SNode3D *>(link->source());
        auto *b = qobject_cast<SNode3D *>(link->destination());
        if (!a || !b || a->type() != SComponentKind::Device || b->type() != SComponentKind::Device)
            continue;
        if (a->name() == excluded || b->name() == excluded)
            continue;
        if (SInterface *end = link->sourceInterface())
            out.append(a->name() + QLatin1Char('=') + end->addressText());
        if (SInterface *end = link->destinationInterface())
            out.append(b->name() + QLatin1Char('=') + end->addressText());
    }
    out.sort();
    return out;
}

// Leaves out the root, which every scenario has, and list entries whose hierarchy has already been
// deleted. An empty list therefore means that the user has no hierarchies of their own left.
QStringList hierarchyNames(S3DVisualizerScenario *scenario)
{
    QStringList out;
    for (const QPointer<SHierarchy> &h : scenario->hierarchies())
        if (h && h != scenario->rootHierarchy())
            out.append(h->name());
    return out;
}
} // namespace

// Three devices are linked in a chain, so deleting the first has to take one link with it and
// leave the other as it was. What should be gone or kept is remembered as text before the
// deletion, since the objects themselves do not survive it.
void TestNewUser::deleteWithEditMenu()
{
    QList<QPoint> devicesAt;
    S3DVisualizerScenario *scenario =
        newScenarioWithDevices({QPoint(-150, 80), QPoint(0, 80), QPoint(150, 80)}, &devicesAt);
    QVERIFY(scenario);
    const QPoint centre = m_view->rect().center();
    const QPoint p1 = devicesAt.at(0);
    const QPoint p2 = devicesAt.at(1);
    const QPoint p3 = devicesAt.at(2);
    const QPoint subnetAt = centre + QPoint(-120, -120);
    const QPoint hierarchyAt = centre + QPoint(120, -120);
    arm(QStringLiteral("Network Components"), QStringLiteral("WiredSubnet"));
    click(subnetAt);
    arm(QStringLiteral("Network Components"), QStringLiteral("Hierarchy"));
    click(hierarchyAt);
    QCOMPARE(scenario->nodes().size(), qsizetype(3));
    QCOMPARE(hierarchyNames(scenario).size(), qsizetype(1));
    // The first device in the list is taken to be the one placed first, at p1. This is the device
    // the loop below clicks and deletes first.
    const QString goneDevice = scenario->nodes().at(0)->name();
    dragLink(p1, p2);
    dragLink(p2, p3);
    QCOMPARE(topologyOf(scenario).links.size(), qsizetype(2));
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    QString goneSubnet;
    for (SSubnet3D *subnet : scenario->subnets())
        if (subnet != hidden)
            goneSubnet = subnet->subnetAddressText();
    QVERIFY(!goneSubnet.isEmpty());
    // The addresses the devices that stay have on the link between them.
    const QStringList kept = linkEndAddresses(scenario, goneDevice);
    QCOMPARE(kept.size(), qsizetype(2));

    QAction *remove = m_app->guiLayout()->action(QStringLiteral("V3D.MN.Edit.Delete"));
    QVERIFY(remove);
    m_app->slotSelection();
    const QPoint tip(5, 5);
    // Each round selects one thing and deletes it. The enabled check belongs inside the loop:
    // triggering a disabled action does nothing, and the failure would only show later as a wrong
    // count. Events are processed so that the next click meets a canvas without the deleted item.
    for (const QPoint &at : {p1, subnetAt, hierarchyAt}) {
        click(at + tip);
        QVERIFY2(remove->isEnabled(), "Edit > Delete is offered for a selection");
        remove->trigger();
        QApplication::processEvents();
    }
    QCOMPARE(scenario->nodes().size(), qsizetype(2));
    QVERIFY(hierarchyNames(scenario).isEmpty());
    QCOMPARE(topologyOf(scenario).subnets, QStringList());
    // Of the two links only the one from p2 to p3 is left. The one from p1 went with its device,
    // although it was never selected itself.
    QCOMPARE(topologyOf(scenario).links.size(), qsizetype(1));
    QVERIFY(scenario->isModified());

    m_dialogAnswers = {m_work.filePath(QStringLiteral("deleted.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    const QString path = scenario->fileName();
    m_app->slotCloseCurrentFile();
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened);
    QCOMPARE(QFileInfo(reopened->fileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    const Topology read = topologyOf(reopened);
    QVERIFY(!read.devices.contains(goneDevice));
    QCOMPARE(read.devices.size(), qsizetype(2));
    QCOMPARE(read.subnets, QStringList());
    QVERIFY(hierarchyNames(reopened).isEmpty());
    // All subnets are searched here, including the one for point-to-point links that topologyOf
    // leaves out, so the deleted address cannot hide there.
    for (SSubnet3D *subnet : reopened->subnets())
        QVERIFY(subnet->subnetAddressText() != goneSubnet);
    // No device has to be excluded this time, because the deleted one should be gone. The two
    // remaining link ends must have the very addresses they had before, so deleting their
    // neighbour must not have renumbered them.
    QCOMPARE(linkEndAddresses(reopened), kept);
}

// The scenario is saved before the drag, so it starts unmarked and the star can only come from
// moving the device. The tab text, the modified flag and the Save action are checked together at
// each stage, since all three should tell the same story.
void TestNewUser::dragMarksTheTabAndSaveClearsIt()
{
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices({QPoint(-100, 40)}, &at);
    QVERIFY(scenario);
    QCOMPARE(scenario->nodes().size(), qsizetype(1));
    m_dialogAnswers = {m_work.filePath(QStringLiteral("marked.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    QAction *save = m_app->guiLayout()->action(QStringLiteral("V3D.MN.File.Save"));
    QVERIFY(save);
    QCOMPARE(tabTextOf(scenario), QStringLiteral("marked"));
    QVERIFY(!save->isEnabled());

    // The device dragged with the selection tool.
    SNode3D *device = scenario->nodes().first();
    const SVector3 before = device->absolutePosition();
    m_app->slotSelection();
    const QPoint from = at.first() + QPoint(5, 5);
    QTest::mousePress(m_view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        // The offsets are 30, 60, 90 and 120 pixels to the right, and the release comes at 120 as
        // well, so the device is let go where the last move put it.
        const QPoint to = from + QPoint(30 * step, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(m_view->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_view, &move);
    }
    QTest::mouseRelease(m_view, Qt::LeftButton, {}, from + QPoint(120, 0));
    QApplication::processEvents();
    QVERIFY(!(device->absolutePosition() == before));
    QVERIFY(scenario->isModified());
    QCOMPARE(tabTextOf(scenario), QStringLiteral("marked*"));
    QVERIFY(save->isEnabled());

    // The scenario already has a file name, so Save should not ask for one. If it did, the empty
    // answer list would act as a cancelled dialog and the scenario would stay modified.
    save->trigger();
    QApplication::processEvents();
    QVERIFY(!scenario->isModified());
    QCOMPARE(tabTextOf(scenario), QStringLiteral("marked"));
    QVERIFY(!save->isEnabled());
}

// Shows three rules at work when Apply is pressed. Two wrong addresses are refused with one box
// each and the old value stays. A server list with a wrong member is not refused but corrected,
// and the corrected value is stored. The dialogs are never shown, since typeAndApply reports the
// value as the editor would.
void TestNewUser::propertyRulesRefuseOrCorrect()
{
    // Two linked devices, a third one, a wired subnet and a switch, placed
    // with the palette's tools.
    QList<QPoint> at;
    S3DVisualizerScenario *scenario =
        newScenarioWithDevices({QPoint(-150, 80), QPoint(0, 80), QPoint(150, 80)}, &at);
    QVERIFY(scenario);
    dragLink(at.at(0), at.at(1));
    QCOMPARE(topologyOf(scenario).links.size(), qsizetype(1));
    const QPoint centre = m_view->rect().center();
    arm(QStringLiteral("Network Components"), QStringLiteral("WiredSubnet"));
    click(centre + QPoint(-100, -90));
    arm(QStringLiteral("Network Components"), QStringLiteral("Switch"));
    click(centre + QPoint(100, -90));
    QCOMPARE(scenario->switches().size(), qsizetype(1));
    SSwitch3D *sw = scenario->switches().first();
    SSubnet3D *subnet = nullptr;
    SSubnet3D *hidden = scenario->subnetAddressManager()->existingPointToPointSubnet();
    for (SSubnet3D *candidate : scenario->subnets())
        if (candidate != hidden && candidate->type() == SComponentKind::WiredSubnet)
            subnet = candidate;
    QVERIFY(subnet);
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();

    // An interface address outside every network is refused and the old
    // address stays.
    SNode3D *first = nullptr;
    // Takes the source of a link whose two ends are both nodes. Such a device certainly has an
    // interface with an address, which the next step needs.
    for (SLink3D *link : scenario->links())
        if (auto *end = qobject_cast<SNode3D *>(link->source()); end && qobject_cast<SNode3D *>(link->destination()))
            first = end;
    QVERIFY(first);
    QList<SInterface *> interfaces;
    first->collectInterfaces(interfaces);
    QVERIFY(!interfaces.isEmpty());
    SInterface *interface = interfaces.first();
    const QString address = interface->addressText();
    SSDPropertyDialog *dialog = registry->getPropertyDialogForComponent(interface);
    QVERIFY(dialog);
    // The whole list is compared, so this asks for exactly one box with exactly this wording. The
    // address is checked separately, because showing a message does not prove that the old value
    // was kept.
    QCOMPARE(typeAndApply(dialog, QStringLiteral("IP-ADDRESS"), QStringLiteral("99.0.0.5")),
             QStringList{QStringLiteral("Address does not belongs to a valid subnet.")});
    QCOMPARE(interface->addressText(), address);
    dialog->reject();

    // A multicast network for the subnet is refused.
    const QString network = subnet->subnetAddressText();
    dialog = registry->getPropertyDialogForComponent(subnet);
    QVERIFY(dialog);
    QCOMPARE(typeAndApply(dialog, QStringLiteral("SUBNET-IP-ADDRESS"), QStringLiteral("224.1.0.0")),
             QStringList{QStringLiteral("Invalid IpV4 Address: Address specified falls under Multicast address range.")});
    QCOMPARE(subnet->subnetAddressText(), network);
    dialog->reject();

    // A web client whose server list names the switch: the switch is taken
    // out, and the device left in the list gets a server application.
    dragApplication(QStringLiteral("HTTP"), at.at(0), at.at(2));
    SAbstractLink *client = nullptr;
    // The client is found by its type, since the drag does not hand back what it made. The list
    // holds guarded pointers, so each entry is checked before it is used.
    for (const auto &application : scenario->applicationLinks())
        if (application && application->propertyType() == QLatin1String("HTTP"))
            client = application.data();
    QVERIFY(client);
    auto *server = qobject_cast<SNode3D *>(client->destination());
    QVERIFY(server);
    dialog = registry->getPropertyDialogForComponent(client);
    QVERIFY(dialog);
    // The ids stand in the list with a space between them. With a switch of id 5 and a server of
    // id 3 the typed value is "5 3". The box should then name "[ 5 ]", and "3" is what should be
    // stored.
    const QString list = QStringLiteral("%1 %2").arg(sw->id()).arg(server->id());
    const QStringList texts = typeAndApply(dialog, QStringLiteral("LIST-OF-SERVERS"), list);
    QCOMPARE(texts.size(), qsizetype(1));
    QVERIFY2(texts.first().contains(QStringLiteral("contains switches [ %1 ]").arg(sw->id())), qPrintable(texts.first()));
    QString stored;
    client->getVariable(QStringLiteral("LIST-OF-SERVERS"), 0, stored);
    QCOMPARE(stored, QString::number(server->id()));
    bool serves = false;
    // The server application is looked for on the device and not in the scenario, because storing
    // the list should have set it up there. One match is enough.
    for (const auto &application : server->applicationLinks())
        serves = serves || (application && application->propertyType() == QLatin1String("HTTPD-SINGLEHOST"));
    QVERIFY(serves);
    dialog->reject();
    m_app->slotCloseCurrentFile();
}

// Edits in a property dialog are only provisional until Apply or OK. The first part adds faults
// and cancels, the second applies one and then takes it back, and the third changes a parameter
// and resets it through the overview. Each part opens the dialog anew to see what was really kept.
void TestNewUser::faultsAndModifiedParameters()
{
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices({QPoint(-100, 40)}, &at);
    QVERIFY(scenario);
    QCOMPARE(scenario->nodes().size(), qsizetype(1));
    SNode3D *node = scenario->nodes().first();
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    auto open = [&]() {
        SSDPropertyDialog *dialog = registry->getPropertyDialogForComponent(node);
        if (dialog)
            dialog->show();
        return dialog;
    };
    auto faultList = [&](SSDPropertyDialog *dialog) -> SSDCustomListWidget * {
        // A device's dialog can hold several such lists, for other kinds of entries and for other
        // components such as its interfaces. Both the mode and the component have to match, or the
        // test could press the buttons of the wrong list.
        for (SSDCustomListWidget *list : dialog->findChildren<SSDCustomListWidget *>())
            if (list->mode() == SSDCustomListWidget::Faults && list->component() == node)
                return list;
        return nullptr;
    };

    // Two faults added, then Cancel: none when the dialog opens again.
    SSDPropertyDialog *dialog = open();
    QVERIFY(dialog);
    SSDCustomListWidget *list = faultList(dialog);
    QVERIFY(list);
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    QCOMPARE(list->count(), 2);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // The list showed two faults a moment ago, yet the device has none: Cancel threw them away
    // before they reached it.
    QVERIFY(node->faults().isEmpty());
    dialog = open();
    // The list is looked up again each time the dialog is opened. A pointer from the previous
    // opening may belong to widgets that have been rebuilt since.
    list = faultList(dialog);
    QVERIFY(list);
    QCOMPARE(list->count(), 0);

    // One added and applied, then deleted, then OK: none either.
    QTest::mouseClick(list->addButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
    QCOMPARE(node->faults().size(), qsizetype(1));
    // Remove works on the current row, so one has to be chosen first. The deletion too is only an
    // edit in the dialog until OK is pressed.
    list->listWidget()->setCurrentRow(0);
    QTest::mouseClick(list->removeButton(), Qt::LeftButton);
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(node->faults().isEmpty());
    dialog = open();
    list = faultList(dialog);
    QVERIFY(list);
    QCOMPARE(list->count(), 0);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);

    // A changed device parameter shows in Modified Parameters; set back
    // from there, its row goes.
    dialog = open();
    const QList<SVariable *> *partition = dialog->page()->variablesOfKey(QStringLiteral("PARTITION"));
    QVERIFY(partition && !partition->isEmpty());
    dialog->valueChanged(partition->first(), new SModVariableEntry(QStringLiteral("PARTITION"), QStringLiteral("3"), 0));
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    auto rowOf = [](const SScenarioOverview &overview) {
        // Gives the row of the first entry for the parameter, or -1 when the overview does not
        // list it. That is the answer expected once the value is back at its default.
        for (size_t i = 0; i < overview.rows().size(); ++i)
            if (overview.rows().at(i).commandLineParameter == QLatin1String("PARTITION"))
                return int(i);
        return -1;
    };
    SScenarioOverview overview;
    // The overview would otherwise run as a modal dialog and wait for a user. This runner returns
    // at once, so run() only gathers the rows. It is a static setting and stays in force until it
    // is replaced or cleared.
    SScenarioOverview::setRunner([](QDialog *) { return int(QDialog::Accepted); });
    overview.run();
    const int row = rowOf(overview);
    QVERIFY(row >= 0);
    QCOMPARE(overview.rows().at(size_t(row)).currentValue, QStringLiteral("3"));
    // Copied out because the rows change when the parameter is reset, and the runner below still
    // needs the text while that happens.
    const QString defaultValue = overview.rows().at(size_t(row)).defaultValue;
    QCOMPARE(defaultValue, QStringLiteral("0"));
    // The double-click opens the device's dialog searched for the row's
    // parameter; there the user types the default back and presses OK.
    SScenarioOverview::setRunner([&](QDialog *opened) {
        auto *property = qobject_cast<SSDPropertyDialog *>(opened);
        if (!property)
            return int(QDialog::Rejected);
        const QList<SVariable *> *shown = property->page()->variablesOfKey(QStringLiteral("PARTITION"));
        if (shown && !shown->isEmpty())
            property->valueChanged(shown->first(),
                                   new SModVariableEntry(QStringLiteral("PARTITION"), defaultValue, 0));
        QTest::mouseClick(property->okButton(), Qt::LeftButton);
        return int(QDialog::Accepted);
    });
    overview.on_tableView_overview_doubleClicked(overview.model()->index(row, 0));
    // The runner refers to local variables of this function, so it must not stay installed once
    // the function has returned.
    SScenarioOverview::setRunner({});
    QCOMPARE(rowOf(overview), -1);
    m_app->slotCloseCurrentFile();
}

// Sets a value through each of several kinds of editor in one device dialog, closes it with a
// single OK and checks the values after saving and reopening. Pressing OK without any box matters
// as much as the stored values, since a refused value would have shown one.
void TestNewUser::valueEditorsSaveAndReopen()
{
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices({QPoint(60, -30)}, &at);
    QVERIFY(scenario);
    QCOMPARE(scenario->nodes().size(), qsizetype(1));
    SNode3D *node = scenario->nodes().first();
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(node);
    QVERIFY(dialog);
    dialog->show();
    SSDPropertyDialogWidget *page = dialog->page();
    // The editor a user sees for a parameter, once its page is shown.
    auto editorOf = [&](const char *key) -> SSDAbstractCustomWidgetPropEditor * {
        // Parameters nested under a choice may have no row until that choice is made. Callers
        // therefore ask for an editor only after making the choices above it.
        const QList<SVariable *> *variables = page->variablesOfKey(QLatin1String(key));
        if (!variables)
            return nullptr;
        for (SVariable *variable : *variables)
            if (variable->editor() && variable->labelItem())
                return variable->editor();
        return nullptr;
    };
    auto choose = [&](const char *key, const char *option) {
        auto *selection = qobject_cast<SSDCustomComboBoxPropEditor *>(editorOf(key));
        if (!selection)
            return false;
        // In a combo box that cannot be edited, setCurrentText changes nothing when no entry has
        // that text. A misspelt option would therefore show up later, as a missing nested row.
        // Events are processed so that the rows belonging to the new choice are there for the next
        // lookup.
        selection->comboBox()->setCurrentText(QLatin1String(option));
        QApplication::processEvents();
        return true;
    };

    // Nested routing options: OSPFv2, areas defined, their file.
    page->slotHighLightParameter(QStringLiteral("Routing Protocol"));
    QVERIFY(choose("ROUTING-PROTOCOL", "OSPFv2"));
    // The order follows the nesting: the area option belongs to OSPFv2, and the file belongs to
    // the area option set to YES.
    QVERIFY(choose("OSPFv2-DEFINE-AREA", "YES"));
    auto *areas = qobject_cast<SSDCustomFileSelectionPropEditor *>(editorOf("OSPFv2-CONFIG-FILE"));
    QVERIFY(areas);
    const QString areaFile = m_work.filePath(QStringLiteral("areas.ospf"));
    // The file is never created. Only its name has to survive, and only its name is compared after
    // reopening.
    areas->lineEdit()->setText(areaFile);
    // Folded from the marker and unfolded again, the nested rows come and go.
    auto *routing = qobject_cast<SSDCustomComboBoxPropEditor *>(editorOf("ROUTING-PROTOCOL"));
    QVERIFY(routing && routing->variable()->labelItem()->text().contains(QLatin1String("[-] ")));
    QTableWidget *table = routing->variable()->labelItem()->tableWidget();
    // The row number is taken before folding. Folding hides rows and does not remove them, so the
    // same number can be asked about again afterwards.
    const int areaRow = areas->variable()->labelItem()->row();
    routing->slotExpandButtonClicked(true);
    QVERIFY(table->isRowHidden(areaRow));
    // A search for the nested file unfolds it again.
    page->slotOpenSearchWidget();
    // The row was hidden a moment ago by folding, so finding it visible after the search shows
    // that a hit opens the groups above it.
    page->searchLineEdit()->setText(QStringLiteral("Configuration File"));
    QVERIFY(!page->searchHits().isEmpty());
    QVERIFY(!table->isRowHidden(areaRow));

    // A node icon, and faults: two added, one deleted, one more; the
    // remaining first one starts after ten minutes.
    page->slotHighLightParameter(QStringLiteral("Node Icon"));
    auto *icon = qobject_cast<SSDCustomIconSelectionPropEditor *>(editorOf("NODE-ICON"));
    QVERIFY(icon);
    const QString iconFile = m_work.filePath(QStringLiteral("router.png"));
    icon->lineEdit()->setText(iconFile);
    SSDCustomListWidget *faults = nullptr;
    for (SSDCustomListWidget *list : dialog->findChildren<SSDCustomListWidget *>())
        if (list->mode() == SSDCustomListWidget::Faults && list->component() == node)
            faults = list;
    QVERIFY(faults);
    QTest::mouseClick(faults->addButton(), Qt::LeftButton);
    QTest::mouseClick(faults->addButton(), Qt::LeftButton);
    faults->listWidget()->setCurrentRow(1);
    // Row 1 is the second fault. The list goes from two entries to one and back to two, so it now
    // holds the first fault and a new one.
    QTest::mouseClick(faults->removeButton(), Qt::LeftButton);
    QTest::mouseClick(faults->addButton(), Qt::LeftButton);
    QCOMPARE(faults->count(), 2);
    // The time editors below are told apart by being visible in the dialog, and that needs the
    // Faults page to be the current tab.
    for (int tab = 0; tab < page->tabWidget()->count(); ++tab)
        if (page->tabWidget()->tabText(tab) == QLatin1String("Faults"))
            page->tabWidget()->setCurrentIndex(tab);
    faults->listWidget()->setCurrentRow(0);
    // Setting the current row by code is not a click, so the handler of the click is called
    // directly to bring up the editors of the first fault.
    faults->slotItemClicked(faults->listWidget()->currentItem());
    SSDCustomTimeEditPropEditor *start = nullptr;
    SSDCustomTimeEditPropEditor *end = nullptr;
    for (auto *time : dialog->findChildren<SSDCustomTimeEditPropEditor *>()) {
        // isVisibleTo asks whether a widget would be visible if the dialog were. It drops time
        // editors on other tabs and those of faults that are not selected, so the two that are
        // left belong to the first fault.
        if (!time->isVisibleTo(dialog) || !time->variable())
            continue;
        if (time->variable()->key() == QLatin1String("START-TIME"))
            start = time;
        else if (time->variable()->key() == QLatin1String("END-TIME"))
            end = time;
    }
    QVERIFY(start && end);
    // Only the unit changes and the number stays. The default start time of 10S becomes 10M for
    // this fault, while the other one keeps 10S. Those are the two values looked for at the end.
    start->unitBox()->setCurrentText(QStringLiteral("minutes"));
    // A fault that ended before it started would be refused.
    end->unitBox()->setCurrentText(QStringLiteral("minutes"));
    m_boxes->clear();
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QStringList shown;
    for (const auto &box : m_boxes->boxes())
        shown.append(box.text);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));

    m_dialogAnswers = {m_work.filePath(QStringLiteral("editors.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    const QString path = scenario->fileName();
    m_app->slotCloseCurrentFile();
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened && reopened->nodes().size() == 1);
    SNode3D *read = reopened->nodes().first();
    auto stored = [&](const char *key) {
        // A parameter that was not stored leaves the string empty, so a lost value fails the
        // comparison and shows as empty in the output.
        QString value;
        read->getVariable(QLatin1String(key), 0, value);
        return value;
    };
    QCOMPARE(stored("ROUTING-PROTOCOL"), QStringLiteral("OSPFv2"));
    QCOMPARE(stored("OSPFv2-DEFINE-AREA"), QStringLiteral("YES"));
    QCOMPARE(QFileInfo(stored("OSPFv2-CONFIG-FILE")).fileName(), QStringLiteral("areas.ospf"));
    QCOMPARE(QFileInfo(stored("NODE-ICON")).fileName(), QStringLiteral("router.png"));
    // The default fault type names the interface: both come back on it.
    QList<SFaults *> all = read->faults();
    QList<SInterface *> interfaces;
    read->collectInterfaces(interfaces);
    for (SInterface *interface : interfaces)
        all += interface->faults();
    // Two faults in total, wherever they ended up. A fault written for both the device and its
    // interface would make this three or more.
    QCOMPARE(all.size(), qsizetype(2));
    QStringList starts;
    for (SFaults *fault : all) {
        QString value;
        fault->getVariable(QStringLiteral("START-TIME"), 0, value);
        starts.append(value);
    }
    starts.sort();
    // Sorted as text, "10M" comes before "10S", so the expected order does not depend on where
    // each fault was read from.
    QCOMPARE(starts, (QStringList{"10M", "10S"}));
    m_app->slotCloseCurrentFile();
}

// Here the values are typed key by key and not set on the editors, so focus, selection and
// whatever the fields do while typing take part as well. Four components are edited in turn: a
// link, the scenario, a device and an application. Each has its own dialog, closed with OK before
// the next is opened.
void TestNewUser::typedEditorsSaveAndReopen()
{
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices({QPoint(-120, 40), QPoint(120, 40)}, &at);
    QVERIFY(scenario);
    dragLink(at.at(0), at.at(1));
    QCOMPARE(scenario->links().size(), qsizetype(1));
    SLink3D *link = scenario->links().first();
    dragApplication(QStringLiteral("CBR"), at.at(0), at.at(1));
    SAbstractLink *cbr = nullptr;
    for (const auto &application : scenario->applicationLinks())
        if (application && application->propertyType() == QLatin1String("CBR"))
            cbr = application.data();
    QVERIFY(cbr);
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();

    // The link's bandwidth typed in Mbps.
    SSDPropertyDialog *dialog = registry->getPropertyDialogForComponent(link);
    QVERIFY(dialog);
    dialog->show();
    auto *bandwidth = qobject_cast<SSDCustomFixedMultiplierPropEditor *>(shownEditor(dialog->page(), "LINK-BANDWIDTH"));
    QVERIFY(bandwidth);
    // With the unit at Mbps, the typed 12 stands for 12 times 1000000. The editor's value is the
    // plain number 12000000, without a unit.
    bandwidth->unitBox()->setCurrentText(QStringLiteral("Mbps"));
    bandwidth->lineEdit()->setFocus();
    // selectAll makes the typed characters replace the old text. Without it they would be added to
    // whatever the field already holds.
    bandwidth->lineEdit()->selectAll();
    QTest::keyClicks(bandwidth->lineEdit(), QStringLiteral("12"));
    QCOMPARE(bandwidth->currentValue(), QStringLiteral("12000000"));
    QVERIFY2(pressOk(dialog).isEmpty(), "link");

    // A terrain corner in the scenario's properties.
    dialog = registry->getPropertyDialogForComponent(scenario->configGlobal());
    QVERIFY(dialog);
    dialog->show();
    dialog->page()->slotHighLightParameter(QStringLiteral("Terrain South West Corner"));
    auto *corner = qobject_cast<SSDCustomCoordinatesPropEditor *>(shownEditor(dialog->page(), "TERRAIN-SOUTH-WEST-CORNER"));
    QVERIFY(corner);
    corner->firstField()->setFocus();
    corner->firstField()->selectAll();
    QTest::keyClicks(corner->firstField(), QStringLiteral("25.5"));
    corner->secondField()->setFocus();
    corner->secondField()->selectAll();
    QTest::keyClicks(corner->secondField(), QStringLiteral("-40"));
    QCOMPARE(corner->currentValue(), QStringLiteral("(25.5, -40)"));
    // Terrain files listed in the table: three rows, then one.
    SSDPropertyDialogWidget *settings = dialog->page();
    settings->slotHighLightParameter(QStringLiteral("Terrain Data Type"));
    auto *terrainType = qobject_cast<SSDCustomComboBoxPropEditor *>(shownEditor(settings, "TERRAIN-DATA-TYPE"));
    QVERIFY(terrainType);
    // The count of files and the file rows belong to this choice, so CARTESIAN has to be chosen
    // before their editors are looked up.
    terrainType->comboBox()->setCurrentText(QStringLiteral("CARTESIAN"));
    QApplication::processEvents();
    auto *terrainFiles = qobject_cast<SSDArrayTagPropEditor *>(shownEditor(settings, "NUM-CARTESIAN-FILES"));
    QVERIFY(terrainFiles);
    auto typeCount = [&](const char *count) {
        terrainFiles->countField()->setFocus();
        terrainFiles->countField()->selectAll();
        QTest::keyClicks(terrainFiles->countField(), QLatin1String(count));
        QApplication::processEvents();
    };
    // Growing to three and shrinking to one checks both directions. The file editor is looked up
    // only after that, so it is the editor of the one row that is left.
    typeCount("3");
    QCOMPARE(terrainFiles->elementRowCount(), 3);
    typeCount("1");
    QCOMPARE(terrainFiles->elementRowCount(), 1);
    auto *terrainFile = qobject_cast<SSDCustomFileSelectionPropEditor *>(shownEditor(settings, "CARTESIAN-FILENAME"));
    QVERIFY(terrainFile);
    const QString elevation = m_work.filePath(QStringLiteral("hills.cartesian"));
    {
        // The inner block closes the file, and so writes it out, before its name goes into the
        // editor. Anything that reads the file afterwards finds it complete.
        QFile grid(elevation);
        QVERIFY(grid.open(QIODevice::WriteOnly));
        grid.write("2 3 1\n1 2 3\n4 5 6\n");
    }
    terrainFile->lineEdit()->setText(elevation);
    const QStringList scenarioBoxes = pressOk(dialog);
    QVERIFY2(scenarioBoxes.isEmpty(), qPrintable(scenarioBoxes.join(QLatin1Char('|'))));

    // An antenna model from the scenario's library fills the gain.
    SAntennaModelHandler *models = scenario->antennaModelHandler();
    QVERIFY(models);
    auto *yagi = new SAntennaModel;
    yagi->setVariable(new SModVariableEntry(QStringLiteral("ANTENNA-MODEL-NAME"), QStringLiteral("Yagi"), 0));
    yagi->setVariable(new SModVariableEntry(QStringLiteral("ANTENNA-GAIN"), QStringLiteral("12.5"), 0));
    // The model is in the library before the device's dialog is requested, so it can be among the
    // choices offered there.
    models->addModel(yagi);
    SNode3D *device = qobject_cast<SNode3D *>(link->source());
    QVERIFY(device);
    dialog = registry->getPropertyDialogForComponent(device);
    QVERIFY(dialog);
    dialog->show();
    SSDPropertyDialogWidget *page = dialog->page();
    page->slotHighLightParameter(QStringLiteral("Antenna Model From Library"));
    auto *fromLibrary = qobject_cast<SSDCustomComboBoxPropEditor *>(shownEditor(page, "DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY"));
    QVERIFY(fromLibrary);
    // Three steps that depend on each other: YES makes the library model row available, choosing
    // the model there fills the gain, and the gain is then read from its own editor. It is never
    // typed, so 12.5 can only have come from the model.
    fromLibrary->comboBox()->setCurrentText(QStringLiteral("YES"));
    QApplication::processEvents();
    auto *model = qobject_cast<SSDCustomComboDynamicPropEditor *>(shownEditor(page, "ANTENNA-MODEL"));
    QVERIFY(model);
    model->comboBox()->setCurrentText(QStringLiteral("Yagi"));
    QCOMPARE(shownEditor(page, "ANTENNA-GAIN")->currentValue(), QStringLiteral("12.5"));
    QVERIFY2(pressOk(dialog).isEmpty(), "device");
    // The id is kept because the pointer means nothing once the file is closed, and the reopened
    // scenario may list its two devices in another order.
    const int deviceId = device->id();

    // The application's source end: the device's second choice.
    dialog = registry->getPropertyDialogForComponent(cbr);
    QVERIFY(dialog);
    dialog->show();
    auto *source = qobject_cast<SSDCustomComboDynamicPropEditor *>(shownEditor(dialog->page(), "SOURCE"));
    QVERIFY(source);
    const QStringList ends = source->choices();
    // With two or more choices the last one is not the first, so picking it is a real alternative
    // and not simply the only entry.
    QVERIFY2(ends.size() >= 2, qPrintable(ends.join(QLatin1Char('|'))));
    const QString end = ends.last();
    source->comboBox()->setCurrentText(end);
    QVERIFY2(pressOk(dialog).isEmpty(), "application");

    m_dialogAnswers = {m_work.filePath(QStringLiteral("typed.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    const QString path = scenario->fileName();
    m_app->slotCloseCurrentFile();
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened && reopened->nodes().size() == 2 && reopened->links().size() == 1);
    auto stored = [](SAbstractComponent *component, const char *key) {
        QString value;
        component->getVariable(QLatin1String(key), 0, value);
        return value;
    };
    // Compared as a number, so the file may write the bandwidth in any notation that reads as
    // twelve million.
    QCOMPARE(stored(reopened->links().first(), "LINK-BANDWIDTH").toDouble(), 12e6);
    // Spaces are removed before comparing, because only the two coordinates have to survive and
    // not the space after the comma.
    QCOMPARE(stored(reopened->configGlobal(), "TERRAIN-SOUTH-WEST-CORNER").remove(QLatin1Char(' ')),
             QStringLiteral("(25.5,-40)"));
    QCOMPARE(stored(reopened->configGlobal(), "TERRAIN-DATA-TYPE"), QStringLiteral("CARTESIAN"));
    QCOMPARE(stored(reopened->configGlobal(), "NUM-CARTESIAN-FILES"), QStringLiteral("1"));
    QCOMPARE(QFileInfo(stored(reopened->configGlobal(), "CARTESIAN-FILENAME")).fileName(),
             QStringLiteral("hills.cartesian"));
    SNode3D *readDevice = nullptr;
    for (SNode3D *node : reopened->nodes())
        if (node->id() == deviceId)
            readDevice = node;
    QVERIFY(readDevice);
    QCOMPARE(stored(readDevice, "ANTENNA-MODEL"), QStringLiteral("Yagi"));
    QCOMPARE(stored(readDevice, "ANTENNA-GAIN").toDouble(), 12.5);
    QCOMPARE(reopened->antennaModelHandler()->models().size(), qsizetype(1));
    SAbstractLink *readCbr = nullptr;
    for (const auto &application : reopened->applicationLinks())
        if (application && application->propertyType() == QLatin1String("CBR"))
            readCbr = application.data();
    QVERIFY(readCbr);
    QCOMPARE(stored(readCbr, "SOURCE"), end);
    m_app->slotCloseCurrentFile();
}

// Follows one value through three places: the text typed into the list dialog, the editor's field
// once that dialog is closed, and the application's stored parameter after OK. The unknown id is
// dropped on the way with one warning, while the range is written out id by id.
void TestNewUser::serverListThroughTheListDialog()
{
    // A web client on the first of three devices; its servers typed into
    // the list dialog as a range and an id nobody has.
    QList<QPoint> at;
    S3DVisualizerScenario *scenario =
        newScenarioWithDevices({QPoint(-150, 80), QPoint(0, 80), QPoint(150, 80)}, &at);
    QVERIFY(scenario);
    QList<int> ids;
    for (SNode3D *node : scenario->nodes())
        ids.append(node->id());
    // Sorted so that the second and third ids form a rising range. This also takes away any
    // dependence on the order in which the scenario lists its devices.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids.size(), qsizetype(3));
    dragApplication(QStringLiteral("HTTP"), at.at(0), at.at(2));
    SAbstractLink *client = nullptr;
    for (const auto &application : scenario->applicationLinks())
        if (application && application->propertyType() == QLatin1String("HTTP"))
            client = application.data();
    QVERIFY(client);
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(client);
    QVERIFY(dialog);
    dialog->show();
    const QList<SVariable *> *variables = dialog->page()->variablesOfKey(QStringLiteral("LIST-OF-SERVERS"));
    QVERIFY(variables && !variables->isEmpty());
    auto *editor = qobject_cast<SSDIntegerRangeEditor *>(variables->first()->editor());
    QVERIFY(editor);

    // With the ids 1, 2 and 3 the typed text is "2 thru 3, 999" and the expected list is "2 3".
    // The 999 belongs to no device and should be named in the box.
    const QString typed = QStringLiteral("%1 thru %2, 999").arg(ids.at(1)).arg(ids.at(2));
    const QString servers = QStringLiteral("%1 %2").arg(ids.at(1)).arg(ids.at(2));
    QString label;
    QTimer typist;
    // The list dialog is modal, so it is filled in from a timer that fires within its event loop.
    // The timer keeps asking until the dialog is visible, then stops itself before pressing OK:
    // the box raised by OK could otherwise let it fire again and type a second time.
    connect(&typist, &QTimer::timeout, &typist, [&] {
        auto *list = qobject_cast<SRangeEditorDialog *>(QApplication::activeModalWidget());
        if (!list || !list->isVisible())
            return;
        typist.stop();
        // The label is only copied here and is checked after the click has returned. A failing
        // QVERIFY inside the lambda would leave just the lambda and not the test.
        label = list->label->text();
        list->plainTextEdit_range->setPlainText(typed);
        list->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    typist.start(5);
    m_boxes->clear();
    QTest::mouseClick(editor->button(), Qt::LeftButton);
    typist.stop();
    QVERIFY(label.contains(QLatin1String("Fully Qualified Domain Names")));
    QCOMPARE(m_boxes->boxes().size(), qsizetype(1));
    QVERIFY2(m_boxes->boxes().first().text.contains(QLatin1String("[ 999  ]")),
             qPrintable(m_boxes->boxes().first().text));
    // The editor's field already has the cleaned list, but the application does not get it before
    // OK is pressed in the property dialog.
    QCOMPARE(editor->lineEdit()->text(), servers);
    m_boxes->clear();
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QStringList shown;
    for (const auto &box : m_boxes->boxes())
        shown.append(box.text);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
    QString stored;
    client->getVariable(QStringLiteral("LIST-OF-SERVERS"), 0, stored);
    QCOMPARE(stored, servers);

    m_dialogAnswers = {m_work.filePath(QStringLiteral("servers.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    const QString path = scenario->fileName();
    m_app->slotCloseCurrentFile();
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened && reopened->nodes().size() == 3);
    QStringList lists;
    for (const auto &application : reopened->applicationLinks()) {
        QString value;
        // getVariable tells whether the parameter is there, so only applications that have such a
        // list are counted. Exactly one entry is expected, which also shows that the client was
        // not written twice.
        if (application && application->getVariable(QStringLiteral("LIST-OF-SERVERS"), 0, value))
            lists.append(value);
    }
    QCOMPARE(lists, QStringList{servers});
    m_app->slotCloseCurrentFile();
}

// Each device gets a port of its own on the switch, so port numbers run from 1 to 4 and match rows
// 0 to 3 of the wizard's table. The scenario is saved before the VLANs are touched, so the star on
// the tab can only come from them.
void TestNewUser::switchVlansSaveAndReopen()
{
    // Four devices linked to a switch, one port each.
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices(
        {QPoint(-150, 80), QPoint(-50, 80), QPoint(50, 80), QPoint(150, 80)}, &at);
    QVERIFY(scenario);
    const QPoint switchAt = m_view->rect().center() + QPoint(0, -90);
    arm(QStringLiteral("Network Components"), QStringLiteral("Switch"));
    click(switchAt);
    QCOMPARE(scenario->switches().size(), qsizetype(1));
    SSwitch3D *sw = scenario->switches().first();
    // as_const keeps the range loop from detaching the Qt list, which a loop over a non-const list
    // may otherwise do.
    for (const QPoint &device : std::as_const(at))
        dragLink(device, switchAt);
    QCOMPARE(sw->ports().size(), qsizetype(4));
    m_dialogAnswers = {m_work.filePath(QStringLiteral("vlans.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    QCOMPARE(tabTextOf(scenario), QStringLiteral("vlans"));

    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(sw);
    QVERIFY(dialog);
    dialog->show();
    SSDPropertyDialogWidget *page = dialog->page();
    page->slotHighLightParameter(QStringLiteral("Switch Vlan Aware"));
    SSDCustomComboBoxPropEditor *aware = nullptr;
    SSDVlanConfigPropEditor *vlans = nullptr;
    for (const char *key : {"SWITCH-VLAN-AWARE", "SWITCH-VLAN-MEMBER-SET"}) {
        const QList<SVariable *> *variables = page->variablesOfKey(QLatin1String(key));
        QVERIFY(variables);
        for (SVariable *variable : *variables) {
            // The page can hold the same keys for other components than the switch, so the
            // component is checked besides the editor and its row. The two casts then sort out
            // which of the two editors was found.
            if (!variable->editor() || !variable->labelItem() || variable->component() != sw)
                continue;
            if (auto *selection = qobject_cast<SSDCustomComboBoxPropEditor *>(variable->editor()))
                aware = selection;
            if (auto *launcher = qobject_cast<SSDVlanConfigPropEditor *>(variable->editor()))
                vlans = launcher;
        }
    }
    QVERIFY(aware && vlans);
    aware->comboBox()->setCurrentText(QStringLiteral("YES"));
    QApplication::processEvents();

    // Two VLANs with port 4 left out: refused, and the dialog stays; with
    // port 4 in the second VLAN, OK stores them on the switch.
    QStringList refused;
    bool stayedOpen = false;
    // The timer lives on the heap and ends itself with deleteLater, because deleting it directly
    // inside its own timeout would destroy it while it is still emitting. The lambda holds the
    // timer by value and the other variables by reference; those outlive it, since the click on
    // the button returns only when the wizard is closed.
    auto *timer = new QTimer;
    timer->setInterval(5);
    connect(timer, &QTimer::timeout, timer, [&, timer] {
        auto *wizard = qobject_cast<SVLanWizard *>(QApplication::activeModalWidget());
        if (!wizard || !wizard->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        // The row is the port number less one. Column 1 makes the port a member of the VLAN and
        // column 2 makes it untagged, as the sets read back at the end show: port 4, ticked in
        // both, appears in both sets of the second VLAN.
        auto tick = [wizard](int row, int column) {
            qobject_cast<QCheckBox *>(wizard->tableWidget->cellWidget(row, column))->setChecked(true);
        };
        // Adding a VLAN makes it the one the table shows. Ports 1, 2 and 3 are ticked for the
        // first, then port 3 alone for the second, which leaves port 4 in neither. Apply and OK
        // should then each refuse, giving the same message twice.
        QTest::mouseClick(wizard->addVLanButton, Qt::LeftButton);
        for (int row = 0; row < 3; ++row)
            tick(row, 1);
        QTest::mouseClick(wizard->addVLanButton, Qt::LeftButton);
        tick(2, 1);
        m_boxes->clear();
        QTest::mouseClick(wizard->applyButton, Qt::LeftButton);
        QTest::mouseClick(wizard->okButton, Qt::LeftButton);
        for (const auto &box : m_boxes->boxes())
            refused.append(box.text);
        stayedOpen = wizard->isVisible();
        // Rows are counted from 0, so this is port 4. It becomes an untagged member of the second
        // VLAN, and with that every port is in some VLAN and OK can go through.
        tick(3, 1);
        tick(3, 2);
        QTest::mouseClick(wizard->okButton, Qt::LeftButton);
        // If OK was refused after all, the wizard is closed anyway. Otherwise the click that
        // opened it would never return and the test would hang instead of failing.
        if (wizard->isVisible())
            wizard->reject();
    });
    timer->start();
    QTest::mouseClick(vlans->button(), Qt::LeftButton);
    const QString refusal = QStringLiteral("All the Ports must be a member of at least one VLAN");
    QCOMPARE(refused, (QStringList{refusal, refusal}));
    QVERIFY(stayedOpen);
    // The wizard's OK writes to the switch at once, before OK in the property dialog. That is why
    // the tab is already marked at this point.
    QCOMPARE(sw->vlanInfo().keys(), (QList<int>{1, 2}));
    QVERIFY(scenario->isModified());
    QCOMPARE(tabTextOf(scenario), QStringLiteral("vlans*"));
    m_boxes->clear();
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    QVERIFY(m_boxes->boxes().isEmpty());

    QAction *save = m_app->guiLayout()->action(QStringLiteral("V3D.MN.File.Save"));
    QVERIFY(save && save->isEnabled());
    save->trigger();
    QApplication::processEvents();
    QCOMPARE(tabTextOf(scenario), QStringLiteral("vlans"));
    const QString path = scenario->fileName();
    m_app->slotCloseCurrentFile();
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened && reopened->switches().size() == 1);
    const SSwitch3D::VlanTable read = reopened->switches().first()->vlanInfo();
    QCOMPARE(read.keys(), (QList<int>{1, 2}));
    // Port 3 was ticked in both VLANs and is in both sets. Port 4 is the only untagged one, in the
    // second VLAN alone.
    QCOMPARE(read.value(1)->memberSet(), QStringLiteral("{1,2,3}"));
    QCOMPARE(read.value(2)->memberSet(), QStringLiteral("{3,4}"));
    QCOMPARE(read.value(2)->untaggedMemberSet(), QStringLiteral("{4}"));
    m_app->slotCloseCurrentFile();
}

namespace {

// Reads the value at index 0 and gives an empty string when the key is not set. It takes any
// holder of variables, so it is not tied to devices.
QString storedValue(const SModVariables *holder, const char *key)
{
    QString value;
    holder->getVariable(QLatin1String(key), 0, value);
    return value;
}

} // namespace

// Devices come from three sources here: the sample with 12, the wizard's Random model with 25, and
// a position file with 2. One of the sample's placement records is then turned into a moving
// group. After saving and reopening, the groups, their keys and the positions are compared.
void TestNewUser::placeAndImportSaveAndReopen()
{
    // The sample, copied where it may be saved.
    const QString sample = KelioTest::stageDir() + QStringLiteral("/scenarios/node-groups");
    // QFile::copy does not create folders, so the target folder has to exist before the two files
    // are copied into it.
    QDir().mkpath(m_work.filePath(QStringLiteral("groups")));
    for (const char *name : {"node-groups.config", "node-groups.nodes"})
        QVERIFY(QFile::copy(sample + QLatin1Char('/') + QLatin1String(name),
                            m_work.filePath(QStringLiteral("groups/%1").arg(QLatin1String(name)))));
    // Two new devices from a position file, the second moving.
    const QString nodes = m_work.filePath(QStringLiteral("groups/more.nodes"));
    {
        QFile file(nodes);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
        // Device 100 gets one position. Device 101 has two lines: the first gives its place at
        // time 0 with two more numbers, and the second a place at 20S. The checks further down
        // expect the second line to become one waypoint and the 90 to become the azimuth.
        file.write("# two more\n100 0 (400, 300, 0)\n101 0 (600, 700, 0) 90 0\n101 20S (650, 720, 0)\n");
    }
    const QString groupsPath = m_work.filePath(QStringLiteral("groups/node-groups.config"));
    m_dialogAnswers = {groupsPath};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *scenario = KelioTest::openedScenario(groupsPath);
    QVERIFY(scenario);
    const qsizetype before = scenario->nodes().size();
    QCOMPARE(before, qsizetype(12));

    // Node Placement...: 25 Random devices with Apply, then the file with OK.
    bool closed = false;
    QStringList shown;
    // The single shot waits in the queue until the wizard, opened by the trigger below, runs its
    // modal loop. It then fires there and plays the user.
    QTimer::singleShot(0, this, [&] {
        auto *wizard = qobject_cast<SNodePlacementWizard *>(QApplication::activeModalWidget());
        if (!wizard)
            return;
        auto *count = wizard->findChild<QLineEdit *>(QStringLiteral("numNodesLineEdit"));
        auto *model = wizard->findChild<QComboBox *>(QStringLiteral("selectPlacementTypeCombo"));
        auto *seed = wizard->findChild<QLineEdit *>(QStringLiteral("seedLineEdit"));
        auto *apply = wizard->findChild<QPushButton *>(QStringLiteral("applyButton"));
        auto *ok = wizard->findChild<QPushButton *>(QStringLiteral("okButton"));
        // Each widget is found by its object name. If one is missing, the wizard is closed at once
        // so that the trigger can return; "closed" is then still false and the test fails instead
        // of hanging.
        if (!count || !model || !seed || !apply || !ok)
            return wizard->reject();
        model->setCurrentText(QStringLiteral("Random"));
        count->setText(QStringLiteral("25"));
        seed->setText(QStringLiteral("3"));
        QTest::mouseClick(apply, Qt::LeftButton);
        model->setCurrentText(QStringLiteral("File"));
        // The same field holds the seed for the Random model and the path for the File model. The
        // model is therefore switched first, and only then is the field filled again.
        seed->setText(nodes);
        QTest::mouseClick(ok, Qt::LeftButton);
        for (const auto &box : m_boxes->boxes())
            shown.append(box.text);
        closed = !wizard->isVisible();
        if (!closed)
            wizard->reject();
    });
    m_boxes->clear();
    QAction *placement = m_app->guiLayout()->action(QStringLiteral("V3D.MN.Tools.NodePlacement"));
    QVERIFY(placement && placement->isEnabled());
    placement->trigger();
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
    QVERIFY(closed);
    // The 12 devices of the sample plus 25 placed at random plus 2 from the file make 39.
    QCOMPARE(scenario->nodes().size(), before + 27);
    SNode3D *moving = static_cast<SNode3D *>(scenario->getNodeById(101));
    QVERIFY(scenario->getNodeById(100) && moving);
    // Only the position at 20S counts as a waypoint. The one at time 0 is where the device stands
    // at the start.
    QCOMPARE(moving->waypoints().size(), qsizetype(1));
    QCOMPARE(storedValue(moving, "AZIMUTH"), QStringLiteral("90"));

    // Node Group Manager...: the Random record becomes a group moving as one.
    QString madeGroup;
    QTimer::singleShot(0, this, [&] {
        auto *manager = qobject_cast<SNodePlacementManagerWizard *>(QApplication::activeModalWidget());
        if (!manager)
            return;
        auto *groups = manager->findChild<QTableWidget *>(QStringLiteral("GroupsTableWidget"));
        auto *mobile = manager->findChild<QCheckBox *>(QStringLiteral("GroupMobilitycheckBox"));
        auto *ok = manager->findChild<QPushButton *>(QStringLiteral("pushButtonOk"));
        if (!groups || !mobile || !ok)
            return manager->reject();
        // The record has to be the current row before the check box means anything, since its
        // enabled state is tested right afterwards. A disabled box closes the manager, which
        // leaves madeGroup empty and fails the comparison below.
        for (int row = 0; row < groups->rowCount(); ++row)
            if (groups->item(row, 0) && groups->item(row, 0)->text() == QLatin1String("Random"))
                groups->setCurrentCell(row, 0);
        if (!mobile->isEnabled())
            return manager->reject();
        mobile->setChecked(true);
        QTest::mouseClick(ok, Qt::LeftButton);
        madeGroup = manager->isVisible() ? QString() : QStringLiteral("closed");
        if (manager->isVisible())
            manager->reject();
    });
    QAction *groupManager = m_app->guiLayout()->action(QStringLiteral("V3D.MN.Tools.NodePlacementManager"));
    QVERIFY(groupManager && groupManager->isEnabled());
    groupManager->trigger();
    QCOMPARE(madeGroup, QStringLiteral("closed"));
    QCOMPARE(scenario->mobilityGroupCount(), 3);
    QString mobility;
    QVERIFY(scenario->getNodeById(1)->getVariable(QStringLiteral("MOBILITY"), 0, mobility));
    QCOMPARE(mobility, QStringLiteral("GROUP-MOBILITY"));

    // Saved and opened again: every device where it was.
    QMap<int, SVector3> positions;
    // Kept by id, because the list positions of the reopened devices need not be the same as
    // before.
    for (SNode3D *node : scenario->nodes())
        positions.insert(node->id(), node->storedDisplayPosition());
    QAction *save = m_app->guiLayout()->action(QStringLiteral("V3D.MN.File.Save"));
    QVERIFY(save && save->isEnabled());
    // Cleared once before saving and read after reopening, so the check below covers the boxes of
    // both steps.
    m_boxes->clear();
    save->trigger();
    QApplication::processEvents();
    QVERIFY(!scenario->isModified());
    const QString path = scenario->fileName();
    m_app->slotCloseCurrentFile();
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened);
    // value(0) gives an empty box when the list is empty, so the failure text can be put together
    // safely even when nothing was shown.
    QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(m_boxes->boxes().value(0).text));
    QCOMPARE(reopened->nodes().size(), before + 27);
    // Both position groups came back with their members and keys; the
    // devices moving as a group still do.
    QCOMPARE(reopened->mobilityGroupCount(), 3);
    const QList<SGroupData *> groupsAgain = reopened->groups();
    // Guards the access to index 3 below. Only the groups at 1, 2 and 3 are looked at; the last of
    // them is the one made in the manager, with devices 1 to 4.
    QVERIFY(groupsAgain.size() >= 4);
    QCOMPARE(groupsAgain.at(1)->memberIds(), (QList<int>{5, 6, 7}));
    QCOMPARE(groupsAgain.at(2)->memberIds(), (QList<int>{9, 10}));
    QCOMPARE(groupsAgain.at(3)->memberIds(), (QList<int>{1, 2, 3, 4}));
    QString area;
    QVERIFY(groupsAgain.at(1)->getVariable(QStringLiteral("GROUP-AREA"), 0, area));
    QCOMPARE(area, QStringLiteral("(100, 100, 0) (300, 200, 0)"));
    // The middle argument is the index under which the key is stored. The groups at 1, 2 and 3 are
    // asked with 0, 1 and 2, so the test also notices a group that comes back with the index of
    // another.
    QVERIFY(groupsAgain.at(2)->getVariable(QStringLiteral("GROUP-AREA-ORIGIN"), 1, area));
    QCOMPARE(area, QStringLiteral("(900, 500)"));
    QVERIFY(groupsAgain.at(3)->getVariable(QStringLiteral("GROUP-NODE-PLACEMENT"), 2, area));
    QCOMPARE(area, QStringLiteral("RANDOM"));
    QCOMPARE(groupsAgain.at(3)->mobilityType(), 3);
    QVERIFY(reopened->getNodeById(1)->getVariable(QStringLiteral("MOBILITY"), 0, mobility));
    QCOMPARE(mobility, QStringLiteral("GROUP-MOBILITY"));
    auto *movingAgain = static_cast<SNode3D *>(reopened->getNodeById(101));
    QVERIFY(movingAgain);
    QCOMPARE(movingAgain->waypoints().size(), qsizetype(1));
    // Devices placed by file keep their places (the records' members are
    // placed again from their seeds).
    QList<int> byFile{11, 12, 100, 101};
    // Ids 13 to 37 are the 25 devices of the Random run, numbered on from the sample's 12.
    // Although they were placed at random, they are expected to keep their places like those read
    // from a file. Devices 1 to 10 are left out of the comparison.
    for (int id = 13; id <= 37; ++id)
        byFile.append(id);
    for (int id : std::as_const(byFile)) {
        SNode3D *node = static_cast<SNode3D *>(reopened->getNodeById(id));
        QVERIFY2(node, qPrintable(QString::number(id)));
        const SVector3 was = positions.value(id);
        const SVector3 is = node->storedDisplayPosition();
        // A small tolerance is allowed because the positions pass through text in the file. Only x
        // and y are compared.
        QVERIFY2(qAbs(is.x - was.x) < 0.01 && qAbs(is.y - was.y) < 0.01, qPrintable(QString::number(id)));
    }
    m_app->slotCloseCurrentFile();
}

// Two separate stories. First a toolset is made in the editor, found again in its folder and
// picked from the palette. Then two linked devices are copied into a hierarchy twice, saved and
// reopened.
void TestNewUser::toolsetCopyPasteSaveReopen()
{
    // Two devices on a new scenario.
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices({QPoint(-120, 60), QPoint(40, 60)}, &at);
    QVERIFY(scenario);

    // Tools > Customize Tool Set...: a new toolset with two toolbars of a
    // tool each, applied.
    SSDToolSetWidget *palette = m_app->gui()->toolSetWidget();
    QVERIFY(palette);
    QString made;
    QTimer::singleShot(0, this, [&] {
        auto *editor = qobject_cast<SCustomizeToolsetWizard *>(QApplication::activeModalWidget());
        if (!editor)
            return;
        QTest::mouseClick(editor->addToolsetButton, Qt::LeftButton);
        // The new toolset is taken to be the last entry of the list. Its name is read back,
        // because both the file name and the menu entry looked for later are made from it.
        const int row = editor->toolsetList()->count() - 1;
        editor->toolsetList()->setCurrentRow(row);
        made = editor->toolsetList()->item(row)->text();
        QTest::mouseClick(editor->addToolbarButton, Qt::LeftButton);
        QTest::mouseClick(editor->addToolbarButton, Qt::LeftButton);
        // Tools tab: the first device tool onto each new toolbar.
        editor->tabWidget->setCurrentIndex(1);
        editor->availableComboBox->setCurrentIndex(0);
        // Both toolbars get the same tool, the first in the list, so the choice of the target
        // toolbar is the only thing that differs between the rounds.
        for (const char *toolbar : {"Toolbar0", "Toolbar1"}) {
            editor->selectedComboBox->setCurrentText(QLatin1String(toolbar));
            editor->availableListWidget->setCurrentRow(0);
            QTest::mouseClick(editor->moveOneRightButton, Qt::LeftButton);
        }
        QTest::mouseClick(editor->applyButton, Qt::LeftButton);
        QTest::mouseClick(editor->okButton, Qt::LeftButton);
        if (editor->isVisible())
            editor->reject();
    });
    QAction *customize = m_app->guiLayout()->action(QStringLiteral("V3D.MN.Tools.CustomizeToolset"));
    QVERIFY(customize && customize->isEnabled());
    customize->trigger();
    QVERIFY(!made.isEmpty());
    // The folder and the name are joined without a separator, so the folder's path has to end in
    // one.
    const QString file = userToolsetFolder() + made + QStringLiteral(".xml");
    QVERIFY(QFileInfo::exists(file));

    // As on the next start: the palette lists the folder again, and the
    // user picks the toolset from its menu.
    for (const QString &name : palette->toolsetTable().keys())
        palette->removeToolset(name);
    // All toolsets were taken out of the palette just before, so the entry searched for below must
    // come from this new listing and not from what the editor left behind.
    palette->buildToolsetList();
    QAction *pick = nullptr;
    for (QAction *action : palette->toolsetMenu()->actions())
        if (action->text() == made)
            pick = action;
    QVERIFY(pick);
    // The button opens a menu that can keep the click from returning, so the choice is queued
    // first. The entry is made active and Return pressed, as a user would from the keyboard, so
    // the menu itself closes and triggers it.
    QTimer::singleShot(0, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            menu->setActiveAction(pick);
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QTest::mouseClick(palette->toolsetButton(), Qt::LeftButton);
    QCOMPARE(palette->toolsetTitle(), made);
    QStringList toolbars;
    for (const SSDToolSetCategory *category : palette->categories())
        toolbars.append(category->name());
    // A new toolset starts with the standard toolbars beside the two added.
    QVERIFY(toolbars.size() > 2);
    QVERIFY2(toolbars.contains(QStringLiteral("Toolbar0")) && toolbars.contains(QStringLiteral("Toolbar1")),
             qPrintable(toolbars.join(u',')));
    palette->setToolsetTitle(QStringLiteral("Standard"));

    // The two devices linked, with an application between them, and a
    // hierarchy beside them.
    dragLink(at.at(0), at.at(1));
    dragApplication(QStringLiteral("CBR"), at.at(0), at.at(1));
    // Placed well above the two devices, so that clicks on the hierarchy and on a device cannot be
    // confused.
    const QPoint hierarchyAt = m_view->rect().center() + QPoint(0, -140);
    arm(QStringLiteral("Network Components"), QStringLiteral("Hierarchy"));
    click(hierarchyAt);
    QCOMPARE(hierarchyNames(scenario).size(), qsizetype(1));
    QCOMPARE(scenario->applicationLinks().size(), qsizetype(1));

    // Both devices clicked, their link and application added to the
    // selection, then Edit > Copy.
    m_app->slotSelection();
    click(at.at(0) + QPoint(5, 5));
    click(at.at(1) + QPoint(5, 5), Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(scenario->links().size(), qsizetype(1));
    S3DScene *rootScene = scenario->rootHierarchy()->scene();
    // The link and the application are selected by code, on top of the two clicked devices. A copy
    // takes what is selected, and the counts after pasting depend on all four being in it.
    rootScene->selectComponent(scenario->links().first());
    rootScene->selectComponent(scenario->applicationLinks().first());
    QAction *copy = m_app->guiLayout()->action(QStringLiteral("V3D.MN.Edit.Copy"));
    QAction *paste = m_app->guiLayout()->action(QStringLiteral("V3D.MN.Edit.Paste"));
    QVERIFY(copy && paste);
    QVERIFY(copy->isEnabled());
    copy->trigger();
    QVERIFY(paste->isEnabled());

    // The hierarchy opened from the canvas, and pasted into twice.
    SHierarchy *nested = nullptr;
    for (const QPointer<SHierarchy> &h : scenario->hierarchies())
        if (h && h != scenario->rootHierarchy())
            nested = h;
    QVERIFY(nested);
    click(hierarchyAt + QPoint(5, 5));
    // Opening works on the selected hierarchy, so the click before it is needed. It is also what
    // gives the nested hierarchy a scene to paste into.
    rootScene->slotOpenHierarchy();
    QVERIFY(nested->scene());
    // Makes the nested hierarchy the current one, so that Paste puts the copies there and not into
    // the root.
    scenario->setCurrentHierarchy(nested);
    m_boxes->clear();
    paste->trigger();
    paste->trigger();
    QApplication::processEvents();
    QStringList shown;
    for (const auto &box : m_boxes->boxes())
        shown.append(box.text);
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
    auto contentOf = [](S3DVisualizerScenario *s, int *devices, int *links, int *applications) {
        *devices = *links = *applications = 0;
        // Devices and links are counted only where they lie outside the root, so the two originals
        // and their link do not appear. Applications are counted over the whole scenario and
        // include the original.
        for (SNode3D *node : s->nodes())
            if (node->hierarchy() && node->hierarchy() != s->rootHierarchy())
                ++*devices;
        for (const QPointer<SAbstractLink> &application : s->applicationLinks())
            if (application)
                ++*applications;
        for (SLink3D *link : s->links())
            if (link && link->hierarchy() && link->hierarchy() != s->rootHierarchy())
                ++*links;
    };
    int devices = 0, links = 0, applications = 0;
    contentOf(scenario, &devices, &links, &applications);
    // Two pastes of two devices make 4, and of one link make 2. The applications are 1 original
    // and 2 copies, so 3. With the 2 devices in the root the scenario has 6 in all.
    QCOMPARE(devices, 4);
    QCOMPARE(links, 2);
    QCOMPARE(applications, 3);
    QCOMPARE(scenario->nodes().size(), qsizetype(6));

    // Saved and opened again: the pasted copies are where they were put.
    m_dialogAnswers = {m_work.filePath(QStringLiteral("pasted.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    const QString path = scenario->fileName();
    m_app->slotCloseCurrentFile();
    m_dialogAnswers = {path};
    m_app->slotOpenScenarioFile();
    S3DVisualizerScenario *reopened = KelioTest::openedScenario(path);
    QVERIFY(reopened);
    // The boxes were last cleared before pasting, so this also covers saving and opening.
    QVERIFY2(m_boxes->boxes().isEmpty(), qPrintable(m_boxes->boxes().value(0).text));
    contentOf(reopened, &devices, &links, &applications);
    QCOMPARE(devices, 4);
    QCOMPARE(links, 2);
    QCOMPARE(applications, 3);
    QCOMPARE(reopened->nodes().size(), qsizetype(6));
    m_app->slotCloseCurrentFile();
}

// Takes one group through its whole life in the table. The dialog is not modal: the click on the
// button returns while it is open, so it can be filled in directly and no timer is needed.
void TestNewUser::groupsTabAddModifyDelete()
{
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices({QPoint(-100, 40), QPoint(100, 40)}, &at);
    QVERIFY(scenario);
    QVERIFY(m_app->gui()->tableView());
    auto *groups = m_app->gui()->tableView()->findChild<SNodeGroupTableView *>();
    QVERIFY(groups);
    auto *table = groups->findChild<QTableView *>(QStringLiteral("nodeGroupTableView"));
    QVERIFY(table);
    // Earlier tests used the same table with other scenarios, so it is refreshed for the new one
    // before anything is counted in it.
    groups->refresh();

    // Both devices selected, then Add Group...: the dialog shows them.
    m_app->slotSelection();
    click(at.at(0) + QPoint(5, 5));
    click(at.at(1) + QPoint(5, 5), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseClick(groups->findChild<QPushButton *>(QStringLiteral("addGroupButton")), Qt::LeftButton);
    SNodeGroupDialog *dialog = groups->dialog();
    QVERIFY(dialog->isVisible());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("groupNameField"));
    auto *members = dialog->findChild<QTextEdit *>(QStringLiteral("nodeMembersField"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("nodeGroupButtons"));
    QVERIFY(name && members && buttons);
    QCOMPARE(name->text(), QStringLiteral("Group0"));
    // The field lists the ids in the order of the devices, with a comma and a space between them.
    // It was filled from the selection, since nothing has been typed yet.
    const QString both = QStringLiteral("%1, %2").arg(scenario->nodes().at(0)->id()).arg(scenario->nodes().at(1)->id());
    QCOMPARE(members->toPlainText(), both);
    name->setText(QStringLiteral("pair"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QCOMPARE(table->model()->rowCount(), 1);
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("pair"));
    QVERIFY(scenario->isModified());

    // Modify Group...: one member left.
    const QRect row = table->visualRect(table->model()->index(0, 0));
    // An item view takes its mouse events on the viewport, and visualRect gives its coordinates
    // there. The same rectangle serves again for the deletion, as the group is still in the first
    // row.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, row.center());
    auto *modify = groups->findChild<QPushButton *>(QStringLiteral("modifyGroupButton"));
    QVERIFY(modify->isEnabled());
    QTest::mouseClick(modify, Qt::LeftButton);
    QVERIFY(dialog->isVisible());
    QCOMPARE(name->text(), QStringLiteral("pair"));
    members->setPlainText(QString::number(scenario->nodes().at(1)->id()));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Column 1 shows the members, so a single id here means that the other device really left the
    // group.
    QCOMPARE(table->model()->index(0, 1).data().toString(), QString::number(scenario->nodes().at(1)->id()));

    // Delete Group, the question answered with OK.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, row.center());
    m_boxes->clear();
    QTest::mouseClick(groups->findChild<QPushButton *>(QStringLiteral("deleteGroupButton")), Qt::LeftButton);
    QCOMPARE(m_boxes->boxes().size(), qsizetype(1));
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(scenario->nodeGroups().isEmpty());
}

// A run may move the devices on the screen but must not touch the design. Positions and names are
// noted before the run and compared after returning to the designer, and neither the modified flag
// nor the tab may have changed.
void TestNewUser::runMovesDevicesAndDesignComesBack()
{
    QList<QPoint> at;
    S3DVisualizerScenario *scenario = newScenarioWithDevices({QPoint(-120, 60), QPoint(120, 60)}, &at);
    QVERIFY(scenario);
    // A simulation of three seconds keeps the run short. It is set before saving, so that it is in
    // the file and does not count as a change later on.
    scenario->configGlobal()->addVariable(QStringLiteral("SIMULATION-TIME"), QStringLiteral("3S"));
    m_dialogAnswers = {m_work.filePath(QStringLiteral("moving.config"))};
    QVERIFY(m_app->slotSaveFileAs());
    QVERIFY(!scenario->isModified());
    QList<SVector3> designed;
    QList<SVector3> shown;
    QList<QString> names;
    // The three lists share the order of nodes(), and the loops after the run use the same index
    // for all of them. The names compared at the end confirm that the order has not changed.
    for (SNode3D *node : scenario->nodes()) {
        designed.append(node->absolutePosition());
        shown.append(node->displayPosition());
        names.append(node->name());
    }

    // The run on a port of its own.
    QTcpServer probe;
    // Listening on port 0 lets the system pick a free port. The probe is closed again so that the
    // run can take that port itself.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    QSettings prefs(QDir(m_home->path()).filePath(QStringLiteral(".kelioUserDir/kelio_5_1/preferences.ini")),
                    QSettings::IniFormat);
    prefs.setValue(QStringLiteral("play_mode/port"), port);
    // sync() writes the value to the file now, so settings read from that file when the run starts
    // already have the port.
    prefs.sync();
    SEventProcessor *p = scenario->eventProcessor();
    SAnimationTBEventHandler::instance()->startLiveRun();
    // Starting the run takes an unknown time, so the mode is polled for up to a minute while
    // events go on being handled. The run is only played once mode 3 has been reached.
    QVERIFY(QTest::qWaitFor([p] { return p->runMode() == 3; }, 60000));
    // The left dock lists the two devices under its "Nodes" root.
    QTreeWidget *tree = m_app->gui()->propertyListView()->tree();
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Nodes"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    SAnimationTBEventHandler::instance()->playNonStepMode();
    // Both conditions are needed: the mode says that the run was played, and isRunFinished says
    // that it has ended. Only then are the positions at rest and fit to be compared.
    QVERIFY(QTest::qWaitFor([p] { return p->runMode() == 5 && p->isRunFinished(); }, 60000));
    bool moved = false;
    for (int i = 0; i < scenario->nodes().size(); ++i)
        moved = moved || !(scenario->nodes().at(i)->displayPosition() == shown.at(i));
    QVERIFY2(moved, "the stand-in's moves shift the devices");
    SAnimationTBEventHandler::instance()->switchToDesigner();
    QApplication::processEvents();
    QCOMPARE(p->runMode(), 1);
    for (int i = 0; i < scenario->nodes().size(); ++i) {
        SNode3D *node = scenario->nodes().at(i);
        // The designed position must be exactly the same, because the run should never have
        // written to it.
        QCOMPARE(node->absolutePosition(), designed.at(i));
        // Drawn where it was, up to the rounding of going through the
        // scenario position and back.
        QVERIFY(pointDistance(node->displayPosition(), shown.at(i)) < 1e-6);
        QCOMPARE(node->name(), names.at(i));
    }
    // Neither the run nor the way back may count as an edit, or the user would be asked to save a
    // design that was never changed.
    QVERIFY(!scenario->isModified());
    QCOMPARE(tabTextOf(scenario), QStringLiteral("moving"));
}

QTEST_MAIN(TestNewUser)
#include "tst_newuser.moc"

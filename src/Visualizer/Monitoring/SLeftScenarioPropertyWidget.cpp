/*
 * Shows the scenario tree above a two-column table and fills that table for the tree's current
 * item. A change of current item arrives queued and ends in newTreeItemSelected(), which either
 * refreshes the object rows in place or clears the table and runs the object, node, subnet and
 * queue builders in turn. Value signals of the object on display lead back there through
 * refreshTreeView(), while queue counters are written straight into their cells. The methods share
 * guarded pointers to what is shown and raw addresses of table cells, which must be looked up in
 * the table before use because a tree rebuild may delete them. Building a readable object's rows
 * starts its updates from the simulator, and stopShowingObject() ends them.
 */
#include "Visualizer/Monitoring/SLeftScenarioPropertyWidget.h"

#include "Framework/BUFMainWindow.h"
#include "Framework/BUFUIFramework.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SQueue.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Monitoring/S3DWatchVariableTable.h"
#include "Visualizer/Monitoring/SCustomTreeWidget.h"
#include "Visualizer/Monitoring/SDynamicAPIValueEditor.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigTreeItem.h"
#include "Visualizer/Scenario/SDHierarchy.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/SimLink/SEventHandlers.h"
#include "Visualizer/SimLink/SEventProcessor.h"
#include "Visualizer/SimLink/SEventReceiver.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include "Visualizer/Graphs/SPerNodeStatisticsDialog.h"
#include "Visualizer/Monitoring/S3DAlertCreationWidget.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Gives -1 for a null item as well as for one of another class, since dynamic_cast yields null in
// both cases. Code that uses the number as a list index rules out -1 first and then checks the
// upper bound.
int itemNumber(const QTreeWidgetItem *item)
{
    const auto *configItem = dynamic_cast<const SConfigTreeItem *>(item);
    return configItem ? configItem->index() : -1;
}

// Null for a null item, for an item of another class and for a config item that has no dynamic
// level.
SDLevel *itemLevel(const QTreeWidgetItem *item)
{
    const auto *configItem = dynamic_cast<const SConfigTreeItem *>(item);
    return configItem ? configItem->dynamicLevel() : nullptr;
}

// A device item sits right under the "Nodes" root; dynamic levels named
// like nodes carry no number.
bool isNodeItem(const QTreeWidgetItem *item)
{
    // The parent's text has to contain "Nodes", not equal it, so a root reading "Nodes (5)" would
    // match too. The null tests come first because a top-level item has no parent.
    return item && item->parent() && item->parent()->text(0).contains(QLatin1String("Nodes"))
        && itemNumber(item) != -1;
}

// A missing scenario or missing GUI states count as no playback; otherwise any mode but 0 counts
// as playback.
bool playbackSet(const S3DVisualizerScenario *scenario)
{
    return scenario && scenario->guiStates() && scenario->guiStates()->playbackMode() != 0;
}

constexpr int kResultLineHeight = 22;
constexpr int kResultMaxHeight = 300;

// Must agree with the rows buildObjectRows() writes, because refreshObjectRows() takes a different
// count as a sign that the layout is out of date. The name is always there and an executable
// object needs two rows, editor and result, so an object with all three permissions has 1 + 1 + 1
// + 2 = 5.
int objectRowCount(const SDObject *object)
{
    return 1 + (object->readable ? 1 : 0) + (object->writable ? 1 : 0) + (object->executable ? 2 : 0);
}

// Sizes the box by line feeds, not by lines: none gives 22, one gives 32, three give 76, and 14
// would give 318 but are cut to 300.
int resultBoxHeight(const QString &result)
{
    const qsizetype feeds = result.count(u'\n');
    if (feeds == 0)
        return kResultLineHeight;
    // The limit is applied in qsizetype, before the cast, so a very long result cannot overflow
    // the int.
    return int(qMin<qsizetype>(kResultLineHeight * feeds + 10, kResultMaxHeight));
}

} // namespace

SLeftScenarioPropertyWidget::SLeftScenarioPropertyWidget(QWidget *parent)
    : QWidget(parent)
{
    // A widget created with the splitter as its parent is added to it at once, so the order of
    // creation puts the tree above the table's container.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setHandleWidth(2);

    m_tree = new SCustomTreeWidget(splitter);
    m_tree->setHeaderLabel(tr("Scenario Components"));
    m_tree->setSortingEnabled(true);
    // Sorting ends up off, so items keep the order in which they are inserted.
    m_tree->setSortingEnabled(false);
    // Under this policy Qt opens no menu by itself. treeItemClicked() pops the menu up once the
    // shown element and the actions match the pressed item.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setColumnCount(1);

    auto *container = new QWidget(splitter);
    m_table = new QTableWidget(0, 2, container);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Rows take the height of their contents, so the fixed height given to the execute result box
    // also sets the height of its row.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();

    // The buttons start hidden: buildObjectRows() shows them for a readable object and
    // clearTable() hides them again.
    const auto makeButton = [container](const QString &tip, const char *icon) {
        auto *button = new QPushButton(container);
        button->setToolTip(tip);
        button->setIcon(QIcon(SVisualizerApp::locateResourceFile(QString::fromLatin1(icon))));
        button->setMaximumSize(24, 24);
        button->hide();
        return button;
    };
    m_watchButton = makeButton(tr("Add to watch"), "binoculars_jd.png");
    m_alertButton = makeButton(tr("Add to alert"), "alert.png");

    auto *containerLayout = new QVBoxLayout(container);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->setSpacing(0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_watchButton);
    buttons->addWidget(m_alertButton);
    buttons->addStretch(10);
    containerLayout->addLayout(buttons);
    containerLayout->addWidget(m_table);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    m_contextMenu = new QMenu(m_tree);
    m_dynamicStatsAction = m_contextMenu->addAction(tr("Dynamic Statistics"));
    m_locateAction = m_contextMenu->addAction(tr("Locate on Canvas"));
    m_referenceAction = m_contextMenu->addAction(tr("Go to reference"));
    connect(m_dynamicStatsAction, &QAction::triggered, this, &SLeftScenarioPropertyWidget::nodeDynamicStatsClicked);
    connect(m_locateAction, &QAction::triggered, this, &SLeftScenarioPropertyWidget::zoomIntoSelectedNodeClicked);
    // The menu entry shares the double-click slot, which works from the tree's current item and
    // needs no argument.
    connect(m_referenceAction, &QAction::triggered, this, &SLeftScenarioPropertyWidget::treeItemDoubleClicked);

    connectCurrentItem();
    // itemPressed is emitted for the right button as well as the left, which is what lets the slot
    // open the context menu.
    connect(m_tree, &QTreeWidget::itemPressed, this, &SLeftScenarioPropertyWidget::treeItemClicked);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &SLeftScenarioPropertyWidget::treeItemExpanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &SLeftScenarioPropertyWidget::treeItemCollapsed);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &SLeftScenarioPropertyWidget::treeItemDoubleClicked);
    connect(m_watchButton, &QPushButton::pressed, this, &SLeftScenarioPropertyWidget::slotAddToWatchClicked);
    connect(m_alertButton, &QPushButton::pressed, this, &SLeftScenarioPropertyWidget::slotAddToAlertClicked);
}

// The body runs before QWidget deletes the child widgets, so the tree items still exist while the
// scenario lets go of them.
SLeftScenarioPropertyWidget::~SLeftScenarioPropertyWidget()
{
    // The scenario's item lists point into this tree.
    if (auto *scenario = qobject_cast<S3DVisualizerScenario *>(treeScenario()))
        scenario->forgetTreeItems();
}

QTreeWidget *SLeftScenarioPropertyWidget::tree() const
{
    return m_tree;
}

QTreeWidget *SLeftScenarioPropertyWidget::scenarioTree() const
{
    return m_tree;
}

SAbstractComponent *SLeftScenarioPropertyWidget::shownElement() const
{
    return m_shownElement.data();
}

SDLevel *SLeftScenarioPropertyWidget::shownLevel() const
{
    return m_shownLevel.data();
}

SDLevel *SLeftScenarioPropertyWidget::lastObjectShown() const
{
    return m_lastObject.data();
}

// Looked up on each call, not stored, so the answer follows the application's current scenario. It
// is null when there is no application object.
S3DVisualizerScenario *SLeftScenarioPropertyWidget::scenario() const
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void SLeftScenarioPropertyWidget::connectCurrentItem()
{
    // Queued: a rebuild in the middle of the change is finished before the
    // table reads the tree.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            &SLeftScenarioPropertyWidget::preProcessNewTreeItemSelected, Qt::QueuedConnection);
}

// Makes the item current and fills the table before returning. With the connection left in place,
// setCurrentItem() would also queue a second pass for the same item.
void SLeftScenarioPropertyWidget::selectItemQuietly(QTreeWidgetItem *item)
{
    disconnect(m_tree, &QTreeWidget::currentItemChanged, this,
               &SLeftScenarioPropertyWidget::preProcessNewTreeItemSelected);
    m_tree->setCurrentItem(item);
    connectCurrentItem();
    newTreeItemSelected(item);
}

QString SLeftScenarioPropertyWidget::locateIconFile(const QString &name) const
{
    return SVisualizerApp::locateResourceFile(name);
}

QString SLeftScenarioPropertyWidget::appResourceFile(const QString &name) const
{
    return BUFUIFramework::instance()->appResourcePath(SVisualizerApp::instance(), name);
}

// Does nothing for a null level, for a level without an item or for an item without a parent; a
// top-level item therefore stays in the tree.
void SLeftScenarioPropertyWidget::removeLevelItem(SDLevel *level)
{
    QTreeWidgetItem *item = level ? level->treeItem() : nullptr;
    if (item && item->parent())
        item->parent()->removeChild(item);
}

// ---- tree reactions ---------------------------------------------------------------

void SLeftScenarioPropertyWidget::treeItemClicked()
{
    // The table follows the current item through a queued call; a press
    // must see the table of the item it pressed.
    if (m_tree->currentItem() && m_tableItem != m_tree->currentItem())
        newTreeItemSelected(m_tree->currentItem());

    SAbstractComponent *element = m_shownElement.data();
    bool locatable = element != nullptr;
    // A shown element can be located unless it is the subnet that the address manager returns as
    // its point-to-point one.
    if (auto *subnet = qobject_cast<SSubnet3D *>(element)) {
        S3DVisualizerScenario *current = scenario();
        SSubnetAddressManager *addresses = current ? current->subnetAddressManager() : nullptr;
        if (addresses && addresses->existingPointToPointSubnet() == subnet)
            locatable = false;
    }
    m_locateAction->setEnabled(locatable);

    if (m_tree->isRightPress()) {
        if (element) {
            S3DVisualizerScenario *current = scenario();
            // The statistics entry needs run mode 3 and an element that is not a subnet; the slot
            // behind it acts on an SNode3D and ignores other elements.
            const bool live = current && current->guiStates() && current->guiStates()->runMode() == 3;
            m_dynamicStatsAction->setEnabled(live && !qobject_cast<SSubnet3D *>(element));
            m_referenceAction->setEnabled(false);
            m_contextMenu->popup(QCursor::pos());
        } else if (m_shownLevel && m_shownLevel->isLink()) {
            // No element is shown here, so the locate action was already disabled above and
            // following the link is the one entry left enabled.
            m_dynamicStatsAction->setEnabled(false);
            m_referenceAction->setEnabled(true);
            m_contextMenu->popup(QCursor::pos());
        } else {
            // With neither an element nor a link there is nothing to offer, and the menu is not
            // opened.
            m_referenceAction->setEnabled(false);
        }
    }
    // Reset after left presses and after right presses without a menu too, so that an old right
    // press is not taken for a new one on the next call.
    m_tree->clearRightPress();
}

// Jumps from a link to the item of its final target. Levels that are no links, and targets without
// a tree item, leave the selection alone.
void SLeftScenarioPropertyWidget::treeItemDoubleClicked()
{
    SDLevel *level = itemLevel(m_tree->currentItem());
    if (!level || !level->isLink())
        return;
    // Moving the current item is enough, as the queued change signal then fills the table for the
    // target.
    if (QTreeWidgetItem *target = level->finalTarget()->treeItem())
        m_tree->setCurrentItem(target);
}

void SLeftScenarioPropertyWidget::nodeDynamicStatsClicked()
{
    auto *node = qobject_cast<SNode3D *>(m_shownElement.data());
    if (!node)
        return;
    auto *dialog = new SPerNodeStatisticsDialog(BUFMainWindow::instance(), Qt::WindowFlags(), node);
    // exec() runs its own event loop and returns when the dialog closes, so the dialog can be
    // deleted on the next line.
    dialog->exec();
    delete dialog;
}

void SLeftScenarioPropertyWidget::zoomIntoSelectedNodeClicked()
{
    SAbstractComponent *element = m_shownElement.data();
    if (!element)
        return;
    // The element was just picked on the canvas, which shows it already.
    if (m_canvasSelection) {
        // The flag excuses a single call: it is cleared here, so the next request for the same
        // element does move the view.
        m_canvasSelection = false;
        return;
    }
    // The view moves for elements that are an SAbstractPoint and whose hierarchy has a split view;
    // for others the call has no effect.
    auto *point = qobject_cast<SAbstractPoint *>(element);
    SHierarchy *hierarchy = element->hierarchy();
    auto *split = hierarchy ? qobject_cast<SSplitViewWidget *>(hierarchy->splitView()) : nullptr;
    if (point && split)
        split->moveViewToPosition(point->displayPosition());
}

void SLeftScenarioPropertyWidget::slotAddToWatchClicked()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DWatchVariableTable *watch = app && app->gui() ? app->gui()->watchWindow() : nullptr;
    if (m_shownLevel && watch)
        watch->addWatchedLevel(m_shownLevel);
}

void SLeftScenarioPropertyWidget::slotAddToAlertClicked()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // The alert widget receives the object's path as text, whereas the watch table is handed the
    // level itself.
    if (m_shownLevel && app && app->gui())
        if (S3DAlertCreationWidget *alerts = app->gui()->alertCreationWidget())
            alerts->slotAddOperarand(m_shownLevel->path());
}

void SLeftScenarioPropertyWidget::treeItemExpanded(QTreeWidgetItem *item)
{
    rememberExpanded(item, true);
}

void SLeftScenarioPropertyWidget::treeItemCollapsed(QTreeWidgetItem *item)
{
    rememberExpanded(item, false);
}

// Sorts the item by its text and passes the state on to the scenario. The three group roots are
// tested first and return early; what remains is a device item or an interface item directly below
// one.
void SLeftScenarioPropertyWidget::rememberExpanded(QTreeWidgetItem *item, bool expanded)
{
    S3DVisualizerScenario *current = scenario();
    if (!item || !current)
        return;
    const QString text = item->text(0);
    if (text.contains(QLatin1String("Connections"))) {
        current->setConnectionsExpanded(expanded);
        return;
    }
    if (text.contains(QLatin1String("Subnets"))) {
        current->setSubnetsExpanded(expanded);
        return;
    }
    if (text.contains(QLatin1String("Nodes"))) {
        current->setNodesExpanded(expanded);
        return;
    }
    const QList<SNode3D *> &devices = current->nodes();
    QTreeWidgetItem *parent = item->parent();
    // An interface number of -1 stands for the device's own item. The size test is needed because
    // the tree may hold a number that the device list no longer has.
    if (isNodeItem(item) && itemNumber(item) < devices.size())
        current->setItemExpanded(devices.at(itemNumber(item)), -1, expanded);
    if (text.contains(QLatin1String("Interface")) && parent && itemNumber(parent) != -1
        && itemNumber(parent) < devices.size()) {
        bool ok = false;
        // Takes the second word of the text: "Interface 2" splits into "Interface" and "2" and
        // gives 2. With no second word value(1) returns an empty string, toInt() fails and nothing
        // is stored.
        const int interfaceNumber = text.split(u' ', Qt::SkipEmptyParts).value(1).toInt(&ok);
        if (ok)
            current->setItemExpanded(devices.at(itemNumber(parent)), interfaceNumber, expanded);
    }
}

// ---- the property table -------------------------------------------------------------

void SLeftScenarioPropertyWidget::preProcessNewTreeItemSelected(QTreeWidgetItem *)
{
    // The change arrives queued: the item it named may have gone with a
    // rebuild meanwhile, the tree's current item has not.
    newTreeItemSelected(m_tree->currentItem());
}

// Leaves an empty, disabled table, which is also the final state for an item that none of the
// builders recognizes. The kept cell pointers are dropped before clear() deletes the cells.
void SLeftScenarioPropertyWidget::clearTable()
{
    m_objectRowsShown = false;
    m_valueCell = nullptr;
    m_resultBox = nullptr;
    m_table->setEnabled(false);
    m_table->clear();
    // clear() keeps the table's dimensions, so the rows have to be removed separately.
    m_table->setRowCount(0);
    // clear() deletes the header items too, which is why both headings are created again each
    // time.
    m_table->setHorizontalHeaderItem(0, new QTableWidgetItem(tr("Properties")));
    m_table->setHorizontalHeaderItem(1, new QTableWidgetItem(tr("Values")));
    m_watchButton->hide();
    m_alertButton->hide();
}

// Searches the value column alone. Callers must rule out null first: a row that holds an editor
// has no item in this column, so a null pointer would be found there.
bool SLeftScenarioPropertyWidget::cellStillShown(const QTableWidgetItem *cell) const
{
    // The scenario empties the table when it rebuilds its tree, which
    // deletes the cells kept here; only the address is compared, so a
    // deleted cell is never touched.
    for (int row = 0; row < m_table->rowCount(); ++row)
        if (m_table->item(row, 1) == cell)
            return true;
    return false;
}

void SLeftScenarioPropertyWidget::setTextRow(int row, const QString &name, const QString &value, bool enabled)
{
    // Neither set contains ItemIsEditable, so text cells cannot be edited in place; values are
    // changed through the cell widgets.
    const Qt::ItemFlags flags = enabled ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::ItemIsSelectable;
    auto *nameCell = new QTableWidgetItem(name);
    nameCell->setFlags(flags);
    auto *valueCell = new QTableWidgetItem(value);
    valueCell->setFlags(flags);
    // setItem() takes ownership and deletes the cell it replaces, so a pointer kept to the old
    // cell is dead afterwards. It does not remove a widget lying over the cell.
    m_table->setItem(row, 0, nameCell);
    m_table->setItem(row, 1, valueCell);
}

// Fills the table for the item and records it in m_tableItem, by which treeItemClicked() can tell
// whether the table has caught up with the tree.
void SLeftScenarioPropertyWidget::newTreeItemSelected(QTreeWidgetItem *item)
{
    // Element and queue state is dropped before any return below, so that no path leaves the
    // previous item's element or queue cells in use.
    m_tableFilled = false;
    m_shownElement = nullptr;
    m_queueShown = false;
    m_shownQueue = nullptr;
    std::fill(std::begin(m_queueCells), std::end(m_queueCells), nullptr);
    m_tableItem = item;
    if (!item) {
        // The rows on display stay, but they no longer count as filled or as object rows:
        // refreshTreeView() leaves them alone and the next selection builds anew.
        m_objectRowsShown = false;
        return;
    }

    SDLevel *level = itemLevel(item);
    // An item without a level also differs from the last object, so moving to a device or queue
    // ends that object's updates. For the same object an in-place refresh is tried first, because
    // a rebuild would delete the editors together with any text being typed.
    if (level != m_lastObject) {
        stopShowingObject();
    } else if (level && level->object() && m_objectRowsShown && refreshObjectRows(level)) {
        m_tableFilled = true;
        return;
    }

    clearTable();
    // Stored for levels without an object as well, since treeItemClicked() asks it whether the
    // item is a link.
    m_shownLevel = level;
    S3DVisualizerScenario *current = scenario();
    if (level && level->object())
        buildObjectRows(level, current);

    // Remains empty unless a node, subnet or queue builder succeeds; the scenario's selection path
    // is then left as it was.
    QString key;
    // A later match builds its rows over an earlier one.
    buildNodeRows(item, current, key);
    buildSubnetRows(item, current, key);
    buildQueueRows(item, current, key);
    if (!key.isEmpty() && current)
        current->setSelectionPath(key);
}

// Updates value and result without touching the editors, and returns false when the caller has to
// rebuild. That includes an object that is neither readable nor executable, as it has nothing to
// refresh.
bool SLeftScenarioPropertyWidget::refreshObjectRows(SDLevel *level)
{
    // Emptied behind the dock's back by a tree rebuild, or the permissions
    // changed what rows there are: build anew.
    const SDObject *object = level->object();
    // An equal row count is not proof enough, since other rows may fill the table by now; the
    // address of the first name cell shows whether these are still the object's rows.
    if (m_table->rowCount() != objectRowCount(object) || m_table->item(0, 0) != m_objectNameCell)
        return false;
    bool done = false;
    if (object->readable && m_valueCell && cellStillShown(m_valueCell)) {
        m_valueCell->setText(QString::fromUtf8(object->value));
        done = true;
    }
    // No search is needed here, unlike for the value cell: the guarded pointer turns null by
    // itself when the box is deleted.
    if (object->executable && m_resultBox) {
        m_resultBox->setPlainText(object->executeResult);
        m_resultBox->setFixedHeight(resultBoxHeight(object->executeResult));
        done = true;
    }
    return done;
}

// Writes the rows in the order name, value, new value, execute string, execute result, skipping
// those the object's permissions rule out, and then subscribes to its changes.
void SLeftScenarioPropertyWidget::buildObjectRows(SDLevel *level, S3DVisualizerScenario *current)
{
    const SDObject *object = level->object();
    // The rows must exist before cells and widgets can be placed in them.
    m_table->setRowCount(objectRowCount(object));
    m_lastObject = level;
    // Remembered so that stopShowingObject() sends its command through the scenario the object was
    // shown in, even if another one is current by then.
    m_lastObjectScenario = current;

    int row = 0;
    setTextRow(row++, tr("Name"), level->name(), true);
    m_objectNameCell = m_table->item(0, 0);
    if (object->readable) {
        setTextRow(row, tr("Current Value"), QString::fromUtf8(object->value), true);
        m_valueCell = m_table->item(row++, 1);
    }
    // Captures row by reference, so each editor row moves the position on for whatever follows it.
    const auto editorRow = [this, level, &row](const QString &name, const QString &kind) {
        setTextRow(row, name, QString(), true);
        // takeItem() hands the empty cell back to the caller, who must delete it; the editor then
        // takes its place.
        delete m_table->takeItem(row, 1);
        auto *editor = new SDynamicAPIValueEditor;
        editor->setTarget(level, kind);
        m_table->setCellWidget(row++, 1, editor);
    };
    if (object->writable)
        editorRow(tr("New Value"), QStringLiteral("Write"));
    if (object->executable) {
        editorRow(tr("Execute String"), QStringLiteral("Execute"));
        setTextRow(row, tr("Execute Result"), QString(), true);
        delete m_table->takeItem(row, 1);
        auto *box = new QPlainTextEdit;
        box->setReadOnly(true);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->setPlainText(object->executeResult);
        box->setFixedHeight(resultBoxHeight(object->executeResult));
        m_table->setCellWidget(row++, 1, box);
        m_resultBox = box;
    }
    if (object->readable) {
        m_watchButton->show();
        m_alertButton->show();
    }

    // Rows may be rebuilt for a level that is already connected. Without the disconnects a second
    // connection would be added and one change would run refreshTreeView() twice.
    disconnect(level, &SDLevel::objectValueChanged, this, &SLeftScenarioPropertyWidget::refreshTreeView);
    disconnect(level, &SDLevel::objectExecuteResultChanged, this, &SLeftScenarioPropertyWidget::refreshTreeView);
    connect(level, &SDLevel::objectValueChanged, this, &SLeftScenarioPropertyWidget::refreshTreeView);
    connect(level, &SDLevel::objectExecuteResultChanged, this, &SLeftScenarioPropertyWidget::refreshTreeView);

    // While the level is marked as listening, a rebuild sends neither command again. Objects that
    // can only be written or executed are not subscribed at all.
    if (object->readable && !level->isListening()) {
        level->setListening(true);
        SDynamicAPIValueEditor::sendCommand(current, SEventReceiver::DynamicQuery, level->path());
        SDynamicAPIValueEditor::sendCommand(current, SEventReceiver::DynamicListen, level->path());
    }
    m_objectRowsShown = true;
    m_table->setEnabled(true);
    m_tableFilled = true;
}

void SLeftScenarioPropertyWidget::clearElementRows()
{
    // The object rows and their cells go; the rows' editors with them.
    m_objectRowsShown = false;
    m_valueCell = nullptr;
    m_resultBox = nullptr;
    // An editor left over from the object rows would cover the text set beneath it, as setting an
    // item does not remove the widget.
    for (int row = 0; row < m_table->rowCount(); ++row)
        m_table->removeCellWidget(row, 1);
}

// Always returns true, so that a builder can end with this call. With editable false the whole
// table is disabled, not just its cells.
bool SLeftScenarioPropertyWidget::elementRowsBuilt(const QString &selectionKey, bool editable, QString &key)
{
    m_tableFilled = true;
    m_table->setEnabled(editable);
    key = selectionKey;
    return true;
}

// The slot receives the index of the entry, not a truth value: "Yes" passes 0 and "No" passes 1.
void SLeftScenarioPropertyWidget::setSwitchRow(int row, const QString &name, bool on, QObject *receiver,
                                               void (SNode3D::*slot)(int))
{
    auto *nameCell = new QTableWidgetItem(name);
    nameCell->setFlags(Qt::ItemIsSelectable);
    m_table->setItem(row, 0, nameCell);
    auto *box = new QComboBox;
    box->addItem(tr("Yes"));
    box->addItem(tr("No"));
    box->setCurrentIndex(on ? 0 : 1);
    // activated() is emitted for a choice made by the user, so presetting the index above does not
    // call the slot. With the node as receiver, the connection ends when the node is deleted.
    if (auto *node = qobject_cast<SNode3D *>(receiver))
        connect(box, &QComboBox::activated, node, slot);
    m_table->setCellWidget(row, 1, box);
}

bool SLeftScenarioPropertyWidget::buildNodeRows(QTreeWidgetItem *item, S3DVisualizerScenario *current, QString &key)
{
    if (!isNodeItem(item) || !current)
        return false;
    const QList<SNode3D *> &devices = current->nodes();
    const int number = itemNumber(item);
    SNode3D *node = number < devices.size() ? devices.at(number) : nullptr;
    if (!node)
        return false;

    clearElementRows();
    const bool playback = playbackSet(current);
    // Nine rows fit both cases: two counters and seven switches during playback, or seven switches
    // and two coverage switches otherwise.
    m_table->setRowCount(9);
    int row = 0;
    if (playback) {
        // The counters have to occupy rows 0 and 1, because refreshTreeView() rewrites exactly
        // those.
        setTextRow(row++, tr("Packet Received"), QString::number(uint(node->packetsReceived())), false);
        setTextRow(row++, tr("Packet Dropped"), QString::number(uint(node->packetsDropped())), false);
    }
    setSwitchRow(row++, tr("Enable Node"), node->nodeStatus(), node, &SNode3D::setNodeStatus);
    setSwitchRow(row++, tr("Enable Unicast"), node->unicastStatus(), node, &SNode3D::setUnicastStatus);
    setSwitchRow(row++, tr("Enable Broadcast"), node->broadcastStatus(), node, &SNode3D::setBroadcastStatus);
    setSwitchRow(row++, tr("Enable Multicast"), node->multicastStatus(), node, &SNode3D::setMulticastStatus);
    setSwitchRow(row++, tr("Enable Receive"), node->packetReceiveStatus(), node, &SNode3D::setPacketReceiveStatus);
    setSwitchRow(row++, tr("Enable Antenna"), node->antennaStatus(), node, &SNode3D::setAntennaStatus);
    setSwitchRow(row++, tr("Enable Orientation"), node->nodeOrientationStatus(), node,
                 &SNode3D::setNodeOrientationStatus);
    if (!playback) {
        setSwitchRow(row++, tr("Enable Source Coverage"), node->sourceCoverage(), node, &SNode3D::setSourceCoverage);
        setSwitchRow(row++, tr("Enable Destination Coverage"), node->destinationCoverage(), node,
                     &SNode3D::setDestinationCoverage);
    }
    m_shownElement = node;
    return elementRowsBuilt(item->text(0), true, key);
}

bool SLeftScenarioPropertyWidget::buildSubnetRows(QTreeWidgetItem *item, S3DVisualizerScenario *current,
                                                  QString &key)
{
    // The word alone would match a "Subnets" root as well; the number test drops items that carry
    // no index.
    if (!item->text(0).contains(QLatin1String("Subnet")) || itemNumber(item) == -1 || !current)
        return false;
    const int number = itemNumber(item);
    SSubnet3D *subnet = current->subnetAt(number);
    if (!subnet)
        return false;
    m_shownElement = subnet;
    clearElementRows();

    const bool playback = playbackSet(current);
    m_table->setRowCount(playback ? 2 : 3);
    const int type = int(subnet->type());
    // Any type other than the wired and wireless kinds is shown as satellite.
    const QString typeText = type == int(SComponentKind::WiredSubnet) ? tr("Wired")
        : type == int(SComponentKind::WirelessSubnet)                   ? tr("Wireless")
                                                                        : tr("Satellite");
    setTextRow(0, tr("Subnet Type"), typeText, false);
    setTextRow(1, tr("Subnet Address"), subnet->subnetAddressText(), false);
    if (!playback) {
        auto *nameCell = new QTableWidgetItem(tr("Enable Subnet Coverage"));
        nameCell->setFlags(Qt::ItemIsSelectable);
        m_table->setItem(2, 0, nameCell);
        auto *box = new QComboBox;
        box->addItem(tr("Yes"));
        box->addItem(tr("No"));
        box->setCurrentIndex(subnet->isCoverageHidden() ? 1 : 0);
        // The subnet takes a check state, where 0 hides the coverage: the
        // box's "Yes" is entry 0, so it is turned into a ticked state.
        connect(box, &QComboBox::activated, subnet,
                [subnet](int index) { subnet->setSubnetCoverage(index == 0 ? Qt::Checked : Qt::Unchecked); });
        m_table->setCellWidget(2, 1, box);
    }
    return elementRowsBuilt(item->text(0), true, key);
}

bool SLeftScenarioPropertyWidget::buildQueueRows(QTreeWidgetItem *item, S3DVisualizerScenario *current,
                                                 QString &key)
{
    if (!item->text(0).contains(QLatin1String("Queue")) || itemNumber(item) == -1 || !current)
        return false;
    // Queues hang under their interface's item, which hangs under the
    // device's.
    QTreeWidgetItem *interfaceItem = item->parent();
    QTreeWidgetItem *deviceItem = interfaceItem;
    // Climbs until it meets a device item, so further levels between interface and device do no
    // harm. Reaching the top without one leaves null and the item is refused.
    while (deviceItem && !isNodeItem(deviceItem))
        deviceItem = deviceItem->parent();
    if (!interfaceItem || !deviceItem)
        return false;
    const QList<SNode3D *> &devices = current->nodes();
    const int nodeNumber = itemNumber(deviceItem);
    SNode3D *node = nodeNumber < devices.size() ? devices.at(nodeNumber) : nullptr;
    const int queueNumber = itemNumber(item);
    SQueue *queue = node && queueNumber < node->queues().size() ? node->queues().at(queueNumber) : nullptr;
    if (!queue)
        return false;

    clearElementRows();
    m_table->setRowCount(4);
    setTextRow(0, tr("Queue Size"), QString::number(queue->occupancy()), false);
    setTextRow(1, tr("Packets Added"), QString::number(queue->packetsAdded()), false);
    setTextRow(2, tr("Packets Removed"), QString::number(queue->packetsRemoved()), false);
    setTextRow(3, tr("Packets Dropped"), QString::number(queue->packetsDropped()), false);
    // Kept so that refreshQueueProperties() can write new counts without a rebuild; the order of
    // the rows must match its array of values.
    for (int row = 0; row < 4; ++row)
        m_queueCells[row] = m_table->item(row, 1);
    m_shownQueue = queue;
    m_queueShown = true;
    // The key joins three names because queue texts may repeat between interfaces: device "A",
    // "Interface 0" and "Queue 1" give "A+Interface 0+Queue 1".
    return elementRowsBuilt(node->name() + u'+' + interfaceItem->text(0) + u'+' + item->text(0), false, key);
}

// Brings the table up to date for the current item, whichever object sent the signal. It does
// nothing until a builder has filled the table.
void SLeftScenarioPropertyWidget::refreshTreeView()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!m_tableFilled || !item)
        return;
    // Device items are known by their place under "Nodes" as well, since a
    // device's name need not contain the word.
    if ((item->text(0).contains(QLatin1String("Node")) && itemNumber(item) != -1) || isNodeItem(item)) {
        // Outside playback a device's table has no counter rows, so there is nothing to rewrite.
        S3DVisualizerScenario *current = scenario();
        if (!current || current->nodes().isEmpty() || !playbackSet(current))
            return;
        const int number = itemNumber(item);
        SNode3D *node = number < current->nodes().size() ? current->nodes().at(number) : nullptr;
        // The table may have been emptied since it was filled; cells cannot be set in rows that
        // are gone.
        if (!node || m_table->rowCount() < 2)
            return;
        // Replacing just these two rows leaves the switch boxes below them untouched.
        setTextRow(0, tr("Packet Received"), QString::number(uint(node->packetsReceived())), true);
        setTextRow(1, tr("Packet Dropped"), QString::number(uint(node->packetsDropped())), true);
        return;
    }
    // For the object on display this normally ends in refreshObjectRows(), while other items are
    // built again from the start.
    newTreeItemSelected(item);
}

void SLeftScenarioPropertyWidget::refreshQueueProperties(SQueue *queue)
{
    // Calls for queues other than the one on display are ignored; a shown queue that has been
    // deleted reads as null and matches none.
    if (!m_queueShown || !queue || m_shownQueue != queue)
        return;
    const QString values[4] = {QString::number(queue->occupancy()), QString::number(queue->packetsAdded()),
                               QString::number(queue->packetsRemoved()), QString::number(queue->packetsDropped())};
    for (int i = 0; i < 4; ++i)
        if (m_queueCells[i] && cellStillShown(m_queueCells[i]))
            m_queueCells[i]->setText(values[i]);
}

// Returns early if the object or its scenario is gone. A watched object also keeps both its
// listening state and its signal connections, since the watch entry still needs the updates.
void SLeftScenarioPropertyWidget::stopShowingObject()
{
    SDLevel *level = m_lastObject.data();
    S3DVisualizerScenario *owner = m_lastObjectScenario.data();
    if (!level || !owner || owner->findWatchEntry(level))
        return;
    disconnect(level, &SDLevel::objectValueChanged, this, &SLeftScenarioPropertyWidget::refreshTreeView);
    disconnect(level, &SDLevel::objectExecuteResultChanged, this, &SLeftScenarioPropertyWidget::refreshTreeView);
    // The reference stays until another object is shown, so leaving one
    // non-object item for another comes here again: the simulator was told
    // to stop once already.
    if (!level->isListening())
        return;
    // Cleared even when there is no handler to send the stop command, so showing the object again
    // subscribes anew.
    level->setListening(false);
    SEventProcessor *processor = owner->eventProcessor();
    if (SDynamicAPIEventHandler *handler = processor ? processor->dynamicApiHandler() : nullptr)
        handler->sendStopListenCommand(level->path());
}

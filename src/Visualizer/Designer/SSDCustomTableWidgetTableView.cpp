/*
 * Shows the current scenario's components as a sortable table and keeps its selection in step with
 * the canvas. The model stores a row count and property names, and turns a row into a component on
 * request by walking the kinds in the order they were added; cells are read through Qt's
 * meta-object system. The view works with proxy rows and maps them to source rows before asking
 * the model for a component. Row counts move only in refresh(), so after the scenario changes they
 * lag until it runs. Menu, double click and deletion start from the selected rows.
 */
#include "Visualizer/Designer/SSDCustomTableWidgetTableView.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaProperty>
#include <QSet>
#include <QSortFilterProxyModel>

#include <algorithm>
#include <vector>

// ---- the model ------------------------------------------------------------------------------

SSDCustomTableWidgetTableModel::SSDCustomTableWidgetTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

S3DVisualizerScenario *SSDCustomTableWidgetTableModel::scenario()
{
    // Asked for on each call and not kept, so a change of the current scenario is picked up at the
    // next lookup. Without an application the result is null, which callers have to test.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void SSDCustomTableWidgetTableModel::addComponentType(SComponentKind type)
{
    // The order of adding fixes the row numbering, because rows run through the kinds one after
    // another. A kind held twice would list its components twice.
    if (!m_types.contains(type))
        m_types.append(type);
}

void SSDCustomTableWidgetTableModel::addColumn(const QString &title, const QByteArray &propertyName)
{
    if (m_titles.contains(title))
        return;
    const int column = int(m_titles.size());
    beginInsertColumns(QModelIndex(), column, column);
    m_titles.append(title);
    m_propertyNames.append(propertyName);
    // Each cached entry holds one index per column. Entries built before this column are too short
    // for it, and propertyIndex() would read past their end.
    m_indexCache.clear();
    endInsertColumns();
}

int SSDCustomTableWidgetTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows. At the top level this is the count of the
    // last refresh(), which may differ from what the scenario holds now.
    return parent.isValid() ? 0 : m_rowCount;
}

int SSDCustomTableWidgetTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant SSDCustomTableWidgetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_titles.size())
        return m_titles.at(section);
    return {};
}

int SSDCustomTableWidgetTableModel::propertyIndex(const QMetaObject *meta, int column) const
{
    // Keyed by the meta-object's address, so components of one class share an entry and the lookup
    // by name is done for the whole row of columns at once.
    for (const PropertyIndices &entry : m_indexCache)
        if (entry.meta == meta)
            return entry.indices.at(column);
    PropertyIndices entry;
    entry.meta = meta;
    entry.indices.reserve(m_propertyNames.size());
    // A null name marks a column without a property: it gets -1 like an unpublished property does,
    // and data() leaves the cell empty.
    for (const QByteArray &name : m_propertyNames)
        entry.indices.append(name.isNull() ? -1 : meta->indexOfProperty(name.constData()));
    m_indexCache.append(entry);
    return entry.indices.at(column);
}

QVariant SSDCustomTableWidgetTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= m_propertyNames.size())
        return {};
    // Null when the scenario has shrunk since the last refresh(); such a row shows empty cells.
    SAbstractComponent *component = componentAt(index.row());
    if (!component)
        return {};
    const QMetaObject *meta = component->metaObject();
    const int property = propertyIndex(meta, index.column());
    if (property < 0)
        return {};
    // The value keeps the property's own type. The sorting proxy therefore compares numbers as
    // numbers, placing 9 before 10, which text would not.
    return meta->property(property).read(component);
}

SAbstractComponent *SSDCustomTableWidgetTableModel::componentAt(int row) const
{
    S3DVisualizerScenario *current = scenario();
    if (row < 0 || !current)
        return nullptr;
    for (SComponentKind type : m_types) {
        const QList<SAbstractComponent *> &list = current->componentsOfType(type);
        if (row < list.size())
            return list.at(row);
        // Makes the row relative to the next kind's list. With 3 components of the first kind and
        // 4 of the second, row 5 becomes 2 and picks the third component of the second kind.
        row -= int(list.size());
    }
    return nullptr;
}

void SSDCustomTableWidgetTableModel::refresh()
{
    int count = 0;
    if (S3DVisualizerScenario *current = scenario())
        for (SComponentKind type : std::as_const(m_types))
            count += int(current->componentsOfType(type).size());
    // Only the length is compared, so rows are added or taken at the end wherever the real change
    // was. Going from 10 to 12 inserts rows 10 to 11; going from 12 to 9 removes rows 9 to 11.
    // m_rowCount must change between the begin and end calls, as Qt's model contract demands.
    if (count > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, count - 1);
        m_rowCount = count;
        endInsertRows();
    } else if (count < m_rowCount) {
        beginRemoveRows(QModelIndex(), count, m_rowCount - 1);
        m_rowCount = count;
        endRemoveRows();
    }
    // The rows that stayed may now stand for other components, so the whole table is announced as
    // changed. An empty table has no valid corner indexes to announce.
    if (count > 0 && !m_titles.isEmpty())
        emit dataChanged(index(0, 0), index(count - 1, int(m_titles.size()) - 1));
}

bool SSDCustomTableWidgetTableModel::isDeletable() const
{
    // The first kind added decides for the whole table. A table without kinds is not deletable
    // either.
    return !m_types.isEmpty() && m_types.first() != SComponentKind::Interface;
}

// ---- the table ------------------------------------------------------------------------------

SSDCustomTableWidgetTableView::SSDCustomTableWidgetTableView(QWidget *parent)
    : QTableView(parent)
{
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setStretchLastSection(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);

    m_model = new SSDCustomTableWidgetTableModel(this);
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // The view sees only the proxy, so its indexes and selection are in proxy rows and need
    // mapping before they reach m_model.
    setModel(m_proxy);

    m_selectAllAction = new QAction(tr("Select All"), this);
    m_selectAllAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SSDCustomTableWidgetTableView::slotColumnClicked);
    connect(m_selectAllAction, &QAction::triggered, this, &SSDCustomTableWidgetTableView::slotSelectAllRows);
    // Has to come after setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connectSelectionHandler();
    connect(this, &QAbstractItemView::doubleClicked, this, &SSDCustomTableWidgetTableView::slotItemDoubleClicked);
    setFocusPolicy(Qt::ClickFocus);
}

SSDCustomTableWidgetTableView::~SSDCustomTableWidgetTableView() = default;

void SSDCustomTableWidgetTableView::connectSelectionHandler()
{
    // The handle is kept so that syncSelectionFromScene() can cut this one connection and leave
    // the view's own ones working. Calling this again without disconnecting first would report
    // each selection change twice.
    m_selectionConnection = connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                                    &SSDCustomTableWidgetTableView::slotItemSelected);
}

void SSDCustomTableWidgetTableView::addComponentType(SComponentKind type)
{
    m_model->addComponentType(type);
}

void SSDCustomTableWidgetTableView::addColumn(const QString &title, const QByteArray &propertyName)
{
    m_model->addColumn(title, propertyName);
}

SAbstractComponent *SSDCustomTableWidgetTableView::componentAtRow(int proxyRow) const
{
    // A row outside the proxy gives an invalid index, which maps to an invalid source index and
    // ends as null.
    const QModelIndex source = m_proxy->mapToSource(m_proxy->index(proxyRow, 0));
    return source.isValid() ? m_model->componentAt(source.row()) : nullptr;
}

QList<int> SSDCustomTableWidgetTableView::selectedSourceRows() const
{
    // Walking the ranges once keeps a selection of thousands of rows linear;
    // asking the selection model row by row tests every range per row.
    QList<int> rows;
    const int proxyRows = m_proxy->rowCount();
    std::vector<bool> seen(size_t(std::max(proxyRows, 0)), false);
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection) {
        // Rows are selected whole, so a range that covers a row starts at column 0. Ranges
        // starting further right are not counted as selected rows.
        if (range.left() > 0)
            continue;
        for (int row = range.top(); row <= range.bottom() && row < proxyRows; ++row) {
            // Overlapping ranges must not yield a row twice: ranges 2 to 5 and 4 to 6 give 2, 3,
            // 4, 5, 6.
            if (row < 0 || seen[size_t(row)])
                continue;
            seen[size_t(row)] = true;
            const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
            if (source.isValid())
                rows.append(source.row());
        }
    }
    return rows;
}

void SSDCustomTableWidgetTableView::syncSelectionFromScene()
{
    // The canvas is not told about a selection that came from it.
    disconnect(m_selectionConnection);
    QItemSelectionModel *selection = selectionModel();
    selection->clearSelection();
    S3DVisualizerScenario *scenario = SSDCustomTableWidgetTableModel::scenario();
    QList<SAbstractComponent *> selected;
    if (scenario)
        scenario->selectedComponents(selected);
    // The list is filled only when there is a scenario, so inside this branch the scenario pointer
    // is not null.
    if (!selected.isEmpty()) {
        const QSet<SAbstractComponent *> wanted(selected.cbegin(), selected.cend());
        // The rows in the order the model walks them, as componentAt does.
        QList<int> proxyRows;
        const int rowCount = m_model->rowCount();
        int row = 0;
        for (SComponentKind type : m_model->componentTypes()) {
            const QList<SAbstractComponent *> &list = scenario->componentsOfType(type);
            // Bounded by the model's row count as well, because the scenario may have gained
            // components since the last refresh() and those have no row yet.
            for (qsizetype i = 0; i < list.size() && row < rowCount; ++i, ++row)
                if (wanted.contains(list.at(i))) {
                    const QModelIndex shown = m_proxy->mapFromSource(m_model->index(row, 0));
                    if (shown.isValid())
                        proxyRows.append(shown.row());
                }
            if (row >= rowCount)
                break;
        }
        // Neighbouring rows go in as one range: the selection model tests
        // every range whenever it is asked about a row.
        std::sort(proxyRows.begin(), proxyRows.end());
        QItemSelection rows;
        const int lastColumn = m_proxy->columnCount() - 1;
        for (qsizetype i = 0; i < proxyRows.size();) {
            qsizetype j = i;
            // Extends the run while the next row is adjacent. Sorted rows 2, 3, 4, 7 become the
            // ranges 2 to 4 and 7 to 7.
            while (j + 1 < proxyRows.size() && proxyRows.at(j + 1) <= proxyRows.at(j) + 1)
                ++j;
            rows.append(QItemSelectionRange(m_proxy->index(proxyRows.at(i), 0),
                                            m_proxy->index(proxyRows.at(j), lastColumn)));
            i = j + 1;
        }
        if (!rows.isEmpty())
            selection->select(rows, QItemSelectionModel::Select);
    }
    // Reconnected only after the new selection is in place, otherwise the canvas would be told of
    // it.
    connectSelectionHandler();
}

void SSDCustomTableWidgetTableView::slotItemSelected()
{
    S3DVisualizerScenario *scenario = SSDCustomTableWidgetTableModel::scenario();
    if (!scenario)
        return;
    QList<SAbstractComponent *> components;
    // Passes on the whole selection, not the difference. An empty selection is passed too, as an
    // empty list.
    for (int row : selectedSourceRows())
        if (SAbstractComponent *component = m_model->componentAt(row))
            components.append(component);
    scenario->selectComponents(components);
}

void SSDCustomTableWidgetTableView::slotColumnClicked(int column)
{
    // Once sorting is on, the header sorts and flips the order by itself.
    if (isSortingEnabled())
        return;
    // Enabling sorting makes Qt sort at once by whatever the header's indicator says; the next
    // call replaces that with the clicked column, ascending.
    setSortingEnabled(true);
    sortByColumn(column, Qt::AscendingOrder);
}

void SSDCustomTableWidgetTableView::slotSelectAllRows()
{
    const int rows = m_proxy->rowCount();
    const int columns = m_proxy->columnCount();
    if (rows <= 0 || columns <= 0)
        return;
    // One range over the whole table, so the selection model reports a single change instead of
    // one per row.
    selectionModel()->select(QItemSelection(m_proxy->index(0, 0), m_proxy->index(rows - 1, columns - 1)),
                             QItemSelectionModel::Select);
}

void SSDCustomTableWidgetTableView::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must be exactly Ctrl; a combination such as Ctrl+Shift+L goes to the base
    // class.
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_L) {
        slotSelectAllRows();
        // Whoever holds the table may act on the key too.
        if (QWidget *parent = parentWidget())
            QCoreApplication::sendEvent(parent, event);
        // Delivered above, up the chain as far as it went: not once more.
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SSDCustomTableWidgetTableView::resizeEvent(QResizeEvent *event)
{
    const int columns = m_model->columnCount();
    if (columns > 0)
        for (int column = 0; column + 1 < columns; ++column)
            setColumnWidth(column, width() / columns);
    QTableView::resizeEvent(event);
}

// ---- context menu, property dialogs and deletion ----------------------------------------------

void SSDCustomTableWidgetTableView::collectSelectedComponents()
{
    // Later steps use this snapshot. A row whose component is gone is kept as a null entry, which
    // createContextMenu() takes into account.
    m_collected.clear();
    for (int row : selectedSourceRows())
        m_collected.append(m_model->componentAt(row));
}

QList<SAbstractComponent *> SSDCustomTableWidgetTableView::collectedComponents() const
{
    QList<SAbstractComponent *> out;
    for (const QPointer<SAbstractComponent> &component : m_collected)
        out.append(component.data());
    return out;
}

QMenu *SSDCustomTableWidgetTableView::createContextMenu()
{
    collectSelectedComponents();
    if (m_collected.isEmpty()) {
        // With nothing selected the menu offers just Select All, and an empty table gets no menu.
        if (m_model->rowCount() == 0)
            return nullptr;
        auto *menu = new QMenu(this);
        menu->addAction(m_selectAllAction);
        return menu;
    }
    SAbstractComponent *first = m_collected.first().data();
    if (!first)
        return nullptr;

    auto *menu = new QMenu(this);
    QAction *properties = menu->addAction(tr("Properties"), this, &SSDCustomTableWidgetTableView::slotShowPropertyDialog);
    const QString key = first->propertyType();
    // One dialog serves the whole selection, so Properties stays enabled only if the entries share
    // one property type, ignoring letter case. A null entry disables it too.
    for (const QPointer<SAbstractComponent> &component : std::as_const(m_collected))
        if (!component || component->propertyType().compare(key, Qt::CaseInsensitive) != 0) {
            properties->setEnabled(false);
            break;
        }
    // The hidden point-to-point subnet carries every point-to-point link:
    // removing it alone would take the links' network away.
    auto *subnet = qobject_cast<SSubnet3D *>(first);
    const bool hiddenSubnetAlone = m_collected.size() == 1 && subnet && subnet->isDefaultSubnet();
    if (m_model->isDeletable() && !hiddenSubnetAlone)
        menu->addAction(tr("Delete"), this, &SSDCustomTableWidgetTableView::slotDeleteSelectedItems);
    menu->addAction(m_selectAllAction);
    return menu;
}

void SSDCustomTableWidgetTableView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    if (!menu)
        return;
    // Blocks until the menu closes, so a chosen action has been triggered before the menu is
    // deleted. The Select All action belongs to the view and outlives the menu.
    menu->exec(event->globalPos());
    delete menu;
}

void SSDCustomTableWidgetTableView::slotItemDoubleClicked()
{
    // Gathers the whole selection, so a double click with several rows selected opens the dialog
    // for them together.
    collectSelectedComponents();
    slotShowPropertyDialog();
}

void SSDCustomTableWidgetTableView::slotShowPropertyDialog()
{
    QList<SAbstractComponent *> components;
    for (const QPointer<SAbstractComponent> &component : std::as_const(m_collected))
        if (component)
            components.append(component.data());
    // Emptied before the modal dialog runs, so collectedComponents() returns nothing from then on.
    // The local list holds just the components that still exist.
    m_collected.clear();
    SPropertyDialogRegistry *registry = SPropertyDialogRegistry::instance();
    SSDPropertyDialog *dialog = nullptr;
    if (components.size() == 1)
        dialog = registry->getPropertyDialogForComponent(components.first());
    else if (components.size() > 1)
        dialog = registry->getPropertyDialogForComponents(components);
    if (dialog)
        dialog->exec();
}

namespace {

// Everything a hierarchy holds, nested hierarchies' content included: their
// removal takes it all along.
void collectInside(S3DVisualizerScenario *scenario, SHierarchy *hierarchy, QSet<SAbstractComponent *> &inside)
{
    QList<SAbstractComponent *> direct;
    scenario->componentsInHierarchy(hierarchy, direct);
    for (SAbstractComponent *component : std::as_const(direct)) {
        // Skipping what is already in the set avoids repeated work and ends the recursion even if
        // hierarchies were to contain each other.
        if (component == hierarchy || inside.contains(component))
            continue;
        inside.insert(component);
        if (auto *nested = qobject_cast<SHierarchy *>(component))
            collectInside(scenario, nested, inside);
    }
}

} // namespace

void SSDCustomTableWidgetTableView::slotDeleteSelectedItems()
{
    S3DVisualizerScenario *scenario = SSDCustomTableWidgetTableModel::scenario();
    if (!scenario)
        return;
    QList<SAbstractComponent *> chosen;
    for (int row : selectedSourceRows())
        if (SAbstractComponent *component = m_model->componentAt(row))
            chosen.append(component);

    // If a hierarchy and a device inside it are both selected, only the hierarchy is removed by
    // name; the device goes with it.
    QSet<SAbstractComponent *> inside;
    for (SAbstractComponent *component : std::as_const(chosen))
        if (auto *hierarchy = qobject_cast<SHierarchy *>(component))
            collectInside(scenario, hierarchy, inside);

    // Guarded: removing one element can take later ones along (a device its
    // links, a hierarchy its content).
    QList<QPointer<SAbstractComponent>> doomed;
    for (SAbstractComponent *component : std::as_const(chosen))
        if (!inside.contains(component))
            doomed.append(component);
    for (const QPointer<SAbstractComponent> &component : std::as_const(doomed)) {
        if (!component)
            continue;
        // The menu withholds Delete only when the default subnet is selected alone. In a larger
        // selection it is passed over here and the rest is removed.
        auto *subnet = qobject_cast<SSubnet3D *>(component.data());
        if (component->type() == SComponentKind::WirelessSubnet && subnet && subnet->isDefaultSubnet())
            continue;
        scenario->removeComponent(component.data());
    }
    // The selected row numbers may now stand for other components, so the selection is dropped.
    // The row count itself is corrected by a later refresh.
    selectionModel()->clearSelection();
    // The nearest enclosing tab widget is found by climbing the parents, as the table may sit
    // several widgets below it.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *tabs = qobject_cast<SSDCustomTabWidgetTableView *>(w)) {
            tabs->scheduleRefresh();
            break;
        }
}

// ---- the progress bar -----------------------------------------------------------------------

SSDCustomTableViewProgressBar::SSDCustomTableViewProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
}

void SSDCustomTableViewProgressBar::slotUpdateProgress(int value)
{
    setValue(value);
    // Paints at once. A mere update request would wait for the event loop, which does not run
    // while a rebuild keeps the thread busy.
    repaint();
}

void SSDCustomTableViewProgressBar::slotProcessFinish()
{
    hide();
}

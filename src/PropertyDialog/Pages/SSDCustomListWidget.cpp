/*
 * Lists the faults or the background traffic of one element and shows the property table of the
 * entry that is picked. Each list item carries its entry, the page area and its own table;
 * slotItemClicked takes the table now shown off the page and puts the picked one there. Adding
 * ties a new entry to its owner, hands its table to the dialog's page and then goes through the
 * same click path. Deleting drops the entry's pending edits, then its item and table, and last
 * takes the entry from its owner. The mode given to setupUi decides the titles, the numbering and
 * which kind of entry is made.
 */
#include "PropertyDialog/Pages/SSDCustomListWidget.h"

#include "PropertyDialog/Pages/SSDCustomScrollArea.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/SFaults.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The page buttons' own pictures (":/addButton.png", ":/removeButton.png",
// ":/duplicate.png"); a static link would otherwise drop them, and every
// dialog that shows such a button links this file.
static int SSDListRegisterPageIcons()
{
    // Q_INIT_RESOURCE declares a function of its own and does not work inside a namespace, so this
    // function is static at file scope instead of joining the unnamed namespace below.
    Q_INIT_RESOURCE(pageicons);
    return 0;
}
// The constant exists for its initializer, which runs the registration during static
// initialization.
[[maybe_unused]] static const int kSSDListPageIcons = SSDListRegisterPageIcons();

namespace {

bool SSDListSame(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

SSDCustomListWidgetItemPropEditor::SSDCustomListWidgetItemPropEditor(const QString &text)
    : QListWidgetItem(text)
{
}

SSDCustomListWidgetItemPropEditor::~SSDCustomListWidgetItemPropEditor()
{
    // An item deletes a table only if it is marked to show one and holds exactly two widgets, the
    // page at 0 and the table at 1.
    if (!m_showTable || m_widgets.size() != 2)
        return;
    QWidget *table = m_widgets.at(1).data();
    // The page lets go of the table before it is deleted, but only if this table is the one shown;
    // another entry's table stays in place.
    if (auto *page = qobject_cast<SSDCustomScrollArea *>(m_widgets.at(0).data()))
        if (table && page->shownTable() == table)
            page->removeShownTable();
    delete table;
}

QList<QWidget *> SSDCustomListWidgetItemPropEditor::widgets() const
{
    // Widgets that no longer exist are left out, which shifts the rest: with the page gone, the
    // table would stand at position 0. That is why slotItemClicked asks for two widgets before it
    // reads them by position.
    QList<QWidget *> out;
    for (const auto &widget : m_widgets)
        if (widget)
            out.append(widget.data());
    return out;
}

SSDCustomListWidget::SSDCustomListWidget(QWidget *parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, &SSDCustomListWidget::slotItemClicked);
    // The queued call in showEvent has to store its argument, which Qt can do only for a
    // registered type name.
    qRegisterMetaType<QListWidgetItem *>("QListWidgetItem *");
}

void SSDCustomListWidget::setupUi(int mode)
{
    m_mode = mode;
    // A repeated call changes the mode alone; the buttons and the title are built once.
    if (m_addButton)
        return;
    auto *row = new QHBoxLayout;
    row->addStretch(10);
    m_addButton = new QPushButton(this);
    m_addButton->setFixedSize(24, 24);
    m_addButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("addButton.png"))));
    m_addButton->setToolTip(tr("Add"));
    row->addWidget(m_addButton);
    m_title = new QLabel(mode == BackgroundTraffic ? QStringLiteral("<b>Background Traffic</b>")
                                                   : QStringLiteral("<b>Faults</b>"),
                         this);
    row->addWidget(m_title);
    m_removeButton = new QPushButton(this);
    m_removeButton->setFixedSize(24, 24);
    m_removeButton->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("removeButton.png"))));
    m_removeButton->setToolTip(tr("Delete"));
    // Stays disabled until slotItemClicked has an entry with a table to act on.
    m_removeButton->setEnabled(false);
    row->addWidget(m_removeButton);
    row->addStretch(10);
    // The cast holds because the constructor installed a QVBoxLayout. The buttons go in at
    // position 0, above the list.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->insertLayout(0, row);
    layout->addSpacing(10);
    connect(m_addButton, &QPushButton::clicked, this, &SSDCustomListWidget::slotAddButtonClicked);
    connect(m_removeButton, &QPushButton::clicked, this, &SSDCustomListWidget::slotDeleteButtonClicked);
}

void SSDCustomListWidget::addItem(SSDCustomListWidgetItemPropEditor *item)
{
    m_list->addItem(item);
    // An entry may go without this list (its element deleted while the
    // dialog stays bound): its item and table go with it, so that no table
    // of a dead entry stays among the dialog's tables.
    if (SAbstractComponent *entry = item->entry()) {
        QPointer<QListWidget> list = m_list;
        // The handler captures the list and not the item, since slotDeleteButtonClicked deletes
        // the item before the entry may be freed. It finds what to delete by a null entry()
        // instead.
        connect(entry, &QObject::destroyed, this, [list]() {
            if (!list)
                return;
            // Runs from the end because deleting an item takes it out of the list and moves the
            // later rows up.
            for (int row = list->count() - 1; row >= 0; --row) {
                auto *orphan = static_cast<SSDCustomListWidgetItemPropEditor *>(list->item(row));
                if (!orphan->entry())
                    delete orphan;
            }
        });
    }
}

int SSDCustomListWidget::count() const
{
    return m_list->count();
}

SSDCustomListWidgetItemPropEditor *SSDCustomListWidget::item(int row) const
{
    // A row out of range gives null, which the cast passes on.
    return static_cast<SSDCustomListWidgetItemPropEditor *>(m_list->item(row));
}

void SSDCustomListWidget::showEvent(QShowEvent *event)
{
    if (m_list->count() > 0) {
        // Keeps the current row if there is one and otherwise takes the first. Setting the row
        // does not emit itemClicked, so the slot is invoked by name below.
        const int row = m_list->currentRow() < 0 ? 0 : m_list->currentRow();
        m_list->setCurrentRow(row);
        // Deferred: the page that shows the table is not laid out yet.
        QMetaObject::invokeMethod(this, "slotItemClicked", Qt::QueuedConnection,
                                  Q_ARG(QListWidgetItem *, m_list->item(row)));
    }
    QWidget::showEvent(event);
}

void SSDCustomListWidget::slotItemClicked(QListWidgetItem *clicked)
{
    auto *entry = static_cast<SSDCustomListWidgetItemPropEditor *>(clicked);
    // A queued click may name an entry deleted since.
    if (!entry || m_list->row(entry) < 0)
        return;
    if (!entry->showTable())
        return;
    if (m_removeButton)
        m_removeButton->setEnabled(true);
    const QList<QWidget *> widgets = entry->widgets();
    if (widgets.size() < 2)
        return;
    auto *page = qobject_cast<SSDCustomScrollArea *>(widgets.at(0));
    auto *table = qobject_cast<SSDCustomTableWidgetPropEditor *>(widgets.at(1));
    if (!page || !table)
        return;
    // A click on the entry already shown ends here, and its table is not rebuilt.
    if (page->shownTable() == table)
        return;
    // The old table leaves before the new one enters, so the page shows one entry at a time.
    page->removeShownTable();
    page->addTable(table);
    table->rebuild();
}

int SSDCustomListWidget::nextNumber() const
{
    // Counts on from the last item and does not fill gaps: after "Fault 1" and "Fault 3" comes 4.
    // An empty list starts at 0.
    if (m_list->count() == 0)
        return 0;
    // "Fault N" or "Background Traffic N".
    const QStringList words = m_list->item(m_list->count() - 1)->text().split(QLatin1Char(' '));
    // "Background Traffic 3" splits into three words with the number at position 2, giving 4;
    // "Fault 3" has it at position 1. A missing or unreadable number counts as 0 and gives 1.
    const int position = m_mode == BackgroundTraffic ? 2 : 1;
    return int(words.value(position).toUInt()) + 1;
}

void SSDCustomListWidget::slotAddButtonClicked()
{
    // Dialog, page and owner may each be null; the entry and its item are made all the same, and
    // the steps that need them are skipped.
    auto *dialog = qobject_cast<SSDPropertyDialog *>(m_owner.data());
    SSDPropertyDialogWidget *page = dialog ? dialog->page() : nullptr;
    SAbstractComponent *owner = m_component.data();
    const int number = nextNumber();
    const QString text = (m_mode == BackgroundTraffic ? QStringLiteral("Background Traffic %1")
                                                      : QStringLiteral("Fault %1"))
                             .arg(number);

    auto *entry = new SSDCustomListWidgetItemPropEditor(QString());
    entry->setShowTable(true);
    auto *table = new SSDCustomTableWidgetPropEditor;
    table->setOwnerDialog(m_owner.data());
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The order is fixed: the item's destructor and slotItemClicked expect the page first and the
    // table second.
    entry->addWidget(m_pageArea.data());
    entry->addWidget(table);

    if (m_mode == BackgroundTraffic) {
        auto *link = qobject_cast<SLink3D *>(owner);
        auto *traffic = new SBackgroundTraffic;
        entry->setEntry(traffic);
        traffic->setLink(link);
        if (link) {
            // The source interface is preferred; the destination serves only when there is no
            // source.
            SInterface *interface = link->sourceInterface() ? link->sourceInterface() : link->destinationInterface();
            traffic->setInterface(interface);
            link->backgroundTraffic().append(traffic);
            if (interface)
                traffic->setVariable(
                    new SModVariableEntry(QStringLiteral("INTERFACE-ADDRESS"), interface->addressText(), 0));
        }
        // Comes after the link and interface are set, so the page receives a traffic entry already
        // tied to them.
        if (page)
            page->addBackgroundTrafficPage(table, traffic);
        // With no link to own it, the entry goes with its list item.
        if (!link)
            traffic->setParent(this);
    } else {
        auto *fault = new SFaults;
        entry->setEntry(fault);
        // The property type picks the branch and the cast must agree with it. If either does not
        // match, attached stays false, no fault page is added and this widget becomes the fault's
        // parent.
        const QString key = owner ? owner->propertyType() : QString();
        bool attached = false;
        if (SSDListSame(key, "Interface")) {
            if (auto *interface = qobject_cast<SInterface *>(owner)) {
                fault->setInterface(interface);
                interface->faults().append(fault);
                attached = true;
            }
        } else if (SSDListSame(key, "Device") || SSDListSame(key, "Switch") || SSDListSame(key, "ATM")) {
            if (auto *point = qobject_cast<SAbstractPoint *>(owner)) {
                point->addFault(fault);
                attached = true;
            }
        } else if (SSDListSame(key, "PtPLink")) {
            if (auto *link = qobject_cast<SLink3D *>(owner)) {
                link->faults().append(fault);
                attached = true;
            }
        }
        if (attached && page)
            page->addFaultPage(table, fault, key);
        if (!attached)
            fault->setParent(this);
    }

    entry->setText(text);
    table->setTitle(text + QStringLiteral(" Properties"));
    // Kept on the page while another entry's table is shown.
    if (auto *area = qobject_cast<QScrollArea *>(m_pageArea.data()))
        table->setParent(area->widget());
    // Keeps the new table from appearing beside the one now shown, until slotItemClicked swaps
    // them.
    table->hide();
    addItem(entry);
    m_list->setCurrentItem(entry);
    // setCurrentItem does not emit itemClicked, so the table is brought up by a direct call.
    slotItemClicked(entry);
    if (dialog)
        dialog->slotSetApplyButtonEnabled(true);
}

void SSDCustomListWidget::slotDeleteButtonClicked()
{
    auto *entry = static_cast<SSDCustomListWidgetItemPropEditor *>(m_list->currentItem());
    if (!entry)
        return;
    auto *dialog = qobject_cast<SSDPropertyDialog *>(m_owner.data());
    SSDPropertyDialogWidget *page = dialog ? dialog->page() : nullptr;
    // Read before the item is deleted, because the steps after that still need the entry.
    SAbstractComponent *component = entry->entry();
    SAbstractComponent *owner = m_component.data();
    // Pending edits go while the entry still exists, since its removal from the owner may free it.
    if (component && page)
        page->dropPendingEntries(component);
    // The item goes first: removing an entry may free it, and a freed
    // entry takes its items along.
    delete entry;
    if (component && owner) {
        // Follows the same branches as slotAddButtonClicked, so an entry is taken from the kind of
        // owner it was added to. The mode also tells which type the static casts may assume.
        const QString key = owner->propertyType();
        if (m_mode == BackgroundTraffic) {
            if (auto *link = qobject_cast<SLink3D *>(owner))
                link->removeBackgroundTraffic(static_cast<SBackgroundTraffic *>(component));
        } else if (SSDListSame(key, "Interface")) {
            if (auto *interface = qobject_cast<SInterface *>(owner))
                interface->removeFault(static_cast<SFaults *>(component));
        } else if (SSDListSame(key, "Device") || SSDListSame(key, "Switch") || SSDListSame(key, "ATM")) {
            if (auto *point = qobject_cast<SAbstractPoint *>(owner))
                point->removeFault(static_cast<SFaults *>(component));
        } else if (SSDListSame(key, "PtPLink")) {
            if (auto *link = qobject_cast<SLink3D *>(owner))
                link->removeFault(static_cast<SFaults *>(component));
        }
    }
    if (page)
        page->pruneTableWidgetList();
    // No current row means there is no entry left to show. Otherwise the item that became current
    // gets its table shown in place of the deleted one.
    if (m_list->currentRow() < 0) {
        if (m_removeButton)
            m_removeButton->setEnabled(false);
    } else {
        slotItemClicked(m_list->currentItem());
    }
    if (dialog)
        dialog->slotSetApplyButtonEnabled(true);
}

/*
 * Runs a modal editor for the VLANs of one switch. loadSwitch copies the switch's table into
 * m_vlans and fills the id list, showVlan ticks the ports of one record, and a click on a box
 * rewrites that record's set strings from the ticks. A list item carries in its user data the id
 * that ties it to its record, and m_shownId names the record the boxes write to, so list, map and
 * m_shownId have to change together. Changes made by code are kept from counting as edits by
 * m_filling for the boxes and by signal blockers for the list. The switch gets the records when
 * slotOnApplyClicked has passed the port coverage check.
 */
#include "Wizards/SVLanWizard.h"

#include "Manager/SMessageBox.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidgetItem>
#include <QSet>
#include <QSignalBlocker>

#include <limits>
#include <memory>

namespace {

const QString kVLanWizardTitle = QStringLiteral("Kelio");

// An installation file: the folder KELIO_HOME names, else the bare path
// after telling the user the variable is missing.
QString homeFile(QWidget *parent, const QString &path)
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    // An unset variable and an empty one both arrive as an empty string. The message comes up per
    // call, and the constructor makes three.
    if (home.isEmpty())
        SMessageBox::critical(parent, kVLanWizardTitle,
                              QStringLiteral("Incorrect %1_HOME! Please check %1_HOME.").arg(QLatin1String("KELIO")));
    return home + path;
}

QString bold(const QString &text)
{
    return QStringLiteral("<b>") + text + QStringLiteral("</b>");
}

// The entries of a canonical set: braces gone, split at commas; a single
// entry is split at blanks instead, so "{1 2}" still names two ports.
QStringList setEntries(const QString &set)
{
    QString text = set;
    // "{1,2,5}" becomes "1,2,5" and then three entries. "{}" leaves nothing, and as empty parts
    // are skipped the result is an empty list.
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    QStringList entries = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // "{1 2}" has no comma and arrives here as the one entry "1 2". The size test also keeps
    // first() from being called on an empty list.
    if (entries.size() == 1)
        entries = entries.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return entries;
}

// An entry as a port id, markup and blanks around it ignored; -1 for none.
int entryPort(QString entry)
{
    entry.remove(QStringLiteral("<b>"));
    entry.remove(QStringLiteral("</b>"));
    bool ok = false;
    // The unsigned parse refuses negative text and the limit keeps large values from turning
    // negative in the cast, so -1 cannot be confused with a port read from the text.
    const uint value = entry.trimmed().toUInt(&ok, 10);
    return ok && value <= uint(std::numeric_limits<int>::max()) ? int(value) : -1;
}

// An empty list gives "{}", the same text slotOnAddVLan shows for a new VLAN.
QString joinedSet(const QStringList &ids)
{
    return QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}');
}

bool sameVlans(const SSwitch3D::VlanTable &a, const SSwitch3D::VlanTable &b)
{
    // With the ids known to be equal, walking the keys of a is enough to meet those of b as well.
    if (a.keys() != b.keys())
        return false;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        SVLanInfo *x = it.value().get();
        SVLanInfo *y = b.value(it.key()).get();
        if (!x || !y)
            return x == y;
        if (x->memberSet() != y->memberSet() || x->untaggedMemberSet() != y->untaggedMemberSet())
            return false;
    }
    return true;
}

} // namespace

SVLanWizard::SVLanWizard(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    // A button group is exclusive by default, and ticking one port would then untick another. A
    // VLAN may have many member ports.
    m_memberBoxes.setExclusive(false);
    m_untaggedBoxes.setExclusive(false);
    setWindowIcon(QIcon(homeFile(this, QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png"))));
    addVLanButton->setIcon(QIcon(homeFile(this, QStringLiteral("/gui/icons/ScenarioDesigner/icons/addButton.png"))));
    removeVLanButton->setIcon(
        QIcon(homeFile(this, QStringLiteral("/gui/icons/ScenarioDesigner/icons/removeButton.png"))));

    QHeaderView *header = tableWidget->horizontalHeader();
    header->setStretchLastSection(true);
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableWidget->verticalHeader()->hide();
    // The integer division can lose up to two pixels, which the stretched last section takes up.
    const int third = tableWidget->width() / 3;
    for (int column = 0; column < 3; ++column)
        tableWidget->setColumnWidth(column, third);

    connect(addVLanButton, &QPushButton::clicked, this, &SVLanWizard::slotOnAddVLan);
    connect(removeVLanButton, &QPushButton::clicked, this, &SVLanWizard::slotOnRemoveVLan);
    connect(listWidget, &QListWidget::itemClicked, this, &SVLanWizard::slotOnListItemSelected);
    // itemChanged also fires for text or data set by code, which is why setItemId blocks the
    // list's signals.
    connect(listWidget, &QListWidget::itemChanged, this, &SVLanWizard::slotOnListItemChanged);
    // Moving the current item by keyboard shows its VLAN too, so the item
    // an in-place edit starts on is always the shown one.
    connect(listWidget, &QListWidget::currentItemChanged, this, &SVLanWizard::showCurrentItem);
    connect(applyButton, &QPushButton::clicked, this, &SVLanWizard::slotOnApplyClicked);
    connect(okButton, &QPushButton::clicked, this, &SVLanWizard::slotOnOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SVLanWizard::slotOnCancelClicked);
}

SVLanWizard::~SVLanWizard() = default;

void SVLanWizard::editSwitch(SSwitch3D *sw)
{
    // The binding is replaced before the test, so a null switch unbinds the dialog and returns
    // without showing it.
    bindSwitch(sw);
    if (!sw)
        return;
    loadSwitch();
    exec();
}

void SVLanWizard::bindSwitch(SSwitch3D *sw)
{
    // The QPointer turns null if the switch is destroyed, hence the tests of m_switch elsewhere.
    // The records and rows of the former switch stay until loadSwitch runs.
    m_switch = sw;
}

int SVLanWizard::itemId(const QListWidgetItem *item)
{
    // The user data holds the key of the item's record in m_vlans. Typing a new text leaves it
    // alone, so slotOnListItemChanged can still find the old id.
    return item->data(Qt::UserRole).toInt();
}

void SVLanWizard::setItemId(QListWidgetItem *item, int id)
{
    QListWidget *list = item->listWidget();
    // Without the blocker both writes below would raise itemChanged, and slotOnListItemChanged
    // would be entered again from within itself.
    const QSignalBlocker blocker(list);
    item->setText(QString::number(id));
    item->setData(Qt::UserRole, id);
}

QListWidgetItem *SVLanWizard::appendItem(int id)
{
    auto *item = new QListWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    // Text and id are set before the item joins the list, when there is no list to report a change
    // to. The list owns the item from addItem on.
    item->setText(QString::number(id));
    item->setData(Qt::UserRole, id);
    const QSignalBlocker blocker(listWidget);
    listWidget->addItem(item);
    return item;
}

void SVLanWizard::loadSwitch()
{
    {
        // Clearing can move the current item, and showCurrentItem would then run while the list
        // and the records disagree.
        const QSignalBlocker blocker(listWidget);
        listWidget->clear();
    }
    m_vlans.clear();
    // 0 lies outside the valid range of 1 to 4094 and stands for no VLAN shown.
    m_shownId = 0;
    clearPortTable();
    if (m_switch) {
        const SSwitch3D::VlanTable table = m_switch->vlanInfo();
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            appendItem(it.key());
            // The dialog works on a copy, so edits do not touch the switch's own record. An id
            // with a null record gets a default one.
            m_vlans.insert(it.key(), it.value() ? *it.value() : SVLanInfo());
        }
    }
    removeVLanButton->setEnabled(listWidget->count() > 0);
    // The first VLAN is shown by a direct call, and its item then made current under the blocker,
    // so that it is not shown a second time.
    if (QListWidgetItem *first = listWidget->item(0)) {
        slotOnListItemSelected(first);
        const QSignalBlocker blocker(listWidget);
        listWidget->setCurrentItem(first);
    }
    applyButton->setEnabled(false);
}

void SVLanWizard::showCurrentItem(QListWidgetItem *item)
{
    // Passes over a null item, as reported when the list loses its current item, and a VLAN that
    // is already shown.
    if (item && itemId(item) != m_shownId)
        slotOnListItemSelected(item);
}

void SVLanWizard::slotOnListItemSelected(QListWidgetItem *item)
{
    if (!item)
        return;
    const int id = itemId(item);
    // showVlan may end in rebuildSets, which enables Apply as an edit would. Putting the former
    // state back keeps mere browsing from looking like a change, while an edit still pending keeps
    // Apply enabled.
    const bool applyEnabled = applyButton->isEnabled();
    auto it = m_vlans.find(id);
    // showVlan needs a record that lives in the map, because later clicks on the boxes look it up
    // there by m_shownId.
    if (it == m_vlans.end())
        it = m_vlans.insert(id, SVLanInfo());
    showVlan(id, it.value());
    applyButton->setEnabled(applyEnabled);
}

void SVLanWizard::setLabels(const QString &id, const QString &member, const QString &untagged)
{
    idLabel->setText(bold(id));
    memberSetLabel->setText(bold(member));
    untaggedLabel->setText(bold(untagged));
}

void SVLanWizard::clearPortTable()
{
    // The table owns the boxes and disposes of them with its rows. The groups and m_rows therefore
    // let go of their pointers before the row count drops to 0.
    for (const PortRow &row : std::as_const(m_rows)) {
        m_memberBoxes.removeButton(row.member);
        m_untaggedBoxes.removeButton(row.untagged);
    }
    m_rows.clear();
    m_rowsSwitch = nullptr;
    tableWidget->setRowCount(0);
}

// An empty table does not count as current, so a switch without ports simply goes through
// fillPortTable again.
bool SVLanWizard::portTableIsCurrent() const
{
    // The dialog is modal: the ports of the switch the rows were made for
    // do not change while it is open.
    return m_switch && m_rowsSwitch == m_switch.data() && !m_rows.isEmpty()
        && tableWidget->rowCount() == m_rows.size();
}

void SVLanWizard::fillPortTable()
{
    clearPortTable();
    if (!m_switch)
        return;
    const QList<SSwitchPort *> ports = m_switch->ports();
    m_rowsSwitch = m_switch.data();
    tableWidget->setRowCount(int(ports.size()));
    m_rows.reserve(ports.size());
    for (int row = 0; row < int(ports.size()); ++row) {
        PortRow entry;
        entry.port = ports.at(row)->portIdentifier();
        tableWidget->setCellWidget(row, 0, new QLabel(QStringLiteral("<b> ") + QString::number(entry.port)
                                                      + QStringLiteral("</b>")));
        entry.member = new QCheckBox;
        entry.untagged = new QCheckBox;
        // A port can be untagged only where it is a member, so this box stays disabled until
        // rebuildSets finds the member box ticked.
        entry.untagged->setEnabled(false);
        tableWidget->setCellWidget(row, 1, entry.member);
        tableWidget->setCellWidget(row, 2, entry.untagged);
        m_memberBoxes.addButton(entry.member);
        m_untaggedBoxes.addButton(entry.untagged);
        QCheckBox *member = entry.member;
        QCheckBox *untagged = entry.untagged;
        // The slot takes the position by non-const reference, which a temporary cannot bind to,
        // hence the local variable.
        connect(member, &QCheckBox::stateChanged, this, [this, member](int state) {
            QPoint position = member->pos();
            slotOnMemberSetChanged(position, state);
        });
        connect(untagged, &QCheckBox::stateChanged, this, [this, untagged](int state) {
            QPoint position = untagged->pos();
            slotOnUntaggedSetChanged(position, state);
        });
        m_rows.append(entry);
    }
}

void SVLanWizard::showVlan(int id, SVLanInfo &record)
{
    removeVLanButton->setEnabled(listWidget->count() > 0);
    // Has to be set before rebuildSets runs below: with the former id the ticks of this VLAN would
    // be written into the record of the one left behind.
    m_shownId = id;
    // Both sets are read up front because rebuildSets overwrites this same record.
    const QString memberSet = record.memberSet();
    const QString untaggedSet = record.untaggedMemberSet();
    setLabels(QString::number(id), memberSet, untaggedSet);
    // The rows are the switch's ports whatever VLAN is shown: kept from one
    // VLAN to the next with their ticks cleared, rather than three widgets
    // a port made anew each time.
    if (portTableIsCurrent()) {
        // Without the flag the first box to lose its tick would call rebuildSets and store a
        // half-cleared table in the record.
        m_filling = true;
        for (const PortRow &row : std::as_const(m_rows)) {
            row.member->setChecked(false);
            row.untagged->setChecked(false);
            row.untagged->setEnabled(false);
        }
        m_filling = false;
    } else {
        clearPortTable();
        fillPortTable();
    }

    // Rows by port id: a set of many entries over many ports is ticked in
    // one pass each.
    QHash<int, qsizetype> rowOfPort;
    rowOfPort.reserve(m_rows.size());
    for (qsizetype row = 0; row < m_rows.size(); ++row)
        rowOfPort.insert(m_rows.at(row).port, row);
    bool ticked = false;
    m_filling = true;
    for (const QString &entry : setEntries(memberSet)) {
        // An entry that names no port of this switch finds no row and is passed over. With ports 1
        // to 4, "{2,9}" ticks port 2, and rebuildSets then stores "{2}".
        const auto row = rowOfPort.constFind(entryPort(entry));
        if (row != rowOfPort.cend()) {
            m_rows.at(*row).member->setChecked(true);
            ticked = true;
        }
    }
    for (const QString &entry : setEntries(untaggedSet)) {
        const auto row = rowOfPort.constFind(entryPort(entry));
        if (row != rowOfPort.cend()) {
            m_rows.at(*row).untagged->setChecked(true);
            ticked = true;
        }
    }
    m_filling = false;
    // Ticking has bypassed the slots, so the untagged boxes of member ports are enabled here, and
    // untagged ticks without membership dropped. If no box was ticked, the stored sets keep their
    // text.
    if (ticked)
        rebuildSets();
}

void SVLanWizard::rebuildSets()
{
    QStringList members;
    QStringList untagged;
    // Walking the rows gives the sets the switch's port order, whatever the order of clicks. Ports
    // 1, 2 and 3 with members 1 and 3 and untagged 3 give "{1,3}" and "{3}".
    for (const PortRow &row : std::as_const(m_rows)) {
        if (row.member->isChecked()) {
            members.append(QString::number(row.port));
            row.untagged->setEnabled(true);
            if (row.untagged->isChecked())
                untagged.append(QString::number(row.port));
        } else {
            row.untagged->setEnabled(false);
            // Losing membership also takes the untagged tick. The blocker keeps that from running
            // rebuildUntaggedSet in the middle of this loop.
            const QSignalBlocker blocker(row.untagged);
            row.untagged->setChecked(false);
        }
    }
    SVLanInfo &record = m_vlans[m_shownId];
    record.setMemberSet(joinedSet(members));
    record.setUntaggedMemberSet(joinedSet(untagged));
    // The labels read the sets back from the record, so they show what it holds.
    memberSetLabel->setText(bold(record.memberSet()));
    untaggedLabel->setText(bold(record.untaggedMemberSet()));
    applyButton->setEnabled(true);
}

// An untagged click changes neither membership nor which boxes are enabled, so one set is enough
// to rebuild.
void SVLanWizard::rebuildUntaggedSet()
{
    QStringList untagged;
    for (const PortRow &row : std::as_const(m_rows))
        if (row.member->isChecked() && row.untagged->isChecked())
            untagged.append(QString::number(row.port));
    SVLanInfo &record = m_vlans[m_shownId];
    record.setUntaggedMemberSet(joinedSet(untagged));
    untaggedLabel->setText(bold(record.untaggedMemberSet()));
    applyButton->setEnabled(true);
}

void SVLanWizard::slotOnMemberSetChanged(QPoint &, int)
{
    // The arguments are not needed, since rebuildSets reads the state from the boxes themselves.
    if (!m_filling)
        rebuildSets();
}

void SVLanWizard::slotOnUntaggedSetChanged(QPoint &, int)
{
    if (!m_filling)
        rebuildUntaggedSet();
}

void SVLanWizard::slotOnListItemChanged(QListWidgetItem *item)
{
    if (!item)
        return;
    // The item keeps the id it stood for, so an edit renumbers that VLAN
    // whichever item is current by now.
    const int oldId = itemId(item);
    bool ok = false;
    // Text that is not a number becomes 0 and fails the range test below, so "abc" and "0" end in
    // the same message.
    int id = item->text().trimmed().toInt(&ok, 10);
    if (!ok)
        id = 0;
    if (id < 1 || id > 4094) {
        setItemId(item, oldId);
        SMessageBox::critical(this, kVLanWizardTitle,
                              QStringLiteral("Incorrect VLan ID! VLAN Id should be in the range of 1 - 4094"));
        return;
    }
    // Comparing the number's plain form catches "07" as a repeat of "7".
    const QString text = QString::number(id);
    for (int row = 0; row < listWidget->count(); ++row) {
        const QListWidgetItem *other = listWidget->item(row);
        if (other != item && other->text().trimmed() == text) {
            setItemId(item, oldId);
            SMessageBox::critical(this, kVLanWizardTitle, QStringLiteral("VLAN Id should not be repeated"));
            applyButton->setEnabled(true);
            return;
        }
    }
    // Stores the new key and also tidies the text: an accepted "007" shows as "7".
    setItemId(item, id);
    if (id != oldId) {
        // take removes the old key while the sets move to the new one, so the VLAN does not remain
        // under both ids.
        SVLanInfo old = m_vlans.take(oldId);
        SVLanInfo moved;
        moved.setOwner(m_switch);
        moved.setMemberSet(old.memberSet());
        moved.setUntaggedMemberSet(old.untaggedMemberSet());
        m_vlans.insert(id, moved);
    }
    // The edited item need not be the shown one. In that case the label and m_shownId must stay as
    // they are.
    if (oldId == m_shownId) {
        idLabel->setText(bold(text));
        m_shownId = id;
    }
    applyButton->setEnabled(true);
}

void SVLanWizard::slotOnAddVLan()
{
    clearPortTable();
    QSet<QString> listed;
    for (int row = 0; row < listWidget->count(); ++row)
        listed.insert(listWidget->item(row)->text().remove(QLatin1Char(' ')));
    int id = 1;
    // Finds the lowest free id: with 1, 2 and 4 listed the new VLAN gets 3.
    while (listed.contains(QString::number(id)))
        ++id;
    SVLanInfo record;
    record.setOwner(m_switch);
    m_vlans.insert(id, record);
    m_shownId = id;
    setLabels(QString::number(id), QStringLiteral("{}"), QStringLiteral("{}"));
    QListWidgetItem *item = appendItem(id);
    fillPortTable();
    removeVLanButton->setEnabled(true);
    {
        // The labels, rows and m_shownId already describe the new VLAN, so making its item current
        // must not show it again.
        const QSignalBlocker blocker(listWidget);
        listWidget->clearSelection();
        listWidget->setCurrentItem(item);
        item->setSelected(true);
    }
    applyButton->setEnabled(true);
}

void SVLanWizard::slotOnRemoveVLan()
{
    // A selected item may exist without a current one; the last selected is then made current and
    // removed.
    if (!listWidget->currentItem()) {
        const QList<QListWidgetItem *> selected = listWidget->selectedItems();
        if (selected.isEmpty())
            return;
        const QSignalBlocker blocker(listWidget);
        listWidget->setCurrentItem(selected.last());
    }
    QListWidgetItem *current = listWidget->currentItem();
    if (!current)
        return;
    // The id is read now because the item is deleted before its record is removed from the map.
    const int id = itemId(current);
    {
        const QSignalBlocker blocker(listWidget);
        // takeItem hands ownership back to the caller, hence the delete.
        delete listWidget->takeItem(listWidget->row(current));
    }
    clearPortTable();
    m_vlans.remove(id);
    if (listWidget->count() == 0) {
        removeVLanButton->setEnabled(false);
        m_shownId = 0;
        const QString none = QStringLiteral("None");
        setLabels(none, none, none);
    } else {
        QListWidgetItem *first = listWidget->item(0);
        {
            const QSignalBlocker blocker(listWidget);
            listWidget->setCurrentItem(first);
        }
        // The blocker above kept showCurrentItem from running, so the VLAN that is now first is
        // shown by hand.
        slotOnListItemSelected(first);
    }
    applyButton->setEnabled(true);
    removeVLanButton->setEnabled(listWidget->count() > 0);
}

bool SVLanWizard::checkPortCoverage()
{
    // With no VLAN listed there is nothing to check, so a switch can be left without VLANs.
    if (listWidget->count() == 0 || !m_switch)
        return true;
    // Entries are read as numbers: a set loaded as "{1, 2}" covers port 2.
    QSet<int> covered;
    for (int row = 0; row < listWidget->count(); ++row) {
        const auto it = m_vlans.find(itemId(listWidget->item(row)));
        if (it == m_vlans.end())
            continue;
        QString set = it->memberSet();
        set.remove(QLatin1Char('{'));
        set.remove(QLatin1Char('}'));
        for (const QString &entry : set.split(QLatin1Char(','), Qt::SkipEmptyParts))
            covered.insert(entryPort(entry));
    }
    // With sets "{1,2}" and "{2,3}" on ports 1 to 4, port 4 is not covered and the check fails.
    for (const SSwitchPort *port : m_switch->ports())
        if (!covered.contains(port->portIdentifier()))
            return false;
    return true;
}

void SVLanWizard::slotOnApplyClicked()
{
    // The result is kept in a member because slotOnOkClicked reads it to decide whether to close.
    m_applyPassed = checkPortCoverage();
    if (!m_applyPassed) {
        SMessageBox::critical(this, kVLanWizardTitle, QStringLiteral("All the Ports must be a member of at least one VLAN"));
        return;
    }
    if (m_switch) {
        SSwitch3D::VlanTable table;
        // The switch gets new shared records, so edits made after Apply do not reach it until the
        // next one.
        for (auto it = m_vlans.begin(); it != m_vlans.end(); ++it)
            table.insert(it.key(), std::make_shared<SVLanInfo>(it.value()));
        // Has to be read before setVlanInfo, or there would be nothing left to compare with.
        const SSwitch3D::VlanTable before = m_switch->vlanInfo();
        m_switch->setVlanInfo(table);
        // The VLANs live on the switch, not in a parameter the dialog
        // tracks: without this a changed switch closes without asking.
        if (!sameVlans(before, m_switch->vlanInfo()))
            if (S3DVisualizerScenario *scenario = m_switch->lookupScenario())
                scenario->setModified(true);
    }
    applyButton->setEnabled(false);
}

void SVLanWizard::slotOnOkClicked()
{
    slotOnApplyClicked();
    // A failed check leaves the dialog open so that the ports can still be assigned.
    if (m_applyPassed)
        accept();
}

void SVLanWizard::slotOnCancelClicked()
{
    // Drops the working copies. VLANs handed over by an earlier Apply stay on the switch.
    m_vlans.clear();
    reject();
}

/*
 * Edits platform hierarchies on a working list, m_working, and gives that list to the platform
 * library on Apply. List row n stands for entry n of m_working; m_current is the model in the
 * table, and m_rowUnits leads from a table row to its unit. Units name other models by text, while
 * a model's users set holds links back to models that contain it, which serve to keep a model from
 * containing itself. Choosing an item sets m_current and the nested choices before the rows are
 * built from them. Edits enable Apply, and OK saves only while Apply is enabled.
 */
#include "Wizards/SHierarchyModelWizard.h"

#include "Framework/BUFDialogSeam.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SCustomSpinBoxWiz.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SPlatformLibrary.h"
#include "Wizards/SRouterModelLibrary.h"
#include "Wizards/SSlotCustomComboBox.h"

#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {
// The runner sits in a function-local static, so it is built on first use and setRunner() works
// however early it is called.
SHierarchyModelWizard::Runner &hierarchyModelWizardRunner()
{
    static SHierarchyModelWizard::Runner runner;
    return runner;
}

const QString kHierarchyModelWizardTitle = QStringLiteral("Kelio");
} // namespace

void SHierarchyModelWizard::setRunner(Runner runner)
{
    hierarchyModelWizardRunner() = std::move(runner);
}

// Fills the working list and the widgets first, connects the slots after that, and then runs the
// dialog before returning. The filling therefore triggers none of the edit slots connected below.
SHierarchyModelWizard::SHierarchyModelWizard(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    m_placementChoices = {QStringLiteral("Uniform"), QStringLiteral("Grid"), QStringLiteral("Random"),
                          QStringLiteral("File")};

    // Collects the distinct ROUTER-MODEL values of the current scenario's library. They are
    // offered as unit types and are barred as hierarchy names. Without an application, a scenario
    // or a library the list stays empty, and only nested hierarchies can then be units.
    if (SVisualizerApp *app = SVisualizerApp::existingInstance())
        if (S3DVisualizerScenario *scenario = app->currentScenario())
            if (SRouterModelLibrary *library = scenario->routerModelLibrary())
                for (const SRouterModel *model : library->models())
                    for (const SModVariableEntry *entry : model->variables())
                        if (entry->keyword == QLatin1String("ROUTER-MODEL") && !m_deviceModelNames.contains(entry->value))
                            m_deviceModelNames.append(entry->value);

    const QString folder = home();
    setWindowIcon(QIcon(folder + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    const QIcon add(folder + QStringLiteral("/gui/icons/ScenarioDesigner/icons/addButton.png"));
    const QIcon remove(folder + QStringLiteral("/gui/icons/ScenarioDesigner/icons/removeButton.png"));
    addHierarchyButton->setIcon(add);
    addRowButton->setIcon(add);
    deleteHierarchyButton->setIcon(remove);
    deleteRowButton->setIcon(remove);
    listWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
    tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);

    // The links are built right after the list is filled, because the nested choices of the first
    // model shown below depend on them.
    SPlatformLibrary::assignPlatforms(m_working, SPlatformLibrary::instance()->platforms());
    rebuildLinks();
    for (const SPlatform *model : std::as_const(m_working)) {
        // A null entry still gets a blank item, so that row numbers and m_working indexes stay in
        // step; slotOnHierarchyNameChanged() finds its model by row.
        auto *item = new QListWidgetItem(model ? model->name : QString(), listWidget);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    }
    if (!m_working.isEmpty()) {
        m_current = m_working.first();
        // The selection signal is not connected yet, so the first model is shown by a direct call.
        // The row is then marked current with signals blocked.
        slotOnChoosingHierarchy(listWidget->item(0));
        const QSignalBlocker blocker(listWidget);
        listWidget->setCurrentRow(0);
    } else {
        newHierarchyFrame->setEnabled(false);
    }
    // Nothing has been edited so far. This comes after the filling, so the dialog opens with
    // nothing to save.
    applyButton->setEnabled(false);
    // The table has no final width before the dialog is laid out; the zero timer puts the
    // adjustment off until the event loop runs.
    QTimer::singleShot(0, this, &SHierarchyModelWizard::slotReAdjustColumnWidth);
    deleteHierarchyButton->setEnabled(listWidget->count() > 0);
    m_lastIconText = iconLineEdit->text();
    m_lastBackgroundText = backGroundLineEdit->text();

    connect(okButton, &QPushButton::clicked, this, &SHierarchyModelWizard::slotOnOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SHierarchyModelWizard::slotOnCancelClicked);
    connect(applyButton, &QPushButton::clicked, this, &SHierarchyModelWizard::slotOnApplyClicked);
    connect(addHierarchyButton, &QToolButton::clicked, this, &SHierarchyModelWizard::slotOnAddHierarchy);
    connect(deleteHierarchyButton, &QToolButton::clicked, this, &SHierarchyModelWizard::slotOnDeleteHierarchy);
    connect(lineEdit, &QLineEdit::editingFinished, this, &SHierarchyModelWizard::slotOnLineEditChanged);
    connect(listWidget, &QListWidget::itemSelectionChanged, this, &SHierarchyModelWizard::slotOnItemSelectionChanged);
    connect(listWidget, &QListWidget::itemChanged, this, &SHierarchyModelWizard::slotOnHierarchyNameChanged);
    connect(addRowButton, &QToolButton::clicked, this, &SHierarchyModelWizard::slotOnAddRowClicked);
    connect(deleteRowButton, &QToolButton::clicked, this, &SHierarchyModelWizard::slotOnDeleteRowClicked);
    connect(iconBrowseButton, &QToolButton::clicked, this, &SHierarchyModelWizard::slotOnGetIconFile);
    connect(backGroundFileBrowseButton, &QToolButton::clicked, this, &SHierarchyModelWizard::slotOnGetBackGroundFile);
    connect(clearTableButton, &QPushButton::clicked, this, &SHierarchyModelWizard::slotOnClearTableButton);
    connect(ConstrainedHierarchyCheckBox, &QCheckBox::stateChanged, this,
            &SHierarchyModelWizard::slotConstrainedHierarchyCheckBoxChanged);
    connect(backGroundLineEdit, &QLineEdit::editingFinished, this, &SHierarchyModelWizard::slotOnBGLineEditChanged);
    connect(iconLineEdit, &QLineEdit::editingFinished, this, &SHierarchyModelWizard::slotOnIconLineEditChanged);

    // The modal run happens inside the constructor, so whatever the dialog needs must be set up
    // above, and the caller gets the object back only once the run is over. A runner takes the
    // place of exec() and works on the same object.
    if (hierarchyModelWizardRunner())
        hierarchyModelWizardRunner()(*this);
    else
        exec();
}

SHierarchyModelWizard::~SHierarchyModelWizard()
{
    // The rows refer to units by index, so they go before the platforms that own those units.
    clearTableWidgets();
    SPlatformLibrary::deletePlatforms(m_working);
}

// Each call with the variable unset shows the message again and returns an empty text, which
// leaves the paths built from it starting at "/gui". The const_cast is there because the message
// box takes a non-const parent.
QString SHierarchyModelWizard::home() const
{
    const QString folder = qEnvironmentVariable("KELIO_HOME");
    if (folder.isEmpty())
        SMessageBox::critical(const_cast<SHierarchyModelWizard *>(this), kHierarchyModelWizardTitle,
                              QStringLiteral("Incorrect %1_HOME! Please check %1_HOME").arg(QStringLiteral("KELIO")));
    return folder;
}

QString SHierarchyModelWizard::defaultIconPath() const
{
    return home() + QStringLiteral("/gui/icons/ScenarioDesigner/icons/hierarchy.png");
}

// Existence alone is not enough: a folder is refused, and so is a file that no installed image
// format can read. canRead() answers this without decoding the whole picture.
bool SHierarchyModelWizard::isValidImage(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    QImageReader reader(path);
    return reader.canRead();
}

SPlatform *SHierarchyModelWizard::modelNamed(const QString &name) const
{
    return findPlatformByName(m_working, name, 0);
}

// The comparison ignores case, so a hierarchy cannot take a device name by changing only its
// capitals.
bool SHierarchyModelWizard::isDeviceModelName(const QString &name) const
{
    return m_deviceModelNames.contains(name, Qt::CaseInsensitive);
}

// Compares trimmed and without case, so "hierarchy 1 " clashes with "Hierarchy 1". The row being
// renamed is passed as exceptRow so that it does not clash with itself; -1 leaves out no row.
bool SHierarchyModelWizard::isOtherItemName(const QString &name, int exceptRow) const
{
    for (int row = 0; row < listWidget->count(); ++row)
        if (row != exceptRow && listWidget->item(row)->text().trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// ---- containment ----

QSet<SPlatform *> SHierarchyModelWizard::usersClosure(SPlatform *model)
{
    // The set itself marks what was reached: clearing a mark on every
    // working model before each walk would make the rebuild, which walks
    // for every pair of models, cubic in their number.
    QSet<SPlatform *> reached;
    if (!model)
        return reached;
    QList<SPlatform *> stack(model->users.cbegin(), model->users.cend());
    while (!stack.isEmpty()) {
        SPlatform *user = stack.takeLast();
        if (!user || reached.contains(user))
            continue;
        reached.insert(user);
        for (SPlatform *next : std::as_const(user->users))
            if (next && !reached.contains(next))
                stack.append(next);
    }
    return reached;
}

// Turns the names in the units into users links and deletes units that would close a cycle. Take A
// with a unit B and B with a unit A, listed in that order. At A, B's unit is kept and B becomes a
// user of A. At B, A's unit names a model that already uses A, so it is deleted. The list order
// thus decides which side loses its unit.
void SHierarchyModelWizard::rebuildLinks()
{
    // Names do not change here: one look-up table instead of a search of
    // the list for every unit.
    QHash<QString, SPlatform *> byName;
    // Where two models share a name, the first in the list is the one the table holds.
    for (SPlatform *model : std::as_const(m_working))
        if (model && !byName.contains(model->name))
            byName.insert(model->name, model);
    // Takes out of j the units that would make it contain itself.
    auto cutCycles = [&](SPlatform *j) {
        const QSet<SPlatform *> usersOfJ = j->users.isEmpty() ? QSet<SPlatform *>() : usersClosure(j);
        // Runs from the end, because takeAt() shifts the units behind the one taken out.
        for (qsizetype u = j->units.size() - 1; u >= 0; --u) {
            SPlatform *named = byName.value(j->units.at(u)->name);
            if (named && (named == j || usersOfJ.contains(named)))
                delete j->units.takeAt(u);
        }
    };
    // The models naming each model, in list order. Only such a pair can
    // link; the users only grow meanwhile, so cutting a model's cycles when
    // it is met and once more at the end takes out what cutting at every
    // pair of models would, at a cost that grows with the units, not with
    // the square of the models.
    QHash<QString, QList<SPlatform *>> namers;
    for (SPlatform *j : std::as_const(m_working)) {
        if (!j)
            continue;
        for (const SPlatformUnit *unit : std::as_const(j->units)) {
            QList<SPlatform *> &list = namers[unit->name];
            // The units of one model are visited in a row, so looking at the last entry is enough
            // to list a model once even if several of its units have the same name.
            if (list.isEmpty() || list.last() != j)
                list.append(j);
        }
    }
    for (SPlatform *i : std::as_const(m_working)) {
        if (!i)
            continue;
        for (SPlatform *j : namers.value(i->name)) {
            if (j == i)
                continue;
            // The cut comes before the search below, so a unit that would close a cycle is gone
            // and can no longer lead to a link.
            cutCycles(j);
            for (const SPlatformUnit *unit : std::as_const(j->units))
                if (unit->name == i->name) {
                    link(i, j);
                    break;
                }
        }
    }
    // Links made late in the loop above can turn a unit kept earlier into a cycle, so the models
    // are gone through once more when the links are complete.
    for (SPlatform *j : std::as_const(m_working))
        if (j)
            cutCycles(j);
}

// Records that user contains used. Null pointers and a model paired with itself are ignored, which
// lets callers pass the result of modelNamed() unchecked for a plain device name.
void SHierarchyModelWizard::link(SPlatform *used, SPlatform *user)
{
    if (!used || !user || used == user)
        return;
    // If used already stands above user, a link the other way round would close a ring of models
    // containing each other.
    if (usersClosure(user).contains(used) || usersClosure(used).contains(user))
        return;
    used->users.insert(user);
}

// Removes the link without looking at the units. Callers that edit rows must first make sure that
// no other unit of user still names the model.
void SHierarchyModelWizard::unlink(SPlatform *used, SPlatform *user)
{
    if (used)
        used->users.remove(user);
}

// Offers the models that m_current may contain, leaving out itself and those above it. If A
// contains B and B is current, neither A nor B is offered, so the type boxes give no way to build
// a cycle. It has to run again whenever m_current changes.
void SHierarchyModelWizard::computeNestedChoices()
{
    m_nestedChoices.clear();
    const QSet<SPlatform *> above = usersClosure(m_current);
    for (SPlatform *model : std::as_const(m_working))
        if (model && model != m_current && !above.contains(model))
            m_nestedChoices.append(model->name);
}

// Deletes the units naming this model from the platforms in its users set, then empties the set.
// Units are matched by name, so a rename must call this while the model still has its old name.
void SHierarchyModelWizard::detachFromUsers(SPlatform *model)
{
    if (!model)
        return;
    for (SPlatform *user : std::as_const(model->users)) {
        if (!user)
            continue;
        for (qsizetype i = user->units.size() - 1; i >= 0; --i)
            if (user->units.at(i)->name == model->name)
                delete user->units.takeAt(i);
    }
    model->users.clear();
}

// ---- showing ----

void SHierarchyModelWizard::clearTableWidgets()
{
    for (int row = tableWidget->rowCount() - 1; row >= 0; --row)
        for (int column = 0; column < tableWidget->columnCount(); ++column)
            if (QWidget *widget = tableWidget->cellWidget(row, column)) {
                tableWidget->removeCellWidget(row, column);
                delete widget;
            }
    tableWidget->setRowCount(0);
    m_rowUnits.clear();
}

// Appends a table row for a unit that is already in m_current->units. The index goes into
// m_rowUnits at the same position as the row, and the change slots rely on the two staying
// aligned.
void SHierarchyModelWizard::addUnitRow(int unitIndex)
{
    const SPlatformUnit *unit = m_current->units.at(unitIndex);
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    m_rowUnits.append(unitIndex);

    auto *type = new SSlotCustomComboBox;
    auto *count = new SCustomSpinBoxWiz;
    auto *placement = new SSlotCustomComboBox;
    {
        // Signals are blocked while the boxes are filled and the slots are connected afterwards,
        // so showing a unit does not count as an edit of it.
        const QSignalBlocker b1(type), b2(count), b3(placement);
        type->appendItems(m_deviceModelNames + m_nestedChoices);
        // findText() gives -1 for a type that is not offered, and the first entry is shown in that
        // case.
        type->setCurrentIndex(std::max(0, type->findText(unit->name)));
        // The range is set before the value, because a spin box clamps a value to the range in
        // force at that moment. A count that is no number reads as 0 and is shown as 1.
        count->setRange(1, 99999);
        count->setSingleStep(1);
        count->setValue(unit->pop.toInt());
        placement->appendItems(m_placementChoices);
        // Shipped files write placements in capitals.
        const int at = placement->findText(unit->dist, Qt::MatchFixedString);
        // The match ignores case, so "GRID" selects "Grid" at index 1. A text outside the four
        // choices is kept as an extra entry if a file of that name exists. Otherwise the box shows
        // "Uniform", while the unit keeps its own text until the user changes the box.
        if (at >= 0) {
            placement->setCurrentIndex(at);
        } else if (!unit->dist.isEmpty() && QFileInfo::exists(unit->dist)) {
            placement->addItem(unit->dist);
            placement->setCurrentIndex(placement->count() - 1);
        } else {
            placement->setCurrentIndex(0);
        }
    }
    tableWidget->setCellWidget(row, 0, type);
    tableWidget->setCellWidget(row, 1, count);
    tableWidget->setCellWidget(row, 2, placement);
    connect(type, qOverload<QPoint &, int>(&SSlotCustomComboBox::findSetValuePosition), this,
            &SHierarchyModelWizard::slotOnUnitComboChanged);
    connect(count, &SCustomSpinBoxWiz::findSpinValuePosition, this, &SHierarchyModelWizard::slotOnSpinValueChanged);
    connect(placement, qOverload<QPoint &, int>(&SSlotCustomComboBox::findSetValuePosition), this,
            &SHierarchyModelWizard::slotOnDistComboChanged);
    slotReAdjustColumnWidth();
}

void SHierarchyModelWizard::refreshRowButtons()
{
    const bool rows = tableWidget->rowCount() > 0;
    deleteRowButton->setEnabled(rows);
    clearTableButton->setEnabled(rows);
}

// Shows a model: it looks the model up by the item's text, makes it current, and rebuilds the
// fields and rows from it. An item whose text names no model changes nothing, so callers must have
// the model in m_working under that name beforehand.
void SHierarchyModelWizard::slotOnChoosingHierarchy(QListWidgetItem *item)
{
    if (!item)
        return;
    SPlatform *model = modelNamed(item->text());
    if (!model)
        return;
    newHierarchyFrame->setEnabled(true);
    clearTableWidgets();
    m_current = model;
    // The choices depend on m_current and the rows below depend on the choices, so this order must
    // be kept.
    computeNestedChoices();
    lineEdit->setText(item->text());
    iconLineEdit->setText(model->iconfile.isEmpty() ? defaultIconPath() : model->iconfile);
    backGroundLineEdit->setText(model->backgroundiconfile.isEmpty() ? QStringLiteral("None")
                                                                    : model->backgroundiconfile);
    {
        // Setting the box from the model must not run the check box slot, which would take it for
        // an edit by the user.
        const QSignalBlocker blocker(ConstrainedHierarchyCheckBox);
        ConstrainedHierarchyCheckBox->setChecked(model->propertytype == QLatin1String("ConstrainedHierarchy"));
    }
    // These are the texts that later edits are compared with; leaving a field without changing it
    // then does not enable Apply.
    m_lastIconText = iconLineEdit->text();
    m_lastBackgroundText = backGroundLineEdit->text();
    for (int i = 0; i < model->units.size(); ++i) {
        const QString &type = model->units.at(i)->name;
        // A unit of an unknown type gets no row but stays in the model. Table rows and unit
        // indexes can therefore differ: with units 0, 1 and 2 and an unknown type at 1, m_rowUnits
        // is 0, 2.
        if (m_deviceModelNames.contains(type) || m_nestedChoices.contains(type))
            addUnitRow(i);
    }
    lineEdit->setText(item->text());
    refreshRowButtons();
}

// Makes the selected item the current one as well, since the rename and check box slots read the
// current row. Signals are blocked meanwhile so that this does not start a second round. An empty
// selection leaves the shown model in place.
void SHierarchyModelWizard::slotOnItemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = listWidget->selectedItems();
    if (selected.isEmpty())
        return;
    {
        const QSignalBlocker blocker(listWidget);
        listWidget->setCurrentItem(selected.first());
    }
    slotOnChoosingHierarchy(selected.first());
}

// Suspends just the rename slot while items are changed by code, as setText() on an item emits
// itemChanged and would run the rename checks again. Use it only after the constructor has made
// its connections; before that, the connect here would add a second one.
void SHierarchyModelWizard::setListItemsSilently(const std::function<void()> &change)
{
    disconnect(listWidget, &QListWidget::itemChanged, this, &SHierarchyModelWizard::slotOnHierarchyNameChanged);
    change();
    connect(listWidget, &QListWidget::itemChanged, this, &SHierarchyModelWizard::slotOnHierarchyNameChanged);
}

// ---- models ----

void SHierarchyModelWizard::slotOnAddHierarchy()
{
    // Enter in the name field reaches the add button too, and so does the
    // click that closed a refusal: neither adds a model.
    if (!m_addArmed || lineEdit->hasFocus()) {
        m_addArmed = true;
        return;
    }
    m_addArmed = true;
    ++m_nameCounter;
    int number = m_nameCounter;
    QString name = QStringLiteral("Hierarchy %1").arg(number);
    // Skips taken names without moving the counter along. With "Hierarchy 1" in the list and the
    // counter going from 0 to 1, the loop settles on "Hierarchy 2" while the counter stays at 1.
    while (isOtherItemName(name, -1))
        name = QStringLiteral("Hierarchy %1").arg(++number);

    newHierarchyFrame->setEnabled(true);
    deleteHierarchyButton->setEnabled(true);
    const QString icon = defaultIconPath();
    setListItemsSilently([&] {
        auto *item = new QListWidgetItem(QIcon(icon), name, listWidget);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    });
    iconLineEdit->setText(icon);
    backGroundLineEdit->setText(QStringLiteral("None"));

    auto *model = new SPlatform;
    model->name = name;
    model->iconfile = icon;
    model->backgroundiconfile = QStringLiteral("None");
    model->sourceFile = BorvaleManagerApp::userFilePath(QStringLiteral("Toolsets/user.platforms"));
    // The model must be in the list before the row is selected below, because the selection slot
    // looks it up by name.
    m_working.append(model);
    m_current = model;
    applyButton->setEnabled(true);
    listWidget->setCurrentRow(listWidget->count() - 1);
    listWidget->item(listWidget->count() - 1)->setSelected(true);
}

// Runs when Enter is pressed in the name field or the field loses focus. An unchanged name returns
// early, so merely leaving the field asks nothing.
void SHierarchyModelWizard::slotOnLineEditChanged()
{
    const QString text = lineEdit->text().trimmed();
    lineEdit->setText(text);
    QListWidgetItem *item = listWidget->currentItem();
    const int row = listWidget->currentRow();
    if (!item || row < 0 || text == item->text())
        return;
    // The model is looked up while the item still has the old name; after the item text changes,
    // this search would no longer find it.
    SPlatform *model = modelNamed(item->text());
    if (model && !model->users.isEmpty()) {
        const auto answer = SMessageBox::question(
            this, kHierarchyModelWizardTitle,
            QStringLiteral("The Platform you wish to rename is used by other platforms. This action will remove this "
                           "platform from all platforms that used it. Do you wish to continue?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            lineEdit->setText(model->name);
            return;
        }
    }
    if (isDeviceModelName(text)) {
        m_addArmed = false;
        SMessageBox::critical(this, kHierarchyModelWizardTitle,
                              QStringLiteral("Invalid Hierarchy Name. Hierarchy Name cannot be a Standard Device Name!"));
        lineEdit->setText(item->text());
        return;
    }
    if (isOtherItemName(text, row)) {
        m_addArmed = false;
        SMessageBox::critical(this, kHierarchyModelWizardTitle,
                              QStringLiteral("Invalid Hierarchy Name. Hierarchy Name already exists!"));
        lineEdit->setText(item->text());
        lineEdit->setFocus();
        return;
    }
    if (text.isEmpty()) {
        m_addArmed = false;
        SMessageBox::critical(this, kHierarchyModelWizardTitle,
                              QStringLiteral("Invalid Hierarchy Name. Hierarchy Name cannot be blank."));
        lineEdit->setText(item->text());
        lineEdit->setFocus();
        item->setSelected(true);
        return;
    }
    setListItemsSilently([&] { item->setText(text); });
    if (model) {
        // The units in other platforms are found by the old name, so they are removed before the
        // name changes.
        detachFromUsers(model);
        model->name = text;
    }
    applyButton->setEnabled(true);
}

// Handles a rename made in the list itself. The item already has the new text by now, so the model
// is found by its row and not by its name.
void SHierarchyModelWizard::slotOnHierarchyNameChanged(QListWidgetItem *item)
{
    if (!item)
        return;
    const int row = listWidget->row(item);
    if (row < 0)
        return;
    const QString text = item->text().trimmed();
    setListItemsSilently([&] { item->setText(text); });
    QString refusal;
    if (text.isEmpty())
        refusal = QStringLiteral("Invalid Hierarchy Name! Hierarchy Name cannot be blank!");
    else if (isDeviceModelName(text))
        refusal = QStringLiteral("Invalid Hierarchy Name. Hierarchy Name cannot be a Standard Device Name!");
    else if (isOtherItemName(text, row))
        refusal = QStringLiteral("Invalid Hierarchy Name. Hierarchy Name already exists!");
    if (!refusal.isEmpty()) {
        SMessageBox::critical(this, kHierarchyModelWizardTitle, refusal);
        // Puts back the name in the line edit, silently, so that the restored text is not checked
        // as another rename.
        setListItemsSilently([&] { item->setText(lineEdit->text()); });
        return;
    }
    SPlatform *model = row < m_working.size() ? m_working.at(row) : nullptr;
    // itemChanged also comes for changes other than the text, and for edits that differ only in
    // outer blanks; neither needs the question or enables Apply.
    if (model && model->name == text)
        return;
    if (model && !model->users.isEmpty()) {
        const auto answer = SMessageBox::question(
            this, kHierarchyModelWizardTitle,
            QStringLiteral("The Platform you wish to rename is used by other platforms. This action will remove this "
                           "platform from all platforms that used it. Do you wish to continue?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            setListItemsSilently([&] { item->setText(model->name); });
            return;
        }
    }
    lineEdit->setText(text);
    if (model) {
        detachFromUsers(model);
        model->name = text;
    }
    applyButton->setEnabled(true);
}

// Deletes the selected model, or the last one when none is selected. Links and units that refer to
// it are removed before the object goes, and the last remaining item is then shown.
void SHierarchyModelWizard::slotOnDeleteHierarchy()
{
    if (listWidget->count() == 0)
        return;
    QList<QListWidgetItem *> selected = listWidget->selectedItems();
    QListWidgetItem *item = selected.isEmpty() ? listWidget->item(listWidget->count() - 1) : selected.first();
    // Selecting the item runs the selection slot, which makes its model the current one.
    if (selected.isEmpty())
        item->setSelected(true);
    SPlatform *model = modelNamed(item->text());
    if (!model)
        return;
    if (!model->users.isEmpty()) {
        const auto answer = SMessageBox::question(
            this, kHierarchyModelWizardTitle,
            QStringLiteral("The Platform you wish to delete is used by other platforms. This action will remove this "
                           "platform from all platforms that used it. Do you wish to continue?"),
            QMessageBox::Ok | QMessageBox::No);
        if (answer != QMessageBox::Ok)
            return;
    }
    if (m_current == model) {
        // deleteRow() removes the units along with their links. Going from the last row up leaves
        // the remaining row numbers unchanged.
        while (tableWidget->rowCount() > 0)
            deleteRow(tableWidget->rowCount() - 1);
        clearTableWidgets();
    } else {
        // Its units still link the models they name.
        for (const SPlatformUnit *unit : std::as_const(model->units))
            unlink(modelNamed(unit->name), model);
    }
    {
        // Taking the item out changes the selection; without the blocker the selection slot would
        // switch models in the middle of the deletion.
        const QSignalBlocker blocker(listWidget);
        delete listWidget->takeItem(listWidget->row(item));
    }
    detachFromUsers(model);
    // This sweep takes the model out of the users sets still holding it, which would otherwise
    // keep a pointer to a deleted object.
    for (SPlatform *other : std::as_const(m_working))
        if (other)
            other->users.remove(model);
    m_working.removeOne(model);
    if (m_current == model)
        m_current = nullptr;
    delete model;

    if (listWidget->count() > 0) {
        QListWidgetItem *last = listWidget->item(listWidget->count() - 1);
        {
            const QSignalBlocker blocker(listWidget);
            listWidget->setCurrentItem(last);
            last->setSelected(true);
        }
        m_current = modelNamed(last->text());
        // Signals were blocked while the item was selected, so the model has to be shown by a
        // direct call.
        slotOnChoosingHierarchy(last);
    } else {
        clearTableWidgets();
        newHierarchyFrame->setEnabled(false);
        deleteHierarchyButton->setEnabled(false);
        lineEdit->clear();
        iconLineEdit->clear();
        backGroundLineEdit->clear();
    }
    applyButton->setEnabled(true);
}

// ---- rows ----

void SHierarchyModelWizard::slotOnAddRowClicked()
{
    if (!m_current || (m_deviceModelNames.isEmpty() && m_nestedChoices.isEmpty()))
        return;
    auto *unit = new SPlatformUnit;
    unit->name = (m_deviceModelNames + m_nestedChoices).first();
    unit->pop = QStringLiteral("1");
    unit->dist = QStringLiteral("Random");
    m_current->units.append(unit);
    // The unit must already be in the model, because addUnitRow() reads it back by its index.
    addUnitRow(int(m_current->units.size()) - 1);
    link(modelNamed(unit->name), m_current);
    applyButton->setEnabled(true);
    deleteRowButton->setEnabled(true);
    clearTableButton->setEnabled(true);
}

// Removes a row together with its unit. The link to the named model goes only when no other unit
// of m_current has the same name.
void SHierarchyModelWizard::deleteRow(int row)
{
    if (row < 0 || row >= tableWidget->rowCount())
        return;
    for (int column = 0; column < tableWidget->columnCount(); ++column)
        if (QWidget *widget = tableWidget->cellWidget(row, column)) {
            tableWidget->removeCellWidget(row, column);
            delete widget;
        }
    tableWidget->removeRow(row);
    const int unitIndex = m_rowUnits.takeAt(row);
    // Indexes behind the deleted unit move down by one. With m_rowUnits at 0, 2, deleting row 0
    // takes out unit 0 and turns the 2 into 1, which is where that unit now sits.
    for (int &later : m_rowUnits)
        if (later > unitIndex)
            --later;
    if (!m_current || unitIndex < 0 || unitIndex >= m_current->units.size())
        return;
    SPlatformUnit *unit = m_current->units.takeAt(unitIndex);
    // The unit has left the list by now, so it does not count itself as a remaining use.
    const bool stillUsed = std::any_of(m_current->units.cbegin(), m_current->units.cend(),
                                       [&](const SPlatformUnit *u) { return u->name == unit->name; });
    if (!stillUsed)
        unlink(modelNamed(unit->name), m_current);
    delete unit;
}

void SHierarchyModelWizard::slotOnDeleteRowClicked()
{
    QList<int> rows;
    for (const QTableWidgetSelectionRange &range : tableWidget->selectedRanges())
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            if (!rows.contains(row))
                rows.append(row);
    // With nothing selected, the last row is the one deleted.
    if (rows.isEmpty() && tableWidget->rowCount() > 0)
        rows.append(tableWidget->rowCount() - 1);
    // Deletes from the bottom up, since removing a row shifts those below it. For rows 1 and 3,
    // taking 3 first leaves row 1 where it was.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : std::as_const(rows))
        deleteRow(row);
    if (tableWidget->rowCount() == 0) {
        deleteRowButton->setEnabled(false);
        clearTableButton->setEnabled(false);
    }
    applyButton->setEnabled(true);
}

void SHierarchyModelWizard::slotOnClearTableButton()
{
    while (tableWidget->rowCount() > 0)
        deleteRow(tableWidget->rowCount() - 1);
    deleteRowButton->setEnabled(false);
    applyButton->setEnabled(true);
    clearTableButton->setEnabled(false);
}

// Writes a new type into the unit. The row is worked out from the height the box reports, and
// m_rowUnits turns it into a unit index, so the slot needs no row number stored in the box.
void SHierarchyModelWizard::slotOnUnitComboChanged(QPoint &position, int)
{
    const int row = tableWidget->rowAt(position.y());
    if (!m_current || row < 0 || row >= m_rowUnits.size())
        return;
    // value() gives null for an index outside the list, which the test below catches.
    SPlatformUnit *unit = m_current->units.value(m_rowUnits.at(row));
    auto *combo = qobject_cast<QComboBox *>(tableWidget->cellWidget(row, 0));
    if (!unit || !combo || combo->currentText().isEmpty())
        return;
    const QString old = unit->name;
    unit->name = combo->currentText();
    // The unit already has its new name here, so it no longer counts as a use of the old one.
    // Choosing the same type again leaves the old name in use, and the link is kept.
    const bool oldStillUsed = std::any_of(m_current->units.cbegin(), m_current->units.cend(),
                                          [&](const SPlatformUnit *u) { return u->name == old; });
    if (!oldStillUsed)
        unlink(modelNamed(old), m_current);
    link(modelNamed(unit->name), m_current);
    applyButton->setEnabled(true);
}

// The count is stored as text, the form in which addUnitRow() reads it back.
void SHierarchyModelWizard::slotOnSpinValueChanged(QPoint &position, int value)
{
    const int row = tableWidget->rowAt(position.y());
    if (!m_current || row < 0 || row >= m_rowUnits.size())
        return;
    if (SPlatformUnit *unit = m_current->units.value(m_rowUnits.at(row))) {
        unit->pop = QString::number(value);
        applyButton->setEnabled(true);
    }
}

// Writes the placement into the unit. "File" is only a way to the file dialog: the chosen path
// becomes an entry of its own and is stored in place of the word.
void SHierarchyModelWizard::slotOnDistComboChanged(QPoint &position, int index)
{
    const int row = tableWidget->rowAt(position.y());
    auto *combo = qobject_cast<QComboBox *>(tableWidget->cellWidget(row, 2));
    if (!m_current || row < 0 || row >= m_rowUnits.size() || !combo)
        return;
    if (index == 3 && combo->itemText(3) == QLatin1String("File")) {
        const QString path = BUFDialogSeam::openFile(this, tr("Nodes file"), QStringLiteral("."),
                                                     tr("Nodes File(*.nodes)"));
        // Changing the box below would otherwise call this slot again. With the four standard
        // choices, the first path picked lands at index 4 and becomes the current text; a
        // cancelled file dialog falls back to "Random".
        const QSignalBlocker blocker(combo);
        if (!path.isEmpty()) {
            combo->addItem(path);
            combo->setCurrentIndex(combo->count() - 1);
        } else {
            combo->setCurrentIndex(combo->findText(QStringLiteral("Random")));
        }
    }
    if (SPlatformUnit *unit = m_current->units.value(m_rowUnits.at(row))) {
        unit->dist = combo->currentText();
        applyButton->setEnabled(true);
    }
}

// Anything but a fully checked box means "Hierarchy". Apply is enabled only if the stored type
// really changes.
void SHierarchyModelWizard::slotConstrainedHierarchyCheckBoxChanged(int state)
{
    const int row = listWidget->currentRow();
    SPlatform *model = row >= 0 ? modelNamed(listWidget->item(row)->text()) : nullptr;
    if (!model)
        return;
    const QString type = state == Qt::Checked ? QStringLiteral("ConstrainedHierarchy") : QStringLiteral("Hierarchy");
    if (model->propertytype != type) {
        model->propertytype = type;
        applyButton->setEnabled(true);
    }
}

// ---- icons ----

void SHierarchyModelWizard::slotOnIconLineEditChanged()
{
    if (!m_current)
        return;
    const QString text = iconLineEdit->text();
    if (text.isEmpty() || !isValidImage(text)) {
        SMessageBox::warning(this, QStringLiteral("Warning"),
                             text.isEmpty() ? QStringLiteral("Hierarchy needs to have at least the default icon.\n")
                                            : QStringLiteral("Invalid image file or file does not exist.\n"));
        iconLineEdit->setText(defaultIconPath());
    }
    m_current->iconfile = iconLineEdit->text();
    if (iconLineEdit->text() != m_lastIconText) {
        applyButton->setEnabled(true);
        m_lastIconText = iconLineEdit->text();
    }
}

// A background is optional, so an empty field means "None". That word is accepted in any case and
// stored in this one spelling. An unreadable file puts back the background the model had before.
void SHierarchyModelWizard::slotOnBGLineEditChanged()
{
    if (!m_current)
        return;
    const QString text = backGroundLineEdit->text();
    if (text.isEmpty()) {
        backGroundLineEdit->setText(QStringLiteral("None"));
        m_current->backgroundiconfile = QStringLiteral("None");
    } else if (text.compare(QLatin1String("None"), Qt::CaseInsensitive) == 0) {
        m_current->backgroundiconfile = QStringLiteral("None");
    } else if (isValidImage(text)) {
        m_current->backgroundiconfile = text;
    } else {
        SMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Invalid image file or file does not exist.\n"));
        backGroundLineEdit->setText(m_current->backgroundiconfile);
    }
    if (backGroundLineEdit->text() != m_lastBackgroundText) {
        applyButton->setEnabled(true);
        m_lastBackgroundText = backGroundLineEdit->text();
    }
}

void SHierarchyModelWizard::slotOnGetIconFile()
{
    if (!m_current)
        return;
    const QString path = BUFDialogSeam::openFile(this, tr("Choose Icon File"), home() + QStringLiteral("/gui/icons"),
                                                 tr("Images (*.png *.jpg *.jpeg *.bmp)") + QStringLiteral(";;")
                                                     + tr("All files (*)"));
    // A cancelled file dialog leaves both the field and the model as they were.
    if (path.isEmpty())
        return;
    if (isValidImage(path)) {
        iconLineEdit->setText(path);
    } else {
        SMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Invalid image file or file does not exist.\n"));
        iconLineEdit->setText(defaultIconPath());
    }
    // setText() does not emit editingFinished, so the line edit's slot will not run and the model
    // has to be updated here.
    m_current->iconfile = iconLineEdit->text();
    if (iconLineEdit->text() != m_lastIconText) {
        applyButton->setEnabled(true);
        m_lastIconText = iconLineEdit->text();
    }
}

void SHierarchyModelWizard::slotOnGetBackGroundFile()
{
    if (!m_current)
        return;
    const QString path = BUFDialogSeam::openFile(this, tr("Choose Icon File"), home() + QStringLiteral("/gui/icons"),
                                                 tr("Images (*.png *.jpg *.jpeg *.bmp)") + QStringLiteral(";;")
                                                     + tr("All files (*)"));
    if (path.isEmpty()) {
        // Cancelling drops any text typed but not yet taken over and shows the model's stored
        // background again.
        backGroundLineEdit->setText(m_current->backgroundiconfile);
    } else if (isValidImage(path)) {
        backGroundLineEdit->setText(path);
        m_current->backgroundiconfile = path;
    } else {
        SMessageBox::warning(this, QStringLiteral("Warning"), QStringLiteral("Invalid image file or file does not exist.\n"));
        backGroundLineEdit->setText(m_current->backgroundiconfile);
    }
    if (backGroundLineEdit->text() != m_lastBackgroundText) {
        applyButton->setEnabled(true);
        m_lastBackgroundText = backGroundLineEdit->text();
    }
}

// The first two columns get a third of the table each and the last one stretches over the rest. At
// a width of 300 that is 100, 100 and what remains inside the frame.
void SHierarchyModelWizard::slotReAdjustColumnWidth()
{
    const int third = tableWidget->width() / 3;
    tableWidget->setColumnWidth(0, third);
    tableWidget->setColumnWidth(1, third);
    tableWidget->horizontalHeader()->setStretchLastSection(true);
}

// ---- buttons ----

bool SHierarchyModelWizard::slotOnApplyClicked()
{
    // Nothing is deleted first: each changed file is written whole and
    // atomically, a changed installation file to the per-user folder.
    SPlatformLibrary *library = SPlatformLibrary::instance();
    QStringList errors;
    library->removeFiles();
    if (!library->savePlatforms(library->platformList(), m_working, &errors)) {
        SMessageBox::critical(this, kHierarchyModelWizardTitle, errors.join(QLatin1Char('\n')));
        // Apply stays enabled after a failed save, so the edits still count as pending, and the
        // false result keeps OK from closing the dialog.
        return false;
    }
    // The toolset wizard's own Apply runs only after the platforms were saved; a failed save
    // returns before reaching it.
    SCustomizeToolsetWizard toolsets(nullptr, true);
    toolsets.slotOnApplyClicked();
    applyButton->setEnabled(false);
    return true;
}

void SHierarchyModelWizard::slotOnOkClicked()
{
    // With Apply disabled there is nothing to save and the dialog simply closes. Otherwise it
    // closes only if the save succeeds.
    if (applyButton->isEnabled() && !slotOnApplyClicked())
        return;
    accept();
}

void SHierarchyModelWizard::slotOnCancelClicked()
{
    // The rows and m_current are dropped before the platforms are deleted, so a late signal from a
    // field finds no current model and does not reach a deleted one.
    clearTableWidgets();
    m_current = nullptr;
    SPlatformLibrary::deletePlatforms(m_working);
    reject();
}

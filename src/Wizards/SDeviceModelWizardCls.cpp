/*
 * Runs a modal editor for device models, with one table of models and a second one for the
 * parameters of the selected model. The constructor copies the records of the current scenario's
 * router model library into m_models, and edits stay in those copies until Apply builds new
 * library records from them and writes the files. Table rows and models are matched by name,
 * because sorting moves rows while m_models keeps its own order. m_current is the model bound to
 * the property dialog page, and the catalogue behind that page decides which variables get a row
 * and which are array members. m_newModel, m_nameValid and m_busy gate the slots, so they must be
 * set before a step that shows a row.
 */
#include "Wizards/SDeviceModelWizardCls.h"

#include "Framework/BUFMainWindow.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/DevMdlCustomWidgetProperty.h"
#include "Wizards/SCustomizeToolsetWizard.h"
#include "Wizards/SRouterModelLibrary.h"

#include <QDomElement>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <algorithm>

namespace {
// Keeps the runner in a function-local static, so it is constructed at the first call and
// setRunner can be used during static initialisation. It starts empty, which makes the constructor
// fall back to exec().
SDeviceModelWizardCls::Runner &deviceModelWizardRunner()
{
    static SDeviceModelWizardCls::Runner runner;
    return runner;
}

// One device type in its spellings: fileType is what a model stores and the file holds, typeName
// is what the table, the type selector and the property dialog use, and icon is the fallback
// picture.
struct SDeviceModelTypeRow
{
    const char *fileType;
    const char *typeName;
    const char *icon;
};

// The conversions below scan this table and take the first match, so both spellings must stay
// unique. For ATM the two are the same text. A type missing here passes through the conversions
// unchanged and gets Default.png.
constexpr SDeviceModelTypeRow kDeviceModelTypes[] = {
    {"DEVICE", "Device", "Default.png"},
    {"SWITCH", "Switch", "Switch.png"},
    {"WIRELESS-SUBNET", "WirelessSubnet", "wireless.png"},
    {"WIRED-SUBNET", "WiredSubnet", "hub.png"},
    {"SATELLITE", "Satellite", "satellite.png"},
    {"ATM", "ATM", "atm.png"},
};

// Both messages are rich text for errorMessageLabel, so markup in them is rendered and runs of
// spaces collapse.
const QString kDeviceModelNameError = QStringLiteral(
    "<b>Error:</b><font color=\"red\"> Device model name should not contain '#'                                   "
    "or white space. Please provide a valid model name.</font>");
const QString kDeviceModelDuplicateError =
    QStringLiteral("<b>Error:</b><font color=\"red\"> Device model name already exists. Duplicate name is not allowed </font>");

// Gives an empty string when the variable is not set. Callers append paths that start with a
// slash, and onApplyClicked tests for the empty case before it strips the prefix from icon paths.
QString deviceModelHome()
{
    return qEnvironmentVariable("KELIO_HOME");
}
} // namespace

// ---- SDeviceModel ----

SDeviceModel::SDeviceModel()
{
    // A model made in the dialog goes to the user's model file unless told otherwise; loadModels
    // replaces this with the path the record came from.
    modelFile = SRouterModel::userModelFile();
}

SDeviceModel::~SDeviceModel() = default;

// Keeps three copies of the name in step: the model's own, the component's and the HOSTNAME
// variable at index 0. findModelIndex searches by the first, while runPropertyDialog reads the
// last back after editing, so renaming must go through here.
void SDeviceModel::setName(const QString &name)
{
    m_modelName = name;
    SAbstractComponent::setName(name);
    addVariable(QStringLiteral("HOSTNAME"), name, 0);
}

// Goes straight to the SModVariables version. Each caller in this code passes a newly allocated
// entry, so a model shares no entry with the library or with another model.
void SDeviceModel::setVariable(SModVariableEntry *entry)
{
    SModVariables::setVariable(entry);
}

// ---- types ----

QString SDeviceModelWizardCls::typeNameOfFileType(const QString &fileType)
{
    // Matches the file spelling alone, ignoring case: "wired-subnet" gives "WiredSubnet". Text
    // that matches no row comes back unchanged, so an unknown type can still be shown.
    for (const auto &row : kDeviceModelTypes)
        if (fileType.compare(QLatin1String(row.fileType), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.typeName);
    return fileType;
}

// Accepts either spelling, so "SWITCH" and "Switch" both give "Switch", and "WIRED-SUBNET" gives
// "WiredSubnet". Used on a model's stored type before it is handed to the property dialog.
QString SDeviceModelWizardCls::typeName(const QString &text)
{
    for (const auto &row : kDeviceModelTypes)
        if (text.compare(QLatin1String(row.fileType), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String(row.typeName), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.typeName);
    return text;
}

// Restores the exact case of a type name: "WIRELESSSUBNET" gives "WirelessSubnet". The file
// spelling "WIRELESS-SUBNET" has a hyphen, matches no row and is returned as it is.
QString SDeviceModelWizardCls::canonicalTypeName(const QString &text)
{
    for (const auto &row : kDeviceModelTypes)
        if (text.compare(QLatin1String(row.typeName), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.typeName);
    return text;
}

// The way back from the selector to the file: "WiredSubnet" gives "WIRED-SUBNET". Unknown text is
// returned unchanged.
QString SDeviceModelWizardCls::fileTypeOfTypeName(const QString &text)
{
    for (const auto &row : kDeviceModelTypes)
        if (text.compare(QLatin1String(row.typeName), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.fileType);
    return text;
}

// Expects the type name, not the file spelling: "WIRED-SUBNET" would match no row and give
// Default.png. Callers therefore convert a model's stored type first.
QString SDeviceModelWizardCls::defaultIconOfType(const QString &name)
{
    for (const auto &row : kDeviceModelTypes)
        if (name.compare(QLatin1String(row.typeName), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.icon);
    return QStringLiteral("Default.png");
}

// ---- construction ----

void SDeviceModelWizardCls::setRunner(Runner runner)
{
    // Has to be called before a dialog is constructed, because the constructor is where the runner
    // is consulted. An empty runner brings the modal run back.
    deviceModelWizardRunner() = std::move(runner);
}

// Does the whole job of the dialog: it wires the widgets, loads the models and then runs modally,
// so the constructor returns after the user has closed the window or the runner has finished.
SDeviceModelWizardCls::SDeviceModelWizardCls(QWidget *parent)
    : QDialog(parent ? parent : BUFMainWindow::existingInstance())
{
    setupUi(this);
    const QString home = deviceModelHome();
    setWindowIcon(QIcon(home + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    const QIcon add(home + QStringLiteral("/gui/icons/ScenarioDesigner/icons/addButton.png"));
    const QIcon remove(home + QStringLiteral("/gui/icons/ScenarioDesigner/icons/removeButton.png"));
    newModelToolButton->setIcon(add);
    addCustomPropertyToolButton->setIcon(add);
    deleteModelToolButton->setIcon(remove);
    removeCustomPropertyToolButton->setIcon(remove);
    // Cells are not edited in place. A name changes through modelNameEdit or the property dialog,
    // whose handlers keep the model and its row together.
    existingModelTableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    existingModelTableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
    existingModelTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    existingModelTableWidget->setIconSize(QSize(32, 32));
    existingModelTableWidget->horizontalHeader()->setStretchLastSection(true);
    existingModelParamTableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    existingModelParamTableWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    existingModelParamTableWidget->horizontalHeader()->setStretchLastSection(true);
    // Column 2 carries the raw keyword of each parameter. It is hidden from the user but read back
    // by deleteParameterFromSelectedModel, so it has to stay filled.
    existingModelParamTableWidget->setColumnHidden(2, true);
    for (QPushButton *button : {copyExistingModel, applyButton, okButton, cancelButton}) {
        // Without this, Return in the name box would also press a push button of the dialog; here
        // it should do no more than commit the name.
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // The order of these two connections matters, since slots run in the order they were
    // connected. m_newModel must be cleared first, so that showing the pressed model leaves the
    // type selector disabled.
    connect(existingModelTableWidget, &QTableWidget::cellPressed, this, &SDeviceModelWizardCls::slotSetNewModelState);
    connect(existingModelTableWidget, &QTableWidget::cellPressed, this,
            &SDeviceModelWizardCls::slotOnExistingModelSelected);
    connect(existingModelParamTableWidget, &QTableWidget::cellDoubleClicked, this,
            &SDeviceModelWizardCls::slotShowSelctedItemInPropertyWidget);
    connect(existingModelParamTableWidget, &QTableWidget::itemSelectionChanged, this,
            &SDeviceModelWizardCls::setEnableRemovePropertyBtn);
    // This signal also fires for changes made by code. Places that merely show a type block the
    // selector's signals, and updateDeviceType ignores calls while m_newModel is false.
    connect(modelTypeCombo, &QComboBox::currentIndexChanged, this, &SDeviceModelWizardCls::updateDeviceType);
    connect(newModelToolButton, &QToolButton::clicked, this, &SDeviceModelWizardCls::slotOnAddNewModel);
    connect(deleteModelToolButton, &QToolButton::clicked, this, &SDeviceModelWizardCls::slotdeleteSelectedModel);
    connect(addCustomPropertyToolButton, &QToolButton::clicked, this, &SDeviceModelWizardCls::showPropertyDlg);
    connect(removeCustomPropertyToolButton, &QToolButton::clicked, this,
            &SDeviceModelWizardCls::clearRowFromParametersTable);
    connect(copyExistingModel, &QPushButton::clicked, this, &SDeviceModelWizardCls::slotCreateCopyOfExistingModel);
    connect(applyButton, &QPushButton::clicked, this, &SDeviceModelWizardCls::onApplyClicked);
    connect(okButton, &QPushButton::clicked, this, &SDeviceModelWizardCls::onOkClicked);
    connect(cancelButton, &QPushButton::clicked, this, &SDeviceModelWizardCls::onCancelClicked);
    // Return emits both returnPressed and editingFinished, so slotSetNewModelName can run more
    // than once for one entry and has to tolerate that.
    connect(modelNameEdit, &QLineEdit::editingFinished, this, &SDeviceModelWizardCls::slotSetNewModelName);
    connect(modelNameEdit, &QLineEdit::returnPressed, this, &SDeviceModelWizardCls::slotSetNewModelName);
    // textEdited is emitted for typing but not for setText, so filling the box from code does not
    // trigger the check.
    connect(modelNameEdit, &QLineEdit::textEdited, this, &SDeviceModelWizardCls::slotModelNameModifiedInTextBox);

    loadModels();
    applyButton->setEnabled(false);
    // The runner receives the dialog fully loaded, with the first model shown if there is one and
    // Apply disabled, just as a user would meet it.
    if (deviceModelWizardRunner())
        deviceModelWizardRunner()(*this);
    else
        exec();
}

SDeviceModelWizardCls::~SDeviceModelWizardCls()
{
    // Pages go back before the models are deleted, because a bound page still points at its model.
    // m_models must still be filled at this point, as releaseModelDialog recognises its own pages
    // by that list.
    releaseModelDialog();
    qDeleteAll(m_models);
    m_models.clear();
}

// Takes pages back from the dialogs used so far. With a model, just the pages bound to that model
// are released; with null, those bound to any model in m_models. A page that has since been bound
// to some other component is left alone.
void SDeviceModelWizardCls::releaseModelDialog(const SDeviceModel *model)
{
    for (const QPointer<SSDPropertyDialog> &dialog : std::as_const(m_boundDialogs)) {
        // The QPointer turns null when a dialog was destroyed elsewhere, so such entries are
        // skipped.
        if (!dialog)
            continue;
        const SAbstractComponent *bound = dialog->page()->boundComponent();
        // Compares addresses without looking into the bound component. A model already taken out
        // of m_models does not count as ours, which is why slotdeleteSelectedModel passes it
        // explicitly.
        const bool ours = bound && std::any_of(m_models.cbegin(), m_models.cend(),
                                               [bound](const SDeviceModel *m) { return m == bound; });
        if (model ? bound == model : ours)
            dialog->takeBackPage();
    }
}

// Null while no dialog is set; findParameterInPages then reports nothing found.
SSDPropertyDialogWidget *SDeviceModelWizardCls::modelPropertyWidget() const
{
    return m_modelDialog ? m_modelDialog->page() : nullptr;
}

// Ignores case because the table shows names in upper case while a model keeps the spelling it was
// given: the row "R1" finds the model "r1". Gives -1 when no model matches.
int SDeviceModelWizardCls::findModelIndex(const QString &name) const
{
    for (int i = 0; i < m_models.size(); ++i)
        if (m_models.at(i)->modelName().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The table takes ownership of the label and deletes the one it replaces, so this can be called
// again for the same row. The tooltip keeps the icon text as given, not the located path.
void SDeviceModelWizardCls::setIconCell(int row, const QString &iconText)
{
    auto *label = new QLabel;
    label->setFixedWidth(26);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(SVisualizerApp::locateResourceFile(iconText)));
    label->setToolTip(iconText);
    existingModelTableWidget->setCellWidget(row, 1, label);
}

void SDeviceModelWizardCls::loadModels()
{
    // Application, scenario and library may each be absent. The table then stays empty and the
    // dialog opens in its "No_Model_Exists" state.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SRouterModelLibrary *library = scenario ? scenario->routerModelLibrary() : nullptr;
    // With sorting on, setting a cell could move the row being filled, and the row number kept
    // below would then point at another model.
    existingModelTableWidget->setSortingEnabled(false);
    qDeleteAll(m_models);
    m_models.clear();
    if (library) {
        for (const SRouterModel *source : library->models()) {
            // Each library record is copied into a model of the dialog, variables included, so
            // editing changes nothing in the library until Apply.
            auto *model = new SDeviceModel;
            model->modelFile = source->filePath();
            m_modelFiles.insert(source->filePath());
            // The row exists once the ROUTER-MODEL entry has been met. An icon entry that comes
            // earlier sets the model but no cell, and a record without ROUTER-MODEL gets no row at
            // all.
            int row = -1;
            for (const SModVariableEntry *entry : source->variables()) {
                const QString &key = entry->keyword;
                if (key == QLatin1String("ROUTER-MODEL")) {
                    row = existingModelTableWidget->rowCount();
                    existingModelTableWidget->insertRow(row);
                    auto *nameItem = new QTableWidgetItem(entry->value.toUpper());
                    nameItem->setToolTip(entry->value.toUpper());
                    existingModelTableWidget->setItem(row, 0, nameItem);
                    // This also writes HOSTNAME, so a HOSTNAME entry that follows is checked
                    // against the name set here.
                    model->setName(entry->value);
                } else if (key == QLatin1String("#%TYPE")) {
                    model->type = entry->value;
                } else if (key == QLatin1String("#%BELONGS-TO")) {
                    model->belongsTo = entry->value;
                } else if (key == QLatin1String("NODE-ICON") || key == QLatin1String("GUI-NODE-2D-ICON")) {
                    // iconFile keeps the bare file name of the located icon, while the cell and
                    // the copied variable keep the value as the library has it.
                    model->iconFile = QFileInfo(SVisualizerApp::locateResourceFile(entry->value)).fileName();
                    if (row >= 0)
                        setIconCell(row, entry->value);
                    model->setVariable(new SModVariableEntry(*entry));
                } else if (key == QLatin1String("HOSTNAME")) {
                    // The model name wins over a different HOSTNAME, and the user is told. A
                    // difference in case alone is accepted, so "r1" beside "R1" keeps the file's
                    // HOSTNAME. If no name has been read yet, there is nothing to compare with and
                    // the entry is copied.
                    if (!model->modelName().isEmpty()
                        && model->modelName().compare(entry->value, Qt::CaseInsensitive) != 0) {
                        SMessageBox::critical(this, QStringLiteral("Kelio"),
                                              QStringLiteral("Error: Device Model Name: %1differs from HostName: %2. "
                                                             "Changing HostName from %3 to %4")
                                                  .arg(model->modelName(), entry->value, entry->value,
                                                       model->modelName()));
                        model->addVariable(QStringLiteral("HOSTNAME"), model->modelName(), 0);
                    } else {
                        model->setVariable(new SModVariableEntry(*entry));
                    }
                } else {
                    model->setVariable(new SModVariableEntry(*entry));
                }
            }
            // The type cell waits until the loop is done, since #%TYPE may come after
            // ROUTER-MODEL. The cell shows the type name and the tooltip the stored spelling.
            if (row >= 0) {
                auto *typeItem = new QTableWidgetItem(typeName(model->type));
                typeItem->setToolTip(model->type.toUpper());
                existingModelTableWidget->setItem(row, 2, typeItem);
            }
            m_models.append(model);
        }
    }
    // From here on rows may move, so row numbers taken in the loop are no longer valid.
    existingModelTableWidget->setSortingEnabled(true);
    existingModelTableWidget->sortByColumn(0, Qt::AscendingOrder);
    existingModelTableWidget->setColumnWidth(0, 140);
    if (existingModelTableWidget->rowCount() == 0) {
        // A placeholder text, not a model. It would pass isValidName, so slots that use the name
        // box check for an empty table first.
        modelNameEdit->setText(QStringLiteral("No_Model_Exists"));
        deleteModelToolButton->setEnabled(false);
        copyExistingModel->setEnabled(false);
    } else {
        existingModelTableWidget->setCurrentCell(0, 0);
        existingModelTableWidget->selectRow(0);
        showCurrentRow();
        addCustomPropertyToolButton->setEnabled(true);
    }
    // Filling the dialog is not an edit, so there is nothing to apply yet.
    applyButton->setEnabled(false);
}

// Gives an empty string when no row is current or its name cell has no item. The text is in upper
// case, so it has to be looked up without regard to case.
QString SDeviceModelWizardCls::selectedRowName() const
{
    const int row = existingModelTableWidget->currentRow();
    const QTableWidgetItem *item = row >= 0 ? existingModelTableWidget->item(row, 0) : nullptr;
    return item ? item->text() : QString();
}

// Needed after a row is selected from code: cellPressed comes from the mouse alone, so
// setCurrentCell and selectRow do not show the model by themselves.
void SDeviceModelWizardCls::showCurrentRow()
{
    slotOnExistingModelSelected(existingModelTableWidget->currentRow(), 0);
}

// ---- showing ----

void SDeviceModelWizardCls::slotOnExistingModelSelected(int row, int)
{
    // While the typed name is invalid the view stays put; showing a model would overwrite the text
    // the user still has to correct.
    if (!m_nameValid)
        return;
    errorMessageLabel->clear();
    existingModelParamTableWidget->setSortingEnabled(false);
    // Stops a nested call from clearing and refilling the table halfway through. Each way out
    // after this point must reset the flag, or no model could be shown again.
    if (m_busy)
        return;
    m_busy = true;
    clearTable();
    const QTableWidgetItem *nameItem = row >= 0 ? existingModelTableWidget->item(row, 0) : nullptr;
    // The row leads to the model through its name, because the table is sorted and m_models is
    // not.
    const int index = nameItem ? findModelIndex(nameItem->text()) : -1;
    SDeviceModel *model = index >= 0 ? m_models.at(index) : nullptr;
    if (!model) {
        m_busy = false;
        return;
    }
    selectedLabel->setText(QStringLiteral("<b>Selected Model: %1</b>").arg(model->modelName().toUpper()));
    modelNameEdit->setText(model->modelName().toUpper());
    {
        // Showing a model is no type change.
        const QSignalBlocker blocker(modelTypeCombo);
        modelTypeCombo->setEnabled(false);
        const QString shown = typeNameOfFileType(model->type);
        int at = modelTypeCombo->findText(shown);
        if (at < 0 && !shown.isEmpty()) {
            // A type the selector does not offer (an ATM model) is shown,
            // never offered for new models: the entry goes with the next
            // model shown.
            modelTypeCombo->addItem(shown);
            at = modelTypeCombo->count() - 1;
        }
        // Entries 0 to 4 are left alone and later ones are types added for display. Going
        // backwards keeps the remaining indexes valid. If ATM sits at 5 and another type was just
        // added at 6, then 6 is kept, 5 is removed and the kept entry slides to 5, which is why
        // its position is looked up again below.
        for (int i = modelTypeCombo->count() - 1; i >= 5; --i)
            if (i != at)
                modelTypeCombo->removeItem(i);
        modelTypeCombo->setCurrentIndex(modelTypeCombo->findText(shown));
        // The type can be changed only while the model is a new one; for the others the selector
        // just displays it.
        modelTypeCombo->setEnabled(m_newModel);
    }
    // Must be set before prepareModelDialog, which binds whatever m_current points at.
    m_current = model;
    prepareModelDialog(typeName(model->type));
    for (int column : {0, 1, 3})
        existingModelParamTableWidget->setColumnWidth(column, 140);

    // A variable gets a row only if the catalogue of the model's type knows its keyword. One
    // without a row still stays in the model and is written at Apply.
    for (const SModVariableEntry *entry : model->variables()) {
        const SDeviceModelLookup hit = findParameterInPages(entry->keyword);
        if (hit.icon && entry->keyword.contains(QLatin1String("GUI-NODE-2D-ICON"))) {
            const int current = existingModelTableWidget->currentRow();
            if (current >= 0)
                setIconCell(current, entry->value);
        }
        if (hit.name.isEmpty())
            continue;
        const int paramRow = existingModelParamTableWidget->rowCount();
        existingModelParamTableWidget->insertRow(paramRow);
        // An array member carries its index in the shown name, so a property "Rate" with index 2
        // becomes "Rate[2]". deleteParameterFromSelectedModel reads the index back from this text,
        // so the two formats must agree.
        const QString property =
            hit.arrayMember ? QStringLiteral("%1[%2]").arg(hit.name).arg(entry->index) : hit.name;
        auto *category = new QTableWidgetItem(hit.category.toUpper());
        category->setToolTip(hit.category.toUpper());
        auto *name = new QTableWidgetItem(property);
        name->setToolTip(hit.name);
        // Upper case is for display; the variable in the model keeps its own spelling.
        auto *value = new QTableWidgetItem(entry->value.toUpper());
        value->setToolTip(entry->value.toUpper());
        existingModelParamTableWidget->setItem(paramRow, 0, category);
        existingModelParamTableWidget->setItem(paramRow, 1, name);
        existingModelParamTableWidget->setItem(paramRow, 2, new QTableWidgetItem(entry->keyword));
        existingModelParamTableWidget->setItem(paramRow, 3, value);
    }
    existingModelParamTableWidget->setSortingEnabled(true);
    m_busy = false;
    // The rows were rebuilt, so the remove button has to follow the selection as it is now.
    setEnableRemovePropertyBtn();
}

void SDeviceModelWizardCls::clearTable()
{
    // Drops rows and items but keeps the columns, so the headers and the hidden keyword column
    // survive.
    existingModelParamTableWidget->setRowCount(0);
}

// ---- the property dialog and the look-up ----

void SDeviceModelWizardCls::prepareModelDialog(const QString &typeNameText)
{
    // No event-loop pass here: a second click would re-enter the binding.
    if (!m_current)
        return;
    // The registry is handed nothing but the component, so the type and the marker variable have
    // to be on the model before the call. The marker is meant for the property dialog;
    // onApplyClicked leaves it out of the file.
    m_current->setPropertyType(typeNameText);
    m_current->addVariable(QStringLiteral("isDeviceModelComponent"), QStringLiteral("true"), 0);
    m_modelDialog = SPropertyDialogRegistry::instance()->getPropertyDialogForComponent(m_current);
    // Models of different types can bring up different dialogs. Each is remembered once, so that
    // releaseModelDialog can reach all pages used and not just the latest.
    if (m_modelDialog && !m_boundDialogs.contains(m_modelDialog))
        m_boundDialogs.append(m_modelDialog);
}

// Asks the tables of the current property page in turn and stops at the first hit. The answer
// depends on the type m_modelDialog belongs to, so that must be set first. Without a page or a
// hit, name is empty and found is false.
SDeviceModelLookup SDeviceModelWizardCls::findParameterInPages(const QString &keyword) const
{
    SDeviceModelLookup result;
    SSDPropertyDialogWidget *widget = modelPropertyWidget();
    if (!widget)
        return result;
    QList<SSDCustomTableWidgetPropEditor *> tables;
    widget->distinctTables(tables);
    for (const SSDCustomTableWidgetPropEditor *table : std::as_const(tables))
        if (table && table->variables() && findParameterInVariables(*table->variables(), keyword, result))
            return result;
    return result;
}

// Depth-first search through the page's variables; result is filled in only on a hit. A variable
// is tested by its own key first, then by what hangs below it: dependents of its options, array
// members or children.
bool SDeviceModelWizardCls::findParameterInVariables(const QList<SVariable *> &variables, const QString &keyword,
                                                     SDeviceModelLookup &result)
{
    for (const SVariable *variable : variables) {
        if (!variable)
            continue;
        // The case must match here, whereas the walk through the catalogue elements ignores it.
        if (variable->key() == keyword) {
            result.category = catalogueCategoryOf(variable->element());
            result.name = variable->attribute(QStringLiteral("name"));
            result.icon = variable->attribute(QStringLiteral("type")).compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0;
            result.arrayMember = false;
            result.found = true;
            return true;
        }
        // For a variable with options the search goes through the dependents of all its options,
        // chosen or not, and does not look at its children.
        if (variable->hasOptions()) {
            for (const SVariableOption *option : *variable->options())
                if (option && option->dependents && !option->dependents->isEmpty()
                    && findParameterInVariables(*option->dependents, keyword, result))
                    return true;
            continue;
        }
        // Members of an array are looked up in the catalogue elements, which is also where
        // arrayMember becomes true. Showing and writing a variable both use that flag to treat its
        // index properly.
        if (variable->element().attribute(QStringLiteral("type")) == QLatin1String("Array")) {
            if (findParameterInCatalogue(variable->element(), keyword, result))
                return true;
            continue;
        }
        if (variable->children() && !variable->children()->isEmpty()
            && findParameterInVariables(*variable->children(), keyword, result))
            return true;
    }
    return false;
}

bool SDeviceModelWizardCls::findParameterInCatalogue(const QDomElement &start, const QString &keyword,
                                                     SDeviceModelLookup &result)
{
    // The search from an element visits it and its later siblings; each
    // visit looks at the element, then starts searches at its variable
    // children and, for an option child, at every variable two levels
    // down. Those searches overlap (a search from a child covers the
    // siblings after it), so an element whose search or visit found
    // nothing is remembered by its place in the parsed text and never
    // walked again: the first hit is the same, each element is walked once.
    auto isTag = [](const QDomElement &e, const char *tag) {
        return e.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
    };
    auto place = [](const QDomElement &e) -> qint64 {
        return e.lineNumber() < 0 ? -1 : (qint64(e.lineNumber()) << 32) | quint32(e.columnNumber());
    };
    // Two sets are needed because they promise different things: a visited element had no hit in
    // itself or below, a searched one had none in its later siblings either. Both hold for one
    // keyword, so they live no longer than this call.
    QSet<qint64> searchedWithoutHit;
    QSet<qint64> visitedWithoutHit;
    // Declared ahead of visit because the two lambdas call each other through these variables.
    std::function<bool(const QDomElement &)> search;
    std::function<bool(const QDomElement &)> visit = [&](const QDomElement &x) -> bool {
        const qint64 key = place(x);
        if (key >= 0 && visitedWithoutHit.contains(key))
            return false;
        if (isTag(x, "variable") && x.attribute(QStringLiteral("key")).compare(keyword, Qt::CaseInsensitive) == 0) {
            result.category = catalogueCategoryOf(x);
            result.name = x.attribute(QStringLiteral("name"));
            result.icon = x.attribute(QStringLiteral("type")).compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0;
            result.arrayMember = true;
            result.found = true;
            return true;
        }
        for (QDomElement child = x.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (isTag(child, "variable")) {
                if (search(child))
                    return true;
            } else if (isTag(child, "option")) {
                // Runs over all children of x, not just this option, so an element with three
                // option children starts the same walk three times. The repeats end quickly, since
                // the first walk has already remembered its misses.
                for (QDomElement any = x.firstChildElement(); !any.isNull(); any = any.nextSiblingElement())
                    for (QDomElement inner = any.firstChildElement(); !inner.isNull();
                         inner = inner.nextSiblingElement())
                        if (isTag(inner, "variable") && search(inner))
                            return true;
            }
        }
        // Marked only after everything below was walked. A hit ends the whole search and needs no
        // mark.
        if (key >= 0)
            visitedWithoutHit.insert(key);
        return false;
    };
    search = [&](const QDomElement &from) -> bool {
        QList<qint64> chain;
        for (QDomElement e = from; !e.isNull(); e = e.nextSiblingElement()) {
            const qint64 key = place(e);
            // Everything from this sibling on was already searched without a hit, so the rest of
            // the run can be skipped.
            if (key >= 0 && searchedWithoutHit.contains(key))
                break;
            if (visit(e))
                return true;
            chain.append(key);
        }
        // A miss from the first sibling is a miss from each later one too: after searching A, B, C
        // from A, a later search from B or C ends at once.
        for (qint64 key : std::as_const(chain))
            if (key >= 0)
                searchedWithoutHit.insert(key);
        return false;
    };
    return search(start);
}

// Climbs from the element to its nearest category or subcategory. A variable inside subcategory
// "Queues" gives "Queues"; one directly under category "Network" gives "Network General". The
// element's own tag is not tested.
QString SDeviceModelWizardCls::catalogueCategoryOf(const QDomElement &element)
{
    QDomNode node = element;
    while (true) {
        const QDomNode parent = node.parentNode();
        // Past the topmost element there is no category to find; the text returned is shown in the
        // category column like any other.
        if (parent.isNull() || !parent.isElement())
            return QStringLiteral("Invalid return");
        const QDomElement p = parent.toElement();
        if (p.tagName().compare(QLatin1String("category"), Qt::CaseInsensitive) == 0)
            return p.attribute(QStringLiteral("name")) + QStringLiteral(" General");
        if (p.tagName().compare(QLatin1String("subcategory"), Qt::CaseInsensitive) == 0)
            return p.attribute(QStringLiteral("name"));
        node = parent;
    }
}

void SDeviceModelWizardCls::runPropertyDialog(const QString &highlight)
{
    if (!m_current)
        return;
    prepareModelDialog(typeName(m_current->type));
    {
        // The inner block ends the dialog, and with it its hold on the page, before showCurrentRow
        // binds the page to the model again.
        DevMdlCustomWidgetProperty dialog(this, m_modelDialog, highlight);
        connect(&dialog, &DevMdlCustomWidgetProperty::setApplyButton, this,
                &SDeviceModelWizardCls::setEnableDisableApply);
        // The dialog gives the page back as it goes.
    }
    // HOSTNAME may have been edited in the dialog, and the model's name follows it. The row text
    // has to change before showCurrentRow, which finds the model through that text.
    QString host;
    if (m_current->getVariable(QStringLiteral("HOSTNAME"), 0, host)) {
        m_current->setName(host);
        const int row = existingModelTableWidget->currentRow();
        if (QTableWidgetItem *item = row >= 0 ? existingModelTableWidget->item(row, 0) : nullptr)
            item->setText(host.toUpper());
    }
    showCurrentRow();
}

void SDeviceModelWizardCls::showPropertyDlg()
{
    // Commits the name box first, so the dialog opens on the model under its current name. An
    // invalid or duplicate name, or an empty table, stops here.
    if (!slotSetNewModelName())
        return;
    runPropertyDialog(QString());
}

void SDeviceModelWizardCls::slotShowSelctedItemInPropertyWidget(int, int)
{
    // Uses the table's current row rather than the arguments. The property text is passed as
    // shown, so an array member arrives with its index, as in "Rate[2]".
    const int row = existingModelParamTableWidget->currentRow();
    const QTableWidgetItem *item = row >= 0 ? existingModelParamTableWidget->item(row, 1) : nullptr;
    runPropertyDialog(item ? item->text() : QString());
}

void SDeviceModelWizardCls::setSelectdModelType(int index)
{
    clearTable();
    // Binds the page under the type at this index, while the type stored in the model stays as it
    // is.
    prepareModelDialog(canonicalTypeName(modelTypeCombo->itemText(index)));
}

// ---- names ----

bool SDeviceModelWizardCls::isValidName(const QString &name)
{
    // Needed on its own, because none_of is true for an empty range. Of the rest, "R_1" passes
    // while "R 1" and "R#1" fail; isSpace covers tabs and other Unicode spaces too.
    if (name.isEmpty())
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace() || c == u'#'; });
}

// Checks the characters at each keystroke and enables or disables the controls to match. Nothing
// is renamed here and duplicates are not looked for; both happen in slotSetNewModelName when the
// entry is finished.
void SDeviceModelWizardCls::slotModelNameModifiedInTextBox(const QString &text)
{
    const bool valid = isValidName(text);
    // Kept as a member because showing a model and closing with OK both depend on it.
    m_nameValid = valid;
    applyButton->setEnabled(valid);
    frame_5->setEnabled(valid);
    frame->setEnabled(valid);
    okButton->setEnabled(valid);
    copyExistingModel->setEnabled(valid);
    modelTypeCombo->setEnabled(valid && m_newModel);
    if (valid) {
        selectedLabel->setText(QStringLiteral("<b>Selected Model: %1</b>").arg(text.toUpper()));
        errorMessageLabel->clear();
    } else {
        errorMessageLabel->setText(kDeviceModelNameError);
    }
}

void SDeviceModelWizardCls::slotSetNewModelState()
{
    // Pressing a row ends the phase in which a newly added model may still change its type.
    m_newModel = false;
}

// Commits the name box to the current model: it checks the characters, finds the model, rules out
// duplicates, renames model and row, then shows the model again. True means the name is in place;
// opening the property dialog and Apply both stop on false.
bool SDeviceModelWizardCls::slotSetNewModelName()
{
    if (existingModelTableWidget->rowCount() == 0)
        return false;
    errorMessageLabel->clear();
    // Set early because showCurrentRow at the end does nothing while the flag is false.
    m_nameValid = true;
    const QString name = modelNameEdit->text();
    if (!isValidName(name)) {
        errorMessageLabel->setText(kDeviceModelNameError);
        m_nameValid = false;
        applyButton->setEnabled(false);
        frame_5->setEnabled(false);
        newModelToolButton->setEnabled(false);
        copyExistingModel->setEnabled(false);
        modelNameEdit->setFocus();
        modelNameEdit->selectAll();
        return false;
    }
    const int row = existingModelTableWidget->currentRow();
    // The row still shows the old name here, so the model must be found before the cell text is
    // replaced.
    const int index = findModelIndex(selectedRowName());
    if (index < 0)
        return false;
    // Ignores case and leaves out the current row, so changing "R1" to "r1" is allowed while
    // taking another row's name is not.
    for (int other = 0; other < existingModelTableWidget->rowCount(); ++other) {
        const QTableWidgetItem *item = existingModelTableWidget->item(other, 0);
        if (other != row && item && item->text().compare(name, Qt::CaseInsensitive) == 0) {
            errorMessageLabel->setText(kDeviceModelDuplicateError);
            applyButton->setEnabled(false);
            okButton->setEnabled(false);
            frame_5->setEnabled(false);
            newModelToolButton->setEnabled(false);
            modelNameEdit->setFocus();
            modelNameEdit->selectAll();
            return false;
        }
    }
    frame_5->setEnabled(true);
    newModelToolButton->setEnabled(true);
    copyExistingModel->setEnabled(true);
    okButton->setEnabled(true);
    SDeviceModel *model = m_models.at(index);
    // Compares with case, so a change of case alone also counts as an edit and enables Apply.
    if (model->modelName() != name) {
        model->setName(name);
        applyButton->setEnabled(true);
    }
    {
        const bool sorting = existingModelTableWidget->isSortingEnabled();
        // Keeps the row in place while its text changes. Switching sorting back on sorts the table
        // at once, so the row number is not used after that.
        existingModelTableWidget->setSortingEnabled(false);
        if (QTableWidgetItem *item = existingModelTableWidget->item(row, 0)) {
            item->setText(name.toUpper());
            item->setToolTip(name.toUpper());
        }
        existingModelTableWidget->setSortingEnabled(sorting);
    }
    // The row may have moved with the sort.
    for (int r = 0; r < existingModelTableWidget->rowCount(); ++r)
        if (existingModelTableWidget->item(r, 0)->text() == name.toUpper()) {
            existingModelTableWidget->setCurrentCell(r, 0);
            existingModelTableWidget->selectRow(r);
            break;
        }
    if (existingModelParamTableWidget->rowCount() > 0)
        existingModelParamTableWidget->selectRow(0);
    existingModelParamTableWidget->setFocus();
    // Fills the parameter table again from the renamed model and binds the page to it.
    showCurrentRow();
    return true;
}

// Counts up from NewModelName_0 until no cell of the table holds the name. The table is finite, so
// the loop ends. Case is ignored because the rows are in upper case.
QString SDeviceModelWizardCls::createUniqueModelName()
{
    for (int n = 0;; ++n) {
        const QString name = QStringLiteral("NewModelName_%1").arg(n);
        bool used = false;
        for (int row = 0; row < existingModelTableWidget->rowCount() && !used; ++row)
            for (int column = 0; column < existingModelTableWidget->columnCount() && !used; ++column)
                if (const QTableWidgetItem *item = existingModelTableWidget->item(row, column))
                    used = item->text().compare(name, Qt::CaseInsensitive) == 0;
        if (!used)
            return name;
    }
}

// ---- models ----

void SDeviceModelWizardCls::slotOnAddNewModel()
{
    // Must be set before the model is shown, since it is what leaves the type selector enabled and
    // lets updateDeviceType act.
    m_newModel = true;
    // Keeps the new row where it was inserted until its three cells are filled.
    existingModelTableWidget->setSortingEnabled(false);
    modelTypeCombo->setEnabled(true);
    const QString name = createUniqueModelName().toUpper();
    clearTable();
    errorMessageLabel->clear();
    const int row = existingModelTableWidget->rowCount();
    existingModelTableWidget->insertRow(row);
    existingModelTableWidget->setItem(row, 0, new QTableWidgetItem(name));
    setIconCell(row, QStringLiteral("Default.png"));
    existingModelTableWidget->setItem(row, 2, new QTableWidgetItem(QStringLiteral("Device")));
    deleteModelToolButton->setEnabled(true);
    copyExistingModel->setEnabled(true);
    addCustomPropertyToolButton->setEnabled(true);

    auto *model = new SDeviceModel;
    model->setName(name);
    // The file spelling, matching the "Device" shown in the row. iconFile stays empty, so Apply
    // falls back to the default icon of whatever type the model has by then.
    model->type = QStringLiteral("DEVICE");
    // The model has to be in the list before showCurrentRow, which looks it up by the row's name.
    m_models.append(model);
    m_current = model;
    prepareModelDialog(QStringLiteral("Device"));

    modelNameEdit->setText(name);
    existingModelTableWidget->setSortingEnabled(true);
    applyButton->setEnabled(true);
    // Sorting may have moved the new row, so it is found again by its name, which is unique.
    for (int r = 0; r < existingModelTableWidget->rowCount(); ++r)
        if (existingModelTableWidget->item(r, 0)->text().compare(name, Qt::CaseInsensitive) == 0) {
            existingModelTableWidget->setCurrentCell(r, 0);
            existingModelTableWidget->selectRow(r);
            break;
        }
    {
        // Setting the selector to "Device" is no choice by the user and must not run
        // updateDeviceType.
        const QSignalBlocker blocker(modelTypeCombo);
        modelTypeCombo->setCurrentIndex(modelTypeCombo->findText(QStringLiteral("Device")));
    }
    modelNameEdit->setFocus();
    modelNameEdit->selectAll();
    showCurrentRow();
}

void SDeviceModelWizardCls::slotCreateCopyOfExistingModel()
{
    if (existingModelTableWidget->rowCount() == 0)
        return;
    const QString rowName = selectedRowName();
    const int sourceIndex = findModelIndex(rowName);
    if (sourceIndex < 0)
        return;
    const auto answer = SMessageBox::information(this, QStringLiteral("Kelio"),
                                                 QStringLiteral("Do you want to create copy of %1 ?").arg(rowName),
                                                 QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return;
    SDeviceModel *source = m_models.at(sourceIndex);
    QString name = QStringLiteral("Copy_of_") + rowName;
    auto taken = [&](const QString &text) {
        for (int row = 0; row < existingModelTableWidget->rowCount(); ++row)
            for (int column = 0; column < existingModelTableWidget->columnCount(); ++column)
                if (const QTableWidgetItem *item = existingModelTableWidget->item(row, column))
                    if (item->text().compare(text, Qt::CaseInsensitive) == 0)
                        return true;
        return false;
    };
    // Adds the prefix until the name is free: if "Copy_of_R1" is taken, the next try is
    // "Copy_of_Copy_of_R1".
    while (taken(name))
        name.prepend(QStringLiteral("Copy_of_"));

    existingModelTableWidget->setSortingEnabled(false);
    modelTypeCombo->setEnabled(true);
    modelNameEdit->setText(name.toUpper());
    clearTable();
    const QString sourceType = typeName(source->type);
    const int row = existingModelTableWidget->rowCount();
    existingModelTableWidget->insertRow(row);
    existingModelTableWidget->setItem(row, 0, new QTableWidgetItem(name.toUpper()));
    // A first picture from the type. Showing the copy replaces it if its variables include a
    // GUI-NODE-2D-ICON entry that the catalogue lists as an icon.
    setIconCell(row, defaultIconOfType(sourceType));
    existingModelTableWidget->setItem(row, 2, new QTableWidgetItem(sourceType));
    existingModelTableWidget->setCurrentCell(row, 0);
    deleteModelToolButton->setEnabled(true);
    copyExistingModel->setEnabled(true);

    // The copy keeps the user model file its constructor set, whatever file the source came from.
    auto *copy = new SDeviceModel;
    copy->type = source->type;
    // Entries are duplicated one by one, so editing the copy does not touch the source. HOSTNAME
    // gets the new name instead of the source's.
    for (const SModVariableEntry *entry : source->variables()) {
        if (entry->keyword == QLatin1String("HOSTNAME"))
            copy->setVariable(new SModVariableEntry(QStringLiteral("HOSTNAME"), name, 0));
        else
            copy->setVariable(new SModVariableEntry(*entry));
    }
    copy->setName(name);
    m_models.append(copy);
    m_current = copy;
    prepareModelDialog(sourceType);
    existingModelTableWidget->setSortingEnabled(true);
    for (int r = 0; r < existingModelTableWidget->rowCount(); ++r)
        if (existingModelTableWidget->item(r, 0)->text() == name.toUpper()) {
            existingModelTableWidget->setCurrentCell(r, 0);
            existingModelTableWidget->selectRow(r);
            break;
        }
    showCurrentRow();
    modelNameEdit->setFocus();
    modelNameEdit->selectAll();
    applyButton->setEnabled(true);
}

void SDeviceModelWizardCls::slotdeleteSelectedModel()
{
    newModelToolButton->setEnabled(true);
    applyButton->setEnabled(true);
    frame_5->setEnabled(true);
    const int rows = existingModelTableWidget->rowCount();
    if (rows == 0)
        return;
    int row = existingModelTableWidget->currentRow();
    // With no current row, the last one is deleted.
    if (row < 0)
        row = rows - 1;
    const QString name = existingModelTableWidget->item(row, 0)->text();
    existingModelTableWidget->removeRow(row);
    const int remaining = existingModelTableWidget->rowCount();
    if (remaining > 0) {
        // Selects the row that moved up, or the new last one. Deleting row 0 of 3 gives min(0, 1)
        // = 0, and deleting row 2 of 3 gives min(2, 1) = 1.
        const int next = std::min(row, remaining - 1);
        existingModelTableWidget->setCurrentCell(next, 0);
        existingModelTableWidget->selectRow(next);
        modelNameEdit->setText(existingModelTableWidget->item(next, 0)->text().toUpper());
        modelTypeCombo->setEnabled(false);
    }
    const int index = findModelIndex(name);
    if (index < 0)
        return;
    // The model leaves the list, then the pages, then m_current, and is deleted last, so that
    // nothing used later still points at it.
    SDeviceModel *model = m_models.takeAt(index);
    // No page may keep the model it showed.
    releaseModelDialog(model);
    if (model == m_current)
        m_current = nullptr;
    delete model;
    clearTable();
    if (remaining > 0) {
        applyButton->setEnabled(true);
        // The name box now holds the name of an existing row. Left false by an earlier bad entry,
        // the flag would keep showCurrentRow from showing it.
        m_nameValid = true;
        showCurrentRow();
    } else {
        deleteModelToolButton->setEnabled(false);
        copyExistingModel->setEnabled(false);
        modelNameEdit->setText(QStringLiteral("No_Model_Exists"));
        addCustomPropertyToolButton->setEnabled(false);
    }
}

void SDeviceModelWizardCls::updateDeviceType(int index)
{
    // Only a newly added model may change its type. An index of -1 means that the selector has no
    // current entry.
    if (!m_newModel || index < 0)
        return;
    const QString name = canonicalTypeName(modelTypeCombo->itemText(index));
    prepareModelDialog(name);
    if (existingModelTableWidget->rowCount() == 0)
        return;
    const int model = findModelIndex(selectedRowName());
    // The model stores the file spelling, while the cell, the icon and the page work with the type
    // name: choosing "Satellite" stores "SATELLITE".
    if (model >= 0)
        m_models.at(model)->type = fileTypeOfTypeName(name);
    const int row = existingModelTableWidget->currentRow();
    if (QTableWidgetItem *item = existingModelTableWidget->item(row, 2))
        item->setText(name.toUpper());
    setIconCell(row, defaultIconOfType(name));
    applyButton->setEnabled(true);
    slotSetNewModelName();
}

// ---- parameters ----

bool SDeviceModelWizardCls::deleteParameterFromSelectedModel()
{
    // Splits off a trailing index: "Rate[2]" captures "2", so index 2 is removed, while "Rate"
    // does not match and stands for index 0. The first group is greedy, so only the last pair of
    // brackets counts.
    static const QRegularExpression indexed(QStringLiteral("^(.*)\\[([0-9]+)\\]$"));
    QList<int> rows;
    // The selection lists cells, several to a row, and each row must be handled once.
    for (const QModelIndex &index : existingModelParamTableWidget->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows.append(index.row());
    for (int row : std::as_const(rows)) {
        const QTableWidgetItem *keyItem = existingModelParamTableWidget->item(row, 2);
        const QString key = keyItem ? keyItem->text() : QString();
        if (key.isEmpty() || !m_current)
            continue;
        int at = 0;
        const QTableWidgetItem *propertyItem = existingModelParamTableWidget->item(row, 1);
        const QRegularExpressionMatch match = indexed.match(propertyItem ? propertyItem->text() : QString());
        if (match.hasMatch())
            at = match.captured(2).toInt();
        // Takes the variable out of the model at once; the file follows at Apply. The table rows
        // are left to the caller.
        m_current->removeVariable(key, at);
    }
    return true;
}

void SDeviceModelWizardCls::clearRowFromParametersTable()
{
    if (existingModelParamTableWidget->rowCount() > 0)
        applyButton->setEnabled(true);
    // Has to run before the rows go, because it reads the keywords and indexes from the selected
    // rows.
    deleteParameterFromSelectedModel();
    QList<int> rows;
    for (const QModelIndex &index : existingModelParamTableWidget->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows.append(index.row());
    // Removes from the bottom up, so the remaining numbers stay right: with rows 1 and 3 selected,
    // taking out 3 first leaves row 1 where it was.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : std::as_const(rows))
        existingModelParamTableWidget->removeRow(row);
    if (existingModelParamTableWidget->rowCount() == 0)
        removeCustomPropertyToolButton->setEnabled(false);
    // Binds the page again now that the model has fewer variables.
    if (m_current)
        prepareModelDialog(typeName(m_current->type));
}

void SDeviceModelWizardCls::setEnableRemovePropertyBtn()
{
    removeCustomPropertyToolButton->setEnabled(!existingModelParamTableWidget->selectedItems().isEmpty());
}

void SDeviceModelWizardCls::setEnableDisableApply(bool enabled)
{
    applyButton->setEnabled(enabled);
}

// ---- Apply ----

void SDeviceModelWizardCls::reloadOtherScenarioLibraries()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (!app)
        return;
    // The current scenario is skipped because its library has just been filled with the new
    // records.
    for (S3DVisualizerScenario *scenario : app->scenarios())
        if (scenario && scenario != app->currentScenario())
            scenario->forgetRouterModelLibrary();
}

bool SDeviceModelWizardCls::onApplyClicked()
{
    // Commits a name still being typed. An empty table goes on, so that deleting the last model
    // can be applied as well.
    if (existingModelTableWidget->rowCount() > 0 && !slotSetNewModelName())
        return false;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SRouterModelLibrary *library = scenario ? scenario->routerModelLibrary() : nullptr;
    // Without a library there is nowhere to write, and the false result keeps onOkClicked from
    // closing the dialog.
    if (!library)
        return false;

    // The library takes new records; the files are rewritten where they
    // changed, nothing is deleted first.
    qDeleteAll(library->models());
    library->models().clear();
    const QString homePrefix = deviceModelHome() + QLatin1Char('/');
    // Remembers per type and keyword whether the catalogue lists it as an array member, which
    // spares repeated searches.
    QHash<QString, QHash<QString, bool>> arrayKeywords;
    for (SDeviceModel *model : std::as_const(m_models)) {
        auto *record = new SRouterModel;
        record->setFilePath(model->modelFile);
        record->setVariable(new SModVariableEntry(QStringLiteral("ROUTER-MODEL"), model->modelName(), -1));
        record->setVariable(new SModVariableEntry(QStringLiteral("#%TYPE"), model->type, -1));
        QString icon = model->iconFile;
        // With a home of "/opt/kelio", "/opt/kelio/gui/a.png" becomes "gui/a.png". An empty home
        // would leave "/" as the prefix, and remove would then take every slash out of the path.
        if (deviceModelHome().size() > 0)
            icon.remove(homePrefix);
        if (icon.trimmed().isEmpty())
            icon = defaultIconOfType(typeNameOfFileType(model->type));
        record->setVariable(new SModVariableEntry(QStringLiteral("GUI-NODE-2D-ICON"), icon, -1));
        record->setVariable(new SModVariableEntry(QStringLiteral("#%BELONGS-TO"), model->belongsTo, -1));
        // The look-up reads the catalogue variables of the model's type:
        // the type's dialog serves unbound, and each keyword is looked up
        // once per type however many models carry it.
        const QString type = typeName(model->type);
        m_modelDialog = SPropertyDialogRegistry::instance()->getPropertyDialog(type);
        // Fetched again for each model, because adding a type to the outer hash may move its
        // values and leave an older reference dangling.
        QHash<QString, bool> &arrayOfKeyword = arrayKeywords[type];
        for (const SModVariableEntry *entry : model->variables()) {
            if (entry->keyword == QLatin1String("isDeviceModelComponent"))
                continue;
            auto known = arrayOfKeyword.constFind(entry->keyword);
            if (known == arrayOfKeyword.cend())
                known = arrayOfKeyword.insert(entry->keyword, findParameterInPages(entry->keyword).arrayMember);
            // Index 0 is ambiguous, and the catalogue settles it: for an array member 0 is a real
            // position and stays, for a plain variable it becomes -1. Any other index is kept, so
            // index 2 stays 2 in both cases.
            const int index = *known || entry->index != 0 ? entry->index : -1;
            record->setVariable(new SModVariableEntry(entry->keyword, entry->value, index));
        }
        library->models().append(record);
    }
    // The loop pointed m_modelDialog at the dialogs of other types; this brings back the one for
    // the model being shown, or none if no model is current.
    if (m_current) {
        prepareModelDialog(typeName(m_current->type));
    } else {
        releaseModelDialog();
        m_modelDialog = nullptr;
    }

    QStringList errors;
    // On failure the library in memory already holds the new records, while Apply stays as it was
    // and the dialog remains open for another try.
    if (!library->writeModel(&errors)) {
        SMessageBox::critical(this, QStringLiteral("Kelio"), errors.join(QLatin1Char('\n')));
        return false;
    }
    reloadOtherScenarioLibraries();
    // Runs the Apply of the Toolset Editor without showing it, and only after the models were
    // written successfully.
    SCustomizeToolsetWizard toolsets(nullptr, true);
    toolsets.slotOnApplyClicked();
    applyButton->setEnabled(false);
    return true;
}

void SDeviceModelWizardCls::onOkClicked()
{
    // A disabled Apply button means there is nothing to write, so OK can close directly. If Apply
    // fails, the dialog stays open.
    if (applyButton->isEnabled() && !onApplyClicked())
        return;
    if (!m_nameValid)
        return;
    accept();
}

void SDeviceModelWizardCls::onCancelClicked()
{
    // Edits since the last Apply are dropped together with the dialog's own models; what an
    // earlier Apply wrote remains.
    reject();
}

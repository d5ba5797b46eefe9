/*
 * Runs the antenna model dialog, which moves named models between an ".antenna-models" file and
 * the current scenario and edits them on a borrowed property page. The import tab lists the loaded
 * file's models beside the chosen ones; the properties tab shows the chosen names in
 * antennaListWidget. Edits go to the wizard's own copies in m_scenarioModels, and the scenario
 * sees them once Apply hands it a fresh handler. The slots use a row of the shown list as the
 * index into m_scenarioModels, so rows and models have to be added and removed together. Before a
 * model is deleted, the property page has to let go of it.
 */
#include "Wizards/SAntennaModelWizard.h"

#include "Framework/BUFDialogSeam.h"
#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QIcon>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace {
const QString kAntennaModelWizardTitle = QStringLiteral("Kelio");

// Null when no application instance exists, so callers have to test the result before using it.
S3DVisualizerScenario *antennaModelWizardScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// Reads the variable anew on each call. When it is unset or empty the user gets a message and the
// empty string is still returned, so callers carry on with paths that start at "/gui" or "/data".
QString antennaModelWizardHome(QWidget *parent)
{
    const QString home = qEnvironmentVariable("KELIO_HOME");
    if (home.isEmpty())
        SMessageBox::critical(parent, kAntennaModelWizardTitle,
                              QStringLiteral("Incorrect %1_HOME! Please check %1_HOME").arg(QStringLiteral("KELIO")));
    return home;
}
} // namespace

SAntennaModelWizard::SAntennaModelWizard(QWidget *parent)
    : QDialog(parent)
{
    setupUi(this);
    const QString home = antennaModelWizardHome(this);
    setWindowIcon(QIcon(home + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    newModelButton->setIcon(QIcon(home + QStringLiteral("/gui/icons/ScenarioDesigner/icons/addButton.png")));
    removeButton->setIcon(QIcon(home + QStringLiteral("/gui/icons/ScenarioDesigner/icons/removeButton.png")));
    for (QListWidget *list : {availableModelList, selectedModelList, antennaListWidget})
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    // In a QDialog an auto-default button can be pressed by Enter. With that off for these three,
    // Enter in the name field ends the edit without also triggering OK, Apply or Cancel.
    for (QPushButton *button : {applyButton, okButton, cancelButton})
        button->setAutoDefault(false);
    applyButton->setEnabled(false);

    m_propertyLayout = new QHBoxLayout;
    m_propertyLayout->setContentsMargins(0, 0, 0, 0);
    framePropertyEditor->setLayout(m_propertyLayout);
    // The page is lent by the registry's dialog, not built here, so the destructor has to give it
    // back. Without that dialog the user gets the message below, and execWithFile later returns an
    // empty string without opening the wizard.
    m_dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Antenna"));
    if (m_dialog) {
        m_widget = m_dialog->lendPage(framePropertyEditor);
        m_propertyLayout->addWidget(m_widget);
        connect(m_widget, &SSDPropertyDialogWidget::valueModified, this, &SAntennaModelWizard::setEnableDisableApply);
    } else {
        SMessageBox::critical(this, kAntennaModelWizardTitle,
                              QStringLiteral("Incorrect/Corrupted settings file, please check error log for more "
                                             "information"));
    }

    connect(okButton, &QPushButton::clicked, this, &SAntennaModelWizard::slotOnOkClicked);
    connect(applyButton, &QPushButton::clicked, this, &SAntennaModelWizard::slotOnApplyClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(browseButton, &QToolButton::clicked, this, &SAntennaModelWizard::slotOnBrowseClicked);
    connect(newModelButton, &QToolButton::clicked, this, &SAntennaModelWizard::slotOnAddNewClicked);
    connect(removeButton, &QToolButton::clicked, this, &SAntennaModelWizard::slotOnRemoveClicked);
    // Queued, so the lists are rebuilt from the event loop after the tab widget has finished its
    // own change.
    connect(tabWidget, &QTabWidget::currentChanged, this, &SAntennaModelWizard::slotPropertiesTabClicked,
            Qt::QueuedConnection);
    connect(moveOneRightButton, &QPushButton::clicked, this, &SAntennaModelWizard::slotOnMoveRight);
    connect(movveAllRightButton, &QPushButton::clicked, this, &SAntennaModelWizard::slotOnMoveAllRight);
    connect(moveAllLeftButton_2, &QPushButton::clicked, this, &SAntennaModelWizard::slotOnMoveLeft);
    connect(moveAllLeftButton, &QPushButton::clicked, this, &SAntennaModelWizard::slotOnMoveAllLeft);
    connect(antennaListWidget, &QListWidget::currentItemChanged, this, &SAntennaModelWizard::slotOnCurrentItemChanged);
    connect(antennaListWidget, &QListWidget::itemSelectionChanged, this,
            &SAntennaModelWizard::slotOnListItemSelectionChanged);
    // The rename slot can open a message box and move the focus. Being queued, it does so from the
    // event loop and not inside the line edit's own key or focus handling.
    connect(LEAntennaFileName, &QLineEdit::editingFinished, this, &SAntennaModelWizard::slotOnLineEditreturned,
            Qt::QueuedConnection);
}

SAntennaModelWizard::~SAntennaModelWizard()
{
    // The page goes back to its dialog, bound to none of the models below.
    if (m_dialog)
        m_dialog->takeBackPage();
    // Deleting a Qt layout does not delete the widgets it arranged, so this does not touch the
    // lent page.
    delete m_propertyLayout;
    m_propertyLayout = nullptr;
    // These are the wizard's own copies. The models read from a file belong to m_available and go
    // with it.
    qDeleteAll(m_scenarioModels);
}

// Allocates a new entry for each entry of the source, so changing the copy's values leaves the
// source as it was. The source folder is not an entry and has to be carried over separately,
// because takeIntoScenario needs it to complete file names. The caller owns the result.
SAntennaModel *SAntennaModelWizard::copyOf(const SAntennaModel *model)
{
    auto *copy = new SAntennaModel;
    copy->setSourceFolder(model->sourceFolder());
    for (const SModVariableEntry *entry : model->variables())
        copy->setVariable(new SModVariableEntry(*entry));
    return copy;
}

// Exact, case-sensitive match that gives the first row, or -1 when the name is not listed. Callers
// use the result both as a duplicate test and, for selectedModelList, as the position of the model
// in m_scenarioModels.
int SAntennaModelWizard::rowOfName(const QListWidget *list, const QString &name) const
{
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->text() == name)
            return row;
    return -1;
}

// Fills both lists, runs the dialog modally and returns a path: the file last loaded or browsed to
// when accepted, the given one when cancelled. Without a property page it returns an empty string
// at once.
QString SAntennaModelWizard::execWithFile(const QString &path)
{
    if (!m_dialog)
        return QString();
    m_givenFile = path;
    m_currentFile = path;
    // completeSuffix is everything after the first dot of the file name, and it has to equal this
    // text exactly. For another path the name is remembered but nothing is read.
    if (QFileInfo(path).completeSuffix() == QLatin1String("antenna-models")) {
        lineEdit->setText(path);
        loadFile(path);
    }
    if (!m_importing) {
        S3DVisualizerScenario *scenario = antennaModelWizardScenario();
        SAntennaModelHandler *handler = scenario ? scenario->antennaModelHandler() : nullptr;
        // The scenario's models are taken only while the wizard holds none, so a second call on
        // the same wizard keeps the models already being edited. They are copied, which leaves the
        // scenario's handler unchanged until Apply.
        if (handler && !handler->models().isEmpty() && m_scenarioModels.isEmpty()) {
            for (const SAntennaModel *model : handler->models()) {
                if (rowOfName(selectedModelList, model->modelName()) >= 0)
                    continue;
                // Model and row are appended as a pair, and a repeated name is skipped for both,
                // which keeps row and index equal.
                m_scenarioModels.append(copyOf(model));
                selectedModelList->addItem(model->modelName());
            }
        }
    }
    updateMoveButtons();
    exec();
    return result() == QDialog::Accepted ? m_currentFile : m_givenFile;
}

// Replaces m_available and adds the names it read to the available list without clearing that list
// first. Unnamed models and names already listed get no row, since the move slots find a model by
// its name.
void SAntennaModelWizard::loadFile(const QString &path)
{
    m_currentFile = path;
    // A new handler: the models of the file loaded before go with the old.
    m_available = std::make_unique<SAntennaModelHandler>(path);
    m_available->readFile();
    for (const SAntennaModel *model : m_available->models()) {
        const QString name = model->modelName();
        if (name.isEmpty() || rowOfName(availableModelList, name) >= 0)
            continue;
        auto *item = new QListWidgetItem(name, availableModelList);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
}

// Has to run after each change to the two import lists. Besides the button states it makes row 0
// current in each non-empty list, and the single-move slots act on the current item;
// slotOnMoveAllLeft depends on this to walk through the whole list.
void SAntennaModelWizard::updateMoveButtons()
{
    const bool available = availableModelList->count() > 0;
    const bool selected = selectedModelList->count() > 0;
    movveAllRightButton->setEnabled(available);
    moveOneRightButton->setEnabled(available);
    moveAllLeftButton->setEnabled(selected);
    moveAllLeftButton_2->setEnabled(selected);
    if (available)
        availableModelList->setCurrentRow(0);
    if (selected)
        selectedModelList->setCurrentRow(0);
}

// ---- import ----

void SAntennaModelWizard::slotOnBrowseClicked()
{
    const QString path = BUFDialogSeam::openFile(this, tr("Antenna Model file"),
                                                 antennaModelWizardHome(this) + QStringLiteral("/data/antenna"),
                                                 tr("Antenna Model File(*.antenna-models)"));
    // A cancelled choice keeps the file the editor is on.
    if (path.isEmpty())
        return;
    // The question comes before any state changes, so declining it leaves the file name, the list
    // and the loaded models as they were.
    if (availableModelList->count() > 0) {
        const auto answer = SMessageBox::question(this, kAntennaModelWizardTitle,
                                                  QStringLiteral("Do you want to overwrite the existing Model(s) ?"),
                                                  QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return;
    }
    m_currentFile = path;
    lineEdit->setText(path);
    // Has to precede loadFile, which skips names already listed: a model of the new file sharing a
    // name with an old row would otherwise get no row of its own.
    availableModelList->clear();
    if (QFileInfo(path).completeSuffix() == QLatin1String("antenna-models")) {
        m_importing = true;
        loadFile(path);
        m_importing = false;
    }
    updateMoveButtons();
}

// One more than the largest number in use, so gaps are not filled: with NewAntennaModel2 and
// NewAntennaModel7 selected the result is NewAntennaModel8, and with no such name it is
// NewAntennaModel1. The prefix is 15 characters long, hence mid(15); a name whose rest is not a
// number is passed over.
QString SAntennaModelWizard::nextNewModelName() const
{
    int largest = 0;
    for (int row = 0; row < selectedModelList->count(); ++row) {
        const QString text = selectedModelList->item(row)->text();
        if (!text.contains(QLatin1String("NewAntennaModel")))
            continue;
        bool ok = false;
        const int n = text.mid(15).toInt(&ok);
        if (ok && n > largest)
            largest = n;
    }
    return QStringLiteral("NewAntennaModel%1").arg(largest + 1);
}

// Finds the model by name in the loaded file and passes it to the overload below. The target name
// differs from the available name when a duplicate is added as a new model.
void SAntennaModelWizard::takeIntoScenario(const QString &availableName, const QString &targetName)
{
    if (!m_available)
        return;
    for (const SAntennaModel *model : m_available->models())
        if (model->modelName() == availableName) {
            takeIntoScenario(model, targetName);
            return;
        }
}

// Appends a renamed copy at the end of m_scenarioModels, so the caller has to add the matching row
// at the end of selectedModelList. A null source adds nothing.
void SAntennaModelWizard::takeIntoScenario(const SAntennaModel *source, const QString &targetName)
{
    if (!source)
        return;
    // A copy: the handler keeps its own model, so each has one owner.
    SAntennaModel *model = copyOf(source);
    model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), targetName, 0);
    // File values have to stay valid away from the file they came from. Backslashes become slashes
    // first, so that one test finds a folder in either style. A bare name gets the source folder,
    // which ends in "/": "omni.pat" read from "/models/" becomes "/models/omni.pat", while a value
    // that already has a slash gets no prefix.
    for (SModVariableEntry *entry : model->variables()) {
        if (!entry->keyword.contains(QLatin1String("-FILE")))
            continue;
        entry->value.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!entry->value.contains(QLatin1Char('/')) && !model->sourceFolder().isEmpty())
            entry->value.prepend(model->sourceFolder());
    }
    m_scenarioModels.append(model);
}

// Call this before a model is deleted or handed to another owner; otherwise the page would keep
// pointing at it. Clearing m_modelBound also stops later slots from validating a page that shows
// no model.
void SAntennaModelWizard::forgetIfBound(const SAntennaModel *model)
{
    if (m_widget && model && m_widget->boundComponent() == model) {
        m_widget->releaseComponent();
        m_modelBound = false;
    }
}

// Deletes the model but not its row: callers remove the row of the same index themselves. A
// position outside the list is ignored.
void SAntennaModelWizard::dropScenarioModelAt(int position)
{
    if (position < 0 || position >= m_scenarioModels.size())
        return;
    forgetIfBound(m_scenarioModels.at(position));
    delete m_scenarioModels.takeAt(position);
}

// Moves the current available model into the scenario. A name already selected makes the user
// choose between a generated new name, replacing the old model, or leaving everything unchanged.
void SAntennaModelWizard::slotOnMoveRight()
{
    QListWidgetItem *item = availableModelList->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    const int duplicate = rowOfName(selectedModelList, name);
    if (duplicate < 0) {
        selectedModelList->addItem(name);
        takeIntoScenario(name, name);
    } else {
        SMessageBox box(QMessageBox::Question, kAntennaModelWizardTitle,
                        QStringLiteral("Do you want to Add as new model  or overwrite the duplicate model ?"),
                        QMessageBox::NoButton, this);
        QAbstractButton *asNew = box.addButton(tr("Add As New Model"), QMessageBox::AcceptRole);
        QAbstractButton *overwrite = box.addButton(tr("Overwrite"), QMessageBox::DestructiveRole);
        box.addButton(tr("Cancel"), QMessageBox::RejectRole);
        SMessageBox::run(box);
        if (box.clickedButton() == asNew) {
            const QString newName = nextNewModelName();
            selectedModelList->addItem(newName);
            takeIntoScenario(name, newName);
        } else if (box.clickedButton() == overwrite) {
            // The duplicate's row number is also its model's index, so both go by the same number.
            // The replacement is then appended at the end of both lists and does not take the old
            // position.
            delete selectedModelList->takeItem(duplicate);
            dropScenarioModelAt(duplicate);
            selectedModelList->addItem(name);
            takeIntoScenario(name, name);
        } else {
            return;
        }
    }
    // Only the row goes; the handler still holds its model, since the scenario received a copy.
    delete availableModelList->takeItem(availableModelList->row(item));
    applyButton->setEnabled(true);
    updateMoveButtons();
}

// Moves every listed model, asking at most once about duplicates. The answer applies to the whole
// batch, and a cancel returns before anything has changed.
void SAntennaModelWizard::slotOnMoveAllRight()
{
    if (availableModelList->count() > 0) {
        // Names in sets and the largest new-model number kept as names are
        // added: moving many models stays linear in their number.
        QSet<QString> selected;
        for (int row = 0; row < selectedModelList->count(); ++row)
            selected.insert(selectedModelList->item(row)->text());
        QStringList names;
        bool anyDuplicate = false;
        for (int row = 0; row < availableModelList->count(); ++row) {
            names.append(availableModelList->item(row)->text());
            anyDuplicate = anyDuplicate || selected.contains(names.last());
        }
        bool overwriteAll = false;
        if (anyDuplicate) {
            SMessageBox box(QMessageBox::Question, kAntennaModelWizardTitle,
                            QStringLiteral("Do you want to Add all as new Model or overwrite the Duplicate Model(s) ?"),
                            QMessageBox::NoButton, this);
            QAbstractButton *asNew = box.addButton(tr("Add All As New Model"), QMessageBox::AcceptRole);
            QAbstractButton *overwrite = box.addButton(tr("Overwrite All"), QMessageBox::DestructiveRole);
            box.addButton(tr("Cancel"), QMessageBox::RejectRole);
            SMessageBox::run(box);
            if (box.clickedButton() == overwrite)
                overwriteAll = true;
            else if (box.clickedButton() != asNew)
                return;
        }
        if (overwriteAll) {
            const QSet<QString> incoming(names.cbegin(), names.cend());
            // Runs from the last row up, so removing a row and its model does not shift the rows
            // still to be looked at.
            for (int row = selectedModelList->count() - 1; row >= 0; --row)
                if (incoming.contains(selectedModelList->item(row)->text())) {
                    delete selectedModelList->takeItem(row);
                    dropScenarioModelAt(row);
                }
            selected.subtract(incoming);
        }
        // One lookup table replaces a search through the handler for each name. The first model of
        // a name is kept, the same one the search by name would find.
        QHash<QString, const SAntennaModel *> sources;
        if (m_available)
            for (const SAntennaModel *model : m_available->models())
                if (!sources.contains(model->modelName()))
                    sources.insert(model->modelName(), model);
        // Turns the next free number back into the largest one used. It has to be computed after
        // the overwrite step, so that removed names no longer count.
        int largest = nextNewModelName().mid(15).toInt() - 1;
        for (const QString &name : std::as_const(names)) {
            QString target = name;
            if (!overwriteAll && selected.contains(name)) {
                // With A selected and A and NewAntennaModel1 incoming, largest starts at 0 and A
                // becomes NewAntennaModel1. The incoming NewAntennaModel1 is then itself found in
                // the set and becomes NewAntennaModel2. This works because each target is put into
                // the set as soon as it is used.
                target = QStringLiteral("NewAntennaModel%1").arg(++largest);
            } else if (name.contains(QLatin1String("NewAntennaModel"))) {
                bool ok = false;
                const int n = name.mid(15).toInt(&ok);
                if (ok && n > largest)
                    largest = n;
            }
            selectedModelList->addItem(target);
            selected.insert(target);
            takeIntoScenario(sources.value(name), target);
        }
        availableModelList->clear();
        applyButton->setEnabled(true);
    }
    updateMoveButtons();
}

// Takes the current model out of the scenario and lists its name as available again. It also
// serves as the loop body of slotOnMoveAllLeft, which sets m_moveAll because it has already asked
// the question below.
void SAntennaModelWizard::slotOnMoveLeft()
{
    QListWidgetItem *item = selectedModelList->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    const int existing = rowOfName(availableModelList, name);
    if (existing >= 0) {
        if (!m_moveAll) {
            const auto answer = SMessageBox::question(
                this, kAntennaModelWizardTitle,
                QStringLiteral("Do you want to remove the existing Model(s) from current scenario ?"),
                QMessageBox::Ok | QMessageBox::Cancel);
            if (answer != QMessageBox::Ok)
                return;
        }
        delete availableModelList->takeItem(existing);
    }
    auto *back = new QListWidgetItem(name, availableModelList);
    back->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    for (int i = 0; i < m_scenarioModels.size(); ++i) {
        if (m_scenarioModels.at(i)->modelName() != name)
            continue;
        // The model leaves m_scenarioModels before it changes hands, so it never has two owners.
        // The page is released because the handler, and the model with it, is destroyed when
        // another file is loaded.
        SAntennaModel *model = m_scenarioModels.takeAt(i);
        forgetIfBound(model);
        if (!m_available)
            m_available = std::make_unique<SAntennaModelHandler>(QString());
        // The handler keeps its own model of that name; this one then goes.
        if (!m_available->addModel(model))
            delete model;
        break;
    }
    delete selectedModelList->takeItem(selectedModelList->row(item));
    applyButton->setEnabled(true);
    updateMoveButtons();
}

// Asks once if any name is already available, then moves the models one at a time through
// slotOnMoveLeft.
void SAntennaModelWizard::slotOnMoveAllLeft()
{
    if (!m_available)
        m_available = std::make_unique<SAntennaModelHandler>(QString());
    bool anyDuplicate = false;
    for (int row = 0; row < selectedModelList->count() && !anyDuplicate; ++row)
        anyDuplicate = rowOfName(availableModelList, selectedModelList->item(row)->text()) >= 0;
    if (anyDuplicate) {
        const auto answer = SMessageBox::question(
            this, kAntennaModelWizardTitle,
            QStringLiteral("Do you want to remove the existing Model(s) from current scenario ?"),
            QMessageBox::Ok | QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return;
    }
    m_moveAll = true;
    // The count is fixed before the loop because each pass removes a row. Each pass also ends by
    // making row 0 current, which gives the next pass its item.
    const int count = selectedModelList->count();
    for (int i = 0; i < count; ++i)
        slotOnMoveLeft();
    m_moveAll = false;
    applyButton->setEnabled(true);
    selectedModelList->clear();
    updateMoveButtons();
}

// ---- properties ----

bool SAntennaModelWizard::validateBound()
{
    return !m_widget || m_widget->validateForApply();
}

// Does not touch m_modelBound: callers that start showing a model set it themselves, while
// forgetIfBound clears it.
void SAntennaModelWizard::bind(SAntennaModel *model)
{
    if (m_widget && model)
        m_widget->setComponent(model);
}

void SAntennaModelWizard::showProperties(bool on)
{
    framePropertyEditor->setLineWidth(on ? 1 : 0);
    if (m_widget)
        m_widget->setVisible(on);
}

// Carries the names from the list of the tab being left to the list of the tab being opened. Tab 0
// is the import tab; renames, additions and removals made on the properties tab reach
// selectedModelList only here.
void SAntennaModelWizard::slotPropertiesTabClicked(int index)
{
    if (m_tabSwitching)
        return;
    if (index == 0) {
        selectedModelList->clear();
        for (int row = 0; row < antennaListWidget->count(); ++row)
            selectedModelList->addItem(antennaListWidget->item(row)->text());
        if (!m_scenarioModels.isEmpty() && !validateBound()) {
            m_tabSwitching = true;
            tabWidget->setCurrentIndex(1);
            m_tabSwitching = false;
            return;
        }
        updateMoveButtons();
        return;
    }
    {
        // Clearing and refilling would otherwise run the selection slots on a half-built list and
        // bind models along the way.
        const QSignalBlocker blocker(antennaListWidget);
        antennaListWidget->clear();
        for (int row = 0; row < selectedModelList->count(); ++row)
            antennaListWidget->addItem(selectedModelList->item(row)->text());
    }
    if (m_scenarioModels.isEmpty() || selectedModelList->count() == 0) {
        removeButton->setEnabled(false);
        showProperties(false);
        LEAntennaFileName->clear();
        LEAntennaFileName->setEnabled(false);
        return;
    }
    {
        const QSignalBlocker blocker(antennaListWidget);
        antennaListWidget->setCurrentRow(0);
        antennaListWidget->item(0)->setSelected(true);
    }
    // The row was selected with signals blocked, so the selection slot did not run and the
    // binding, the name field and the buttons have to be set here. Row 0 belongs to the first
    // model.
    bind(m_scenarioModels.first());
    m_modelBound = true;
    showProperties(true);
    removeButton->setEnabled(true);
    LEAntennaFileName->setEnabled(true);
    LEAntennaFileName->setText(antennaListWidget->item(0)->text());
}

void SAntennaModelWizard::slotOnCurrentItemChanged(QListWidgetItem *, QListWidgetItem *previous)
{
    m_previousItem = previous;
}

// Binds the model of the newly selected row, provided that the values of the model bound so far
// are accepted.
void SAntennaModelWizard::slotOnListItemSelectionChanged()
{
    const QList<QListWidgetItem *> selected = antennaListWidget->selectedItems();
    if (antennaListWidget->count() == 0 || selected.isEmpty()) {
        removeButton->setEnabled(false);
        LEAntennaFileName->setEnabled(false);
        if (antennaListWidget->count() > 0) {
            // Keeps a row selected while the list has any. This change is not blocked, so it
            // enters this slot again, and that inner call does the binding.
            antennaListWidget->item(antennaListWidget->count() - 1)->setSelected(true);
            removeButton->setEnabled(true);
            LEAntennaFileName->setEnabled(true);
        }
        return;
    }
    QListWidgetItem *item = selected.first();
    const int row = antennaListWidget->row(item);
    removeButton->setEnabled(true);
    LEAntennaFileName->setEnabled(true);
    // The page still shows the earlier model here, so the check has to come before bind replaces
    // it. With no model bound there is nothing to check.
    if (!m_modelBound || validateBound()) {
        {
            const QSignalBlocker blocker(antennaListWidget);
            antennaListWidget->setCurrentRow(row);
        }
        LEAntennaFileName->setText(item->text());
        if (row < m_scenarioModels.size())
            bind(m_scenarioModels.at(row));
        showProperties(true);
        m_modelBound = true;
        return;
    }
    // A refused value keeps the user on the bound model.
    if (m_previousItem && antennaListWidget->row(m_previousItem) >= 0) {
        const QSignalBlocker blocker(antennaListWidget);
        antennaListWidget->setCurrentItem(m_previousItem);
        m_previousItem->setSelected(true);
        LEAntennaFileName->setText(m_previousItem->text());
    }
}

// Renames the model of the current row after checking the typed name. Blanks around the name are
// trimmed; an empty or refused name puts the old one back. The new name goes into both the list
// item and the model's entry, because the lists and the handler look models up by name.
void SAntennaModelWizard::slotOnLineEditreturned()
{
    const int row = antennaListWidget->currentRow();
    if (m_scenarioModels.isEmpty() || row < 0 || row >= m_scenarioModels.size())
        return;
    SAntennaModel *model = m_scenarioModels.at(row);
    const QString name = LEAntennaFileName->text().trimmed();
    const QString old = model->modelName();
    QListWidgetItem *item = antennaListWidget->item(row);
    if (name.isEmpty()) {
        LEAntennaFileName->setText(old);
        item->setText(old);
        validateBound();
        applyButton->setEnabled(true);
        return;
    }
    static const QStringList types{QStringLiteral("OMNIDIRECTIONAL"), QStringLiteral("SWITCHED-BEAM"),
                                   QStringLiteral("STEERABLE"), QStringLiteral("PATTERNED")};
    QString refusal;
    // Compared in upper case, so "Steerable" is refused just like "STEERABLE". The checks form a
    // chain, and the user sees the first reason that applies.
    if (types.contains(name.toUpper()))
        refusal = QStringLiteral("Invalid Model Name! Antenna Model Name should be different from Antenna Model Type");
    else if (name.contains(QRegularExpression(QStringLiteral("\\s"))))
        // A name with a blank would be read back as its first word.
        refusal = QStringLiteral("Invalid Model Name! Antenna Model Name should not contain white space.");
    else
        for (int other = 0; other < antennaListWidget->count() && refusal.isEmpty(); ++other)
            if (other != row && antennaListWidget->item(other)->text() == name)
                refusal = QStringLiteral("Duplicate Model Name! Antenna Model Already Exists.");
    if (!refusal.isEmpty()) {
        SMessageBox::information(this, kAntennaModelWizardTitle, refusal);
        LEAntennaFileName->setText(old);
        LEAntennaFileName->setFocus();
        return;
    }
    if (name == item->text()) {
        validateBound();
        applyButton->setEnabled(true);
        return;
    }
    item->setText(name);
    model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), name, 0);
    bind(model);
    validateBound();
    applyButton->setEnabled(true);
}

// Appends a model that holds only a generated name and binds it for editing. If the values of the
// currently bound model are refused, nothing is added and the user stays on that model.
void SAntennaModelWizard::slotOnAddNewClicked()
{
    m_modelBound = antennaListWidget->count() > 0;
    if (!m_scenarioModels.isEmpty() && m_modelBound && !validateBound())
        return;
    QList<int> used;
    static const QRegularExpression numbered(QStringLiteral("^NewAntennaModel([0-9]+)$"));
    for (int row = 0; row < antennaListWidget->count(); ++row) {
        const QRegularExpressionMatch match = numbered.match(antennaListWidget->item(row)->text());
        if (match.hasMatch())
            used.append(match.captured(1).toInt());
    }
    // Takes the smallest free number from 0 up, unlike nextNewModelName, which goes past the
    // largest: with NewAntennaModel0 and NewAntennaModel2 listed, the new one is NewAntennaModel1.
    int n = 0;
    while (used.contains(n))
        ++n;
    m_newModelName = QStringLiteral("NewAntennaModel%1").arg(n);
    auto *model = new SAntennaModel;
    model->addVariable(QStringLiteral("ANTENNA-MODEL-NAME"), m_newModelName, 0);
    m_scenarioModels.append(model);
    m_lastNewModel = model;
    {
        const QSignalBlocker blocker(antennaListWidget);
        antennaListWidget->addItem(m_newModelName);
        antennaListWidget->setCurrentRow(antennaListWidget->count() - 1);
        antennaListWidget->item(antennaListWidget->count() - 1)->setSelected(true);
    }
    bind(model);
    m_modelBound = true;
    showProperties(true);
    removeButton->setEnabled(true);
    LEAntennaFileName->setEnabled(true);
    LEAntennaFileName->setText(m_newModelName);
    applyButton->setEnabled(true);
}

// Removes the selected row together with its model, then binds the model of whichever row the list
// has made current, or empties the editor when there is none.
void SAntennaModelWizard::slotOnRemoveClicked()
{
    const QList<QListWidgetItem *> selected = antennaListWidget->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = antennaListWidget->row(selected.first());
    {
        // Taking the item out changes the selection while the model is still in m_scenarioModels.
        // Unblocked, the selection slot would run with rows and models out of step.
        const QSignalBlocker blocker(antennaListWidget);
        delete antennaListWidget->takeItem(row);
    }
    // Compared before the model is deleted, so m_lastNewModel is not left pointing at freed
    // memory.
    if (m_scenarioModels.value(row) == m_lastNewModel)
        m_lastNewModel = nullptr;
    dropScenarioModelAt(row);
    // The remembered item may be the one just deleted.
    m_previousItem = nullptr;
    // Read only after row and model are both gone, so the index fits again: of A, B and C with B
    // removed, C is at 1 in the list and in m_scenarioModels.
    const int current = antennaListWidget->currentRow();
    if (antennaListWidget->count() > 0 && current >= 0 && current < m_scenarioModels.size()) {
        bind(m_scenarioModels.at(current));
        m_modelBound = true;
        LEAntennaFileName->setText(antennaListWidget->item(current)->text());
    } else {
        m_modelBound = false;
        removeButton->setEnabled(false);
        showProperties(false);
        LEAntennaFileName->clear();
        LEAntennaFileName->setEnabled(false);
    }
    if (!m_scenarioModels.isEmpty() && m_modelBound)
        validateBound();
    applyButton->setEnabled(true);
}

// Hands the scenario a new handler filled with copies, so the wizard can go on editing its own
// models afterwards. Returns false, with nothing handed over, when the bound model's values are
// refused.
bool SAntennaModelWizard::slotOnApplyClicked()
{
    if (m_modelBound && !m_scenarioModels.isEmpty() && !validateBound())
        return false;
    auto handler = std::make_unique<SAntennaModelHandler>(QString());
    for (const SAntennaModel *model : std::as_const(m_scenarioModels)) {
        // addModel takes the copy over only when it returns true; a copy refused for its name
        // still belongs to this loop and has to be deleted.
        SAntennaModel *copy = copyOf(model);
        if (!handler->addModel(copy))
            delete copy;
    }
    if (S3DVisualizerScenario *scenario = antennaModelWizardScenario()) {
        // Ownership passes to the scenario with release(). Without a scenario the unique_ptr still
        // holds the handler and destroys it along with its copies at the end.
        scenario->setAntennaModelHandler(handler.release());
        scenario->setModified(true);
    }
    applyButton->setEnabled(false);
    return true;
}

// A disabled Apply button means no change is waiting, so the dialog closes at once. Otherwise it
// closes only if applying succeeds, which keeps it open on a refused value.
void SAntennaModelWizard::slotOnOkClicked()
{
    if (!applyButton->isEnabled() || slotOnApplyClicked())
        accept();
}

// Receives the page's valueModified signal. The button state matters beyond its look, because
// slotOnOkClicked reads it to decide whether to apply before closing.
void SAntennaModelWizard::setEnableDisableApply(bool enabled)
{
    applyButton->setEnabled(enabled);
}

// The page is on loan from its dialog and goes back in the destructor, so a caller must not delete
// it.
SSDPropertyDialogWidget *SAntennaModelWizard::propertyWidget() const
{
    return m_widget;
}

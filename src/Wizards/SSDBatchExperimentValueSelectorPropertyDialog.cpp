/*
 * Lets the user put together a comma-separated list of values for one parameter, using the kind of
 * editor that suits the parameter's type. selectValues drives it all: it splits the incoming text
 * into the list, places an editor in the dialog, runs the modal loop, and writes the joined list
 * back if the user accepted. Edits arrive through valueChanged, which keeps only the latest value,
 * and the add button moves that value into the list. m_values and the list widget hold the same
 * entries in the same order, so each change must be made to both.
 */
#include "Wizards/SSDBatchExperimentValueSelectorPropertyDialog.h"

#include "ui_SSDBatchExperimentValueSelectorPropertyDialog.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCheckBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomComboBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomComboDynamicPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomCoordinatesPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomDottedDecimalPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomDoublePropEditor.h"
#include "PropertyDialog/Editors/SSDCustomFileSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomFixedMultiplierPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomIconSelectionPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomIntegerPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTextPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTickBoxPropEditor.h"
#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"
#include "PropertyDialog/Editors/SSDDialogLauncherPropEditors.h"
#include "PropertyDialog/Editors/SSDIntegerRangeEditor.h"
#include "PropertyDialog/Editors/SSDNetworkCheckBoxPropEditor.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Wizards/SModalRunner.h"

#include <QHBoxLayout>

SSDBatchExperimentValueSelectorPropertyDialog::SSDBatchExperimentValueSelectorPropertyDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::BatchExperimentValueSelectorDialog>())
{
    m_ui->setupUi(this);
    SModalRunner::setLogoIcon(this);
    // Despite its name, cancelButton is a button box that delivers both the accepting and the
    // rejecting signal.
    connect(m_ui->cancelButton, &QDialogButtonBox::accepted, this,
            &SSDBatchExperimentValueSelectorPropertyDialog::accept);
    connect(m_ui->cancelButton, &QDialogButtonBox::rejected, this,
            &SSDBatchExperimentValueSelectorPropertyDialog::reject);
    connect(m_ui->addButton, &QPushButton::clicked, this, &SSDBatchExperimentValueSelectorPropertyDialog::slotAddClicked);
    connect(m_ui->removeButton, &QPushButton::clicked, this,
            &SSDBatchExperimentValueSelectorPropertyDialog::slotRemoveClicked);
    connect(m_ui->listWidget, &QListWidget::itemSelectionChanged, this,
            &SSDBatchExperimentValueSelectorPropertyDialog::slotItemSelectionChanged);
    // Nothing is selected yet; slotItemSelectionChanged enables the button once something is.
    m_ui->removeButton->setEnabled(false);
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete Ui
// type, which is included only in this file.
SSDBatchExperimentValueSelectorPropertyDialog::~SSDBatchExperimentValueSelectorPropertyDialog() = default;

QListWidget *SSDBatchExperimentValueSelectorPropertyDialog::listWidget() const { return m_ui->listWidget; }
QPushButton *SSDBatchExperimentValueSelectorPropertyDialog::addButton() const { return m_ui->addButton; }
QPushButton *SSDBatchExperimentValueSelectorPropertyDialog::removeButton() const { return m_ui->removeButton; }

// Never returns null: an unknown or empty type falls through to the plain text editor. Names are
// compared exactly, including case and blanks. The new editor has no parent, so the caller must
// place it in a layout or delete it.
SSDAbstractCustomWidgetPropEditor *SSDBatchExperimentValueSelectorPropertyDialog::createEditor(const QString &type)
{
    // The dialog's own choice: parameter kinds with editors of their own in
    // the property dialogs (arrays among them) are edited here as text.
    if (type == QLatin1String("Selection"))
        return new SSDCustomComboBoxPropEditor;
    if (type == QLatin1String("File"))
        return new SSDCustomFileSelectionPropEditor;
    if (type == QLatin1String("Icon"))
        return new SSDCustomIconSelectionPropEditor;
    if (type == QLatin1String("Time"))
        return new SSDCustomTimeEditPropEditor;
    if (type == QLatin1String("CheckBox"))
        return new SSDCustomCheckBoxPropEditor;
    if (type == QLatin1String("TickBox"))
        return new SSDCustomTickBoxPropEditor;
    if (type == QLatin1String("NetworkCheckBox"))
        return new SSDNetworkCheckBoxPropEditor;
    if (type == QLatin1String("Coordinates"))
        return new SSDCustomCoordinatesPropEditor;
    if (type == QLatin1String("Dotted decimal"))
        return new SSDCustomDottedDecimalPropEditor(nullptr);
    if (type == QLatin1String("Fixed Multiplier"))
        return new SSDCustomFixedMultiplierPropEditor;
    if (type == QLatin1String("Integer"))
        return new SSDCustomIntegerPropEditor;
    if (type == QLatin1String("SelectionDynamic"))
        return new SSDCustomComboDynamicPropEditor;
    if (type == QLatin1String("NodeList"))
        return new SSDNodeListWidgetPropEditor;
    if (type == QLatin1String("Mask"))
        return new SSDMaskPropEditor;
    if (type == QLatin1String("Fixed"))
        return new SSDCustomDoublePropEditor;
    if (type == QLatin1String("NodeRange"))
        return new SSDIntegerRangeEditor;
    if (type == QLatin1String("SlotFile"))
        return new SSDSlotFilePropEditor;
    if (type == QLatin1String("Link16GatewayFile"))
        return new SSDLink16GatewayPropEditor;
    return new SSDCustomTextPropEditor;
}

// Text is both input and result: "1, 2,,3" loads as "1", "2", an empty entry and "3", and
// accepting without changes gives "1, 2, , 3". A null variable returns without opening the dialog.
// Entries are added to m_values without clearing it, so use a new dialog object for each call.
void SSDBatchExperimentValueSelectorPropertyDialog::selectValues(SVariable *variable, QString &text)
{
    if (!variable)
        return;
    QString initial;
    if (!text.trimmed().isEmpty()) {
        const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString part = parts.at(i).trimmed();
            m_values.append(part);
            m_ui->listWidget->addItem(part);
            // The first entry also becomes the editor's starting value, even when it is empty.
            if (i == 0)
                initial = part;
        }
    } else {
        // With no list to start from, the editor opens on the parameter's default, which is not
        // added to the list by itself.
        initial = variable->attribute(QStringLiteral("default"));
    }
    // Gives the add button something to add before the user has edited anything; a value that is
    // already set and not blank is kept.
    if (m_currentValue.trimmed().isEmpty())
        m_currentValue = initial;

    // The shared catalogue parameter lends its editor slot to the dialog
    // for as long as it is open, and gets its own editor back after.
    SSDAbstractCustomWidgetPropEditor *formerEditor = variable->editor();
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString type = variable->attribute(QStringLiteral("type"));
    m_editor = createEditor(type);
    m_editor->setContainer(this);
    m_editor->setVariable(variable);
    layout->addWidget(m_editor);
    variable->setEditor(m_editor);
    // Only this editor kind takes a unit, and it receives it before the value is set.
    if (auto *multiplier = qobject_cast<SSDCustomFixedMultiplierPropEditor *>(m_editor))
        multiplier->setUnit(variable->attribute(QStringLiteral("unit")));
    m_editor->setValue(initial);
    // Installing the layout makes the container the parent of the layout and the editor, so both
    // are destroyed with the dialog. Qt refuses a second layout on the same widget.
    m_ui->specialWidgetContainer->setLayout(layout);

    SModalRunner::exec(this);

    // Runs after accepting and cancelling alike, so the parameter is not left pointing to an
    // editor that dies with this dialog.
    variable->setEditor(formerEditor);
    // After a cancel the caller's text stays exactly as it was. Accepting an emptied list gives
    // empty text.
    if (m_isAccepted)
        text = m_values.join(QStringLiteral(", "));
}

// Takes ownership of the entry: its value is copied and the entry is deleted, so the caller must
// not touch it afterwards. A null entry is ignored and the last value stays.
void SSDBatchExperimentValueSelectorPropertyDialog::valueChanged(SVariable *variable, SModVariableEntry *entry)
{
    Q_UNUSED(variable)
    if (!entry)
        return;
    m_currentValue = entry->value;
    delete entry;
}

void SSDBatchExperimentValueSelectorPropertyDialog::accept()
{
    // selectValues reads this flag after the modal loop to decide whether to write the list back.
    m_isAccepted = true;
    QDialog::accept();
}

// QDialog also comes here for the Escape key and for closing the window, so both count as
// cancelling.
void SSDBatchExperimentValueSelectorPropertyDialog::reject()
{
    m_isAccepted = false;
    QDialog::reject();
}

void SSDBatchExperimentValueSelectorPropertyDialog::slotAddClicked()
{
    // Empty values and exact duplicates are not added. The comparison is by text, so "1" and "1.0"
    // can both be in the list.
    if (m_currentValue.isEmpty() || m_values.contains(m_currentValue))
        return;
    m_values.append(m_currentValue);
    m_ui->listWidget->addItem(m_currentValue);
}

void SSDBatchExperimentValueSelectorPropertyDialog::slotRemoveClicked()
{
    const QList<QListWidgetItem *> selected = m_ui->listWidget->selectedItems();
    // The row is looked up again for each item because earlier removals shift the rest: with a, b,
    // c and both a and c selected, a leaves from row 0 and c is then found at row 1.
    for (QListWidgetItem *item : selected) {
        // The same text can stand twice (empty entries): the item's own
        // position says which one goes.
        const int row = m_ui->listWidget->row(item);
        if (row >= 0 && row < m_values.size())
            m_values.removeAt(row);
        // takeItem only detaches the item and hands over its ownership, so it has to be deleted
        // here.
        delete m_ui->listWidget->takeItem(row);
    }
}

void SSDBatchExperimentValueSelectorPropertyDialog::slotItemSelectionChanged()
{
    m_ui->removeButton->setEnabled(!m_ui->listWidget->selectedItems().isEmpty());
}

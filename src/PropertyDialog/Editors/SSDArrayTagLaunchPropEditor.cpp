/*
 * Lets an array's size be typed in a field or taken from a separate editor opened by a button.
 * Typed text goes straight from textChanged to reportEditedValue; a click waits for editArray,
 * reports the returned size if it differs, and then puts it in the field through setValue. The
 * range accepted for typing comes from the variable's attributes. Both the variable and the
 * catalogue element have to be set before a click, since both are handed to the array editor.
 */
#include "PropertyDialog/Editors/SSDArrayTagLaunchPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Pages/SSDArrayPropertyEditor.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLocale>
#include <QPointer>
#include <QPushButton>

namespace {
// An array has at most as many elements as there are array indices.
constexpr int kArrayLaunchLargestSize = SModVariableEntry::MaxIndex + 1;
const QString kArrayLaunchChannelCount = QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY");
} // namespace

SSDArrayTagLaunchPropEditor::SSDArrayTagLaunchPropEditor(QTableWidget *table)
    : m_table(table)
    , m_lineEdit(new SSDCustomLineEditPropEditor(this))
    , m_arrayButton(new QPushButton(QStringLiteral("..."), this))
    , m_validator(new QIntValidator(1, kArrayLaunchLargestSize, this))
{
    // The C locale matches the QLocale::c() parsing of the field's text on a click, so the
    // system's digit grouping plays no part in either.
    m_validator->setLocale(QLocale::c());
    m_lineEdit->setValidator(m_validator);
    m_lineEdit->setRangeValidator(m_validator, QMetaType::Int);
    m_arrayButton->setFixedWidth(24);
    m_arrayButton->setToolTip(tr("Open array editor"));
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_arrayButton);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_arrayButton, &QPushButton::clicked, this, &SSDArrayTagLaunchPropEditor::slotArrayButtonClicked);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDArrayTagLaunchPropEditor::slotArrayValueChanged);
}

SSDArrayTagLaunchPropEditor::~SSDArrayTagLaunchPropEditor() = default;

void SSDArrayTagLaunchPropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    const QString min = variable ? variable->attribute(QStringLiteral("min")).trimmed() : QString();
    const QString max = variable ? variable->attribute(QStringLiteral("max")).trimmed() : QString();
    bool ok = false;
    // An empty "min" leaves ok false, which is why the fallback below tests for emptiness as well.
    int bottom = min.isEmpty() ? 1 : QLocale::c().toInt(min, &ok);
    if (!min.isEmpty() && !ok)
        bottom = 1;
    // Without a usable "max" the top is what array indices can count: a
    // larger size could never be stored.
    int top = max.isEmpty() ? kArrayLaunchLargestSize : QLocale::c().toInt(max, &ok);
    // A "max" too large for an int also fails the parse and ends at the largest size.
    if (!max.isEmpty() && (!ok || top > kArrayLaunchLargestSize))
        top = kArrayLaunchLargestSize;
    // The bottom is kept between 0 and the top: "min" 5 with "max" 3 gives the range 3 to 3, and
    // "min" -4 gives a bottom of 0.
    bottom = qBound(0, bottom, top);
    m_validator->setRange(bottom, top);
    m_lineEdit->setInvalidMessage(QStringLiteral("Invalid range, allowed range is: %1 to %2")
                                      .arg(m_validator->bottom())
                                      .arg(m_validator->top()));
}

void SSDArrayTagLaunchPropEditor::setValue(const QString &value)
{
    // setText emits textChanged, which reaches slotArrayValueChanged at once, so reporting is off
    // while a value is set by program. It is switched on at the end whatever it was before.
    setReportChanges(false);
    setCurrentValue(value);
    m_lineEdit->setText(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDArrayTagLaunchPropEditor::setEditorFocus()
{
    m_arrayButton->setFocus();
}

void SSDArrayTagLaunchPropEditor::setArrayElement(const QDomNode &element)
{
    m_arrayElement = element;
}

void SSDArrayTagLaunchPropEditor::setEditingEnabled(bool enabled)
{
    // The button stays enabled; the flag is kept to be passed to the array editor on the next
    // click.
    m_editingEnabled = enabled;
    m_lineEdit->setEnabled(enabled);
}

void SSDArrayTagLaunchPropEditor::slotArrayValueChanged(const QString &text)
{
    reportEditedValue(text);
}

void SSDArrayTagLaunchPropEditor::slotArrayButtonClicked()
{
    bool ok = false;
    int size = QLocale::c().toInt(m_lineEdit->text().trimmed(), &ok);
    // Empty, malformed or negative text counts as size 0. If the editor then also returns 0,
    // nothing is reported, but the field is still set to "0".
    if (!ok || size < 0)
        size = 0;
    auto *dialog = dynamic_cast<SSDPropertyDialog *>(container());
    SSDArrayPropertyEditor *editor = SSDArrayPropertyEditor::instance(dialog);
    editor->setEditingEnabled(m_editingEnabled);
    // The editor may outlive this row (a refresh rebuilds the table), so
    // nothing of this object is touched unless it is still there.
    const QPointer<SSDArrayTagLaunchPropEditor> self(this);
    const QPointer<SVariable> variable(this->variable());
    const int newSize = editor->editArray(size, m_arrayElement, variable.data());
    if (!self)
        return;
    const QString text = QStringLiteral("%1").arg(newSize);
    // setValue works with reporting off, so a changed size has to be reported before it.
    if (newSize != size)
        reportEditedValue(text);
    setValue(text);

    // The channel count is moved to index 0: with the variable at index 2, the value read at 2 is
    // stored in a new entry made with 0, and the variable is then pointed at 0. The variable is
    // tested again because it may have gone while the editor was open.
    if (variable && variable->key() == kArrayLaunchChannelCount && variable->arrayIndex() != 0) {
        // The element's own scenario: the current one may be another tab's.
        SAbstractComponent *component = variable->component();
        SVisualizerApp *app = SVisualizerApp::existingInstance();
        S3DVisualizerScenario *scenario =
            component ? component->lookupScenario() : (app ? app->currentScenario() : nullptr);
        if (SConfigGlobal *level = scenario ? scenario->configGlobal() : nullptr) {
            QString value;
            level->getVariable(kArrayLaunchChannelCount, variable->arrayIndex(), value);
            level->setVariable(new SModVariableEntry(kArrayLaunchChannelCount, value, 0));
        }
        // This happens even when no scenario was found and nothing was copied.
        variable->setArrayIndex(0);
    }
    // The refresh comes last because it can rebuild the table and take this editor with it.
    if (dialog && dialog->page())
        dialog->page()->slotRefreshCurrentTable();
}

/*
 * Builds a row with a text field and a "..." button and connects each kind of parameter to the
 * dialog that edits it. A value coming in through setValue is stored and shown; a click starts a
 * dialog from the current text, and its result goes back into the field. Where the field's
 * textChanged signal is connected, that signal carries typed text and dialog results alike to the
 * container, so setValue switches reporting off while it fills the field. The helpers at the top
 * find the component, scenario and folder that the dialogs work on.
 */
#include "PropertyDialog/Editors/SSDDialogLauncherPropEditors.h"

#include "Framework/BUFMainWindow.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SAntennaModelWizard.h"
#include "Wizards/SGSMChannelRangeWizard.h"
#include "Wizards/SLink16GatewayDialog.h"
#include "Wizards/SLink16SlotDialog.h"
#include "Wizards/SNodeSelectionWizard.h"
#include "Wizards/SNpgEditor.h"
#include "Wizards/SPhyChannelMaskWizard.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

QWidget *mainWindow()
{
    return BUFMainWindow::instance();
}

S3DVisualizerScenario *currentScenario()
{
    // Without a running application object the result is null, so callers have to test the
    // scenario before using it.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

SAbstractComponent *componentOf(const SSDAbstractCustomWidgetPropEditor *editor)
{
    SVariable *variable = editor->variable();
    return variable ? variable->component() : nullptr;
}

// The scenario of the edited element, else the current one.
S3DVisualizerScenario *scenarioOf(const SSDAbstractCustomWidgetPropEditor *editor)
{
    // The component's own scenario wins; the current one serves only when the editor has no
    // variable, the variable no component, or the component no scenario.
    if (SAbstractComponent *component = componentOf(editor))
        if (S3DVisualizerScenario *scenario = component->lookupScenario())
            return scenario;
    return currentScenario();
}

// The folder of the scenario's file, when it has been saved.
QString scenarioFolderOf(const SSDAbstractCustomWidgetPropEditor *editor)
{
    S3DVisualizerScenario *scenario = scenarioOf(editor);
    if (!scenario || scenario->fileName().isEmpty())
        return QString();
    const QFileInfo file(scenario->fileName());
    // A scenario that has a name but no file on disk also yields an empty text, which callers take
    // as "leave the dialog's folder alone".
    return file.exists() ? file.absoluteDir().canonicalPath() : QString();
}

} // namespace

SSDDialogLauncherPropEditor::SSDDialogLauncherPropEditor(const QString &toolTip, bool editable, bool withDefault)
{
    m_lineEdit = new QLineEdit;
    m_lineEdit->setEnabled(editable);
    m_button = new QPushButton(tr("..."));
    m_button->setFixedWidth(24);
    m_button->setToolTip(toolTip);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_button);
    if (withDefault)
        layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
}

void SSDDialogLauncherPropEditor::showQuietly(const QString &text)
{
    // The value is stored before the field changes because setText emits textChanged at once, and
    // a connected slot runs before setText returns. Nothing here mutes that slot: callers that
    // want silence switch reporting off first.
    setCurrentValue(text);
    m_lineEdit->setText(text);
}

void SSDDialogLauncherPropEditor::focusNextControl()
{
    // The default-value button is a stop only while it is shown; otherwise focus goes from the
    // "..." button straight back to the field. Focus that is on none of the three also starts at
    // the field.
    if (m_lineEdit->hasFocus())
        m_button->setFocus(Qt::TabFocusReason);
    else if (m_button->hasFocus() && defaultButtonShown())
        defaultButton()->setFocus(Qt::TabFocusReason);
    else
        m_lineEdit->setFocus(Qt::TabFocusReason);
}

// ---- node lists ----

SSDNodeListWidgetPropEditor::SSDNodeListWidgetPropEditor()
    : SSDDialogLauncherPropEditor(tr("Select server nodes"), true, true)
{
    // The base constructor has already made the field and button, so both exist by the time they
    // are connected here.
    connect(lineEdit(), &QLineEdit::textChanged, this, &SSDNodeListWidgetPropEditor::slotNodeListTextChanged);
    connect(button(), &QPushButton::clicked, this, &SSDNodeListWidgetPropEditor::slotNodeListWidgetButtonClicked);
}

void SSDNodeListWidgetPropEditor::setValue(const QString &value)
{
    // Filling the field runs slotNodeListTextChanged, so reporting stays off until the field and
    // the default button are both up to date. It is switched on at the end whatever its state was
    // before.
    setReportChanges(false);
    showQuietly(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDNodeListWidgetPropEditor::slotNodeListTextChanged(const QString &text)
{
    reportEditedValue(text);
}

void SSDNodeListWidgetPropEditor::slotNodeListWidgetButtonClicked()
{
    SNodeSelectionWizard dialog;
    // Anything but acceptance returns before the value or the field is touched.
    if (dialog.selectNodes(lineEdit()->text()) != QDialog::Accepted)
        return;
    const QString selected = dialog.selectedNodes();
    setCurrentValue(selected);
    // An empty selection shows the default instead: with default "1" and nothing ticked, the
    // stored value is first set to "" and the field then gets "1". If that differs from the text
    // already shown, textChanged passes it on through slotNodeListTextChanged.
    lineEdit()->setText(selected.isEmpty() ? defaultValue() : selected);
}

// ---- channel lists ----

SSDMaskPropEditor::SSDMaskPropEditor()
    : SSDDialogLauncherPropEditor(tr("Open mask editor"), false, false)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &SSDMaskPropEditor::slotMaskTextChanged);
    connect(button(), &QPushButton::clicked, this, &SSDMaskPropEditor::slotMaskButtonClicked);
}

void SSDMaskPropEditor::setValue(const QString &value)
{
    SPhyChannelMaskWizard wizard(mainWindow());
    SVariable *bound = variable();
    // The wizard turns the raw value into the text to show, using the variable's key and
    // component; an editor without a variable passes an empty key. Only this converted text is
    // stored and shown.
    const QString shown = wizard.getMaskValue(bound ? bound->key() : QString(), componentOf(this), value);
    setReportChanges(false);
    showQuietly(shown);
    setReportChanges(true);
}

void SSDMaskPropEditor::setEditorFocus()
{
    button()->setFocus(Qt::TabFocusReason);
}

void SSDMaskPropEditor::slotMaskButtonClicked()
{
    SPhyChannelMaskWizard wizard(mainWindow());
    if (SVariable *bound = variable())
        wizard.setListName(bound->name());
    wizard.setSettings(SPhyChannelMaskWizard::settingsFor(componentOf(this)));
    wizard.execWithMask(currentValue());
    // Reporting is not switched off here, so a changed list reaches the container through
    // slotMaskTextChanged. An unchanged list emits no textChanged and so reports nothing.
    showQuietly(wizard.resultList());
}

void SSDMaskPropEditor::slotMaskTextChanged(const QString &text)
{
    // The stored value follows the field even while reporting is off. For an empty field it stays
    // empty, although the container is given "-1".
    setCurrentValue(text);
    // Files hold the channel names, as the field shows them; "-1" stands
    // for no channel at all.
    if (reportChanges() || userChange())
        reportToContainer(text.isEmpty() ? QStringLiteral("-1") : text);
}

// ---- slot files ----

SSDSlotFilePropEditor::SSDSlotFilePropEditor()
    : SSDDialogLauncherPropEditor(tr("Open mask editor"), true, true)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &SSDSlotFilePropEditor::slotSlotFileChanged);
    connect(button(), &QPushButton::clicked, this, &SSDSlotFilePropEditor::slotSlotEditorButtonClicked);
}

void SSDSlotFilePropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    showQuietly(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDSlotFilePropEditor::slotSlotFileChanged(const QString &text)
{
    reportEditedValue(text);
}

void SSDSlotFilePropEditor::slotSlotEditorButtonClicked()
{
    SLink16SlotDialog dialog(this);
    if (const QString folder = scenarioFolderOf(this); !folder.isEmpty())
        dialog.setFilePath(folder);
    const QString text = lineEdit()->text();
    // The two bracketed texts are placeholders for a missing value, not file names, so the dialog
    // keeps its own name for them just as for an empty field.
    if (!text.isEmpty() && text != QLatin1String("[Optional]") && text != QLatin1String("[Required]"))
        dialog.setFileName(text);
    // This call also yields the dialog's outcome, so the folder and file name have to be set
    // before it.
    if (dialog.setOwner(componentOf(this)) != QDialog::Accepted)
        return;
    const QString name = dialog.fileName();
    setCurrentValue(name);
    lineEdit()->setText(name);
}

// ---- Link 16 gateway files ----

SSDLink16GatewayPropEditor::SSDLink16GatewayPropEditor()
    : SSDDialogLauncherPropEditor(tr("Open editor"), true, true)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &SSDLink16GatewayPropEditor::slotLink16GatewayChanged);
    connect(button(), &QPushButton::clicked, this, &SSDLink16GatewayPropEditor::slotEditorButtonClicked);
}

void SSDLink16GatewayPropEditor::setValue(const QString &value)
{
    // The same muting as for node lists: without it, showing a stored file name would run
    // slotLink16GatewayChanged with reporting still on.
    setReportChanges(false);
    showQuietly(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDLink16GatewayPropEditor::slotLink16GatewayChanged(const QString &text)
{
    reportEditedValue(text);
}

void SSDLink16GatewayPropEditor::slotEditorButtonClicked()
{
    SLink16GatewayDialog dialog(this);
    if (const QString folder = scenarioFolderOf(this); !folder.isEmpty())
        dialog.setFilePath(folder);
    // After the folder, so that a value replaces the default name.
    const QString text = lineEdit()->text();
    if (!text.isEmpty() && text != QLatin1String("[Optional]") && text != QLatin1String("[Required]"))
        dialog.setFileName(text);
    // Folder and name must both be in place by now, since this one call loads the file and runs
    // the dialog.
    if (dialog.loadAndExec() != QDialog::Accepted)
        return;
    const QString name = dialog.fileName();
    setCurrentValue(name);
    lineEdit()->setText(name);
}

// ---- antenna model files ----

SSDAntennaModelPropEditor::SSDAntennaModelPropEditor()
    : SSDDialogLauncherPropEditor(tr("Open antenna model editor"), false, false)
{
}

void SSDAntennaModelPropEditor::setEditorFocus()
{
    // The field is disabled in this editor and cannot take focus, so the button gets it.
    button()->setFocus(Qt::TabFocusReason);
}

void SSDAntennaModelPropEditor::slotAntennaButtonClicked()
{
    SAntennaModelWizard wizard(mainWindow());
    // The returned text is shown however the wizard ended, while the scenario is configured again
    // only after acceptance. No slot listens to this field, so the new text is not reported from
    // here.
    setValue(wizard.execWithFile(lineEdit()->text()));
    if (wizard.result() == QDialog::Accepted)
        if (S3DVisualizerScenario *scenario = currentScenario())
            scenario->configGlobal();
}

// ---- Link 16 IP gateways ----

SSDCustomLink16IPGatewayPropEditor::SSDCustomLink16IPGatewayPropEditor()
    : SSDDialogLauncherPropEditor(tr("Open Link16 IP Gateway editor"), false, false)
{
    connect(button(), &QPushButton::clicked, this, &SSDCustomLink16IPGatewayPropEditor::slotLink16ButtonClicked);
}

void SSDCustomLink16IPGatewayPropEditor::setEditorFocus()
{
    button()->setFocus(Qt::TabFocusReason);
}

// ---- GSM channel ranges ----

SSDGsmChannelRangePropEditor::SSDGsmChannelRangePropEditor()
    : SSDDialogLauncherPropEditor(tr("Open Channel Range Editor"), false, false)
{
    connect(button(), &QPushButton::clicked, this, &SSDGsmChannelRangePropEditor::slotGsmChannelRangeButtonClicked);
}

void SSDGsmChannelRangePropEditor::setValue(const QString &value)
{
    // This field's textChanged is not connected, so the report below is the only one. A signal
    // would not do: accepting "1-5" over "1-5" leaves the text as it was and emits nothing.
    showQuietly(value);
    setModified(true);
    // The range is reported even when it did not change, so an accepted
    // dialog always counts as an edit; the value the table fills in while it
    // makes the editor (not yet in its cell) is no edit, or merely showing a
    // page would leave a pending change and enable Apply.
    if (parentWidget())
        reportToContainer(value);
}

void SSDGsmChannelRangePropEditor::setEditorFocus()
{
    button()->setFocus(Qt::TabFocusReason);
}

void SSDGsmChannelRangePropEditor::slotGsmChannelRangeButtonClicked()
{
    // Declared before the wizard, which is given its address, so that it outlives the wizard. It
    // is read only after acceptance.
    QString result;
    SGSMChannelRangeWizard wizard(lineEdit()->text(), &result, this);
    if (wizard.exec() == QDialog::Accepted)
        setValue(result);
}

// ---- NPG definitions ----

SSDCustomNPGPropEditor::SSDCustomNPGPropEditor()
{
    m_button = new QPushButton(tr("Click to open NPG Editor..."));
    m_button->setToolTip(tr("Open NPG Editor"));
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setLayoutQuietly(layout);
    connect(m_button, &QPushButton::clicked, this, &SSDCustomNPGPropEditor::slotNPGEditorButtonClicked);
}

void SSDCustomNPGPropEditor::setEditorFocus()
{
    m_button->setFocus(Qt::TabFocusReason);
}

void SSDCustomNPGPropEditor::slotNPGEditorButtonClicked()
{
    SNpgEditor editor(this);
    // The editor gets the component as its owner and no result is read back, in keeping with a
    // parameter that holds no value.
    editor.setOwner(componentOf(this));
}

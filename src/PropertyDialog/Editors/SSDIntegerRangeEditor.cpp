/*
 * Keeps a node list that can be typed into the line edit or composed in a list dialog. Both ways
 * meet in the line edit's textChanged signal, whose slot reports the new text. A value set through
 * setValue is shown with reporting switched off instead, so that loading a value stays apart from
 * editing it.
 */
#include "PropertyDialog/Editors/SSDIntegerRangeEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Wizards/SRangeEditorDialog.h"

#include <QLineEdit>
#include <QPushButton>

SSDIntegerRangeEditor::SSDIntegerRangeEditor()
    : SSDDialogLauncherPropEditor(tr("Open editor"), true, true)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &SSDIntegerRangeEditor::slotRangeChanged);
    connect(button(), &QPushButton::clicked, this, &SSDIntegerRangeEditor::slotRangeEditorButtonClicked);
}

QString SSDIntegerRangeEditor::serverListLabel()
{
    return QStringLiteral("List of node IDs, interface addresses and  Fully Qualified Domain Names (FQDNs). <br />"
                          "Node IDs, interface addresses and FQDN's can be separated by commas or spaces. <br />"
                          "A range of node IDs can be specified using the keyword \"thru\". <br /><br />"
                          "For example, you can enter: 1, 5 thru 7, 169.0.0.1, 169.0.0.2, www.example.org");
}

// Reporting must be off before the text is shown and come back on last. It is switched on at the
// end whatever its state was before the call.
void SSDIntegerRangeEditor::setValue(const QString &value)
{
    setReportChanges(false);
    showQuietly(value);
    updateDefaultButton();
    setReportChanges(true);
}

void SSDIntegerRangeEditor::slotRangeChanged(const QString &text)
{
    reportEditedValue(text);
}

void SSDIntegerRangeEditor::slotRangeEditorButtonClicked()
{
    SVariable *bound = variable();
    SRangeEditorDialog dialog(this);
    if (bound) {
        dialog.setWindowTitle(bound->attribute(QStringLiteral("name")));
        if (bound->attribute(QStringLiteral("key")) == QLatin1String("LIST-OF-SERVERS"))
            dialog.setLabelText(serverListLabel());
        if (SAbstractComponent *component = bound->component())
            dialog.setScenario(component->lookupScenario());
    }
    const QString shown = lineEdit()->text();
    // The two bracketed words are placeholders and not lists, so the dialog is not given them to
    // parse.
    if (!shown.isEmpty() && shown != QLatin1String("[Optional]") && shown != QLatin1String("[Required]"))
        dialog.normalizeRangeList(shown);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString result = dialog.validatedList(QString());
    // An emptied list falls back to the default, shown and reported alike
    // so that the field and the applied value agree.
    const QString value = result.trimmed().isEmpty() && bound ? bound->attribute(QStringLiteral("default")) : result;
    // QLineEdit emits textChanged only when the text differs, so setText would not reach
    // slotRangeChanged here. The current value and the default button are therefore updated
    // directly, for instance when an emptied list falls back to a default of "1" that the field
    // already shows.
    if (value == lineEdit()->text()) {
        setCurrentValue(value);
        updateDefaultButton();
        return;
    }
    // The report is made by slotRangeChanged, which this call triggers.
    lineEdit()->setText(value);
}

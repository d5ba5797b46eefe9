/*
 * Edits a whole number held as text, with one validator shared by the line edit's input check and
 * its range check on leaving. setVariable sets the range and shows the default; after that each
 * text change passes through slotTextChanged, which stores it and reports it when reporting is on.
 * The end of editing then validates a modified value, after the extra handling an AS number needs.
 * m_userEditing marks the time between the first typed change and that end.
 */
#include "PropertyDialog/Editors/SSDCustomIntegerPropEditor.h"

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Editors/SSDCustomLineEditPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLocale>
#include <QPushButton>

#include <limits>

namespace {
// Catalogue bounds and values are plain decimal whatever the user's locale.
int SSDIntegerText(const QString &text, bool *ok)
{
    // Text that is no int gives 0 and sets ok to false, so callers that must tell it from a real 0
    // look at ok.
    return QLocale::c().toInt(text, ok);
}
} // namespace

SSDCustomIntegerPropEditor::SSDCustomIntegerPropEditor()
    : m_lineEdit(new SSDCustomLineEditPropEditor(this))
    , m_validator(new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), this))
{
    // Same locale as SSDIntegerText, so what the validator accepts is also read as a number here.
    m_validator->setLocale(QLocale::c());
    m_lineEdit->setValidator(m_validator);
    // The same object is given a second time for the check on losing focus. Bounds changed later
    // in setVariable therefore reach both uses.
    m_lineEdit->setRangeValidator(m_validator, QMetaType::Int);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(defaultButton());
    setLayoutQuietly(layout);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomIntegerPropEditor::slotTextChanged);
    connect(m_lineEdit, &QLineEdit::editingFinished, this, &SSDCustomIntegerPropEditor::slotEditingFinished);
}

SSDCustomIntegerPropEditor::~SSDCustomIntegerPropEditor() = default;

void SSDCustomIntegerPropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    const QString min = variable ? variable->attribute(QStringLiteral("min")) : QString();
    const QString max = variable ? variable->attribute(QStringLiteral("max")) : QString();
    bool ok = false;
    // A bound the catalogue does not give keeps its earlier value, at first the limit of int.
    if (!min.isEmpty())
        m_validator->setBottom(SSDIntegerText(min, &ok));
    if (!max.isEmpty())
        m_validator->setTop(SSDIntegerText(max, &ok));
    // Built once both bounds are known: "1" and "65535" read as "1 to 65535".
    m_lineEdit->setInvalidMessage(QStringLiteral("Invalid range, allowed range is: %1 to %2")
                                      .arg(m_validator->bottom())
                                      .arg(m_validator->top()));
    const QString fallback = variable ? variable->attribute(QStringLiteral("default")) : QString();
    // The text checkRange puts back when the variable has no committed value.
    m_lineEdit->fallbackText = fallback;
    setValue(fallback);
}

void SSDCustomIntegerPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    bool ok = false;
    // Only ok matters here. The text itself is kept, so "007" is not rewritten as "7".
    SSDIntegerText(value, &ok);
    if (ok) {
        m_lineEdit->setText(value);
        setCurrentValue(value);
    } else {
        // Placeholders such as "[Required]" are shown and kept as they are.
        setCurrentValue(value);
        m_lineEdit->setText(value);
        updateDefaultButton();
    }
    setReportChanges(true);
    // Showing the text may have run slotTextChanged and raised the mark, so it is lowered last.
    m_userEditing = false;
}

void SSDCustomIntegerPropEditor::setEditorFocus()
{
    if (m_lineEdit->hasFocus())
        defaultButton()->setFocus();
    else
        m_lineEdit->setFocus();
}

// The line edit signals the undone text like any other change, so the current value follows it,
// but with reporting off the container is not told.
void SSDCustomIntegerPropEditor::undo()
{
    setReportChanges(false);
    m_lineEdit->undo();
    setReportChanges(true);
}

// Raises the modified mark only along with a report, so a value the editor merely shows is not
// validated at the end of editing.
void SSDCustomIntegerPropEditor::reportCurrentValue()
{
    if (reportChanges() || userChange() || silent()) {
        setModified(true);
        reportToContainer(currentValue());
    }
    updateDefaultButton();
}

void SSDCustomIntegerPropEditor::slotTextChanged(const QString &text)
{
    setCurrentValue(text);
    if (!userChange() && !silent())
        m_userEditing = true;
    // While the editor shows a value itself nothing is reported; setValue
    // clears the typing mark again.
    reportCurrentValue();
}

// Warns about each other hierarchy that already has the number, without refusing it, then releases
// the number it replaced.
void SSDCustomIntegerPropEditor::handleAsNumber()
{
    SVariable *v = variable();
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    bool ok = false;
    const int number = SSDIntegerText(m_lineEdit->text(), &ok);
    // Zero, negative and unreadable numbers are not compared.
    if (scenario && ok && number > 0) {
        SAbstractComponent *own = v ? v->component() : nullptr;
        // Entries whose hierarchy is gone are skipped, and so is the component being edited, which
        // would otherwise count as its own duplicate.
        for (const QPointer<SHierarchy> &hierarchy : scenario->hierarchies()) {
            if (!hierarchy || static_cast<SAbstractComponent *>(hierarchy.data()) == own)
                continue;
            if (hierarchy->asNumber() == number)
                SMessageBox::warning(this, QStringLiteral("Warning"),
                                     QStringLiteral("Duplicate AS-ID scenario may execute with errors.\n"),
                                     QMessageBox::Ok);
        }
    }
    // The undo history remembers the number before this edit; it is cleared
    // afterwards so that each number is handed back once.
    disconnect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomIntegerPropEditor::slotTextChanged);
    QString oldText = m_lineEdit->text();
    // The old number is read by stepping back and forward again: if undo turns 7 into 5, 5 is kept
    // as the old text and redo shows 7 once more.
    if (m_lineEdit->isUndoAvailable()) {
        m_lineEdit->undo();
        oldText = m_lineEdit->text();
        m_lineEdit->redo();
    }
    const QString newText = m_lineEdit->text();
    // Setting the same text changes nothing on screen but empties the undo history.
    m_lineEdit->setText(newText);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &SSDCustomIntegerPropEditor::slotTextChanged);
    const int old = SSDIntegerText(oldText, &ok);
    // Only a positive number is released, so an earlier placeholder or empty text hands nothing
    // back.
    if (scenario && ok && old > 0)
        scenario->releaseAsId(old);
}

void SSDCustomIntegerPropEditor::slotEditingFinished()
{
    // The AS handling comes first and does not depend on the modified mark; validation needs both
    // the mark and a variable.
    SVariable *v = variable();
    if (v && v->key().compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
        handleAsNumber();
    if (modified() && v) {
        v->validateValue();
        setModified(false);
        reportCurrentValue();
    }
    // Lowered even when nothing was modified, so that isUserEditing does not stay true after the
    // field is left.
    m_userEditing = false;
}

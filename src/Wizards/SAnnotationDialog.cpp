/*
 * Edits the text of an annotation while keeping two versions: what the text edit shows and
 * m_storedText, the text last loaded or applied. apply() copies the editor to the stored text and
 * on to the annotation, while cancel() and the close box copy the stored text back into the
 * editor. A runner set with setRunner before run() takes the place of exec().
 */
#include "Wizards/SAnnotationDialog.h"

#include "ui_SAnnotationDialog.h"

#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scenario/SHierarchyViews.h"

#include <QCloseEvent>
#include <QTextDocument>

namespace {
// A function-local static is built on first use, so setRunner does not depend on the
// initialisation order of other globals.
SAnnotationDialog::Runner &annotationDialogRunner()
{
    static SAnnotationDialog::Runner r;
    return r;
}
} // namespace

SAnnotationDialog::SAnnotationDialog(SAnnotation *annotation, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::AnnotationEditorWidget>())
    , m_annotation(annotation)
{
    m_ui->setupUi(this);
    m_ui->applyButton->setEnabled(false);
    connect(m_ui->applyButton, &QPushButton::clicked, this, &SAnnotationDialog::apply);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SAnnotationDialog::ok);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SAnnotationDialog::cancel);
    connect(m_ui->textEdit, &QTextEdit::textChanged, this, &SAnnotationDialog::textChanged);
}

SAnnotationDialog::~SAnnotationDialog() = default;

void SAnnotationDialog::setRunner(Runner r)
{
    annotationDialogRunner() = std::move(r);
}

QTextEdit *SAnnotationDialog::textEdit() const { return m_ui->textEdit; }
QPushButton *SAnnotationDialog::applyButton() const { return m_ui->applyButton; }
QPushButton *SAnnotationDialog::okButton() const { return m_ui->okButton; }
QPushButton *SAnnotationDialog::cancelButton() const { return m_ui->cancelButton; }

void SAnnotationDialog::showStoredText()
{
    // A document that is the text edit's child is freed by the text edit
    // when the next one replaces it.
    auto *document = new QTextDocument(m_ui->textEdit);
    document->setPlainText(m_storedText);
    // Signals are held back during the swap so that loading a text cannot count as an edit:
    // textChanged() would switch Apply on.
    const QSignalBlocker blocker(m_ui->textEdit);
    m_ui->textEdit->setDocument(document);
}

void SAnnotationDialog::setText(const QString &text)
{
    m_storedText = text;
    showStoredText();
    m_ui->applyButton->setEnabled(false);
}

QString SAnnotationDialog::editorText() const
{
    return m_ui->textEdit->toPlainText();
}

void SAnnotationDialog::run()
{
    if (annotationDialogRunner())
        annotationDialogRunner()(this);
    else
        exec();
}

void SAnnotationDialog::textChanged()
{
    m_ui->applyButton->setEnabled(true);
}

// Only the stored copy loses its final line feeds, the editor keeps them: "a \n\n" is stored as "a
// ".
void SAnnotationDialog::apply()
{
    m_storedText = m_ui->textEdit->toPlainText();
    // Only line feeds go: trailing blanks are part of what the user typed.
    while (m_storedText.endsWith(QLatin1Char('\n')))
        m_storedText.chop(1);
    m_ui->applyButton->setEnabled(false);
    // The QPointer turns null if the annotation is deleted while the dialog exists; the text is
    // then kept in the dialog only.
    if (!m_annotation)
        return;
    m_annotation->setText(m_storedText);
    if (SHierarchy *h = m_annotation->hierarchy())
        if (auto *views = dynamic_cast<SHierarchyViews *>(h->splitView()))
            views->updateViews();
}

void SAnnotationDialog::ok()
{
    apply();
    accept();
}

void SAnnotationDialog::cancel()
{
    showStoredText();
    m_ui->applyButton->setEnabled(false);
    reject();
}

// The base handler does not go through cancel(), so the stored text is put back here too.
void SAnnotationDialog::closeEvent(QCloseEvent *event)
{
    showStoredText();
    QDialog::closeEvent(event);
}

#include "Wizards/SAnnotationDialog.h"

#include "Visualizer/Scenario/SAnnotation.h"
#include "Visualizer/Scenario/SHierarchy.h"

#include <QDialogButtonBox>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
SAnnotationDialog::Runner &runner()
{
    static SAnnotationDialog::Runner r;
    return r;
}
} // namespace

SAnnotationDialog::SAnnotationDialog(SAnnotation *annotation, QWidget *parent)
    : QDialog(parent)
    , m_annotation(annotation)
    , m_editor(new QTextEdit(this))
{
    setWindowTitle(tr("Note"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SAnnotationDialog::~SAnnotationDialog() = default;

void SAnnotationDialog::setRunner(Runner r)
{
    runner() = std::move(r);
}

void SAnnotationDialog::setText(const QString &text)
{
    m_editor->setPlainText(text);
}

QString SAnnotationDialog::editorText() const
{
    return m_editor->toPlainText();
}

void SAnnotationDialog::run()
{
    const int result = runner() ? runner()(this) : exec();
    if (result == QDialog::Accepted)
        applyText();
}

void SAnnotationDialog::applyText()
{
    QString text = m_editor->toPlainText();
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (!m_annotation)
        return;
    m_annotation->setText(text);
    if (SHierarchy *h = m_annotation->hierarchy())
        if (QWidget *view = h->splitView())
            view->update();
}

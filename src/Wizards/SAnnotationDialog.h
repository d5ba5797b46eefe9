#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QTextEdit;
class SAnnotation;

// The note editor of an annotation: a small rich-text editor whose plain
// text becomes the note on acceptance.
class SAnnotationDialog : public QDialog
{
    Q_OBJECT
public:
    SAnnotationDialog(SAnnotation *annotation, QWidget *parent = nullptr);
    ~SAnnotationDialog() override;

    void setText(const QString &text);
    QString editorText() const;
    // Runs the dialog modally and applies the note when accepted.
    void run();
    // Hands the editor's plain text, without trailing line breaks, to the
    // annotation.
    void applyText();

    // Tests replace the modal run; the runner returns the dialog's result.
    using Runner = std::function<int(SAnnotationDialog *)>;
    static void setRunner(Runner runner);

private:
    QPointer<SAnnotation> m_annotation;
    QTextEdit *m_editor;
};

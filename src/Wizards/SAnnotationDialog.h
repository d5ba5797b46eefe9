#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QPushButton;
class QTextEdit;
class SAnnotation;
namespace Ui {
class AnnotationEditorWidget;
}

// The note editor of an annotation: the note is plain text. Apply hands it
// to the note and keeps the editor open; Cancel and the close box go back
// to the text last loaded or applied.
class SAnnotationDialog : public QDialog
{
    Q_OBJECT
public:
    SAnnotationDialog(SAnnotation *annotation, QWidget *parent = nullptr);
    ~SAnnotationDialog() override;

    // Loads a note's text: it becomes the stored text and Apply goes off.
    void setText(const QString &text);
    QString editorText() const;
    QString storedText() const { return m_storedText; }
    QTextEdit *textEdit() const;
    QPushButton *applyButton() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;
    // Runs the dialog modally; OK and Apply hand the text over themselves.
    void run();

    // Tests replace the modal run; the runner returns the dialog's result.
    using Runner = std::function<int(SAnnotationDialog *)>;
    static void setRunner(Runner runner);

public slots:
    void apply();
    void ok();
    void cancel();
    void textChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showStoredText();

    std::unique_ptr<Ui::AnnotationEditorWidget> m_ui;
    QPointer<SAnnotation> m_annotation;
    QString m_storedText;
};

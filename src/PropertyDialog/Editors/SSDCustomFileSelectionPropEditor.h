#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QPointer>

class QLayout;
class QLineEdit;
class QPushButton;
class SSDCustomTableWidgetPropEditor;

// Edits a parameter whose value is the path of a file or a folder: typed in,
// or chosen with the "..." button. The path is kept exactly as typed or as
// the dialog gives it. A required file parameter left blank is recorded in
// its table, whose apply-time check then asks for it.
class SSDCustomFileSelectionPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomFileSelectionPropEditor();
    ~SSDCustomFileSelectionPropEditor() override;

    // The table whose map of missing required values the editor fills.
    void setTable(SSDCustomTableWidgetPropEditor *table);
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *fileButton() const { return m_fileButton; }

    // The dialog filter for a "filetype" list of extensions ("txt,csv"):
    // one entry naming them, then all files. Without a list, `fallback`
    // followed by all files, or all files alone when there is no fallback.
    static QString fileFilter(const QString &fileType, const QString &fallback = QString());
    // Whether "filetype" asks for a folder rather than a file.
    static bool asksForFolder(const QString &fileType);

    // Where every file editor's next dialog opens: the folder of the last
    // path chosen in any of them.
    static QString lastFolder();
    static void setLastFolder(const QString &folder);

public slots:
    void slotFileButtonClicked();
    void slotFileTextChanged(const QString &text);

private:
    bool isRequired() const;
    void recordMissing();

    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_fileButton = nullptr;
    QPointer<SSDCustomTableWidgetPropEditor> m_table;
};

// The file editor's row layout and focus cycle shared with the icon editor.
namespace SSDPathEditor {
// The "..." button beside the path.
QPushButton *newFileButton(QWidget *parent);
// Line edit, "..." button and default button in one row without margins.
QLayout *newRowLayout(QLineEdit *lineEdit, QPushButton *fileButton, QPushButton *defaultButton);
// Line edit, then the "..." button, then the default button when it is
// shown, then the line edit again.
void stepFocus(SSDAbstractCustomWidgetPropEditor *editor, QLineEdit *lineEdit, QPushButton *fileButton);
} // namespace SSDPathEditor

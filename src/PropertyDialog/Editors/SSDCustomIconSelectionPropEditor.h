#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QLineEdit;
class QPushButton;

// Edits a parameter whose value is the path of a picture or a 3D model:
// typed in, or chosen with the "..." button, whose dialog starts among the
// installation's icons or models for a node's own icon.
class SSDCustomIconSelectionPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomIconSelectionPropEditor();
    ~SSDCustomIconSelectionPropEditor() override;

    void setValue(const QString &value) override;
    void setEditorFocus() override;

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *fileButton() const { return m_fileButton; }

    // Where every icon editor's next dialog opens: the folder of the last
    // path chosen in any of them.
    static QString lastFolder();
    static void setLastFolder(const QString &folder);

public slots:
    void slotFileButtonClicked();
    void slotIconFileChanged(const QString &text);

private:
    // The folder a node icon's file dialog starts in.
    void chooseStartFolder(const QString &subFolder);

    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_fileButton = nullptr;
};

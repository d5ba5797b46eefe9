#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QIntValidator;
class SSDCustomLineEditPropEditor;

// Edits a whole-number parameter within the range its catalogue entry gives.
// A hierarchy's AS number also warns about duplicates and hands the number
// it replaces back to the scenario.
class SSDCustomIntegerPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomIntegerPropEditor();
    ~SSDCustomIntegerPropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    // The port identifier check waits while the user is still typing and
    // takes a refused entry back without reporting it.
    bool isUserEditing() const { return m_userEditing; }
    void undo();
    bool isEditing() const override { return isUserEditing(); }
    void undoEdit() override { undo(); }

    SSDCustomLineEditPropEditor *lineEdit() const { return m_lineEdit; }
    const QIntValidator *validator() const { return m_validator; }

public slots:
    void slotTextChanged(const QString &text);
    void slotEditingFinished();

private:
    void reportCurrentValue();
    void handleAsNumber();

    SSDCustomLineEditPropEditor *m_lineEdit = nullptr;
    QIntValidator *m_validator = nullptr;
    bool m_userEditing = false;
};

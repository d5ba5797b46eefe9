#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

class QDoubleValidator;
class SSDCustomLineEditPropEditor;

// Edits a "Fixed" parameter: a floating-point number within the catalogue's
// optional "min" and "max". The text is kept exactly as typed.
class SSDCustomDoublePropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomDoublePropEditor();
    ~SSDCustomDoublePropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    SSDCustomLineEditPropEditor *lineEdit() const { return m_lineEdit; }
    const QDoubleValidator *validator() const { return m_validator; }

public slots:
    void slotTextChanged(const QString &text);
    void slotEditingFinished();

private:
    SSDCustomLineEditPropEditor *m_lineEdit = nullptr;
    QDoubleValidator *m_validator = nullptr;
};

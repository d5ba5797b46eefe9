#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QDomNode>

class QIntValidator;
class QPushButton;
class QTableWidget;
class SSDCustomLineEditPropEditor;

// The value of an array parameter shown as its size, with a "..." button
// that opens the Array Editor on the array's elements; the size the editor
// returns becomes the parameter's value.
class SSDArrayTagLaunchPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    explicit SSDArrayTagLaunchPropEditor(QTableWidget *table = nullptr);
    ~SSDArrayTagLaunchPropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    // The array's catalogue element, whose children describe one index.
    void setArrayElement(const QDomNode &element);
    QDomNode arrayElement() const { return m_arrayElement; }
    // Off for a disabled parameter: the size cannot be typed, and the Array
    // Editor opens with its indices fixed (its values stay editable).
    void setEditingEnabled(bool enabled);
    bool editingEnabled() const { return m_editingEnabled; }

    // The property table whose row holds the editor; null when made alone.
    QTableWidget *table() const { return m_table; }
    SSDCustomLineEditPropEditor *lineEdit() const { return m_lineEdit; }
    QPushButton *arrayButton() const { return m_arrayButton; }
    const QIntValidator *validator() const { return m_validator; }

public slots:
    void slotArrayButtonClicked();
    void slotArrayValueChanged(const QString &text);

private:
    QTableWidget *m_table = nullptr;
    SSDCustomLineEditPropEditor *m_lineEdit = nullptr;
    QPushButton *m_arrayButton = nullptr;
    QDomNode m_arrayElement;
    bool m_editingEnabled = true;
    QIntValidator *m_validator = nullptr;
};

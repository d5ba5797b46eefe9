#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QPointer>
#include <QSize>

class QLineEdit;
class QValidator;
class SSDCustomTableWidgetPropEditor;

// Edits one parameter as a single line of free text; the editor of every
// type the factory has no editor for yet.
class SSDCustomTextPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomTextPropEditor();
    ~SSDCustomTextPropEditor() override;

    // The table whose required-values map the editor keeps up to date.
    void setTable(SSDCustomTableWidgetPropEditor *table);
    // The validator goes to the line edit; the editor owns it.
    void setValidator(QValidator *validator);
    void setValue(const QString &value) override;
    void setEditorFocus() override;
    // Makes the editor what a new one is, ready for the factory's sequence
    // (container, variable, value) of another row: no value, no validator,
    // no table, no edit in progress and not the focus.
    void prepareForRow();
    // The first part of prepareForRow, for a table that lets go of all its
    // kept editors before it fills any row: the editor no longer shows its
    // parameter, reports nothing and keeps no table's required values.
    void releaseRow();

    // Values given through setValue reach the field with its signals
    // blocked; listen to the editor's reports, not to the field, for them.
    // A value given while the editor is hidden reaches the field when the
    // editor is shown, or here, whichever comes first.
    QLineEdit *lineEdit() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void slotTextChanged(const QString &text);
    void slotEditingFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class SSDCustomTextPropEditorLine;

    bool isRequiredParameter() const;
    void placeControls();
    void lineEditFocusLeft();
    // Puts a value held back while the editor was hidden into the field.
    void showPendingText() const;

    QLineEdit *m_lineEdit = nullptr;
    QPointer<SSDCustomTableWidgetPropEditor> m_table;
    // Set by prepareForRow until the next value is shown.
    bool m_firstValue = false;
    // Whether the field may hold a validator: set with one, or handed out.
    mutable bool m_fieldMayValidate = false;
    // A value shown while the editor was hidden, not yet in the field. A
    // table rebinds every one of its rows, most of them on tabs not shown;
    // a field takes a text by laying it out, and the thousands of fields of
    // a large table are each brought in from memory to do so.
    mutable bool m_textPending = false;
    mutable QString m_pendingText;
    // The editor size and button width the controls were last placed for;
    // an invalid size until they are first placed.
    QSize m_placedSize;
    int m_placedButton = 0;
};

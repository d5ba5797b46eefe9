#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QList>

class QIntValidator;
class QLabel;
class SSDCustomLineEditPropEditor;

// Edits a "Dotted decimal" parameter (four numbers joined by dots, as an
// IPv4 address) in four small fields. Three digits move on to the next
// field; a whole dotted text pasted into a field keeps only that field's
// part. Every change is reported at once as the composed value.
class SSDCustomDottedDecimalPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    // The argument is accepted for the factory's calling convention and
    // not used: the editor is placed in its table cell.
    explicit SSDCustomDottedDecimalPropEditor(QWidget *unused = nullptr);
    ~SSDCustomDottedDecimalPropEditor() override;

    // Narrows each field to the per-position "min" and "max"; a bound that
    // has not exactly four parts is ignored.
    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    // Field 0 to 3 from the left.
    SSDCustomLineEditPropEditor *field(int index) const { return m_fields.at(index); }
    const QIntValidator *validator(int index) const { return m_validators.at(index); }

public slots:
    void slotSetCustomFocus() { setEditorFocus(); }
    void slotTextChanged1(const QString &text) { fieldTextChanged(0, text); }
    void slotTextChanged2(const QString &text) { fieldTextChanged(1, text); }
    void slotTextChanged3(const QString &text) { fieldTextChanged(2, text); }
    void slotTextChanged4(const QString &text) { fieldTextChanged(3, text); }

private:
    void fieldTextChanged(int index, const QString &text);
    void composeValue();
    void updateRangeMessage();

    QList<SSDCustomLineEditPropEditor *> m_fields;
    QList<QIntValidator *> m_validators;
    QList<QLabel *> m_dots;
};

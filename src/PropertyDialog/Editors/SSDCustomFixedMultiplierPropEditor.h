#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QStringList>

class QComboBox;
class QDoubleValidator;
class SSDCustomFixedMultiplierLineEdit;

// Edits a "Fixed Multiplier" parameter (a rate, a size, a frequency) as a
// number and a unit with a decimal prefix; what it reports is always the
// plain number in the base unit.
class SSDCustomFixedMultiplierPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomFixedMultiplierPropEditor();
    ~SSDCustomFixedMultiplierPropEditor() override;

    // Fills the unit box with the prefixed units from "maxunit" down to
    // "minunit" of the base unit. Called after setVariable, before setValue.
    void setUnit(const QString &unit);
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    struct Split
    {
        QString mantissa;
        int index = -1;
    };
    // A plain value as the number and unit-box item that show it: the item
    // with the largest multiplier not above the value, else the smallest
    // one (the number then has a fraction), so that the pair converts back.
    Split splitValue(const QString &plain) const;
    // Tells the user when the number times the unit is no representable
    // value, and puts the committed value back; false then.
    bool checkBounds();

    QString unit() const { return m_unit; }
    SSDCustomFixedMultiplierLineEdit *lineEdit() const { return m_lineEdit; }
    QComboBox *unitBox() const { return m_unitBox; }
    const QDoubleValidator *validator() const { return m_validator; }

public slots:
    void slotTextChanged(const QString &text);
    void slotComboSelectionChanged(const QString &unitText);
    void slotEditingFinished();

private:
    // The plain value of a number with a unit-box text; an empty number
    // stands for the default.
    QString plainValue(const QString &number, const QString &unitText) const;
    void report(const QString &value);

    QString m_unit;
    SSDCustomFixedMultiplierLineEdit *m_lineEdit = nullptr;
    QComboBox *m_unitBox = nullptr;
    QDoubleValidator *m_validator = nullptr;
    bool m_checkingBounds = false;
    const QStringList m_prefixes{QStringLiteral("E"), QStringLiteral("P"), QStringLiteral("T"),
                                 QStringLiteral("G"), QStringLiteral("M"), QStringLiteral("K")};
};

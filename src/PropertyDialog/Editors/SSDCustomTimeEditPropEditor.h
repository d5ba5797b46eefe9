#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QString>

#include <cstdint>

class QComboBox;
class QDoubleValidator;
class QLineEdit;
class SVariable;

// Edits a "Time" parameter: the number in a field, the unit in a box of unit
// names, stored as the number followed by the unit's upper-case suffix
// ("100MS"). The range rule of such parameters (between "min" and "max",
// both included) is also here, as static functions, because Apply asks it
// whatever editor shows the parameter.
class SSDCustomTimeEditPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    // How a time text reads as a count of nanoseconds.
    enum class Reading { Valid, Negative, NotANumber, TooLarge };

    // Nanoseconds either side of a range; empty when nothing can lie in it.
    struct Range
    {
        uint64_t minimum = 0;
        uint64_t maximum = UINT64_MAX;
        bool empty = false;
    };

    SSDCustomTimeEditPropEditor();
    ~SSDCustomTimeEditPropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    // The suffix of a unit name of the box ("minutes" -> "M"), any letter
    // case; empty for anything else.
    static QString unitSuffix(const QString &unitName);
    // Digits and '.' in order make the number, everything else the unit
    // ("1.5MS" -> "1.5", "MS").
    static void splitTimeText(const QString &text, QString *number, QString *unit);

    // Nanoseconds of a time text (a number, then NS, US, MS, S, M, H or D;
    // seconds without a unit), as the configuration files read it.
    static int64_t toNanoseconds(const QString &text);
    // The same, with what keeps the count from being a time: a negative
    // number, no number at all (NaN) or a count past the 63 bits the
    // simulator's clock holds. *nanoseconds is set only for a valid reading.
    static Reading readNanoseconds(const QString &text, uint64_t *nanoseconds);
    // The range of "min" and "max" texts: an empty or unreadable bound is
    // no bound, a negative minimum is 0; a negative maximum or a minimum past
    // every time leaves no time in range.
    static Range rangeOf(const QString &min, const QString &max);
    static bool isInRange(const QString &text, const Range &range);

    // Whether the text lies within min and max (texts of the same form; an
    // empty min is 0, an empty max no bound). A negative, non-numeric or
    // too large time never does.
    static bool isInRange(const QString &text, const QString &min, const QString &max);
    // The same with the variable's "min" and "max" attributes.
    static bool isInRange(const SVariable *variable, const QString &text);
    // The same with the bounds of the variable this editor shows.
    bool isInRange(const QString &text) const;

    uint64_t minimum() const { return m_range.minimum; }
    uint64_t maximum() const { return m_range.maximum; }

    QLineEdit *numberField() const { return m_numberField; }
    QComboBox *unitBox() const { return m_unitBox; }

public slots:
    void slotTextChanged(const QString &text);
    void slotComboSelectionChanged(const QString &unitName);
    void slotEditingFinished();

private:
    void report(bool validate);
    QString defaultNumber() const;

    Range m_range;
    QLineEdit *m_numberField = nullptr;
    QComboBox *m_unitBox = nullptr;
    QDoubleValidator *m_validator = nullptr;
};

#pragma once

#include <QLineEdit>
#include <QPointer>

class SSDCustomFixedMultiplierPropEditor;

// The number field of a "Fixed Multiplier" value: a number shown beside a
// unit that may carry a decimal prefix. Leaving it makes its editor check
// that the number times the unit is still a representable value.
class SSDCustomFixedMultiplierLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit SSDCustomFixedMultiplierLineEdit(QWidget *parent = nullptr);

    // "2 Kbps" with the unit "bps" becomes "2000"; a value of one part comes
    // back unchanged. The unit is recognised in any letter case, so "3 MBPS"
    // is three million. The error flag, when given, is raised when the
    // number cannot be read or the product is not finite, cleared otherwise.
    static QString toPlainValue(const QString &value, const QString &unit, bool *error = nullptr);
    // The same conversion for a number and a unit word already apart; an
    // empty or unknown word multiplies by 1.
    static QString toPlainValue(const QString &number, const QString &unitWord, const QString &unit, bool *error);
    // The multiplier a unit word stands for: 10^18 for E<unit> down to 10^3
    // for K<unit>, 1 for the bare unit or any other word.
    static double multiplierOf(const QString &unitWord, const QString &unit);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointer<SSDCustomFixedMultiplierPropEditor> m_owner;
};

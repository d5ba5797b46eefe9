#pragma once

#include <QLineEdit>

// The line edit of a "Fixed multiplier" value: a number with a unit that
// may carry an SI prefix.
class SSDCustomFixedMultiplierLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit SSDCustomFixedMultiplierLineEdit(QWidget *parent = nullptr);

    // "2 Kbps" with the unit "bps" becomes "2000"; a value of one part comes
    // back unchanged. The error flag is raised when the number cannot be
    // read or the product is not finite.
    static QString toPlainValue(const QString &value, const QString &unit, bool *error = nullptr);
};

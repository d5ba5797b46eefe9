#pragma once

#include <QDialog>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QSpinBox;

// A whole number, and with units a time unit from milliseconds to days. The
// dialog only holds the widgets; whoever shows it connects its OK button and
// reads the value back.
class SIntervalDialog : public QDialog
{
    Q_OBJECT
public:
    SIntervalDialog(QWidget *parent, Qt::WindowFlags flags, const QString &title, bool withoutUnit);
    ~SIntervalDialog() override;

    int value() const;
    void setValue(int value);
    void setLabelText(const QString &text);
    // Selects the unit of exactly that text; any other text changes nothing.
    void setUnit(const QString &unitText);
    QString unitText() const;
    // Shows a nanosecond count in the selected unit, truncated toward zero;
    // nothing changes while the selection names no known unit.
    void setNanoseconds(qint64 ns);
    QPushButton *okButton() const { return m_okButton; }

    // The unit texts in the order of the unit box.
    static const QStringList &unitTexts();
    // The length of a unit in nanoseconds, 0 for an unknown text.
    static qint64 unitNanoseconds(const QString &unitText);
    // "MS", "S", "M", "H" or "D"; empty for an unknown text.
    static QString unitLetters(const QString &unitText);

private:
    QSpinBox *m_spinBox = nullptr;
    QComboBox *m_unitCombo = nullptr;
    QPushButton *m_okButton = nullptr;
    QGridLayout *m_dialogLayout = nullptr;
    QGridLayout *m_frameLayout = nullptr;
    QLabel *m_label = nullptr;
};

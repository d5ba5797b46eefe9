#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// The GSM channel range dialog: one range "a-b" of channel numbers, the
// first even, the last odd, both below 32767. On OK a valid range is written
// into the caller's result text and the dialog is accepted.
class SGSMChannelRangeWizard : public QDialog
{
    Q_OBJECT
public:
    SGSMChannelRangeWizard(const QString &current, QString *result, QWidget *parent = nullptr);
    ~SGSMChannelRangeWizard() override;

    // Whether the text is a range the simulator accepts.
    static bool isValidRange(const QString &text);

    QLineEdit *rangeEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_okButton; }

public slots:
    void slotOnOkClicked();

private:
    QString *m_result = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_okButton = nullptr;
};

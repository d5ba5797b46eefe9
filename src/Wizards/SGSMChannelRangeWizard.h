#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The GSM channel range dialog: one range "a-b", a even, b odd, both at most
// 32767 (the start is not compared with the end). Ok refuses anything else
// with a message and keeps the text selected; an accepted range is handed to
// the caller as "a-b" of the numbers checked.
class SGSMChannelRangeWizard : public QDialog
{
    Q_OBJECT
public:
    SGSMChannelRangeWizard(const QString &current, QString *result, QWidget *parent = nullptr);
    ~SGSMChannelRangeWizard() override;

    // The message that refuses the text, or an empty text when it passes;
    // *normalised gets "a-b" of a passing text.
    static QString rangeProblem(const QString &text, QString *normalised = nullptr);
    static bool isValidRange(const QString &text) { return rangeProblem(text).isEmpty(); }

    QLineEdit *rangeEdit() const { return m_edit; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public slots:
    void createConnections();
    void AcceptDialog();
    void RejectDialog();

private:
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QGridLayout *m_grid = nullptr;
    QLineEdit *m_edit = nullptr;
    QFrame *m_panel = nullptr;
    QVBoxLayout *m_unusedVertical = nullptr;
    QHBoxLayout *m_unusedHorizontal = nullptr;
    QHBoxLayout *m_panelLayout = nullptr;
    QString *m_result = nullptr;
};

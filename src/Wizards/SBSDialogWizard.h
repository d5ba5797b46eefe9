#pragma once

#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

// The Neighbouring Base Stations dialog: one row per candidate base station
// with a tick box; the rows the current value names start ticked. OK
// appends the text of every ticked row, in row order, to the caller's list.
class SBSDialogWizard : public QDialog
{
    Q_OBJECT
public:
    SBSDialogWizard(const QStringList &candidates, QStringList *result, const QString &current,
                    QWidget *parent = nullptr);
    ~SBSDialogWizard() override;

    QTableWidget *table() const { return m_table; }
    QPushButton *okButton() const { return m_okButton; }

public slots:
    void slotOnOkClicked();

private:
    QStringList *m_result = nullptr;
    QTableWidget *m_table = nullptr;
    QPushButton *m_okButton = nullptr;
};

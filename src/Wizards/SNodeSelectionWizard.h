#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QPushButton;
class QTableWidget;

// The "Select Node" dialog: one row per device of the open scenario with a
// tick box; the result is the ticked ids joined by blanks, in table order.
class SNodeSelectionWizard : public QDialog
{
    Q_OBJECT
public:
    explicit SNodeSelectionWizard(QWidget *parent = nullptr);
    ~SNodeSelectionWizard() override;

    // Ticks the rows the blank-separated ids name and runs the dialog
    // modally; its result code.
    int selectNodes(const QString &text);
    // Ticks the rows as selectNodes does, without running the dialog.
    void loadSelection(const QString &text);
    QString selectedNodes() const { return m_result; }

    QTableWidget *table() const { return m_table; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public slots:
    void slotOnStateChanged(int state);
    void slotOnApplyClicked();
    void slotOnOkClicked();
    void slotOnCancelClicked();
    void slotEnableApplyButton();

private:
    void fillTable();
    void rebuildTicked();

    QString m_result;
    QStringList m_ticked;
    bool m_applied = false;
    QTableWidget *m_table = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

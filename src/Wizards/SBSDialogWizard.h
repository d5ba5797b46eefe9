#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// One candidate base station of the Neighbouring Base Stations dialog: a tick
// box and the candidate's text, which reads as disabled while unticked.
class SBSInfoWidget : public QWidget
{
    Q_OBJECT
public:
    SBSInfoWidget(const QString &text, bool ticked, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    bool isTicked() const;
    QCheckBox *checkBox() const { return m_checkBox; }
    QLabel *label() const { return m_label; }

public slots:
    void createConnections();
    void enableDisableLabel();

private:
    QCheckBox *m_checkBox = nullptr;
    QLabel *m_label = nullptr;
    QHBoxLayout *m_layout = nullptr;
    QString m_text;
};

// The Neighbouring Base Stations dialog: one row per candidate base station;
// the rows the current value names (in any letter case) start ticked. Ok
// appends the text of every ticked row, top to bottom, to the caller's list.
class SBSDialogWizard : public QDialog
{
    Q_OBJECT
public:
    SBSDialogWizard(const QStringList &candidates, QStringList *result, const QString &current,
                    QWidget *parent = nullptr);
    ~SBSDialogWizard() override;

    const QList<SBSInfoWidget *> &rows() const { return m_rows; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public slots:
    void createConnections();
    // The rows are built once, at construction: a later value changes
    // nothing shown.
    void setBSInfo(const QString &value) { m_value = value; }
    void AcceptDialog();
    void RejectDialog();

private:
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QGridLayout *m_grid = nullptr;
    SBSInfoWidget *m_lastRow = nullptr;
    QFrame *m_panel = nullptr;
    QVBoxLayout *m_panelLayout = nullptr;
    QList<SBSInfoWidget *> m_rows;
    QStringList *m_result = nullptr;
    QString m_value;
};

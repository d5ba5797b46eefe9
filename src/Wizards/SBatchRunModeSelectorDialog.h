/*
 * Declares a small modal question whose answer is read from isInteractive() once the dialog has
 * been accepted.
 */
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class batchRunModeSelectorDialog;
}
class QRadioButton;
class QPushButton;

// Asks whether a batch series runs interactively or plays through alone.
class SBatchRunModeSelectorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SBatchRunModeSelectorDialog(QWidget *parent = nullptr);
    // Must not be defaulted in the header: the form class is incomplete there, and m_ui could not
    // delete it.
    ~SBatchRunModeSelectorDialog() override;

    bool isInteractive() const;
    QRadioButton *interactiveRadioButton() const;
    QPushButton *okButton() const;
    QPushButton *cancelButton() const;

public slots:
    void slotOkClicked();
    void slotCancelClicked();

private:
    std::unique_ptr<Ui::batchRunModeSelectorDialog> m_ui;
};

/*
 * Wraps a generated form with one choice and two buttons: Ok and Cancel only set the dialog's
 * result, and the caller reads the choice through isInteractive() afterwards.
 */
#include "Wizards/SBatchRunModeSelectorDialog.h"

#include "ui_SBatchRunModeSelectorDialog.h"

#include "Wizards/SModalRunner.h"

SBatchRunModeSelectorDialog::SBatchRunModeSelectorDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::batchRunModeSelectorDialog>())
{
    // Creates the widgets, so it has to run before the connections below use the buttons.
    m_ui->setupUi(this);
    SModalRunner::setLogoIcon(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &SBatchRunModeSelectorDialog::slotOkClicked);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &SBatchRunModeSelectorDialog::slotCancelClicked);
}

// Defined here because the unique_ptr needs the complete form class to delete it, and the header
// only declares that class.
SBatchRunModeSelectorDialog::~SBatchRunModeSelectorDialog() = default;

bool SBatchRunModeSelectorDialog::isInteractive() const { return m_ui->interactiveRadioButton->isChecked(); }
QRadioButton *SBatchRunModeSelectorDialog::interactiveRadioButton() const { return m_ui->interactiveRadioButton; }
QPushButton *SBatchRunModeSelectorDialog::okButton() const { return m_ui->okButton; }
QPushButton *SBatchRunModeSelectorDialog::cancelButton() const { return m_ui->cancelButton; }

void SBatchRunModeSelectorDialog::slotOkClicked()
{
    accept();
}

void SBatchRunModeSelectorDialog::slotCancelClicked()
{
    reject();
}

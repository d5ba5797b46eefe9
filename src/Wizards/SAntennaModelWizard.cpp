#include "Wizards/SAntennaModelWizard.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

SAntennaModelWizard::SAntennaModelWizard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("antennaModelEditor"));
    setWindowTitle(tr("Antenna Model Editor"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_fileEdit = new QLineEdit(this);
    m_fileEdit->setObjectName(QStringLiteral("modelFileEdit"));
    form->addRow(tr("Antenna model file:"), m_fileEdit);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SAntennaModelWizard::~SAntennaModelWizard() = default;

QString SAntennaModelWizard::importFile(const QString &fileText)
{
    m_fileEdit->setText(fileText);
    exec();
    return m_fileEdit->text();
}

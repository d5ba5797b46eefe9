#include "Wizards/SLink16SlotDialog.h"

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

SLink16SlotDialog::SLink16SlotDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("link16SlotDialog"));
    setWindowTitle(tr("Link 16 Slot Editor"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_fileNameEdit = new QLineEdit(this);
    m_fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    form->addRow(tr("Slot file:"), m_fileNameEdit);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SLink16SlotDialog::~SLink16SlotDialog() = default;

void SLink16SlotDialog::setFileName(const QString &name)
{
    m_fileNameEdit->setText(name);
}

int SLink16SlotDialog::setOwner(SAbstractComponent *owner)
{
    m_owner = owner;
    return exec();
}

QString SLink16SlotDialog::fileName() const
{
    return m_fileNameEdit->text();
}

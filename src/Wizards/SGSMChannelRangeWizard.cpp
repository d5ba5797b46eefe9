#include "Wizards/SGSMChannelRangeWizard.h"

#include "Manager/SMessageBox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SGSMChannelRangeWizard::SGSMChannelRangeWizard(const QString &current, QString *result, QWidget *parent)
    : QDialog(parent)
    , m_result(result)
{
    setObjectName(QStringLiteral("gsmChannelRange"));
    setWindowTitle(tr("Channel Range"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Channel range (first-last):"), this));
    m_edit = new QLineEdit(current, this);
    m_edit->setObjectName(QStringLiteral("rangeEdit"));
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &SGSMChannelRangeWizard::slotOnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SGSMChannelRangeWizard::~SGSMChannelRangeWizard() = default;

bool SGSMChannelRangeWizard::isValidRange(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    bool firstOk = false;
    bool lastOk = false;
    const int first = parts.at(0).trimmed().toInt(&firstOk);
    const int last = parts.at(1).trimmed().toInt(&lastOk);
    return firstOk && lastOk && first >= 0 && last >= 0 && first < 32767 && last < 32767 && first % 2 == 0
           && last % 2 == 1 && first < last;
}

void SGSMChannelRangeWizard::slotOnOkClicked()
{
    const QString text = m_edit->text().trimmed();
    if (!isValidRange(text)) {
        SMessageBox::warning(this, QStringLiteral("Kelio"),
                             tr("Enter the channel range as first-last: an even first channel, an odd last "
                                "channel above it, both below 32767."));
        return;
    }
    if (m_result)
        *m_result = text;
    accept();
}

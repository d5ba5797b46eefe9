#include "Wizards/SBSDialogWizard.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

SBSDialogWizard::SBSDialogWizard(const QStringList &candidates, QStringList *result, const QString &current,
                                 QWidget *parent)
    : QDialog(parent)
    , m_result(result)
{
    setObjectName(QStringLiteral("bsDialog"));
    setWindowTitle(tr("Neighbouring Base Stations"));
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(int(candidates.size()), 1, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("Channel-LAC-Cell Id")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    // The value lists the ticked entries separated by blanks.
    const QStringList named = current.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QSet<QString> ticked(named.cbegin(), named.cend());
    for (int row = 0; row < candidates.size(); ++row) {
        auto *item = new QTableWidgetItem(candidates.at(row));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(candidates.at(row)) ? Qt::Checked : Qt::Unchecked);
        m_table->setItem(row, 0, item);
    }
    layout->addWidget(m_table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(m_okButton, &QPushButton::clicked, this, &SBSDialogWizard::slotOnOkClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SBSDialogWizard::~SBSDialogWizard() = default;

void SBSDialogWizard::slotOnOkClicked()
{
    if (m_result)
        for (int row = 0; row < m_table->rowCount(); ++row)
            if (QTableWidgetItem *item = m_table->item(row, 0); item && item->checkState() == Qt::Checked)
                m_result->append(item->text());
    accept();
}

#include "Wizards/SNodeSelectionWizard.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

SNodeSelectionWizard::SNodeSelectionWizard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("nodeSelection"));
    setWindowTitle(tr("Select Node"));
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    resize(330, 197);
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("Node "), tr("Select/Unselect")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table);
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_applyButton = new QPushButton(tr("Apply"), this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_okButton = new QPushButton(tr("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(m_applyButton);
    row->addWidget(m_okButton);
    row->addWidget(m_cancelButton);
    layout->addLayout(row);
    connect(m_applyButton, &QPushButton::clicked, this, &SNodeSelectionWizard::slotOnApplyClicked);
    connect(m_okButton, &QPushButton::clicked, this, &SNodeSelectionWizard::slotOnOkClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &SNodeSelectionWizard::slotOnCancelClicked);
    fillTable();
    m_table->setColumnWidth(0, m_table->width() / 2);
}

SNodeSelectionWizard::~SNodeSelectionWizard() = default;

void SNodeSelectionWizard::fillTable()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        return;
    const QList<SAbstractComponent *> devices = scenario->componentsOfType(SComponentKind::Device);
    m_table->setRowCount(int(devices.size()));
    for (int row = 0; row < devices.size(); ++row) {
        auto *item = new QTableWidgetItem(QString::number(devices.at(row)->id()));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_table->setItem(row, 0, item);
        auto *box = new QCheckBox;
        connect(box, &QCheckBox::stateChanged, this, &SNodeSelectionWizard::slotOnStateChanged);
        m_table->setCellWidget(row, 1, box);
    }
}

void SNodeSelectionWizard::loadSelection(const QString &text)
{
    // Ids are looked up once each: a long value against a large scenario
    // stays a single pass over the rows.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    const QSet<QString> wanted(parts.cbegin(), parts.cend());
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, 0);
        if (!item || !wanted.contains(item->text()))
            continue;
        auto *box = qobject_cast<QCheckBox *>(m_table->cellWidget(row, 1));
        if (!box) {
            box = new QCheckBox;
            connect(box, &QCheckBox::stateChanged, this, &SNodeSelectionWizard::slotOnStateChanged);
            m_table->setCellWidget(row, 1, box);
        }
        box->setChecked(true);
    }
    rebuildTicked();
    m_result = m_ticked.join(QLatin1Char(' '));
    m_applyButton->setEnabled(false);
}

int SNodeSelectionWizard::selectNodes(const QString &text)
{
    loadSelection(text);
    return exec();
}

void SNodeSelectionWizard::rebuildTicked()
{
    m_ticked.clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        auto *box = qobject_cast<QCheckBox *>(m_table->cellWidget(row, 1));
        if (box && box->isChecked() && m_table->item(row, 0))
            m_ticked.append(m_table->item(row, 0)->text());
    }
}

void SNodeSelectionWizard::slotOnStateChanged(int)
{
    slotEnableApplyButton();
}

void SNodeSelectionWizard::slotEnableApplyButton()
{
    m_applyButton->setEnabled(true);
}

void SNodeSelectionWizard::slotOnApplyClicked()
{
    rebuildTicked();
    m_result = m_ticked.join(QLatin1Char(' '));
    m_applyButton->setEnabled(false);
    m_applied = true;
}

void SNodeSelectionWizard::slotOnOkClicked()
{
    rebuildTicked();
    m_result = m_ticked.join(QLatin1Char(' '));
    done(QDialog::Accepted);
}

void SNodeSelectionWizard::slotOnCancelClicked()
{
    if (m_applied) {
        m_applied = false;
        done(QDialog::Accepted);
        return;
    }
    done(QDialog::Rejected);
}

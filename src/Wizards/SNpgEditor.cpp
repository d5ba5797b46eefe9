#include "Wizards/SNpgEditor.h"

#include "Visualizer/Elements/SAbstractComponent.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

SNpgEditor::SNpgEditor(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("npgEditor"));
    setWindowTitle(tr("NPG Editor"));
    auto *layout = new QVBoxLayout(this);
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("npgTable"));
    m_table->setHorizontalHeaderLabels({tr("NPG Index"), tr("NPG Name")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SNpgEditor::~SNpgEditor() = default;

int SNpgEditor::setOwner(SAbstractComponent *owner)
{
    m_owner = owner;
    QString value;
    if (owner && owner->getVariable(QStringLiteral("MAX-NPG-INDEX"), 0, value) && !value.trimmed().isEmpty())
        m_maxNpgIndex = value.trimmed();
    else
        m_maxNpgIndex = QStringLiteral("512");
    return exec();
}

/*
 * Builds a list of tick boxes from candidate names and passes the ticked ones back through a list
 * the caller owns. The constructor does all the set-up: it splits the current value, compares each
 * candidate with the pieces and creates one row per candidate. The caller's list is written to
 * only by Ok; Cancel leaves it alone. The pointer to that list is kept, so the list must still
 * exist when Ok is pressed.
 */
#include "Wizards/SBSDialogWizard.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SBSInfoWidget::SBSInfoWidget(const QString &text, bool ticked, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    m_checkBox = new QCheckBox(this);
    m_checkBox->setChecked(ticked);
    m_label = new QLabel(text, this);
    m_layout = new QHBoxLayout(this);
    m_layout->addWidget(m_checkBox);
    m_layout->addWidget(m_label);
    m_layout->addStretch(2);
    // The tick was set before any connection exists, so the label's first state is set by hand.
    enableDisableLabel();
    createConnections();
}

bool SBSInfoWidget::isTicked() const
{
    return m_checkBox->isChecked();
}

void SBSInfoWidget::createConnections()
{
    // The clicked signal follows the user and not setChecked(), so a tick set in code leaves the
    // label as it is. The unique connection keeps a second call of this public slot from doubling
    // it.
    connect(m_checkBox, &QCheckBox::clicked, this, &SBSInfoWidget::enableDisableLabel, Qt::UniqueConnection);
}

void SBSInfoWidget::enableDisableLabel()
{
    m_label->setEnabled(m_checkBox->isChecked());
}

SBSDialogWizard::SBSDialogWizard(const QStringList &candidates, QStringList *result, const QString &current,
                                 QWidget *parent)
    : QDialog(parent)
    , m_result(result)
    , m_value(current)
{
    setObjectName(QStringLiteral("bsDialog"));
    setWindowTitle(tr("Neighbouring Base Stations"));
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    resize(250, 100);
    m_grid = new QGridLayout(this);
    m_panel = new QFrame(this);
    m_panel->setFrameShape(QFrame::Box);
    m_panelLayout = new QVBoxLayout(m_panel);
    m_grid->addWidget(m_panel, 0, 0, 5, 6);
    m_okButton = new QPushButton(tr("Ok"), this);
    m_okButton->setFixedSize(60, 25);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setFixedSize(60, 25);
    m_grid->addWidget(m_okButton, 5, 0, 1, 3);
    m_grid->addWidget(m_cancelButton, 5, 3, 1, 3);

    // The value names its stations separated by single blanks; written
    // values end with one.
    const QStringList pieces = current.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // With the value "BS1 bs2 " the pieces are "BS1", "bs2" and an empty one, so the candidates
    // BS1 and BS2 start ticked.
    for (const QString &candidate : candidates) {
        bool ticked = false;
        for (const QString &piece : pieces)
            if (piece.compare(candidate, Qt::CaseInsensitive) == 0)
                ticked = true;
        m_lastRow = new SBSInfoWidget(candidate, ticked, m_panel);
        m_panelLayout->addWidget(m_lastRow);
        m_rows.append(m_lastRow);
    }
    createConnections();
}

SBSDialogWizard::~SBSDialogWizard() = default;

void SBSDialogWizard::createConnections()
{
    connect(m_okButton, &QPushButton::clicked, this, &SBSDialogWizard::AcceptDialog, Qt::UniqueConnection);
    connect(m_cancelButton, &QPushButton::clicked, this, &SBSDialogWizard::RejectDialog, Qt::UniqueConnection);
}

void SBSDialogWizard::AcceptDialog()
{
    // Entries already in the caller's list stay in front, as nothing is cleared first. With a null
    // list Ok just closes the dialog.
    if (m_result)
        for (const SBSInfoWidget *row : std::as_const(m_rows))
            if (row->isTicked())
                m_result->append(row->text());
    accept();
}

void SBSDialogWizard::RejectDialog()
{
    reject();
}

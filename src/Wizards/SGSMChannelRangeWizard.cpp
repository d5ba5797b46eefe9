/*
 * Lets the user edit one channel range and hands it back through a string pointer given by the
 * caller. The constructor builds the field and the buttons and connects them. Ok passes the text
 * to rangeProblem(), which both checks and rewrites it; Cancel closes the dialog and leaves the
 * caller's string as it was.
 */
#include "Wizards/SGSMChannelRangeWizard.h"

#include "Manager/SMessageBox.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SGSMChannelRangeWizard::SGSMChannelRangeWizard(const QString &current, QString *result, QWidget *parent)
    : QDialog(parent)
    , m_result(result)
{
    setObjectName(QStringLiteral("gsmChannelRange"));
    setWindowTitle(tr("Channel Range"));
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    resize(190, 100);
    m_grid = new QGridLayout(this);
    m_panel = new QFrame(this);
    m_panel->setFrameShape(QFrame::Box);
    m_panelLayout = new QHBoxLayout(m_panel);
    m_edit = new QLineEdit(current, m_panel);
    m_edit->setObjectName(QStringLiteral("rangeEdit"));
    m_panelLayout->addWidget(m_edit);
    m_grid->addWidget(m_panel, 0, 0, 5, 6);
    m_okButton = new QPushButton(tr("Ok"), this);
    m_okButton->setFixedSize(60, 25);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setFixedSize(60, 25);
    m_grid->addWidget(m_okButton, 5, 0, 1, 3);
    m_grid->addWidget(m_cancelButton, 5, 3, 1, 3);
    m_edit->selectAll();
    m_edit->setFocus();
    createConnections();
}

SGSMChannelRangeWizard::~SGSMChannelRangeWizard() = default;

// The checks run in order and the first that fails gives the message, so *normalised is written
// only for a passing text. "0-3" splits into 0 and 3, even and odd, and passes; "1-3" stops at the
// even test.
QString SGSMChannelRangeWizard::rangeProblem(const QString &text, QString *normalised)
{
    // Empty pieces are dropped, so a leading or doubled dash is not taken as a minus sign: "-4-7"
    // is read as 4 and 7.
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return tr("Syntax entered for range is improper. for example: 0-3");
    bool ok = false;
    // toInt() also clears ok for a number too large for an int, so such a text is refused as not
    // being an integer.
    const int first = pieces.at(0).toInt(&ok, 10);
    if (!ok)
        return tr("Entered text must be an integer");
    if (first % 2 != 0)
        return tr("First range entered must be even number.");
    if (first > 32767)
        return tr("First range entered should be smaller than 32767.");
    const int last = pieces.at(1).toInt(&ok, 10);
    if (!ok)
        return tr("Entered text must be an interger");
    if (last % 2 == 0)
        return tr("Second range entered must be an odd number.");
    if (last > 32767)
        return tr("Second range entered should be smaller than 32767.");
    if (normalised)
        *normalised = QStringLiteral("%1-%2").arg(first).arg(last);
    return QString();
}

void SGSMChannelRangeWizard::createConnections()
{
    // This is a public slot, so it may be called again; the unique connection keeps one click from
    // running AcceptDialog() twice.
    connect(m_okButton, &QPushButton::clicked, this, &SGSMChannelRangeWizard::AcceptDialog, Qt::UniqueConnection);
    connect(m_cancelButton, &QPushButton::clicked, this, &SGSMChannelRangeWizard::RejectDialog,
            Qt::UniqueConnection);
}

void SGSMChannelRangeWizard::AcceptDialog()
{
    QString normalised;
    const QString problem = rangeProblem(m_edit->text(), &normalised);
    if (!problem.isEmpty()) {
        SMessageBox::information(this, QStringLiteral("Kelio"), problem, QMessageBox::Ok);
        m_edit->selectAll();
        m_edit->setFocus();
        return;
    }
    // What is stored reads back as the range that was checked: "4--7" is
    // kept as "4-7".
    if (m_result)
        *m_result = normalised;
    accept();
}

void SGSMChannelRangeWizard::RejectDialog()
{
    reject();
}

/*
 * Searches one pane's text and steps from match to match. The pane's own selection holds the
 * position, so each search starts from what the previous one, or the user, selected. The dialog
 * itself remembers the last text and whether it was found, which decides how a failed search is
 * reported.
 */
#include "Analyzer/FindDialog.h"

#include "ui_FindDialog.h"

#include <QLineEdit>
#include <QStatusBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

CaseSensitiveModel::CaseSensitiveModel(int rows, int columns, QObject *parent)
    : QStandardItemModel(rows, columns, parent)
{
}

QModelIndexList CaseSensitiveModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                          Qt::MatchFlags flags) const
{
    // The completion look-up of the combo box asks exactly this.
    if (flags == Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap))
        flags |= Qt::MatchCaseSensitive;
    // The comparison is on the exact flag set: a look-up with other flags, such as an exact match
    // for duplicates, passes through unchanged.
    return QStandardItemModel::match(start, role, value, hits, flags);
}

FindDialog::FindDialog(QTextEdit *pane)
    : QDialog(pane)
    , m_pane(pane)
    , m_form(std::make_unique<Ui::FindDialog>())
{
    setWindowTitle(tr("Find"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *contents = new QWidget(this);
    m_form->setupUi(contents);
    m_form->comboFind->setModel(new CaseSensitiveModel(0, 1, m_form->comboFind));
    m_statusBar = new QStatusBar(this);
    layout->addWidget(contents);
    layout->addWidget(m_statusBar);
    m_statusBar->showMessage(tr("Enter the text you are looking for."));
    connect(m_form->findButton, &QPushButton::clicked, this, &FindDialog::findButtonClicked);
    connect(m_form->closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

FindDialog::~FindDialog() = default;

void FindDialog::reset()
{
    m_form->comboFind->setFocus();
    m_form->comboFind->lineEdit()->selectAll();
}

void FindDialog::findButtonClicked()
{
    doFind(m_form->radioForward->isChecked());
}

void FindDialog::doFind(bool forward)
{
    m_statusBar->clearMessage();
    const QString text = m_form->comboFind->currentText();
    // A new text forgets earlier hits; otherwise a first miss would be reported as the end of the
    // document instead of as not found.
    if (text != m_lastText)
        m_foundOnce = false;
    m_lastText = text;

    QTextDocument::FindFlags flags;
    if (m_form->checkCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (m_form->checkWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    if (!forward)
        flags |= QTextDocument::FindBackward;

    // Continue after (or before) the last match, which stays selected; a
    // first search starts at the document's start (or end).
    QTextCursor cursor = m_pane->textCursor();
    if (!cursor.hasSelection()) {
        cursor.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
        m_pane->setTextCursor(cursor);
    }
    // With a match selected from 10 to 13, a forward search goes on at 13 and a backward one at
    // 10, so the same match is not found again.
    const int from = forward ? cursor.selectionEnd() : cursor.selectionStart();
    cursor.setPosition(from);

    const QTextCursor found = m_pane->document()->find(m_lastText, cursor, flags);
    if (!found.isNull()) {
        m_pane->setTextCursor(found);
        m_foundOnce = true;
        return;
    }
    if (!m_foundOnce)
        statusMessage(tr("Text not found"));
    else
        statusMessage(forward ? tr("Search reached end of the document")
                              : tr("Search reached start of the document"));
}

void FindDialog::statusMessage(const QString &text)
{
    // A result that comes while the dialog is hidden is dropped, not kept for the next time it
    // opens.
    if (isVisible())
        m_statusBar->showMessage(text);
}

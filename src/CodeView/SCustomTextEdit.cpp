/*
 * Edits one file's text, tracks whether it differs from the saved state, writes it back and offers
 * keyword completion. The modified state joins the document's own undo-aware flag with one set
 * from outside, and each change is passed on through textContentsChanged. Saving encodes the
 * blocks in the format the file was read with and clears the state only after a successful commit;
 * a failure leads to the mode's Save As. Typing goes to QTextEdit first, then the line up to the
 * cursor is reduced to a prefix for the completer, whose choice replaces that prefix.
 */
#include "CodeView/SCustomTextEdit.h"

#include "CodeView/SCVSyntaxHighlighter.h"
#include "CodeView/SCVTreeModelCompleter.h"
#include "CodeView/SCodeViewApp.h"
#include "Framework/BUFGUILayout.h"
#include "Framework/BUFMainWindow.h"
#include "Framework/BUFSaveFile.h"
#include "Manager/SMessageBox.h"

#include <QAbstractItemView>
#include <QAction>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Typing one of these characters hides the completion popup.
const QString kEndOfWord = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?,./;'[]\\-=");

} // namespace

SCustomTextEdit::SCustomTextEdit(QWidget *parent, QTabWidget *tabWidget)
    : QTextEdit(parent)
    , m_tabWidget(tabWidget)
{
    // existingInstance() is used so that making an edit does not create the mode object. Without a
    // mode or a layout there is no Save action to disable.
    if (SCodeViewApp *mode = SCodeViewApp::existingInstance(); mode && mode->guiLayout()) {
        m_saveAction = mode->guiLayout()->action(QStringLiteral("CodeView.MN.File.Save"));
        m_saveAction->setEnabled(false);
    }
    // A find result should look selected whether or not the edit has focus.
    QPalette p = palette();
    p.setBrush(QPalette::Inactive, QPalette::Highlight, p.brush(QPalette::Active, QPalette::Highlight));
    p.setBrush(QPalette::Inactive, QPalette::HighlightedText, p.brush(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

SCustomTextEdit::~SCustomTextEdit()
{
    // The document is the edit's child and goes with it; its signal must not
    // reach a half-destroyed edit.
    if (QTextDocument *doc = document())
        disconnect(doc, nullptr, this, nullptr);
}

void SCustomTextEdit::setFilePath(const QString &path)
{
    m_filePath = path;
    if (path.isEmpty() || !m_tabWidget)
        return;
    const int index = m_tabWidget->indexOf(this);
    // An edit that is not yet a page of the tab widget has index -1; the path is then stored
    // without a tab to show it.
    if (index >= 0) {
        m_tabWidget->setTabText(index, path);
        m_tabWidget->setTabToolTip(index, path);
    }
}

QString SCustomTextEdit::fileText() const
{
    // Block by block rather than toPlainText, which turns non-breaking
    // spaces into blanks and would change the file's bytes.
    QString text;
    const QTextDocument *doc = document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // The separator goes before each block but the first, so the text gets no line end of its
        // own. "a\n" is held as the blocks "a" and "", and comes back as "a\n".
        if (b != doc->begin())
            text += QLatin1Char('\n');
        text += b.text();
    }
    return text;
}

// Changes made before this call are not announced, so it belongs after the text has been loaded.
// The unique connections make repeated calls harmless.
void SCustomTextEdit::startTracking()
{
    m_modified = false;
    connect(document(), &QTextDocument::contentsChanged, this, &SCustomTextEdit::slotContentsChanged,
            Qt::UniqueConnection);
    // Undo and redo back to the saved text change only the modified state.
    connect(document(), &QTextDocument::modificationChanged, this, &SCustomTextEdit::slotContentsChanged,
            Qt::UniqueConnection);
}

// After setModifiedState(true), undoing can clear the document's flag but not m_modified, so the
// edit still counts as modified.
bool SCustomTextEdit::isModified() const
{
    return document() && (m_modified || document()->isModified());
}

void SCustomTextEdit::slotContentsChanged()
{
    // The document knows whether its undo history stands at the text last
    // saved; only a change made outside that history (a file rewritten
    // elsewhere and kept) stays marked until the next save.
    emit textContentsChanged(isModified());
}

void SCustomTextEdit::setModifiedState(bool modified)
{
    // Set before the document's flag, because setModified can emit modificationChanged at once and
    // the slot then reads isModified(). The emit at the end also covers the case where the
    // document's flag did not change.
    m_modified = modified;
    if (document())
        document()->setModified(modified);
    emit textContentsChanged(modified);
}

QString SCustomTextEdit::cannotWriteMessage(const QString &path)
{
    return QStringLiteral("Cannot create/modify [%1]:Access is denied\nMake sure the disk is not full or "
                          "write-protected.")
        .arg(path);
}

// The result tells about this attempt only: it is false even when the Save As offered after a
// failure then succeeds.
bool SCustomTextEdit::save(const QString &pathOnFailure)
{
    BUFSaveFile file(m_filePath);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        const QByteArray bytes = SCVTextFile::encode(fileText(), m_format);
        // A short write counts as a failure and is cancelled, as is a failed commit.
        written = file.write(bytes) == bytes.size();
        written = written && file.commit();
        if (!written)
            file.cancelWriting();
    }
    if (!written) {
        // The path is kept for the warning before the old one is put back. Putting it back must
        // come before slotSaveFileAs, which takes the starting folder and the file's own name from
        // filePath().
        const QString failed = m_filePath;
        if (!pathOnFailure.isEmpty())
            setFilePath(pathOnFailure);
        // The tab and the entry show the name with its marker again.
        emit textContentsChanged(isModified());
        SMessageBox::warning(this, QStringLiteral("Kelio"), cannotWriteMessage(failed), QMessageBox::Ok);
        if (SCodeViewApp *mode = SCodeViewApp::existingInstance())
            mode->slotSaveFileAs();
        return false;
    }
    setModifiedState(false);
    return true;
}

void SCustomTextEdit::setCompleter(QCompleter *completer)
{
    // The old completer is disconnected but not deleted; its owner stays responsible for it.
    if (m_completer)
        disconnect(m_completer, nullptr, this, nullptr);
    m_completer = completer;
    if (!completer)
        return;
    completer->setWidget(this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setWrapAround(false);
    // The blank matches the form completionPrefix returns, a key and a value with a blank between
    // them.
    if (auto *tree = qobject_cast<SCVTreeModelCompleter *>(completer))
        tree->setSeparator(QStringLiteral(" "));
    connect(completer, QOverload<const QString &>::of(&QCompleter::activated), this,
            &SCustomTextEdit::insertCompletion);
}

// Keeps at most the last two words: "A KEY val" is cut at its first blank to " KEY val" and
// returned as "KEY val". With a single blank, as in "KEY val", no cut is made. The test last > 0
// matters because a start of -1 would make the second search begin at the end of the text.
QString SCustomTextEdit::completionPrefix(const QString &lineToCursor)
{
    QString text = lineToCursor;
    const qsizetype last = text.lastIndexOf(QLatin1Char(' '));
    if (last > 0) {
        const qsizetype second = text.lastIndexOf(QLatin1Char(' '), last - 1);
        if (second >= 0)
            text = text.mid(second);
    }
    // The order counts: a complete bracket pair goes first, then everything up to a closing
    // bracket whose opening one was cut off. "KEY[1] val" becomes "KEY val", and "10] val" becomes
    // "val". The last pattern then drops the remaining punctuation except dots and hyphens.
    static const QList<QRegularExpression> drops = {
        QRegularExpression(QStringLiteral("\\[.*\\]")), QRegularExpression(QStringLiteral(".*\\]")),
        QRegularExpression(QStringLiteral("\\{.*\\}")), QRegularExpression(QStringLiteral(".*\\}")),
        QRegularExpression(QStringLiteral("\\(.*\\)")), QRegularExpression(QStringLiteral(".*\\)")),
        QRegularExpression(QStringLiteral("[^A-Za-z0-9.\\- ]")),
    };
    for (const QRegularExpression &re : drops)
        text.remove(re);
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    return text.mid(lead);
}

QString SCustomTextEdit::textUnderCursor() const
{
    QTextCursor tc = textCursor();
    const int end = tc.position();
    tc.movePosition(QTextCursor::StartOfLine);
    tc.setPosition(end, QTextCursor::KeepAnchor);
    return completionPrefix(tc.selectedText());
}

void SCustomTextEdit::keyPressEvent(QKeyEvent *event)
{
    // While the popup is open these keys belong to it. Ignoring the event lets the completer
    // handle them, where the base class would insert a tab or a new line.
    if (m_completer && m_completer->popup() && m_completer->popup()->isVisible()) {
        switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->ignore();
            return;
        default:
            break;
        }
    }
    // Ctrl+E asks for completion at once: it is kept from the text and skips the minimum length
    // and end-of-word tests below.
    const bool shortcut = (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_E;
    if (!m_completer || !shortcut)
        QTextEdit::keyPressEvent(event);
    if (!m_completer)
        return;
    const bool ctrlOrShift = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    // Pressing Ctrl or Shift by itself gives no text and leaves the popup as it is.
    if (ctrlOrShift && event->text().isEmpty())
        return;
    const QString prefix = textUnderCursor();
    QAbstractItemView *popup = m_completer->popup();
    if (!shortcut) {
        const bool otherModifier = event->modifiers() != Qt::NoModifier && !ctrlOrShift;
        // Completion starts at three characters: "KE" hides the popup, "KEY" can show it.
        if (otherModifier || event->text().isEmpty() || prefix.size() < 3
            || kEndOfWord.contains(event->text().right(1))) {
            popup->hide();
            return;
        }
    }
    // An unchanged prefix keeps the row selected in the popup; a new one moves the selection to
    // the first match.
    if (prefix != m_completer->completionPrefix()) {
        m_completer->setCompletionPrefix(prefix);
        popup->setCurrentIndex(m_completer->completionModel()->index(0, 0));
    }
    QRect rect = cursorRect();
    rect.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    m_completer->complete(rect);
}

void SCustomTextEdit::focusInEvent(QFocusEvent *event)
{
    // A completer serves one widget at a time, so the edit gaining focus claims it.
    if (m_completer)
        m_completer->setWidget(this);
    QTextEdit::focusInEvent(event);
}

void SCustomTextEdit::insertCompletion(const QString &completion)
{
    // Edits that share a completer all receive its signal; only the one it is attached to may
    // insert.
    if (!m_completer || m_completer->widget() != this)
        return;
    QTextCursor tc = textCursor();
    // The typed prefix is replaced, not extended, so the model's spelling wins: for "key va" six
    // characters are deleted and "KEY value" is inserted.
    const qsizetype typed = m_completer->completionPrefix().size();
    for (qsizetype i = 0; i < typed; ++i)
        tc.deletePreviousChar();
    tc.insertText(completion);
    setTextCursor(tc);
}

void SCustomTextEdit::rehighlightIfNeeded()
{
    // Without a highlighter the mark stays set, so the work is still done once one is there.
    if (m_needsRehighlight && m_highlighter) {
        m_highlighter->rehighlight();
        m_needsRehighlight = false;
    }
}

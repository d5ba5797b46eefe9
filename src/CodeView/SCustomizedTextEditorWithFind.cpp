/*
 * Runs a tabbed text editor: files are read into one edit per tab, searched from a find bar, and
 * closed or reloaded after asking the user. The tab widget's currentChanged signal drives the
 * state, as slotTabWidgetCurrentChanged sets the current edit, hands it the completer and brings
 * the file list's row into line. Searches share m_findCursor, which matches and cursor moves
 * overwrite, so the next search goes on from there. Closing a modified file passes through
 * mayClose, unless askAboutUnsavedFiles has already put a Discard answer into m_discarded for
 * closeTab to use up.
 */
#include "CodeView/SCustomizedTextEditorWithFind.h"

#include "CodeView/SCVFileListView.h"
#include "CodeView/SCVSmartDB.h"
#include "CodeView/SCVSyntaxHighlighter.h"
#include "CodeView/SCVTreeModelCompleter.h"
#include "CodeView/SCodeViewApp.h"
#include "CodeView/SCustomTextEdit.h"
#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>

namespace {

// On failure text and format stay as they were. The format found while decoding has to go to the
// edit together with the text.
bool readFile(const QString &path, QString *text, SCVTextFormat *format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = SCVTextFile::decode(file.readAll(), format);
    return true;
}

} // namespace

// Qt keeps override cursors on a stack, so these objects may nest as long as each destructor pops
// what its constructor pushed.
SCVWaitCursor::SCVWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

SCVWaitCursor::~SCVWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

SCustomizedTextEditorWithFind::SCustomizedTextEditorWithFind(QWidget *parent, SCVFileListView *fileList)
    : QWidget(parent)
    , m_fileList(fileList)
{
    setupUi(this);
    m_tabWidget = new QTabWidget(this);
    // The slot has two overloads, and qOverload<int> picks the one that takes the tab index from
    // the signal.
    connect(m_tabWidget, &QTabWidget::currentChanged, this,
            qOverload<int>(&SCustomizedTextEditorWithFind::slotTabWidgetCurrentChanged));
    m_tabWidget->setCurrentIndex(-1);

    m_closeTabButton = new QToolButton(m_tabWidget);
    m_closeTabButton->setToolTip(QStringLiteral("Close Tab"));
    m_closeTabButton->setAutoRaise(true);
    m_tabWidget->setCornerWidget(m_closeTabButton, Qt::TopRightCorner);
    // The button asks the mode to close the file instead of calling closeTab here, and does
    // nothing while no mode exists.
    connect(m_closeTabButton, &QToolButton::clicked, this, [] {
        if (SCodeViewApp *mode = SCodeViewApp::existingInstance())
            mode->slotCloseFile();
    });

    auto *frameLayout = new QHBoxLayout(textEditFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->addWidget(m_tabWidget);

    auto *find = new QAction(QStringLiteral("Find"), this);
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    connect(find, &QAction::triggered, this, &SCustomizedTextEditorWithFind::slotSetFocusToFindTextWidget);
    addAction(find);

    resetFindBar(false);
    connect(editFind, &QLineEdit::textEdited, this, &SCustomizedTextEditorWithFind::slotFindCustomTextChanged);
    connect(editFind, &QLineEdit::textChanged, this, &SCustomizedTextEditorWithFind::slotFindCustomTextChanged);
    connect(toolNext, &QToolButton::pressed, this, &SCustomizedTextEditorWithFind::slotFindNext);
    connect(toolPrevious, &QToolButton::pressed, this, &SCustomizedTextEditorWithFind::slotFindPrevious);

    m_progressDialog = new QProgressDialog(this);
    m_progressDialog->setRange(0, 0);
    m_progressDialog->setLabelText(QStringLiteral("Loading file..."));
    m_progressDialog->setCancelButton(nullptr);
    m_progressDialog->setAutoClose(false);
    m_progressDialog->setAutoReset(false);
    m_progressDialog->setMinimumDuration(0);
    // Shown only while a file loads, never on the timer QProgressDialog
    // starts when it is made.
    m_progressDialog->reset();
    m_progressDialog->hide();

    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance()) {
        BUFUIFramework *framework = BUFUIFramework::instance();
        toolPrevious->setIcon(QIcon(framework->appResourcePath(manager, QStringLiteral("previous.png"))));
        toolNext->setIcon(QIcon(framework->appResourcePath(manager, QStringLiteral("next.png"))));
    }
    m_closeTabButton->setIcon(
        QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/Analyzer/closetab.png")));

    if (fileList)
        fileList->setEditor(this);
}

SCustomizedTextEditorWithFind::~SCustomizedTextEditorWithFind() = default;

QString SCustomizedTextEditorWithFind::modeName() const
{
    SCodeViewApp *mode = SCodeViewApp::existingInstance();
    return mode ? mode->name() : QString();
}

QList<SCustomTextEdit *> SCustomizedTextEditorWithFind::textEdits() const
{
    QList<SCustomTextEdit *> edits;
    for (int i = 0; i < m_tabWidget->count(); ++i) {
        if (auto *edit = qobject_cast<SCustomTextEdit *>(m_tabWidget->widget(i)))
            edits << edit;
    }
    return edits;
}

void SCustomizedTextEditorWithFind::slotShowFileLoadProgressBar()
{
    m_progressDialog->setRange(0, 0);
    m_progressDialog->show();
}

void SCustomizedTextEditorWithFind::slotHideFileLoadProgressBar()
{
    m_progressDialog->hide();
}

// Returns null if the path is empty or cannot be read. It does not look for a tab already showing
// the path; findTextEdit does that.
SCustomTextEdit *SCustomizedTextEditorWithFind::openFileInTab(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    // Probing first means that a file that cannot be opened neither shows the progress dialog nor
    // clears the find text.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return nullptr;
    probe.close();
    slotShowFileLoadProgressBar();
    resetFindBar(true);

    auto *edit = new SCustomTextEdit(m_tabWidget, m_tabWidget);
    connect(edit, &QTextEdit::cursorPositionChanged, this, &SCustomizedTextEditorWithFind::slotCursorPositionChanged);
    edit->setAutoFormatting(QTextEdit::AutoAll);
    if (m_fileList)
        connect(edit, &SCustomTextEdit::textContentsChanged, m_fileList, &SCVFileListView::slotTextEditContentsChanged);
    connect(edit, &SCustomTextEdit::textContentsChanged, this,
            &SCustomizedTextEditorWithFind::slotTextEditContentsChanged);
    {
        SCVWaitCursor wait;
        QString text;
        SCVTextFormat format;
        // The file can still vanish after the probe, so what was begun above is undone, and the
        // find bar stays enabled only if other tabs remain.
        if (!readFile(path, &text, &format)) {
            delete edit;
            slotHideFileLoadProgressBar();
            resetFindBar(m_tabWidget->count() > 0);
            return nullptr;
        }
        // The edit owns its document.
        auto *document = new QTextDocument(edit);
        document->setPlainText(text);
        edit->setDocument(document);
        edit->setTextFormat(format);
        edit->setFilePath(path);
        edit->startTracking();
        if (m_keywordModel) {
            auto *highlighter = new SCVSyntaxHighlighter(document);
            highlighter->setRules(m_keywordModel->highlightingRules());
            edit->setHighlighter(highlighter);
        }
    }
    // Loading must not count as a change, or closing an untouched file could ask to save it.
    edit->document()->setModified(false);
    // For the first tab addTab itself makes the page current and emits currentChanged; for later
    // tabs setCurrentIndex does. Either way slotTabWidgetCurrentChanged has run before this method
    // returns.
    const int index = m_tabWidget->addTab(edit, QFileInfo(path).fileName());
    m_tabWidget->setTabToolTip(index, path);
    m_tabWidget->setCurrentIndex(index);
    slotHideFileLoadProgressBar();
    edit->setReadOnly(false);
    return edit;
}

void SCustomizedTextEditorWithFind::slotTabWidgetCurrentChanged(int index)
{
    if (index < 0 || m_tabWidget->count() == 0) {
        findWidgetFrame->setEnabled(false);
        return;
    }
    findWidgetFrame->setEnabled(true);
    // mayClose calls this slot directly for a tab that is not current. Switching here re-enters
    // the slot through currentChanged, and the outer call then repeats the same steps for the same
    // tab.
    if (m_tabWidget->currentIndex() != index)
        m_tabWidget->setCurrentIndex(index);
    setCurrentTextEdit(m_tabWidget->widget(index));
    if (m_currentEdit)
        m_currentEdit->rehighlightIfNeeded();
    // The row is set only when it differs, so a list that answers by selecting the tab does not
    // start an endless exchange.
    if (m_fileList && m_fileList->count() > 0 && m_fileList->currentRow() != index) {
        m_fileList->setCurrentRow(index);
        slotCursorPositionChanged();
    }
}

void SCustomizedTextEditorWithFind::setCurrentTextEdit(QWidget *widget)
{
    m_currentEdit = qobject_cast<SCustomTextEdit *>(widget);
    if (!m_currentEdit)
        return;
    {
        SCVWaitCursor wait;
        // One completer serves all the edits, so it is handed to whichever becomes current. It is
        // still null if no keyword model has been set.
        m_currentEdit->setCompleter(m_completer);
        if (m_editorHighlighter)
            m_editorHighlighter->setDocument(m_currentEdit->document());
    }
    if (m_currentEdit->textCursor().hasSelection())
        slotFindCustomTextChanged(m_currentEdit->textCursor().selectedText());
}

SCustomTextEdit *SCustomizedTextEditorWithFind::findTextEdit(const QString &path) const
{
    // Letter case counts: "a.txt" and "A.txt" are two files here.
    for (SCustomTextEdit *edit : textEdits()) {
        if (edit->filePath() == path)
            return edit;
    }
    return nullptr;
}

SCustomTextEdit *SCustomizedTextEditorWithFind::currentTextEdit() const
{
    return qobject_cast<SCustomTextEdit *>(m_tabWidget->currentWidget());
}

void SCustomizedTextEditorWithFind::resetFindBar(bool on)
{
    findWidgetFrame->setEnabled(on);
    setFindColour(true);
    editFind->blockSignals(true);
    editFind->clear();
    editFind->blockSignals(false);
    label_2->clear();
}

bool SCustomizedTextEditorWithFind::closeTab(const QString &path)
{
    SCustomTextEdit *edit = path.isEmpty() ? currentTextEdit() : findTextEdit(path);
    if (!edit)
        return false;
    // A Discard given earlier in askAboutUnsavedFiles skips the question. The answer is removed
    // below, so it serves for one close.
    if (!m_discarded.contains(edit) && !mayClose(edit, path.isEmpty() ? edit->filePath() : path))
        return false;
    m_discarded.removeAll(edit);
    // Cut before the delete, so that signals sent while the edit is torn down cannot reach slots
    // that would work with a half-destroyed object.
    disconnect(edit, nullptr, this, nullptr);
    if (m_fileList)
        disconnect(edit, nullptr, m_fileList, nullptr);
    // The document dies with the edit, so the shared highlighter and the completer have to let go
    // of them first.
    if (m_editorHighlighter && m_editorHighlighter->document() == edit->document())
        m_editorHighlighter->setDocument(nullptr);
    if (m_completer && m_completer->widget() == edit)
        m_completer->setWidget(nullptr);
    // Deleting a page also takes it out of the QTabWidget, so count() below no longer includes it.
    delete edit;
    const int remaining = m_tabWidget->count();
    setCurrentTextEdit(remaining > 0 ? m_tabWidget->widget(remaining - 1) : nullptr);
    resetFindBar(remaining > 0);
    return true;
}

bool SCustomizedTextEditorWithFind::mayClose(SCustomTextEdit *edit, const QString &shownPath)
{
    if (!edit->isModified())
        return true;
    const auto answer = SMessageBox::warning(
        this, QStringLiteral("Kelio"),
        modeName() + QStringLiteral(": ")
            + QStringLiteral("File [%1] is not saved.\nSaving is recommended before you continue.").arg(shownPath),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // The mode saves the current tab.
    if (currentTextEdit() != edit)
        slotTabWidgetCurrentChanged(m_tabWidget->indexOf(edit));
    // Whether the save worked is read from the modified state afterwards. With no mode nothing is
    // saved, so the edit stays modified and the answer is false.
    if (SCodeViewApp *mode = SCodeViewApp::existingInstance())
        mode->slotSaveFile();
    // A failed save whose Save As was cancelled keeps the tab: the text
    // exists nowhere else.
    return !edit->isModified();
}

bool SCustomizedTextEditorWithFind::askAboutUnsavedFiles()
{
    m_discarded.clear();
    for (SCustomTextEdit *edit : textEdits()) {
        if (!edit->isModified())
            continue;
        // One refusal ends the whole round, so Discards already given are dropped and those files
        // will be asked about again.
        if (!mayClose(edit, edit->filePath())) {
            m_discarded.clear();
            return false;
        }
        // mayClose said yes and the text is still modified, which means Discard; a saved file
        // needs no entry. With A saved and B discarded, only B is remembered.
        if (edit->isModified())
            m_discarded.append(edit);
    }
    return true;
}

QTextDocument::FindFlags SCustomizedTextEditorWithFind::findFlags() const
{
    QTextDocument::FindFlags flags;
    if (checkCase->isChecked())
        flags |= QTextDocument::FindCaseSensitively;
    if (checkWholeWords->isChecked())
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

void SCustomizedTextEditorWithFind::setFindColour(bool found)
{
    QPalette p = editFind->palette();
    p.setColor(QPalette::Base, found ? QColor(255, 255, 255) : QColor(200, 10, 10));
    p.setColor(QPalette::Window, found ? QColor(255, 255, 255) : QColor(200, 10, 10));
    editFind->setPalette(p);
}

// Searches from the start of the document on each change, so a longer text can move the match
// forward and a shorter one back. In "a cab", with whole words off, typing "a" selects 0 to 1 and
// going on to "ab" selects 3 to 5.
void SCustomizedTextEditorWithFind::slotFindCustomTextChanged(const QString &text)
{
    SCustomTextEdit *edit = currentTextEdit();
    if (text.isEmpty() || !edit)
        return;
    m_findCursor = edit->document()->find(text, 0, findFlags());
    const bool found = !m_findCursor.isNull();
    setFindColour(found);
    // A miss leaves the edit's cursor where it was rather than handing it a
    // null cursor.
    if (found)
        edit->setTextCursor(m_findCursor);
}

// The search goes on from the last match and wraps once. In "foo bar foo" with 8 to 11 selected,
// going backward starts at 8 and finds 0 to 3; once more finds nothing before 0, wraps to the end
// and finds 8 to 11 again.
void SCustomizedTextEditorWithFind::findAgain(bool backward)
{
    SCustomTextEdit *edit = currentTextEdit();
    if (!edit)
        return;
    const QString text = editFind->text();
    QTextDocument *doc = edit->document();
    // A look through the whole document first tells a text that is nowhere from one that only
    // needs the wrap.
    const bool anywhere = !text.isEmpty() && !doc->find(text, 0, findFlags()).isNull();
    if (!anywhere) {
        setFindColour(false);
        return;
    }
    // m_findCursor is null before the first search and after a miss while typing; the edit's own
    // cursor then gives the starting point.
    QTextCursor from = m_findCursor.isNull() ? edit->textCursor() : m_findCursor;
    QTextCursor match;
    if (backward) {
        QTextCursor start(doc);
        start.setPosition(from.selectionStart());
        match = doc->find(text, start, findFlags() | QTextDocument::FindBackward);
    } else {
        match = doc->find(text, from, findFlags());
    }
    if (!match.isNull()) {
        m_findCursor = match;
        setFindColour(true);
        edit->setTextCursor(match);
        return;
    }
    // Wrap round to the other end and search once more.
    QTextCursor end(doc);
    end.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    m_findCursor = end;
    match = backward ? doc->find(text, end, findFlags() | QTextDocument::FindBackward)
                     : doc->find(text, end, findFlags());
    if (!match.isNull()) {
        m_findCursor = match;
        setFindColour(true);
        edit->setTextCursor(match);
    }
}

void SCustomizedTextEditorWithFind::slotFindNext()
{
    findAgain(false);
}

void SCustomizedTextEditorWithFind::slotFindPrevious()
{
    findAgain(true);
}

// Blocks and columns count from 0 but are shown from 1, so the start of the text reads 1:1.
// Keeping the cursor in m_findCursor makes the next search start where the user has moved to.
void SCustomizedTextEditorWithFind::slotCursorPositionChanged()
{
    SCustomTextEdit *edit = currentTextEdit();
    if (!edit)
        return;
    const QTextCursor c = edit->textCursor();
    if (c.isNull())
        return;
    label_2->setText(QStringLiteral("%1:%2").arg(c.blockNumber() + 1).arg(c.columnNumber() + 1));
    m_findCursor = c;
}

void SCustomizedTextEditorWithFind::slotSetFocusToFindTextWidget()
{
    if (findWidgetFrame->isEnabled())
        editFind->setFocus();
}

void SCustomizedTextEditorWithFind::slotTextEditContentsChanged(bool modified)
{
    auto *edit = qobject_cast<SCustomTextEdit *>(sender());
    if (!edit)
        return;
    // The edit is connected before it becomes a tab, so a signal sent during loading finds index
    // -1 and is ignored.
    const int index = m_tabWidget->indexOf(edit);
    if (index >= 0)
        m_tabWidget->setTabText(index, QFileInfo(edit->filePath()).fileName()
                                           + (modified ? QStringLiteral("*") : QString()));
}

void SCustomizedTextEditorWithFind::updateSensitivities()
{
    resetFindBar(currentTextEdit() != nullptr);
}

void SCustomizedTextEditorWithFind::setKeywordModel(SCVSmartDB *model)
{
    if (!model)
        return;
    m_keywordModel = model;
    if (!m_completer)
        m_completer = new SCVTreeModelCompleter(this);
    m_completer->setModel(model->model());
    if (SCustomTextEdit *edit = currentTextEdit()) {
        edit->setCompleter(m_completer);
        if (!m_editorHighlighter) {
            m_editorHighlighter = new SCVSyntaxHighlighter(edit->document());
            m_editorHighlighter->setRules(model->highlightingRules());
        }
    }
}

// Treats paths as a queue and removes what has been dealt with, so the caller sees in it what is
// left. Removing all equal paths keeps a file reported twice from being asked about twice.
void SCustomizedTextEditorWithFind::reloadChangedFiles(QStringList &paths)
{
    while (!paths.isEmpty()) {
        const QString path = paths.first();
        SCustomTextEdit *edit = findTextEdit(path);
        if (!edit) {
            paths.removeFirst();
            continue;
        }
        // The message box runs an event loop in which the tab can be closed. The guard then turns
        // null, and edit must not be touched any more.
        QPointer<SCustomTextEdit> guard(edit);
        edit->blockSignals(true);
        const auto answer = SMessageBox::warning(
            this, QStringLiteral("Kelio"),
            QStringLiteral("Another application has updated file '%1'.\n Reload it?").arg(path),
            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes && guard) {
            slotShowFileLoadProgressBar();
            if (!QFileInfo::exists(path)) {
                slotHideFileLoadProgressBar();
                paths.removeAll(path);
                edit->blockSignals(false);
                const auto close = SMessageBox::warning(
                    this, QStringLiteral("Kelio"),
                    QStringLiteral("File [%1] is deleted from the disk!!\nDo you want to close this file in the "
                                   "Editor or keep it open in the Editor ?\nPress 'Yes' to close this file.\n"
                                   "Press 'No' to keep this file open in the File Editor.")
                        .arg(path),
                    QMessageBox::Yes | QMessageBox::No);
                if (!guard)
                    continue;
                if (close == QMessageBox::Yes) {
                    if (m_fileList)
                        m_fileList->closeFile(path);
                } else {
                    // With the file gone the text exists only in the edit, so it is marked as
                    // modified even though nobody typed.
                    edit->setModifiedState(true);
                    edit->slotContentsChanged();
                }
                continue;
            }
            QString text;
            SCVTextFormat format;
            // A file that exists but cannot be read ends the whole run; its path and those after
            // it stay in the list.
            if (!readFile(path, &text, &format)) {
                slotHideFileLoadProgressBar();
                edit->blockSignals(false);
                return;
            }
            {
                SCVWaitCursor wait;
                edit->document()->setPlainText(text);
                edit->setTextFormat(format);
            }
            // Signals come back before the modified state is cleared, so that whatever the edit
            // emits then can reach the tab title.
            edit->blockSignals(false);
            edit->setModifiedState(false);
            slotHideFileLoadProgressBar();
        }
        if (guard)
            edit->blockSignals(false);
        paths.removeAll(path);
    }
}

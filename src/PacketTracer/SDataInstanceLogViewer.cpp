/*
 * Shows parse messages in a read-only text pane, colours them and writes them to a file on
 * request. Messages arrive through the SDataInstanceLogConsumer interface, for which the viewer
 * registers itself as the last step of its constructor. They are appended as text blocks, and the
 * highlighter colours a block from its own text alone. A counter shared by append, clear and undo
 * limits how far undo may go back. Saving takes the plain text of the pane, so the colours are not
 * stored.
 */
#include "PacketTracer/SDataInstanceLogViewer.h"

#include "Framework/BUFSaveFile.h"
#include "Manager/SMessageBox.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

struct SDataInstanceLogViewer::Private
{
    QToolButton *saveButton = nullptr;
    QTextEdit *textPane = nullptr;
    // Held for callers only: no method here acts on it, and clearMessages() leaves it as it is.
    bool errorsReported = false;
    int appended = 0; // messages that undo may still take back
};

// ---- highlighter

SDataInstanceLogViewerHighlighter::SDataInstanceLogViewerHighlighter(QTextEdit *parent)
    : QSyntaxHighlighter(parent)
{
    setDocument(parent->document());
}

// The first matching test decides the colours, so a line with a brace never reaches the tests for
// failures and skips, and an opening brace wins over a closing one.
void SDataInstanceLogViewerHighlighter::highlightBlock(const QString &text)
{
    const QColor black(0x00, 0x00, 0x00);
    const int open = text.indexOf(QLatin1Char('{'));
    if (open >= 0) {
        // The character just before the brace gets no format. For "Foo {" the brace is at 4, so 0
        // to 2 turn blue and black starts at 4. With the brace at 0 or 1 nothing is left to
        // colour.
        if (open >= 2)
            setFormat(0, open - 1, QColor(0x00, 0x00, 0xff));
        setFormat(open, int(text.size()) - open, black);
        return;
    }
    const int close = text.indexOf(QLatin1Char('}'));
    if (close >= 0) {
        if (close > 0)
            setFormat(0, close, black);
        // Text after the closing brace turns grey; the test avoids an empty range when the brace
        // ends the line.
        if (close + 1 < text.size())
            setFormat(close + 1, int(text.size()) - close - 1, QColor(0xa0, 0xa0, 0xa4));
        return;
    }
    if (text.contains(QLatin1String("Failure")) || text.startsWith(QLatin1String("->"))) {
        setFormat(0, int(text.size()), QColor(0xff, 0x00, 0x00));
        return;
    }
    if (text.startsWith(QLatin1String("++"))) {
        setFormat(0, int(text.size()), QColor(0, 100, 0));
        return;
    }
    setFormat(0, int(text.size()), black);
}

// ---- viewer

QPixmap SDataInstanceLogViewer::saveIcon()
{
    // A small floppy disk, drawn here so the icon is part of the program.
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x20, 0x30, 0x50));
    p.setBrush(QColor(0x3a, 0x5f, 0x9e));
    // With a one-pixel pen and no antialiasing, the outline reaches one pixel beyond the given
    // size: 17 from 2 ends at pixel 19 of 0 to 21.
    p.drawRect(2, 2, 17, 17);
    p.setBrush(QColor(0xf4, 0xf4, 0xf0));
    p.drawRect(5, 3, 11, 7);
    p.setBrush(QColor(0x9a, 0xa4, 0xb4));
    p.drawRect(6, 13, 9, 6);
    p.fillRect(12, 14, 2, 4, QColor(0x20, 0x30, 0x50));
    p.setPen(QColor(0x8a, 0x8a, 0x80));
    p.drawLine(6, 5, 14, 5);
    p.drawLine(6, 7, 14, 7);
    return pixmap;
}

SDataInstanceLogViewer::SDataInstanceLogViewer(QWidget *parent, const char *name)
    : QWidget(parent)
    , d(std::make_unique<Private>())
{
    Q_UNUSED(name)
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    d->textPane = new QTextEdit(this);
    layout->addWidget(d->textPane);
    auto *side = new QVBoxLayout;
    layout->addLayout(side);
    // The expanding spacer takes the spare height and so keeps the button at the bottom of the
    // column.
    side->addItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Expanding));
    d->saveButton = new QToolButton(this);
    d->saveButton->setIcon(QIcon(saveIcon()));
    d->saveButton->setIconSize(QSize(22, 22));
    d->saveButton->setText(QStringLiteral("Save Log"));
    d->saveButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    d->saveButton->setStatusTip(QStringLiteral("Click to save the parse log."));
    side->addWidget(d->saveButton);
    connect(d->saveButton, &QToolButton::clicked, this, &SDataInstanceLogViewer::slotSaveLog);

    d->textPane->setReadOnly(true);
    // Takes back are done by hand; the document keeps no undo history.
    d->textPane->document()->setUndoRedoEnabled(false);
    // The text pane is the parent and deletes the highlighter, so no pointer is kept.
    new SDataInstanceLogViewerHighlighter(d->textPane);
    d->errorsReported = false;
    // Comes last, when the pane exists, because appendMessage() uses it without a check.
    SDataInstanceLogConsumer::setCurrent(this);
}

SDataInstanceLogViewer::~SDataInstanceLogViewer() = default;

QSize SDataInstanceLogViewer::sizeHint() const
{
    return QSize(250, 180);
}

QTextEdit *SDataInstanceLogViewer::textPane() const { return d->textPane; }
QToolButton *SDataInstanceLogViewer::saveButton() const { return d->saveButton; }

void SDataInstanceLogViewer::appendMessage(const QString &text)
{
    d->textPane->append(text);
    ++d->appended;
}

void SDataInstanceLogViewer::clearMessages()
{
    d->textPane->clear();
    d->appended = 0;
}

void SDataInstanceLogViewer::slotClear()
{
    clearMessages();
}

void SDataInstanceLogViewer::moveCursorToTop()
{
    QTextCursor cursor = d->textPane->cursorForPosition(QPoint(0, 0));
    d->textPane->setTextCursor(cursor);
}

// Removes the last text block, and does nothing once the counter is at 0, so text is only taken
// back while appended messages remain.
void SDataInstanceLogViewer::undoLastMessage()
{
    if (d->appended <= 0)
        return;
    --d->appended;
    QTextDocument *doc = d->textPane->document();
    QTextCursor cursor(doc);
    const QTextBlock last = doc->lastBlock();
    // With blocks "ab" and "cd" the previous block starts at 0 and has length 3, separator
    // included. The cursor goes to 2, and the selection to the end covers the separator and "cd".
    if (last.previous().isValid()) {
        // Remove the block separator too, so the line goes entirely.
        cursor.setPosition(last.previous().position() + last.previous().length() - 1);
    } else {
        cursor.setPosition(last.position());
    }
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

bool SDataInstanceLogViewer::errorsReported() const { return d->errorsReported; }
void SDataInstanceLogViewer::setErrorsReported(bool reported) { d->errorsReported = reported; }

bool SDataInstanceLogViewer::saveLogTo(const QString &path, QString *error)
{
    BUFSaveFile file(path);
    QString why;
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
    } else {
        file.write(d->textPane->toPlainText().toUtf8());
        if (!file.commit())
            why = file.errorString();
    }
    // An empty reason stands for success; the caller's error string is written only on failure.
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    return false;
}

void SDataInstanceLogViewer::slotSaveLog()
{
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save Error Log"), QDir::homePath(), QStringLiteral("*.log"));
    // The dialog returns an empty path when the user cancels.
    if (path.isEmpty())
        return;
    QString why;
    if (!saveLogTo(path, &why))
        SMessageBox::warning(this, QStringLiteral("Kelio"),
                             QStringLiteral("The parse log could not be saved to\n%1\n%2").arg(QDir::toNativeSeparators(path), why));
}

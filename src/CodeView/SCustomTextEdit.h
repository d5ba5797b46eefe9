#pragma once

#include "CodeView/SCVSyntaxHighlighter.h"
#include "CodeView/SCVTextFile.h"

#include <QAction>
#include <QCompleter>
#include <QTabWidget>

#include <QPointer>
#include <QTextEdit>


// The text edit of one open file: knows its path, keeps a modified flag that
// undo does not clear, writes itself back, and completes keywords as the
// user types.
class SCustomTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    SCustomTextEdit(QWidget *parent, QTabWidget *tabWidget);
    ~SCustomTextEdit() override;

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path);
    // How the file's bytes became text; saving writes them back the same way.
    SCVTextFormat textFormat() const { return m_format; }
    void setTextFormat(const SCVTextFormat &format) { m_format = format; }
    // The text as written to the file, before encoding.
    QString fileText() const;

    void startTracking();
    bool isModified() const;
    void setModifiedState(bool modified);
    // Writes the file completely or not at all; on failure puts back the
    // path given (when one is), warns, offers Save As and keeps the
    // modified state.
    bool save(const QString &pathOnFailure = QString());
    // The warning about a file that cannot be written.
    static QString cannotWriteMessage(const QString &path);

    void setCompleter(QCompleter *completer);
    QCompleter *completer() const { return m_completer; }
    QString textUnderCursor() const;
    // The completion prefix of a line typed up to the cursor.
    static QString completionPrefix(const QString &lineToCursor);

    void setHighlighter(SCVSyntaxHighlighter *highlighter) { m_highlighter = highlighter; }
    SCVSyntaxHighlighter *highlighter() const { return m_highlighter; }
    void setNeedsRehighlight(bool needs) { m_needsRehighlight = needs; }
    bool needsRehighlight() const { return m_needsRehighlight; }
    void rehighlightIfNeeded();

signals:
    void textContentsChanged(bool modified);

public slots:
    void insertCompletion(const QString &completion);
    void slotContentsChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QPointer<QCompleter> m_completer;
    QString m_filePath;
    // Marked modified by setModifiedState, whatever the undo history says.
    bool m_modified = false;
    bool m_needsRehighlight = false;
    QPointer<QAction> m_saveAction;
    QPointer<SCVSyntaxHighlighter> m_highlighter;
    QPointer<QTabWidget> m_tabWidget;
    SCVTextFormat m_format;
};

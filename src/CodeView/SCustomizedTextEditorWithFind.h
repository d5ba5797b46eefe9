#pragma once

#include "CodeView/SCVFileListView.h"
#include "CodeView/SCVSmartDB.h"
#include "ui_TextEditorWithFind.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

class QProgressDialog;

// The wait cursor for as long as it lives, restored on every way out.
struct SCVWaitCursor
{
    SCVWaitCursor();
    ~SCVWaitCursor();
    SCVWaitCursor(const SCVWaitCursor &) = delete;
    SCVWaitCursor &operator=(const SCVWaitCursor &) = delete;
};

class QTabWidget;
class QToolButton;
class SCVFileListView;
class SCVSmartDB;
class SCVSyntaxHighlighter;
class SCVTreeModelCompleter;
class SCustomTextEdit;

// The code viewer's workspace: one tab per open file, a find bar under the
// tabs, and the questions about unsaved files and files changed elsewhere.
// The file list drives it and stays in the same order as the tabs.
class SCustomizedTextEditorWithFind : public QWidget, public Ui::TextEditorWithFind
{
    Q_OBJECT
public:
    SCustomizedTextEditorWithFind(QWidget *parent, SCVFileListView *fileList);
    ~SCustomizedTextEditorWithFind() override;

    SCustomTextEdit *openFileInTab(const QString &path);
    // Without a path, the current tab. False when the user keeps the tab.
    bool closeTab(const QString &path = QString());
    // Asks about every unsaved file as closing it would, before anything
    // closes; a Discard is remembered so that the close that follows does
    // not ask again. False at the first Cancel (or a save that failed).
    bool askAboutUnsavedFiles();
    void forgetDiscardAnswers() { m_discarded.clear(); }
    void setCurrentTextEdit(QWidget *widget);
    SCustomTextEdit *findTextEdit(const QString &path) const;
    SCustomTextEdit *currentTextEdit() const;
    void resetFindBar(bool on);
    void setKeywordModel(SCVSmartDB *model);
    SCVSmartDB *keywordModel() const { return m_keywordModel; }
    SCVTreeModelCompleter *completer() const { return m_completer; }
    void reloadChangedFiles(QStringList &paths);

    QTabWidget *tabWidget() const { return m_tabWidget; }
    QList<SCustomTextEdit *> textEdits() const;

public slots:
    void slotShowFileLoadProgressBar();
    void slotHideFileLoadProgressBar();
    void slotTabWidgetCurrentChanged(int index);
    void slotTabWidgetCurrentChanged() { slotTabWidgetCurrentChanged(-1); }
    void slotFindCustomTextChanged(const QString &text);
    void slotFindNext();
    void slotFindPrevious();
    void slotCursorPositionChanged();
    void slotSetFocusToFindTextWidget();
    void slotTextEditContentsChanged(bool modified);
    void updateSensitivities();

private:
    QTextDocument::FindFlags findFlags() const;
    void setFindColour(bool found);
    void findAgain(bool backward);
    QString modeName() const;
    // The unsaved-file question for the edit; false when it is to stay.
    bool mayClose(SCustomTextEdit *edit, const QString &shownPath);

    QTextCursor m_findCursor;
    QProgressDialog *m_progressDialog = nullptr;
    QPointer<SCVFileListView> m_fileList;
    SCVTreeModelCompleter *m_completer = nullptr;
    QPointer<SCVSmartDB> m_keywordModel;
    QTabWidget *m_tabWidget = nullptr;
    QPointer<SCustomTextEdit> m_currentEdit;
    SCVSyntaxHighlighter *m_editorHighlighter = nullptr;
    QToolButton *m_closeTabButton = nullptr;
    QList<QPointer<SCustomTextEdit>> m_discarded;
};

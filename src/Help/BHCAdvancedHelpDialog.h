#pragma once

#include <QDialog>
#include <QHelpSearchEngine>
#include <QHelpSearchResultWidget>
#include <QPointer>
#include <QRect>
#include <QStringList>

class BHCWebWidget;
class QHelpEngine;
class QLabel;
class QSplitter;
class QToolButton;

// The help viewer: one dialog for the whole program over the installation's
// help collection. A keyword opens its page of the collection's index, or
// the first hit of a full-text search when the index has none.
class BHCAdvancedHelpDialog : public QDialog
{
    Q_OBJECT
public:
    // The viewer, created hidden on first use. Every call stacks the main
    // window under it and raises it, so it stays above the main window.
    static BHCAdvancedHelpDialog *instance();
    // The viewer if it exists, without creating it.
    static BHCAdvancedHelpDialog *existingInstance();
    ~BHCAdvancedHelpDialog() override;

    // The engine on the per-user copy of the collection; null without a help
    // database. Set up on first use, so a program that never asks for help
    // never opens the collection.
    QHelpEngine *helpEngine();

    // Shows help for "keyword" or "keyword:anchor"; modal exactly when a
    // caller is given (the caller does not become the parent).
    void showHelpForKeyword(const QString &text, QWidget *caller = nullptr);

    // Backslash-escapes the full-text search's special characters; a text of
    // nothing but those and blanks comes back without them.
    static QString escapeQuery(const QString &text);
    // Quoted phrases (each once, quotes kept) and then the blank-separated
    // words of the rest.
    static QStringList splitQuery(const QString &escaped);

    // The collection the engine works on: the per-user copy, refreshed from
    // the installation when missing or older.
    static QString userCollectionFile();

    BHCWebWidget *webWidget() const { return m_webWidget; }
    QHelpSearchResultWidget *resultWidget() const { return m_resultWidget; }
    QToolButton *backButton() const { return m_backButton; }
    QToolButton *forwardButton() const { return m_forwardButton; }
    QToolButton *closeButton() const { return m_closeButton; }
    // Whether a full-text search runs whose result has not been handled.
    bool isSearchPending() const { return m_searchPending; }
    // The words of the last full-text search.
    QStringList lastQueryWords() const { return m_lastQuery; }
    // The text the page a search opens is searched for.
    QString highlightText() const { return m_highlightText; }

public slots:
    void slotUserManualReferenceClicked(bool checked = true);
    void slotAPIReferenceClicked(bool checked = true);
    void slotCommandReferenceClicked(bool checked = true);
    void slotAllReferenceClicked(bool checked = true);
    void slotSetHelpUnfiltered();
    void slotSearchFinished(int hits);
    void slotUpdateNavigationItems();
    void slotAccept();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Runs as the application object goes: the engine's index and search
    // threads read the collection database and must end before the
    // process's database connections do.
    static void releaseHelpEngine();
    BHCAdvancedHelpDialog();

    void setupHelpEngine();
    void registerDocumentationIfNeeded(const QString &file);
    void repairRegistrations(const QString &databaseFolder);
    void setFilter(const QString &name);
    void buildWidgets();
    void startSearch(const QStringList &words);

    bool m_engineTried = false;
    QHelpEngine *m_helpEngine = nullptr;
    QPointer<QHelpSearchEngine> m_searchEngine;
    QPointer<QHelpSearchResultWidget> m_resultWidget;
    BHCWebWidget *m_webWidget = nullptr;
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_closeButton = nullptr;
    QToolButton *m_backButton = nullptr;
    QToolButton *m_forwardButton = nullptr;
    QToolButton *m_findButton = nullptr;
    QSplitter *m_splitter = nullptr;
    QString m_highlightText;
    QString m_wantedFilter;
    QStringList m_lastQuery;
    QStringList m_queryAfterIndexing;
    bool m_searchPending = false;
    bool m_indexing = false;
    QRect m_savedGeometry;
    QPoint m_dragOffset;
};

#pragma once

#include <QFrame>
#include <QUrl>

class BHCFindInWebWidget;
class BHCHelpViewer;
class QHelpEngineCore;

// The help viewer's page panel: the page view above its find bar.
class BHCWebWidget : public QFrame
{
    Q_OBJECT
public:
    BHCWebWidget(QWidget *parent, const QString &home, QHelpEngineCore *engine);

    BHCHelpViewer *viewer() const { return m_viewer; }
    QWidget *findContainer() const { return m_findContainer; }
    BHCFindInWebWidget *findWidget() const { return m_findWidget; }
    // The text found again after each page load; empty when there is none.
    QString searchText() const { return m_searchText; }

    // Finds the text in the page, forward or backward, wrapping around once
    // when it is not found ahead; false when it is nowhere.
    bool find(const QString &text, bool forward);

public slots:
    void slotSetUrl(const QUrl &url) { slotSetUrl(url, true); }
    void slotSetUrl(const QUrl &url, bool resetFind);
    void slotSetUrl(const QUrl &url, const QString &keyword);
    void slotFindNext();
    void slotFindPrevious();
    void slotFindCurrentText(const QString &text);
    void slotShowTextSearch();
    void slotLoadingFinisied(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openFindBar(const QString &text);

    BHCHelpViewer *m_viewer;
    QWidget *m_findContainer;
    BHCFindInWebWidget *m_findWidget;
    QHelpEngineCore *m_helpEngine;
    QString m_searchText;
};

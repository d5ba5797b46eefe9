#pragma once

#include "Analyzer/SGraphRecords.h"

#include <QGroupBox>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

class QListWidget;
class QListWidgetItem;

// The analysed-file list: one row per entry, in load order.
class SScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit SScrollArea(QWidget *parent = nullptr);

    QListWidget *listWidget() const { return m_listWidget; }
    // Appends a row and makes it current.
    QListWidget *addFile(const QString &text, QListWidgetItem **item);
    void fitListToArea();
    int currentRow() const;
    // Takes out the row (-1: the current row); nothing when the list is empty.
    void removeFile(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QListWidget *m_listWidget;
};

class SToolWidget;

// The graph tabs: one graph view per tab, plus the user-manual tab.
class STabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit STabWidget(QWidget *parent = nullptr);

signals:
    void disableMenusToolbars();

public slots:
    void slotNodeNameUpdate(bool on);
    void tabChanged(int index);
    void slotCloseGraphTabs(SToolWidget *toolWidget);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
};

// The thumbnail strips, one page per graph tab in the same order.
class SStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit SStackedWidget(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(700, 200); }

public slots:
    void slotChangeBinWidth(const GraphDataVector &data, const QString &width);
    void slotCollapseGraph(bool on);
    void slotGotoFirstNode();
    void slotGotoPrevNode();
    void slotGotoNextNode();
    void slotGotoLastNode();
    void slotGotoNode(const QString &node);
    void slotCloseStackedTabs(SToolWidget *toolWidget);
};

class SScrollArea;

// Ties one analysed entry's list row to its two metric tool boxes (page 0
// by node, page 1 by address), which it owns.
class SToolWidget : public QObject
{
    Q_OBJECT
public:
    explicit SToolWidget(QObject *parent = nullptr);
    ~SToolWidget() override;

    void setWidget(QWidget *widget, int index);
    QWidget *widget(int index) const;
    SScrollArea *scrollArea() const { return m_scrollArea; }
    int fileIndex() const { return m_fileIndex; }
    void setFileIndex(int index) { m_fileIndex = index; }

signals:
    void makeFileCurrent(int row);

public slots:
    void slotMakeFileCurrent(QListWidgetItem *item);
    void slotMakeFileCurrent();
    void setScrollArea(SScrollArea *area);

private:
    QPointer<QWidget> m_widgets[2];
    QPointer<SScrollArea> m_scrollArea;
    int m_fileIndex = -1;
};

// A group box whose title is elided at the right, with the full title as
// its tool tip.
class ElidedTitleGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ElidedTitleGroupBox(QWidget *parent = nullptr);

    static QString elideText(const QString &text, const QFont &font, int width);
    // A line feed after every 70 characters.
    static QString wrapToolTip(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

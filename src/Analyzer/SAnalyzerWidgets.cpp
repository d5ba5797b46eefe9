/*
 * Provides the container widgets of the analyzer mode: the list of open files, the graph tabs, the
 * stack of thumbnail strips beside them, and a group box that shortens its title. Tabs and strips
 * are separate containers that are kept in step by index, so a page added to or removed from one
 * needs the same change in the other. A tool widget stands for one open file, and closing that
 * file removes the views and strips that carry its pointer. Switching tabs also updates the
 * application's actions and moves the selection in the metric tree.
 */
#include "Analyzer/SAnalyzerWidgets.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Analyzer/SGraphView.h"
#include "Analyzer/SThumbnailHistogramView.h"
#include "Analyzer/SThumbnailView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QTreeWidget>

SScrollArea::SScrollArea(QWidget *parent)
    : QScrollArea(parent)
    , m_listWidget(new QListWidget)
{
    setWidget(m_listWidget);
}

// The new row belongs to the list and becomes the current one. The item pointer is optional and
// stays valid only until removeFile deletes that row.
QListWidget *SScrollArea::addFile(const QString &text, QListWidgetItem **item)
{
    auto *row = new QListWidgetItem(text, m_listWidget);
    if (item)
        *item = row;
    m_listWidget->setCurrentRow(m_listWidget->count() - 1);
    return m_listWidget;
}

void SScrollArea::fitListToArea()
{
    m_listWidget->resize(width(), height());
}

int SScrollArea::currentRow() const
{
    return m_listWidget->currentRow();
}

// A row of -1 stands for the current row. takeItem hands over ownership, hence the delete; for a
// row out of range it returns null, which delete accepts.
void SScrollArea::removeFile(int row)
{
    if (m_listWidget->count() == 0)
        return;
    if (row == -1)
        row = m_listWidget->currentRow();
    delete m_listWidget->takeItem(row);
}

void SScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    m_listWidget->resize(width(), height() - 10);
}

void SScrollArea::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *closeSelected = menu.addAction(tr("Close Selected File"));
    QAction *closeAll = menu.addAction(tr("Close All File"));
    closeSelected->setEnabled(!m_listWidget->selectedItems().isEmpty());
    closeAll->setEnabled(m_listWidget->count() > 0);
    // exec returns null when the menu is dismissed, so neither branch runs.
    QAction *chosen = menu.exec(event->globalPos(), closeSelected);
    if (chosen == closeSelected)
        SAnalyzerApp::instance()->slotCloseStatFile();
    else if (chosen == closeAll)
        SAnalyzerApp::instance()->slotCloseAllStatFile();
}

STabWidget::STabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTabWidget::currentChanged, this, &STabWidget::tabChanged);
}

// Qt calls this for every inserted tab, so the menu state follows however the tab was added. The
// application object may not exist at that moment, hence the null check here and in tabRemoved.
void STabWidget::tabInserted(int index)
{
    QTabWidget::tabInserted(index);
    if (auto *app = SAnalyzerApp::existingInstance())
        app->updateMergeAndCloseState();
}

void STabWidget::tabRemoved(int index)
{
    QTabWidget::tabRemoved(index);
    if (auto *app = SAnalyzerApp::existingInstance())
        app->updateMergeAndCloseState();
}

void STabWidget::slotNodeNameUpdate(bool on)
{
    for (int i = 0; i < count(); ++i) {
        if (auto *view = qobject_cast<SGraphView *>(widget(i)))
            view->setDisplayNodeNameFlag(on);
    }
}

void STabWidget::tabChanged(int index)
{
    // Qt reports -1 when the last tab has gone.
    if (index < 0)
        return;
    if (auto *app = SAnalyzerApp::existingInstance()) {
        app->updateNodeNameAction(index);
        app->slotSetPreviousBinWidth();
    }
    if (count() < 2)
        return;
    // The metric tree follows the tab.
    auto *view = qobject_cast<SGraphView *>(widget(index));
    QTreeWidgetItem *item = view ? view->metricItem() : nullptr;
    QTreeWidget *tree = item ? item->treeWidget() : nullptr;
    if (!tree || item->isSelected())
        return;
    // Signals are blocked because the selection here only follows the tab; it must not be taken
    // for a new pick by the user.
    const QSignalBlocker blocker(tree);
    for (QTreeWidgetItem *selected : tree->selectedItems())
        selected->setSelected(false);
    item->setSelected(true);
}

// Closes the tabs of one file. The loop runs backwards so that a removal does not shift tabs still
// to be visited, and the view is deleted by hand because removeTab only detaches the page.
void STabWidget::slotCloseGraphTabs(SToolWidget *toolWidget)
{
    for (int i = count() - 1; i >= 0; --i) {
        auto *view = qobject_cast<SGraphView *>(widget(i));
        if (view && view->toolWidget() == toolWidget) {
            removeTab(i);
            delete view;
        }
    }
    if (count() > 0)
        setCurrentIndex(currentIndex());
    emit disableMenusToolbars();
}

SStackedWidget::SStackedWidget(QWidget *parent)
    : QStackedWidget(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void SStackedWidget::slotChangeBinWidth(const GraphDataVector &data, const QString &width)
{
    // Only a histogram strip re-bins; other pages keep their data.
    if (auto *strip = qobject_cast<SThumbnailHistogramView *>(currentWidget()))
        strip->setGraphData(data, width.toDouble());
}

void SStackedWidget::slotCollapseGraph(bool on)
{
    if (auto *strip = qobject_cast<SThumbnailView *>(currentWidget()))
        strip->slotCollapseGraph(on);
}

void SStackedWidget::slotGotoFirstNode()
{
    if (auto *strip = qobject_cast<SThumbnailView *>(currentWidget()))
        strip->slotGotoFirstNode();
}

void SStackedWidget::slotGotoPrevNode()
{
    if (auto *strip = qobject_cast<SThumbnailView *>(currentWidget()))
        strip->slotGotoPrevNode();
}

void SStackedWidget::slotGotoNextNode()
{
    if (auto *strip = qobject_cast<SThumbnailView *>(currentWidget()))
        strip->slotGotoNextNode();
}

void SStackedWidget::slotGotoLastNode()
{
    if (auto *strip = qobject_cast<SThumbnailView *>(currentWidget()))
        strip->slotGotoLastNode();
}

void SStackedWidget::slotGotoNode(const QString &node)
{
    if (auto *strip = qobject_cast<SThumbnailView *>(currentWidget()))
        strip->slotGotoNode(node);
}

// The counterpart of slotCloseGraphTabs for the strips. Both must run for the same tool widget, or
// the indexes of tabs and strips drift apart.
void SStackedWidget::slotCloseStackedTabs(SToolWidget *toolWidget)
{
    for (int i = count() - 1; i >= 0; --i) {
        auto *strip = qobject_cast<SThumbnailView *>(widget(i));
        if (strip && strip->toolWidget() == toolWidget) {
            removeWidget(strip);
            delete strip;
        }
    }
    if (count() > 0)
        setCurrentIndex(currentIndex());
}

SToolWidget::SToolWidget(QObject *parent)
    : QObject(parent)
{
}

// The tool widget owns its two widgets and deletes them here. setWidget does not delete a widget
// it replaces.
SToolWidget::~SToolWidget()
{
    delete m_widgets[0].data();
    delete m_widgets[1].data();
}

void SToolWidget::setWidget(QWidget *widget, int index)
{
    if (index == 0 || index == 1)
        m_widgets[index] = widget;
}

QWidget *SToolWidget::widget(int index) const
{
    return (index == 0 || index == 1) ? m_widgets[index].data() : nullptr;
}

void SToolWidget::slotMakeFileCurrent(QListWidgetItem *item)
{
    // A right click opens the context menu and must not switch the file as well.
    if (!item || QApplication::mouseButtons() == Qt::RightButton)
        return;
    m_fileIndex = m_scrollArea ? m_scrollArea->listWidget()->row(item) : -1;
    emit makeFileCurrent(m_fileIndex);
}

void SToolWidget::slotMakeFileCurrent()
{
}

void SToolWidget::setScrollArea(SScrollArea *area)
{
    m_scrollArea = area;
}

ElidedTitleGroupBox::ElidedTitleGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString ElidedTitleGroupBox::elideText(const QString &text, const QFont &font, int width)
{
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

// Breaks long text by position, not at words. Each inserted break counts towards the next step, so
// 150 characters give lines of 70, 69 and 11.
QString ElidedTitleGroupBox::wrapToolTip(const QString &text)
{
    QString out = text;
    if (out.size() <= 70)
        return out;
    for (int position = 70; position < out.size(); position += 70)
        out.insert(position, QLatin1Char('\n'));
    return out;
}

void ElidedTitleGroupBox::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    update();
}

void ElidedTitleGroupBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    // Only the painted text is shortened. title() keeps the full text, which the tool tip below
    // shows.
    option.text = elideText(title(), font(), width() - 6);
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    const QString tip = wrapToolTip(title());
    // Setting the tip only on a change avoids needless tool tip events on each repaint.
    if (toolTip() != tip)
        setToolTip(tip);
}

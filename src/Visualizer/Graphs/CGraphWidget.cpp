/*
 * Holds the graphs of one live chart, builds them on demand and passes settings down to them. The
 * subclass's build() runs once, through ensureBuilt(), and hands over its graphs with addGraph()
 * and its pages with addPage(). The two lists are separate, yet refreshCurrentGraph() uses the
 * page index as a graph index, so a subclass must add both in the same order.
 */
#include "Visualizer/Graphs/CGraphWidget.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Graphs/CGraph.h"
#include "Visualizer/Graphs/CGraphDataSet.h"
#include "Visualizer/Graphs/CGraphPropertiesDialogSlots.h"
#include "Visualizer/Graphs/CGraphSettings.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

CGraphWidget::CGraphWidget(QWidget *parent)
    : QWidget(parent)
    , m_dataSet(std::make_unique<CGraphDataSet>())
{
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_caption->setFont(QFont(font().family(), 10));
    m_pageStack = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    auto *captionRow = new QHBoxLayout;
    captionRow->addWidget(m_caption);
    layout->addLayout(captionRow);
    layout->addWidget(m_pageStack);
    setMouseTracking(true);
}

CGraphWidget::~CGraphWidget()
{
    if (SSplitViewWidget *view = SVisualizerApp::activeSplitView())
        view->removeGraph(this);
}

void CGraphWidget::ensureBuilt()
{
    if (m_built)
        return;
    // The flag is set only after build() returns, so isBuilt() is still false while the subclass
    // creates its series and graphs.
    build();
    m_built = true;
}

void CGraphWidget::addPage(QWidget *page)
{
    if (!page)
        return;
    m_pages.append(page);
    m_pageStack->addWidget(page);
    if (!m_firstPage)
        m_firstPage = page;
}

void CGraphWidget::addGraph(CGraph *g)
{
    // A second entry for the same graph would shift graph indexes against page indexes.
    if (!g || m_graphs.contains(g))
        return;
    // Only read: applying must not rewrite the file it came from.
    CGraphSettings settings;
    settings.saveFlag = false;
    m_graphs.append(g);
    g->applySettings(settings);
}

CGraph *CGraphWidget::graphAt(int i) const
{
    return i >= 0 && i < m_graphs.size() ? m_graphs.at(i) : nullptr;
}

void CGraphWidget::refreshCurrentGraph()
{
    // An empty stack has index -1, which graphAt() turns into null, so a call before the build
    // does nothing.
    if (CGraph *g = graphAt(m_pageStack->currentIndex()))
        g->refreshIfComplete();
}

QString CGraphWidget::caption() const
{
    return m_caption->text();
}

void CGraphWidget::ShowPropertiesDialog()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    // A batch run shows no dialog.
    if (app && app->gui() && app->gui()->isBatchMode())
        return;
    {
        // The inner scope destroys the dialog before the settings are read again below.
        CGraphPropertiesDialogSlots dialog(this);
        dialog.exec();
    }
    // Whatever the dialog's end, the graphs show what the file now holds:
    // after Cancel that is the last Apply or OK.
    CGraphSettings settings;
    settings.saveFlag = false;
    for (CGraph *g : std::as_const(m_graphs)) {
        g->applySettings(settings);
        g->refreshIfComplete();
    }
}

void CGraphWidget::setCaption(const QString &text)
{
    m_caption->setText(text);
}

// applyGraphSettings() invokes this slot by name, so renaming it or changing its parameter type
// breaks that call only at run time.
void CGraphWidget::ApplySettings(CGraphSettings *settings)
{
    if (!settings)
        return;
    for (CGraph *g : std::as_const(m_graphs))
        g->applySettings(*settings);
    update();
}

void CGraphWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    ensureBuilt();
}

// Closed widgets, and widgets of another type, go in as null, so positions match the container's
// own list.
QList<QPointer<CGraphWidget>> graphWidgetList()
{
    QList<QPointer<CGraphWidget>> list;
    if (SSplitViewWidget *view = SVisualizerApp::activeSplitView()) {
        for (const QPointer<QWidget> &w : view->graphWidgetList())
            list.append(qobject_cast<CGraphWidget *>(w.data()));
    }
    return list;
}

void removeGraphWidgetAt(QList<QPointer<CGraphWidget>> &list, int i)
{
    if (i >= 0 && i < list.size())
        list.removeAt(i);
}

#include "Visualizer/Graphs/CGraphWidgetTab.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Graphs/CGraphWidget.h"

#include <QIcon>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>

CGraphWidgetTab::CGraphWidgetTab(QWidget *parent)
    : QTabWidget(parent)
{
    setWindowFlags(Qt::WindowFlags());
    resize(500, 300);
    hide();
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("closeGraphTabButton"));
    close->setFlat(true);
    close->setIcon(QIcon(SVisualizerApp::locateResourceFile(QStringLiteral("closetab_1.png"))));
    setCornerWidget(close, Qt::TopRightCorner);
    connect(close, &QPushButton::clicked, this, &CGraphWidgetTab::slotClose);
}

CGraphWidgetTab::~CGraphWidgetTab()
{
    while (count() > 0) {
        QWidget *page = widget(0);
        removeTab(0);
        delete page;
    }
}

void CGraphWidgetTab::addGraphTab(CGraphWidget *widget, const QString &title)
{
    if (!widget)
        return;
    auto *scroll = new QScrollArea;
    QPalette palette = scroll->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    scroll->setPalette(palette);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->setAutoFillBackground(true);
    scroll->setWidgetResizable(true);
    scroll->setWidget(widget);
    setCurrentIndex(addTab(scroll, title));
}

void CGraphWidgetTab::slotClose()
{
    const int i = currentIndex();
    if (i >= 0) {
        QWidget *page = widget(i);
        removeTab(i);
        // The scroll area takes its graph widget with it, and the widget
        // leaves the view container's list as it goes.
        delete page;
    }
    // Later, not now: the close button that called is our own child and is
    // still inside its clicked().
    if (count() == 0)
        deleteLater();
}

#include "Visualizer/Graphs/CGraphWidgetTab.h"

#include "Visualizer/Graphs/CGraphWidget.h"

#include <QScrollArea>

CGraphWidgetTab::CGraphWidgetTab(QWidget *parent)
    : QTabWidget(parent)
{
    resize(500, 300);
    hide();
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
        delete page;
    }
    if (count() == 0)
        deleteLater();
}

/*
 * Sets the right-press flag before QTreeWidget handles a press, so slots run by its itemPressed
 * signal already see it; releasing any button clears it.
 */
#include "Visualizer/Monitoring/SCustomTreeWidget.h"

#include <QMouseEvent>

SCustomTreeWidget::SCustomTreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
}

SCustomTreeWidget::~SCustomTreeWidget() = default;

void SCustomTreeWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        m_rightPress = true;
    QTreeWidget::mousePressEvent(event);
}

void SCustomTreeWidget::mouseReleaseEvent(QMouseEvent *event)
{
    m_rightPress = false;
    QTreeWidget::mouseReleaseEvent(event);
}

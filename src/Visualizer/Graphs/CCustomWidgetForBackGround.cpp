/*
 * Paints a colour, a picture or both behind a plain widget and behind a label, through one shared
 * helper. Each paintEvent draws the background first and then runs the base class's painting, so
 * normal content ends up on top. The setters that choose a picture or a label colour switch the
 * other kind off.
 */
#include "Visualizer/Graphs/CCustomWidgetForBackGround.h"

#include <QPainter>

namespace {
void paintColourAndPicture(QPainter &painter, const QRect &area, bool useColor, const QColor &colour,
                           bool usePicture, const QPixmap &picture)
{
    if (useColor)
        painter.fillRect(area, QBrush(colour, Qt::SolidPattern));
    // Drawn after the colour, so with both flags on the colour shows through transparent parts of
    // the picture. A null picture draws nothing.
    if (usePicture && !picture.isNull())
        painter.drawPixmap(area, picture, picture.rect());
}
} // namespace

CCustomWidgetForBackGround::CCustomWidgetForBackGround(QWidget *parent)
    : QWidget(parent)
{
}

void CCustomWidgetForBackGround::setBackgroundPixmap(const QPixmap &picture)
{
    m_backgroundPixmap = picture;
    m_usePicture = true;
    m_useColor = false;
}

void CCustomWidgetForBackGround::paintBackground(QPainter &painter) const
{
    paintColourAndPicture(painter, rect(), m_useColor, m_backgroundColor, m_usePicture, m_backgroundPixmap);
}

void CCustomWidgetForBackGround::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        paintBackground(painter);
    }
    QWidget::paintEvent(event);
}

CCustomLabelForBackGround::CCustomLabelForBackGround(QWidget *parent)
    : QLabel(parent)
{
}

void CCustomLabelForBackGround::setBackgroundPixmap(const QPixmap &picture)
{
    m_backgroundPixmap = picture;
    m_usePicture = true;
    m_useColor = false;
    update();
}

void CCustomLabelForBackGround::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
    m_useColor = true;
    m_usePicture = false;
    update();
}

void CCustomLabelForBackGround::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLabel opens its own, since a widget can have
        // only one active painter at a time.
        QPainter painter(this);
        paintColourAndPicture(painter, rect(), m_useColor, m_backgroundColor, m_usePicture, m_backgroundPixmap);
    }
    QLabel::paintEvent(event);
}

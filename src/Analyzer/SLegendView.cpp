/*
 * Keeps a graph's legend entries, paints them as rows of coloured squares and text, and lets the
 * user drag the legend within its parent. Setting the entries rebuilds the id-to-colour table,
 * which graph views also query, and resizes the contents widget. Painting runs the other way
 * round: the contents widget gets the paint event, opens a painter on itself and hands it by
 * signal to the scroll area, which holds the data and draws.
 */
#include "Analyzer/SLegendView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

LegendContentsWidget::LegendContentsWidget(SLegendView *legend)
    : m_legend(legend)
{
    // Both widgets live on the same thread, so the slot runs directly inside paintEvent, while the
    // painter it receives by reference is still alive.
    connect(this, &LegendContentsWidget::paintRequested, legend, &SLegendView::drawLegendPreview);
}

void LegendContentsWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    emit paintRequested(painter);
}

SLegendView::SLegendView(QWidget *parent)
    : QScrollArea(parent)
    , m_contents(new LegendContentsWidget(this))
{
    // The contents widget is created without a parent; setWidget makes the scroll area its owner.
    setWidget(m_contents);
    setBackgroundRole(QPalette::Dark);
    setMinimumSize(75, 50);
}

bool SLegendView::isEmptyLegend(const LegendDataVector &entries)
{
    return entries.isEmpty() || (entries.size() == 1 && entries.first().text == QLatin1String("No Interface"));
}

QColor SLegendView::colorForId(int id) const
{
    return m_colors.value(id, QColor(Qt::black));
}

void SLegendView::placeLegend(QPoint p)
{
    if (p.y() == 0)
        p.setY(5);
    m_position = p;
    move(p);
}

int SLegendView::contentsWidth() const
{
    return m_contents ? m_contents->width() : -1;
}

QSize SLegendView::contentsSize() const
{
    return m_contents ? m_contents->size() : QSize(-1, -1);
}

void SLegendView::setLegendData(const LegendDataVector &entries)
{
    m_entries = entries;
    // Rebuilt from scratch so that ids of earlier entries fall back to black in colorForId.
    m_colors.clear();

    // Interface labels such as "[3]" read best in numeric order.
    bool allNumbers = m_entries.size() >= 2;
    for (const LegendData &e : std::as_const(m_entries)) {
        bool ok = false;
        // Strips the first and last character, so "[12]" gives 12. A single label that is not a
        // number keeps the whole list in its incoming order.
        e.text.mid(1, e.text.size() - 2).toInt(&ok);
        if (!ok) {
            allNumbers = false;
            break;
        }
    }
    if (allNumbers) {
        std::stable_sort(m_entries.begin(), m_entries.end(), [](const LegendData &a, const LegendData &b) {
            return a.text.mid(1, a.text.size() - 2).toInt() < b.text.mid(1, b.text.size() - 2).toInt();
        });
    }
    for (const LegendData &e : std::as_const(m_entries)) {
        m_colors.insert(e.id, e.color);
        if (e.text.size() > m_longestText.size())
            m_longestText = e.text;
    }

    const QFontMetrics metrics(font());
    // Must match the row layout in drawLegendPreview: 20 pixels per row plus a margin of 10, so
    // three entries need a height of 70.
    m_contents->resize(metrics.horizontalAdvance(m_longestText) + 40, 20 * int(m_entries.size()) + 10);
    m_contents->update();
    // Three rows (70) already exceed the limit of 65, so the frame stays at 65 and the contents
    // scroll. Two rows (50) with short texts fit, and the frame takes the size of its contents.
    if (m_contents->width() >= 110 || m_contents->height() >= 65) {
        setWidgetResizable(false);
        resize(m_contents->width() + 20, 65);
    } else {
        resize(m_contents->size());
        setWidgetResizable(true);
    }
    if (isEmptyLegend(m_entries))
        hide();
}

void SLegendView::drawLegend()
{
    m_contents->update();
}

void SLegendView::slotUpdateLegend(const LegendDataVector &entries, const QColor &background)
{
    setLegendData(entries);
    m_background = background;
    m_contents->update();
}

void SLegendView::drawLegendPreview(QPainter &painter)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(m_background);
    const QSize size = contentsSize();
    painter.drawRect(QRect(QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)));
    for (int k = 0; k < m_entries.size(); ++k) {
        const int d = 10 + 20 * k;
        // black() is the CMYK black part, from 0 to 255, so only a very dark background switches
        // text and outlines to white.
        painter.setPen(m_background.black() <= 200 ? Qt::black : Qt::white);
        painter.setBrush(colorForId(m_entries[k].id));
        painter.drawRect(QRect(QPoint(10, d), QPoint(19, d + 9)));
        painter.drawText(30, d + 10, m_entries[k].text);
    }
    painter.restore();
}

void SLegendView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        setMouseTracking(true);
        m_pressPoint = event->position().toPoint();
    }
}

void SLegendView::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    setMouseTracking(false);
    m_pressPoint = QPoint(0, 0);
}

void SLegendView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The event position is relative to the legend, which moves along, so the offset from the
    // press point is added to the current position. Pressing at (10, 10) and moving to (15, 12)
    // shifts it by (5, 2).
    const QPoint candidate = pos() + (event->position().toPoint() - m_pressPoint);
    const QWidget *parent = parentWidget();
    if (parent) {
        const QRect area = parent->rect();
        const int w = width();
        const int h = height();
        const QRect corners[] = {
            QRect(candidate.x(), candidate.y(), 20, 20),
            QRect(candidate.x() + w - 20, candidate.y() + h - 20, 20, 20),
            QRect(candidate.x() + w - 20, candidate.y(), 20, 20),
            QRect(candidate.x(), candidate.y() + h - 20, 20, 20),
        };
        // At least one 20 by 20 corner must stay wholly inside the parent, so the legend can hang
        // over an edge but can still be grabbed.
        if (std::any_of(std::begin(corners), std::end(corners), [&](const QRect &r) { return area.contains(r); })) {
            move(candidate);
            m_userDragged = true;
        }
    }
    m_position = pos();
}

/*
 * A bar of clickable tabs that is drawn into an off-screen strip and then copied to the screen.
 * Changes to tabs, style, selection or blink colours go through updateTabs, which measures the
 * visible tabs, repaints the strip and settles the scroll buttons; scrolling merely moves an
 * offset into the finished strip. Painting and the click test both take their lengths from
 * tabLength, so that a click lands on the tab drawn there. The current id is -1 when no tab is
 * selected, which clicks treat as the collapsed state.
 */
#include "Framework/BUFIdealTabBar.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimeLine>
#include <QToolButton>

#include <algorithm>

namespace {
// Milliseconds for one blink run; split over ten frames, the colours change about every 800 ms.
constexpr int kBlinkDuration = 8000;
constexpr int kBlinkFrames = 10;
constexpr int kScrollStep = 10;
constexpr int kButtonLength = 20;
constexpr int kGripLength = 40;
constexpr int kGripThickness = 7;

int channel(int start, double step, int k)
{
    return std::clamp(int(start + k * step), 0, 255);
}
} // namespace

BUFIdealTabBar::BUFIdealTabBar(Qt::Orientation orientation, QWidget *parent, const QString &name)
    : QWidget(parent)
    , m_orientation(orientation)
{
    setObjectName(name);
    setMinimumSize(30, 30);
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    setFont(bold);
}

BUFIdealTabBar::~BUFIdealTabBar() = default;

QPixmap BUFIdealTabBar::defaultTabIcon()
{
    static QPixmap icon;
    // Loaded on first use and kept. If loading fails the pixmap stays null, so the next call tries
    // again.
    if (icon.isNull()) {
        Q_INIT_RESOURCE(framework);
        icon.load(QStringLiteral(":/framework/deftab.png"));
    }
    return icon;
}

int BUFIdealTabBar::addTab(const QString &label, const QPixmap &icon)
{
    BUFIdealTab tab;
    tab.id = ++m_lastId;
    tab.label = label;
    tab.icon = icon.isNull() ? defaultTabIcon() : icon;
    m_tabs.append(tab);
    // With nothing selected, the new tab becomes current at once, and no selected signal is sent
    // for it.
    if (m_current == -1)
        m_current = tab.id;
    updateTabs();
    return tab.id;
}

BUFIdealTab *BUFIdealTabBar::tab(int id)
{
    for (BUFIdealTab &t : m_tabs) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

const BUFIdealTab *BUFIdealTabBar::tab(int id) const
{
    return const_cast<BUFIdealTabBar *>(this)->tab(id);
}

int BUFIdealTabBar::tabIdByLabel(const QString &label) const
{
    for (const BUFIdealTab &t : m_tabs) {
        if (t.label == label)
            return t.id;
    }
    return -1;
}

int BUFIdealTabBar::visibleTabCount() const
{
    return int(m_tabs.size() - m_hidden.size());
}

bool BUFIdealTabBar::isTabBlinking(int id) const
{
    const BUFIdealTab *t = tab(id);
    return t && t->blinking;
}

QPixmap BUFIdealTabBar::tabIcon(int id) const
{
    const BUFIdealTab *t = tab(id);
    return t ? t->icon : QPixmap();
}

QList<int> BUFIdealTabBar::tabIds() const
{
    QList<int> ids;
    for (const BUFIdealTab &t : m_tabs)
        ids.append(t.id);
    return ids;
}

// Styles 0 and 2 give tabs a fixed length, style 1 lengthens just the current one to fit its
// label, and other values fit each tab to its label. The minimum size set here is an input to the
// drawing: its side along the bar is the least tab length, its other side the number of gradient
// lines.
void BUFIdealTabBar::setTabStyle(int style)
{
    if (style == m_style)
        return;
    m_style = style;
    switch (style) {
    case 0:
        setMinimumSize(kGripThickness, kGripLength);
        break;
    case 2:
        setMinimumSize(80, 50);
        break;
    default:
        setMinimumSize(25, 25);
        break;
    }
    updateTabs();
}

int BUFIdealTabBar::minimumLength() const
{
    return m_orientation == Qt::Vertical ? minimumHeight() : minimumWidth();
}

int BUFIdealTabBar::lineCount() const
{
    return m_orientation == Qt::Vertical ? minimumWidth() : minimumHeight();
}

int BUFIdealTabBar::barLength() const
{
    return m_orientation == Qt::Vertical ? height() : width();
}

int BUFIdealTabBar::stripLength() const
{
    return m_orientation == Qt::Vertical ? m_strip.height() : m_strip.width();
}

// The two buttons cover 40 pixels at the end of the bar, so the strip must scroll that much
// further to show its last tab. A strip of 300 on a bar of 200 gives 100 without buttons and 140
// with them.
int BUFIdealTabBar::maximumScrollOffset() const
{
    int max = stripLength() - barLength();
    if (m_increment)
        max += 2 * kButtonLength;
    return std::max(0, max);
}

int BUFIdealTabBar::tabLength(const QString &label, const QPixmap &icon, bool isCurrent, int minimumLength) const
{
    Q_UNUSED(icon)
    const auto labelLength = [&] {
        return std::max(minimumLength,
                        fontMetrics().horizontalAdvance(QLatin1Char('_') + label + QLatin1Char('_')) + 4);
    };
    switch (m_style) {
    case 0:
    case 2:
        return minimumLength;
    case 1:
        return isCurrent ? labelLength() : minimumLength;
    default:
        return labelLength();
    }
}

void BUFIdealTabBar::updateTabs()
{
    const int minLength = minimumLength();
    int total = 0;
    for (const BUFIdealTab &t : std::as_const(m_tabs)) {
        if (!m_hidden.contains(t.id))
            total += tabLength(t.label, t.icon, t.id == m_current, minLength);
    }
    if (m_style == 0)
        m_strip = QPixmap(kGripThickness, kGripLength);
    else if (m_orientation == Qt::Vertical)
        m_strip = QPixmap(minimumWidth(), total);
    else
        m_strip = QPixmap(total, minimumHeight());

    const QColor button = palette().color(QPalette::Button);
    m_normalStart = button.lighter(150);
    m_normalEnd = button.darker(120);
    // At least one line, since the steps divide by it. From red 240 to 200 over 25 lines the step
    // is -1.6.
    m_lines = std::max(1, lineCount());
    m_redStep = double(m_normalEnd.red() - m_normalStart.red()) / m_lines;
    m_greenStep = double(m_normalEnd.green() - m_normalStart.green()) / m_lines;
    m_blueStep = double(m_normalEnd.blue() - m_normalStart.blue()) / m_lines;

    // Outside style 0, a bar without visible tabs has length 0 and so a null pixmap, which a
    // painter cannot draw on.
    if (!m_strip.isNull()) {
        m_strip.fill(palette().color(QPalette::Window));
        QPainter painter(&m_strip);
        painter.setFont(font());
        // Outside style 0 just the side along the bar is changed per tab. QRect edges are
        // inclusive, so a length of 80 from 0 ends at 79 and the next tab starts at 80.
        QRect rect(0, 0, minimumWidth(), minimumHeight());
        for (const BUFIdealTab &t : std::as_const(m_tabs)) {
            if (m_hidden.contains(t.id))
                continue;
            const bool current = t.id == m_current;
            const int length = tabLength(t.label, t.icon, current, minLength);
            if (m_style == 0)
                rect = QRect(0, 0, kGripThickness, kGripLength);
            else if (m_orientation == Qt::Vertical)
                rect.setBottom(rect.top() + length - 1);
            else
                rect.setRight(rect.left() + length - 1);
            drawTab(&painter, rect, t.label, t.icon, current, t.blinking);
            if (m_orientation == Qt::Vertical)
                rect.moveTop(rect.bottom() + 1);
            else
                rect.moveLeft(rect.right() + 1);
        }
    }
    updateScrollButtons();
    update();
}

void BUFIdealTabBar::drawTab(QPainter *painter, const QRect &rect, const QString &label, const QPixmap &icon,
                             bool isCurrent, bool isBlinking)
{
    Q_UNUSED(icon)
    QColor start = m_normalStart;
    double red = m_redStep;
    double green = m_greenStep;
    double blue = m_blueStep;
    if (isBlinking) {
        // Before the first blink frame these colours may not be set yet, so the normal ones stand
        // in.
        start = m_blinkStart.isValid() ? m_blinkStart : m_normalStart;
        const QColor end = m_blinkEnd.isValid() ? m_blinkEnd : m_normalEnd;
        red = double(end.red() - start.red()) / m_lines;
        green = double(end.green() - start.green()) / m_lines;
        blue = double(end.blue() - start.blue()) / m_lines;
    } else if (isCurrent && m_style != 0) {
        start = QColor(217, 221, 253);
    }
    const auto lineColor = [&](int k) {
        return QColor(channel(start.red(), red, k), channel(start.green(), green, k), channel(start.blue(), blue, k),
                      255);
    };

    painter->save();
    if (m_style == 0) {
        QColor last = start;
        for (int k = 0; k < m_lines; ++k) {
            last = lineColor(k);
            painter->setPen(last);
            painter->drawLine(rect.left() + k, rect.top(), rect.left() + k, rect.bottom() + 1);
        }
        painter->setPen(last);
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        painter->setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // With the 7 by 40 grip, a is 1 and b is 18. Not current gives an arrow through (5,14),
        // (1,18) and (5,22), pointing left; current gives (1,18), (5,22) and (1,26), pointing
        // right.
        const int a = (rect.right() - rect.left() - 3) / 2;
        const int b = (rect.height() - 4) / 2;
        if (!isCurrent) {
            painter->drawLine(a + 4, b - 4, a, b);
            painter->drawLine(a, b, a + 4, b + 4);
        } else {
            painter->drawLine(a, b, a + 4, b + 4);
            painter->drawLine(a + 4, b + 4, a, b + 8);
        }
        painter->restore();
        return;
    }

    for (int k = 0; k < m_lines; ++k) {
        painter->setPen(lineColor(k));
        // The current tab is shaded the other way round.
        const int at = isCurrent ? m_lines - 1 - k : k;
        if (m_orientation == Qt::Horizontal)
            painter->drawLine(rect.left(), rect.top() + at, rect.right() + 1, rect.top() + at);
        else
            painter->drawLine(rect.left() + at, rect.top(), rect.left() + at, rect.bottom() + 1);
    }
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setPen(palette().color(QPalette::Text));
    if (m_orientation == Qt::Vertical) {
        // Moves the origin to the tab's lower left corner and turns it, so the label reads
        // upwards. Width and height swap: a tab 25 wide and 80 tall is drawn as 80 by 25. The
        // restore below undoes this for the next tab.
        painter->translate(rect.left(), rect.bottom() + 1);
        painter->rotate(-90);
        painter->drawText(QRect(0, 0, rect.height(), rect.width()), Qt::AlignCenter, label);
    } else {
        painter->drawText(QRect(rect.topLeft(), rect.size()), Qt::AlignCenter, label);
    }
    painter->restore();
}

void BUFIdealTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_strip.isNull())
        return;
    // The offset picks where copying from the strip starts, and -1 means up to its end. The
    // vertical grip is centred instead, and mousePressEvent computes the same top.
    if (m_style == 0 && m_orientation == Qt::Vertical)
        painter.drawPixmap(0, (height() - kGripLength) / 2, m_strip);
    else if (m_orientation == Qt::Vertical)
        painter.drawPixmap(0, 0, m_strip, 0, m_offset, -1, -1);
    else
        painter.drawPixmap(0, 0, m_strip, m_offset, 0, -1, -1);
}

void BUFIdealTabBar::resizeEvent(QResizeEvent *event)
{
    updateScrollButtons();
    QWidget::resizeEvent(event);
}

void BUFIdealTabBar::updateScrollButtons()
{
    if (stripLength() > barLength()) {
        // m_increment doubles as the sign that the buttons exist, which maximumScrollOffset also
        // reads, so the pair is made and deleted together.
        if (!m_increment) {
            m_increment = new QToolButton(this);
            m_decrement = new QToolButton(this);
            connect(m_increment, &QToolButton::clicked, this, &BUFIdealTabBar::incrementScroll);
            connect(m_decrement, &QToolButton::clicked, this, &BUFIdealTabBar::decrementScroll);
        }
        if (m_orientation == Qt::Vertical) {
            m_increment->setArrowType(Qt::DownArrow);
            m_decrement->setArrowType(Qt::UpArrow);
            m_increment->setGeometry(0, height() - kButtonLength, width(), kButtonLength);
            m_decrement->setGeometry(0, height() - 2 * kButtonLength, width(), kButtonLength);
        } else {
            m_increment->setArrowType(Qt::RightArrow);
            m_decrement->setArrowType(Qt::LeftArrow);
            m_increment->setGeometry(width() - kButtonLength, 0, kButtonLength, height());
            m_decrement->setGeometry(width() - 2 * kButtonLength, 0, kButtonLength, height());
        }
        m_increment->show();
        m_decrement->show();
    } else if (m_increment) {
        delete m_increment;
        delete m_decrement;
        m_increment = nullptr;
        m_decrement = nullptr;
    }
    // Comes last, since the limit depends on whether the buttons are there. Once they are gone the
    // limit is 0 and the strip returns to its start.
    adjustScrolling();
}

void BUFIdealTabBar::incrementScroll()
{
    const int max = maximumScrollOffset();
    if (m_offset >= max)
        return;
    m_offset = std::min(m_offset + kScrollStep, max);
    update();
}

void BUFIdealTabBar::decrementScroll()
{
    if (m_offset <= 0)
        return;
    m_offset = std::max(m_offset - kScrollStep, 0);
    update();
}

void BUFIdealTabBar::adjustScrolling()
{
    m_offset = std::min(m_offset, maximumScrollOffset());
    update();
}

void BUFIdealTabBar::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    int position = 0;
    if (m_orientation == Qt::Vertical && m_style == 0) {
        const int top = (height() - kGripLength) / 2;
        if (at.y() < top)
            return;
        position = m_offset + at.y() - top;
    } else if (m_orientation == Qt::Vertical) {
        position = m_offset + at.y();
    } else {
        position = m_offset + at.x();
    }
    position -= m_orientation == Qt::Vertical ? y() : x();
    if (position >= stripLength())
        return;

    // Walks the visible tabs in painting order, taking off each length until the position turns
    // negative. With lengths 60 and 80, position 70 becomes 10, then -70, so the second tab is
    // hit.
    const int minLength = minimumLength();
    int hit = -1;
    for (const BUFIdealTab &t : std::as_const(m_tabs)) {
        if (m_hidden.contains(t.id))
            continue;
        position -= tabLength(t.label, t.icon, t.id == m_current, minLength);
        if (position < 0) {
            hit = t.id;
            break;
        }
    }
    if (hit < 0)
        return;

    // A click on the current tab collapses: the selection is cleared before the signal, so
    // receivers already see -1.
    if (hit == m_current) {
        m_current = -1;
        updateTabs();
        emit collapseRequest();
        return;
    }
    // Coming from the collapsed state, expandRequest is sent before the selection changes and
    // selected after it, so a pane can open before its page is chosen.
    if (m_current == -1)
        emit expandRequest(hit);
    m_current = hit;
    slotStopBlinking(hit);
    updateTabs();
    emit selected(hit);
}

void BUFIdealTabBar::hideTab(int id)
{
    if (id < 0 || m_hidden.contains(id) || !tab(id))
        return;
    // Hiding the current tab clears the selection without a collapse request, and showTab does not
    // select it again.
    m_hidden.append(id);
    if (m_current == id)
        m_current = -1;
    updateTabs();
    emit hidden(id);
}

void BUFIdealTabBar::showTab(int id)
{
    if (id < 0 || !m_hidden.contains(id))
        return;
    m_hidden.removeAll(id);
    updateTabs();
    emit shown(id);
}

void BUFIdealTabBar::setCurrentTab(int id)
{
    // An id that names no tab would report a page that does not exist.
    if (id != -1 && !tab(id))
        return;
    // Hidden tabs cannot become current. An id of -1 clears the selection without a selected
    // signal, and unlike a click this method sends no expand or collapse request.
    if (m_hidden.contains(id) || id == m_current)
        return;
    m_current = id;
    slotStopBlinking(id);
    updateTabs();
    if (id >= 0)
        emit selected(id);
}

void BUFIdealTabBar::slotStartBlinking(int id, const QString &colorName)
{
    BUFIdealTab *t = tab(id);
    if (!t || id == m_current)
        return;
    t->blinking = true;
    // One colour serves the whole bar, so a later call also recolours tabs that blink already.
    blinkColor = QColor(colorName);
    if (!m_timeLine) {
        m_timeLine = new QTimeLine(kBlinkDuration, this);
        m_timeLine->setFrameRange(0, kBlinkFrames);
        m_timeLine->setEasingCurve(QEasingCurve::Linear);
        connect(m_timeLine, &QTimeLine::frameChanged, this, &BUFIdealTabBar::slotBlinkFrameChanged);
    }
    // A new blink gets its full eight seconds.
    m_timeLine->stop();
    m_timeLine->setCurrentTime(0);
    m_timeLine->start();
}

void BUFIdealTabBar::slotStopBlinking(int id)
{
    emit blinkingStopped();
    BUFIdealTab *t = tab(id);
    if (!t)
        return;
    t->blinking = false;
    // The time line is shared: it stops only when no tab of the bar blinks.
    const bool anyBlinking = std::any_of(m_tabs.cbegin(), m_tabs.cend(),
                                         [](const BUFIdealTab &other) { return other.blinking; });
    if (m_timeLine && !anyBlinking)
        m_timeLine->stop();
}

void BUFIdealTabBar::slotBlinkFrameChanged(int frame)
{
    // The phase is forced on the last frame so that the run ends in the blink colour. The blinking
    // flag stays set, so the tab keeps that colour until it is selected or its blinking is
    // stopped.
    if (m_timeLine && frame == m_timeLine->endFrame())
        m_blinkPhase = false;
    if (m_blinkPhase) {
        const QColor button = palette().color(QPalette::Button);
        m_blinkStart = button.lighter(150);
        m_blinkEnd = button.darker(120);
    } else {
        m_blinkStart = blinkColor.lighter(150);
        m_blinkEnd = blinkColor;
    }
    m_blinkPhase = !m_blinkPhase;
    // The colours are baked into the strip, so a plain repaint would not show the change.
    updateTabs();
}

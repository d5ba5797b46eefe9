/*
 * Draws menu entries as large pictures on top of the Fusion style. sizeFromContents makes an entry
 * that is not a separator big enough for a picture, and drawControl then paints the background and
 * stretches the icon over the rectangle it is given. The entry's text is not painted, so an entry
 * without an icon shows only its background.
 */
#include "Visualizer/Views/SCustomStyle.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QStyleOptionToolButton>
#include <qdrawutil.h>

namespace {
constexpr int kEnlargement = 128;
constexpr int kIconMargin = 5;
// Icons are asked for at this size and scaled to the entry, so small
// previews are not blown up from a thumbnail.
constexpr int kIconRequest = 256;
} // namespace

// The proxy takes ownership of the Fusion style it is given.
SCustomStyle::SCustomStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QSize SCustomStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                     const QWidget *widget) const
{
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(10, 2);
    // The enlargement goes in before the base works out its size: contents of 20 by 20 are passed
    // on as 148 by 148.
    const QSize enlarged = contentsSize + QSize(kEnlargement, kEnlargement);
    QSize size = QProxyStyle::sizeFromContents(type, option, enlarged, widget);
    if (item->icon.isNull())
        size.rheight() -= 2;
    return size;
}

void SCustomStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    Q_UNUSED(widget)
    const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
    // Other control elements are dropped rather than passed to the base, so under this style they
    // draw nothing.
    if (!item || !painter || (element != CE_MenuItem && element != CE_MenuEmptyArea))
        return;

    const QRect r = item->rect;
    const bool enabled = item->state & State_Enabled;
    const bool selected = item->state & State_Selected;
    const bool checked = item->menuHasCheckableItems && item->checked;
    const QBrush background = item->palette.brush(selected ? QPalette::Highlight : QPalette::Button);

    if (selected) {
        // The edge shades come from a default palette; only the fill follows the entry's highlight
        // brush.
        QPalette panel = QStyleOptionToolButton().palette;
        panel.setBrush(QPalette::Button, background);
        qDrawWinButton(painter, r, panel, false, &background);
    } else {
        painter->fillRect(r, background);
    }
    if (element == CE_MenuEmptyArea)
        return;

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        // The pair is centred so both lines stay inside the entry, which
        // the menu clips to: a 2-pixel separator is exactly the two lines.
        const int y = r.top() + (r.height() - 2) / 2;
        painter->save();
        painter->setPen(item->palette.color(QPalette::Dark));
        painter->drawLine(r.left(), y, r.left() + r.width(), y);
        painter->setPen(item->palette.color(QPalette::Light));
        painter->drawLine(r.left(), y + 1, r.left() + r.width(), y + 1);
        painter->restore();
        return;
    }

    if (item->icon.isNull())
        return;
    // Disabled wins over selected.
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
    const QPixmap pixmap =
        item->icon.pixmap(QSize(kIconRequest, kIconRequest), mode, checked ? QIcon::On : QIcon::Off);
    // An entry of 148 by 148 leaves 138 by 138; one 10 pixels wide or less leaves nothing and gets
    // no picture.
    const QSize target(r.width() - 2 * kIconMargin, r.height() - 2 * kIconMargin);
    if (pixmap.isNull() || target.isEmpty())
        return;
    // The aspect ratio is given up so that the picture fills the entry up to its margins.
    QPixmap scaled = pixmap.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The target is in the entry's own pixels, whatever the screen's ratio.
    scaled.setDevicePixelRatio(1.0);
    painter->drawPixmap(r.left() + kIconMargin, r.top() + kIconMargin, scaled);
}

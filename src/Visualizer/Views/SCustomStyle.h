#pragma once

#include <QProxyStyle>

// The style of the saved-views menu: every entry a large picture. Entries
// are sized 128 pixels larger each way than their contents, show only their
// icon stretched to the entry less a 5-pixel margin, and the entry under
// the mouse sits on a raised panel; separators are a dark line over a light
// one. Nothing else of a menu is drawn: no text, check mark, shortcut,
// arrow, tear-off handle or scroller.
class SCustomStyle : public QProxyStyle
{
public:
    // Over Fusion, so the pictures look the same on every platform.
    SCustomStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
};

#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSizeF>
#include <QString>

class QOpenGLWidget;
class SHUDisplayDataComponent;

// Measures and draws a heads-up display's box: a title bar and one row per
// legend entry, its symbol and label. Sizes follow the text: a character
// width and a row height measured in the frame the box is drawn in, again
// only when the view's size or camera changes.
class SHUDisplayView : public QPropertyAnimation
{
    Q_OBJECT
    Q_PROPERTY(int fadeAmount READ fadeAmount WRITE setFadeAmount)
public:
    explicit SHUDisplayView(QObject *parent = nullptr);
    ~SHUDisplayView() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // An alpha amount taken off every colour of the box while it is drawn.
    int fadeAmount() const { return m_fade; }
    void setFadeAmount(int fade) { m_fade = fade; }
    // Off clears the fade; on runs the (flat) fade animation unless one
    // runs already.
    void fade(bool on);

    // Draws the box hanging from the current model-view origin, which is
    // its top-right corner; nothing without entries.
    void draw(QOpenGLWidget *widget, const QList<SHUDisplayDataComponent *> &components, bool flag);
    // The box's width and height for these entries, from the last measured
    // character width and row height; 42 x 42 without entries.
    QSizeF measure(const QList<SHUDisplayDataComponent *> &components);

    double characterWidth() const { return m_characterWidth; }
    double rowHeight() const { return m_rowHeight; }
    int widestLabel() const { return m_widestLabel; }
    // How many repaints the measurement has asked for.
    int repaintRequests() const { return m_repaintRequests; }

protected:
    void updateCurrentValue(const QVariant &value) override;

private:
    // Unprojects two window points when the view's size or camera changed
    // (or the row height is still implausibly small) and asks for one more
    // frame when the result differs from what the box was drawn with.
    void measureText(QOpenGLWidget *widget);

    QList<SHUDisplayDataComponent *> m_components;
    QPointer<QOpenGLWidget> m_widget;
    int m_fade = 0;
    QColor m_lowerBackground = QColor(150, 150, 150, 150);
    QColor m_upperBackground = QColor(50, 50, 50, 200);
    QColor m_entryText = Qt::white;
    QColor m_titleText = Qt::white;
    QColor m_outline = Qt::black;
    QString m_title;
    double m_depth = 2.0;
    double m_characterWidth = 0.0;
    double m_rowHeight = 0.0;
    int m_widestLabel = 0;
    int m_repaintRequests = 0;
    int m_cachedWidth = 0;
    int m_cachedHeight = 0;
    double m_cachedCamera[16] = {};
};

#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

// A widget that paints an optional solid colour or an optional picture,
// scaled to its size, behind its normal content. The owner may set the four
// fields directly.
class CCustomWidgetForBackGround : public QWidget
{
    Q_OBJECT
public:
    explicit CCustomWidgetForBackGround(QWidget *parent = nullptr);

    // Shows the picture instead of the colour; the caller repaints.
    void setBackgroundPixmap(const QPixmap &picture);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColorValue(const QColor &colour) { m_backgroundColor = colour; }
    QPixmap backgroundPixmap() const { return m_backgroundPixmap; }
    bool useColor() const { return m_useColor; }
    void setUseColor(bool on) { m_useColor = on; }
    bool usePicture() const { return m_usePicture; }
    void setUsePicture(bool on) { m_usePicture = on; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintBackground(QPainter &painter) const;

private:
    QColor m_backgroundColor;
    QPixmap m_backgroundPixmap;
    bool m_useColor = false;
    bool m_usePicture = false;
};

// The label variant, used for the colour and picture swatches of the graph
// properties form; its setters repaint.
class CCustomLabelForBackGround : public QLabel
{
    Q_OBJECT
public:
    explicit CCustomLabelForBackGround(QWidget *parent = nullptr);

    void setBackgroundPixmap(const QPixmap &picture);
    void setBackgroundColor(const QColor &colour);

    QColor backgroundColor() const { return m_backgroundColor; }
    QPixmap backgroundPixmap() const { return m_backgroundPixmap; }
    bool useColor() const { return m_useColor; }
    void setUseColor(bool on) { m_useColor = on; }
    bool usePicture() const { return m_usePicture; }
    void setUsePicture(bool on) { m_usePicture = on; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor = Qt::red;
    QPixmap m_backgroundPixmap;
    bool m_useColor = false;
    bool m_usePicture = false;
};

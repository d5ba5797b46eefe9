#pragma once

#include <QTreeWidget>

// The left dock's scenario tree. It remembers whether the press under way
// is a right press, so that the dock's press handler knows whether to show
// its context menu.
class SCustomTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit SCustomTreeWidget(QWidget *parent = nullptr);
    ~SCustomTreeWidget() override;

    bool isRightPress() const { return m_rightPress; }
    void clearRightPress() { m_rightPress = false; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_rightPress = false;
};

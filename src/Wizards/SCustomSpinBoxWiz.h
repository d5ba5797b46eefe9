#pragma once

#include <QPoint>
#include <QSpinBox>

// A spin box for a table cell that reports where it sits, as SCustomCheckBox
// does for tick boxes.
class SCustomSpinBoxWiz : public QSpinBox
{
    Q_OBJECT
public:
    explicit SCustomSpinBoxWiz(QWidget *parent = nullptr);

signals:
    // The box's top-left corner in its parent (the viewport) and its new
    // value.
    void findSpinValuePosition(QPoint &position, int value);

public slots:
    void spinValueChanged(int value);
};

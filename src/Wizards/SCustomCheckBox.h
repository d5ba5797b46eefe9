#pragma once

#include <QCheckBox>
#include <QPoint>

// A check box for a table cell that reports where it sits: one slot of the
// owning dialog serves a whole column and finds the row from the point
// (the table's indexAt on the viewport).
class SCustomCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit SCustomCheckBox(QWidget *parent = nullptr);

signals:
    // The box's top-left corner in its parent (the viewport) and its new
    // check state.
    void findCheckBoxPosition(QPoint &position, int state);

public slots:
    void checkBoxChanged(int state);
};

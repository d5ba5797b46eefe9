#pragma once

#include <QFrame>
#include <QWidget>

class QBoxLayout;

// A QWidget whose box layout takes every child widget by itself, in the order
// the children are created. The containers of GUI descriptions and the page
// boxes are built on it, so a widget made with such a box as parent takes its
// place without further calls.
class BUFAutoBox : public QWidget
{
    Q_OBJECT
public:
    BUFAutoBox(Qt::Orientation orientation, QWidget *parent, const QString &name = QString(),
               int margin = 0);
    ~BUFAutoBox() override;

protected:
    void childEvent(QChildEvent *event) override;
};

// Frameless box of every mode workspace and every collapsible pane page.
class BUFSimpleBox1 : public BUFAutoBox
{
    Q_OBJECT
public:
    BUFSimpleBox1(QWidget *parent, const QString &name);
    ~BUFSimpleBox1() override;
};

// Framed box that stacks its children vertically: the content box of every
// collapsible pane.
class BUFSimpleBox : public QFrame
{
    Q_OBJECT
public:
    BUFSimpleBox(QWidget *parent, const QString &name);
    ~BUFSimpleBox() override;

protected:
    void childEvent(QChildEvent *event) override;
};

namespace BUFBoxes {
// Appends a newly added child widget to the box's layout; shared by the boxes.
void adoptChild(QWidget *box, QChildEvent *event);
}

/*
 * Gives the boxes a layout in their constructors and then passes each child event through one
 * shared function, which appends new child widgets to that layout in the order they arrive.
 */
#include "Framework/BUFSimpleBox.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QVBoxLayout>

void BUFBoxes::adoptChild(QWidget *box, QChildEvent *event)
{
    // Layouts and other plain objects also arrive as children; rejecting them here is what makes
    // the cast below valid.
    if (!event->added() || !event->child()->isWidgetType())
        return;
    auto *child = static_cast<QWidget *>(event->child());
    // A box without a box layout adopts nothing, and the index test keeps a child that is already
    // placed from being entered twice.
    auto *layout = qobject_cast<QBoxLayout *>(box->layout());
    // Windows (dialogs parented to the box) are not part of its column.
    if (!layout || child->isWindow() || layout->indexOf(child) >= 0)
        return;
    layout->addWidget(child);
}

BUFAutoBox::BUFAutoBox(Qt::Orientation orientation, QWidget *parent, const QString &name, int margin)
    : QWidget(parent)
{
    setObjectName(name);
    auto *layout = new QBoxLayout(orientation == Qt::Vertical ? QBoxLayout::TopToBottom
                                                              : QBoxLayout::LeftToRight,
                                  this);
    layout->setContentsMargins(margin, margin, margin, margin);
}

BUFAutoBox::~BUFAutoBox() = default;

void BUFAutoBox::childEvent(QChildEvent *event)
{
    BUFBoxes::adoptChild(this, event);
    QWidget::childEvent(event);
}

BUFSimpleBox1::BUFSimpleBox1(QWidget *parent, const QString &name)
    : BUFAutoBox(Qt::Vertical, parent, name, 2)
{
}

BUFSimpleBox1::~BUFSimpleBox1() = default;

// Derives from QFrame for its border, so it cannot inherit the adopting behaviour of BUFAutoBox
// and calls the shared function itself.
BUFSimpleBox::BUFSimpleBox(QWidget *parent, const QString &name)
    : QFrame(parent)
{
    setObjectName(name);
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setLineWidth(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
}

BUFSimpleBox::~BUFSimpleBox() = default;

void BUFSimpleBox::childEvent(QChildEvent *event)
{
    BUFBoxes::adoptChild(this, event);
    QFrame::childEvent(event);
}

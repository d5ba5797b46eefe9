/*
 * Lays out the find bar's controls in one row and keeps its two step buttons in line with the text
 * field. No searching happens here: the panel that holds the bar connects to the buttons and the
 * field through their accessors, reads the check box and shows or hides the wrap notice itself.
 * The bar's own rule is that Previous and Next can be pressed only while the field holds text.
 */
#include "Help/BHCFindInWebWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>

BHCFindInWebWidget::BHCFindInWebWidget(QWidget *parent)
    : QWidget(parent)
    , m_toolClose(new QToolButton(this))
    , m_editFind(new QLineEdit(this))
    , m_toolPrevious(new QToolButton(this))
    , m_toolNext(new QToolButton(this))
    , m_checkCase(new QCheckBox(QStringLiteral("Case Sensitive"), this))
    , m_labelWrapped(new QLabel(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(0, 0, 0, 0);

    m_toolClose->setIcon(QIcon(QStringLiteral(":/graphclose.png")));
    m_toolClose->setToolTip(QStringLiteral("Close search widget"));
    m_toolClose->setAutoRaise(true);
    layout->addWidget(m_toolClose);

    layout->addWidget(new QLabel(QStringLiteral("Search Text: "), this));

    m_editFind->setMinimumWidth(150);
    layout->addWidget(m_editFind);

    m_toolPrevious->setAutoRaise(true);
    m_toolPrevious->setText(QStringLiteral("Previous"));
    m_toolPrevious->setIcon(QIcon(QStringLiteral(":/previous.png")));
    m_toolPrevious->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_toolPrevious);

    m_toolNext->setAutoRaise(true);
    m_toolNext->setText(QStringLiteral("Next"));
    m_toolNext->setIcon(QIcon(QStringLiteral(":/next.png")));
    m_toolNext->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_toolNext);

    // Off at first: a word is found whatever its case until asked otherwise.
    m_checkCase->setChecked(false);
    layout->addWidget(m_checkCase);

    m_labelWrapped->setTextFormat(Qt::RichText);
    m_labelWrapped->setText(QStringLiteral("<img src=\":/images/wrap.png\">&nbsp;Search wrapped"));
    m_labelWrapped->setScaledContents(true);
    m_labelWrapped->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labelWrapped->setMinimumHeight(20);
    m_labelWrapped->setMaximumSize(150, 20);
    // Its room is kept while it is hidden, so that showing it squeezes
    // nothing (the check box's text was cut).
    QSizePolicy keep = m_labelWrapped->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_labelWrapped->setSizePolicy(keep);
    m_labelWrapped->hide();
    layout->addWidget(m_labelWrapped);

    layout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Taken once the whole row is in the layout, so the width counts the hidden wrap notice too.
    setMinimumWidth(minimumSizeHint().width());

    connect(m_editFind, &QLineEdit::textChanged, this, &BHCFindInWebWidget::slotUpdateButtons);
    // The field starts empty and has sent no signal yet, so this first call is what disables both
    // buttons.
    slotUpdateButtons();
}

// Runs on each change of the text, and is called directly by the panel after it fills the field
// with signals blocked. Only emptiness counts, so a single blank enables both buttons.
void BHCFindInWebWidget::slotUpdateButtons()
{
    const bool enable = !m_editFind->text().isEmpty();
    m_toolPrevious->setEnabled(enable);
    m_toolNext->setEnabled(enable);
}

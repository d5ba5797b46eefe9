/*
 * Lets the user type a bin width and announces it once Return is pressed and the range check
 * passes. setMaximum supplies the upper limit that slotBinWidthChanged reads, so it has to be
 * called before a width above zero can be accepted.
 */
#include "Analyzer/SBinWidth.h"

#include "Manager/SMessageBox.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

SBinWidth::SBinWidth(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(QStringLiteral("1")))
    , m_validator(new QDoubleValidator(m_edit))
{
    auto *label = new QLabel(tr("Histogram Bin Size"));
    label->setMinimumWidth(1);
    m_edit->setMinimumWidth(1);
    m_edit->setMaximumWidth(50);
    m_validator->setLocale(QLocale::c());
    m_validator->setNotation(QDoubleValidator::StandardNotation);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(m_edit);
    connect(m_edit, &QLineEdit::returnPressed, this, &SBinWidth::slotBinWidthChanged);
}

double SBinWidth::value() const
{
    return m_edit->text().toDouble();
}

void SBinWidth::setValue(double width)
{
    m_edit->setText(QString::number(width, 'g', 6));
}

void SBinWidth::setMaximum(double maximum)
{
    m_validator->setRange(0, maximum, 10);
    m_maximum = maximum;
}

void SBinWidth::slotBinWidthChanged()
{
    const QString text = m_edit->text().trimmed();
    const double lower = m_maximum == 0 ? 0.0 : 0.0001;
    // Rounded to the four decimals the message shows: a maximum of 2.34567 accepts 2.3457.
    const double upper = QString::number(m_maximum, 'f', 4).toDouble();
    m_validator->setBottom(lower);
    m_validator->setTop(upper);
    QString copy = text;
    int pos = 0;
    if (m_validator->validate(copy, pos) == QValidator::Acceptable) {
        emit binWidthChanged(text);
    } else {
        const bool lowerFirst = lower - m_maximum < 0.0001;
        const double small = lowerFirst ? lower : m_maximum;
        const double large = lowerFirst ? m_maximum : lower;
        SMessageBox::information(parentWidget(), QStringLiteral("Kelio"),
                                 tr("Invalid bin width range. Valid range[%1 - %2]")
                                     .arg(QString::number(small, 'g', 6), QString::number(large, 'f', 4)),
                                 QMessageBox::Ok);
    }
    // Sent after accepted and rejected input alike. Selecting comes last, so it covers text that a
    // directly connected slot has put back.
    emit setPrevBinWidth();
    m_edit->selectAll();
}

#pragma once

#include <QWidget>

class QDoubleValidator;
class QLineEdit;

// The toolbar field for a histogram's bin width. A width typed and
// confirmed with Return is checked against 0.0001 .. the maximum.
class SBinWidth : public QWidget
{
    Q_OBJECT
public:
    explicit SBinWidth(QWidget *parent = nullptr);

    double value() const;
    void setValue(double width);
    void setMaximum(double maximum);
    double maximum() const { return m_maximum; }
    QLineEdit *lineEdit() const { return m_edit; }

signals:
    void binWidthChanged(QString width);
    void setPrevBinWidth();

public slots:
    void slotBinWidthChanged();

private:
    QLineEdit *m_edit;
    QDoubleValidator *m_validator;
    double m_maximum = 0.0;
};

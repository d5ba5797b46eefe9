#pragma once

#include <QComboBox>
#include <QPoint>
#include <QStringList>

// A combo box for a table cell that reports where it sits, so that its
// owner finds the row at that height in the viewport.
class SSlotCustomComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit SSlotCustomComboBox(QWidget *parent = nullptr);

    // Appends the items after those held and remembers them as its list.
    void appendItems(const QStringList &items);
    const QStringList &itemList() const { return m_items; }

signals:
    void findSetValuePosition(QPoint &position, QString &text);
    void findSetValuePosition(QPoint &position, int index);

public slots:
    void comboTextChanged(const QString &text);
    void comboTextChanged(int index);

private:
    QStringList m_items;
};

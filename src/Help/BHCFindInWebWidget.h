#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

// The help viewer's find bar: the text to find, previous and next, case
// sensitivity and the wrap notice.
class BHCFindInWebWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BHCFindInWebWidget(QWidget *parent = nullptr);

    QToolButton *toolClose() const { return m_toolClose; }
    QLineEdit *editFind() const { return m_editFind; }
    QToolButton *toolPrevious() const { return m_toolPrevious; }
    QToolButton *toolNext() const { return m_toolNext; }
    QCheckBox *checkCase() const { return m_checkCase; }
    QLabel *labelWrapped() const { return m_labelWrapped; }

public slots:
    void slotUpdateButtons();

private:
    QToolButton *m_toolClose;
    QLineEdit *m_editFind;
    QToolButton *m_toolPrevious;
    QToolButton *m_toolNext;
    QCheckBox *m_checkCase;
    QLabel *m_labelWrapped;
};

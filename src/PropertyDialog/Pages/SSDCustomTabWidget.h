#pragma once

#include <QTabWidget>

class SSDCustomGroupBox;

// The tab widget of a property page: one tab per group box.
class SSDCustomTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit SSDCustomTabWidget(QWidget *parent = nullptr);

    // Enables or disables the tab that shows the page; unknown pages are
    // ignored.
    void setTabEnabledForPage(QWidget *page, bool enabled);
    bool isTabEnabledForPage(QWidget *page) const;
    // The group box on that tab, or null when there is none.
    SSDCustomGroupBox *groupBoxAt(int index) const;

public slots:
    // Makes the tab of that index current and shows its page again: the
    // tree's current page (the first item made current when none is), or
    // the box's own page.
    void slotCurrentTabChanged(int index);
    // Hands the properties selected in the current table's Property column
    // to the batch experiments; says so when none is selected.
    void slotMovePropertyButtonClicked();
};

#pragma once

#include <QTabWidget>

class CGraphWidget;

// The pane below the views in which the statistics dialogs show their live
// graphs, each in a scroll area, with a close button in the corner.
class CGraphWidgetTab : public QTabWidget
{
    Q_OBJECT
public:
    explicit CGraphWidgetTab(QWidget *parent = nullptr);
    ~CGraphWidgetTab() override;

    // Null is ignored; the new tab becomes the current one.
    void addGraphTab(CGraphWidget *widget, const QString &title);

public slots:
    // Closes the current tab and deletes its graph; the last close deletes
    // the pane itself.
    void slotClose();
};

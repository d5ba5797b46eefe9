#pragma once

#include <QTabWidget>

class S3DVisualizerScenario;

// One tab per open scenario view; tab index and the visualizer's scenario
// list index are the same.
class SCentralTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit SCentralTabWidget(QWidget *parent = nullptr);
    ~SCentralTabWidget() override;

    // Closes the current view tab and its scenario. Refused (false) while a
    // batch experiment runs; with terminating set, a scenario whose run is
    // still active is torn down as well.
    bool removeCurrentView(bool terminating);
    // The close button and the close actions are enabled unless the only tab
    // holds an untitled scenario that is not modified.
    void updateCloseButton();

public slots:
    void currentViewChanged(int index);

private:
    // The unsaved-changes question of a close; false keeps the view.
    bool askToSaveBeforeClosing(S3DVisualizerScenario *scenario);

    bool m_removing = false;
};

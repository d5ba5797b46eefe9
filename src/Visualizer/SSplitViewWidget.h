#pragma once

#include <QPointer>
#include <QWidget>

#include <array>

class QGridLayout;
class QImage;
class QTimer;
class S3DVisualizerScenario;
class S3DScene;
class QColor;
struct SVector3;

// The views of one hierarchy: front, left, top and 3D, shown one at a time or
// all four together. The layout code is the view chooser's item index.
class SSplitViewWidget : public QWidget
{
    Q_OBJECT
public:
    // Layout codes, also the slots of the four views.
    enum Layout { Front = 0, Left = 1, Top = 2, Perspective = 3, All = 4 };

    explicit SSplitViewWidget(QWidget *parent = nullptr);
    ~SSplitViewWidget() override;

    int layoutCode() const { return m_layout; }
    // Switches to the layout (0 to 4; other codes are ignored) and brings the
    // visualizer's view buttons into line with it.
    void changeView(int layoutCode);

    // The view widgets are made by the scene; an empty slot stays empty.
    void setView(int slot, QWidget *view);
    QWidget *view(int slot) const;
    // The view of the current layout: top, front or left, else the 3D view.
    QWidget *currentView() const;
    // The 3D view when present, else the top, front or left view.
    QWidget *mainView() const;
    // The current view as an image; a null image when there is none.
    QImage currentViewImage() const;

    // Repaints the visible view or views, unless the refresh timer runs.
    void updateViews();
    void setViewsUpdatesEnabled(bool enabled);

    // The periodic refresh during a run: every interval the visible views
    // repaint and the time displays are asked to refresh.
    void startRefreshTimer(int intervalMs);
    void stopRefreshTimer();
    bool isRefreshTimerActive() const;

    void setScenario(S3DVisualizerScenario *scenario) { m_scenario = scenario; }
    S3DVisualizerScenario *scenario() const { return m_scenario; }

signals:
    void signalUpdateTimeLabelString(S3DVisualizerScenario *scenario);

private:
    void applyLayout();
    void refreshTick();

    std::array<QPointer<QWidget>, 4> m_views;
    int m_layout = Perspective;
    QGridLayout *m_grid;
    QTimer *m_refreshTimer;
    S3DVisualizerScenario *m_scenario = nullptr;

    // ---- the scene and the views' resources and light (scene core);
    // defined in SSplitViewWidgetScene.cpp ----
public:
    // The scene the views draw; the hierarchy owns it.
    void setScene(S3DScene *scene);
    S3DScene *scene() const;
    // Acquire or refresh the resource of a scene object through the first
    // view that exists (3D, front, left, top).
    void acquireObjectResource(int index);
    void updateObjectResource(int index);
    void refreshObjectResource(int index) { updateObjectResource(index); }
    void setLightColour(const QColor &colour);
    void setLightPosition(const SVector3 &position, bool positional);
    void setLight(const SVector3 &position, bool positional) { setLightPosition(position, positional); }
    void setBackgroundColor(const QColor &colour);

public slots:
    // Frames the orthographic views on the box of two corners.
    void slotResetOrthographicViews(SVector3 *corners);

private:
    QPointer<S3DScene> m_scene;
};

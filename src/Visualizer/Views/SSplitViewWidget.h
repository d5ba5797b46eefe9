#pragma once

#include "Visualizer/Scenario/SHierarchyViews.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QSplitter>
#include <QTimer>

#include <array>

class QColor;
class QImage;
class QTabWidget;
class S3DScene;
class S3DView;
class S3DVisualizerScenario;
class SBaseView;
class SFrontView;
class SLeftView;
class SSplitViewWidget;
class STopView;
struct SVector3;

// A timed rich-text label the split view keeps for short messages.
class SPopupLabel : public QLabel
{
    Q_OBJECT
public:
    explicit SPopupLabel(QWidget *parent = nullptr, const char *name = nullptr);

    QTimer *timer() { return &m_timer; }
    void setSplitView(SSplitViewWidget *view) { m_splitView = view; }
    SSplitViewWidget *splitView() const { return m_splitView; }

public slots:
    void slotTimerElapsed();

private:
    QTimer m_timer;
    int m_elapsed = 0;
    SSplitViewWidget *m_splitView = nullptr;
};

// The views of one hierarchy: front, left, top and 3D, built on first use
// and shown one at a time or all four in a two-by-two arrangement, with the
// refresh timer that repaints them during animation. The layout code is the
// view selector's item index: 0 front, 1 left, 2 top, 3 3D, 4 all four.
class SSplitViewWidget : public QSplitter, public SHierarchyViews
{
    Q_OBJECT
public:
    enum Layout { Front = 0, Left = 1, Top = 2, Perspective = 3, All = 4 };

    explicit SSplitViewWidget(QWidget *parent = nullptr);
    ~SSplitViewWidget() override;

    // -1 until the first changeView.
    int layoutCode() const { return m_layout; }
    // Stores the code and builds its arrangement (any code outside 0 to 4
    // builds nothing); the visualizer's view buttons follow it.
    void changeView(int layoutCode);
    void showFrontView();
    void showLeftView();
    void showTopView();
    void show3DView();
    void showAllViews();

    // The views by layout code; an empty slot stays empty. setView puts a
    // widget of the caller's into a slot (it is laid out as it stands).
    void setView(int slot, QWidget *view);
    QWidget *view(int slot) const;
    STopView *topView() const;
    SFrontView *frontView() const;
    SLeftView *leftView() const;
    S3DView *perspectiveView() const;
    // The view of the layout code (top, front or left), else the 3D view.
    SBaseView *currentView() const;
    // The first existing of 3D, top, front and left.
    SBaseView *mainView() const;
    // The current view's picture; a null image when there is none.
    QImage currentViewImage() const;
    // The container that holds the current arrangement.
    QWidget *container() const { return m_container; }

    // Repaints the shown views at once; while the refresh timer runs, the
    // next refresh tick repaints them instead.
    void updateViews() override;
    // Starts or stops the refresh timer; stopping it removes the transient
    // objects of the main view's scene.
    void setAutoRefresh(bool on) override;
    void removeMainViewTransientObjects() override;
    bool isAutoRefresh() const { return m_autoRefresh; }
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }
    int refreshInterval() const { return m_refreshInterval; }
    // View repaints the split view has asked for since it was made; a
    // refresh tick asks only after a change, or while transient objects age.
    int repaintRequestCount() const { return m_repaintRequests; }

    // The scenario whose end of run the timer watches: the scene's.
    S3DVisualizerScenario *scenario() const;

    // ---- live graphs below the views (filled by the statistics dialogs) ----
    void setGraphTab(QTabWidget *tab);
    QTabWidget *graphTab() const;
    void addGraph(QWidget *graph);
    void removeGraph(QWidget *graph);
    // The open graph widgets in order of addition; closed ones are null.
    const QList<QPointer<QWidget>> &graphWidgetList() const { return m_graphs; }
    // Hands a metric value to every graph still alive, in list order,
    // through the graph's invokable processMetricValue (the same arguments
    // and finished false); each graph picks what concerns it.
    void processMetricValue(int nodeId, int metricId, double value, qint64 time);
    // The end of the run: each graph commits what it still holds.
    void finishGraphs();
    // The view containers of the scenario's hierarchies, the root's first,
    // each once: a graph opened in a sub-hierarchy's tab hears the run too.
    static QList<SSplitViewWidget *> ofScenario(const S3DVisualizerScenario *scenario);
    void setViewsUpdatesEnabled(bool enabled);
    void deleteGraphTab();
    SPopupLabel *popupLabel() const { return m_popupLabel; }

    // ---- the scene and the views' resources and light; defined in
    // SSplitViewWidgetScene.cpp ----
    // The scene the views draw; the hierarchy owns it.
    void setScene(S3DScene *scene);
    S3DScene *scene() const;
    // Acquire or refresh the resource of a scene object through the first
    // view that exists (3D, front, left, top): they share one GL context.
    void acquireObjectResource(int index);
    void updateObjectResource(int index);
    void refreshObjectResource(int index) { updateObjectResource(index); }
    void setLightColour(const QColor &colour);
    void setLightPosition(const SVector3 &position, bool positional);
    void setLight(const SVector3 &position, bool positional) { setLightPosition(position, positional); }
    void setBackgroundColor(const QColor &colour);
    void moveViewToPosition(const SVector3 &position);
    // In the 3D and four-view layouts: the 3D camera turns and zooms about
    // the scene point under the view centre; the 3D view sizes its pan step
    // from that point's distance. Other layouts leave both alone.
    void centreRotation();
    void preparePan();
    int drawLensView(bool on);
    // The scene pass of the shown views (the navigation map draws them).
    void drawScene(bool normalPaint);

signals:
    void signalUpdateTimeLabelString(S3DVisualizerScenario *scenario);

public slots:
    void slotChangeView(int layoutCode);
    // corners: the minimum and the maximum corner of the scene box.
    void slotResetOrthographicViews(SVector3 *corners);
    void slotTimerElapsed();
    void slotSetViewRefreshTime(int value) override;

private:
    QWidget *viewWidget(int slot) const { return m_views[size_t(slot)].data(); }
    // The widget that stands for the view in an arrangement.
    QWidget *viewFrame(int slot);
    QWidget *showViewFrame(int slot);
    void clearLayout();
    void arrange(QWidget *widget);
    void showSingleView(int slot);
    SBaseView *createView(int slot, QWidget *share);
    void takeSceneLook(S3DView *view, S3DScene *scene);
    S3DScene *sceneForNewView(SBaseView *main) const;
    QWidget *currentViewWidget() const;
    void repaintNow(int slot);
    // The end of a run: the animation reached the total time and no
    // transient object is left.
    void checkRunEnd();
    // Objects with a limited lifetime age by one at every paint.
    bool hasTransientObjects() const;

    QTimer m_refreshTimer;
    QPointer<QWidget> m_shareWidget;
    QWidget *m_container = nullptr;
    int m_layout = -1;
    std::array<QPointer<QWidget>, 4> m_views;
    QPointer<QTabWidget> m_graphTab;
    QList<QPointer<QWidget>> m_graphs;
    SPopupLabel *m_popupLabel = nullptr;
    bool m_autoRefresh = false;
    // Something the views show changed since the last refresh tick.
    bool m_changedSinceRefresh = true;
    int m_repaintRequests = 0;
    int m_refreshInterval = 35;
    QPointer<S3DScene> m_scene;
};

#pragma once

// The views that show one hierarchy, as the scenario's run-time broadcasts
// reach them: the split view implements it, so the scenario side needs no
// header of the views.
class SHierarchyViews
{
public:
    virtual void setAutoRefresh(bool on) = 0;
    virtual void updateViews() = 0;
    virtual void slotSetViewRefreshTime(int value) = 0;
    // Drops the animation objects with a limited lifetime from the main view.
    virtual void removeMainViewTransientObjects() = 0;

protected:
    ~SHierarchyViews() = default;
};

#pragma once

#include <QMenu>

#include <functional>
#include <memory>

class QAction;
class QStyle;
class SCamera;
class SCameraPreviewImages;

// The menu of saved camera views: one entry per preview picture, rebuilt
// each time it is about to show; choosing one loads that view.
class SCameraPreviewMenu : public QMenu
{
    Q_OBJECT
public:
    explicit SCameraPreviewMenu(SCameraPreviewImages *previews, QWidget *parent = nullptr);
    ~SCameraPreviewMenu() override;

    // Test seams: where the previews come from and which camera a choice
    // loads into; the defaults reach the visualizer's current scenario.
    void setReloadHandler(std::function<void()> reload) { m_reload = std::move(reload); }
    void setCameraProvider(std::function<SCamera *()> provider) { m_cameraProvider = std::move(provider); }

public slots:
    void updateMenu();
    void itemSelected(QAction *action);

signals:
    // A saved view was loaded into the camera.
    void viewLoaded(int n);

private:
    SCameraPreviewImages *m_previews;
    std::unique_ptr<QStyle> m_style;
    std::function<void()> m_reload;
    std::function<SCamera *()> m_cameraProvider;
};

#include "Visualizer/Views/SCameraPreviewMenu.h"

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SCameraPreviewImages.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QProxyStyle>
#include <QStyleFactory>

namespace {

// Fusion with the menu's item icons at preview size.
class SPreviewMenuStyle : public QProxyStyle
{
public:
    SPreviewMenuStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_SmallIconSize)
            return 128;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

SCamera *currentCamera()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SHierarchy *hierarchy = scenario ? scenario->currentHierarchy().data() : nullptr;
    S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
    return scene ? &scene->camera() : nullptr;
}

void repaintCurrentSplitView()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    SHierarchy *hierarchy = scenario ? scenario->currentHierarchy().data() : nullptr;
    if (auto *split = hierarchy ? qobject_cast<SSplitViewWidget *>(hierarchy->splitView()) : nullptr)
        split->updateViews();
}

} // namespace

SCameraPreviewMenu::SCameraPreviewMenu(SCameraPreviewImages *previews, QWidget *parent)
    : QMenu(parent), m_previews(previews)
{
    // The pictures read best on a plain, platform-neutral menu.
    m_style = std::make_unique<SPreviewMenuStyle>();
    setStyle(m_style.get());
    m_reload = [this]() {
        if (m_previews)
            m_previews->reload();
    };
    m_cameraProvider = currentCamera;
    connect(this, &QMenu::aboutToShow, this, &SCameraPreviewMenu::updateMenu);
    connect(this, &QMenu::triggered, this, &SCameraPreviewMenu::itemSelected);
}

SCameraPreviewMenu::~SCameraPreviewMenu()
{
    // The style must outlive the widget's use of it.
    setStyle(nullptr);
}

void SCameraPreviewMenu::updateMenu()
{
    clear();
    if (!m_previews)
        return;
    if (m_reload)
        m_reload();
    const int count = m_previews->count();
    for (int i = 0; i < count; ++i) {
        QAction *entry = addAction(m_previews->icon(i), QString::number(i + 1));
        if (i == 0)
            setDefaultAction(entry);
        addSeparator();
    }
}

void SCameraPreviewMenu::itemSelected(QAction *action)
{
    if (!action)
        return;
    bool ok = false;
    const int n = action->text().toInt(&ok);
    if (!ok)
        return;
    SCamera *camera = m_cameraProvider ? m_cameraProvider() : nullptr;
    if (!camera)
        return;
    camera->loadSavedView(n);
    emit viewLoaded(n);
    repaintCurrentSplitView();
}

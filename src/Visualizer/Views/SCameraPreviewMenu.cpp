/*
 * Fills a menu with the saved camera view pictures and loads the view the user picks. Before each
 * showing the entries are rebuilt from the reloaded previews; a choice is turned back into a view
 * number through the entry's text and loaded into the camera asked for at that moment.
 */
#include "Visualizer/Views/SCameraPreviewMenu.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SCameraControlDialog.h"
#include "Visualizer/Views/SCameraPreviewImages.h"
#include "Visualizer/Views/SCustomStyle.h"

SCameraPreviewMenu::SCameraPreviewMenu(SCameraPreviewImages *previews, QWidget *parent)
    : QMenu(parent), m_previews(previews)
{
    // setStyle takes no ownership, so the member holds the style.
    m_style = std::make_unique<SCustomStyle>();
    setStyle(m_style.get());
    m_reload = [this]() {
        if (m_previews)
            m_previews->reload();
    };
    m_cameraProvider = []() { return SCameraControlDialog::cameraOf(SVisualizerApp::activeScenario()); };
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
    // The text is the key: slot 0 is labelled 1, so loadSavedView gets 1 for the first picture.
    const int n = action->text().toInt(&ok);
    if (!ok)
        return;
    SCamera *camera = m_cameraProvider ? m_cameraProvider() : nullptr;
    if (!camera)
        return;
    camera->loadSavedView(n);
    emit viewLoaded(n);
    SCameraControlDialog::repaintViews(SVisualizerApp::activeScenario());
}

/*
 * Keeps a small picture of each saved camera view, rendered by moving the live camera through the
 * stored records. A flag per slot marks the pictures that are still current, so reload renders
 * only the slots whose flag was cleared by reset, invalidate or noteSaved. The camera is borrowed
 * during a reload and gets its placement back at the end.
 */
#include "Visualizer/Views/SCameraPreviewImages.h"

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSavedCameraViews.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QFile>
#include <QPixmap>

SCameraPreviewImages::SCameraPreviewImages()
{
    reset();
}

void SCameraPreviewImages::reset()
{
    m_rendered.fill(false);
    m_filledCount = 0;
    m_images = QList<QImage>(kSlots);
}

void SCameraPreviewImages::invalidate(int slot)
{
    // Only the flag is cleared; the old picture stays visible to count and icon until a reload
    // replaces it.
    if (slot >= 0 && slot < kSlots)
        m_rendered[size_t(slot)] = false;
}

void SCameraPreviewImages::noteSaved(int result)
{
    // A save into the last slot drops every picture, one into an earlier slot marks just that
    // slot, and a negative result changes nothing.
    if (result == kSlots - 1)
        reset();
    else if (result >= 0 && result < kSlots - 1)
        invalidate(result);
}

void SCameraPreviewImages::reload()
{
    SVisualizerApp *app = SVisualizerApp::instance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    if (!scenario)
        return;
    SHierarchy *hierarchy = scenario->currentHierarchy();
    S3DScene *scene = hierarchy ? hierarchy->scene() : nullptr;
    if (!scene)
        return;
    QPointer<SSplitViewWidget> split = qobject_cast<SSplitViewWidget *>(hierarchy->splitView());
    reload(scene->camera(), [split]() { return split ? split->currentViewImage() : QImage(); });
}

void SCameraPreviewImages::reload(SCamera &camera, const std::function<QImage()> &render)
{
    const SVector3 eye = camera.position();
    const SVector3 lookAt = camera.lookAt();
    const SVector3 up = camera.upVector();

    QFile file(SSavedCameraViews::readFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<SSavedCameraView> records = SSavedCameraViews::parseRecords(file.readAll());
    int k = 0;
    for (const SSavedCameraView &record : records) {
        if (k >= kSlots)
            break;
        camera.set(record.eye, record.lookAt, record.up);
        if (m_rendered[size_t(k)]) {
            ++k;
            continue;
        }
        const QImage picture = render ? render() : QImage();
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
            continue;
        // The cast keeps the ratio fractional: 800 by 600 gives 1.33, so the height is three
        // quarters of the preview width. A very wide picture could truncate to 0, hence the
        // minimum of 1 below.
        const int height = int(kPreviewWidth / (double(picture.width()) / picture.height()));
        m_images[k] = picture.scaled(kPreviewWidth, qMax(1, height), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_rendered[size_t(k)] = true;
        ++k;
    }
    m_filledCount = k;
    camera.set(eye, lookAt, up);
}

int SCameraPreviewImages::count() const
{
    // Stops at the first null image, so a picture behind a gap is not counted.
    int n = 0;
    while (n < kSlots && !m_images.at(n).isNull())
        ++n;
    return n;
}

QIcon SCameraPreviewImages::icon(int slot) const
{
    if (slot < 0 || slot >= kSlots)
        return {};
    return QIcon(QPixmap::fromImage(m_images.at(slot)));
}

#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

#include <array>
#include <functional>

class SCamera;

// The preview pictures of the saved camera views, one slot per view key.
// A slot keeps its picture until the previews are reset or the slot is
// invalidated; the menu reloads them each time it is about to show.
class SCameraPreviewImages
{
public:
    static constexpr int kSlots = 9;
    static constexpr int kPreviewWidth = 128;

    SCameraPreviewImages();

    void reset();
    void invalidate(int slot);
    // After a save with SCamera::appendSavedView's result: 8 (the oldest
    // dropped, every record moved up) makes all previews again, 0 to 7 only
    // the slot written, -1 (nothing written) none.
    void noteSaved(int result);
    // Renders the missing previews from the visualizer's current scenario:
    // the camera of its current hierarchy's scene and its split view.
    void reload();
    // The walk itself: every record is put into the camera in turn and
    // `render` draws it; a null picture leaves the slot for the next
    // record. The camera gets its placement back afterwards.
    void reload(SCamera &camera, const std::function<QImage()> &render);
    // Leading slots that hold a picture.
    int count() const;
    QIcon icon(int slot) const;

    const QImage &image(int slot) const { return m_images.at(slot); }
    bool isRendered(int slot) const { return m_rendered.at(size_t(slot)); }
    int filledCount() const { return m_filledCount; }

private:
    QList<QImage> m_images;
    int m_filledCount = 0;
    std::array<bool, kSlots> m_rendered{};
};

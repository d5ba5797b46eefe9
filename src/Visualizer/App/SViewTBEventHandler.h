#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

// The view toolbar's handler; the views connect to its signals when they are
// built. A single object without parent, never destroyed.
class SViewTBEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SViewTBEventHandler *instance();

    // Asks every view to return to its initial viewpoint, closing the
    // planar view first; without a current scenario the user is told so.
    void resetView();
    // Shows or hides the navigation map; shown, the 3D camera looks
    // straight down over its look-at point.
    void planarViewClicked();
    // Moves the map's frame to the lower right of the current split view.
    void positionPlanarView();

public slots:
    // Arms a palette tool for the canvas of the current scenario.
    void slotComponentToolsetButtonClicked(const QString &categoryType, const QString &propertyType,
                                           const QString &userModel);

signals:
    void signalCheckForCursor();
    void signalResetView();
    void signalZoomIn();
    void signalZoomOut();

private:
    SViewTBEventHandler() = default;
};

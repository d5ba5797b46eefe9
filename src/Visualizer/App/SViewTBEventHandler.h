#pragma once

#include "Visualizer/SimLink/SEventHandlers.h"

// The view toolbar's handler; the views connect to its signals when they are
// built. A single object without parent, never destroyed. The active tool
// lives in each scenario's GUI states, so a tab switch brings its own back.
class SViewTBEventHandler : public SGuiBaseEventHandler
{
    Q_OBJECT
public:
    static SViewTBEventHandler *instance();

    // Asks every view to return to its initial viewpoint, closing the
    // planar view first; without a current scenario the user is told so.
    void resetView();
    // Shows or hides the navigation map; shown, the 3D camera looks
    // straight down over its look-at point, hidden it goes back to its
    // initial placement.
    void planarViewClicked();
    // Moves the map's frame to the lower right of the current split view.
    void positionPlanarView();

public slots:
    // The view tools. Each arms its mode on the current scenario, checks
    // its toolbar action and is remembered, by its own name, as the view
    // command a new or reloaded scenario repeats.
    void panButtonClicked();
    void rotateButtonClicked();
    void zoomButtonClicked();
    // The zoom tool, then one zoom step of every view.
    void zoomInButtonClicked();
    void zoomOutButtonClicked();
    void selectionButtonClicked();
    void lensViewButtonClicked();
    void areaZoomButtonClicked();
    void freeCameraButtonClicked();
    void lassoSelectionClicked();
    // Arms a palette tool for the canvas of the current scenario.
    void slotComponentToolsetButtonClicked(const QString &categoryType, const QString &propertyType,
                                           const QString &userModel);
    // The toolbars stay where the window layout puts them.
    void slotMoveToolBars();

signals:
    void signalCheckForCursor();
    void signalResetView();
    void signalZoomIn();
    void signalZoomOut();

private:
    SViewTBEventHandler() = default;
};

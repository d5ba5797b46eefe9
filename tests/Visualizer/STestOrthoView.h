#pragma once

#include "Visualizer/Views/SBaseView.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <functional>

// A small orthographic view for tests: the paint of a flat view (clear,
// box, side-view look-at, stored matrix, frustum, the pass, labels), with
// hooks to draw extra things and to see each paint.
class STestOrthoView : public SBaseView
{
public:
    explicit STestOrthoView(int viewType = 0)
        : SBaseView(nullptr, nullptr)
    {
        setViewType(viewType);
    }

    int paints = 0;
    bool overlaysSeen = true;
    std::function<void()> extraDraw;

protected:
    void paintGL() override
    {
        ++paints;
        overlaysSeen = drawsOverlays();
        if (driverFailed())
            return;
        beginPass();
        if (!isPicking()) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            setupProjection();
        }
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (viewType() == 1)
            gluLookAt(1, 0, 0, 0, 0, 0, 0, 0, 1);
        else if (viewType() == 2)
            gluLookAt(0, -1, 0, 0, 0, 0, 0, 0, 1);
        storeModelView();
        frustum().update();
        glInitNames();
        glPushName(0);
        drawScene(true, viewType());
        if (extraDraw)
            extraDraw();
        if (!isPicking()) {
            updateFrameRate();
            paintLabelQueue();
        }
    }
};

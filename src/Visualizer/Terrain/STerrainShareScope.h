#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <memory>

// Makes a context of the views' share group current on an offscreen surface
// when no view's is, so that display lists and textures can be deleted
// outside a paint (a terrain closed with its tab, say).
class STerrainShareScope
{
public:
    STerrainShareScope()
    {
        if (QOpenGLContext::currentContext())
            return;
        QOpenGLContext *share = QOpenGLContext::globalShareContext();
        if (!share)
            return;
        m_surface = std::make_unique<QOffscreenSurface>();
        m_surface->setFormat(share->format());
        m_surface->create();
        if (share->makeCurrent(m_surface.get()))
            m_context = share;
    }
    ~STerrainShareScope()
    {
        if (m_context)
            m_context->doneCurrent();
    }
    STerrainShareScope(const STerrainShareScope &) = delete;
    STerrainShareScope &operator=(const STerrainShareScope &) = delete;

    // Whether some context is current, the scope's own or the caller's.
    bool usable() const { return QOpenGLContext::currentContext() != nullptr; }

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    QOpenGLContext *m_context = nullptr;
};

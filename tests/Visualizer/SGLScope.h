/*
 * Lets a test draw with OpenGL without a window and read the pixels back. A successful start comes
 * first: it makes the context current, creates and binds the framebuffer and sets up the
 * fixed-function state that drawing and reading rely on.
 */
#pragma once

#include <QColor>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <memory>

// A GL context on an offscreen surface, drawing into a small framebuffer
// with a unit orthographic projection.
class GLScope
{
public:
    bool start(int size = 64, double depth = 10.0)
    {
        m_surface.create();
        if (!m_context.create() || !m_context.makeCurrent(&m_surface))
            return false;
        m_fbo = std::make_unique<QOpenGLFramebufferObject>(size, size, QOpenGLFramebufferObject::Depth);
        m_fbo->bind();
        glViewport(0, 0, size, size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -depth, depth);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_LIGHTING);
        return true;
    }
    QColor centre() const { return at(0.0, 0.0); }
    // The pixel at a point of the unit projection.
    QColor at(double x, double y) const
    {
        const QImage image = m_fbo->toImage();
        // Maps -1..1 onto the pixel range and flips y, because image rows run downwards. At size
        // 64 the centre is pixel (31, 31).
        return QColor(image.pixel(int((x + 1) / 2 * (image.width() - 1)), int((1 - y) / 2 * (image.height() - 1))));
    }
    void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
    ~GLScope()
    {
        // The framebuffer is released while its context is still current, since its GL objects
        // belong to that context.
        if (QOpenGLContext::currentContext() == &m_context) {
            m_fbo.reset();
            m_context.doneCurrent();
        }
    }

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
};

#pragma once

#include "Visualizer/Views/SBaseView.h"

#include <QPointer>

#include <memory>

class STexture;
class SViewFrame;

// The common part of the three flat views: the paint (pan translation, the
// view's look-at, the element pass, area box and lasso), the GL set-up with
// the axis picture and the picture itself, fixed in the lower left corner
// at any zoom. Each view is created inside its ruler frame; the frame holds
// the view, so deleting the frame deletes the view.
class SFlatView : public SBaseView
{
    Q_OBJECT
public:
    ~SFlatView() override;

    // The texture of the axis picture; empty until the GL set-up ran.
    STexture *axisTexture() const { return m_axisTexture.get(); }
    QString axisPictureName() const { return m_axisPictureName; }

    void drawAxes() override;
    // The labels are written by drawAxes beside the picture.
    void drawAxisLabels() override {}

protected:
    // clearBits: the GL buffers each frame clears.
    SFlatView(QWidget *parent, QWidget *shareWidget, int viewType, const QString &axisPictureName,
              unsigned int clearBits);

    void initializeGL() override;
    void paintGL() override;
    // The camera after the pan translation.
    virtual void applyCamera() {}
    // The picture's quad at the origin of the picture, a by b, one unit
    // toward the viewer.
    virtual void drawAxisQuad(double a, double b) = 0;

private:
    std::unique_ptr<STexture> m_axisTexture;
    QString m_axisPictureName;
    QPointer<SViewFrame> m_viewFrame;
    unsigned int m_clearBits;
};

// The plan view: display x to the right, y up.
class SFrontView : public SFlatView
{
    Q_OBJECT
public:
    SFrontView(QWidget *parent, QWidget *shareWidget);

protected:
    void drawAxisQuad(double a, double b) override;
};

// Display y to the right, altitude up.
class SLeftView : public SFlatView
{
    Q_OBJECT
public:
    SLeftView(QWidget *parent, QWidget *shareWidget);

protected:
    void applyCamera() override;
    void drawAxisQuad(double a, double b) override;
};

// Display x to the right, altitude up.
class STopView : public SFlatView
{
    Q_OBJECT
public:
    STopView(QWidget *parent, QWidget *shareWidget);

protected:
    void applyCamera() override;
    void drawAxisQuad(double a, double b) override;
};

#pragma once

#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SBaseView.h"
#include "Visualizer/Views/SViewGeometry.h"
#include "Visualizer/Views/SViewRulers.h"

#include <QEvent>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cmath>

// What each watched ruler drew at its last paint, taken as the paint
// begins: what the user read off it.
class SRulerWatch : public QObject
{
public:
    void watch(SRuler *ruler)
    {
        if (ruler)
            ruler->installEventFilter(this);
    }
    bool painted(const SRuler *ruler) const { return m_last.contains(ruler); }
    SRulerLayout last(const SRuler *ruler) const { return m_last.value(ruler); }

    // The scenario coordinates a view shows at the two ends of a screen
    // axis, read back through the matrices of a frame it has just painted.
    static void shownRange(SBaseView *view, int axis, double &from, double &to)
    {
        view->grabFramebuffer();
        SHierarchy *hierarchy = view->scene()->hierarchy().data();
        S3DVisualizerScenario *scenario = view->scene()->scenario();
        const bool latLon = scenario && scenario->configGlobal() &&
                            scenario->configGlobal()->settings()->coordinateSystem == 1;
        const SVector3 a = view->worldPointAt(0, view->height());
        const SVector3 b = view->worldPointAt(view->width(), 0);
        const SVector3 sa = hierarchy->toScenarioCoordinates(a.x, a.y, a.z);
        const SVector3 sb = hierarchy->toScenarioCoordinates(b.x, b.y, b.z);
        const int index = SViewGeometry::scenarioCoordinateOf(view->viewType(), axis, latLon);
        auto pick = [index](const SVector3 &v) { return index == 0 ? v.x : (index == 1 ? v.y : v.z); };
        from = pick(sa);
        to = pick(sb);
    }

    // Empty when the ruler's last paint showed the range its view shows
    // now; otherwise what differs.
    QString mismatch(SRuler *ruler) const
    {
        if (!painted(ruler))
            return QStringLiteral("axis %1 never painted").arg(ruler->axis());
        const SRulerLayout drawn = last(ruler);
        double from = 0.0;
        double to = 0.0;
        shownRange(ruler->view(), ruler->axis(), from, to);
        const double tolerance = 1e-6 * std::max(1.0, std::fabs(to - from));
        if (drawn.valid && std::fabs(drawn.minimum - from) <= tolerance && std::fabs(drawn.maximum - to) <= tolerance)
            return {};
        return QStringLiteral("axis %1: ruler %2..%3, view %4..%5")
            .arg(ruler->axis())
            .arg(drawn.minimum)
            .arg(drawn.maximum)
            .arg(from)
            .arg(to);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            if (auto *ruler = qobject_cast<SRuler *>(watched))
                m_last.insert(ruler, ruler->currentLayout());
        }
        return false;
    }

private:
    QHash<const SRuler *, SRulerLayout> m_last;
};

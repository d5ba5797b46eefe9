#include "Visualizer/Views/SBaseView.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scene/S3DObject.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/App/SDesignerPanes.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <vector>

namespace {
// A pass that overflows the buffer makes GL report a negative count; the
// buffer is doubled and the pass run again up to this many words.
constexpr int kFirstSelectBuffer = 1024;
constexpr int kMaxSelectBuffer = 1 << 24;

// Keeps the watermark out of a selection pass and puts the flag back on
// every way out.
class WatermarkOff
{
public:
    explicit WatermarkOff(bool &flag) : m_flag(flag), m_saved(flag) { m_flag = false; }
    ~WatermarkOff() { m_flag = m_saved; }
    WatermarkOff(const WatermarkOff &) = delete;
    WatermarkOff &operator=(const WatermarkOff &) = delete;

private:
    bool &m_flag;
    bool m_saved;
};

bool isLinkPassingTool(const SGuiStates *states)
{
    if (!states)
        return false;
    if (states->hasSelection())
        return true;
    const QString tool = states->currentTool();
    return tool == QLatin1String("Links") || tool == QLatin1String("Applications") ||
           tool == QLatin1String("Single Host Applications") ||
           tool == QLatin1String("Dynamic Address Applications");
}

bool selectionToolActive(const SGuiStates *states)
{
    return states && (states->isSelectionMode() || states->isLassoMode());
}

// Models beat links once they lead; otherwise the nearer hit wins and the
// first-recorded keeps a tie.
bool replacesBest(SBaseView *view, S3DObject *hit, double distance, S3DObject *best, double bestDistance)
{
    if (bestDistance < 0)
        return true;
    if (distance < bestDistance && (hit->kind() != 0 || !(best && view->isModelObject(best))))
        return true;
    return best && best->kind() == 0 && view->isModelObject(hit);
}

// Where the hit is drawn: a point element at its place in this scene (its
// object's stored position may lag behind a move), anything else at the
// object's own position.
SVector3 hitPosition(S3DScene *scene, S3DObject *object)
{
    if (auto *point = qobject_cast<SAbstractPoint *>(object->component()))
        return scene->elementPosition(point);
    return object->position();
}

void tableFollowsCanvas()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    if (SSDCustomTabWidgetTableView *table = gui ? gui->tableView() : nullptr)
        table->syncSelectionFromScene();
}
} // namespace

S3DObject *SBaseView::pressedObject() const
{
    return m_pressedObject.data();
}

void SBaseView::setPressedObject(S3DObject *object)
{
    m_pressedObject = object;
}

bool SBaseView::isModelObject(S3DObject *object) const
{
    if (!object)
        return false;
    const int kind = object->resourceKind();
    return (kind >= 5 && kind <= 10) || kind == 15 || (kind >= 17 && kind <= 22);
}

// The draw pass in GL selection mode over a square of pickSide pixels around
// a window point; projection sets the pass's own projection after the pick
// matrix, beforeDraw (when given) sees the point in viewport pixels. A
// crowded point overflows the buffer (GL then answers a negative count): the
// pass runs again with a buffer twice as large, up to a fixed bound.
GLint SBaseView::runSelectionPass(int x, int y, double pickSide, int firstBufferWords, std::vector<GLuint> &buffer,
                                  const std::function<void()> &projection,
                                  const std::function<void(double, double, const int *)> &beforeDraw)
{
    GLint hits = -1;
    for (int size = firstBufferWords;; size *= 2) {
        buffer.assign(size_t(size), 0);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        glSelectBuffer(size, buffer.data());
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glRenderMode(GL_SELECT);
        glLoadIdentity();
        const qreal ratio = devicePixelRatioF();
        const double px = x * ratio;
        const double py = viewport[3] - y * ratio;
        gluPickMatrix(px, py, pickSide, pickSide, viewport);
        projection();
        glMatrixMode(GL_MODELVIEW);
        if (beforeDraw)
            beforeDraw(px, py, viewport);
        m_selectionSide = pickSide;
        m_picking = true;
        paintGL();
        m_picking = false;
        hits = glRenderMode(GL_RENDER);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        if (hits >= 0 || size >= kMaxSelectBuffer)
            break;
    }
    return hits;
}

int SBaseView::selectionPass(int x, int y, QVector<int> &names)
{
    names.clear();
    // Without a context (never shown, or the driver check failed) there is
    // nothing to select in.
    if (!m_scene || !context() || m_driverFailed)
        return -1;
    makeCurrent();
    std::vector<GLuint> buffer;
    const GLint hits = runSelectionPass(x, y, 25, kFirstSelectBuffer, buffer, [this] {
        glOrtho(m_projection.left, m_projection.right, m_projection.bottom, m_projection.top,
                m_projection.nearPlane, m_projection.farPlane);
    });
    // The pass queued labels for a frame that is never shown.
    beginPass();
    size_t at = 0;
    for (GLint h = 0; h < hits && at + 3 <= buffer.size(); ++h) {
        const GLuint count = buffer[at];
        if (at + 3 + count > buffer.size())
            break;
        // One name on the stack: the record's last word is the object index.
        if (count > 0)
            names.append(int(buffer[at + 3 + count - 1]));
        at += 3 + count;
    }
    return hits < 0 ? 0 : int(hits);
}

int SBaseView::pickObject(int x, int y)
{
    if (!m_scene)
        return -1;
    WatermarkOff watermark(m_watermarkLoaded);
    QVector<int> names;
    const int hits = selectionPass(x, y, names);
    if (hits <= 0) {
        int index = -1;
        return hitHudAt(x, y, index) > 0 ? index : -1;
    }
    const bool passLinks = isLinkPassingTool(guiStates());
    const SVector3 cursor = worldPointAt(x, y);
    int best = -1;
    double bestDistance = -1.0;
    for (int name : std::as_const(names)) {
        S3DObject *hit = m_scene->objectAt(name);
        if (!hit || (passLinks && hit->kind() == 0))
            continue;
        const double distance = pointDistance(cursor, hitPosition(m_scene, hit));
        S3DObject *bestObject = best >= 0 ? m_scene->objectAt(best) : nullptr;
        if (best == -1 || replacesBest(this, hit, distance, bestObject, bestDistance)) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

bool SBaseView::selectAt(int x, int y)
{
    m_pickedIndex = -1;
    if (!m_scene)
        return false;
    WatermarkOff watermark(m_watermarkLoaded);
    QVector<int> names;
    const int hits = selectionPass(x, y, names);
    int counted = hits;
    if (hits > 0 && !names.isEmpty()) {
        const SVector3 cursor = worldPointAt(x, y);
        int best = names.first();
        double bestDistance = -1.0;
        for (int name : std::as_const(names)) {
            S3DObject *hit = m_scene->objectAt(name);
            if (!hit)
                continue;
            const double distance = pointDistance(cursor, hitPosition(m_scene, hit));
            if (replacesBest(this, hit, distance, m_scene->objectAt(best), bestDistance)) {
                best = name;
                bestDistance = distance;
            }
        }
        if (!m_modifierPressed) {
            S3DObject *bestObject = m_scene->objectAt(best);
            if (bestObject && bestObject->isSelected())
                m_pressedSelectedIndex = best;
            else
                m_scene->clearAllSelections();
        }
        selectPickedObject(best, x, y);
    } else if (!m_modifierPressed) {
        // An empty click starts afresh in every hierarchy of the scenario.
        m_scene->clearAllSelections();
        int index = -1;
        counted = hitHudAt(x, y, index);
        if (counted > 0 && index >= 0)
            selectPickedObject(index, x, y);
    }
    update();
    tableFollowsCanvas();
    return counted > 0;
}

void SBaseView::showSceneCoordinates(const SVector3 &scenePoint)
{
    SHierarchy *hierarchy = m_scene ? m_scene->hierarchy().data() : nullptr;
    if (!hierarchy)
        return;
    const SVector3 p = hierarchy->toScenarioCoordinates(scenePoint.x, scenePoint.y, scenePoint.z);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (S3DGui *gui = app ? app->gui() : nullptr)
        gui->showSelectionCoordinates(p.x, p.y, p.z);
}

void SBaseView::selectPickedObject(int index, int x, int y)
{
    if (!m_scene || index < 0 || index >= m_scene->objectCount())
        return;
    S3DObject *object = m_scene->objectAt(index);
    const bool selectionTool = selectionToolActive(guiStates());
    const bool newState = m_modifierPressed ? !object->isSelected() : true;
    const int kind = object->resourceKind();

    auto selectPoint = [&](bool showIt) {
        if (!selectionTool) {
            m_pressedObject = object;
            return;
        }
        object->setSelected(newState);
        if (showIt) {
            showSceneCoordinates(hitPosition(m_scene, object));
            m_pickedIndex = index;
        }
    };

    if (kind == 2 || kind == 4) {
        const SVector3 point = worldPointAt(x, y);
        m_scene->clearAllSelections();
        showSceneCoordinates(point);
    } else if (kind >= 5 && kind <= 7) {
        selectPoint(true);
    } else if (kind >= 8 && kind <= 10) {
        selectPoint(qobject_cast<SSubnetObject *>(object) && qobject_cast<SSubnet3D *>(object->component()));
    } else if (kind == 15 || (kind >= 17 && kind <= 22)) {
        selectPoint(qobject_cast<SAbstractPoint *>(object->component()) != nullptr);
    } else if (kind == 23) {
        if (object->kind() == 9) {
            m_pickedIndex = index;
            m_pressedObject = object;
            return;
        }
        if (object->kind() == 0) {
            if (selectionTool) {
                object->setSelected(newState);
                m_scene->setObjectSelected(object, newState);
            } else {
                m_pressedObject = object;
            }
        }
    }
    tableFollowsCanvas();
    QList<SAbstractComponent *> selected;
    m_scene->selectedComponents(selected);
    emit signalSelectionChanged(!selected.isEmpty());
}

int SBaseView::hitHudAt(int x, int y, int &index)
{
    // Only a hit nearer than this may be chosen; farther ones still count.
    constexpr double kChoosableDistance = 10000.0;
    index = -1;
    if (!m_scene)
        return 0;
    const double cx = double(x - width() / 2);
    const double cy = double(height() / 2 - y);
    int count = 0;
    double best = kChoosableDistance;
    const int objects = m_scene->objectCount();
    for (int i = 0; i < objects; ++i) {
        S3DObject *object = m_scene->objectAt(i);
        if (!object || object->kind() != 9)
            continue;
        auto *hud = qobject_cast<SHUDisplayObject *>(object);
        double distance = 0.0;
        if (!hud || !hud->hitTest(cx, cy, distance))
            continue;
        ++count;
        if (distance < best) {
            best = distance;
            index = i;
        }
    }
    return count;
}

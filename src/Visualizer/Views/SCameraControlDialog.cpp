/*
 * Shows a scenario's camera placement, camera speed and tracked node in a form and writes the
 * edits back. The constructor only builds the widgets; loadValues must run to fill them and to
 * remember the scene they came from. Each later change enables Apply, and that enabled state
 * doubles as the form's "edited" flag: applyDialog clears it, and acceptDialog reads it to decide
 * whether there is anything to write. Scenario and scene are held through guarded pointers, so
 * either may be destroyed while the dialog is open.
 */
#include "Visualizer/Views/SCameraControlDialog.h"

#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Scene/S3DScene.h"
#include "Visualizer/Views/SCamera.h"
#include "Visualizer/Views/SSplitViewWidget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Used both for the range of the position boxes and for the clamp in spinValue, so a converted
// coordinate fits its box.
constexpr int kPositionLimit = 30000;

S3DScene *currentSceneOf(S3DVisualizerScenario *scenario)
{
    // Scenario, hierarchy and scene may each be missing, and a gap at any step gives null, which
    // callers have to test.
    SHierarchy *hierarchy = scenario ? scenario->currentHierarchy().data() : nullptr;
    return hierarchy ? hierarchy->scene() : nullptr;
}

// A box of three position rows, "X Position :" to "Z Position :".
QGroupBox *positionBox(const QString &title, QSpinBox *(&boxes)[3], const char *namePrefix, QWidget *parent)
{
    // The array is taken by reference to exactly three pointers, so the new boxes land in the
    // caller's member array. The group owns them as their Qt parent. Object names join prefix and
    // axis, so "eye" gives eyeX, eyeY and eyeZ.
    auto *group = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(group);
    static const char *const axes[] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("%1 Position :").arg(QLatin1String(axes[i])), group), i, 0);
        boxes[i] = new QSpinBox(group);
        boxes[i]->setObjectName(QLatin1String(namePrefix) + QLatin1String(axes[i]));
        boxes[i]->setMinimumHeight(20);
        boxes[i]->setRange(-kPositionLimit, kPositionLimit);
        boxes[i]->setSingleStep(1);
        grid->addWidget(boxes[i], i, 1);
    }
    return group;
}

} // namespace

SCameraControlDialog::SCameraControlDialog(S3DVisualizerScenario *scenario, QWidget *parent)
    : QDialog(parent), m_scenario(scenario)
{
    setWindowTitle(tr("Camera Settings"));
    setFixedSize(410, 290);
    auto *layout = new QVBoxLayout(this);

    // A label and its control, kept to the left.
    auto addRow = [&](const QString &label, QWidget *control, int spacing, const char *name, int minimumWidth) {
        // The row is created without a parent; addLayout at the end hands it to the dialog's
        // layout, which then owns it.
        auto *row = new QHBoxLayout;
        row->setAlignment(Qt::AlignLeft);
        row->setSpacing(spacing);
        row->addWidget(new QLabel(label, this));
        control->setObjectName(QLatin1String(name));
        control->setMinimumWidth(minimumWidth);
        row->addWidget(control);
        layout->addLayout(row);
    };
    m_trackNode = new QComboBox(this);
    addRow(QStringLiteral("Track Node:"), m_trackNode, 60, "trackNode", 38);
    layout->addSpacing(10);
    m_speed = new QSpinBox(this);
    m_speed->setRange(1, 4000);
    m_speed->setSingleStep(10);
    addRow(tr("Camera Speed:"), m_speed, 43, "cameraSpeed", 68);
    layout->addSpacing(20);

    m_advanced = new QGroupBox(QStringLiteral("Advanced Controls"), this);
    m_advanced->setMaximumHeight(170);
    auto *sideBySide = new QHBoxLayout(m_advanced);
    sideBySide->addWidget(positionBox(QStringLiteral("Camera Position"), m_eye, "eye", m_advanced));
    sideBySide->addWidget(positionBox(QStringLiteral("Point of View"), m_lookAt, "lookAt", m_advanced));
    layout->addWidget(m_advanced);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setEnabled(false);
    auto *ok = new QPushButton(tr("OK"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(m_apply);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::pressed, this, &SCameraControlDialog::acceptDialog);
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(m_apply, &QPushButton::pressed, this, &SCameraControlDialog::applyDialog);
    // Connected after the ranges are set, because setRange can itself change a value: the speed
    // box starts at 0 and is pushed to 1. Such a signal would otherwise count as an edit.
    for (QSpinBox *box : {m_eye[0], m_eye[1], m_eye[2], m_lookAt[0], m_lookAt[1], m_lookAt[2], m_speed})
        connect(box, &QSpinBox::valueChanged, this, &SCameraControlDialog::slotValueChanged);
    connect(m_trackNode, &QComboBox::currentIndexChanged, this, &SCameraControlDialog::slotValueChanged);
}

SCamera *SCameraControlDialog::cameraOf(S3DVisualizerScenario *scenario)
{
    S3DScene *scene = currentSceneOf(scenario);
    return scene ? &scene->camera() : nullptr;
}

void SCameraControlDialog::repaintViews(S3DVisualizerScenario *scenario)
{
    SHierarchy *hierarchy = scenario ? scenario->currentHierarchy().data() : nullptr;
    if (auto *split = hierarchy ? qobject_cast<SSplitViewWidget *>(hierarchy->splitView()) : nullptr)
        split->updateViews();
}

int SCameraControlDialog::spinValue(double coordinate)
{
    // Tested before the clamp, since NaN fails both of its comparisons and would come through
    // unchanged. Ordinary values truncate, 12.7 to 12 and -12.7 to -12, while 45000 is held at
    // 30000.
    if (std::isnan(coordinate))
        return 0;
    // Clamped before the conversion: a double beyond int's range has no
    // integer value to truncate to.
    return int(std::clamp(coordinate, double(-kPositionLimit), double(kPositionLimit)));
}

void SCameraControlDialog::loadValues()
{
    // Remembered so that applyDialog writes to this scene even if another has become current
    // since. Without a scene the position boxes keep what they showed before.
    m_scene = currentSceneOf(m_scenario);
    if (m_scene) {
        const SCamera &camera = m_scene->camera();
        const SVector3 eye = camera.position();
        const SVector3 at = camera.lookAt();
        const double eyes[3] = {eye.x, eye.y, eye.z};
        const double ats[3] = {at.x, at.y, at.z};
        for (int i = 0; i < 3; ++i) {
            m_eye[i]->setValue(spinValue(eyes[i]));
            m_lookAt[i]->setValue(spinValue(ats[i]));
        }
    }

    m_trackNode->clear();
    SGuiStates *states = m_scenario ? m_scenario->guiStates() : nullptr;
    if (states) {
        m_speed->setValue(states->cameraSpeed());
        m_trackNode->setEnabled(states->runState() != 1);
    }
    // Each entry's node id is kept beside the list: names are shown trimmed
    // and need not be unique, so a name alone could not find the node again.
    m_entryIds = {-1};
    // Names and m_entryIds must grow in step, since a row number in the list is the index of its
    // id. Nodes with ids 7 and 3 give the ids -1, 7, 3, so row 2 means node 3.
    QStringList names{tr("None")};
    if (m_scenario) {
        const QList<SNode3D *> &nodes = m_scenario->nodes();
        m_entryIds.reserve(nodes.size() + 1);
        names.reserve(nodes.size() + 1);
        for (SNode3D *node : nodes) {
            m_entryIds.append(node->id());
            names.append(node->name().trimmed());
        }
    }
    // One insertion for the whole list rather than one per node.
    m_trackNode->addItems(names);
    // A tracked id that the scenario no longer knows leaves the list on "None", the row that
    // becomes current when the items are added. The max also turns a failed indexOf (-1) into row
    // 0.
    const int tracked = states ? states->trackedNode() : -1;
    if (tracked >= 0 && m_scenario && m_scenario->getNodeById(tracked))
        m_trackNode->setCurrentIndex(std::max(0, int(m_entryIds.indexOf(tracked))));
    // Must stay last: filling the boxes and the list fires slotValueChanged, which enables Apply
    // although the user has edited nothing.
    m_apply->setEnabled(false);
}

void SCameraControlDialog::applyDialog()
{
    m_apply->setEnabled(false);
    if (m_scene) {
        SCamera &camera = m_scene->camera();
        // These setters do not recompute the camera's right and view directions, which stay as
        // they were until updateVectors or set runs.
        camera.setPosition(SVector3(m_eye[0]->value(), m_eye[1]->value(), m_eye[2]->value()));
        camera.setLookAt(SVector3(m_lookAt[0]->value(), m_lookAt[1]->value(), m_lookAt[2]->value()));
    }
    SGuiStates *states = m_scenario ? m_scenario->guiStates() : nullptr;
    if (!states)
        return;
    states->setCameraSpeed(m_speed->value());
    // With no current row the index is -1, and value then answers the fallback -1, which is
    // handled like "None".
    const int chosen = m_entryIds.value(m_trackNode->currentIndex(), -1);
    // A node removed since the list was filled leaves the tracking as it was.
    if (chosen < 0)
        states->setTrackedNode(-1);
    else if (m_scenario->getNodeById(chosen))
        states->setTrackedNode(chosen);
    repaintViews(m_scenario);
}

void SCameraControlDialog::acceptDialog()
{
    // An unedited form writes nothing on OK. The boxes hold truncated and clamped integers, so
    // writing them back regardless would round a camera that nobody meant to move.
    if (m_apply->isEnabled())
        applyDialog();
    done(QDialog::Accepted);
}

void SCameraControlDialog::slotValueChanged()
{
    m_apply->setEnabled(true);
}

#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class S3DScene;
class S3DVisualizerScenario;
class SCamera;

// "Camera Settings": the eye and look-at point of the current scene's
// camera, the free-camera speed and the tracked node of one scenario. It
// writes back only to the scenario and scene it was filled from, so a tab
// change while it is open cannot redirect its values.
class SCameraControlDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SCameraControlDialog(S3DVisualizerScenario *scenario, QWidget *parent = nullptr);

    // Fills the form from the scenario's current scene and its GUI states,
    // and disables Apply.
    void loadValues();

    // The camera of the scenario's current scene; null without one.
    static SCamera *cameraOf(S3DVisualizerScenario *scenario);
    // Repaints the views of the scenario's current hierarchy.
    static void repaintViews(S3DVisualizerScenario *scenario);
    // A camera coordinate as a position box shows it: truncated toward
    // zero and kept within the box's range; a coordinate that is not a
    // number shows as 0.
    static int spinValue(double coordinate);

public slots:
    void acceptDialog();
    void applyDialog();
    void slotValueChanged();

private:
    QPointer<S3DVisualizerScenario> m_scenario;
    QPointer<S3DScene> m_scene;
    QComboBox *m_trackNode = nullptr;
    QGroupBox *m_advanced = nullptr;
    QSpinBox *m_eye[3] = {};
    QSpinBox *m_lookAt[3] = {};
    QSpinBox *m_speed = nullptr;
    QPushButton *m_apply = nullptr;
    // The node id of each track-node entry, -1 for "None".
    QList<int> m_entryIds;
};

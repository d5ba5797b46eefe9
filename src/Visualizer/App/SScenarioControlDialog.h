#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class S3DVisualizerScenario;
class SGuiStates;

namespace Ui {
class widget4;
}

// "Display Settings": what the views of the current scenario show, the
// scene's light and the terrain's texture, granularity, snow and fog. The
// dialog edits the current scenario's display state and carries it into the
// scene, the scenario's ".display" file and, on request, the user's defaults.
class SScenarioControlDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SScenarioControlDialog(QWidget *parent = nullptr);
    ~SScenarioControlDialog() override;

    // Every control from the current scenario; nothing without one.
    void loadValues();
    // Remembered texture images, one per terrain row; an empty entry keeps
    // the row's path, and entries past the last row have no row to go to.
    void setDisplayValues(const QStringList &values);

    const QStringList &texturePaths() const { return m_texturePaths; }
    const QStringList &changedTextures() const { return m_changedTextures; }
    bool texturesChanged() const { return m_texturesChanged; }
    QString textureFolder() const { return m_textureFolder; }

    // The check box of the "General" page for a display key (its object
    // name is the key); null for an unknown key.
    QCheckBox *displayBox(const QString &key) const;

    // A terrain description rebuilt from its old fields (at least eleven),
    // the stored terrain settings, the row's texture and the angle cell's
    // text; an angle that is no finite number counts as 0.
    static QString terrainDescription(const QStringList &fields, const SGuiStates &states, const QString &texture,
                                      const QString &angleText);
    // The terrain description's field count.
    static constexpr int TerrainFieldCount = 11;

public Q_SLOTS:
    void applyDialog();
    void acceptDialog();
    void saveDefaults();
    void nodeSelectionChanged();
    void changeLightColor();
    void imposeImageEnabled(bool on);
    void terrainImageChanged();
    void terrainTextureAngleChanged();
    void terrainItemSelected();
    void slotCheckBoxChanged();
    void slotHierarchicalViewChanged();
    void slotTabChanged(int index);
    void positionalLightCB_stateChanged(int state);
    void detTextureCB_stateChanged(int state);
    void snowSupportCB_stateChanged(int state);
    void fogSupportCB_stateChanged(int state);

private:
    void buildGeneralPage(QWidget *page);
    void buildLightPage(QWidget *page);
    void setTerrainControlsEnabled(bool on);
    void showColour(const QColor &colour);
    void paintSwatch(const QColor &colour);
    QColor labelColour() const;
    // The display settings line once per scenario; false when the
    // configuration file could not be rewritten.
    bool appendDisplaySettingsLine(S3DVisualizerScenario *scenario);
    void rebuildTerrainDescriptions(S3DVisualizerScenario *scenario);

    std::unique_ptr<Ui::widget4> m_terrain;
    QTabWidget *m_tabs = nullptr;
    QList<QCheckBox *> m_generalBoxes;
    QCheckBox *m_hierarchicalView = nullptr;
    QCheckBox *m_positionalLight = nullptr;
    QLabel *m_positionLabels[3] = {};
    QSpinBox *m_positionBoxes[3] = {};
    QLabel *m_colourValues[3] = {};
    QLabel *m_swatch = nullptr;
    QPushButton *m_changeColour = nullptr;
    QPushButton *m_saveDefaults = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;

    QString m_textureFolder;
    QStringList m_changedTextures;
    bool m_texturesChanged = false;
    QStringList m_texturePaths;
};

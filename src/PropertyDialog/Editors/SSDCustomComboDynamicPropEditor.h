#pragma once

#include "PropertyDialog/Editors/SSDAbstractCustomWidgetPropEditor.h"

#include <QStringList>

class QComboBox;
class S3DVisualizerScenario;

// Picks a value from choices the scenario gives rather than the catalogue:
// an application's end addresses, a link's interface addresses, a subnet's
// members or the scenario's antenna models. Choosing an antenna model fills
// the parameters that depend on the choice from that model.
class SSDCustomComboDynamicPropEditor : public SSDAbstractCustomWidgetPropEditor
{
    Q_OBJECT

public:
    SSDCustomComboDynamicPropEditor();
    ~SSDCustomComboDynamicPropEditor() override;

    void setVariable(SVariable *variable) override;
    void setValue(const QString &value) override;
    void setEditorFocus() override;

    QComboBox *comboBox() const { return m_combo; }
    // The choices shown, in order.
    QStringList choices() const;

    // The first entry of an antenna model list, which stands for no model.
    static QString placeholderText();

public slots:
    void slotComboItemChanged(const QString &text);

private:
    void fillChoices();
    // The scenario of the parameter's element, else the current one.
    S3DVisualizerScenario *scenario() const;
    void fillDependents(const QString &modelName);

    QComboBox *m_combo = nullptr;
};

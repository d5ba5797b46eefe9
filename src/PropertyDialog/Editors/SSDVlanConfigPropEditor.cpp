/*
 * Opens the VLAN wizard on the switch that a bound component stands for. The click handler checks
 * the component first, turns away components marked as part of a device model, and then resolves
 * the component to its switch.
 */
#include "PropertyDialog/Editors/SSDVlanConfigPropEditor.h"

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SVLanWizard.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// The switch whose VLANs a row edits: the bound switch, or the switch that
// owns the bound port (a port's page shows the same rows).
SSwitch3D *vlanSwitchOf(SAbstractComponent *component)
{
    // A component that is itself a switch needs no scenario. For a port, the scenario's switches
    // are searched for the one whose port list holds it, and null comes back when there is no
    // scenario or no such switch.
    if (auto *sw = qobject_cast<SSwitch3D *>(component))
        return sw;
    auto *port = qobject_cast<SSwitchPort *>(component);
    S3DVisualizerScenario *scenario = port ? port->lookupScenario() : nullptr;
    if (!scenario)
        return nullptr;
    for (SSwitch3D *sw : scenario->switches())
        if (sw && sw->portsUnordered().contains(port))
            return sw;
    return nullptr;
}

} // namespace

SSDVlanConfigPropEditor::SSDVlanConfigPropEditor()
{
    m_button = new QPushButton(tr("Open VLAN Editor"));
    m_button->setToolTip(tr("Open VLAN member set configuration editor"));
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
    setLayoutQuietly(layout);
    connect(m_button, &QPushButton::clicked, this, &SSDVlanConfigPropEditor::slotVLanButtonClicked);
}

SSDVlanConfigPropEditor::~SSDVlanConfigPropEditor() = default;

// The value is dropped without being stored, marked or reported, so filling the page never makes
// this row count as edited.
void SSDVlanConfigPropEditor::setValue(const QString &)
{
}

void SSDVlanConfigPropEditor::setEditorFocus()
{
    m_button->setFocus(Qt::TabFocusReason);
}

void SSDVlanConfigPropEditor::slotVLanButtonClicked()
{
    SVLanWizard wizard(this);
    SVariable *bound = variable();
    SAbstractComponent *component = bound ? bound->component() : nullptr;
    if (!component)
        return;
    QString marker;
    // A component without this variable counts as an ordinary one. The comparison ignores case, so
    // "TRUE" also stops here, before the wizard is given a switch.
    if (component->getVariable(QStringLiteral("isDeviceModelComponent"), 0, marker)
        && marker.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        SMessageBox::information(this, QStringLiteral("Kelio"),
                                 QStringLiteral("VLAN Editor is not applicable in Device Model Editor."),
                                 QMessageBox::Ok);
        return;
    }
    // The switch is null when the component is neither a switch nor a port found on one.
    wizard.editSwitch(vlanSwitchOf(component));
}

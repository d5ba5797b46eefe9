#include "PropertyDialog/Editors/SSDVlanConfigPropEditor.h"

#include "Manager/SMessageBox.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Wizards/SVLanWizard.h"

#include <QHBoxLayout>
#include <QPushButton>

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
    if (component->getVariable(QStringLiteral("isDeviceModelComponent"), 0, marker)
        && marker.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        SMessageBox::information(this, QStringLiteral("Kelio"),
                                 QStringLiteral("VLAN Editor is not applicable in Device Model Editor."),
                                 QMessageBox::Ok);
        return;
    }
    wizard.editSwitch(qobject_cast<SSwitch3D *>(component));
}

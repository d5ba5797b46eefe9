/*
 * Builds a text of neighbouring GSM base stations that the user ticks in a wizard. A click on the
 * button walks the nodes of the scenario, makes one entry for each other base station, and hands
 * the entries together with the present text to the wizard. An accepted wizard leaves its ticked
 * entries in a list, which is joined into one text and passed to setValue to be shown, marked as
 * modified and reported. The entries are gathered anew on each click, so they follow the scenario
 * as it stands then. The line edit is disabled, which leaves the wizard as the user's way to
 * change the text.
 */
#include "PropertyDialog/Editors/SSDGsmBsInfoPropEditor.h"

#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SBSDialogWizard.h"

#include <QDomElement>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

#include <algorithm>

namespace {

// The catalogue's keys are matched against these three without regard to case, but the interfaces
// are then asked with the spelling given here.
const QString kLac = QStringLiteral("DUMMY-GSM-LAC");
const QString kCellId = QStringLiteral("DUMMY-GSM-CELL-ID");
const QString kChannelRange = QStringLiteral("DUMMY-GSM-CHANNEL-RANGE");

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The catalogue's parameters of the base station's GSM interface that make
// up an entry, with their defaults, in document order.
struct EntryParameter
{
    enum Part { Channel, Lac, CellId } part;
    QString key;
    QString fallback;
};

// Children with other keys are passed over. A key that occurs twice gives two items, and in
// candidates() the later one overwrites the part set by the earlier.
QList<EntryParameter> entryParameters(const QDomElement &group)
{
    QList<EntryParameter> parameters;
    for (QDomElement child = group.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString key = child.attribute(QStringLiteral("key"));
        const QString fallback = child.attribute(QStringLiteral("default"));
        if (sameText(key, kLac))
            parameters.append({EntryParameter::Lac, kLac, fallback});
        else if (sameText(key, kCellId))
            parameters.append({EntryParameter::CellId, kCellId, fallback});
        else if (sameText(key, kChannelRange))
            parameters.append({EntryParameter::Channel, kChannelRange, fallback});
    }
    return parameters;
}

} // namespace

SSDGsmBsInfoPropEditor::SSDGsmBsInfoPropEditor()
{
    m_lineEdit = new QLineEdit;
    m_lineEdit->setEnabled(false);
    m_button = new QPushButton(tr("..."));
    m_button->setToolTip(tr("Open Neighbouring BSinfo Editor"));
    m_button->setFixedWidth(24);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lineEdit);
    layout->addWidget(m_button);
    setLayoutQuietly(layout);
    connect(m_button, &QPushButton::clicked, this, &SSDGsmBsInfoPropEditor::slotGsmBsInfoButtonClicked);
}

SSDGsmBsInfoPropEditor::~SSDGsmBsInfoPropEditor() = default;

// The new text is not compared with the old one, so setting the same text again still marks the
// editor as modified.
void SSDGsmBsInfoPropEditor::setValue(const QString &value)
{
    setCurrentValue(value);
    m_lineEdit->setText(value);
    setModified(true);
    reportToContainer(value);
}

void SSDGsmBsInfoPropEditor::setEditorFocus()
{
    m_button->setFocus(Qt::TabFocusReason);
}

// The scenario of the bound component wins. The application's current one is used when there is no
// variable, no component or no scenario of its own, and the result is null when that is missing
// too.
S3DVisualizerScenario *SSDGsmBsInfoPropEditor::scenario() const
{
    SVariable *bound = variable();
    if (SAbstractComponent *component = bound ? bound->component() : nullptr)
        if (S3DVisualizerScenario *own = component->lookupScenario())
            return own;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// A station with channel range "512-520", area code "1" and cell id "7" becomes "512-1-7". Without
// a scenario the list is empty.
QStringList SSDGsmBsInfoPropEditor::candidates() const
{
    QStringList entries;
    S3DVisualizerScenario *owner = scenario();
    if (!owner)
        return entries;
    SVariable *bound = variable();
    SAbstractComponent *self = bound ? bound->component() : nullptr;
    const QDomNode groupNode = bound ? bound->element().parentNode() : QDomNode();
    const QDomElement group = groupNode.isElement() ? groupNode.toElement() : QDomElement();
    // The group is the same for every device: read its parameters once.
    const QList<EntryParameter> parameters = group.isNull() ? QList<EntryParameter>() : entryParameters(group);
    // Guards against a node that the scenario lists twice, which would otherwise give two equal
    // entries.
    QSet<const SNode3D *> visited;
    QList<SInterface *> interfaces;
    for (SNode3D *node : owner->nodes()) {
        if (!node || visited.contains(node))
            continue;
        visited.insert(node);
        // The type first: most devices are not base stations, and their
        // interfaces need not be gathered.
        QString nodeType;
        if (!node->getVariable(QStringLiteral("GSM-NODE-TYPE"), 0, nodeType)
            || nodeType.compare(QLatin1String("GSM-BS"), Qt::CaseInsensitive) != 0)
            continue;
        interfaces.clear();
        node->collectInterfaces(interfaces);
        // The bound component is one of this node's interfaces, so the node is the station being
        // edited and cannot be its own neighbour.
        if (self && std::find(interfaces.cbegin(), interfaces.cend(), self) != interfaces.cend())
            continue;
        QString channel;
        QString lac;
        QString cellId;
        // Without the parameter group nothing tells which parts to read. The station keeps its
        // place with three empty parts, the same "--" that the join at the end would give.
        if (group.isNull()) {
            entries.append(QStringLiteral("--"));
            continue;
        }
        SInterface *gsmInterface = nullptr;
        QString probe;
        // The first interface that has at least one of the three variables supplies all parts, so
        // an entry never mixes values of two interfaces.
        for (SInterface *interface : std::as_const(interfaces))
            if (interface
                && (interface->getVariable(kLac, 0, probe) || interface->getVariable(kCellId, 0, probe)
                    || interface->getVariable(kChannelRange, 0, probe))) {
                gsmInterface = interface;
                break;
            }
        for (const EntryParameter &parameter : parameters) {
            QString text;
            // The default is chosen for each parameter by itself: an interface that has only the
            // area code still gets the default channel and cell id.
            if (!gsmInterface || !gsmInterface->getVariable(parameter.key, 0, text))
                text = parameter.fallback;
            switch (parameter.part) {
            case EntryParameter::Lac:
                lac = text;
                break;
            case EntryParameter::CellId:
                cellId = text;
                break;
            case EntryParameter::Channel: {
                // Only a text with exactly one dash is cut to its first half: "512-520" gives
                // "512", while "512" and "1-2-3" stay whole.
                const QStringList range = text.split(QLatin1Char('-'), Qt::KeepEmptyParts);
                channel = range.size() == 2 ? range.first() : text;
                break;
            }
            }
        }
        entries.append(channel + QLatin1Char('-') + lac + QLatin1Char('-') + cellId);
    }
    return entries;
}

// The entries "512-1-7" and "514-1-8" give "512-1-7 514-1-8 ", with the blank after the last one
// kept. An empty list gives an empty text.
QString SSDGsmBsInfoPropEditor::valueOf(const QStringList &ticked)
{
    QString value;
    for (const QString &entry : ticked)
        value += entry + QLatin1Char(' ');
    return value;
}

void SSDGsmBsInfoPropEditor::slotGsmBsInfoButtonClicked()
{
    QStringList result;
    SBSDialogWizard dialog(candidates(), &result, m_lineEdit->text(), this);
    // A cancelled wizard leaves the value as it was, while an accepted one with nothing in the
    // result sets the empty text.
    if (dialog.exec() == QDialog::Accepted)
        setValue(valueOf(result));
}

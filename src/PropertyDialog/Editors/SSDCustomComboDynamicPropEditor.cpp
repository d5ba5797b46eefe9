/*
 * Offers choices taken from the scenario, such as interface addresses, element ids or antenna
 * model names, instead of a fixed option list. setVariable fills the box through fillChoices
 * according to the kind of element the parameter belongs to, and setValue then selects among those
 * entries, so it has to come afterwards. A pick is stored and reported in slotComboItemChanged.
 * For the antenna model parameter fillDependents then carries the model's values over to the
 * dependent parameters.
 */
#include "PropertyDialog/Editors/SSDCustomComboDynamicPropEditor.h"

#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Dialog/SSDPropertyDialogWidget.h"
#include "PropertyDialog/Editors/SSDAbstractPropEditorWidgetContainer.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Elements/SApplicationLink.h"
#include "Visualizer/Elements/SBgpNeighbor.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SFaults.h"
#include "Wizards/SAntennaModelHandler.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSet>

namespace {

bool sameText(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Entries in order, with a set beside them for the "only when absent" rule:
// an end device with thousands of interface addresses is listed in one pass.
class ChoiceList
{
public:
    // Adds the text even if it is already listed, but records it, so a later appendIfAbsent of the
    // same text does nothing.
    void append(const QString &text)
    {
        m_texts.append(text);
        m_seen.insert(text);
    }
    void appendIfAbsent(const QString &text)
    {
        if (!m_seen.contains(text))
            append(text);
    }
    const QStringList &texts() const { return m_texts; }

private:
    QStringList m_texts;
    QSet<QString> m_seen;
};

QString addressOf(SInterface *interface)
{
    return interface ? interface->addressText() : QString();
}

void listLink(SLink3D *link, ChoiceList &list)
{
    if (!link)
        return;
    // Both ends get an entry; an end without an interface yields an empty one.
    list.append(addressOf(link->sourceInterface()));
    list.append(addressOf(link->destinationInterface()));
}

// Lists what can stand for one end of an application: loopback addresses where they apply, then
// the element's id, then its interface addresses. The order matters, because setValue falls back
// to the first entry for a value it cannot find. A keyword other than SOURCE or DESTINATION adds
// nothing.
void listApplicationEnd(SApplicationLink *application, const QString &keyword, const QString &value, ChoiceList &list)
{
    const bool source = sameText(keyword, "SOURCE");
    const bool destination = sameText(keyword, "DESTINATION");
    if (!source && !destination)
        return;
    SAbstractComponent *end = source ? application->source() : application->destination();
    if (!end)
        return;
    if (application->isLoopback() && destination) {
        const QString v = value.trimmed();
        if ((v.contains(QLatin1Char('.')) && v != QLatin1String("127.0.0.1"))
            || (v.contains(QLatin1Char(':')) && v != QLatin1String("::1")))
            list.append(v);
        QString protocol;
        end->getVariable(QStringLiteral("NETWORK-PROTOCOL"), 0, protocol);
        if (protocol == QLatin1String("IPv6")) {
            list.append(QStringLiteral("::1"));
        } else if (protocol == QLatin1String("DUAL-IP")) {
            list.append(QStringLiteral("127.0.0.1"));
            list.append(QStringLiteral("::1"));
        } else {
            list.append(QStringLiteral("127.0.0.1"));
        }
    }
    list.append(QString::number(end->id()));
    auto *point = qobject_cast<SAbstractPoint *>(end);
    if (!point)
        return;
    QList<SInterface *> interfaces;
    point->collectInterfaces(interfaces);
    for (SInterface *interface : std::as_const(interfaces)) {
        if (!interface || interface->isUnnumbered())
            continue;
        const QStringList parts = interface->addressText().split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &part : parts)
            list.appendIfAbsent(part.trimmed());
    }
}

} // namespace

SSDCustomComboDynamicPropEditor::SSDCustomComboDynamicPropEditor()
{
    m_combo = new QComboBox;
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_combo);
    layout->addWidget(defaultButton());
    // The choices come from the scenario, so there is no default to go back to.
    defaultButton()->setEnabled(false);
    defaultButton()->hide();
    setLayoutQuietly(layout);
    connect(m_combo, &QComboBox::currentIndexChanged, this,
            [this](int index) { slotComboItemChanged(index < 0 ? QString() : m_combo->itemText(index)); });
}

SSDCustomComboDynamicPropEditor::~SSDCustomComboDynamicPropEditor() = default;

QString SSDCustomComboDynamicPropEditor::placeholderText()
{
    return QStringLiteral("Select a model after specifying models using Antenna Model Editor.");
}

QStringList SSDCustomComboDynamicPropEditor::choices() const
{
    QStringList texts;
    texts.reserve(m_combo->count());
    for (int i = 0; i < m_combo->count(); ++i)
        texts.append(m_combo->itemText(i));
    return texts;
}

// The scenario of the element itself comes first; the application's current one serves only when
// there is no element or it knows none. The result can be null.
S3DVisualizerScenario *SSDCustomComboDynamicPropEditor::scenario() const
{
    SVariable *bound = variable();
    if (SAbstractComponent *component = bound ? bound->component() : nullptr)
        if (S3DVisualizerScenario *own = component->lookupScenario())
            return own;
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

void SSDCustomComboDynamicPropEditor::setVariable(SVariable *variable)
{
    SSDAbstractCustomWidgetPropEditor::setVariable(variable);
    // The base shows the button for a parameter with a default; this editor
    // never offers it.
    defaultButton()->setEnabled(false);
    defaultButton()->hide();
    fillChoices();
}

void SSDCustomComboDynamicPropEditor::fillChoices()
{
    SVariable *bound = variable();
    SAbstractComponent *component = bound ? bound->component() : nullptr;
    if (!component)
        return;
    ChoiceList list;
    if (sameText(bound->attribute(QStringLiteral("dynamicantennamodels")), "true")) {
        // Goes first, so it is the entry setValue falls back to when the stored model is not
        // listed. slotComboItemChanged does not report it.
        list.append(placeholderText());
        if (S3DVisualizerScenario *owner = scenario())
            if (SAntennaModelHandler *handler = owner->antennaModelHandler()) {
                // The file is read only while the handler has no models, so a list already in
                // memory is used as it is.
                if (handler->models().isEmpty())
                    handler->readFile();
                for (SAntennaModel *model : handler->models())
                    if (const QString name = model->modelName(); !name.isEmpty())
                        list.append(name);
            }
    } else {
        // Each kind of element has its own source of choices; a kind not named here leaves the box
        // as it is.
        switch (component->type()) {
        case SComponentKind::Application:
            if (auto *application = qobject_cast<SApplicationLink *>(component))
                listApplicationEnd(application, bound->key(), bound->value(), list);
            break;
        case SComponentKind::Link:
            listLink(qobject_cast<SLink3D *>(component), list);
            break;
        case SComponentKind::BackgroundTraffic:
            if (auto *traffic = qobject_cast<SBackgroundTraffic *>(component))
                listLink(traffic->link(), list);
            break;
        case SComponentKind::BgpNeighbor:
            if (auto *neighbour = qobject_cast<SBgpNeighbor *>(component))
                if (auto *device = qobject_cast<SAbstractPoint *>(neighbour->peerElement())) {
                    QList<SInterface *> interfaces;
                    device->collectInterfaces(interfaces);
                    for (SInterface *interface : std::as_const(interfaces))
                        list.append(addressOf(interface));
                }
            break;
        case SComponentKind::WiredSubnet:
        case SComponentKind::WirelessSubnet:
            if (auto *subnet = qobject_cast<SSubnet3D *>(component))
                for (int id : subnet->members())
                    list.append(QString::number(id));
            break;
        default:
            break;
        }
    }
    if (list.texts().isEmpty())
        return;
    // Adding to an empty box makes its first entry current and so calls slotComboItemChanged. With
    // reporting off this is not taken for a choice, though the handler still stores that first
    // text until setValue brings the real one.
    const bool wasReporting = reportChanges();
    setReportChanges(false);
    m_combo->addItems(list.texts());
    setReportChanges(wasReporting);
}

void SSDCustomComboDynamicPropEditor::setValue(const QString &value)
{
    setReportChanges(false);
    setCurrentValue(value);
    const int found = m_combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_combo->setCurrentIndex(found >= 0 ? found : (m_combo->count() > 0 ? 0 : -1));
    setReportChanges(true);
}

void SSDCustomComboDynamicPropEditor::setEditorFocus()
{
    m_combo->setFocus(Qt::TabFocusReason);
}

void SSDCustomComboDynamicPropEditor::slotComboItemChanged(const QString &text)
{
    // The text is stored for every move of the box, including those by the program; only what
    // follows depends on reporting.
    setCurrentValue(text);
    if (!reportChanges() && !userChange())
        return;
    if (text == placeholderText())
        return;
    reportToContainer(text);
    SVariable *bound = variable();
    const QList<SVariable *> *dependents = bound ? bound->selectionDependents() : nullptr;
    if (!dependents || dependents->isEmpty() || !sameText(bound->key(), "ANTENNA-MODEL"))
        return;
    fillDependents(text);
}

// Gives each dependent parameter the value the named model holds for its key, or else the default
// from the "Antenna" dialog's page, or an empty text when there is neither. The value is reported
// to the container and then shown, if the dependent has an editor. Nothing changes when no loaded
// model has the name, case ignored.
void SSDCustomComboDynamicPropEditor::fillDependents(const QString &modelName)
{
    S3DVisualizerScenario *owner = scenario();
    SAntennaModelHandler *handler = owner ? owner->antennaModelHandler() : nullptr;
    if (!handler || handler->models().isEmpty())
        return;
    SAntennaModel *model = nullptr;
    for (SAntennaModel *candidate : handler->models()) {
        QString name;
        candidate->getVariable(QStringLiteral("ANTENNA-MODEL-NAME"), 0, name);
        if (name.compare(modelName, Qt::CaseInsensitive) == 0) {
            model = candidate;
            break;
        }
    }
    if (!model)
        return;
    SSDPropertyDialog *antennaDialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Antenna"));
    SSDPropertyDialogWidget *antennaPage = antennaDialog ? antennaDialog->page() : nullptr;
    // Copied: showing a value in a dependent's editor may rebuild rows.
    const QList<SVariable *> dependents = *variable()->selectionDependents();
    // Guarded pointers, so a dependent deleted while an earlier one was handled reads as null and
    // is skipped.
    for (const QPointer<SVariable> &dependent : QList<QPointer<SVariable>>(dependents.cbegin(), dependents.cend())) {
        if (!dependent)
            continue;
        const QString key = dependent->key();
        QString value;
        if (!model->getVariable(key, 0, value)) {
            // Whatever a failed lookup left in the text is dropped before the default is looked
            // for. If the page has several parameters of this key, the last one's default counts.
            value.clear();
            if (antennaPage)
                if (const QList<SVariable *> *templates = antennaPage->variablesOfKey(key))
                    for (SVariable *catalogue : *templates)
                        value = catalogue->defaultAttribute();
        }
        // Reported whether or not the dependent has an editor, so a parameter without a row gets
        // its value too.
        if (SSDAbstractPropEditorWidgetContainer *target = container())
            if (SModVariableEntry *entry = SModVariableEntry::create(key, value, dependent->arrayIndex()))
                target->valueChanged(dependent.data(), entry);
        if (SSDAbstractCustomWidgetPropEditor *editor = dependent->editor())
            editor->setValue(value);
    }
}

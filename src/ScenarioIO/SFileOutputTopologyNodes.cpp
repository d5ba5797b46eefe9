// The "Node Configuration" section: device and switch parameters collected
// per element, filed per keyword and written as id-range lines, with the
// node group lines.

#include "ScenarioIO/SFileOutputHandler.h"

#include "PropertyDialog/Catalogue/SDomDocumentHolder.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Scenario/SNodeGroup.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A node's own protocol is worked out from its interfaces when the file is
// read back, but a node-level line sets the protocol of every interface of
// the node there: a node whose interfaces differ (a single-stack link beside
// a dual-stack subnet) would come back with all of them changed.
bool topologyNodesInterfacesDifferInProtocol(SAbstractComponent *component)
{
    // A component that is no SAbstractPoint, and a null one, fails this cast and counts as not
    // differing, so its NETWORK-PROTOCOL line is not held back by this test.
    auto *point = qobject_cast<SAbstractPoint *>(component);
    if (!point)
        return false;
    QList<SInterface *> interfaces;
    point->collectInterfaces(interfaces);
    QString first;
    // The first interface with a usable protocol sets the measure, and the first one that
    // disagrees ends the search. Empty texts and "N/A" are passed over: "IPv4", "N/A", "ipv4" do
    // not differ, whereas "IPv4", "IPv6" do.
    for (SInterface *interface : std::as_const(interfaces)) {
        if (!interface)
            continue;
        const QString protocol = interface->networkProtocolText().trimmed();
        if (protocol.isEmpty() || protocol == QLatin1String("N/A"))
            continue;
        if (first.isEmpty())
            first = protocol;
        else if (protocol.compare(first, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

// Tells whether a value names a file, judged by the type attribute of its catalogue element. Such
// values go through resolveFileValue before they are filed. An element without a type attribute
// counts as not file-valued.
bool topologyNodesIsFileValued(const QDomElement &element)
{
    const QString type = element.attribute(QStringLiteral("type"));
    return type.compare(QLatin1String("File"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("SlotFile"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Link16GatewayFile"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("Icon"), Qt::CaseInsensitive) == 0;
}

// The line keyword of an entry: its keyword, with "[index]" when the index
// is not 0 (or always, when asked).
QString topologyNodesLineKeyword(const SModVariableEntry *entry, bool alwaysIndex)
{
    // With keyword K, index 0 gives "K" and index 3 gives "K[3]"; asked to state the index, 0
    // gives "K[0]". The result is both the key under which rows are filed and the keyword printed
    // on the line, so two indexes of one keyword land in separate row lists.
    if (entry->index == 0 && !alwaysIndex)
        return entry->keyword;
    return QStringLiteral("%1[%2]").arg(entry->keyword).arg(entry->index);
}

// A switch-side interface address as the port map names it.
QString topologyNodesPortAddress(SInterface *interface, const QString &nodeProtocol)
{
    QString address = interface->addressText();
    const QString trimmed = address.trimmed();
    // An address text may hold two parts around a comma, either of which can be blank. A blank
    // first or last part is cut off here, so ", B" gives "B" and "A," gives "A". A lone "," ends
    // up empty, which the caller skips.
    if (trimmed.startsWith(QLatin1Char(','))) {
        address = trimmed.mid(1).trimmed();
    } else if (trimmed.endsWith(QLatin1Char(','))) {
        address = trimmed.left(trimmed.size() - 1).trimmed();
    }
    // Both parts are present: the second is taken for a switch whose protocol is IPv6, the first
    // for any other protocol. "A, B" thus gives "B" under IPv6 and "A" otherwise.
    if (address.contains(QLatin1Char(','))) {
        const QStringList parts = address.split(QLatin1Char(','));
        if (nodeProtocol.compare(QLatin1String("IPv6"), Qt::CaseInsensitive) == 0 && parts.size() >= 2)
            address = parts.at(1).trimmed();
        else
            address = parts.at(0).trimmed();
    }
    return address;
}

// A VLAN set without markup and braces, its members joined by "," (the
// file's set form has no blanks).
QString topologyNodesCleanSet(QString text)
{
    // Markup and braces have to go before the split, or they would stick to the members beside
    // them. "<b>{1, 2}</b> 3" becomes "1, 2 3" and then "1,2,3". A text with nothing but markup
    // and blanks gives an empty string, for which no line is written.
    for (const char *markup : {"<b>", "</b>", "{", "}"})
        text.remove(QLatin1String(markup), Qt::CaseInsensitive);
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts).join(QLatin1Char(','));
}

// Keys a switch line never carries (they belong to the BGP file).
bool topologyNodesIsSwitchExcluded(const QString &keyword)
{
    // Compared exactly and with case, against the bare keyword of the entry and not the line
    // keyword, so a key is left out whatever its index.
    static const char *const keys[] = {"NETWORK",         "DEFAULT-LOCAL-PREFERENCE", "DEFAULT-METRIC",
                                       "BGP-PROBE-IGP-INTERVAL", "NO SYNCHRONIZATION", "NO-ADVERTISEMENT-FROM-IGP"};
    for (const char *key : keys)
        if (keyword == QLatin1String(key))
            return true;
    return false;
}

// The variables of the first port page of the "Switch" description
// ("Ports", then its first subcategory), made for this save.
void topologyNodesPortTemplate(std::vector<std::unique_ptr<SVariable>> &owned, QList<SVariable *> &out)
{
    // Without a holder or a "Switch" document, out stays as it was and the port pass simply has no
    // variables to go through.
    SDomDocumentHolder *holder = SDomDocumentHolder::existingInstance();
    QDomDocument *document = holder ? holder->getComponentDocument(QStringLiteral("Switch")) : nullptr;
    if (!document)
        return;
    // Breadth-first search: elements are taken from the front and their children added at the
    // back, so a "Ports" subcategory nearer the root wins over a deeper one. The search goes on
    // while no nested page has been found.
    QList<QDomElement> pending{document->documentElement()};
    QDomElement portPage;
    while (!pending.isEmpty() && portPage.isNull()) {
        const QDomElement e = pending.takeFirst();
        for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (SDomDocumentHolder::isTag(child, QStringLiteral("subcategory"))
                && child.attribute(QStringLiteral("name")).compare(QLatin1String("Ports"), Qt::CaseInsensitive) == 0) {
                portPage = child.firstChildElement();
                // The elements of "Ports" that are not subcategories are stepped over. If none is
                // a subcategory, portPage ends up null again and the outer loop carries on with
                // what is still pending.
                while (!portPage.isNull() && !SDomDocumentHolder::isTag(portPage, QStringLiteral("subcategory")))
                    portPage = portPage.nextSiblingElement();
                break;
            }
            pending.append(child);
        }
    }
    if (portPage.isNull())
        return;
    for (QDomElement v = portPage.firstChildElement(); !v.isNull(); v = v.nextSiblingElement()) {
        if (!SDomDocumentHolder::isTag(v, QStringLiteral("variable")))
            continue;
        // The variable is owned by the owned vector, while out gets a bare pointer to the same
        // object. Moving the unique_ptr does not move the object, so the pointer stays good, but
        // only as long as the vector lives.
        auto variable = std::make_unique<SVariable>();
        variable->setDescription(v);
        out.append(variable.get());
        owned.push_back(std::move(variable));
    }
}

} // namespace

// ---- collector --------------------------------------------------------------------

void SFileOutputHandler::writeRouterModelParameters(const QList<SVariable *> &variables,
                                                    QList<SModVariableEntry *> &entries,
                                                    QList<SModVariableEntry *> &out, SAbstractComponent *component,
                                                    bool writeDefaults)
{
    // Walks the variables and turns each into entries of out, taking the element's own value
    // first, then the scenario level, then the catalogue default, and calls itself for whatever
    // the value brings along. Entries put into out are allocated here and belong to the caller.
    // With writeDefaults false, values that come from a default are not written at this level.
    if (!component)
        return;
    S3DVisualizerScenario *scenario = m_scenario.data();
    QString routerModel;
    if (!component->getVariable(QStringLiteral("ROUTER-MODEL"), 0, routerModel))
        m_routerModelName.clear();
    QStringList routerModelKeys;
    if (!routerModel.isEmpty())
        readRouterModelKeys(routerModel, routerModelKeys);
    // A set, because the keys are looked up for variables without a value of their own. A key of
    // the router model, unless it is an array, does not fall back to the catalogue default further
    // down.
    const QSet<QString> routerModelKeySet(routerModelKeys.cbegin(), routerModelKeys.cend());
    auto isPlaceholder = [this](const QString &value) {
        for (const QString &placeholder : std::as_const(m_placeholderValues))
            if (value.compare(placeholder, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };

    // The inert rows of one template that follow a row: they share its key,
    // so what leaves the row out leaves them out as well.
    auto inertRunAfter = [this, &variables](qsizetype at) {
        // Returns how many rows after this one can be skipped along with it, and remembers the
        // count under the first row's address, since the same tables are walked again for every
        // node.
        const SVariable *first = variables.at(at);
        const auto cached = m_inertRunLengths.constFind(first);
        if (cached != m_inertRunLengths.constEnd())
            return cached.value();
        const QDomElement description = first->element();
        qsizetype last = at;
        // A key taken from the row's index would differ from row to row.
        if (description.attribute(QStringLiteral("key")) == first->key()) {
            // Rows belong to the run while they are built on the very same description element and
            // are inert themselves. With such rows at positions 10 to 14, a call for 10 stops with
            // last at 14 and returns 4.
            while (last + 1 < variables.size() && variables.at(last + 1)
                   && variables.at(last + 1)->element() == description && isInertTemplate(variables.at(last + 1)))
                ++last;
        }
        m_inertRunLengths.insert(first, last - at);
        return last - at;
    };

    // Walked by position and not by range, because a skipped run moves the position forward inside
    // the loop.
    for (qsizetype at = 0; at < variables.size(); ++at) {
        SVariable *variable = variables.at(at);
        if (!variable)
            continue;
        const QString key = variable->key();
        int index = variable->arrayIndex();
        // A template that can only yield its placeholder default gives
        // nothing for an element without a value of its own: the node pass
        // meets such templates (one per advertised network, thousands on a
        // big scenario) for every node, so their whole run is passed over.
        if (m_nodePassGlobalKeywords && isInertTemplate(variable)
            && !(component->type() == SComponentKind::Switch && key.contains(QLatin1String("SWITCH-PORT")))
            && !m_nodePassGlobalKeywords->contains(key)
            && std::none_of(entries.cbegin(), entries.cend(),
                            [&key](const SModVariableEntry *entry) { return entry && entry->keyword == key; })) {
            // Only the rows after the current one are added, as the loop's own increment steps
            // past the current one: at 10 with a run of 4 becomes 14, and the next round starts at
            // 15.
            at += inertRunAfter(at);
            continue;
        }
        const QDomElement element = variable->element();
        if (!mayWriteToConfig(variable, component, key, index))
            continue;
        // Leaving the line out also leaves out anything that depends on it, since the descent at
        // the end of the loop is not reached.
        if (key == QLatin1String("NETWORK-PROTOCOL") && topologyNodesInterfacesDifferInProtocol(component))
            continue;
        const bool fileValued = topologyNodesIsFileValued(element);
        const bool keyHidden =
            element.attribute(QStringLiteral("keyvisible")).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
        bool optionMark = false;
        bool defaultMark = false;
        QString value;

        // A switch's per-port keys: one entry per port that holds one.
        if (component->type() == SComponentKind::Switch && key.contains(QLatin1String("SWITCH-PORT"))) {
            // Here entries are the switch's own variables, with the port identifier as their
            // index. Each port with a value gets its own entry. After the loop index holds the
            // identifier of the last port, and the general lookup below goes on with it.
            if (auto *sw = qobject_cast<SSwitch3D *>(component)) {
                const QList<SSwitchPort *> ports = sw->ports();
                for (SSwitchPort *port : ports) {
                    if (!port)
                        continue;
                    const int identifier = port->portIdentifier();
                    QString portValue;
                    if (SFileIOHandler::findVariableValue(entries, key, qint16(identifier), portValue)) {
                        if (fileValued)
                            resolveFileValue(key, portValue, element);
                        out.append(new SModVariableEntry(key, portValue, identifier));
                        if (variable->hasOptions())
                            optionMark = true;
                    }
                    index = identifier;
                }
            }
        }

        // A hidden key without options has no line to write. A hidden key with options goes on:
        // its own line is held back further down, but its value still decides which dependents are
        // visited.
        if (element.hasAttribute(QStringLiteral("keyvisible")) && !variable->hasOptions() && keyHidden)
            continue;

        QString own;
        if (SFileIOHandler::findVariableValue(entries, key, qint16(index), own)) {
            value = own;
            // The parameters of a port are filed with the port's identifier as index, so the lines
            // of a switch's ports stay apart: a key of port 3 is written as KEY[3]. The identifier
            // itself gets no line, as it is already that index.
            if (component->type() == SComponentKind::SwitchPort) {
                if (auto *port = qobject_cast<SSwitchPort *>(component))
                    index = port->portIdentifier();
                if (key == QLatin1String("SWITCH-PORT-IDENTIFIER"))
                    continue;
                QString taken;
                SFileIOHandler::takeVariableValue(entries, key, qint16(index), taken);
                // This entry is filed without regard to the scenario level. If the value also
                // passes the test below, a second entry follows; where both carry the same value,
                // writeNodeTable prints them as one row.
                out.append(new SModVariableEntry(key, value, index));
            }
            // A placeholder or an empty "{}" set stands for no value, so neither a line nor the
            // dependents of the variable come out of it.
            if (isPlaceholder(value) || value.trimmed().contains(QLatin1String("{}")))
                continue;
            if (fileValued)
                resolveFileValue(key, value, element);
            // A value equal to the one at the scenario level is left out as redundant, but the
            // descent below still takes place, because a dependent can differ even when its parent
            // does not.
            if (!keyHidden && differsFromScenarioLevel(key, value))
                out.append(new SModVariableEntry(key, value, index));
            // The element made this choice itself, so the dependents are visited with
            // writeDefaults on. If it chose option B, and B has a dependent with default 5 and no
            // value anywhere, that 5 is written as well.
            if (variable->hasOptions())
                optionMark = true;
        } else {
            QString global;
            // A value from the scenario level is used for the descent but not written for the
            // element, since defaultMark stays false. Only a catalogue default sets the mark, and
            // even then it takes writeDefaults to get a line.
            if (scenario && scenario->configGlobal()->getVariable(key, index, global)) {
                value = global;
            } else if (element.attribute(QStringLiteral("type")) == QLatin1String("Array")
                       || !routerModelKeySet.contains(key)) {
                value = variable->attribute(QStringLiteral("default"));
                defaultMark = true;
            }
            // An optional variable the element does not set is treated as switched off, so its
            // dependents are not visited either, even if the scenario level holds a value.
            if (variable->isOptional())
                continue;
            if (isPlaceholder(value) || value.trimmed().contains(QLatin1String("{}")))
                continue;
            if (fileValued)
                resolveFileValue(key, value, element);
            if (writeDefaults && defaultMark && !keyHidden && differsFromScenarioLevel(key, value))
                out.append(new SModVariableEntry(key, value, index));
        }

        // Descent into what the value brings along.
        if (variable->hasOptions()) {
            // Only options whose value matches the current one, regardless of case, are followed.
            // The dependents of the other choices do not apply and must stay out of the file.
            for (const SVariableOption *option : *variable->options()) {
                if (!option || option->value.compare(value, Qt::CaseInsensitive) != 0 || !option->dependents
                    || option->dependents->isEmpty())
                    continue;
                // The list is copied before the recursive call, so the walk does not rest on a
                // list that the option might replace meanwhile. The copy is cheap, as QList shares
                // its data until it is changed.
                const QList<SVariable *> dependents = *option->dependents;
                writeRouterModelParameters(dependents, entries, out, component, writeDefaults || optionMark);
            }
        } else if (element.attribute(QStringLiteral("type")) == QLatin1String("Array")) {
            // The value of an array variable is its element count. The element's own count comes
            // first, else the one found above at the scenario level or in the default. countFound
            // is handed on to tell whether the element stated the count itself.
            QString countText;
            const bool countFound = SFileIOHandler::findVariableValue(entries, key, qint16(index), countText);
            if (!countFound)
                countText = value;
            bool ok = false;
            // A count that is not a number clears ok, and a zero or negative one fails the loop
            // condition at once; in each case no array element is collected.
            const int count = countText.trimmed().toInt(&ok);
            // An element count past the file's index range names no elements.
            for (int i = 0; ok && i < count && i <= SModVariableEntry::MaxIndex; ++i)
                collectComponentParameters(element, entries, out, i, countFound, component, nullptr);
        } else if (const QList<SVariable *> *children = variable->children(); children && !children->isEmpty()) {
            const QList<SVariable *> copy = *children;
            writeRouterModelParameters(copy, entries, out, component, writeDefaults || optionMark);
        }
    }
}

// A template is inert when it has no options, no children, is no array, and its default is one of
// the placeholder values. Without an own or scenario value it can then neither give a line nor
// lead to another variable, which is what allows the caller to skip it.
bool SFileOutputHandler::isInertTemplate(const SVariable *variable)
{
    // Answers are kept under the variable's address, so an answer holds only while that object
    // lives and its options, children and default stay as they were.
    const auto found = m_inertTemplates.constFind(variable);
    if (found != m_inertTemplates.constEnd())
        return found.value();
    bool inert = !variable->hasOptions() && !(variable->children() && !variable->children()->isEmpty())
        && variable->element().attribute(QStringLiteral("type")) != QLatin1String("Array");
    if (inert) {
        const QString fallback = variable->attribute(QStringLiteral("default"));
        inert = std::any_of(m_placeholderValues.cbegin(), m_placeholderValues.cend(),
                            [&fallback](const QString &p) { return fallback.compare(p, Qt::CaseInsensitive) == 0; });
    }
    m_inertTemplates.insert(variable, inert);
    return inert;
}

// ---- duplicate rule ---------------------------------------------------------------

void SFileOutputHandler::removeDuplicateEntries(QList<SModVariableEntry *> &list, SAbstractComponent *element)
{
    using TopologyKey = QPair<QString, int>;
    // Index and keyword together make the key, so K[1] and K[2] are no duplicates of each other.
    // The counts are complete before anything is removed, because the first copy of a repeated key
    // must be recognised too.
    QHash<TopologyKey, int> counts;
    for (const SModVariableEntry *entry : std::as_const(list))
        ++counts[TopologyKey(entry->keyword, entry->index)];
    // Keys with more than one entry, in the order their first entry comes.
    QList<TopologyKey> repeated;
    QSet<TopologyKey> noted;
    for (const SModVariableEntry *entry : std::as_const(list)) {
        const TopologyKey k(entry->keyword, entry->index);
        if (counts.value(k) > 1 && !noted.contains(k)) {
            noted.insert(k);
            repeated.append(k);
        }
    }
    if (repeated.isEmpty())
        return;
    // Every copy of a repeated key is deleted, the first included, and only the values are
    // remembered. The list owns its entries, so any pointer a caller kept to one of these copies
    // is dead afterwards.
    QList<SModVariableEntry *> kept;
    QHash<TopologyKey, QStringList> removedValues;
    kept.reserve(list.size());
    for (SModVariableEntry *entry : std::as_const(list)) {
        const TopologyKey k(entry->keyword, entry->index);
        if (noted.contains(k)) {
            removedValues[k].append(entry->value);
            delete entry;
        } else {
            kept.append(entry);
        }
    }
    // One entry comes back if the element's stored value is among the removed ones; otherwise the
    // key is dropped altogether. With A=1, B=2, A=3 and a stored A of 3, the result is B=2, A=3.
    // Restored entries move to the end of the list, in the order in which their keys first
    // appeared.
    for (const TopologyKey &k : std::as_const(repeated)) {
        QString stored;
        if (element && element->getVariable(k.first, k.second, stored) && removedValues.value(k).contains(stored))
            kept.append(new SModVariableEntry(k.first, stored, k.second));
    }
    list = kept;
}

// ---- node configuration -----------------------------------------------------------

void SFileOutputHandler::collectNodeCategories(const QString &typeKey, SAbstractComponent *element,
                                               QList<SModVariableEntry *> &entries,
                                               QList<SModVariableEntry *> &list, bool skipMacAndRepeats,
                                               bool skipPorts)
{
    // Runs the pages of the property dialog for this element type through
    // writeRouterModelParameters. The dialog serves as the template for all elements of the type;
    // the values come from entries and element, and the results are added to list.
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(typeKey);
    if (!dialog) {
        reportError(QStringLiteral("the parameter catalogue has no element type \"%1\"; the parameters of %2 were "
                                   "not written.")
                        .arg(typeKey, elementLabel(element)));
        return;
    }
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> tables = dialog->tableWidgetList();
    QSet<QString> taken;
    for (const QPointer<SSDCustomTableWidgetPropEditor> &table : tables) {
        // The table is held through a QPointer, which turns null when the widget is destroyed, so
        // it has to be tested before each use.
        if (!table || !table->variables())
            continue;
        const QString name = table->title();
        if (skipMacAndRepeats) {
            if (name.contains(QLatin1String("MAC Layer")))
                continue;
            // A page met again (the same title over the same keywords) is
            // taken once; a different page that only shares a generated
            // title ("General Properties" of the mobility page) is not a
            // repeat, and skipping it would drop every value it holds.
            auto cached = m_tableIdentities.constFind(table.data());
            if (cached == m_tableIdentities.constEnd()) {
                // The identity is the title followed by the key of every variable, one to a line,
                // with an empty line for a null variable. It is built once per table and cached,
                // as going through all keys again for each node would be slow on large tables.
                QString identity = name;
                for (const SVariable *variable : std::as_const(*table->variables()))
                    identity += QLatin1Char('\n') + (variable ? variable->key() : QString());
                cached = m_tableIdentities.insert(table.data(), identity);
            }
            const QString &identity = cached.value();
            if (taken.contains(identity))
                continue;
            taken.insert(identity);
        }
        // Port pages are left to writeNodeConfiguration, which handles them port by port with the
        // port as the element.
        if (skipPorts && name.startsWith(QLatin1String("Port"), Qt::CaseInsensitive))
            continue;
        const QList<SVariable *> variables = *table->variables();
        writeRouterModelParameters(variables, entries, list, element, false);
    }
}

void SFileOutputHandler::writeNodeConfiguration(QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    // The heading is written before the scenario is tested, so a save without a scenario still has
    // the section, with nothing in it.
    writeSectionComment(out, QStringLiteral("Node Configuration"));
    out << '\n';
    if (!scenario)
        return;
    SFileIOHandler *io = SFileIOHandler::instance();
    // Rows are gathered in these two tables first and written at the very end, since id ranges and
    // group lines can be formed only when the values of all nodes are known.
    NodeTable deviceTable;
    NodeTable switchTable;
    // The scenario level does not change during this section.
    QSet<QString> globalKeywords;
    for (const SModVariableEntry *entry : scenario->configGlobal()->variables())
        if (entry)
            globalKeywords.insert(entry->keyword);
    // While this pointer is set, writeRouterModelParameters may skip inert templates. It points to
    // a local set, so the guard below must clear it on every way out, or later calls would read a
    // set that is gone.
    m_nodePassGlobalKeywords = &globalKeywords;
    const auto endNodePass = qScopeGuard([this] { m_nodePassGlobalKeywords = nullptr; });

    // Turns the collected entries of one element into table rows and empties the list, so it must
    // come last for each element.
    auto file = [this](NodeTable &table, QList<SModVariableEntry *> &list, SAbstractComponent *element,
                       bool switchRows) {
        for (SModVariableEntry *entry : std::as_const(list)) {
            if (switchRows && topologyNodesIsSwitchExcluded(entry->keyword))
                continue;
            // Port 0 is an ordinary port for the port map, so its line is written as
            // SWITCH-PORT-MAP[0] and not without an index.
            const bool alwaysIndex = switchRows && entry->keyword == QLatin1String("SWITCH-PORT-MAP");
            const QString lineKeyword = topologyNodesLineKeyword(entry, alwaysIndex);
            // A value that cannot be written as a line is left out of the table; the rest of the
            // element's entries are still filed.
            if (!checkWritableValue(lineKeyword, entry->value, element))
                continue;
            table[lineKeyword].append(NodeTableRow{quint32(element->id()), lineKeyword, entry->value});
        }
        // Frees all entries, including those passed over above. The rows hold their own copies of
        // the keyword and value and do not depend on them.
        qDeleteAll(list);
        list.clear();
    };

    const QList<SNode3D *> nodes = scenario->nodes();
    for (SNode3D *node : nodes) {
        if (!node)
            continue;
        QList<SModVariableEntry *> entries = node->variables();
        QList<SModVariableEntry *> list;
        if (node->type() == SComponentKind::AtmDevice) {
            io->showStatusMessage(QStringLiteral("Saving: \t ATM Device[%1] Information.").arg(quint32(node->id())));
            collectNodeCategories(QStringLiteral("ATM"), node, entries, list, false, false);
            list.append(new SModVariableEntry(QStringLiteral("ATM-NODE"), QStringLiteral("YES"), 0));
        } else {
            io->showStatusMessage(QStringLiteral("Saving: \t Device[%1] Information.").arg(quint32(node->id())));
            // Devices skip the MAC Layer pages and pages met a second time, while ATM devices and
            // switches take those pages as they come.
            collectNodeCategories(QStringLiteral("Device"), node, entries, list, true, false);
        }
        removeDuplicateEntries(list, node);
        file(deviceTable, list, node, false);
        advanceProgress();
    }

    QList<SVariable *> portVariables;
    // Owns the variables made from the catalogue when the dialog has no port pages. It is declared
    // outside the loop because portVariables points into it for all switches that follow.
    std::vector<std::unique_ptr<SVariable>> ownedPortVariables;
    bool portVariablesRead = false;
    const QList<SSwitch3D *> switches = scenario->switches();
    for (SSwitch3D *sw : switches) {
        if (!sw)
            continue;
        io->showStatusMessage(QStringLiteral("Saving: \t Switch Device[%1] Information.").arg(quint32(sw->id())));
        QList<SModVariableEntry *> entries = sw->variables();
        QList<SModVariableEntry *> list;
        collectNodeCategories(QStringLiteral("Switch"), sw, entries, list, false, true);
        removeDuplicateEntries(list, sw);
        // Added after the duplicate rule has run, so that the rule cannot remove the line that
        // marks the element as a switch.
        list.append(new SModVariableEntry(QStringLiteral("SWITCH"), QStringLiteral("YES"), 0));

        // The port variables are the same for every switch, so they are fetched once. The flag,
        // and not an empty list, records this, so a catalogue without port variables is not
        // searched again for each switch.
        if (!portVariablesRead) {
            portVariablesRead = true;
            if (SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(QStringLiteral("Switch")))
                dialog->switchPortVariables(portVariables);
            // A template dialog that was never bound to a switch holds no
            // port pages: the port template of the catalogue stands in.
            if (portVariables.isEmpty())
                topologyNodesPortTemplate(ownedPortVariables, portVariables);
        }
        const QList<SSwitchPort *> ports = sw->ports();
        for (SSwitchPort *port : ports) {
            if (!port)
                continue;
            const int identifier = port->portIdentifier();
            if (SLink3D *link = port->link()) {
                // Finds the interface on this switch's side of the link. Type is compared as well
                // as id, so that a device with the same id is not mistaken for the switch. A link
                // that starts and ends at this switch gives both sides, hence a list.
                QList<SInterface *> sides;
                if (link->source() && link->source()->id() == sw->id()
                    && link->source()->type() == SComponentKind::Switch && link->sourceInterface())
                    sides.append(link->sourceInterface());
                if (link->destination() && link->destination()->id() == sw->id()
                    && link->destination()->type() == SComponentKind::Switch && link->destinationInterface())
                    sides.append(link->destinationInterface());
                for (SInterface *side : std::as_const(sides)) {
                    const QString address = topologyNodesPortAddress(side, sw->networkProtocol());
                    if (address.isEmpty() || address == QLatin1String("N/A"))
                        continue;
                    // These entries join the list after removeDuplicateEntries, so two sides of
                    // one port with different addresses both keep their line, under the same port
                    // index.
                    list.append(new SModVariableEntry(QStringLiteral("SWITCH-PORT-MAP"), address, identifier));
                }
            }
            QList<SModVariableEntry *> portEntries = port->variables();
            // The port is passed as the element here, so the entries get the port's identifier as
            // index, yet they go into the switch's list and are filed under the switch's id.
            writeRouterModelParameters(portVariables, portEntries, list, port, false);
        }

        QString vlanAware;
        // The answer is looked up in the collected list, so the VLAN sets follow what is about to
        // be written for this switch. The text is compared without blanks and regardless of case.
        if (SFileIOHandler::findVariableValue(list, QStringLiteral("SWITCH-VLAN-AWARE"), 0, vlanAware)
            && vlanAware.trimmed().compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) {
            const SSwitch3D::VlanTable vlans = sw->vlanInfo();
            // The VLAN's key in the table becomes the index of the line. Members "1, 2" of VLAN 5
            // give SWITCH-VLAN-MEMBER-SET[5] {1,2}; an empty set gives no line.
            for (auto it = vlans.cbegin(); it != vlans.cend(); ++it) {
                if (!it.value())
                    continue;
                const QString members = topologyNodesCleanSet(it.value()->memberSet());
                const QString untagged = topologyNodesCleanSet(it.value()->untaggedMemberSet());
                if (!members.isEmpty())
                    list.append(new SModVariableEntry(QStringLiteral("SWITCH-VLAN-MEMBER-SET"),
                                                      QStringLiteral("{%1}").arg(members), it.key()));
                if (!untagged.isEmpty())
                    list.append(new SModVariableEntry(QStringLiteral("SWITCH-VLAN-UNTAGGED-MEMBER-SET"),
                                                      QStringLiteral("{%1}").arg(untagged), it.key()));
            }
        }
        file(switchTable, list, sw, true);
        advanceProgress();
    }

    // The groups must come before the device table: writeGroups takes out the rows that a group
    // line already covers, and those would otherwise be repeated per node.
    writeGroups(out, deviceTable);
    writeNodeTable(out, deviceTable, true);
    writeNodeTable(out, switchTable, false);
}

// ---- node groups ------------------------------------------------------------------

bool SFileOutputHandler::isGroupPlacementKey(const QString &key)
{
    // A group's seed and grid unit are the group's alone: never a member's.
    if (key.compare(QLatin1String("GROUP-SEED"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1String("GROUP-GRID-UNIT"), Qt::CaseInsensitive) == 0)
        return false;
    return SGroupData::positionGroupKeys().contains(key, Qt::CaseInsensitive);
}

// Writes the names and members of the groups, then looks for placement keys that all members of a
// group share, writes those once for the group and takes the rows out of deviceTable. Whatever no
// group can state stays in the table for writeNodeTable.
void SFileOutputHandler::writeGroups(QTextStream &out, NodeTable &deviceTable)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    const SNodeGroupList &groups = scenario->nodeGroups();
    // Stays -1 when there are no groups, which suppresses the count line at the end. The 64-bit
    // type keeps highest + 1 from overflowing at the largest group id.
    qint64 highest = -1;
    QList<QSet<int>> memberSets;
    memberSets.reserve(groups.size());
    for (const SNodeGroup *group : groups) {
        // A null group adds an empty set, so that memberSets and groups keep the same positions
        // and can be read with one index below.
        memberSets.append(group ? group->members() : QSet<int>());
        if (!group)
            continue;
        // Only the name line depends on this check. A group with an unwritable name still gets its
        // member line.
        if (checkWritableValue(QStringLiteral("GUI-GROUP-NAME[%1]").arg(group->id()), group->name(), nullptr))
            out << "GUI-GROUP-NAME[" << group->id() << "] " << group->name() << '\n';
        out << "GUI-GROUP-MEMBERS[" << group->id() << "] {" << group->memberListText() << "}\n";
        highest = std::max<qint64>(highest, group->id());
    }

    const int positionGroups = scenario->mobilityGroupCount();
    const int coordinateSystem = scenario->configGlobal()->settings()->coordinateSystem;
    auto belongsToSystem = [coordinateSystem](const QString &key) {
        const bool cartesianCorner =
            key.compare(QLatin1String("GROUP-TERRAIN-CONSTRAINT-LOWER-LEFT-CORNER"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("GROUP-TERRAIN-CONSTRAINT-UPPER-RIGHT-CORNER"), Qt::CaseInsensitive) == 0;
        const bool geographicCorner =
            key.compare(QLatin1String("GROUP-TERRAIN-CONSTRAINT-SOUTH-WEST-CORNER"), Qt::CaseInsensitive) == 0
            || key.compare(QLatin1String("GROUP-TERRAIN-CONSTRAINT-NORTH-EAST-CORNER"), Qt::CaseInsensitive) == 0;
        // Coordinate system 0 takes the lower-left and upper-right corners, any other the
        // south-west and north-east ones. Keys that are no corner at all pass in both cases.
        return coordinateSystem == 0 ? !geographicCorner : !cartesianCorner;
    };

    // The keys are copied up front, because entries are removed from the table during the loop.
    const QStringList keys = deviceTable.keys();
    for (const QString &key : keys) {
        if (!isGroupPlacementKey(key))
            continue;
        QList<NodeTableRow> &rows = deviceTable[key];
        if (!belongsToSystem(key)) {
            // Corners of the other coordinate system mean nothing here.
            deviceTable.remove(key);
            // The reference rows pointed into the entry just removed, so it must not be touched
            // again in this round.
            continue;
        }
        // One flag per row, set once a group accounts for it. Flagged rows stay in place until all
        // groups are done, so a node that is in two groups still counts towards the second.
        QList<bool> stated(rows.size(), false);
        for (qsizetype g = 0; g < groups.size(); ++g) {
            const SNodeGroup *group = groups.at(g);
            if (!group)
                continue;
            const QSet<int> &members = memberSets.at(g);
            QList<qsizetype> matching;
            for (qsizetype r = 0; r < rows.size(); ++r)
                if (members.contains(int(rows.at(r).id)))
                    matching.append(r);
            if (matching.isEmpty())
                continue;
            // A position group at this index states its own keys; its members'
            // copies would only contradict them.
            if (group->id() >= 0 && group->id() < positionGroups) {
                // No line is written for the key here, but the rows are marked as stated and so do
                // not show up per node either.
                for (qsizetype r : std::as_const(matching))
                    stated[r] = true;
                continue;
            }
            QSet<quint32> covered;
            bool same = true;
            for (qsizetype r : std::as_const(matching)) {
                covered.insert(rows.at(r).id);
                if (rows.at(r).value != rows.at(matching.first()).value)
                    same = false;
            }
            // A group line speaks for all members, so each must have a row and all values must
            // agree. The ids are counted through a set because one node can have several rows.
            // With members 1, 2, 3 and rows for 1 and 2 only, covered has 2 ids against 3 members
            // and the rows stay per node.
            if (!same || covered.size() != members.size()) {
                reportWarning(QStringLiteral("%1 is not the same for every member of node group %2 (%3); it is "
                                             "written per node.")
                                  .arg(key, QString::number(group->id()), group->name()));
                continue;
            }
            const NodeTableRow &last = rows.at(matching.last());
            // The placement line is preceded by the line that declares the group and its members,
            // under the same id.
            if (last.keyword == QLatin1String("GROUP-NODE-PLACEMENT"))
                out << "MOBILITY-GROUP[" << group->id() << "] {" << group->memberListText() << "}\n";
            bool ok = false;
            const QString converted = formatValueWithUnit(last.value, &ok);
            // If the unit conversion does not succeed, the value is written as it was filed.
            out << last.keyword << '[' << group->id() << "] " << (ok ? converted : last.value) << '\n';
            for (qsizetype r : std::as_const(matching))
                stated[r] = true;
        }
        // A row can be left over although its node is in a group, when the values in the group
        // differed; that was reported above. Only rows whose node is in no group at all go into
        // loose for the warning below.
        QList<NodeTableRow> left;
        QList<quint32> loose;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            if (stated.at(r))
                continue;
            left.append(rows.at(r));
            bool inGroup = false;
            for (const QSet<int> &members : std::as_const(memberSets))
                if (members.contains(int(rows.at(r).id)))
                    inGroup = true;
            if (!inGroup)
                loose.append(rows.at(r).id);
        }
        if (!loose.isEmpty())
            reportWarning(QStringLiteral("%1 is set on nodes %2, which are in no node group; it is written per node.")
                              .arg(key, formatIdRanges(loose)));
        // A key without rows is removed, and one with some left keeps just those, in their filing
        // order.
        if (left.isEmpty())
            deviceTable.remove(key);
        else
            rows = left;
    }
    // The scenario level already states the position groups' count; a second,
    // smaller count would hide groups from the reader.
    if (highest >= 0 && highest + 1 > scenario->mobilityGroupCount())
        out << "NUM-MOBILITY-GROUPS " << (highest + 1) << '\n';
}

// ---- tables -----------------------------------------------------------------------

void SFileOutputHandler::writeNodeTable(QTextStream &out, const NodeTable &table, bool deviceTable)
{
    // Each keyword goes through four steps: order the rows by id, drop identical ones, join
    // neighbouring ids with equal values, and write one line per range. The table itself is left
    // unchanged.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString &keyword = it.key();
        if (deviceTable
            && (keyword == QLatin1String("UNNUMBERED") || keyword == QLatin1String("IP-SUBNET-MASK")))
            continue;
        // Identical rows once, then by id, keeping filing order for equal
        // ids. Rows are put in order through their positions alone (the id
        // above the filing position in one number); rows come mostly filed
        // in id order already, so most tables are not sorted at all.
        const QList<NodeTableRow> &filed = it.value();
        std::vector<quint64> order;
        order.reserve(size_t(filed.size()));
        bool inOrder = true;
        for (qsizetype r = 0; r < filed.size(); ++r) {
            // Id 3 at filing position 2 becomes 3 * 2^32 + 2. Comparing these numbers compares ids
            // first and positions second, so a plain sort keeps rows of one id in filing order.
            // The position must fit into the lower 32 bits.
            order.push_back((quint64(filed.at(r).id) << 32) | quint64(r));
            inOrder = inOrder && (r == 0 || filed.at(r - 1).id <= filed.at(r).id);
        }
        if (!inOrder)
            std::sort(order.begin(), order.end());
        QList<const NodeTableRow *> rows;
        rows.reserve(filed.size());
        // Only rows of the same id can be identical: a few are compared
        // directly, a long run of one id through a set.
        qsizetype sameIdFrom = 0;
        QSet<QString> sameIdValues;
        for (const quint64 key : order) {
            // The lower half of the number gives back the filing position. The pointer leads into
            // filed, which does not change while rows is in use.
            const NodeTableRow *row = &filed.at(qsizetype(key & 0xffffffffu));
            // A new id begins: the rows to compare with start at the current end of the list, and
            // the values of the previous id no longer count.
            if (!rows.isEmpty() && rows.last()->id != row->id) {
                sameIdFrom = rows.size();
                sameIdValues.clear();
            }
            bool repeated = false;
            if (rows.size() - sameIdFrom <= 16) {
                for (qsizetype k = sameIdFrom; k < rows.size() && !repeated; ++k)
                    repeated = rows.at(k)->value == row->value;
            } else {
                // The set is filled when the id already has 17 different values, and from then on
                // each new value is added as it is accepted. It is empty at that point because it
                // was cleared when the id began.
                if (sameIdValues.isEmpty())
                    for (qsizetype k = sameIdFrom; k < rows.size(); ++k)
                        sameIdValues.insert(rows.at(k)->value);
                repeated = sameIdValues.contains(row->value);
                if (!repeated)
                    sameIdValues.insert(row->value);
            }
            if (!repeated)
                rows.append(row);
        }
        qsizetype i = 0;
        while (i < rows.size()) {
            qsizetype j = i;
            // Extends the range while ids rise by exactly one and values are equal. The sum is
            // done in 64 bits, so the largest 32-bit id does not wrap round to 0 and join with it.
            // A second row for the same id ends the range as well, since the step is then 0.
            while (j + 1 < rows.size() && quint64(rows.at(j + 1)->id) == quint64(rows.at(j)->id) + 1
                   && rows.at(j + 1)->value == rows.at(j)->value)
                ++j;
            bool ok = false;
            const QString converted = formatValueWithUnit(rows.at(j)->value, &ok);
            QString qualifier = QLatin1Char('[') + QString::number(rows.at(i)->id);
            // Equal values on ids 1, 2, 3, 5 and 6 give "[1 thru 3]" and "[5 6]"; a single id 9
            // gives "[9]".
            if (j - i == 1)
                qualifier += QLatin1Char(' ') + QString::number(rows.at(j)->id);
            else if (j - i > 1)
                qualifier += QStringLiteral(" thru ") + QString::number(rows.at(j)->id);
            qualifier += QStringLiteral("] ");
            // Short qualifiers are filled up to 16 characters so that the keywords line up. A
            // longer one is kept whole and still ends in the blank added above.
            while (qualifier.size() < 16)
                qualifier += QLatin1Char(' ');
            out << qualifier << keyword << ' ' << (ok ? converted : rows.at(j)->value) << '\n';
            // The next range starts after the last row covered, so each row ends up in exactly one
            // line.
            i = j + 1;
        }
    }
}

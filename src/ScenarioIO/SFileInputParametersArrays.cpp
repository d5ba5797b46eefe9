/*
 * Moves array parameters from the loaded configuration lines onto the scenario's components, works
 * out how many elements an array has, and turns channel masks into channel name lists. For one
 * array element, parseXMLArrayVariableForComponents walks the catalogue XML, looks each member up
 * by component type, lets the matching apply method choose where to store it, and then follows the
 * option that the resulting value selects. The index scans and the mask look-ups read the line
 * store in m_nodeInput directly, while stored results go to the components of m_scenario or to its
 * global configuration. The order matters in processPropagationChannels: channel names are
 * completed and validated before masks are converted into names.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ConfigFileParser/SFileIOException.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"

#include <QDomElement>
#include <QDomNode>

#include <cstring>

namespace {

// The comparison is exact and case-sensitive, so a type name or protocol must match the list
// letter for letter. Tag and option comparisons elsewhere ignore case.
bool paramArrayIsOneOf(const QString &text, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (text == QLatin1String(name))
            return true;
    return false;
}

// Checks isElement first, so text and comment nodes between the catalogue's elements never match a
// tag.
bool paramArrayIsTag(const QDomNode &node, const char *tag)
{
    return node.isElement() && node.toElement().tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

// The member's catalogue default for element index.
QString paramArrayDefault(const QDomNode &member, int index)
{
    // A member without the attribute, or a node that is not an element, gives an empty string
    // here, which paramArrayStore would refuse to store.
    QString text = member.toElement().attribute(QStringLiteral("default"));
    // Gives each element its own default where the catalogue uses the placeholder:
    // "channel[array_index]" at index 2 becomes "channel2". A default without the placeholder is
    // the same for every index.
    text.replace(QLatin1String("[array_index]"), QString::number(index));
    return text;
}

// Common gate for the apply methods' writes. A null holder, an empty value or an index that cannot
// be stored is dropped silently, so callers may pass a missing global configuration without
// checking it first.
void paramArrayStore(SModVariables *element, const QString &keyword, const QString &value, int index)
{
    if (!element || value.isEmpty() || !SModVariableEntry::isStorableIndex(index))
        return;
    // The holder takes over the new entry; nothing here keeps a pointer to it or deletes it.
    element->setVariable(new SModVariableEntry(keyword, value, index));
}

// Tells the built-in antenna models from other text in ANTENNA-MODEL. Surrounding blanks are
// ignored but case is not, so "omnidirectional" counts as not built in.
bool paramArrayBuiltInAntenna(const QString &value)
{
    return paramArrayIsOneOf(value.trimmed(), {"OMNIDIRECTIONAL", "SWITCHED-BEAM", "STEERABLE", "PATTERNED"});
}

} // namespace

// ---------------------------------------------------------------------------
// array elements

bool SFileInputHandler::isMacLayerNode(const QDomNode &element)
{
    // Starts at the element itself and climbs to the document, so an array at any depth under the
    // "Mac Layer" subcategory is recognised. The loop also ends on a null node, which makes a
    // detached or null element return false.
    for (QDomNode node = element; !node.isNull() && !node.isDocument(); node = node.parentNode()) {
        const QDomElement e = node.toElement();
        if (!e.isNull() && e.tagName().compare(QLatin1String("subcategory"), Qt::CaseInsensitive) == 0
            && e.attribute(QStringLiteral("name")).compare(QLatin1String("Mac Layer"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Handles one member for one array index and calls itself for nested members. The arrayElement
// argument stays the same through the recursion because the apply methods check the array's key,
// not the member's, to decide at which levels storing is allowed.
void SFileInputHandler::parseXMLArrayVariableForComponents(const QDomNode &node, SAbstractComponent *element,
                                                           int index, const QDomNode &arrayElement)
{
    const QDomElement n = node.toElement();
    // Nested calls pass each child of an option unfiltered, so text and comment nodes arrive here
    // and are dropped.
    if (n.isNull())
        return;
    const QString arrayKey = arrayElement.toElement().attribute(QStringLiteral("key"));
    const bool macLayer = isMacLayerNode(arrayElement);
    // An array node has no value of its own to look up at this index. Its variable children are
    // handled instead, and the return keeps its key from being treated as a plain parameter.
    if (n.attribute(QStringLiteral("type")) == QLatin1String("Array")) {
        for (QDomNode child = n.firstChild(); !child.isNull(); child = child.nextSibling())
            if (paramArrayIsTag(child, "variable"))
                parseXMLArrayVariableForComponents(child, element, index, arrayElement);
        return;
    }
    const QString key = n.attribute(QStringLiteral("key"));
    // Stays empty unless one of the branches below fills it. The option loop at the end depends on
    // it, so the look-up and the apply call must both come first.
    QString value;
    int level = LevelNone;
    const QString typeName = element ? element->typeName() : QString();
    if (!key.isEmpty() && element) {
        if (typeName == QLatin1String("Interface")) {
            auto *interface = qobject_cast<SInterface *>(element);
            // Both pointers start null and are handed to the look-up by reference. The apply
            // method then uses them to see whether the interface's network or node already holds
            // the value.
            SAbstractComponent *network = nullptr;
            SAbstractPoint *owner = nullptr;
            retriveParameterForInterfaceLevel(interface, network, owner, key, index, value, nullptr, false, level, true);
            applyParameterForInterfaceLevelTraversalForArray(level, key, index, value, interface, network, owner, n);
        } else if (paramArrayIsOneOf(typeName, {"Default Device", "ATM Device", "Switch"})) {
            retriveParameterForDeviceLevel(element, key, index, value, nullptr, level, true);
            applyParameterForDeviceLevelTraversalForArray(level, key, index, value, element, n, macLayer, arrayElement,
                                                          arrayKey);
        } else if (paramArrayIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Link", "ATM Link",
                                                "Default Wireless Subnet", "Satellite"})) {
            // ATM links keep their members like links do.
            retriveParameterForNetworkLevel(element, key, index, value, nullptr, level, true);
            applyParameterForNetworkLevelTraversalForArray(level, key, index, value, element, n, arrayElement,
                                                           arrayKey);
        } else if (typeName == QLatin1String("ScenarioLevel")) {
            // Channel names past the first need their own index.
            const bool fallback = !(key == QLatin1String("PROPAGATION-CHANNEL-NAME") && index != 0);
            retriveParameterForGlobalLevel(key, index, value, nullptr, level, fallback);
            applyParameterForGlobalLevelTraversalForArray(level, key, index, value, n, arrayElement, arrayKey);
        }
    }
    for (QDomNode child = n.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (paramArrayIsTag(child, "option")) {
            // Only the branch of the chosen option is entered. When no level supplied a value, the
            // apply method has put the catalogue default in value, so the default option's members
            // are still visited.
            if (child.toElement().attribute(QStringLiteral("value")).compare(value, Qt::CaseInsensitive) != 0)
                continue;
            for (QDomNode inner = child.firstChild(); !inner.isNull(); inner = inner.nextSibling())
                parseXMLArrayVariableForComponents(inner, element, index, arrayElement);
        } else if (paramArrayIsTag(child, "variable")) {
            parseXMLArrayVariableForComponents(child, element, index, arrayElement);
        }
    }
}

// Decides whether the interface needs its own copy of a value that was found at the given level.
// The result is false only when the default was used; parseXMLArrayVariableForComponents ignores
// it and carries on with value, which is why value is passed by reference.
bool SFileInputHandler::applyParameterForInterfaceLevelTraversalForArray(int level, const QString &keyword,
                                                                         int index, QString &value,
                                                                         SInterface *interface,
                                                                         SAbstractComponent *network,
                                                                         SAbstractPoint *node, const QDomNode &member)
{
    SConfigGlobal *global = m_scenario ? m_scenario->configGlobal() : nullptr;
    switch (level) {
    // The wider holders are asked first: global, then node, then network. The interface gets a
    // copy only when none of them has the keyword at this index. A null node or network ends the
    // case without storing, whereas a null global configuration is merely passed over.
    case LevelUnqualified:
        if (global && global->getVariable(keyword, index, value))
            return true;
        if (!node || node->getVariable(keyword, index, value))
            return true;
        if (!network || network->getVariable(keyword, index, value))
            return true;
        paramArrayStore(interface, keyword, value, index);
        return true;
    // A value given for the node is expected on the node, so the interface stores it only if the
    // node exists and lacks it.
    case LevelNodeId:
        if (!node || node->getVariable(keyword, index, value))
            return true;
        paramArrayStore(interface, keyword, value, index);
        return true;
    // Same rule as for the node, with the network as the holder that makes a copy on the interface
    // unnecessary.
    case LevelNetwork:
        if (!network || network->getVariable(keyword, index, value))
            return true;
        paramArrayStore(interface, keyword, value, index);
        return true;
    case LevelInterface: {
        // A separate string receives the network's value so that the interface's own value is not
        // overwritten before the comparison. If the network holds "A" and the interface line says
        // "A", nothing is stored; if it says "B", the interface keeps "B" as its own setting.
        QString held;
        if (network && network->getVariable(keyword, index, held) && held == value)
            return true;
        paramArrayStore(interface, keyword, value, index);
        return true;
    }
    // Counts as handled, so value stays as the look-up left it, but no entry is created on the
    // interface.
    case LevelRouterModel:
        return true;
    default:
        // Nothing is stored for a default. It is only passed back so that the caller can follow
        // the matching option.
        value = paramArrayDefault(member, index);
        return false;
    }
}

// Unlike the interface variant, this one does not ask other holders whether they have the value.
// It checks the catalogue for the levels at which the array exists and stores at those.
bool SFileInputHandler::applyParameterForDeviceLevelTraversalForArray(int level, const QString &keyword, int index,
                                                                      QString &value, SAbstractComponent *device,
                                                                      const QDomNode &member, bool macLayer,
                                                                      const QDomNode &arrayElement,
                                                                      const QString &arrayKey)
{
    SConfigGlobal *global = m_scenario ? m_scenario->configGlobal() : nullptr;
    switch (level) {
    case LevelUnqualified:
        // These two checks are independent, so an array that exists at both levels can be stored
        // on the global configuration and on the device in one call.
        if (parameterExistsAtThisLevel(QStringLiteral("ScenarioLevel"), arrayKey, arrayElement))
            paramArrayStore(global, keyword, value, index);
        // The value here comes from an unqualified line, so the device gets a copy only when it
        // differs from the default for this index. With default "channel[array_index]" and index
        // 1, the value "channel1" is skipped and "alpha" is stored. Arrays of the Mac Layer are
        // not stored on the device.
        if (device && !macLayer && parameterExistsAtThisLevel(device->propertyType(), arrayKey, arrayElement)
            && value != paramArrayDefault(member, index))
            paramArrayStore(device, keyword, value, index);
        return true;
    case LevelNodeId:
        // A line that names the node is stored even when it equals the default, because it was set
        // for this node explicitly. The Mac Layer exclusion still applies.
        if (device && !macLayer && parameterExistsAtThisLevel(device->propertyType(), arrayKey, arrayElement))
            paramArrayStore(device, keyword, value, index);
        return true;
    case LevelRouterModel:
        return true;
    default:
        value = paramArrayDefault(member, index);
        return false;
    }
}

// Network counterpart of the device method. It differs in that an unqualified value goes to one
// holder at most, and in that there is no Mac Layer exclusion.
bool SFileInputHandler::applyParameterForNetworkLevelTraversalForArray(int level, const QString &keyword, int index,
                                                                       QString &value, SAbstractComponent *element,
                                                                       const QDomNode &member,
                                                                       const QDomNode &arrayElement,
                                                                       const QString &arrayKey)
{
    switch (level) {
    case LevelUnqualified:
        // Returning here keeps an array that exists at scenario level from also being copied to
        // the network element.
        if (parameterExistsAtThisLevel(QStringLiteral("ScenarioLevel"), arrayKey, arrayElement)) {
            paramArrayStore(m_scenario ? m_scenario->configGlobal() : nullptr, keyword, value, index);
            return true;
        }
        // Reached only for arrays that do not exist at scenario level. The member must in addition
        // belong to this level alone and differ from its default before the element gets a copy.
        if (element && parameterExistsAtThisLevel(element->propertyType(), arrayKey, arrayElement)
            && parameterExistsAtThisAndOnlyAtThisLevel(keyword, member) && value != paramArrayDefault(member, index))
            paramArrayStore(element, keyword, value, index);
        return true;
    case LevelNetwork:
        if (element && parameterExistsAtThisLevel(element->propertyType(), arrayKey, arrayElement))
            paramArrayStore(element, keyword, value, index);
        return true;
    // These levels count as handled and leave value untouched, but nothing is stored on a network
    // element for them.
    case LevelNodeId:
    case LevelInterface:
    case LevelRouterModel:
        return true;
    default:
        value = paramArrayDefault(member, index);
        return false;
    }
}

// At scenario level only an unqualified value can apply. Any other level, including LevelNone, is
// answered with the catalogue default and false.
bool SFileInputHandler::applyParameterForGlobalLevelTraversalForArray(int level, const QString &keyword, int index,
                                                                      QString &value, const QDomNode &member,
                                                                      const QDomNode &arrayElement,
                                                                      const QString &arrayKey)
{
    if (level == LevelUnqualified) {
        if (parameterExistsAtThisLevel(QStringLiteral("ScenarioLevel"), arrayKey, arrayElement))
            paramArrayStore(m_scenario ? m_scenario->configGlobal() : nullptr, keyword, value, index);
        return true;
    }
    value = paramArrayDefault(member, index);
    return false;
}

// ---------------------------------------------------------------------------
// option best match and dummy keys

QString SFileInputHandler::retriveBestMatchFromDummyChildOptions(bool &found, const QList<SVariableOption *> *options,
                                                                 SComponentKind type, SAbstractComponent *element,
                                                                 bool macLayer,
                                                                 QDomNode &bestElement, int &bestLevel,
                                                                 QString &bestValue)
{
    // The results travel through found, bestElement, bestLevel and bestValue; the returned string
    // is empty on every path. Callers must initialise these before the first call, since the
    // recursion keeps improving the same variables.
    if (!options || !element)
        return {};
    const QString typeName = element->typeName();
    const bool interfaceKind = typeName == QLatin1String("Interface");
    const bool networkKind =
        paramArrayIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Link", "Default Wireless Subnet"});
    // Options are tried whether or not they are selected, because the aim is to find out which
    // branch the configuration has values for.
    for (const SVariableOption *option : *options) {
        if (!option || !option->dependents)
            continue;
        // Taking a const copy is cheap, as Qt shares the list data, and it keeps the iteration
        // independent of the list the option points to.
        const QList<SVariable *> nested = *option->dependents;
        for (SVariable *variable : nested) {
            if (!variable)
                continue;
            const QString key = variable->key();
            QString value;
            int level = LevelNone;
            bool here = false;
            if (interfaceKind) {
                SAbstractComponent *network = nullptr;
                SAbstractPoint *node = nullptr;
                here = retriveParameterForInterfaceLevel(qobject_cast<SInterface *>(element), network, node, key, -1,
                                                         value, variable, false, level, false);
            } else if (paramArrayIsOneOf(typeName, {"Default Device", "ATM Device", "Satellite"})) {
                here = retriveParameterForDeviceLevel(element, key, -1, value, variable, level, false);
            } else if (networkKind) {
                here = retriveParameterForNetworkLevel(element, key, -1, value, variable, level, false);
            } else if (typeName == QLatin1String("ScenarioLevel")) {
                here = retriveParameterForGlobalLevel(key, -1, value, variable, level, false);
            }
            // An array variable may have no line under its own key while its members do, so the
            // members are tried before the variable is given up.
            if (!here && variable->attribute(QStringLiteral("type")) == QLatin1String("Array"))
                here = isArrayParameterPresent(variable, value, level, element);
            if (here) {
                // Finding a line is not enough. A variable with options counts only if the value
                // is among them, which keeps one key used in several branches from selecting the
                // wrong branch. A free-text ANTENNA-MODEL on an interface or network is left out
                // when it names a built-in model.
                bool counts = true;
                if (variable->hasOptions())
                    counts = isValueAvaiableInOptions(variable->options(), value);
                else if ((interfaceKind || networkKind) && key.trimmed() == QLatin1String("ANTENNA-MODEL")
                         && paramArrayBuiltInAntenna(value))
                    counts = false;
                // The comparison is strict, so among matches at the same level the first in
                // catalogue order stays. A later match replaces it only with a higher level value.
                if (counts && level > bestLevel) {
                    bestLevel = level;
                    bestValue = value;
                    bestElement = variable->element();
                    found = true;
                }
            }
            // Nested options are searched even if this variable had no match, so a deep match can
            // still win through the shared best values.
            if (variable->hasOptions())
                retriveBestMatchFromDummyChildOptions(found, variable->options(), type, element, macLayer,
                                                      bestElement, bestLevel, bestValue);
        }
    }
    return {};
}

// Reports an array as present as soon as one of its keyed members is found, and stops there. If no
// member is found, value and level keep what the caller passed in.
bool SFileInputHandler::isArrayParameterPresent(const SVariable *variable, QString &value, int &level,
                                                SAbstractComponent *element)
{
    if (!variable || !element)
        return false;
    const QString typeName = element->typeName();
    for (QDomElement child = variable->element().firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString key = child.attribute(QStringLiteral("key"));
        if (key.isEmpty())
            continue;
        QString text;
        // Each member starts from its own LevelNone, so a failed look-up leaves no trace in the
        // caller's level.
        int here = LevelNone;
        bool found = false;
        if (typeName == QLatin1String("Interface")) {
            SAbstractComponent *network = nullptr;
            SAbstractPoint *node = nullptr;
            found = retriveParameterForInterfaceLevel(qobject_cast<SInterface *>(element), network, node, key, -1,
                                                      text, variable, false, here, false);
        } else if (paramArrayIsOneOf(typeName, {"Default Device", "ATM Device", "Satellite"})) {
            found = retriveParameterForDeviceLevel(element, key, -1, text, variable, here, false);
        } else if (paramArrayIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Link", "Default Wireless Subnet"})) {
            found = retriveParameterForNetworkLevel(element, key, -1, text, variable, here, false);
        } else if (typeName == QLatin1String("ScenarioLevel")) {
            found = retriveParameterForGlobalLevel(key, -1, text, variable, here, false);
        }
        if (found) {
            // The value is the default of the array variable itself, not the text found for the
            // member. The member supplies only the level.
            value = variable->attribute(QStringLiteral("default"));
            level = here;
            return true;
        }
    }
    return false;
}

// Climbs from a variable to the option that contains it, then to the variable owning that option,
// until the owner has the wanted key. For a variable in option "a" of X, where X sits in option
// "b" of the dummy key, the first step finds X, the second finds the key, and the result is "b".
QString SFileInputHandler::getCorrespondingOptionValueToDummyKey(const QDomNode &element, const QString &dummyKey)
{
    QDomNode current = element;
    for (int depth = 0; depth < 1000; ++depth) {
        const QDomNode option = current.parentNode();
        // The chain must alternate option and owner without gaps. Any other parent ends the search
        // with the text "NULL", which callers must compare as a string because it is not an empty
        // result.
        if (!paramArrayIsTag(option, "option"))
            return QStringLiteral("NULL");
        const QDomNode owner = option.parentNode();
        if (owner.toElement().attribute(QStringLiteral("key")).compare(dummyKey, Qt::CaseInsensitive) == 0)
            return option.toElement().attribute(QStringLiteral("value"));
        current = owner;
    }
    return QStringLiteral("NULL");
}

// Derives the YES or NO of this dummy key from ANTENNA-MODEL, since the answer depends on whether
// the model named there is built in. It returns true on every path, also when the keyword is a
// different one and nothing was done, so the result does not show that value was set.
bool SFileInputHandler::retriveDummyAntennaModelFileSpecify(SAbstractComponent *element, SAbstractComponent *&network,
                                                            SAbstractPoint *&node, const QString &keyword, int index,
                                                            QString &value, const SVariable *variable, int &level)
{
    Q_UNUSED(index)
    if (keyword != QLatin1String("DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY") || !element)
        return true;
    // NO stands unless a model is found that is not built in; finding no ANTENNA-MODEL at all also
    // leaves NO.
    value = QStringLiteral("NO");
    QString text;
    const QString typeName = element->typeName();
    if (typeName == QLatin1String("Interface")) {
        retriveParameterForInterfaceLevel(qobject_cast<SInterface *>(element), network, node,
                                          QStringLiteral("ANTENNA-MODEL"), -1, text, variable, false, level, false);
    } else if (paramArrayIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Link", "ATM Link",
                                            "Default Wireless Subnet", "Satellite"})) {
        // A network element is its own network, so the caller gets it back through the reference.
        network = element;
        retriveParameterForNetworkLevel(network, QStringLiteral("ANTENNA-MODEL"), -1, text, variable, level, false);
    } else {
        return true;
    }
    if (level != LevelNone && !paramArrayBuiltInAntenna(text)) {
        value = QStringLiteral("YES");
        QString held;
        // An entry is written only if the element does not already hold YES in any letter case, so
        // repeated look-ups do not add the same entry again.
        if (!(element->getVariable(keyword, 0, held) && held.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0))
            element->setVariable(new SModVariableEntry(keyword, QStringLiteral("YES"), 0));
    }
    return true;
}

// ---------------------------------------------------------------------------
// highest array index

int SFileInputHandler::parametersHighestScan(const QList<SVariable *> &variables, int levelCode, int highest,
                                             int &levelFound, const std::function<bool(int line)> &counts,
                                             bool exactName)
{
    // Only the first variable's key is scanned. The highest argument is the best index so far, and
    // it is returned unchanged when there is nothing to scan, which lets callers chain several
    // levels.
    if (variables.isEmpty() || !variables.first())
        return highest;
    const QByteArray key = variables.first()->key().toLatin1();
    const NodeInput *store = m_nodeInput.get();
    if (!store || !store->parameterNames)
        return highest;
    // Only the runs of the name can hold its lines.
    QList<int> starts;
    // With exactName a single run is looked up by the exact name; otherwise parametersFoldedRuns
    // may supply several runs, and highest carries over from one to the next.
    if (exactName) {
        const int start = parametersRunStart(key.constData());
        if (start >= 0)
            starts.append(start);
    } else {
        starts = parametersFoldedRuns(key);
    }
    for (const int start : std::as_const(starts)) {
        const char *runName = store->parameterNames[start];
        for (int i = start; i < store->lineCount; ++i) {
            const char *name = store->parameterNames[i];
            // Lines with the same name stand next to each other in the store, so the first
            // different name ends the run.
            if (!name || std::strcmp(name, runName) != 0)
                break;
            if (!counts(i))
                continue;
            const int instance = store->instanceIndexes[i];
            // An index equal to highest passes this test and updates levelFound again, so on a tie
            // the level scanned last is reported.
            if (instance < highest)
                continue;
            // A line without an index counts as element 0. Starting from highest -1, lines with
            // indexes -1, 3 and 1 give 0, then 3, and the last is skipped, so the scan returns 3.
            if (instance == -1) {
                if (highest == -1)
                    highest = 0;
            } else {
                highest = instance;
            }
            levelFound = levelCode;
        }
    }
    return highest;
}

int SFileInputHandler::RetriveHighestIndexAtInterfaceLevel(const QList<SVariable *> &variables,
                                                           SAbstractComponent *element, int &levelFound, int highest)
{
    auto *interface = qobject_cast<SInterface *>(element);
    const QString address = interface ? interface->addressText() : QString();
    // The pointer may be null, but the lambda is then never called, because parametersHighestScan
    // returns before its loop.
    NodeInput *store = m_nodeInput.get();
    return parametersHighestScan(variables, LevelInterface, highest, levelFound, [&](int i) {
        char *qualifier = store->qualifierTexts[i];
        if (!qualifier)
            return false;
        QStringList items;
        // The kind of list must match as well as its content, so a line qualified by nodes or
        // networks is not counted for the interface.
        if (parseQualifiers(qualifier, items) != QualifierInterfaceList)
            return false;
        return items.contains(address, Qt::CaseInsensitive);
    }, false);
}

// The element may be null, as RetriveHighestIndex passes on whatever network the interface look-up
// gave. A null element or one of another kind returns highest unchanged, so the chain of scans
// goes on.
int SFileInputHandler::RetriveHighestIndexAtNetworkLevel(const QList<SVariable *> &variables,
                                                         SAbstractComponent *element, int &levelFound, int highest)
{
    if (!element)
        return highest;
    const SComponentKind type = element->type();
    if (type != SComponentKind::WiredSubnet && type != SComponentKind::WirelessSubnet && type != SComponentKind::Link
        && type != SComponentKind::AtmLink && element->typeName() != QLatin1String("Default Wireless Subnet"))
        return highest;
    QString address;
    // Links and subnets keep their address in different classes, so the text to look for in the
    // qualifier list has to be fetched according to the kind.
    if (type == SComponentKind::Link || type == SComponentKind::AtmLink) {
        if (auto *link = qobject_cast<SLink3D *>(element))
            address = link->linkAddressText();
    } else if (auto *subnet = qobject_cast<SSubnet3D *>(element)) {
        address = subnet->subnetAddressText();
    }
    NodeInput *store = m_nodeInput.get();
    return parametersHighestScan(variables, LevelNetwork, highest, levelFound, [&](int i) {
        char *qualifier = store->qualifierTexts[i];
        if (!qualifier)
            return false;
        QStringList items;
        if (parseQualifiers(qualifier, items) != QualifierNetworkList)
            return false;
        return items.contains(address, Qt::CaseInsensitive);
    }, false);
}

// Accepts devices, ATM devices and satellites; anything else, including null, hands highest back
// unchanged. Unlike the address scans, it compares the list items as numbers with the element's
// id.
int SFileInputHandler::RetriveHighestIndexAtNodeLevel(const QList<SVariable *> &variables, SAbstractComponent *element,
                                                      int &levelFound, int highest)
{
    if (!element
        || (element->type() != SComponentKind::Device && element->type() != SComponentKind::AtmDevice
            && element->type() != SComponentKind::Satellite))
        return highest;
    const int id = element->id();
    NodeInput *store = m_nodeInput.get();
    return parametersHighestScan(variables, LevelNodeId, highest, levelFound, [&](int i) {
        char *qualifier = store->qualifierTexts[i];
        if (!qualifier)
            return false;
        QStringList items;
        if (parseQualifiers(qualifier, items) != QualifierNodeList)
            return false;
        for (const QString &item : std::as_const(items))
            if (item.toInt() == id)
                return true;
        return false;
    }, false);
}

int SFileInputHandler::RetriveHighestIndexAtGlobalLevel(const QList<SVariable *> &variables,
                                                        SAbstractComponent *element, int &levelFound, int highest)
{
    Q_UNUSED(element)
    const NodeInput *store = m_nodeInput.get();
    // Only lines without a qualifier count. This is also the one scan that asks for the exact name
    // instead of the folded runs.
    return parametersHighestScan(variables, LevelUnqualified, highest, levelFound,
                                 [&](int i) { return !store->qualifierTexts[i]; }, true);
}

// Returns the number of elements, which is the highest index plus one: indexes 0 and 3 give 4, and
// no counted line gives 0. Gaps are therefore included in the count. levelFound is written only
// when a line counts, so the caller must initialise it.
int SFileInputHandler::RetriveHighestIndex(const QList<SVariable *> &variables, SAbstractComponent *element,
                                           int &levelFound, bool ipv6)
{
    if (variables.isEmpty() || !variables.first() || !element)
        return 0;
    const SVariable *first = variables.first();
    const QString key = first->key();
    int highest = -1;
    QString value;
    int level = LevelNone;
    const QString typeName = element->typeName();
    if (typeName == QLatin1String("Interface")) {
        SAbstractComponent *network = nullptr;
        SAbstractPoint *node = nullptr;
        // The value from this look-up is not used. Only the level matters, as it selects the scans
        // below, along with the network and node that those scans need.
        retriveParameterForInterfaceLevel(qobject_cast<SInterface *>(element), network, node, key, -1, value, first,
                                          ipv6, level, false);
        switch (level) {
        // An unqualified result means that all four kinds of line may contribute, so each scan
        // continues from the previous highest. The narrower cases leave out the levels that do not
        // apply to them.
        case LevelUnqualified:
            highest = RetriveHighestIndexAtInterfaceLevel(variables, element, levelFound, highest);
            highest = RetriveHighestIndexAtNetworkLevel(variables, network, levelFound, highest);
            highest = RetriveHighestIndexAtNodeLevel(variables, node, levelFound, highest);
            highest = RetriveHighestIndexAtGlobalLevel(variables, element, levelFound, highest);
            break;
        case LevelNodeId:
            highest = RetriveHighestIndexAtInterfaceLevel(variables, element, levelFound, highest);
            highest = RetriveHighestIndexAtNodeLevel(variables, node, levelFound, highest);
            break;
        case LevelNetwork:
            highest = RetriveHighestIndexAtInterfaceLevel(variables, element, levelFound, highest);
            highest = RetriveHighestIndexAtNetworkLevel(variables, network, levelFound, highest);
            break;
        case LevelInterface:
            highest = RetriveHighestIndexAtInterfaceLevel(variables, element, levelFound, highest);
            break;
        // An unlisted level, such as LevelNone, keeps highest at -1, which makes the method return
        // 0.
        default:
            break;
        }
    } else if (paramArrayIsOneOf(typeName, {"Default Device", "ATM Device", "Satellite"})) {
        retriveParameterForDeviceLevel(element, key, -1, value, first, level, false);
        if (level == LevelUnqualified) {
            highest = RetriveHighestIndexAtNodeLevel(variables, element, levelFound, highest);
            highest = RetriveHighestIndexAtGlobalLevel(variables, element, levelFound, highest);
        } else if (level == LevelNodeId) {
            highest = RetriveHighestIndexAtNodeLevel(variables, element, levelFound, highest);
        }
    } else if (paramArrayIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Link", "ATM Link",
                                            "Default Wireless Subnet"})) {
        retriveParameterForNetworkLevel(element, key, -1, value, first, level, false);
        if (level == LevelUnqualified) {
            highest = RetriveHighestIndexAtNetworkLevel(variables, element, levelFound, highest);
            highest = RetriveHighestIndexAtGlobalLevel(variables, element, levelFound, highest);
        } else if (level == LevelNetwork) {
            highest = RetriveHighestIndexAtNetworkLevel(variables, element, levelFound, highest);
        }
    } else if (typeName == QLatin1String("ScenarioLevel")) {
        retriveParameterForGlobalLevel(key, -1, value, first, level, false);
        // The scenario case also asks the catalogue whether the array exists at scenario level; if
        // it does not, the count is 0 even though a line was found.
        if (level == LevelUnqualified
            && parameterExistsAtThisLevel(QStringLiteral("ScenarioLevel"), key, first->element()))
            highest = RetriveHighestIndexAtGlobalLevel(variables, element, levelFound, highest);
    }
    return highest + 1;
}

// ---------------------------------------------------------------------------
// propagation channels and channel masks

QString SFileInputHandler::parametersChannelMaskValue(const char *name, uint32_t nodeId, const MappedAddress &address,
                                                      bool &found, int &score)
{
    // Both outputs are reset first, so a missing parameter gives found false, score 0 and an empty
    // value. A score of 0 is what resolveChannelMaskForInterface treats as no match.
    found = false;
    score = 0;
    const NodeInput *store = m_nodeInput.get();
    const int start = parametersRunStart(name);
    QString value;
    if (start < 0)
        return value;
    // The lines of other nodes alone cannot match: walk this node's lines
    // and the rest of the run, in store order.
    const std::vector<int> lines = parametersNodeLines(start, int(nodeId));
    for (const int i : lines) {
        const char *raw = store->rawLines ? store->rawLines[i] : nullptr;
        // Lines whose raw text starts with '#' are comments, and lines with a prefix group are not
        // considered for this look-up either.
        if ((raw && raw[0] == '#') || (store->prefixGroups && store->prefixGroups[i]))
            continue;
        // Remains 0 for a line without a qualifier, which therefore matches every node with the
        // lowest score. For a qualified line the matcher reports the kind.
        int kind = 0;
        if (const char *qualifier = store->qualifierTexts[i]) {
            bool matched = false;
            switch (address.kind) {
            case MappedIpv6:
                matched = IO_QualifierMatchesIpv6(nodeId, address.value, qualifier, &kind);
                break;
            case MappedAtm: {
                const AtmAddress atm = MappedAddress_atm(address);
                matched = IO_QualifierMatchesAtm(nodeId, &atm, qualifier, &kind);
                break;
            }
            case MappedIpv4:
                matched = IO_QualifierMatchesIpv4(nodeId, MappedAddress_ipv4(address), qualifier, &kind);
                break;
            default:
                // Without a usable address the wildcard address is passed, so the line can still
                // be matched by way of the node id.
                matched = IO_QualifierMatchesIpv4(nodeId, IO_AnyAddress, qualifier, &kind);
                break;
            }
            if (!matched)
                continue;
        }
        // The offset of 2 keeps a match apart from the 0 that means none. An unqualified line
        // scores 2 and a line of kind 4 scores 6, so the second one wins wherever it stands.
        // Because the comparison is strict, the earlier of two equal lines is kept.
        const int lineScore = 2 + kind;
        if (lineScore > score) {
            score = lineScore;
            found = true;
            value = QString::fromLatin1(store->valueTexts[i] ? store->valueTexts[i] : "");
        }
    }
    return value;
}

// Builds the name-list entry that stands in for a mask or a list. The caller owns the returned
// entry and must hand it to a holder or delete it.
SModVariableEntry *SFileInputHandler::createChannelListEntry(const QString &maskKeyword, bool isMask,
                                                             const QString &value)
{
    const QString keyword = maskKeyword == QLatin1String("PHY-LISTENABLE-CHANNEL-MASK")
                                ? QStringLiteral("PHY-LISTENABLE-CHANNELS")
                                : QStringLiteral("PHY-LISTENING-CHANNELS");
    QString names = isMask ? convertChannelMaskToNames(value) : convertChannelListToNames(value);
    checkChannelNamesExist(names);
    // Replaced only after the existence check, so the placeholder is not itself checked as a
    // channel name.
    if (names.isEmpty())
        names = QStringLiteral("-1");
    return new SModVariableEntry(keyword, names, 0);
}

// Finds the best matching mask or list line for one interface. It returns 0 with a null entry when
// nothing matches; otherwise it returns the score, from which the caller works out the holder, and
// a new entry that the caller owns.
int SFileInputHandler::resolveChannelMaskForInterface(const QString &maskKeyword, SInterface *interface, int position,
                                                      SAbstractPoint *node, SModVariableEntry *&entry)
{
    Q_UNUSED(position)
    entry = nullptr;
    if (!interface || !node)
        return 0;
    const QString addressText = interface->addressText();
    const QString protocol = interface->networkProtocolText();
    const QByteArray mask = maskKeyword.toLatin1();
    const char *partner = maskKeyword == QLatin1String("PHY-LISTENABLE-CHANNEL-MASK") ? "PHY-LISTENABLE-CHANNELS"
                                                                                       : "PHY-LISTENING-CHANNELS";
    const uint32_t nodeId = uint32_t(node->id());

    // One look-up of the mask and its list twin for one address.
    auto lookUp = [&](const MappedAddress &address, QString &value, bool &listForm) {
        bool maskFound = false, listFound = false;
        int maskScore = 0, listScore = 0;
        const QString maskValue = parametersChannelMaskValue(mask.constData(), nodeId, address, maskFound, maskScore);
        const QString listValue = parametersChannelMaskValue(partner, nodeId, address, listFound, listScore);
        // Two lines of equal score leave no rule for choosing, so the conflict is logged.
        // Different scores are no conflict: a mask at 2 and a list at 6 simply give the list.
        if (maskFound && listFound && maskScore == listScore)
            parametersLog(QStringLiteral("Error: Please specify either %1 or %2, not both. \n")
                              .arg(maskKeyword, QLatin1String(partner)),
                          true);
        // The list must score strictly higher, so the mask is used on a tie, and also when neither
        // was found, with score 0.
        listForm = listFound && listScore > maskScore;
        value = listForm ? listValue : maskValue;
        return listForm ? listScore : maskScore;
    };

    MappedAddress address;
    const bool ipv4Family = paramArrayIsOneOf(protocol, {"IP", "DUAL-IP", "GSM-LAYER3", "CELLULAR-LAYER3", "NONE"});
    try {
        if (ipv4Family) {
            // A DUAL-IP interface holds both addresses in one comma-separated text. The first part
            // is the IPv4 address and is the one used here.
            const QString text = protocol == QLatin1String("DUAL-IP") ? addressText.section(QLatin1Char(','), 0, 0).trimmed()
                                                                      : addressText;
            uint32_t ipv4 = 0;
            IO_ParseIpv4Address(text.toLatin1().constData(), &ipv4);
            address = MappedAddress_fromIpv4(ipv4);
        } else if (protocol == QLatin1String("IPv6")) {
            unsigned char ipv6[16] = {};
            IO_ParseIpv6AddressOnly(addressText.toLatin1().constData(), ipv6);
            address = MappedAddress_fromIpv6(ipv6);
        } else if (interface->isAtmInterface()) {
            address.kind = MappedAtm;
        }
    } catch (const SFileIOException &) {
        // An address that cannot be parsed does not end the look-up. It goes on with a default
        // address, so lines that do not depend on the address can still match.
        address = MappedAddress();
    }

    QString value;
    bool listForm = false;
    int score = lookUp(address, value, listForm);
    if (protocol == QLatin1String("DUAL-IP") && addressText.contains(QLatin1Char(','))) {
        const QString second = addressText.section(QLatin1Char(','), 1, 1).trimmed();
        // A comma with nothing but blanks after it has no second address, so the result for the
        // first one stands.
        if (!second.isEmpty()) {
            MappedAddress other;
            try {
                unsigned char ipv6[16] = {};
                IO_ParseIpv6AddressOnly(second.toLatin1().constData(), ipv6);
                other = MappedAddress_fromIpv6(ipv6);
                QString otherValue;
                bool otherList = false;
                const int otherScore = lookUp(other, otherValue, otherList);
                listForm = otherList;
                if (otherScore > score) {
                    score = otherScore;
                    value = otherValue;
                }
            } catch (const SFileIOException &) {
            }
        }
    }
    if (score == 0)
        return 0;
    // Created only after the score check, so an interface without a match costs no allocation and
    // leaves entry null.
    entry = createChannelListEntry(maskKeyword, !listForm, value);
    return score;
}

// Completes the channel names first and then resolves both masks for every interface. Without a
// scenario there is nothing to store into, so it returns at once.
void SFileInputHandler::processPropagationChannels()
{
    if (!m_scenario)
        return;
    SConfigGlobal *global = m_scenario->configGlobal();
    QList<SModVariableEntry *> frequencies;
    global->variablesWithKeyword(QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"), frequencies);
    // Indexes start at 0, hence MaxIndex + 1 possible entries. The limit keeps the loop from
    // creating names at indexes beyond the largest one allowed.
    const qsizetype count = std::min<qsizetype>(frequencies.size(), SModVariableEntry::MaxIndex + 1);
    for (int i = 0; i < count; ++i) {
        // Existing names are kept and only gaps are filled. With three frequencies and a name at
        // index 0 only, "channel1" and "channel2" are added.
        if (!global->hasVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), i))
            global->setVariable(new SModVariableEntry(QStringLiteral("PROPAGATION-CHANNEL-NAME"),
                                                      QStringLiteral("channel%1").arg(i), i));
    }
    QString message;
    // A failed validation is logged, and the mask processing below still runs.
    if (!validatePropagationChannelNames(global, message))
        parametersLog(message, true);

    const QList<SNode3D *> nodes = m_scenario->nodes();
    for (SNode3D *node : nodes) {
        if (!node)
            continue;
        QList<SInterface *> interfaces;
        node->collectInterfaces(interfaces);
        for (int position = 0; position < interfaces.size(); ++position) {
            SInterface *interface = interfaces.at(position);
            if (!interface)
                continue;
            // The two masks are resolved separately, so one interface can yield two entries,
            // stored under different keywords and possibly on different holders.
            for (const QString &mask : {QStringLiteral("PHY-LISTENABLE-CHANNEL-MASK"),
                                        QStringLiteral("PHY-LISTENING-CHANNEL-MASK")}) {
                SModVariableEntry *entry = nullptr;
                const int score = resolveChannelMaskForInterface(mask, interface, position, node, entry);
                SModVariables *holder = nullptr;
                // Translates the score back into the holder that matches the line's qualifier: 2
                // is an unqualified line, and 6, 8 and 10 stand for node, network and interface.
                // It must stay in step with the score formula in parametersChannelMaskValue.
                switch (score) {
                case 2: holder = global; break;
                case 6: holder = node; break;
                // The connected element can be null, in which case the entry is deleted below
                // instead of stored.
                case 8: holder = interface->connectedElement(); break;
                case 10: holder = interface; break;
                default: break;
                }
                // The holder takes over the entry. With an unmapped score or no holder it is
                // deleted here to avoid a leak, and deleting the null entry of a score of 0 has no
                // effect.
                if (entry && holder)
                    holder->setVariable(entry);
                else
                    delete entry;
            }
        }
    }
}

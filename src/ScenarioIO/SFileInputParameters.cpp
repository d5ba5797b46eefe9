/*
 * Loads parameter values from a cached configuration file into the elements of a scenario.
 * prepareParameterStore comes first: it caches the lines, indexes them, builds the address map and
 * sets the scenario that parseConfigurationFile then walks, from the scenario level down to single
 * interfaces. For an element, catalogue templates are traversed recursively; a look-up gives a
 * value and the level it was found at, and the rule for that kind of element decides where, if
 * anywhere, the value is stored. The order matters, since narrower elements are compared with what
 * broader ones already carry. Chosen options and array counts open further templates.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SNode3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Elements/SSwitch3D.h"

#include <QDomElement>
#include <QDomNode>
#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Name of the catalogue attribute from which a parameter's default value is read.
const QString paramPassDefault = QStringLiteral("default");

// Turns off the shortcut for runs of equal rows in traverseXMLParametersForComponents. The flag is
// one per process, not one per handler.
bool paramPassLookUpEveryRow = false;

// An interface's own address: the address map carries it to the interface,
// and the writer gives it back as an interface address line. Kept on a
// device or network as well, it would come back a second time, as a
// device-wide or network-wide line of its own.
bool paramPassIsInterfaceAddress(const QString &keyword)
{
    return keyword == QLatin1String("IP-ADDRESS") || keyword == QLatin1String("IPV6-ADDRESS");
}

// Exact, case-sensitive comparison, so a type name or keyword in another case does not match.
bool paramPassIsOneOf(const QString &text, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (text == QLatin1String(name))
            return true;
    return false;
}

// Keywords that the component traversal passes over before any look-up is made.
bool paramPassIsChannelKeyword(const QString &key)
{
    return paramPassIsOneOf(key, {"PHY-LISTENABLE-CHANNEL-MASK", "PHY-LISTENING-CHANNEL-MASK",
                                  "PHY-LISTENABLE-CHANNELS", "PHY-LISTENING-CHANNELS"});
}

bool paramPassIsDevice(const QString &typeName)
{
    return paramPassIsOneOf(typeName, {"Default Device", "ATM Device", "Switch"});
}

// Type names that follow the network rules. A satellite counts here and not among the devices, in
// line with the network look-up that its own traversal makes.
bool paramPassIsNetwork(const QString &typeName)
{
    return paramPassIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Link", "ATM Link", "Default Wireless Subnet",
                                       "Satellite"});
}

// Stores (keyword, value, index) on element; an index the file format
// cannot hold is never stored.
void paramPassStore(SModVariables *element, const QString &keyword, const QString &value, int index)
{
    // Callers rely on these tests: they pass a global that may be null, or a value that may be
    // empty, without asking first. An empty value therefore never replaces one that is already
    // carried.
    if (!element || value.isEmpty() || !SModVariableEntry::isStorableIndex(index))
        return;
    element->setVariable(new SModVariableEntry(keyword, value, index));
}

// Whether the parameter is an element of an array parameter whose own
// keyword element carries.
// A group's name and member lines belong to the node groups, which are
// written back as such: held by the scenario level or a device as well,
// they would come back a second time, without the group's index.
bool paramPassIsGroupIdentity(const QString &keyword)
{
    return keyword == QLatin1String("GUI-GROUP-NAME") || keyword == QLatin1String("GUI-GROUP-MEMBERS");
}

// For networks: a value the element already carries changes nothing, and
// storing it again would set off the network's reactions (readdressing,
// entries pushed to its subnets and links) that the file never asked for.
void paramPassStoreChanged(SModVariables *element, const QString &keyword, const QString &value, int index)
{
    // The comparison is per index, so the same value at another index is still stored. A null
    // element falls through to paramPassStore, which drops it.
    QString carried;
    if (element && element->getVariable(keyword, index, carried) && carried == value)
        return;
    paramPassStore(element, keyword, value, index);
}

// Looks for the array's count under the parent's own key and index. Where the count is carried,
// the unqualified rules for devices and networks keep a row even if its value equals the default.
bool paramPassArrayParentCarried(const SModVariables *element, const SVariable *parameter)
{
    const SVariable *parent = parameter ? parameter->arrayParent() : nullptr;
    if (!element || !parent || parent->attribute(QStringLiteral("type")) != QLatin1String("Array"))
        return false;
    return element->hasVariable(parent->key(), parent->arrayIndex());
}

// Temporary parameters bound to the element children of a catalogue element.
std::vector<std::unique_ptr<SVariable>> paramPassTemporaries(const QDomElement &element)
{
    std::vector<std::unique_ptr<SVariable>> temporaries;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        auto variable = std::make_unique<SVariable>();
        variable->setDescription(child);
        temporaries.push_back(std::move(variable));
    }
    return temporaries;
}

// The list holds bare pointers while the vector stays the owner, so the vector has to outlive each
// use of the list.
QList<SVariable *> paramPassTemporaryList(const std::vector<std::unique_ptr<SVariable>> &temporaries)
{
    QList<SVariable *> list;
    for (const auto &t : temporaries)
        list.append(t.get());
    return list;
}

} // namespace

// ---------------------------------------------------------------------------
// the component pass

bool SFileInputHandler::prepareParameterStore(S3DVisualizerScenario *scenario)
{
    // The node input has to exist already; this method fills it but does not create it.
    if (!scenario || !m_nodeInput)
        return false;
    const QByteArray path = QFile::encodeName(m_configFilePath);
    if (!IO_CacheConfigurationFile(m_nodeInput.get(), path.constData()))
        return false;
    // Both steps work on the lines just cached. Methods further down count on lines of one name
    // standing next to each other and stop at the first line with another name.
    groupLinesByName();
    buildParameterIndex();
    // Emptied first so that ids from an earlier preparation cannot stay beside those gathered now.
    m_nodeIds.clear();
    AddressMap_Build(m_nodeInput.get(), &m_nodeIds, &m_addressMap);
    // Assigned last, so a failure above leaves the pointer as it was. parseConfigurationFile walks
    // no element while it is null.
    m_scenario = scenario;
    return true;
}

// Runs the whole pass for the scenario set by prepareParameterStore. Elements are visited from
// broad to narrow, because a rule for a narrow element first asks the broader ones whether they
// already carry the parameter.
void SFileInputHandler::parseConfigurationFile()
{
    // Owner and entries are reset together, so that nothing kept from an earlier run can answer
    // for this one.
    m_membershipCacheOwner = nullptr;
    m_membershipCache.clear();
    checkFileAbortStatus();
    SFileIOHandler *io = SFileIOHandler::instance();
    io->computeProgressStep();
    const float step = io->progressStep();
    // The sum is kept as a float and cut to an int only when reported. With a step of 0.4, three
    // advances report 0, 0 and 1; cutting each step by itself would leave the progress at 0.
    float accumulated = 0.0f;
    auto advance = [&] {
        accumulated += step;
        setFileProgress(int(accumulated));
    };
    generateTableWidgetVariableList();
    S3DVisualizerScenario *scenario = m_scenario;
    if (!scenario)
        return;

    // Guarded pointers: a table destroyed while values are being stored turns null here, and the
    // traversal tests for that.
    QList<QPointer<SSDCustomTableWidgetPropEditor>> tables;
    {
        // The plain look-ups (group members) meet only their name's lines.
        IO_NameLinesScope nameLines(m_nodeInput.get());

        getTableListFromDummy(QStringLiteral("ScenarioLevel"), nullptr, tables);
        readPositionGroups();
        // The scenario level has to come first. Device and interface rules ask the global
        // configuration for an unqualified parameter and store nothing of their own when it is
        // carried there.
        traverseSubCategoryLevelForComponent(scenario->configGlobal(), tables, SComponentKind::ScenarioLevel, false);

        // The list is kept for the interface pass further down, so both passes meet the same nodes
        // in the same order.
        const QList<SNode3D *> nodes = scenario->nodes();
        for (SNode3D *node : nodes) {
            if (!node)
                continue;
            const char *kind = nullptr;
            const char *key = nullptr;
            switch (node->type()) {
            case SComponentKind::Device: kind = "Device"; key = "Device"; break;
            case SComponentKind::AtmDevice: kind = "ATM"; key = "ATM"; break;
            case SComponentKind::Satellite: kind = "Satellite"; key = "Satellite"; break;
            // Nodes of other kinds keep a null kind: they are not traversed, but still count as a
            // progress step.
            default: break;
            }
            if (kind) {
                io->showStatusMessage(QStringLiteral("Loading: \t Parsing information for %1[ %2 ]")
                                          .arg(QLatin1String(kind))
                                          .arg(node->id()));
                getTableListFromDummy(QLatin1String(key), nullptr, tables);
                // The last argument leaves out the table titled "Interface 0"; interfaces are
                // traversed on their own after the links.
                traverseSubCategoryLevelForComponent(node, tables, node->type(), true);
            }
            advance();
        }

        const QList<SSwitch3D *> switches = scenario->switches();
        for (SSwitch3D *sw : switches) {
            if (sw && sw->type() == SComponentKind::Switch) {
                io->showStatusMessage(QStringLiteral("Loading: \t Parsing information for Switch[ %1 ]").arg(sw->id()));
                getTableListFromDummy(QStringLiteral("Switch"), nullptr, tables);
                traverseSubCategoryLevelForComponent(sw, tables, SComponentKind::Switch, false);
            }
            advance();
        }

        const QList<SSubnet3D *> subnets = scenario->subnets();
        for (SSubnet3D *subnet : subnets) {
            if (!subnet)
                continue;
            const SComponentKind type = subnet->type();
            const bool wireless = type == SComponentKind::WirelessSubnet;
            if (wireless || type == SComponentKind::WiredSubnet) {
                io->showStatusMessage(QStringLiteral("Loading: \t Parsing information for %1[ %2 ]")
                                          .arg(wireless ? QLatin1String("Wireless Subnet") : QLatin1String("Wired Subnet"),
                                               subnet->subnetAddressText()));
                getTableListFromDummy(wireless ? QStringLiteral("WirelessSubnet") : QStringLiteral("WiredSubnet"),
                                      nullptr, tables);
                traverseSubCategoryLevelForComponent(subnet, tables, type, false);
            }
            // Comes after the subnet's own values have been stored, and runs for subnets of other
            // kinds as well.
            subnet->updateMembers();
            advance();
        }

        const QList<SLink3D *> links = scenario->links();
        for (SLink3D *link : links) {
            if (!link)
                continue;
            const SComponentKind type = link->type();
            const bool plain = type == SComponentKind::Link;
            if (!plain && type != SComponentKind::AtmLink)
                continue;
            io->showStatusMessage(QStringLiteral("Loading: \t Parsing information for %1[ %2 ]")
                                      .arg(plain ? QLatin1String("Ptp Link") : QLatin1String("ATM Link"),
                                           link->linkAddressText()));
            getTableListFromDummy(plain ? QStringLiteral("PtPLink") : QStringLiteral("ATMLink"), nullptr, tables);
            traverseSubCategoryLevelForComponent(link, tables, type, false);
            advance();
        }

        // Any protocol text other than "IPv6" and "DUAL-IP", an empty one included, is reported
        // with the IPv4 address.
        auto interfaceStatus = [io](SInterface *interface) {
            const QString protocol = interface->networkProtocolText().trimmed();
            const int nodeId = interface->nodeId();
            QString text;
            if (protocol == QLatin1String("IPv6"))
                text = QStringLiteral("Loading: \t Parsing information for node[%1] interface, IP Address: %2")
                           .arg(nodeId)
                           .arg(interface->ipv6Address());
            else if (protocol == QLatin1String("DUAL-IP"))
                text = QStringLiteral("Loading: \t Parsing information for node[%1] interface, IP Address: %2, %3")
                           .arg(nodeId)
                           .arg(interface->ipv4Address(), interface->ipv6Address());
            else
                text = QStringLiteral("Loading: \t Parsing information for node[%1] interface, IP Address: %2")
                           .arg(nodeId)
                           .arg(interface->ipv4Address());
            io->showStatusMessage(text);
        };

        // Interfaces follow devices, subnets and links because their rules ask the owning node and
        // the connected network what they carry before storing anything on the interface. Walked
        // earlier, they would take copies of values that a broader element is about to hold.
        for (SNode3D *node : nodes) {
            if (!node)
                continue;
            QList<SInterface *> interfaces;
            node->collectInterfaces(interfaces);
            for (SInterface *interface : std::as_const(interfaces)) {
                if (!interface)
                    continue;
                const QString address = interface->addressText();
                // An interface without an address is left out altogether, its progress step
                // included.
                if (address == QLatin1String("N/A"))
                    continue;
                // An ATM interface is walked twice with different templates: its own kind's first,
                // then the general ones below.
                if (interface->propertyType() == QLatin1String("ATMInterface")) {
                    getTableListFromDummy(QStringLiteral("ATMInterface"), nullptr, tables);
                    traverseSubCategoryLevelForComponent(interface, tables, SComponentKind::Interface, false);
                }
                interfaceStatus(interface);
                getTableListFromDummy(QStringLiteral("Interface"), nullptr, tables);
                traverseSubCategoryLevelForComponent(interface, tables, SComponentKind::Interface, false);
                // An address text with a comma gets a second walk over the same templates, on top
                // of what the first one stored.
                if (address.contains(QLatin1Char(',')))
                    traverseSubCategoryLevelForComponent(interface, tables, SComponentKind::Interface, false);
                advance();
            }
        }

        // There is no test for "N/A" here, so a switch's interfaces are walked whether or not they
        // show an address.
        for (SSwitch3D *sw : switches) {
            if (!sw)
                continue;
            QList<SInterface *> interfaces;
            sw->collectInterfaces(interfaces);
            for (SInterface *interface : std::as_const(interfaces)) {
                if (!interface)
                    continue;
                interfaceStatus(interface);
                getTableListFromDummy(QStringLiteral("Interface"), nullptr, tables);
                traverseSubCategoryLevelForComponent(interface, tables, SComponentKind::Interface, false);
                advance();
            }
        }

        // Still inside the block, so its look-ups run under the same name-lines scope as the
        // element walks.
        processPropagationChannels();
    }
    // Placed after the block, when the name-lines scope has ended.
    intializeNodeInputInstances(false);
}

// ---------------------------------------------------------------------------
// template traversal

void SFileInputHandler::setParametersLookUpEveryRow(bool on)
{
    paramPassLookUpEveryRow = on;
}

// Walks the tables prepared for one element. The result is true in all cases and does not tell
// whether any value was found or stored.
bool SFileInputHandler::traverseSubCategoryLevelForComponent(
    SAbstractComponent *element, const QList<QPointer<SSDCustomTableWidgetPropEditor>> &tables, SComponentKind type,
    bool skipInterfaceZero)
{
    for (const QPointer<SSDCustomTableWidgetPropEditor> &table : tables) {
        if (!table)
            continue;
        if (skipInterfaceZero && table->title() == QLatin1String("Interface 0"))
            continue;
        // Satellites need a traversal of their own because their values are looked up through the
        // network they are connected to.
        if (type == SComponentKind::Satellite)
            traverseXMLParametersForSatellite(table->variables(), type, element);
        else
            traverseXMLParametersForComponents(table->variables(), type, element);
    }
    return true;
}

// Handles a list of templates for one element. A parameter is looked up, the level rule stores the
// value or rewrites it to the one in force, and that final value then decides what is opened next:
// the dependents of the matching option, plain children, or the rows of an array. Nested templates
// come back through this same method with the same element.
void SFileInputHandler::traverseXMLParametersForComponents(const QList<SVariable *> *parameters, SComponentKind type,
                                                           SAbstractComponent *element)
{
    // The method calls itself for nested templates, so an abort is noticed inside a large element
    // and not only between two elements.
    checkFileAbortStatus();
    if (!parameters || !element)
        return;
    // A copy: storing a value may make a dialog rebuild its lists.
    const QList<SVariable *> list = *parameters;
    // The rules are chosen by the element's own type name; the type argument is merely handed on
    // to the nested calls.
    const QString typeName = element->typeName();
    const bool isDevice = paramPassIsDevice(typeName);
    const bool isNetwork = paramPassIsNetwork(typeName);
    const bool isScenario = typeName == QLatin1String("ScenarioLevel");

    // Shared by the row that was looked up and by the rows of a run that take over its answer.
    // Interfaces and groups are not covered, since they are looked up row by row with their index.
    auto applyLevel = [&](int level, const QString &key, int arrayIndex, QString &value, SVariable *parameter,
                          bool macLayer) {
        if (isDevice) {
            // The device rule searches the raw lines by byte string, so the key goes along in
            // Latin-1, cut to the buffer's length.
            const QByteArray bytes = key.toLatin1();
            char keyBuffer[2049];
            IO_SafeStringCopy(keyBuffer, 2048, bytes.constData());
            applyParameterForDeviceLevelTraversal(level, key, arrayIndex, value, element, parameter, macLayer,
                                                  QByteArray(keyBuffer));
        } else if (isNetwork) {
            applyParameterForNetworkLevelTraversal(level, key, arrayIndex, value, element, parameter);
        } else if (isScenario) {
            applyParameterForGlobalLevelTraversal(level, key, arrayIndex, value, parameter);
        }
    };

    for (qsizetype at = 0; at < list.size(); ++at) {
        // The copied list holds only pointers, and a rebuilt dialog can delete the parameters
        // behind them. The guard turns null in that case, which is why it is tested again after
        // the rules have run.
        const QPointer<SVariable> parameter = list.at(at);
        if (!parameter)
            continue;
        const QString key = parameter->key();
        if (paramPassIsChannelKeyword(key))
            continue;
        if (isInvisibility(parameter, element->propertyType()))
            continue;
        const bool macLayer = isMacLayerParameter(parameter);
        const int arrayIndex = parameter->arrayIndex();
        QString value;
        int level = LevelNone;
        // Stay null for devices, networks, the scenario level and groups; the interface rule needs
        // them to ask what the network and the node carry.
        SAbstractComponent *subnet = nullptr;
        SAbstractPoint *node = nullptr;
        // The look-up's answer, before a level rule rewrites the value.
        QString lookedUp;

        if (typeName == QLatin1String("Interface")) {
            auto *interface = qobject_cast<SInterface *>(element);
            retriveParameterForInterfaceLevel(interface, subnet, node, key, arrayIndex, value, parameter, false, level,
                                              false);
            applyParameterForInterfaceLevelTraversal(level, key, arrayIndex, value, interface, subnet, node,
                                                     parameter);
        } else if (isDevice) {
            // Looked up with -1 in place of the row's index. The index comes in only when the rule
            // stores the value.
            retriveParameterForDeviceLevel(element, key, -1, value, parameter, level, false);
            // With the level reset, the rule stores nothing and at most fills in the default, so
            // the value can still select an option below.
            if (paramPassIsGroupIdentity(key) || positionGroupKeyOff(key, false, value))
                level = LevelNone;
            lookedUp = value;
            applyLevel(level, key, arrayIndex, value, parameter, macLayer);
        } else if (isNetwork) {
            retriveParameterForNetworkLevel(element, key, -1, value, parameter, level, false);
            lookedUp = value;
            applyLevel(level, key, arrayIndex, value, parameter, macLayer);
        } else if (isScenario) {
            retriveParameterForGlobalLevel(key, -1, value, parameter, level, false);
            if (paramPassIsGroupIdentity(key) || positionGroupKeyOff(key, true, value))
                level = LevelNone;
            lookedUp = value;
            applyLevel(level, key, arrayIndex, value, parameter, macLayer);
        } else if (typeName == QLatin1String("GroupLevel")) {
            // Groups share the scenario's look-up but pass the row's own index. The value of
            // MOBILITY-GROUP is also the source of the member list.
            const bool found = retriveParameterForGlobalLevel(key, arrayIndex, value, parameter, level, false);
            if (found && key == QLatin1String("MOBILITY-GROUP"))
                parametersReadGroupMembers(element, value);
            applyParameterForGroupLevelTraversal(level, key, arrayIndex, value, element, parameter);
        }
        if (!parameter)
            continue;

        // Dialog-only selections are rebuilt from their options.
        if (level == LevelNone && key.contains(QLatin1String("DUMMY-"), Qt::CaseInsensitive)
            && parameter->hasOptions()) {
            // This key has a look-up of its own; the other dummy keys are settled by finding which
            // option's dependents occur in the file.
            if (key == QLatin1String("DUMMY-ANTENNA-MODEL-CONFIG-FILE-SPECIFY")) {
                retriveDummyAntennaModelFileSpecify(element, subnet, node, key, arrayIndex, value, parameter, level);
            } else {
                // The flag is not read afterwards: without a match the call returns the catalogue
                // default, which then selects the option.
                bool found = false;
                value = applyBestMatchForDummyParameter(found, parameter, parameter->options(), type, element,
                                                        macLayer);
            }
        }

        const QString kind = parameter->attribute(QStringLiteral("type"));
        const bool hasChildren = parameter->children() && !parameter->children()->isEmpty();
        if (parameter->hasOptions()) {
            // Copied for the same reason as the parameter list: storing a dependent's value may
            // rebuild the options during the loop.
            const QList<SVariableOption *> options = *parameter->options();
            for (const SVariableOption *option : options) {
                // Only dependents of the option in force are opened. With the value "YES", those
                // under an option "Yes" are walked and those under "NO" are left alone.
                if (option && option->value.compare(value, Qt::CaseInsensitive) == 0 && option->dependents
                    && !option->dependents->isEmpty())
                    traverseXMLParametersForComponents(option->dependents, type, element);
            }
        } else if (hasChildren && kind != QLatin1String("Array")) {
            // Children of a parameter that is not an array are ordinary parameters of the same
            // element.
            traverseXMLParametersForComponents(parameter->children(), type, element);
        } else if (kind == QLatin1String("Array")) {
            parametersArrayElements(parameter, type, element, value, subnet, node, macLayer);
        }

        // Rows made from one template differ only in their index, which the
        // look-ups of these kinds do not take: a router advertises one row
        // per network of its hierarchy, and looking each up again for every
        // element made big loads quadratic. The first row's answer serves
        // the whole run; a run the file says nothing about is passed over.
        if (!parameter || !(isDevice || isNetwork || isScenario) || parameter->hasOptions() || hasChildren
            || kind == QLatin1String("Array") || paramPassLookUpEveryRow)
            continue;
        // Comparing DOM elements tests for the same node, not for equal content, so rows belong to
        // one run only if they were made from the very same catalogue element.
        const QDomElement description = parameter->element();
        qsizetype last = at;
        while (last + 1 < list.size() && list.at(last + 1) && list.at(last + 1)->element() == description)
            ++last;
        // A key taken from the row's index would differ from row to row.
        if (last == at || description.attribute(QStringLiteral("key")) != key)
            continue;
        // If rows 5 to 8 share a template, row 5 has been looked up and applied already, rows 6 to
        // 8 are applied here, and the outer loop goes on with row 9.
        for (qsizetype row = at + 1; level != LevelNone && row <= last; ++row) {
            const QPointer<SVariable> same = list.at(row);
            if (!same)
                continue;
            // Each row starts again from the look-up's answer. The rule may replace the value with
            // one the global configuration carries at that row's index, and this must not reach
            // the next row.
            QString rowValue = lookedUp;
            applyLevel(level, key, same->arrayIndex(), rowValue, same, macLayer);
        }
        at = last;
    }
}

// Turns a count from the file into a loop bound. " 12 " gives 12, while "3.5" or an empty text
// gives 0. A small negative number such as -2 is returned as it is, and the callers' loops then do
// not run.
int SFileInputHandler::parametersArrayCount(const QString &keyword, const QString &text) const
{
    bool ok = false;
    const qlonglong count = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 0;
    // Indexes run from 0 to MaxIndex, so a count of exactly MaxIndex + 1 is still accepted. The
    // 64-bit type lets larger numbers be reported instead of wrapping around.
    if (count > qlonglong(SModVariableEntry::MaxIndex) + 1) {
        // Never looped over: the entries could not be stored anyway.
        parametersLog(QStringLiteral("Error: The array count %1 of %2 is past the largest array index %3; its "
                                     "elements are not read.")
                          .arg(text.trimmed(), keyword)
                          .arg(SModVariableEntry::MaxIndex));
        return 0;
    }
    return int(count);
}

// Settles how many rows the array has, reads each row from the catalogue element, and then decides
// whether the count itself stays on the element. For an ordinary key the count is the value
// already looked up; for a dummy key it is the stored count or, failing that, one worked out from
// the rows found for its children.
void SFileInputHandler::parametersArrayElements(const SVariable *parameter, SComponentKind type,
                                                SAbstractComponent *element,
                                                const QString &value, SAbstractComponent *subnet,
                                                SAbstractPoint *node, bool macLayer)
{
    const QString key = parameter->key();
    const int arrayIndex = parameter->arrayIndex();
    const QDomElement catalogue = parameter->element();
    int count = 0;
    if (key.contains(QLatin1String("DUMMY-"))) {
        QString stored;
        // A count the element already carries wins, and the search through the file is spared.
        if (element->getVariable(key, arrayIndex, stored)) {
            count = parametersArrayCount(key, stored);
        } else {
            auto temporaries = paramPassTemporaries(catalogue);
            QList<SVariable *> list = paramPassTemporaryList(temporaries);
            // For this one key the second child is moved ahead of the first before the search. The
            // size test is needed because the swap requires both positions to exist.
            if (key == QLatin1String("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY") && list.size() >= 2)
                list.swapItemsAt(0, 1);
            int levelFound = LevelNone;
            count = RetriveHighestIndex(list, element, levelFound, false);
            // -1 means the search gave no count, so the value handed in is used instead.
            if (count == -1)
                count = parametersArrayCount(key, value);
            // Sent through parametersArrayCount so that a count past the limit is logged and
            // becomes 0, as it would be for text from the file.
            if (count > SModVariableEntry::MaxIndex + 1)
                count = parametersArrayCount(key, QString::number(count));
            // The count passes through the rule for the level at which the rows were found, so it
            // is placed by the same tests as an ordinary value. With LevelNone nothing is stored.
            QString countText = QString::number(count);
            const QString typeName = element->typeName();
            if (typeName == QLatin1String("Interface")) {
                applyParameterForInterfaceLevelTraversal(levelFound, key, arrayIndex, countText,
                                                         qobject_cast<SInterface *>(element), subnet, node, parameter);
            } else if (paramPassIsDevice(typeName)) {
                applyParameterForDeviceLevelTraversal(levelFound, key, arrayIndex, countText, element, parameter,
                                                      macLayer, key.toLatin1());
            } else if (paramPassIsNetwork(typeName)) {
                applyParameterForNetworkLevelTraversal(levelFound, key, arrayIndex, countText, element, parameter);
            } else if (typeName == QLatin1String("ScenarioLevel")) {
                applyParameterForGlobalLevelTraversal(levelFound, key, arrayIndex, countText, parameter);
            }
        }
    } else {
        count = parametersArrayCount(key, value);
    }

    // A count equal to the default is taken off the element for now; the block after the row loop
    // puts it back if a row needs it. The comparison is textual: a default of "3" matches a count
    // of 3, a default of "03" does not.
    if (parameter->attribute(paramPassDefault) == QString::number(count))
        element->removeVariable(key, 0);

    // Growth of this number is the sign that reading the rows stored something on the element.
    const qsizetype before = element->variables().size();
    for (int i = 0; i < count; ++i)
        parseXMLArrayVariableForComponents(catalogue, element, i, catalogue);

    if (element->variables().size() > before && !element->hasVariable(key, arrayIndex)) {
        // The count is kept only when some element differs from its default.
        auto temporaries = paramPassTemporaries(catalogue);
        bool stored = false;
        // One row that differs is enough, so both loops end at the first one found.
        for (int i = 0; i < count && !stored; ++i) {
            for (const auto &temporary : temporaries) {
                // The index has to be set before the key is asked for, since a key can be taken
                // from the index.
                temporary->setArrayIndex(i);
                QString current;
                if (element->getVariable(temporary->key(), i, current)
                    && current != temporary->attribute(paramPassDefault)) {
                    element->addVariable(key, QString::number(count), arrayIndex);
                    stored = true;
                    break;
                }
            }
        }
    }
    Q_UNUSED(type)
}

// Reads the ids in a group's value, adds them as members and sets the group's mobility type from
// their MOBILITY lines. A component that is not a group is left untouched.
void SFileInputHandler::parametersReadGroupMembers(SAbstractComponent *group, const QString &value)
{
    auto *data = dynamic_cast<SGroupData *>(group);
    if (!data)
        return;
    QString text = value;
    text.remove(QLatin1Char('{'));
    text.remove(QLatin1Char('}'));
    // Splits at anything but letters, digits and underscores. "{1, 3 thru 5}" gives 1, 3, thru and
    // 5, and from these the ids 1, 3, 4 and 5. A part that is not a number reads as 0.
    static const QRegularExpression separators(QStringLiteral("\\W+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    QList<int> ids;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        const int first = parts.at(k).toInt();
        // "thru" counts as a range only when something follows it, which keeps the access to the
        // third part within the list.
        if (k + 2 < parts.size() && parts.at(k + 1).compare(QLatin1String("thru"), Qt::CaseInsensitive) == 0) {
            const int last = parts.at(k + 2).toInt();
            // A range is bounded by the node ids a scenario can hold.
            if (qint64(last) - qint64(first) > MaxQualifierRange) {
                parametersLog(QStringLiteral("Error: The range %1 thru %2 of MOBILITY-GROUP is too large.")
                                  .arg(first)
                                  .arg(last));
            } else {
                for (int id = first; id <= last; ++id)
                    ids.append(id);
            }
            // Together with the loop's own step this moves past all three parts. It also happens
            // for a refused range, whose ends would otherwise be added as single ids.
            k += 2;
            continue;
        }
        ids.append(first);
    }
    QByteArray buffer(IO_ScratchValueSize, '\0');
    for (const int id : std::as_const(ids)) {
        data->addMember(id);
        bool found = false;
        // Cleared for each id, so that text read for the previous node cannot be taken for this
        // one's.
        buffer.fill('\0');
        IO_ReadString(uint32_t(id), IO_AnyAddress, m_nodeInput.get(), "MOBILITY", &found, buffer.data(),
                      IO_ScratchValueSize);
        if (!found) {
            // The type is set on the group and not on the member, once for each id that has no
            // MOBILITY line or one of the two values tested below. Other mobility values leave the
            // type as it is.
            data->setMobilityType(0);
            continue;
        }
        const QString mobility = QString::fromLatin1(buffer.constData());
        if (mobility.compare(QLatin1String("GROUP-MOBILITY"), Qt::CaseInsensitive) == 0)
            data->setMobilityType(3);
        else if (mobility.compare(QLatin1String("PEDESTRIAN-MOBILITY"), Qt::CaseInsensitive) == 0)
            data->setMobilityType(4);
    }
}

// Counterpart of the component traversal for satellites. Values are looked up as for a network but
// stored on the satellite or the global configuration, with the level rules written out in place.
// Dummy options are settled before the look-up, not after it.
void SFileInputHandler::traverseXMLParametersForSatellite(const QList<SVariable *> *parameters, SComponentKind type,
                                                          SAbstractComponent *satellite)
{
    if (!parameters || !satellite)
        return;
    SConfigGlobal *global = m_scenario ? m_scenario->configGlobal() : nullptr;
    const QList<SVariable *> list = *parameters;
    for (const QPointer<SVariable> parameter : list) {
        if (!parameter)
            continue;
        if (isInvisibility(parameter, satellite->propertyType()))
            continue;
        const bool macLayer = isMacLayerParameter(parameter);
        const QString key = parameter->key();
        const int arrayIndex = parameter->arrayIndex();
        const QDomElement catalogue = parameter->element();
        QString value;
        int level = LevelNone;
        if (key.contains(QLatin1String("DUMMY-"), Qt::CaseInsensitive) && parameter->hasOptions()) {
            bool found = false;
            value = applyBestMatchForDummyParameter(found, parameter, parameter->options(), type, satellite, macLayer);
        }
        // The network connected to the satellite's first interface is the one asked for values.
        // Without an interface or a connection, the satellite itself takes that place.
        SAbstractComponent *network = satellite;
        if (satellite->typeName() == QLatin1String("Satellite")) {
            if (auto *point = qobject_cast<SAbstractPoint *>(satellite)) {
                QList<SInterface *> interfaces;
                point->collectInterfaces(interfaces);
                if (!interfaces.isEmpty() && interfaces.first() && interfaces.first()->connectedElement())
                    network = interfaces.first()->connectedElement();
            }
            retriveParameterForNetworkLevel(network, key, -1, value, parameter, level, false);
            switch (level) {
            case LevelUnqualified:
                // A parameter the catalogue lists at scenario level goes to the global
                // configuration, but only if none is carried at this index. If there is one, the
                // test itself puts the carried value into value, and the options below follow
                // that.
                if (parameterExistsAtThisLevel(QStringLiteral("ScenarioLevel"), key, catalogue)) {
                    if (global && !global->getVariable(key, arrayIndex, value))
                        paramPassStore(global, key, value, arrayIndex);
                } else if (network && network->type() == SComponentKind::Satellite
                           && parameterExistsAtThisLevel(QStringLiteral("Satellite"), key, catalogue)) {
                    if (!satellite->getVariable(key, arrayIndex, value))
                        paramPassStore(satellite, key, value, arrayIndex);
                }
                break;
            // The connected network's property type decides whether the parameter applies, yet the
            // value is kept on the satellite.
            case LevelNetwork:
                if (network && parameterExistsAtThisLevel(network->propertyType(), key, catalogue)) {
                    if (!satellite->getVariable(key, arrayIndex, value))
                        paramPassStore(satellite, key, value, arrayIndex);
                }
                break;
            // Nothing is stored for these levels, but the value found still selects an option
            // below.
            case LevelNodeId:
            case LevelInterface:
                break;
            default:
                if (value.isEmpty())
                    value = parameter->attribute(paramPassDefault);
                break;
            }
        }
        if (!parameter)
            continue;

        const QString kind = parameter->attribute(QStringLiteral("type"));
        if (parameter->hasOptions()) {
            const QList<SVariableOption *> options = *parameter->options();
            for (const SVariableOption *option : options) {
                if (option && option->value.compare(value, Qt::CaseInsensitive) == 0 && option->dependents
                    && !option->dependents->isEmpty())
                    traverseXMLParametersForSatellite(option->dependents, type, satellite);
            }
        } else if (kind == QLatin1String("Array")) {
            // The count serves only as the bound of the row loop; it is neither put through a
            // level rule nor stored here.
            int count = 0;
            QString stored;
            if (key.contains(QLatin1String("DUMMY-")) && satellite->getVariable(key, arrayIndex, stored)) {
                count = parametersArrayCount(key, stored);
            } else if (key.contains(QLatin1String("DUMMY-"))) {
                auto temporaries = paramPassTemporaries(catalogue);
                int levelFound = LevelNone;
                count = RetriveHighestIndex(paramPassTemporaryList(temporaries), satellite, levelFound, false);
                if (count == -1)
                    count = parametersArrayCount(key, value);
                // Too large a count is logged and becomes 0, so no row is read.
                if (count > SModVariableEntry::MaxIndex + 1)
                    count = parametersArrayCount(key, QString::number(count));
            } else {
                count = parametersArrayCount(key, value);
            }
            for (int i = 0; i < count; ++i)
                parseXMLArrayVariableForComponents(catalogue, satellite, i, catalogue);
        } else if (parameter->children() && !parameter->children()->isEmpty()) {
            traverseXMLParametersForSatellite(parameter->children(), type, satellite);
        }
    }
}

// ---------------------------------------------------------------------------
// level rules

void SFileInputHandler::applyParameterForInterfaceLevelTraversal(int level, const QString &keyword, int index,
                                                                 QString &value, SInterface *interface,
                                                                 SAbstractComponent *subnet, SAbstractPoint *node,
                                                                 const SVariable *parameter)
{
    // The value argument works both ways. It comes in as the look-up's answer and goes out as the
    // value in force, which callers use to choose option dependents; a successful getVariable
    // below therefore replaces it with what a broader element carries.
    const QString defaultValue = parameter ? parameter->attribute(paramPassDefault) : QString();
    SConfigGlobal *global = m_scenario ? m_scenario->configGlobal() : nullptr;
    // The address map has given the interface its addresses already; a
    // line found here may be another interface's.
    if (level >= LevelUnqualified && level <= LevelRouterModel && paramPassIsInterfaceAddress(keyword)) {
        // The value handed back is the address the interface itself holds, not the one on the line
        // found.
        if (interface)
            interface->getVariable(keyword, 0, value);
        return;
    }
    switch (level) {
    case LevelUnqualified:
        // Scenario, node and network are asked in this order, and the first one that carries the
        // parameter ends the search. With no carrier, a value of 5 against a default of 10 is
        // stored on the interface, while a value of 10 is not. A missing node or network also ends
        // the rule without storing.
        if (global && global->getVariable(keyword, index, value))
            return;
        if (!node || node->getVariable(keyword, index, value))
            return;
        if (!subnet || subnet->getVariable(keyword, index, value))
            return;
        if (value != defaultValue)
            paramPassStore(interface, keyword, value, index);
        return;
    case LevelNodeId:
        // Parameters flagged this way are stored at index 0 whatever the row's index is, and the
        // node is not asked.
        if (parameter
            && parameter->attribute(QStringLiteral("interfaceindex")).compare(QLatin1String("true"), Qt::CaseInsensitive)
                   == 0) {
            paramPassStore(interface, keyword, value, 0);
            return;
        }
        // A value the node carries already covers its interfaces, so no copy is made.
        if (!node || node->getVariable(keyword, index, value))
            return;
        paramPassStore(interface, keyword, value, index);
        return;
    case LevelNetwork:
        if (!subnet || subnet->getVariable(keyword, index, value))
            return;
        paramPassStore(interface, keyword, value, index);
        return;
    case LevelInterface: {
        // Kept apart from value, which has to remain the interface line's own value for the
        // comparison and for the store.
        QString held;
        if (subnet && subnet->getVariable(keyword, index, held)) {
            // The line only repeats what the network holds, so the interface needs no entry.
            if (held == value)
                return;
            paramPassStore(interface, keyword, value, index);
            // One end now differs from the link. If the link holds a LINK-BANDWIDTH of 1000 and
            // this line says 2000, the interface keeps 2000 and the link is marked as not
            // symmetric.
            if (interface
                && paramPassIsOneOf(keyword, {"LINK-PROPAGATION-DELAY", "LINK-BANDWIDTH", "LINK-HEADER-SIZE-IN-BITS"}))
                interface->addVariable(QStringLiteral("DUMMY-GUI-SYMMETRIC-LINK"), QStringLiteral("NO"), 0);
            return;
        }
        paramPassStore(interface, keyword, value, index);
        return;
    }
    case LevelRouterModel:
        return;
    // Nothing was found in the file: the default is handed back to select options but is not
    // stored.
    default:
        if (value.isEmpty())
            value = defaultValue;
        return;
    }
}

void SFileInputHandler::applyParameterForDeviceLevelTraversal(int level, const QString &keyword, int index,
                                                              QString &value, SAbstractComponent *device,
                                                              const SVariable *parameter, bool macLayer,
                                                              const QByteArray &keywordBytes)
{
    const QString defaultValue = parameter ? parameter->attribute(paramPassDefault) : QString();
    SConfigGlobal *global = m_scenario ? m_scenario->configGlobal() : nullptr;
    switch (level) {
    case LevelUnqualified:
        // An unqualified MAC layer parameter is not kept on a device, not even on a switch; the
        // exception for switches applies to lines qualified by node id.
        if (!device || macLayer)
            return;
        if (global && global->getVariable(keyword, index, value))
            return;
        if (paramPassIsInterfaceAddress(keyword))
            return;
        // A default value is normally left out. It is kept for a row of an array whose count the
        // device carries, so that the count and its rows stay together.
        if (value != defaultValue || paramPassArrayParentCarried(device, parameter))
            paramPassStore(device, keyword, value, index);
        return;
    case LevelNodeId: {
        // A switch carries MAC layer parameters of its own (VLAN awareness,
        // port mapping) that the writer states on the switch's line.
        if (!device || (macLayer && device->type() != SComponentKind::Switch) || !parameter
            || paramPassIsInterfaceAddress(keyword))
            return;
        // Parameters the catalogue lists for this device type are stored once from the value
        // looked up. Only a switch goes on from here, with parameters listed elsewhere.
        if (parameterExistsAtThisLevel(device->propertyType(), keyword, parameter->element())) {
            if (hasParameterWithoutInterfaceIndex(keyword, parameter))
                paramPassStore(device, keyword, value, index);
            return;
        }
        if (device->type() != SComponentKind::Switch)
            return;
        // A node-qualified line of an interface parameter is copied onto the
        // switch once per line. Only the name's run can hold such lines.
        const NodeInput *store = m_nodeInput.get();
        // A negative start means the file has no line of this name, and the loop then gets an
        // empty list.
        const int start = parametersRunStart(keywordBytes.constData());
        const std::vector<int> lines = start >= 0 ? parametersNodeLines(start, device->id()) : std::vector<int>();
        for (const int i : lines) {
            const char *qualifier = store->qualifierTexts[i];
            int kind = 0;
            if (!qualifier || !IO_QualifierMatchesIpv4(uint32_t(device->id()), IO_AnyAddress, qualifier, &kind))
                continue;
            // A line without an index carries a negative number here and is stored at index 0.
            const int instance = store->instanceIndexes[i] < 0 ? 0 : store->instanceIndexes[i];
            if (!SModVariableEntry::isStorableIndex(instance)) {
                parametersLog(QStringLiteral("Error: The index %1 of %2 is past the largest array index %3; the "
                                             "line is not applied.")
                                  .arg(instance)
                                  .arg(keyword)
                                  .arg(SModVariableEntry::MaxIndex));
                continue;
            }
            // Value and index come from the line itself, not from the method's arguments, so lines
            // with indexes 0 and 2 give two entries on the switch.
            device->setVariable(
                new SModVariableEntry(keyword, QString::fromLatin1(store->valueTexts[i] ? store->valueTexts[i] : ""),
                                      instance));
        }
        return;
    }
    // Lines of these levels are not addressed to the device, so they leave it unchanged.
    case LevelNetwork:
    case LevelInterface:
    case LevelRouterModel:
        return;
    default:
        if (value.isEmpty())
            value = defaultValue;
        return;
    }
}

void SFileInputHandler::applyParameterForNetworkLevelTraversal(int level, const QString &keyword, int index,
                                                               QString &value, SAbstractComponent *element,
                                                               const SVariable *parameter)
{
    const QString defaultValue = parameter ? parameter->attribute(paramPassDefault) : QString();
    SConfigGlobal *global = m_scenario ? m_scenario->configGlobal() : nullptr;
    const QDomElement catalogue = parameter ? parameter->element() : QDomElement();
    switch (level) {
    case LevelUnqualified:
        // A scenario-level parameter met while walking a network belongs to the global
        // configuration and is stored there, not on the network.
        if (parameterExistsAtThisLevel(QStringLiteral("ScenarioLevel"), keyword, catalogue)) {
            paramPassStore(global, keyword, value, index);
            return;
        }
        if (!element || paramPassIsInterfaceAddress(keyword))
            return;
        if (parameterExistsAtThisAndOnlyAtThisLevel(keyword, catalogue)) {
            // Of the parameters listed at this level alone, one case is dropped: a default value
            // that is missing from the parameter's own options and is not a row of a carried
            // array.
            if (value != defaultValue || paramPassArrayParentCarried(element, parameter)
                || !parameter || !parameter->hasOptions() || isValueAvaiableInOptions(parameter->options(), value))
                paramPassStoreChanged(element, keyword, value, index);
        } else if (paramPassArrayParentCarried(element, parameter)) {
            paramPassStoreChanged(element, keyword, value, index);
        }
        return;
    // A line naming the network is stored even if its value equals the default, unless the network
    // already carries that same value.
    case LevelNetwork:
        if (!paramPassIsInterfaceAddress(keyword))
            paramPassStoreChanged(element, keyword, value, index);
        return;
    case LevelNodeId:
    case LevelInterface:
    case LevelRouterModel:
        return;
    default:
        if (value.isEmpty())
            value = defaultValue;
        return;
    }
}

void SFileInputHandler::applyParameterForGlobalLevelTraversal(int level, const QString &keyword, int index,
                                                              QString &value, const SVariable *parameter)
{
    // Qualified lines speak of a narrower element, so the scenario level stores nothing for them.
    // The value remains usable for choosing options, with the default in place of an empty one.
    if (level != LevelUnqualified) {
        if (value.isEmpty() && parameter)
            value = parameter->attribute(paramPassDefault);
        return;
    }
    if (parameter && parameterExistsAtThisLevel(QStringLiteral("ScenarioLevel"), keyword, parameter->element()))
        paramPassStore(m_scenario ? m_scenario->configGlobal() : nullptr, keyword, value, index);
}

void SFileInputHandler::applyParameterForGroupLevelTraversal(int level, const QString &keyword, int index,
                                                             QString &value, SAbstractComponent *group,
                                                             const SVariable *parameter)
{
    // Same pattern as the scenario rule, but the value ends up on the group and the catalogue has
    // to list it at group level.
    if (level != LevelUnqualified) {
        if (value.isEmpty() && parameter)
            value = parameter->attribute(paramPassDefault);
        return;
    }
    if (parameter && parameterExistsAtThisLevel(QStringLiteral("GroupLevel"), keyword, parameter->element()))
        paramPassStore(group, keyword, value, index);
}

// Tells whether a node-qualified value may be kept on the device itself. That holds for all
// parameters except a NETWORK-PROTOCOL flagged with interfaceindex, which needs at least one
// active line without an index. Lines with indexes 0 and 1 alone give false.
bool SFileInputHandler::hasParameterWithoutInterfaceIndex(const QString &keyword, const SVariable *parameter)
{
    if (keyword != QLatin1String("NETWORK-PROTOCOL") || !parameter
        || parameter->attribute(QStringLiteral("interfaceindex")).compare(QLatin1String("true"), Qt::CaseInsensitive)
               != 0)
        return true;
    const NodeInput *store = m_nodeInput.get();
    const int start = parametersRunStart("NETWORK-PROTOCOL");
    // Lines of one name stand together, so the scan starts at the first and stops at the first
    // other name. A negative start skips the loop and gives false.
    for (int i = start; start >= 0 && i < store->lineCount; ++i) {
        const char *name = store->parameterNames[i];
        if (!name || std::strcmp(name, "NETWORK-PROTOCOL") != 0)
            break;
        const char *raw = store->rawLines ? store->rawLines[i] : nullptr;
        // Lines commented out in the file must not count as evidence.
        if (raw && raw[0] == '#')
            continue;
        if (store->prefixGroups && store->prefixGroups[i])
            continue;
        if (store->instanceIndexes[i] == -1)
            return true;
    }
    return false;
}

// Settles a parameter that exists only in the dialog. Each option is judged by the level at which
// its dependents are found in the file, the highest level wins, and the winner's value is applied
// through the rule for the element's kind.
QString SFileInputHandler::applyBestMatchForDummyParameter(bool &found, const SVariable *parameter,
                                                           const QList<SVariableOption *> *options,
                                                           SComponentKind type,
                                                           SAbstractComponent *element, bool macLayer)
{
    if (!parameter)
        return {};
    struct Record
    {
        int level = LevelNone;
        QString value;
        QDomNode element;
    };
    // One record per option, visited in catalogue order: a tie goes to the
    // option listed first.
    Record winner;
    if (options) {
        for (SVariableOption *option : *options) {
            Record record;
            // Passing a list of one option makes the level returned that option's own and not the
            // best of all of them.
            QList<SVariableOption *> one{option};
            retriveBestMatchFromDummyChildOptions(found, &one, type, element, macLayer, record.element, record.level,
                                                  record.value);
            // Strictly greater, so with levels 1, 3 and 3 the second option wins.
            if (record.level > winner.level)
                winner = record;
        }
    }
    // No option left a trace in the file, so the default is returned and nothing is stored.
    if (!found)
        return parameter->attribute(paramPassDefault);

    const QString key = parameter->key();
    const int index = parameter->arrayIndex();
    QString value = getCorrespondingOptionValueToDummyKey(winner.element, key);
    switch (type) {
    case SComponentKind::Device:
    case SComponentKind::Switch:
    case SComponentKind::AtmDevice:
        applyParameterForDeviceLevelTraversal(winner.level, key, index, value, element, parameter, macLayer,
                                              key.toLatin1().left(2048));
        break;
    // Satellites are handled by the network rule here too.
    case SComponentKind::Satellite:
    case SComponentKind::WiredSubnet:
    case SComponentKind::WirelessSubnet:
    case SComponentKind::Link:
        applyParameterForNetworkLevelTraversal(winner.level, key, index, value, element, parameter);
        break;
    case SComponentKind::ScenarioLevel:
        applyParameterForGlobalLevelTraversal(winner.level, key, index, value, parameter);
        break;
    // No look-up has supplied the network and the node at this point, so they are taken from the
    // interface itself.
    case SComponentKind::Interface: {
        auto *interface = qobject_cast<SInterface *>(element);
        applyParameterForInterfaceLevelTraversal(winner.level, key, index, value, interface,
                                                 interface ? interface->connectedElement() : nullptr,
                                                 interface ? interface->node() : nullptr, parameter);
        break;
    }
    default:
        return {};
    }
    // The rule may have replaced the value with one a broader element carries, so callers get the
    // value in force and not necessarily the winner's.
    return value;
}

// Scenario-level, group-level and interface sections of the scenario writer,
// the interface parameter walk and the interface address lines.

#include "ScenarioIO/SFileOutputHandler.h"

#include "ConfigFileParser/AddressStrings.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Editors/SSDCustomTableWidgetPropEditor.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Elements/SAbstractPoint.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Scenario/SGroupData.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <memory>

namespace {

// The pattern is compiled on the first call and then shared, so both the title check and the
// address registration split or strip by the same rule: one or more whitespace characters of
// whatever sort.
const QRegularExpression &sfoSectionsWhitespace()
{
    static const QRegularExpression re(QStringLiteral("\\s+"));
    return re;
}

// The property tables of a type key's dialog, built from the catalogue on
// first use so that output never depends on which dialogs were opened.
// Null when the catalogue does not describe the key.
const QList<QPointer<SSDCustomTableWidgetPropEditor>> *sfoSectionsCategories(const QString &typeKey)
{
    SSDPropertyDialog *dialog = SPropertyDialogRegistry::instance()->getPropertyDialog(typeKey);
    if (!dialog)
        return nullptr;
    return &dialog->tableWidgetList();
}

// Only the list is copied; the pointers still lead to the table's own variables. A null table, or
// one without variables, gives an empty list, so callers can loop over the result without a check.
QList<SVariable *> sfoSectionsVariablesOf(const SSDCustomTableWidgetPropEditor *table)
{
    if (!table || !table->variables())
        return {};
    return *table->variables();
}

// An address text with the empty half of its joined form ("a, " or ", b")
// dropped.
QString sfoSectionsCleanAddress(const QString &text)
{
    // Text that starts with the comma is settled at once: ", b" becomes "b". Text with blanks in
    // front of the comma reaches the same result after the trim below.
    if (text.startsWith(QLatin1Char(',')))
        return text.mid(1).trimmed();
    QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char(',')))
        return trimmed.mid(1).trimmed();
    if (trimmed.endsWith(QLatin1Char(','))) {
        trimmed.chop(1);
        return trimmed.trimmed();
    }
    return trimmed;
}

// Fills a line prefix with blanks up to 30 characters so that values line up. "[3] IP-ADDRESS[0] "
// has 18 characters and gets 12 blanks; a prefix of 30 or more comes back unchanged and still ends
// in the blank its caller put there.
QString sfoSectionsPadded(QString prefix)
{
    while (prefix.size() < 30)
        prefix.append(QLatin1Char(' '));
    return prefix;
}

} // namespace

// ---------------------------------------------------------------------------
// Scenario level and type defaults
// ---------------------------------------------------------------------------

void SFileOutputHandler::writeGlobalLevel(QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    SFileIOHandler::instance()->showStatusMessage(QStringLiteral("Saving: \t Global level information"));
    SConfigGlobal *global = scenario->configGlobal();
    // Never scenario-level lines: the driver writes the position-file key
    // itself, and the lock is a GUI state.
    global->removeVariable(QStringLiteral("NODE-POSITION-FILE"), 0);
    global->removeVariable(QStringLiteral("GUI-CONFIG-LOCKED"), 0);

    // This is a local copy of the list. Replacing the gateway entry below changes what is written,
    // not the list the scenario holds.
    QList<SModVariableEntry *> entries = global->variables();
    // A scenario with BGP routers ends its file with the BGPv4 gateway line,
    // the value the simulator and the next load take. The scenario level
    // states the same protocol (with its parameters), so the file does not
    // contradict itself and the model, once saved, is what it reloads to.
    std::unique_ptr<SModVariableEntry> gateway;
    // An empty protocol also differs from the gateway value, so a scenario with BGP routers and no
    // such entry gets the line as well.
    QString protocol;
    global->getVariable(QString::fromLatin1(kBgpGatewayKey), 0, protocol);
    if (hasBgpRouters() && protocol != QLatin1String(kBgpGatewayValue)) {
        // The substitute entry is owned here while the list holds only its raw pointer. It has to
        // live until writeLevelParameters has finished with the list, so it belongs at function
        // scope and not inside this block.
        gateway = std::make_unique<SModVariableEntry>(QString::fromLatin1(kBgpGatewayKey),
                                                      QString::fromLatin1(kBgpGatewayValue), 0);
        // Only the entry with index 0 makes way; entries of the same keyword under other indexes
        // stay in the list. Without the removal the list would hold two values for one key.
        entries.removeIf([](const SModVariableEntry *entry) {
            return entry && entry->keyword == QLatin1String(kBgpGatewayKey) && entry->index == 0;
        });
        entries.append(gateway.get());
        deferScenarioLevelValue(gateway->keyword, gateway->value);
    }
    // The scenario level has to come first. It notes the title of each table it writes, and the
    // type defaults that follow leave out tables already noted. The order of the three types
    // matters in the same way: a table title they share is written for the first of them.
    writeLevelParameters(QStringLiteral("ScenarioLevel"), entries, QString(), out, global);
    writeTypeDefaults(QStringLiteral("WirelessSubnet"), out);
    writeTypeDefaults(QStringLiteral("Device"), out);
    writeTypeDefaults(QStringLiteral("ATM"), out);
    writeIpQueueDefaults(out);
    // The titles serve just this one pass. If they stayed, the next call of writeTypeDefaults
    // would take its tables for written and skip them.
    m_scenarioLevelKeys.clear();
    setSideFilePaths();
}

void SFileOutputHandler::writeLevelParameters(const QString &levelKey, const QList<SModVariableEntry *> &entries,
                                              const QString &qualifier, QTextStream &out,
                                              SAbstractComponent *element)
{
    // The level key selects the tables and the entries supply the values. The element is passed
    // along to the list writer and names the owner in the error message.
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> *categories = sfoSectionsCategories(levelKey);
    if (!categories) {
        reportError(QStringLiteral("the parameter catalogue has no element type \"%1\"; the parameters of %2 "
                                   "were not written.")
                        .arg(levelKey, elementLabel(element)));
        return;
    }
    // The loop runs over its own copy of the list, so it stays valid if the dialog's list changes
    // while parameters are written. A table destroyed in the meantime shows up as a null pointer
    // and is passed over.
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> tables = *categories;
    for (const QPointer<SSDCustomTableWidgetPropEditor> &table : tables) {
        if (!table)
            continue;
        if (levelKey == QLatin1String("ScenarioLevel"))
            m_scenarioLevelKeys.append(table->title());
        // Set for each table that is walked, before it is known whether the table yields a line.
        m_parameterWritten = true;
        writeParameterList(sfoSectionsVariablesOf(table), entries, qualifier, out, element, false);
    }
}

void SFileOutputHandler::writeTypeDefaults(const QString &typeKey, QTextStream &out)
{
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> *categories = sfoSectionsCategories(typeKey);
    if (!categories) {
        reportError(QStringLiteral("the parameter catalogue has no element type \"%1\"; its defaults were not "
                                   "written.")
                        .arg(typeKey));
        return;
    }
    const QList<QPointer<SSDCustomTableWidgetPropEditor>> tables = *categories;
    for (const QPointer<SSDCustomTableWidgetPropEditor> &table : tables) {
        if (!table)
            continue;
        const QString name = table->title();
        // Titles are compared without regard to case. Tables for one numbered interface are left
        // out, because their settings belong to that interface and not to the defaults of the
        // type.
        if (m_scenarioLevelKeys.contains(name, Qt::CaseInsensitive) || isNumberedInterfaceCategory(name))
            continue;
        // Noted before the table is written, so neither a later table of this type nor one of the
        // next type repeats it.
        m_scenarioLevelKeys.append(name);
        m_parameterWritten = true;
        writeParameterDefaults(sfoSectionsVariablesOf(table), out);
    }
}

bool SFileOutputHandler::isNumberedInterfaceCategory(const QString &text)
{
    // Looks for the word "Interface" directly followed by a number. "Interface 0" and "ATM
    // interface  12" match, since runs of blanks count as one separator; "Interface" alone and
    // "Interfaces 3" do not.
    const QStringList words = text.trimmed().split(sfoSectionsWhitespace(), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (words.at(i).compare(QLatin1String("Interface"), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        // Base 10 is fixed, so "0x1" is no number here. The converted value is dropped, as only
        // the success flag counts.
        words.at(i + 1).toLongLong(&ok, 10);
        if (ok)
            return true;
    }
    return false;
}

void SFileOutputHandler::writeParameterDefaults(const QList<SVariable *> &variables, QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    // Walks the variables depth first. Each test that skips a variable also skips everything
    // beneath it, because the descent into options and children comes last in the loop.
    for (SVariable *variable : variables) {
        if (!variable)
            continue;
        const QDomElement element = variable->element();
        QString key = variable->key();
        const int index = variable->arrayIndex();
        // Only variables that state a default can be written from the catalogue. Icons and
        // optional variables are left out even when they have one.
        if (!element.hasAttribute(QStringLiteral("default"))
            || element.attribute(QStringLiteral("type")) == QLatin1String("Icon") || variable->isOptional())
            continue;
        if (element.hasAttribute(QStringLiteral("invisible"))
            && element.attribute(QStringLiteral("invisible")).contains(QLatin1String("ScenarioLevel"), Qt::CaseInsensitive))
            continue;
        QString value;
        // For the two channel keys the value is worked out by channelMaskValue from the variable's
        // current value. The default attribute is not used for them.
        if (key == QLatin1String("PHY-LISTENABLE-CHANNELS") || key == QLatin1String("PHY-LISTENING-CHANNELS"))
            value = channelMaskValue(key, scenario ? scenario->configGlobal() : nullptr, variable->value());
        else
            value = variable->attribute(QStringLiteral("default"));
        // A placeholder is no real setting, so it is dropped before recordGlobalValue sees it. The
        // key therefore stays free for a later variable with a usable default.
        if (m_placeholderValues.contains(value.toLower(), Qt::CaseInsensitive))
            continue;
        // The call both asks and records. The key goes in without an index, which is why the
        // suffix is added only afterwards.
        if (recordGlobalValue(key, value, variable))
            continue;
        // Index 0 is written as the bare key and index 2 as KEY[2].
        if (index > 0)
            key += QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
        writeParameterLine(variable, key, index, value, QString(), out, scenario ? scenario->configGlobal() : nullptr);
        // Only the branch that fits the written value is followed: with a default of "YES", the
        // dependents of the option "YES" are written and those of "NO" are not. A variable without
        // options passes straight to its children.
        if (variable->hasOptions()) {
            for (SVariableOption *option : *variable->options()) {
                if (option && option->value.compare(value, Qt::CaseInsensitive) == 0 && option->dependents
                    && !option->dependents->isEmpty())
                    writeParameterDefaults(*option->dependents, out);
            }
        } else if (variable->children() && !variable->children()->isEmpty()) {
            writeParameterDefaults(*variable->children(), out);
        }
    }
}

bool SFileOutputHandler::recordGlobalValue(const QString &key, const QString &value, SVariable *variable)
{
    Q_UNUSED(variable);
    // Returns true when the key is already known, which tells the caller to skip it. The first
    // value recorded stays, and a later one is not compared with it.
    if (m_globalValues.contains(key))
        return true;
    m_globalValues.insert(key, value);
    return false;
}

void SFileOutputHandler::writeIpQueueDefaults(QTextStream &out)
{
    // Fallback lines for two queue keys. This has to run after the type defaults, so that a
    // default the catalogue gave for either key is already recorded and wins.
    static const char *const pairs[][2] = {{"IP-QUEUE-PRIORITY-QUEUE-SIZE", "150000"}, {"IP-QUEUE-TYPE", "FIFO"}};
    for (const auto &pair : pairs) {
        const QString key = QLatin1String(pair[0]);
        if (m_globalValues.contains(key))
            continue;
        // Recorded even if the scenario level turns out to have written the key, so later defaults
        // treat it as settled.
        m_globalValues.insert(key, QLatin1String(pair[1]));
        // A key the scenario level already wrote is not repeated.
        QHash<QString, QString> &global = m_writtenKeys[QStringLiteral("Global")];
        if (global.contains(key))
            continue;
        // Entering the key under "Global" makes it count as a scenario-level line, just like those
        // written from the scenario's own entries.
        global.insert(key, QLatin1String(pair[1]));
        out << key << ' ' << pair[1] << '\n';
    }
}

void SFileOutputHandler::setSideFilePaths()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    // Only the presence of a key matters; the value of the entry is not read. Each path is the
    // base path plus a fixed suffix, so a base of "/tmp/net" gives "/tmp/net.bgp" for the BGP key.
    // A path whose key is absent keeps what it held before.
    for (const SModVariableEntry *entry : scenario->configGlobal()->variables()) {
        if (!entry)
            continue;
        const QString &keyword = entry->keyword;
        if (keyword == QLatin1String("BACKGROUND-TRAFFIC-CONFIG-FILE"))
            m_backgroundTrafficFile = m_basePath + QStringLiteral(".bgtraffic");
        else if (keyword == QLatin1String("NODE-POSITION-FILE"))
            m_nodePositionFile = m_basePath + QStringLiteral(".nodes");
        else if (keyword == QLatin1String("LINK-16-SLOT-FILE"))
            m_slotFile = m_basePath + QStringLiteral(".slot");
        else if (keyword == QLatin1String("MULTICAST-GROUP-FILE"))
            m_memberFile = m_basePath + QStringLiteral(".member");
        else if (keyword == QLatin1String("BGP-CONFIG-FILE"))
            m_bgpFile = m_basePath + QStringLiteral(".bgp");
        else if (keyword == QLatin1String("FAULT-CONFIG-FILE"))
            m_faultFile = m_basePath + QStringLiteral(".fault");
    }
}

// ---------------------------------------------------------------------------
// Group level and interface configuration
// ---------------------------------------------------------------------------

void SFileOutputHandler::writeGroupLevel(QTextStream &out)
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    // Only the position groups own keys of their own; the default group and
    // the placement records are stated by their members' NODE-PLACEMENT.
    // Their dialog also holds the whole node configuration, which written
    // with a group's index would read back as interface settings.
    const QList<SGroupData *> groups = scenario->groups();
    // Position 0 is the default group, hence the loop from 1 and the size less one. With five
    // groups of which two are mobility groups, positions 1 and 2 are written as index 0 and 1. An
    // empty list gives -1 and no pass, which works because the type is signed.
    const qsizetype count = std::min<qsizetype>(scenario->mobilityGroupCount(), groups.size() - 1);
    const QStringList &keys = SGroupData::positionGroupKeys();
    for (qsizetype position = 1; position <= count; ++position) {
        SGroupData *group = groups.at(position);
        if (!group)
            continue;
        // A position group's keys go at its position less one, where the
        // loader and the simulator look for them.
        const int index = int(position) - 1;
        group->setGroupIndex(index);
        // Entries that still carry another index are moved to the group's present one, since the
        // lookups below ask by that index and would miss them. The list is copied first, so moving
        // entries cannot upset the loop.
        const QList<SModVariableEntry *> entries = group->variables();
        for (SModVariableEntry *entry : entries)
            if (entry && entry->index != index)
                group->setEntryIndex(entry, index);

        // The member list is the group's own, whatever an older entry says.
        out << "MOBILITY-GROUP[" << index << "] " << SGroupData::memberListText(group->memberIds()) << '\n';
        // The remaining keys follow in the order of positionGroupKeys. Keys that are missing or
        // blank give no line.
        for (const QString &key : keys) {
            if (key == QLatin1String("MOBILITY-GROUP"))
                continue;
            QString value;
            if (!group->getVariable(key, index, value) || value.trimmed().isEmpty())
                continue;
            const QString name = QStringLiteral("%1[%2]").arg(key).arg(index);
            // A value that fails the check costs only its own line; the group's other keys are
            // still written.
            if (!checkWritableValue(name, value, group))
                continue;
            // The converted text is used only when the conversion reports success. Otherwise the
            // value goes out as it was entered.
            bool ok = false;
            const QString converted = formatValueWithUnit(value, &ok);
            out << name << ' ' << (ok ? converted : value) << '\n';
        }
    }
}

void SFileOutputHandler::setVariableArrayIndex(SVariable *variable, int index)
{
    if (!variable)
        return;
    // A variable whose default is the literal text "[array_index]" takes its own position as
    // value, so element 3 gets the value "3". Other variables keep their value and change only the
    // index.
    variable->setArrayIndex(index);
    if (variable->element().attribute(QStringLiteral("default")) == QLatin1String("[array_index]"))
        variable->setValue(QString::number(index));
}

void SFileOutputHandler::writeInterfaceConfiguration(QTextStream &out)
{
    // Prints what writeNodeInterfaceAddresses has collected, so that method must have run before.
    // Nothing is worked out from the interfaces here.
    writeSectionComment(out, QStringLiteral("Interface Configuration"));
    // The address lines were stored with a newline of their own, so each is followed by an empty
    // line. The parameter lines were stored without one.
    for (const QString &line : std::as_const(m_interfaceConfigurationLines))
        out << line << '\n';
    // The three groups hold the lines qualified by ATM, IPv4 and IPv6 addresses, in that order.
    writeInterfaceLineGroup(m_interfaceLineGroups1, out);
    writeInterfaceLineGroup(m_interfaceLineGroups2, out);
    writeInterfaceLineGroup(m_interfaceLineGroups3, out);
    out << '\n';
}

void SFileOutputHandler::writeInterfaceLineGroup(const LineGroups &groups, QTextStream &out)
{
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const QString &line = it.key();
        QStringList cleaned;
        // Addresses are compared after cleaning, so two spellings that clean to the same text are
        // listed once, at the place of the first.
        QSet<QString> seen;
        for (const QString &text : it.value()) {
            const QString address = sfoSectionsCleanAddress(text);
            if (seen.contains(address))
                continue;
            seen.insert(address);
            cleaned.append(address);
        }
        // Only the first blank separates key and value, so a value may itself contain blanks. A
        // line without a blank is a key with an empty value.
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString name = blank < 0 ? line : line.left(blank);
        const QString valuePart = blank < 0 ? QString() : line.mid(blank);
        bool ok = false;
        const QString converted = formatValueWithUnit(valuePart, &ok);
        const QString qualifiers = cleaned.join(QLatin1Char(' '));
        // The addresses are checked together with the value because both end up on the same line.
        if (!checkWritableValue(name, qualifiers + valuePart, nullptr))
            continue;
        out << '[' << qualifiers << "] " << name << ' ' << (ok ? converted : valuePart) << '\n';
    }
}

const SFileOutputHandler::LineGroups &SFileOutputHandler::interfaceLineGroups(int which) const
{
    // Any number other than 1 or 2 selects the third group; there is no range check.
    if (which == 1)
        return m_interfaceLineGroups1;
    if (which == 2)
        return m_interfaceLineGroups2;
    return m_interfaceLineGroups3;
}

// ---------------------------------------------------------------------------
// Interface parameter tree
// ---------------------------------------------------------------------------

void SFileOutputHandler::writeInterfaceParameterTree(const QList<SVariable *> &variables, SInterface *interface,
                                                     QList<SModVariableEntry *> &entries,
                                                     QList<SModVariableEntry *> &out, bool writeDefaults)
{
    // Walks one level of the catalogue and calls itself for the levels below. Results leave by two
    // ways: parameters to be grouped by address are added to out, whose entries the caller must
    // delete, and lines with an interface index go straight to m_interfaceConfigurationLines. The
    // working list entries is shared by all levels, so a default added on one level can be found
    // on a deeper one.
    if (!interface)
        return;
    S3DVisualizerScenario *scenario = m_scenario.data();
    SConfigGlobal *global = scenario ? scenario->configGlobal() : nullptr;
    SAbstractComponent *connected = interface->connectedElement();
    auto *node = qobject_cast<SAbstractComponent *>(interface->node());

    // 1. Router model of the network, the node or the scenario level.
    QStringList routerKeys;
    // The nearest holder decides: first the connected element, then the node, then the scenario.
    // If none names a model the key list stays empty and no parameter gets special treatment
    // below.
    if (connected) {
        QString model;
        if (!connected->getVariable(QStringLiteral("ROUTER-MODEL"), 0, model)
            && !(node && node->getVariable(QStringLiteral("ROUTER-MODEL"), 0, model)) && global)
            global->getVariable(QStringLiteral("ROUTER-MODEL"), 0, model);
        if (!model.isEmpty())
            readRouterModelKeys(model, routerKeys);
        // Stored even when empty, so the model of the interface handled before does not linger.
        m_routerModelName = model;
    }

    const QString typeKey = interface->propertyType();
    const QString nodeId = QString::number(interface->nodeId());
    const QString interfaceIndex = QString::number(interface->id());

    for (SVariable *variable : variables) {
        if (!variable)
            continue;
        const QDomElement element = variable->element();
        const QString key = variable->key();
        // Not constant, because a default added under the interface's id moves the index there for
        // the line step.
        int index = variable->arrayIndex();
        bool written = false;

        // 2.-4.
        if (element.hasAttribute(QStringLiteral("invisible"))
            && element.attribute(QStringLiteral("invisible")).contains(typeKey, Qt::CaseInsensitive))
            continue;
        // A hidden key that has options is let through, because the dependents of its chosen
        // option may still have to be written. The tests further down keep the hidden key itself
        // out of the grouped lines.
        if (element.hasAttribute(QStringLiteral("keyvisible")) && !variable->hasOptions()
            && element.attribute(QStringLiteral("keyvisible")).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            continue;
        if (element.hasAttribute(QStringLiteral("visibilityrequires"))
            && !isVisibleForComponent(variable, interface, key, index))
            continue;
        // 5.-7.
        const bool interfaceIndexed =
            variable->attribute(QStringLiteral("interfaceindex")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        QString value;
        const bool own = SFileIOHandler::findVariableValue(entries, key, qint16(index), value);
        // An interface that is connected to nothing gets no parameters, so the walk ends here
        // before anything has been stored.
        if (!connected)
            return;
        // 8.
        QString subnetValue;
        const bool subnetHolds = connected->getVariable(key, index, subnetValue);
        const bool isArray = element.attribute(QStringLiteral("type")) == QLatin1String("Array");
        // Without a value of its own the interface inherits from the connected element, then the
        // node, then the scenario, then the catalogue default. Keys named by the router model stop
        // after the node and end up empty, unless they are arrays. The empty branches are
        // intended: getVariable has already filled the value inside the condition.
        if (!own) {
            if (subnetHolds)
                value = subnetValue;
            else if (node && node->getVariable(key, index, value))
                ;
            else if ((isArray || !routerKeys.contains(key)) && global && global->getVariable(key, index, value))
                ;
            else if (isArray || !routerKeys.contains(key))
                value = variable->attribute(QStringLiteral("default"));
            else
                value.clear();
        }
        // 9.
        if (!element.hasAttribute(QStringLiteral("default")) && !interfaceIndexed)
            continue;
        // 10.
        if (key == QLatin1String("PHY-LISTENABLE-CHANNELS") || key == QLatin1String("PHY-LISTENING-CHANNELS"))
            value = channelMaskValue(key, interface, variable->value());
        // 11.
        const bool fileValued = isFileValuedType(element.attribute(QStringLiteral("type")));
        if (own || subnetHolds) {
            // Puts back the connected element's value, which the channel mask step may have
            // replaced.
            if (!own)
                value = subnetValue;
            if (m_placeholderValues.contains(value.toLower(), Qt::CaseInsensitive))
                continue;
            if (fileValued)
                resolveFileValue(key, value, element);
            // A value held by a subnet is not repeated for each of its interfaces; a value held by
            // a link, or by the interface itself, is. Interface-indexed keys are left out because
            // they get a line of their own further down.
            if ((connected->type() == SComponentKind::Link || own) && key != QLatin1String("INTERFACE-TYPE")
                && !variable->hasAttribute(QStringLiteral("interfaceindex"))
                && element.attribute(QStringLiteral("keyvisible")).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0) {
                const QString keyword = index > 0 ? key + QLatin1Char('[') + QString::number(index) + QLatin1Char(']') : key;
                out.append(new SModVariableEntry(keyword, value, index));
            }
            // Only a value of the interface's own counts as written. An inherited one does not
            // switch on the defaults for the levels below.
            if (own)
                written = true;
        } else {
            // Control channel keys are added only for nodes of type GSM-BS or GSM-MS. For other
            // nodes they are still marked as handled, which keeps them out of the default branch.
            bool gsmHandled = false;
            if (key.contains(QLatin1String("GSM-CONTROL-CHANNEL"))) {
                QString gsmType;
                if (node && node->getVariable(QStringLiteral("GSM-NODE-TYPE"), index, gsmType)
                    && (gsmType.compare(QLatin1String("GSM-BS"), Qt::CaseInsensitive) == 0
                        || gsmType.compare(QLatin1String("GSM-MS"), Qt::CaseInsensitive) == 0))
                    out.append(new SModVariableEntry(key, value, index));
                gsmHandled = true;
            }
            if (!gsmHandled) {
                // An optional variable needs a holder. The value at hand may be just the catalogue
                // default, so node and scenario are asked again and the variable is skipped if
                // neither has it.
                if (variable->isOptional()) {
                    QString held;
                    if ((node && node->getVariable(key, index, held)) || (global && global->getVariable(key, index, held)))
                        value = held;
                    else
                        continue;
                }
                if (m_placeholderValues.contains(value.toLower(), Qt::CaseInsensitive))
                    continue;
                if (fileValued)
                    resolveFileValue(key, value, element);
                // The walk starts with this flag off. It comes on beneath a variable the interface
                // sets itself, so defaults are stated where they complete such a choice and not
                // for the whole catalogue.
                if (writeDefaults) {
                    written = true;
                    if (key != QLatin1String("INTERFACE-TYPE") && key != QLatin1String("INTERFACE-NUMBER")
                        && element.attribute(QStringLiteral("keyvisible")).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0) {
                        // Three ways for a default: an array element goes to out as KEY[n], an
                        // interface-indexed key goes to the working list so that the line step
                        // finds it, and a plain key goes to out only if it differs from the
                        // scenario level.
                        if (index > 0) {
                            out.append(new SModVariableEntry(key + QLatin1Char('[') + QString::number(index) + QLatin1Char(']'),
                                                             value, index));
                        } else if (interfaceIndexed) {
                            auto *entry = new SModVariableEntry(key, value, interface->id());
                            // The caller deletes what is in out but not what is in entries, so
                            // this entry is kept in m_ownedEntries instead.
                            m_ownedEntries.append(entry);
                            entries.append(entry);
                            // The entry was stored under the interface's id, so the lookup below
                            // must use it too. For interface 2 the index changes from 0 to 2; with
                            // 0 the new entry would not be found.
                            index = interface->id();
                        } else if (differsFromScenarioLevel(key, value)) {
                            out.append(new SModVariableEntry(key, value, index));
                        }
                    }
                }
            }
        }
        // 12. Interface configuration line.
        QString lineText;
        // The text is read from the working list and not from value. A setting merely inherited
        // from the subnet, node or scenario therefore gives no indexed line unless it was added to
        // the list above.
        if (interfaceIndexed && key != QLatin1String("INTERFACE-NAME")
            && SFileIOHandler::findVariableValue(entries, key, qint16(index), lineText)) {
            bool passOver = false;
            if (key == QLatin1String("INTERFACE-TYPE")) {
                if (lineText.compare(QLatin1String("DEFAULT"), Qt::CaseInsensitive) == 0) {
                    passOver = true;
                } else {
                    // The number comes from the interface's own entry, else from the catalogue
                    // default of an INTERFACE-NUMBER variable on this same level, else it is the
                    // text DEFAULT_NUMBER.
                    QString number;
                    if (!SFileIOHandler::findVariableValue(entries, QStringLiteral("INTERFACE-NUMBER"), qint16(index), number)) {
                        number = QStringLiteral("DEFAULT_NUMBER");
                        for (SVariable *other : variables) {
                            if (other && other->key() == QLatin1String("INTERFACE-NUMBER")) {
                                number = other->attribute(QStringLiteral("default"));
                                break;
                            }
                        }
                    }
                    // Type and number share one line: type "X" with number "1" is written as "X
                    // 1".
                    lineText += QLatin1Char(' ') + number;
                }
            }
            if (!passOver && key == QLatin1String("IP-SUBNET-MASK")) {
                // A mask equal to that of the link or subnet says nothing new and is left out; a
                // different one is written. The comparison is by text, so the same mask in another
                // notation counts as different.
                if (connected->type() == SComponentKind::Link) {
                    auto *link = qobject_cast<SLink3D *>(connected);
                    if (link && link->linkAddress() && link->linkAddress()->mask() == lineText)
                        passOver = true;
                } else if (connected->type() == SComponentKind::WiredSubnet
                           || connected->type() == SComponentKind::WirelessSubnet) {
                    auto *subnet = qobject_cast<SSubnet3D *>(connected);
                    if (subnet && subnet->subnetAddress() && subnet->subnetAddress()->mask() == lineText)
                        passOver = true;
                }
            }
            // This also skips the descent, so parameters that depend on the omitted one are not
            // visited.
            if (passOver)
                continue;
            // The bracket after the key holds the interface's id and not the array index, as in
            // "[3] KEY[0] " for interface 0 of node 3.
            const QString prefix = sfoSectionsPadded(QLatin1Char('[') + nodeId + QStringLiteral("] ") + key
                                                     + QLatin1Char('[') + interfaceIndex + QStringLiteral("] "));
            // Here only the line is dropped. Unlike the cases passed over above, the parameters
            // beneath UNNUMBERED are still walked.
            if (!(key == QLatin1String("UNNUMBERED") && lineText == QLatin1String("NO"))) {
                if (checkWritableValue(key, lineText, interface))
                    m_interfaceConfigurationLines.append(prefix + lineText);
            }
        }
        // 13. Descent.
        bool flag = writeDefaults || written;
        if (variable->hasOptions()) {
            for (SVariableOption *option : *variable->options()) {
                if (option && option->value.compare(value, Qt::CaseInsensitive) == 0 && option->dependents
                    && !option->dependents->isEmpty())
                    writeInterfaceParameterTree(*option->dependents, interface, entries, out, flag);
            }
        } else if (variable->children() && !variable->children()->isEmpty()) {
            writeInterfaceParameterTree(*variable->children(), interface, entries, out, flag);
        } else if (isArray) {
            // The element count is the interface's own entry if there is one, which also turns on
            // the defaults for the elements. Otherwise the inherited or default value serves as
            // the count.
            QString count;
            if (SFileIOHandler::findVariableValue(entries, key, qint16(index), count)) {
                written = true;
                flag = writeDefaults || written;
            } else {
                count = value;
            }
            bool ok = false;
            // A count of "3" gives elements 0, 1 and 2. Text that is not a whole decimal number
            // gives none, and the highest index used is MaxIndex however large the count.
            const int elements = count.trimmed().toInt(&ok, 10);
            for (int i = 0; ok && i < elements && i <= SModVariableEntry::MaxIndex; ++i)
                collectComponentParameters(element, entries, out, i, flag, interface, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------
// Interface addresses
// ---------------------------------------------------------------------------

int SFileOutputHandler::addressKind(const QString &text)
{
    // The whole text is classified; text outside Latin-1 is no address.
    for (const QChar c : text)
        if (c.unicode() > 0xff || c.isNull())
            return -1;
    // After the loop each character fits into one byte and none is zero. The conversion therefore
    // loses nothing, and the C string does not end early and pass a mere beginning off as an
    // address.
    const QByteArray bytes = text.toLatin1();
    return AddressMap_GetAddressStringType(bytes.constData());
}

// Works in two steps: each interface first adds its lines to the shared lists, then the three
// groups are compared with the keys already written. No stream is touched;
// writeInterfaceConfiguration prints the result later.
void SFileOutputHandler::writeNodeInterfaceAddresses()
{
    S3DVisualizerScenario *scenario = m_scenario.data();
    if (!scenario)
        return;
    const QList<SAbstractComponent *> components = scenario->componentsOfType(SComponentKind::Interface);
    // A guarded pointer becomes null if its interface is destroyed while the loop runs, and a
    // component that is not an SInterface is null from the start. Both are skipped below.
    QList<QPointer<SInterface>> interfaces;
    for (SAbstractComponent *component : components)
        interfaces.append(qobject_cast<SInterface *>(component));
    for (const QPointer<SInterface> &interface : std::as_const(interfaces)) {
        if (!interface)
            continue;
        const QString protocol = interface->networkProtocolText().trimmed();
        const QString nodeId = QString::number(interface->nodeId());
        // The protocol decides only which address the status message shows. What is written
        // depends on the address text itself.
        QString status;
        if (protocol.compare(QLatin1String("IPv6"), Qt::CaseInsensitive) == 0)
            status = QStringLiteral("Saving: \t Node[%1] interface, IP Address: %2").arg(nodeId, interface->ipv6Address());
        else if (protocol.compare(QLatin1String("DUAL-IP"), Qt::CaseInsensitive) == 0)
            status = QStringLiteral("Saving: \t Node[%1] interface, IP Address: %2, %3")
                         .arg(nodeId, interface->ipv4Address(), interface->ipv6Address());
        else
            status = QStringLiteral("Saving: \t Node[%1] interface, IP Address: %2").arg(nodeId, interface->ipv4Address());
        SFileIOHandler::instance()->showStatusMessage(status);
        writeInterfaceAddresses(interface->propertyType(), interface, m_interfaceLineGroups1, m_interfaceLineGroups2,
                                m_interfaceLineGroups3);
        advanceProgress();
    }
    // Registration waits until all interfaces have been collected, so that each group line is seen
    // with its full address list.
    registerAddressLines(m_interfaceLineGroups1);
    registerAddressLines(m_interfaceLineGroups2);
    registerAddressLines(m_interfaceLineGroups3);
}

void SFileOutputHandler::writeInterfaceAddresses(const QString &typeKey, SInterface *interface, LineGroups &groups1,
                                                 LineGroups &groups2, LineGroups &groups3)
{
    Q_UNUSED(typeKey);
    if (!interface)
        return;
    // 1. The parameter tree on a working copy of the interface's entries.
    QList<SModVariableEntry *> entries = interface->variables();
    // The entries in this list belong to this method, so both ways out after the walk have to
    // delete them.
    QList<SModVariableEntry *> out;
    if (const QList<QPointer<SSDCustomTableWidgetPropEditor>> *categories =
            sfoSectionsCategories(interface->propertyType())) {
        // A category title that appears twice is walked once; a second walk would store its lines
        // again.
        QStringList seen;
        const QList<QPointer<SSDCustomTableWidgetPropEditor>> tables = *categories;
        for (const QPointer<SSDCustomTableWidgetPropEditor> &table : tables) {
            if (!table || seen.contains(table->title(), Qt::CaseInsensitive))
                continue;
            seen.append(table->title());
            writeInterfaceParameterTree(sfoSectionsVariablesOf(table), interface, entries, out, false);
        }
    } else if (!interface->propertyType().isEmpty()) {
        reportError(QStringLiteral("the parameter catalogue has no element type \"%1\"; the parameters of %2 "
                                   "were not written.")
                        .arg(interface->propertyType(), elementLabel(interface)));
    }

    // 2.-3.
    const QString a = sfoSectionsCleanAddress(interface->addressText());
    // Without a usable address the grouped parameters have nothing to be qualified by and are
    // dropped. Lines with an interface index were stored during the walk and stay.
    if (a.isEmpty() || a == QLatin1String("N/A") || !checkWritableValue(QStringLiteral("IP-ADDRESS"), a, interface)) {
        qDeleteAll(out);
        return;
    }

    // 4. Address lines.
    const QString nodeId = QString::number(interface->nodeId());
    const QString interfaceIndex = QString::number(interface->id());
    // Builds the start of an indexed line, such as "[3] IP-ADDRESS[0] " for interface 0 of node 3.
    auto prefixFor = [&](const char *keyword) -> QString {
        return QLatin1Char('[') + nodeId + QStringLiteral("] ") + QLatin1String(keyword) + QLatin1Char('[')
            + interfaceIndex + QStringLiteral("] ");
    };
    int kind = -1;
    if (a.contains(QLatin1Char(','))) {
        QString ipv4;
        QString ipv6;
        QString last;
        for (const QString &part : a.split(QLatin1Char(','))) {
            last = part.trimmed();
            if (last.contains(QLatin1Char('.')))
                ipv4 = last;
            else if (last.contains(QLatin1Char(':')))
                ipv6 = last;
        }
        // Both address lines depend on this: a pair that ends in "N/A" gives neither of them.
        const bool lastAvailable = last != QLatin1String("N/A");
        kind = addressKind(ipv4);
        // The all-ones address is not written as an interface address. The kind remains IPv4 even
        // so.
        if (kind == AddressIpv4 && lastAvailable && ipv4 != QLatin1String("255.255.255.255"))
            m_interfaceConfigurationLines.append(sfoSectionsPadded(prefixFor("IP-ADDRESS")) + ipv4 + QLatin1Char('\n'));
        if (addressKind(ipv6) == AddressIpv6 && lastAvailable)
            m_interfaceConfigurationLines.append(sfoSectionsPadded(prefixFor("IPV6-ADDRESS")) + ipv6 + QLatin1Char('\n'));
    } else {
        kind = addressKind(a);
        if (kind == AddressIpv4 && a != QLatin1String("255.255.255.255"))
            m_interfaceConfigurationLines.append(sfoSectionsPadded(prefixFor("IP-ADDRESS")) + a + QLatin1Char('\n'));
        else if (kind == AddressIpv6)
            m_interfaceConfigurationLines.append(prefixFor("IPV6-ADDRESS") + a + QLatin1Char('\n'));
    }

    // 5. Grouped lines.
    for (SModVariableEntry *entry : std::as_const(out)) {
        if (entry->keyword == QLatin1String("INTERFACE-NAME") || entry->keyword == QLatin1String("IP-SUBNET-MASK"))
            continue;
        if (!checkWritableValue(entry->keyword, entry->value, interface))
            continue;
        // The whole text is the group key, so interfaces that share both key and value gather
        // under one line, while a different value starts another.
        const QString line = entry->keyword + QLatin1Char(' ') + entry->value;
        if (a.contains(QLatin1Char(',')) && a.contains(QLatin1Char(':'))) {
            const QStringList parts = a.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (entry->keyword != QLatin1String("ROUTING-PROTOCOL-IPv6")) {
                if (!parts.isEmpty())
                    groups2[line].append(parts.at(0).trimmed());
            } else if (parts.size() > 1) {
                groups3[line].append(parts.at(1).trimmed());
            }
        } else if (kind == AddressIpv4) {
            groups2[line].append(a);
        } else if (kind == AddressAtm) {
            groups1[line].append(a);
        } else if (kind == AddressIpv6) {
            groups3[line].append(a);
        }
    }
    // 6.
    qDeleteAll(out);
}

void SFileOutputHandler::registerAddressLines(LineGroups &groups)
{
    // The iterator moves on in the body, because erasing an entry already returns the next one.
    for (auto it = groups.begin(); it != groups.end();) {
        const QString &line = it.key();
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        QString keyPart = blank < 0 ? line : line.left(blank);
        keyPart.remove(sfoSectionsWhitespace());
        const QString valuePart = blank < 0 ? QString() : line.mid(blank).trimmed();
        // Addresses are removed from this copy while the loop reads the original list.
        QStringList remaining = it.value();
        for (const QString &address : it.value()) {
            const QString token = address.trimmed();
            // The table is kept per address and is created empty when the address is new.
            QHash<QString, QString> &written = m_writtenKeys[token];
            if (written.contains(keyPart))
                remaining.removeOne(address);
            else
                written.insert(keyPart, valuePart);
        }
        // A line that has lost all its addresses would be printed with empty brackets, so it is
        // taken out.
        if (remaining.isEmpty())
            it = groups.erase(it);
        else
            ++it;
    }
}

/*
 * Carries the switch settings of a parsed configuration store into the scenario's switches and
 * their ports. checkSwitchValidity drives the work: it first has addSwitchParam copy the switch
 * lines into variables, then builds each switch's VLAN table and matches port interfaces against
 * the port map. The variables are the shared state between these steps, so the copying has to come
 * before the matching. The helpers in the anonymous namespace find store lines by name and bring
 * addresses into a comparable form. An unmatched interface is logged and turns the result false,
 * but the remaining ports and switches are still processed.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Dialog/SSDPropertyDialog.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The leading integer of a qualifier (after white space, optional sign);
// 0 when there is none.
int sfileSwitchLeadingInt(const char *text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    // Digits are gathered in 64 bits and the sign is applied afterwards. Reading stops at the
    // first non-digit, so "12abc" gives 12 and "abc" gives 0.
    qint64 v = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + (*text - '0');
        // Capping on every digit keeps a long digit string from overflowing. The cap is one above
        // INT32_MAX so that "-2147483648" still comes out as INT32_MIN, while the same digits
        // without a sign are clamped to INT32_MAX below.
        if (v > qint64(INT32_MAX) + 1)
            v = qint64(INT32_MAX) + 1;
    }
    if (negative)
        v = -v;
    return int(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
}

// A port map entry's address in the form interface texts use; empty for a
// node id or an ATM address (they match no interface).
QString sfileSwitchEntryAddress(const QString &value)
{
    // Parsing the text and printing it again gives different spellings of one address the same
    // text, which the plain string comparison in sfileSwitchMatches depends on.
    const QByteArray bytes = value.toLatin1();
    const int type = AddressMap_GetAddressStringType(bytes.constData());
    if (type == AddressIpv4) {
        uint32_t address = 0;
        bool isNodeId = false;
        IO_ParseNodeIdOrHostAddress(bytes.constData(), &address, &isNodeId);
        char text[16] = {};
        IO_ConvertIpv4AddressToString(address, text);
        return QString::fromLatin1(text);
    }
    if (type == AddressIpv6) {
        unsigned char address[16] = {};
        uint32_t nodeId = 0;
        IO_ParseNodeIdOrHostAddressIpv6(bytes.constData(), address, &nodeId);
        char text[64] = {};
        IO_ConvertIpv6AddressToString(address, text, false);
        return QString::fromLatin1(text);
    }
    return QString();
}

// The IPv4 and IPv6 parts of an address text ("a, b", "a" or "b").
void sfileSwitchSplitParts(const QString &text, QString &ipv4, QString &ipv6)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // A lone IPv6 text also stays in ipv4 and is not cleared there; ipv6 then receives its
    // formatted form. For "a, b" the two outputs are the two trimmed halves.
    ipv4 = parts.value(0).trimmed();
    if (parts.size() >= 2)
        ipv6 = SFileIOHandler::formatIpv6Address(parts.at(1).trimmed());
    else if (ipv4.contains(QLatin1Char(':')))
        ipv6 = SFileIOHandler::formatIpv6Address(ipv4);
    else
        ipv6.clear();
}

bool sfileSwitchMatches(const QString &interfaceText, const QString &entryAddress)
{
    // Entries that are neither IPv4 nor IPv6 arrive here as empty text and must not match an
    // interface whose own text is empty.
    if (entryAddress.isEmpty())
        return false;
    if (interfaceText.contains(QLatin1Char(','))) {
        QString i4;
        QString i6;
        QString e4;
        QString e6;
        sfileSwitchSplitParts(interfaceText, i4, i6);
        sfileSwitchSplitParts(entryAddress, e4, e6);
        return i4 == e4 || i6 == e6;
    }
    return entryAddress == interfaceText;
}

// The slots of a name's lines (with a value) in store order, through the
// file layer's index while it is filled.
QList<int> sfileSwitchNameLines(const NodeInput *store, const char *name)
{
    QList<int> out;
    SFileIOHandler *io = SFileIOHandler::instance();
    const bool indexed = io->parameterIndexCount() > 0;
    // Without a filled index the scan covers the whole store from slot 0. With one it starts at
    // the name's first slot, and a negative start skips the loop, giving an empty list.
    const int start = indexed ? io->parameterIndexOf(name) : 0;
    for (int i = start; i >= 0 && i < store->lineCount; ++i) {
        const char *n = store->parameterNames[i];
        const bool same = n && std::strcmp(n, name) == 0;
        // With the index in use, lines of one name are taken to be adjacent, so the first
        // different name ends the run. The unindexed scan has to go on, since matches may lie
        // anywhere.
        if (indexed && !same)
            break;
        if (same && store->valueTexts[i])
            out.append(i);
    }
    return out;
}

} // namespace

// Copies the port map and mapping type lines of each switch into its variables, and a mapping type
// without qualifier into the global configuration. Lines are grouped by switch id once, which
// avoids scanning the store again for every switch.
void SFileInputHandler::addSwitchParam()
{
    NodeInput *store = m_nodeInput.get();
    if (!store || !m_scenario)
        return;
    // The switch lines by the leading integer of their qualifier, in store
    // order: every switch sees only its own lines.
    QHash<int, QList<int>> linesBySwitch;
    QList<int> lines = sfileSwitchNameLines(store, "SWITCH-PORT-MAP");
    lines += sfileSwitchNameLines(store, "SWITCH-PORT-MAPPING-TYPE");
    // The two lists were collected one name after the other; sorting the slot numbers restores
    // store order across both names.
    std::sort(lines.begin(), lines.end());
    // Lines without a qualifier belong to no particular switch and are left out here; the lookup
    // at the end of the method handles the mapping type among them.
    for (int i : std::as_const(lines))
        if (store->qualifierTexts[i])
            linesBySwitch[sfileSwitchLeadingInt(store->qualifierTexts[i])].append(i);
    for (SSwitch3D *sw : m_scenario->switches()) {
        if (!sw)
            continue;
        for (int i : linesBySwitch.value(sw->id())) {
            // A line without an instance index carries a negative number and is stored under index
            // 0.
            const int index = store->instanceIndexes[i] < 0 ? 0 : store->instanceIndexes[i];
            if (!SModVariableEntry::isStorableIndex(index))
                continue;
            sw->setVariable(new SModVariableEntry(QString::fromLatin1(store->parameterNames[i]),
                                                  QString::fromLatin1(store->valueTexts[i]), index));
        }
    }
    // One byte more than the 2048 passed as the limit, so the zero-filled buffer has room for a
    // terminator.
    QByteArray value(2049, '\0');
    bool found = false;
    bool qualified = false;
    int level = LevelNone;
    IO_FindIndexedParameterIpv4(IO_AnyNode, IO_AnyAddress, store, "SWITCH-PORT-MAPPING-TYPE", -1, false, &found,
                                &qualified, value.data(), &level, 2048);
    // A value found at a qualified level applies to part of the network only and must not become
    // the scenario-wide setting.
    if (found && level == LevelUnqualified)
        m_scenario->configGlobal()->setVariable(new SModVariableEntry(
            QStringLiteral("SWITCH-PORT-MAPPING-TYPE"), QString::fromLatin1(value.constData()), 0));
}

// Builds the VLAN table of one switch, keyed by instance index, from the member set lines whose
// qualifier covers it. Unqualified member and untagged lines go to the global configuration
// instead. The table is assigned at the end in every case, so a switch without matching lines gets
// an empty one.
void SFileInputHandler::createVLanInfo(SSwitch3D *sw)
{
    if (!sw || !m_scenario)
        return;
    NodeInput *store = m_nodeInput.get();
    SSwitch3D::VlanTable table;
    if (store) {
        const char *memberKey = "SWITCH-VLAN-MEMBER-SET";
        const char *untaggedKey = "SWITCH-VLAN-UNTAGGED-MEMBER-SET";
        const QList<int> memberLines = sfileSwitchNameLines(store, memberKey);
        const QList<int> untaggedLines = sfileSwitchNameLines(store, untaggedKey);
        // Call this only for lines that have a qualifier; both uses below test for null first.
        auto covers = [store, sw](int i) {
            int kind = 0;
            return IO_QualifierMatchesIpv4(uint32_t(sw->id()), IO_AnyAddress, store->qualifierTexts[i], &kind);
        };
        auto instanceOf = [store](int i) { return store->instanceIndexes[i] < 0 ? 0 : store->instanceIndexes[i]; };
        for (const QList<int> *lines : {&memberLines, &untaggedLines}) {
            for (int i : *lines) {
                const QString key = QString::fromLatin1(store->parameterNames[i]);
                const QString value = QString::fromLatin1(store->valueTexts[i]);
                if (!store->qualifierTexts[i]) {
                    m_scenario->configGlobal()->setVariable(new SModVariableEntry(key, value, instanceOf(i)));
                    continue;
                }
                // Only member set lines create a VLAN entry. Qualified untagged lines are picked
                // up by the inner loop as a companion to a member line, so one without a member
                // line of the same index has no effect.
                if (lines != &memberLines || !covers(i))
                    continue;
                auto info = std::make_shared<SVLanInfo>();
                info->setMemberSet(value);
                // The first untagged line with the same instance index that covers the switch
                // wins. A member line with index 2 takes the untagged line with index 2, and lines
                // without an index pair up as 0.
                for (int u : std::as_const(untaggedLines)) {
                    if (store->qualifierTexts[u] && instanceOf(u) == instanceOf(i) && covers(u)) {
                        info->setUntaggedMemberSet(QString::fromLatin1(store->valueTexts[u]));
                        break;
                    }
                }
                table.insert(instanceOf(i), info);
                sw->setVlanInfo(table);
            }
        }
    }
    sw->setVlanInfo(table);
}

// Gives ports their identifiers from the port map and hands switch variables down to them. Returns
// false when at least one examined interface has no map entry; a missing scenario or automatic
// mapping counts as valid.
bool SFileInputHandler::checkSwitchValidity()
{
    addSwitchParam();
    if (!m_scenario)
        return true;
    QList<SVariable *> portVariables;
    if (SPropertyDialogRegistry *registry = SPropertyDialogRegistry::existingInstance())
        if (registry->hasPropertyDialog(QStringLiteral("Switch")))
            if (SSDPropertyDialog *dialog = registry->getPropertyDialog(QStringLiteral("Switch")))
                dialog->switchPortVariables(portVariables);
    // These keys decide which switch variables may be copied to ports. If the dialog is not
    // available the set stays empty, and ports are still mapped but receive no variables.
    QSet<QString> portKeys;
    for (SVariable *variable : std::as_const(portVariables))
        if (variable)
            portKeys.insert(variable->key());

    QString scenarioType = QStringLiteral("MANUAL");
    m_scenario->configGlobal()->getVariable(QStringLiteral("SWITCH-PORT-MAPPING-TYPE"), 0, scenarioType);
    if (scenarioType == QLatin1String("AUTO"))
        return true;

    bool allMatched = true;
    for (SSwitch3D *sw : m_scenario->switches()) {
        if (!sw)
            continue;
        createVLanInfo(sw);
        QString type = scenarioType;
        // A switch's own mapping type is consulted only while the scenario-wide one is MANUAL.
        // AUTO on a single switch skips just that switch, after its VLAN table has been built.
        if (type == QLatin1String("MANUAL"))
            sw->getVariable(QStringLiteral("SWITCH-PORT-MAPPING-TYPE"), 0, type);
        if (type == QLatin1String("AUTO"))
            continue;
        QList<SModVariableEntry *> mapEntries;
        paramsWithParticularKey(sw->variables(), mapEntries, QStringLiteral("SWITCH-PORT-MAP"));
        // Kept parallel to mapEntries, so position e means the same entry in both lists.
        // Converting once here saves parsing the addresses again for every port.
        QList<QString> entryAddresses;
        entryAddresses.reserve(mapEntries.size());
        for (SModVariableEntry *entry : std::as_const(mapEntries))
            entryAddresses.append(sfileSwitchEntryAddress(entry->value));

        for (SSwitchPort *port : sw->ports()) {
            if (!port)
                continue;
            SLink3D *link = port->link();
            QList<SInterface *> interfaces;
            if (link) {
                // The kind is compared as well as the id, because the other end of the link may be
                // a different sort of component with the same number. If both ends are on this
                // switch, both interfaces are checked.
                auto onThisSwitch = [sw](SAbstractComponent *end) {
                    return end && end->type() == SComponentKind::Switch && end->id() == sw->id();
                };
                if (onThisSwitch(link->source()) && link->sourceInterface())
                    interfaces.append(link->sourceInterface());
                if (onThisSwitch(link->destination()) && link->destinationInterface())
                    interfaces.append(link->destinationInterface());
            }
            // A port without a link has no interfaces to check, so it counts as matched, keeps its
            // present identifier and still receives variables below.
            bool portMatched = true;
            for (SInterface *interface : std::as_const(interfaces)) {
                const QString text = interface->addressText();
                qsizetype match = -1;
                for (qsizetype e = 0; e < mapEntries.size(); ++e) {
                    if (sfileSwitchMatches(text, entryAddresses.at(e))) {
                        match = e;
                        break;
                    }
                }
                if (match < 0) {
                    // Reported and passed over, so that one unmatched
                    // interface does not leave every later switch unmapped.
                    writeToErrorLog(
                        QStringLiteral("Error: No SWITCH-PORT-MAP entry of switch %1 matches interface %2.")
                            .arg(sw->id())
                            .arg(text),
                        false);
                    allMatched = false;
                    portMatched = false;
                    continue;
                }
                port->setPortIdentifier(mapEntries.at(match)->index);
            }
            if (!portMatched)
                continue;
            const int identifier = port->portIdentifier();
            for (SModVariableEntry *entry : sw->variables()) {
                if (!entry || !portKeys.contains(entry->keyword))
                    continue;
                // Index 0 applies to all ports of the switch, any other index to the port with
                // that identifier. For port 3, entries with index 0 or 3 pass and one with index 2
                // is skipped.
                if (entry->index != 0 && entry->index != identifier)
                    continue;
                // A key the port already has is left alone, so existing port settings take
                // precedence over values from the switch.
                if (port->hasVariable(entry->keyword, 0))
                    continue;
                // The copy is stored under index 0, the same index the check above asks for, since
                // on the port itself the port number is no longer needed.
                port->setVariable(new SModVariableEntry(entry->keyword, entry->value, 0));
            }
        }
    }
    return allMatched;
}

/*
 * Finds the value that the stored configuration lines give a parameter for one interface or one
 * network element, together with the level of the qualifier that supplied it. The interface
 * look-up picks one address of the interface and hands the search to the look-up for that address
 * family. The network look-up walks the lines itself and keeps the one with the highest score. To
 * keep that walk short, the lines sharing a name are indexed once by qualifier, and the index is
 * dropped when the parameter index reports a new generation. NETWORK-PROTOCOL on an interface is
 * not read from a line but derived from the address map, and may be written back to the interface
 * and its network.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/TextUtilities.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ConfigFileParser/SFileIOException.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SInterface.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSatellite.h"
#include "Visualizer/Elements/SSubnet3D.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"
#include "Visualizer/Scenario/SVisualizerHost.h"

#include <QDomElement>
#include <QDomNode>

#include <algorithm>
#include <cstring>
#include <string>

// The lines of one name's run, split by what their qualifier can match, so
// that one element's network-level look-up meets only lines that can apply
// to it. Lines that fit no bucket stay in `general`, which is always walked.
struct SFileInputHandler::ParametersRunIndex
{
    int end = 0;                              // one past the run's last slot
    std::vector<int> general;                 // unqualified, ATM and other forms
    QHash<QString, std::vector<int>> byItem;  // network lists: by network text
    QHash<QString, std::vector<int>> byFirst; // interface lists: by first address
    // For the node look-ups: lines qualified by one node id, by that id, and
    // every other line of the run.
    QHash<int, std::vector<int>> byNode;
    std::vector<int> notSingleNode;
};

namespace {

// One flag for the whole program, so every handler is affected. When set, the network-level
// look-up tests each line of a run instead of the indexed buckets.
bool paramRetrPlainRunWalk = false;

// The address parsers report their own syntax messages; while a network key
// text is only being read back, a refusal is an answer, not a fault.
class ParamRetrQuietLog
{
public:
    // Swaps in a sink that drops every message and keeps the one it replaced for the destructor to
    // put back.
    ParamRetrQuietLog()
        : m_previous(ConfigLog::setSink([](const QString &, bool) {}))
    {
    }
    // Runs on every way out of the scope, a thrown SFileIOException included, so a refused text
    // cannot leave logging switched off.
    ~ParamRetrQuietLog() { ConfigLog::setSink(std::move(m_previous)); }
    // A copy would put the same sink back a second time, at a moment when another one may be
    // installed.
    ParamRetrQuietLog(const ParamRetrQuietLog &) = delete;
    ParamRetrQuietLog &operator=(const ParamRetrQuietLog &) = delete;

private:
    ConfigLog::Sink m_previous;
};

// The comparison respects case unless told otherwise, and the callers here use both modes, so
// check the argument before moving a type-name test from one place to another.
bool paramRetrIsOneOf(const QString &text, std::initializer_list<const char *> names,
                      Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (const char *name : names)
        if (text.compare(QLatin1String(name), cs) == 0)
            return true;
    return false;
}


// 8-bit text of a qualifier item: characters above 255 become 0 (which ends
// the text for the C-style readers), the others their Latin-1 byte.
QByteArray paramRetrItemBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() > 255 ? '\0' : char(c.unicode()));
    return bytes;
}

// An interface address text as the model keeps it ("INVALID" when unset).
QString paramRetrAddress(const QString &text)
{
    // Turning "INVALID" into an empty text lets the callers drop unset addresses with a plain
    // emptiness test, so that an unset interface never matches a qualifier.
    return text == QLatin1String("INVALID") ? QString() : text;
}

// Gives different spellings of one IPv6 address the same text, so they can be compared as strings.
// Text that is not IPv6, or that the formatter refuses, comes back unchanged, so callers need no
// failure path.
QString paramRetrCanonicalIpv6(const QString &text)
{
    // Only the colon and TLA/NLA/SLA forms can name an IPv6 address. An ATM
    // address ("ICD-1.AID-2.PTP-3") is neither: reading it as one would log
    // an error for every ATM link of a sound file.
    if (!text.contains(QLatin1Char(':')) && !text.contains(QLatin1String("SLA"), Qt::CaseInsensitive))
        return text;
    try {
        return SFileIOHandler::formatIpv6Address(text);
    } catch (const SFileIOException &) {
        return text;
    }
}

// The texts a network element's own addresses are known by, for the run
// sub-index (exact texts and canonical IPv6 forms).
void paramRetrElementKeys(SAbstractComponent *network, QStringList &networks, QStringList &addresses)
{
    SSubnetAddress *address = nullptr;
    // An element that is neither a subnet nor a link gets no keys from here, which leaves it only
    // the lines in the run's general bucket.
    if (auto *subnet = qobject_cast<SSubnet3D *>(network))
        address = subnet->subnetAddress();
    else if (auto *link = qobject_cast<SLink3D *>(network))
        address = link->linkAddress();
    if (address) {
        // The index is searched by exact text, so the address goes in both as stored and in
        // canonical form. Otherwise a line that spells it the other way would be missed.
        networks << address->ipv4Address() << address->ipv6Address()
                 << paramRetrCanonicalIpv6(address->ipv6Address());
    }
    auto addInterface = [&addresses](SInterface *end) {
        if (!end)
            return;
        addresses << paramRetrAddress(end->ipv4Address()) << paramRetrAddress(end->ipv6Address())
                  << paramRetrCanonicalIpv6(paramRetrAddress(end->ipv6Address()));
    };
    // A link is known by both of its end interfaces and by its combined address text, whereas a
    // subnet is known by the destination interface of each member link.
    if (auto *link = qobject_cast<SLink3D *>(network)) {
        addInterface(link->sourceInterface());
        addInterface(link->destinationInterface());
        if (link->linkAddress())
            networks << link->linkAddressText();
    } else if (auto *subnet = qobject_cast<SSubnet3D *>(network)) {
        for (SLink3D *member : subnet->links())
            addInterface(member->destinationInterface());
    }
    // Unset addresses arrive as empty texts. An empty key says nothing about which element is
    // meant, so none may reach the index search.
    networks.removeAll(QString());
    addresses.removeAll(QString());
}

// An IPv6 address text read without letting a refusal stop the load.
bool paramRetrIpv6(const QString &text, Ipv6Address &address)
{
    // The guard lives until the function returns, so only messages from this one parse are
    // swallowed. On refusal the result is false and the caller must not rely on the address.
    ParamRetrQuietLog quiet;
    try {
        address = IO_QStringToIpv6Address(text);
        return true;
    } catch (const SFileIOException &) {
        return false;
    }
}

// Translates the match kind reported by AddressMap_GetNetworkProtocol into the level scale used by
// the look-ups. For example, kind 6 becomes LevelNetwork, which is what makes
// addInterfaceNetworkProtocol store the protocol on the network too. Kinds not listed count as no
// match.
int paramRetrMatchKindToLevel(int kind)
{
    switch (kind) {
    case 2: return LevelUnqualified;
    case 4: return LevelNodeId;
    case 6: return LevelNetwork;
    case 8: return LevelInterface;
    default: return LevelNone;
    }
}

// Every code not listed reads as "IP", so a derived protocol is never an empty text.
const char *paramRetrProtocolText(int code)
{
    switch (code) {
    case 2: return "IPv6";
    case 3: return "DUAL-IP";
    case 5: return "GSM-LAYER3";
    case 6: return "CELLULAR-LAYER3";
    case 8: return "NONE";
    default: return "IP";
    }
}

} // namespace

// Only the choice of candidate lines changes. Each candidate still passes through the same
// qualifier tests and scoring in RetrieveSubnetParameterFromNodeInput.
void SFileInputHandler::setParametersPlainRunWalk(bool on)
{
    paramRetrPlainRunWalk = on;
}

// With a visualizer host the message goes out as its signal; without one it falls back to the
// configuration log, so it is not lost.
void SFileInputHandler::parametersLog(const QString &text, bool isError) const
{
    if (SVisualizerHost *host = SVisualizerHost::instance())
        emit host->messageLogged(text, isError);
    else
        ConfigLog::write(text, isError);
}

// Returns the first slot of the lines bearing this name, or -1 when there is none. Callers must
// test for -1 before asking for the run index, which reads the slot without checking it.
int SFileInputHandler::parametersRunStart(const char *name) const
{
    const NodeInput *store = m_nodeInput.get();
    if (!store || !name || !store->parameterNames || store->lineCount <= 0)
        return -1;
    // The slot comes from the shared handler's index while the lines are read from this handler's
    // own store. It is therefore checked against the store's bounds and name before anyone uses
    // it.
    int start = SFileIOHandler::instance()->parameterIndexOf(name);
    if (start < 0 || start >= store->lineCount)
        return -1;
    if (!store->parameterNames[start] || std::strcmp(store->parameterNames[start], name) != 0)
        return -1;
    return start;
}

// Must run before either cache is read. Both hold slot numbers, which mean something only for the
// generation of the parameter index they were built under.
void SFileInputHandler::parametersInvalidateRuns()
{
    const quint64 generation = SFileIOHandler::instance()->parameterIndexGeneration();
    // The pointer test covers the first call, when the stored generation may already equal the
    // current one although no cache has been created.
    if (generation == m_parametersRunsGeneration && m_parametersRuns)
        return;
    m_parametersRunsGeneration = generation;
    m_parametersRuns = std::make_shared<QHash<int, ParametersRunIndex>>();
    m_parametersFoldedRuns.clear();
}

// Maps a name, ignoring case, to the first slot of each of its runs. With the names A, A, b, A in
// slots 0 to 3, "A" gives slots 0 and 3 and "B" gives slot 2. The returned reference holds until
// the cache is next invalidated.
const QList<int> &SFileInputHandler::parametersFoldedRuns(const QByteArray &name)
{
    parametersInvalidateRuns();
    if (m_parametersFoldedRuns.isEmpty()) {
        // One pass over the store: the first slot of every run, by the
        // case-folded name. Only the scans that ignore case use it.
        const NodeInput *store = m_nodeInput.get();
        const char *previous = nullptr;
        for (int i = 0; store && store->parameterNames && i < store->lineCount; ++i) {
            const char *lineName = store->parameterNames[i];
            if (!lineName)
                continue;
            // Compares with the exact spelling of the last named line, so two neighbouring
            // spellings that differ only in case are recorded as two runs under one folded key.
            if (previous && std::strcmp(previous, lineName) == 0)
                continue;
            previous = lineName;
            m_parametersFoldedRuns[QByteArray(lineName).toUpper()].append(i);
        }
        // The marker entry keeps the hash from being empty. Without it, a store with no names
        // would be scanned again on every call, since emptiness is the sign that the cache is not
        // built.
        m_parametersFoldedRuns.insert(QByteArrayLiteral("\x01"), {});
    }
    // The function returns a reference, so the empty answer has to outlive the call.
    static const QList<int> none;
    auto it = m_parametersFoldedRuns.constFind(name.toUpper());
    return it == m_parametersFoldedRuns.constEnd() ? none : it.value();
}

// Builds the index of one run on first request and reuses it afterwards. The start must be a slot
// accepted by parametersRunStart, because the store and the name are used here unchecked. The
// result refers into a QHash, so finish with it before asking for another run.
const SFileInputHandler::ParametersRunIndex &SFileInputHandler::parametersRunIndex(int start)
{
    parametersInvalidateRuns();
    auto it = m_parametersRuns->find(start);
    if (it != m_parametersRuns->end())
        return it.value();
    ParametersRunIndex &run = (*m_parametersRuns)[start];
    NodeInput *store = m_nodeInput.get();
    const char *name = store->parameterNames[start];
    int i = start;
    // The run ends at the first slot with no name or a different one. Case counts here, so a
    // differently cased spelling belongs to another run.
    for (; i < store->lineCount; ++i) {
        const char *lineName = store->parameterNames[i];
        if (!lineName || std::strcmp(lineName, name) != 0)
            break;
        char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        if (!qualifier) {
            // An unqualified line can apply to any element and to any node, so it goes into both
            // of the lists that are read regardless of the key.
            run.general.push_back(i);
            run.notSingleNode.push_back(i);
            continue;
        }
        QStringList items;
        const int kind = parseQualifiers(qualifier, items);
        // Only a line naming exactly one node can be filed under its id. A qualifier such as "3
        // thru 7" covers several nodes, so it goes to the shared list that every node look-up
        // reads.
        if (kind == QualifierNodeList && items.size() == 1 && !QByteArray(qualifier).contains("thru"))
            run.byNode[items.first().toInt()].push_back(i);
        else
            run.notSingleNode.push_back(i);
        bool placed = false;
        // A network list is filed under each of its items, unless one of them is an ATM address.
        // ATM items may be matched by texts composed with a node id, which the element's keys do
        // not contain, so such a line has to stay in the general list.
        if (kind == QualifierNetworkList && !items.isEmpty()) {
            placed = true;
            for (const QString &item : std::as_const(items)) {
                if (AddressMap_GetAddressStringType(paramRetrItemBytes(item).constData()) == AddressAtm) {
                    placed = false;
                    break;
                }
            }
            if (placed) {
                for (const QString &item : std::as_const(items)) {
                    std::vector<int> &lines = run.byItem[item];
                    // Slots are added in rising order, so looking at the last one is enough to
                    // keep a line that names the same network twice from being filed twice.
                    if (lines.empty() || lines.back() != i)
                        lines.push_back(i);
                }
            }
        } else if (kind == QualifierInterfaceList && !items.isEmpty()) {
            // The first address is enough as a key. An interface list applies only if its items
            // are the element's own interfaces, so the look-up will meet the line through one of
            // that element's addresses. IPv6 is made canonical to agree with the keys from
            // paramRetrElementKeys.
            QString first = items.first().trimmed();
            if (first.contains(QLatin1Char(':')))
                first = paramRetrCanonicalIpv6(first);
            if (AddressMap_GetAddressStringType(paramRetrItemBytes(first).constData()) != AddressAtm) {
                run.byFirst[first].push_back(i);
                placed = true;
            }
        } else if (kind == QualifierNodeList) {
            // A node list never names a network element.
            placed = true;
        }
        // Whatever could not be filed lands here, including ATM forms and lists that parsed to no
        // items, so no line that might apply to a network is lost to the index.
        if (!placed)
            run.general.push_back(i);
    }
    run.end = i;
    return run;
}

// Collects the lines that could apply to one node, in store order. The result is a copy, so it
// survives a later rebuild of the index.
std::vector<int> SFileInputHandler::parametersNodeLines(int start, int nodeId)
{
    const ParametersRunIndex &run = parametersRunIndex(start);
    std::vector<int> lines = run.notSingleNode;
    auto own = run.byNode.constFind(nodeId);
    if (own != run.byNode.constEnd()) {
        lines.insert(lines.end(), own->begin(), own->end());
        std::sort(lines.begin(), lines.end());
    }
    return lines;
}

// ---------------------------------------------------------------------------
// interface level

bool SFileInputHandler::hasExactOptionValue(const SVariable *variable, const QString &text)
{
    // A variable without options accepts nothing. The comparison is exact, so a value that differs
    // only in case is not found.
    if (!variable || !variable->options())
        return false;
    for (const SVariableOption *option : *variable->options())
        if (option && option->value == text)
            return true;
    return false;
}

// Looks up one parameter for an interface through one of its addresses. The subnet and node
// outputs are set even when nothing is found, but value and level are generally left alone in that
// case. The dual-address comparison at the end reads level, so the caller must pass it in already
// initialised.
bool SFileInputHandler::retriveParameterForInterfaceLevel(SInterface *interface, SAbstractComponent *&subnet,
                                                          SAbstractPoint *&node, const QString &key, int index,
                                                          QString &value, const SVariable *variable, bool ipv6,
                                                          int &level, bool useIndex)
{
    subnet = interface ? interface->connectedElement() : nullptr;
    node = interface ? interface->node() : nullptr;
    if (!interface || !m_nodeInput)
        return false;
    // An interface without a node is searched under the any-node id instead of being given up.
    const uint32_t nodeId = node ? uint32_t(node->id()) : IO_AnyNode;

    const QString addressText = interface->addressText();
    // "N/A" means there is no address to match against, so the look-up ends before any parsing.
    if (addressText.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0)
        return false;

    QString address = addressText.trimmed();
    int pieceCount = 1;
    if (addressText.contains(QLatin1Char(','))) {
        const QStringList pieces = addressText.split(QLatin1Char(','));
        pieceCount = int(pieces.size());
        // The key itself asks for the IPv6 half of a dual address, whatever the caller passed.
        if (key == QLatin1String("ROUTING-PROTOCOL-IPv6"))
            ipv6 = true;
        // Takes the first piece that has the mark of the wanted family, a colon for IPv6 or a dot
        // otherwise. The assignment comes before the test, so if no piece qualifies the last one
        // is used.
        for (const QString &piece : pieces) {
            address = piece.trimmed();
            if (piece.contains(ipv6 ? QLatin1Char(':') : QLatin1Char('.')))
                break;
        }
    }

    // Stays -1 unless the caller asks for an instance or the variable is one that is numbered by
    // interface.
    int lookupIndex = -1;
    bool fallback = false;
    int retryIndex = index;
    if (useIndex) {
        lookupIndex = index;
        fallback = true;
    }
    // The network-level look-up treats this key specially as well, by clearing its use of the
    // index. The interfaceindex case just below can still switch the fallback on again.
    if (key == QLatin1String("QUEUE-WEIGHT"))
        fallback = false;
    if (!useIndex && variable
        && variable->attribute(QStringLiteral("interfaceindex")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        // For variables marked this way the instance number in the configuration line is the
        // interface's own id, so it replaces the index the caller passed.
        lookupIndex = interface->id();
        retryIndex = lookupIndex;
        fallback = true;
    }

    // Fixed key and address buffers: an oversized one stops the load.
    char keyBuffer[2048];
    char addressBuffer[80];
    const QByteArray keyBytes = key.toLatin1();
    const QByteArray addressBytes = address.toLatin1();
    IO_SafeStringCopy(keyBuffer, 2047, keyBytes.constData());
    IO_SafeStringCopy(addressBuffer, 79, addressBytes.constData());
    // The result buffer must hold the longest line of the store. With a longest line of 5000
    // characters it gets 5002 bytes, and it never gets fewer than 2048.
    const int valueSize = std::max(2048, IO_GetMaxLineLength(m_nodeInput.get()) + 2);
    QByteArray buffer(valueSize, '\0');
    NodeInput *store = m_nodeInput.get();

    bool found = false;
    bool qualified = false;
    int foundLevel = LevelNone;
    QString derived;
    bool haveDerived = false;

    // The form of the chosen address decides which look-up runs. A text that is none of the three
    // kinds handled here leaves found false.
    switch (AddressMap_GetAddressStringType(addressBuffer)) {
    case AddressIpv4: {
        uint32_t mask = 0;
        const uint32_t ipv4 = IO_QStringToIpv4Address(address, &mask);
        if (key == QLatin1String("NETWORK-PROTOCOL")) {
            addInterfaceNetworkProtocol(interface, foundLevel, derived, found);
            haveDerived = true;
            // The interface receives an entry even if nothing could be derived, in which case it
            // is "IP" while the look-up itself still reports not found.
            interface->setVariable(new SModVariableEntry(QStringLiteral("NETWORK-PROTOCOL"),
                                                         found && !derived.isEmpty() ? derived : QStringLiteral("IP"),
                                                         0));
        } else {
            IO_FindIndexedParameterIpv4(nodeId, ipv4, store, keyBuffer, lookupIndex, fallback, &found, &qualified,
                                        buffer.data(), &foundLevel, valueSize);
            // The router model store is asked only if the main store gave no qualified match, so a
            // line that names this interface, node or network outranks the router model.
            if (!qualified && store->routerModelStore)
                IO_FindParameterAtLevelIpv4(nodeId, ipv4, store->routerModelStore, keyBuffer, lookupIndex, fallback,
                                            &found, &qualified, buffer.data(), &foundLevel, valueSize);
        }
        break;
    }
    case AddressIpv6: {
        Ipv6Address ipv6Address{};
        // An address that cannot be read counts as no match instead of stopping the load.
        if (!paramRetrIpv6(address, ipv6Address))
            break;
        if (key == QLatin1String("ROUTING-PROTOCOL-IPv6")) {
            IO_FindIndexedParameterIpv6(nodeId, ipv6Address.data(), store, keyBuffer, lookupIndex, fallback, &found,
                                        &qualified, buffer.data(), &foundLevel, valueSize);
            // With no line for the IPv6 key, the shared ROUTING-PROTOCOL line may serve both
            // families. Its value is taken only if it is among the variable's options, since it
            // may name a protocol that the IPv6 parameter does not offer.
            if (!found) {
                IO_FindIndexedParameterIpv6(nodeId, ipv6Address.data(), store, "ROUTING-PROTOCOL", lookupIndex,
                                            fallback, &found, &qualified, buffer.data(), &foundLevel, valueSize);
                if (found && variable
                    && !isValueAvaiableInOptions(variable->options(), QString::fromLatin1(buffer.constData()))) {
                    found = false;
                    level = LevelNone;
                }
            }
        } else if (key == QLatin1String("NETWORK-PROTOCOL")) {
            // Derived from the address map as in the IPv4 case, but here no entry is written to
            // the interface.
            addInterfaceNetworkProtocol(interface, foundLevel, derived, found);
            haveDerived = true;
        } else {
            IO_FindIndexedParameterIpv6(nodeId, ipv6Address.data(), store, keyBuffer, lookupIndex, fallback, &found,
                                        &qualified, buffer.data(), &foundLevel, valueSize);
            if (!qualified && store->routerModelStore)
                IO_FindParameterAtLevelIpv6(nodeId, ipv6Address.data(), store->routerModelStore, keyBuffer,
                                            lookupIndex, fallback, &found, &qualified, buffer.data(), &foundLevel,
                                            valueSize);
        }
        break;
    }
    case AddressAtm: {
        const AtmAddress atm = IO_QStringToAtmAddress(address);
        IO_FindIndexedParameterAtm(nodeId, &atm, store, keyBuffer, lookupIndex, fallback, &found, &qualified,
                                   buffer.data(), &foundLevel, valueSize);
        break;
    }
    default:
        break;
    }

    if (found) {
        // A derived protocol never passes through the buffer, so the flag decides which of the two
        // holds the answer.
        value = haveDerived ? derived : QString::fromLatin1(buffer.constData());
        level = foundLevel;
        if (key == QLatin1String("INTERFACE-TYPE")) {
            // The line may carry an interface number after the type. "X 2" gives the value "X" and
            // stores "2" as INTERFACE-NUMBER, while a value of one word, or of three or more, is
            // kept whole.
            const QStringList words = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() == 2) {
                value = words.at(0);
                interface->setVariable(new SModVariableEntry(QStringLiteral("INTERFACE-NUMBER"), words.at(1), 0));
            }
        }
    }

    // A MAC-layer parameter of a dual interface may be qualified by either of
    // its addresses; the more specific line wins, IPv4 on equal levels.
    if (variable && isMacLayerParameter(variable) && pieceCount == 2 && !ipv6) {
        // The second look-up runs with ipv6 set, which makes the condition above false for it, so
        // the recursion goes one step deep. It writes to its own variables, so the first result
        // stays intact until the levels are compared.
        QString otherValue;
        int otherLevel = LevelNone;
        SAbstractComponent *otherSubnet = nullptr;
        SAbstractPoint *otherNode = nullptr;
        retriveParameterForInterfaceLevel(interface, otherSubnet, otherNode, key, retryIndex, otherValue, variable,
                                          true, otherLevel, false);
        // Relies on the level constants rising with how specific the qualifier is. A strict
        // comparison is what gives the first address the win on equal levels.
        if (otherLevel > level) {
            value = otherValue;
            level = otherLevel;
            found = true;
        }
    }
    return found;
}

// Derives an interface's protocol in three steps: it writes the attached network as a key text
// such as "N8-" plus an IPv4 network, reads that text back into binary networks, and asks the
// address map. It returns false and leaves found alone if there is no network or its type is not
// handled. Once past those checks it reports success, with "IP" for any unlisted code.
bool SFileInputHandler::addInterfaceNetworkProtocol(SAbstractComponent *component, int &level, QString &value,
                                                    bool &found)
{
    auto *interface = qobject_cast<SInterface *>(component);
    if (!interface)
        return false;
    SAbstractComponent *network = interface->connectedElement();
    if (!network)
        return false;
    const QString typeName = network->typeName();
    if (typeName.isEmpty())
        return false;

    QString keyText;
    if (typeName.compare(QLatin1String("Link"), Qt::CaseInsensitive) == 0) {
        auto *link = qobject_cast<SLink3D *>(network);
        QString text = link ? link->linkAddressText() : QString();
        if (text.isEmpty()) {
            parametersLog(QStringLiteral("Errot: Fail to create the Link"));
            return false;
        }
        // A dual text with only one half set keeps a stray comma at its start or end. For "A, "
        // the comma is removed and the trim below takes the space, leaving "A".
        if (text.startsWith(QLatin1Char(',')))
            text.remove(0, 1);
        else if (text.endsWith(QLatin1String(", ")))
            text.remove(text.size() - 2, 1);
        text = text.trimmed();
        // A missing link gives an empty text and has already returned above, so the pointer can be
        // used from here on.
        const bool dual = link->networkProtocol() == QLatin1String("DUAL-IP");
        QString first = text;
        QString second;
        if (text.contains(QLatin1Char(','))) {
            const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
            first = pieces.value(0).trimmed();
            if (pieces.size() == 2)
                second = pieces.at(1).trimmed();
        }
        // A dual link skips the classification, because both blocks below have to run for it.
        // Otherwise the form of the first piece selects one of them.
        const int kind = dual ? -1 : AddressMap_GetAddressStringType(first.toLatin1().constData());
        SSubnetAddress *address = link->linkAddress();
        if (dual || kind == AddressIpv4) {
            uint32_t mask = 0;
            int hostBits = 0;
            bool isNodeId = false, valid = false;
            const QByteArray maskText = address ? address->mask().toLatin1() : QByteArray();
            {
                // The braces confine the silence to parsing the mask, so later messages still
                // reach the log.
                ParamRetrQuietLog quiet;
                IO_ParseIpv4AddressString(maskText.constData(), &mask, &hostBits, &isNodeId, &valid);
            }
            keyText = QStringLiteral("N%1-%2").arg(AddressMap_CountTrailingZeroBits(mask)).arg(first);
        }
        if (dual || kind == AddressIpv6) {
            // Host bits again, this time from the prefix length: 64 leaves 64, and an unset length
            // reads as 0 and leaves 128.
            const int bits = 128 - (address ? address->prefixLength().toInt() : 0);
            const QString part = QStringLiteral("%1-%2").arg(bits).arg(dual ? second : first);
            // The leading space separates the IPv6 part from the IPv4 part already in the key
            // text. Without it the reader below would see a single token.
            keyText += (dual ? QStringLiteral(" N") : QStringLiteral("N")) + part;
        }
    } else if (paramRetrIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Default Wireless Subnet", "Satellite"},
                                Qt::CaseInsensitive)) {
        auto *satellite = qobject_cast<SSatellite *>(network);
        auto *subnet = qobject_cast<SSubnet3D *>(network);
        SSubnetAddress *address = satellite ? satellite->subnetAddress() : subnet ? subnet->subnetAddress() : nullptr;
        const QString text = satellite ? satellite->subnetAddressText() : subnet ? subnet->subnetAddressText()
                                                                                : QString();
        // A satellite member keeps the protocol the address map gives it: it
        // is derived here like any other member's, not removed.
        const bool dual = text.contains(QLatin1Char(':')) && text.contains(QLatin1Char('.'));
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        const QString first = (comma < 0 ? text : text.left(comma)).trimmed();
        QString second = dual && comma >= 0 ? text.mid(comma + 1).trimmed() : QString();
        if (first.contains(QLatin1Char('.'))) {
            // A dotted text can only have come from a satellite or a subnet, so the subnet pointer
            // is valid whenever the satellite one is null. A dual subnet's mask text has two parts
            // separated by a comma, of which the first belongs to IPv4.
            QString maskText = satellite ? (address ? address->mask() : QString()) : subnet->subnetMaskText();
            if (dual && !satellite)
                maskText = maskText.section(QLatin1Char(','), 0, 0).trimmed();
            uint32_t mask = 0;
            int hostBits = 0;
            bool isNodeId = false, valid = false;
            const QByteArray maskBytes = maskText.toLatin1();
            {
                ParamRetrQuietLog quiet;
                IO_ParseIpv4AddressString(maskBytes.constData(), &mask, &hostBits, &isNodeId, &valid);
            }
            keyText = QStringLiteral("N%1-%2").arg(AddressMap_CountTrailingZeroBits(mask)).arg(first);
        } else if (first.contains(QLatin1Char(':'))) {
            // An address that is IPv6 alone is moved to the second place, so that one block below
            // serves both it and the IPv6 half of a dual address.
            second = first;
        }
        if (second.contains(QLatin1Char(':'))) {
            const int bits = 128 - (address ? address->prefixLength().toInt() : 0);
            keyText += (dual ? QStringLiteral(" N") : QStringLiteral("N")) + QStringLiteral("%1-%2").arg(bits).arg(second);
        }
    } else {
        return false;
    }

    // The key text read back into networks.
    uint32_t ipv4Network = 0;
    unsigned char ipv6Network[16] = {};
    bool haveIpv4 = false, haveIpv6 = false;
    const QByteArray keyBytes = keyText.toLatin1();
    const char *next = nullptr;
    std::string token;
    int tokenCount = 0;
    const char *cursor = keyBytes.constData();
    // Reads at most two tokens, one for each family. A second token that does not start with N, or
    // that repeats the family of the first, ends the loop.
    while (tokenCount < 2 && GetDelimitedToken(&token, cursor, "{,} \n\t", &next)) {
        cursor = next;
        if (tokenCount == 1 && (token.empty() || token[0] != 'N'))
            break;
        ++tokenCount;
        ParamRetrQuietLog quiet;
        const int type = AddressMap_GetAddressStringType(token.c_str());
        try {
            if (type == AddressIpv4 && !haveIpv4) {
                int hostBits = 0;
                IO_ParseIpv4NetworkAddress(token.c_str(), &ipv4Network, &hostBits);
                haveIpv4 = true;
            } else if (type == AddressIpv6 && !haveIpv6) {
                // The TLA/NLA/SLA form gives three numbers that have to be assembled into an
                // address, which can fail, so the flag takes the result of that step. The colon
                // form is parsed straight into the bytes.
                if (IO_FindCaseInsensitive(token.c_str(), "SLA") >= 0) {
                    uint32_t tla = 0, nla = 0, sla = 0;
                    int prefixLength = 0;
                    IO_ParseIpv6NetworkAddress(token.c_str(), &tla, &nla, &sla);
                    haveIpv6 = AddressMap_MakeSlaAddress(tla, nla, sla, &prefixLength, ipv6Network);
                } else {
                    int prefixLength = 0;
                    IO_ParseNetworkAddress(token.c_str(), ipv6Network, &prefixLength);
                    haveIpv6 = true;
                }
            } else {
                break;
            }
        } catch (const SFileIOException &) {
            // A refused token ends the reading, but a network already read from the first token is
            // still used.
            break;
        }
    }

    int matchKind = 0;
    const SAbstractPoint *node = interface->node();
    // A family that was not read is passed as 0 or as a null pointer. The match kind that comes
    // back tells which sort of qualifier decided the protocol.
    const int code = AddressMap_GetNetworkProtocol(node ? uint32_t(node->id()) : IO_AnyNode, interface->id(),
                                                   haveIpv4 ? ipv4Network : 0, haveIpv6 ? ipv6Network : nullptr,
                                                   m_nodeInput.get(), &matchKind);
    value = QString::fromLatin1(paramRetrProtocolText(code));
    level = paramRetrMatchKindToLevel(matchKind);

    // A match on the network qualifier holds for the network as well as for this interface, so it
    // is stored there too. That is done only if the link has both ends and neither is DUAL-IP.
    if (level == LevelNetwork) {
        SLink3D *link = interface->attachedLink();
        SInterface *source = link ? link->sourceInterface() : nullptr;
        SInterface *destination = link ? link->destinationInterface() : nullptr;
        if (source && destination
            && source->networkProtocolText().compare(QLatin1String("DUAL-IP"), Qt::CaseInsensitive) != 0
            && destination->networkProtocolText().compare(QLatin1String("DUAL-IP"), Qt::CaseInsensitive) != 0)
            network->addVariable(QStringLiteral("NETWORK-PROTOCOL"), value, 0);
    }
    found = true;
    return true;
}

// ---------------------------------------------------------------------------
// network level

SVariable *SFileInputHandler::getTopLevelParentVariable(SVariable *variable)
{
    // A variable outside any array gives null, not itself, so callers have to fall back to the
    // variable they hold.
    if (!variable || !variable->arrayParent())
        return nullptr;
    SVariable *top = variable;
    // Bounds the climb to 1000 steps, so a parent chain that loops back on itself cannot hang the
    // load.
    int guard = 0;
    while (top->arrayParent() && guard++ < 1000)
        top = top->arrayParent();
    return top;
}

// Decides which key names to try for a network element and in what order; the matching itself is
// done by RetrieveSubnetParameterFromNodeInput. An element whose type is neither in the subnet
// group nor in the link group is reported as not found, with level left untouched.
bool SFileInputHandler::retriveParameterForNetworkLevel(SAbstractComponent *network, const QString &key, int index,
                                                        QString &value, const SVariable *variable, int &level,
                                                        bool useIndex)
{
    if (!network)
        return false;
    bool found = false;
    // With the index off, a line for instance 0 is not accepted in place of another queue's
    // weight.
    const bool effectiveUseIndex = key == QLatin1String("QUEUE-WEIGHT") ? false : useIndex;
    const QString typeName = network->typeName();
    const bool ipv6Routing = paramRetrIsOneOf(network->networkProtocol(), {"IPv6", "DUAL-IP"}, Qt::CaseInsensitive)
                             && key == QLatin1String("ROUTING-PROTOCOL-IPv6");
    const bool subnetKind = paramRetrIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Default Wireless Subnet",
                                                        "Satellite"});
    const bool linkKind = paramRetrIsOneOf(typeName, {"Link", "ATM Link"});
    QByteArray keyBytes = key.toLatin1();
    if (keyBytes.size() > 2047) {
        // The copy is never read. It is made only for a key too long for the buffer, so that the
        // load stops here just as it does at interface level.
        char probe[2048];
        IO_SafeStringCopy(probe, 2047, keyBytes.constData());
    }
    QString text;
    if (ipv6Routing && (subnetKind || linkKind)) {
        RetrieveSubnetParameterFromNodeInput(network, keyBytes, effectiveUseIndex, index, found, text, level, variable);
        if (found) {
            value = text;
        } else {
            // The shared key is tried second, so a dedicated IPv6 line wins whatever its level. A
            // value that is not among the variable's options is turned down afterwards. The value
            // output already holds the refused text by then, so callers must go by the return
            // value.
            RetrieveSubnetParameterFromNodeInput(network, QByteArrayLiteral("ROUTING-PROTOCOL"), effectiveUseIndex,
                                                 index, found, text, level, variable);
            if (found) {
                value = text;
                if (variable && !isValueAvaiableInOptions(variable->options(), text)) {
                    found = false;
                    level = LevelNone;
                }
            }
        }
    } else if (subnetKind) {
        RetrieveSubnetParameterFromNodeInput(network, keyBytes, effectiveUseIndex, index, found, text, level, variable);
        if (found) {
            value = text;
        } else if (key == QLatin1String("GUI-NODE-2D-ICON")) {
            // An icon set under the other key serves as a substitute. It is searched without the
            // index, so a line for instance 0 does not stand in for another instance.
            RetrieveSubnetParameterFromNodeInput(network, QByteArrayLiteral("NODE-ICON"), false, index, found, text,
                                                 level, variable);
            if (found)
                value = text;
        }
    } else if (linkKind) {
        RetrieveSubnetParameterFromNodeInput(network, keyBytes, effectiveUseIndex, index, found, text, level, variable);
        if (found)
            value = text;
    }
    return found;
}

// Scores every candidate line and keeps the best. The instance part gives 22, 3 or 2 points and
// the qualifier adds 6 for a match on this network or 2 for none. An unqualified line for the
// exact instance thus scores 24 and beats a network line without an instance, which scores 8.
// found is only ever set to true here, so the caller has to clear it first.
bool SFileInputHandler::RetrieveSubnetParameterFromNodeInput(SAbstractComponent *network, const QByteArray &key,
                                                             bool useIndex, int index, bool &found, QString &value,
                                                             int &level, const SVariable *variable)
{
    // Reset before the early return, so a caller never sees a level left over from an earlier key.
    level = LevelNone;
    NodeInput *store = m_nodeInput.get();
    const int start = parametersRunStart(key.constData());
    if (!network || start < 0)
        return false;

    const QString typeName = network->typeName();
    auto *subnet = qobject_cast<SSubnet3D *>(network);
    auto *link = qobject_cast<SLink3D *>(network);
    const bool interfaceListsApply = paramRetrIsOneOf(typeName, {"Link", "ATM Link", "Wired Subnet"}, Qt::CaseInsensitive);
    const bool vlanKey = key == "SWITCH-STATION-VLAN-ID" || key == "SWITCH-STATION-VLAN-TAGGING";

    // The ROUTING-PROTOCOL lines of a dual network serve the IPv4 or the
    // IPv6 routing parameter by the form of their qualifier.
    int routingSplit = 0; // 1: IPv6 routing, 2: IPv4 routing
    if (key == "ROUTING-PROTOCOL"
        && (interfaceListsApply || typeName.contains(QLatin1String("Wireless Subnet"))
            || typeName.contains(QLatin1String("Wired Subnet")))
        && network->networkProtocol().compare(QLatin1String("DUAL-IP"), Qt::CaseInsensitive) == 0) {
        // An element of an array variable is judged by the outermost variable's key, because that
        // is the one naming the routing parameter. A variable outside an array is judged by its
        // own key.
        const SVariable *top = getTopLevelParentVariable(const_cast<SVariable *>(variable));
        if (!top)
            top = variable;
        if (top && top->key().compare(QLatin1String("ROUTING-PROTOCOL-IPv6"), Qt::CaseInsensitive) == 0)
            routingSplit = 1;
        else if (top && top->key() == QLatin1String("ROUTING-PROTOCOL"))
            routingSplit = 2;
    }

    const SSubnetAddress *address = subnet ? subnet->subnetAddress() : link ? link->linkAddress() : nullptr;
    const bool subnetItems = paramRetrIsOneOf(typeName, {"Wireless Subnet", "Wired Subnet", "Default Wireless Subnet"});
    const bool linkItems = typeName == QLatin1String("Link");
    const QString ipv4Network = address ? address->ipv4Address() : QString();
    const QString ipv6Network = address ? address->ipv6Address() : QString();

    // The lines to look at, in store order.
    std::vector<int> candidates;
    const ParametersRunIndex &run = parametersRunIndex(start);
    // VLAN lines are matched against interface addresses by a looser rule than equality, so the
    // exact-text index could miss some of them. They need the full walk even in normal operation.
    if (paramRetrPlainRunWalk || vlanKey) {
        for (int i = start; i < run.end; ++i)
            candidates.push_back(i);
    } else {
        QStringList networks, addresses;
        paramRetrElementKeys(network, networks, addresses);
        // Lines in the general list fit no key, so they are candidates for every element.
        candidates = run.general;
        for (const QString &text : std::as_const(networks)) {
            auto it = run.byItem.constFind(text);
            if (it != run.byItem.constEnd())
                candidates.insert(candidates.end(), it->begin(), it->end());
        }
        if (interfaceListsApply) {
            for (const QString &text : std::as_const(addresses)) {
                auto it = run.byFirst.constFind(text);
                if (it != run.byFirst.constEnd())
                    candidates.insert(candidates.end(), it->begin(), it->end());
            }
        }
        // Store order matters because the first line wins when scores are equal. Duplicates arise
        // when several of the element's texts lead to the same line.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    }

    int best = 0;
    bool result = false;
    for (const int i : candidates) {
        const char *raw = store->rawLines ? store->rawLines[i] : nullptr;
        // Commented-out lines and lines belonging to a prefix group stay in the run but never
        // supply a value.
        if ((raw && raw[0] == '#') || (store->prefixGroups && store->prefixGroups[i]))
            continue;
        const int instance = store->instanceIndexes[i];
        int score = 0;
        // With index 2, a line for instance 2 gets 22 and a line without an instance gets 2. A
        // line for instance 0 gets 3, but only if useIndex is set, and a line for instance 5 is
        // skipped. With index -1 every instance is equally welcome.
        if (index == -1)
            score = 2;
        else if (instance == index)
            score = 22;
        else if (instance == -1)
            score = 2;
        else if (instance == 0 && useIndex)
            score = 3;
        else
            continue;

        char *qualifier = store->qualifierTexts ? store->qualifierTexts[i] : nullptr;
        // Only qualified lines are divided between the two families. An unqualified
        // ROUTING-PROTOCOL line can serve either parameter.
        if (qualifier && routingSplit != 0) {
            if (routingSplit == 1 && !std::strchr(qualifier, ':') && !std::strstr(qualifier, "SLA"))
                continue;
            if (routingSplit == 2 && !std::strchr(qualifier, '.'))
                continue;
        }
        int current = LevelNone;
        bool matched = false;
        if (!qualifier) {
            score += 2;
            current = LevelUnqualified;
            matched = true;
        } else {
            QStringList items;
            const int kind = parseQualifiers(qualifier, items);
            // Node lists never apply to a network, and interface lists only to the element types
            // chosen above.
            if (kind != QualifierNetworkList && !(kind == QualifierInterfaceList && interfaceListsApply))
                continue;
            bool belongs = false;
            bool vlanMatch = false;
            if (kind == QualifierInterfaceList) {
                if (!vlanKey) {
                    interfacesBelongsLinkOrWiredSubnet(QString::fromLatin1(qualifier), network, belongs, items);
                    if (!belongs)
                        continue;
                } else {
                    QStringList switchSide;
                    if (link && typeName == QLatin1String("Link")) {
                        SInterface *source = link->sourceInterface();
                        SInterface *destination = link->destinationInterface();
                        // For a link, VLAN lines count only if at least one end is a switch. The
                        // addresses of both ends are then collected, not just the switch's.
                        const bool switchEnd =
                            (source && source->node() && source->node()->type() == SComponentKind::Switch)
                            || (destination && destination->node()
                                && destination->node()->type() == SComponentKind::Switch);
                        if (switchEnd) {
                            if (source)
                                switchSide << paramRetrAddress(source->ipv4Address());
                            if (destination)
                                switchSide << paramRetrAddress(destination->ipv4Address());
                        }
                    } else if (subnet && typeName.contains(QLatin1String("Wired Subnet")) && subnet->subnetAddress()) {
                        for (SLink3D *member : subnet->subnetAddress()->links())
                            if (member && member->destinationInterface())
                                switchSide << paramRetrAddress(member->destinationInterface()->ipv4Address());
                    }
                    switchSide.removeAll(QString());
                    for (QString item : std::as_const(items)) {
                        if (item.contains(QLatin1Char('.')) && !item.contains(QLatin1Char(':'))) {
                            while (item.count(QLatin1Char('.')) < 3)
                                item.prepend(QLatin1String("0."));
                        }
                        for (const QString &side : std::as_const(switchSide))
                            if (item.contains(side))
                                vlanMatch = true;
                    }
                }
            }
            // An item that is empty takes the type of the item before it, and the first one starts
            // as a node id, which matches nothing below.
            int previousType = AddressNodeId;
            for (const QString &item : std::as_const(items)) {
                const QByteArray bytes = paramRetrItemBytes(item);
                int type = previousType;
                if (bytes.constData()[0] != '\0')
                    type = AddressMap_GetAddressStringType(bytes.constData());
                previousType = type;
                const QString itemText = QString::fromLatin1(bytes.constData());
                if (type == AddressIpv4 || type == AddressIpv6) {
                    const QString &own = type == AddressIpv4 ? ipv4Network : ipv6Network;
                    bool itemMatches = false;
                    if (subnetItems || linkItems)
                        itemMatches = (address && itemText == own) || belongs;
                    if (vlanMatch)
                        itemMatches = true;
                    if (itemMatches) {
                        score += 6;
                        current = LevelNetwork;
                        matched = true;
                        // One match settles the line; going on would add the points again for the
                        // next item.
                        break;
                    }
                } else if (type == AddressAtm && link) {
                    SInterface *source = link->sourceInterface();
                    SInterface *destination = link->destinationInterface();
                    const QString linkText = link->linkAddressText();
                    // Three spellings name an ATM link: its address text alone, the destination
                    // address followed by the source node id, and the address text followed by the
                    // destination node id.
                    bool atmMatches = itemText == linkText;
                    if (!atmMatches && destination && source)
                        atmMatches = itemText == paramRetrAddress(destination->ipv4Address()) + QLatin1Char(':')
                                                     + QString::number(source->nodeId());
                    if (!atmMatches && destination)
                        atmMatches = itemText == linkText + QLatin1Char(':') + QString::number(destination->nodeId());
                    if (atmMatches) {
                        score += 6;
                        current = LevelNetwork;
                        matched = true;
                    }
                }
            }
        }
        // A strict comparison keeps the earlier line on equal scores. A missing value text is
        // reported as found but empty.
        if (matched && score > best) {
            found = true;
            value = QString::fromLatin1(store->valueTexts[i] ? store->valueTexts[i] : "");
            best = score;
            level = current;
            result = true;
        }
    }
    return result;
}

// Decides whether an interface list names the interfaces of this link or wired subnet. The items
// are passed by value because unknown ones are removed while checking. Answers are remembered by
// qualifier text for one element at a time, and asking about a different element clears them.
void SFileInputHandler::interfacesBelongsLinkOrWiredSubnet(const QString &qualifier, SAbstractComponent *element,
                                                           bool &belongs, QStringList items)
{
    belongs = true;
    const QString trimmed = qualifier.trimmed();
    if (element == m_membershipCacheOwner.data() && element) {
        auto it = m_membershipCache.constFind(trimmed);
        if (it != m_membershipCache.constEnd()) {
            belongs = it.value();
            return;
        }
    } else {
        m_membershipCacheOwner = element;
        m_membershipCache.clear();
    }

    const QString typeName = element ? element->typeName() : QString();
    const bool wired = typeName == QLatin1String("Wired Subnet");
    const bool isLink = typeName == QLatin1String("Link");
    // Every exit past this point records its answer first, so the same qualifier is not worked out
    // again for this element.
    auto finish = [&] { m_membershipCache.insert(trimmed, belongs); };
    // Other types, an ATM link for one, leave with true. The caller's own item tests then decide
    // whether the line applies.
    if (!wired && !isLink) {
        finish();
        return;
    }
    // A text with N or SLA names a network, not interfaces, so it cannot be a list of members. A
    // range written with "thru" is exempt from this quick refusal.
    if (!qualifier.contains(QLatin1String("thru"))
        && (qualifier.contains(QLatin1Char('N')) || qualifier.contains(QLatin1String("SLA")))) {
        belongs = false;
        finish();
        return;
    }

    // Every item must lie in the first item's network.
    QString reference;
    // The step is left to the body, because removing an item moves the next one into the same
    // position.
    for (qsizetype k = 0; k < items.size();) {
        const QString item = items.at(k).trimmed();
        const QByteArray bytes = item.toLatin1();
        const int type = AddressMap_GetAddressStringType(bytes.constData());
        QString networkText;
        bool known = true;
        if (type == AddressAtm) {
            networkText = item.section(QLatin1Char(':'), 0, 0);
        } else if (type == AddressIpv4) {
            uint32_t mask = 0;
            const uint32_t network = AddressMap_GetNetworkOfIpv4Address(&m_addressMap, IO_QStringToIpv4Address(item, &mask));
            // All bits set is the address map's answer for an address that lies in no known
            // network.
            known = network != 0xFFFFFFFFu;
            networkText = QString::number(network);
        } else if (type == AddressIpv6) {
            Ipv6Address address{};
            unsigned char prefix[16] = {};
            known = paramRetrIpv6(item, address) && AddressMap_LookupIpv6Entry(&m_addressMap, address.data(), prefix);
            // The 16 prefix bytes are compared as hexadecimal text, so one reference string serves
            // every address family.
            networkText = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(prefix), 16).toHex());
        }
        if (k == 0) {
            // The first item sets the standard even if the address map does not know its network.
            reference = networkText;
            ++k;
            continue;
        }
        if (type == AddressAtm) {
            ++k;
            continue;
        }
        if ((type == AddressIpv4 || type == AddressIpv6) && !known) {
            // Items the address map does not know are dropped instead of failing the list. The
            // counts below use the shortened list, so a range may run over unused addresses and
            // still match.
            const QString removed = items.at(k);
            items.removeAll(removed);
            continue;
        }
        if ((type == AddressIpv4 || type == AddressIpv6) && networkText != reference) {
            belongs = false;
            finish();
            return;
        }
        ++k;
    }

    // Both sides of the comparison pass through this, so two spellings of one IPv6 address count
    // as equal.
    auto normal = [](const QString &text) {
        const QString t = text.trimmed();
        return t.contains(QLatin1Char(':')) ? paramRetrCanonicalIpv6(t) : t;
    };
    QStringList normalItems;
    for (const QString &item : std::as_const(items))
        normalItems << normal(item);

    QStringList candidates;
    if (isLink) {
        auto *link = qobject_cast<SLink3D *>(element);
        // A link has two ends, so a list with any other number of known items cannot describe it.
        if (items.size() != 2 || !link) {
            belongs = false;
            finish();
            return;
        }
        for (SInterface *end : {link->sourceInterface(), link->destinationInterface()}) {
            if (!end)
                continue;
            candidates << paramRetrAddress(end->ipv4Address()) << paramRetrAddress(end->ipv6Address());
        }
    } else {
        auto *subnet = qobject_cast<SSubnet3D *>(element);
        QList<SInterface *> members;
        if (subnet) {
            for (SLink3D *member : subnet->links())
                if (member && member->destinationInterface())
                    members << member->destinationInterface();
        }
        // The list has to cover the whole subnet: naming only some of its members does not make it
        // a qualifier for the subnet.
        if (members.size() != items.size()) {
            belongs = false;
            finish();
            return;
        }
        for (SInterface *member : std::as_const(members)) {
            // A dual interface contributes both of its addresses, so the list may use either
            // family.
            const QStringList pieces = member->addressText().trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts);
            candidates << pieces;
        }
    }
    int count = 0;
    for (const QString &candidate : std::as_const(candidates)) {
        if (candidate.trimmed().isEmpty())
            continue;
        const QString c = normal(candidate);
        for (const QString &item : std::as_const(normalItems))
            if (c == item)
                ++count;
    }
    // Each item needs a partner among the element's addresses. With dual ends A and B, a list of
    // their two IPv4 addresses scores 2 of 2 and belongs, while A with a foreign address scores 1
    // of 2 and does not.
    belongs = count == items.size();
    finish();
}

/*
 * Finds the value of one parameter for the scenario as a whole or for one device, and answers
 * related questions about where a parameter belongs in the property registry and its XML tree.
 * Both lookups copy the keyword into a fixed buffer and search the node input, then hand value and
 * level back to the caller. The device lookup first sorts out a few keywords with rules of their
 * own, such as a protocol derived from the address map or a second keyword that stands in for a
 * missing one. The registry questions climb from a parameter's element through its parents, so a
 * nested parameter can be placed by what encloses it.
 */
#include "ScenarioIO/SFileInputHandler.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "PropertyDialog/Catalogue/SPropertyDialogRegistry.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "Visualizer/Elements/SAbstractComponent.h"

#include <QDomElement>
#include <QDomNode>

#include <array>
#include <cstring>

namespace {

// One size for both buffers; the searches are also given it as the limit for the value they write.
constexpr int SFileRetrievalBufferSize = 2048;

// Zero-filled on creation, so value reads as an empty string until a search writes to it. Each
// lookup makes its own pair on the stack, so calls share no state.
struct SFileRetrievalBuffers
{
    std::array<char, SFileRetrievalBufferSize> keyword{};
    std::array<char, SFileRetrievalBufferSize> value{};
};

// The keyword into its fixed buffer; too long a keyword stops the load
// (code 0) through the copy itself.
void sfileRetrievalCopyKeyword(SFileRetrievalBuffers &buffers, const QString &keyword)
{
    const QByteArray ascii = keyword.toLatin1();
    IO_SafeStringCopy(buffers.keyword.data(), SFileRetrievalBufferSize - 1, ascii.constData());
}

// Both lookups pass their flag through here before searching, so the exception holds for scenario
// and device alike. The comparison is case-sensitive.
bool sfileRetrievalFallback(const QString &keyword, bool fallback)
{
    // The elements of QUEUE-WEIGHT never take an unindexed line.
    return keyword == QLatin1String("QUEUE-WEIGHT") ? false : fallback;
}

} // namespace

// Linear search that ignores case; a null list or a null entry counts as no match. With the
// options RIPng and NONE, the value ripng is found.
bool SFileInputHandler::isValueAvaiableInOptions(const QList<SVariableOption *> *options, const QString &value)
{
    if (!options)
        return false;
    for (const SVariableOption *option : *options) {
        if (option && option->value.compare(value, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Searches with any node and any address. The caller's value and level are written only on
// success, so defaults set beforehand survive a miss.
bool SFileInputHandler::retriveParameterForGlobalLevel(const QString &keyword, int index, QString &value,
                                                       const SVariable *variable, int &level, bool fallback)
{
    Q_UNUSED(variable)
    if (!m_nodeInput)
        return false;
    SFileRetrievalBuffers buffers;
    const bool effectiveFallback = sfileRetrievalFallback(keyword, fallback);
    sfileRetrievalCopyKeyword(buffers, keyword);

    bool found = false, qualified = false;
    int foundLevel = LevelNone;
    IO_FindIndexedParameterIpv4(IO_AnyNode, IO_AnyAddress, m_nodeInput.get(), buffers.keyword.data(), index,
                                effectiveFallback, &found, &qualified, buffers.value.data(), &foundLevel,
                                SFileRetrievalBufferSize);
    // Only a qualified match in the node input ends the search; an unqualified one, like none at
    // all, still lets the router model store be asked. Both searches share the flags, the value
    // buffer and the level, so what these hold after the second call is the result.
    if (!qualified && m_nodeInput->routerModelStore) {
        IO_FindParameterAtLevelIpv4(IO_AnyNode, IO_AnyAddress, m_nodeInput->routerModelStore,
                                    buffers.keyword.data(), index, effectiveFallback, &found, &qualified,
                                    buffers.value.data(), &foundLevel, SFileRetrievalBufferSize);
    }
    if (found) {
        value = QString::fromLatin1(buffers.value.data());
        level = foundLevel;
    }
    return found;
}

// Turns the address map's protocol code for a node into parameter text. Code 3 yields DUAL-IP at
// LevelNodeId; a code without a case, such as 4, leaves found false and level unchanged, though
// the buffer still receives the text Invalid-Network-Type.
bool SFileInputHandler::addNodesNetworkProtocol(int nodeId, int &level, char *value, int size, bool &found)
{
    found = false;
    const char *text = "Invalid-Network-Type";
    switch (AddressMap_CheckNetworkProtocols(&m_addressMap, uint32_t(nodeId))) {
    case 1: text = "IP"; found = true; break;
    case 2: text = "IPv6"; found = true; break;
    case 3: text = "DUAL-IP"; found = true; break;
    case 5: text = "GSM-LAYER3"; found = true; break;
    case 6: text = "CELLULAR-LAYER3"; found = true; break;
    default: break;
    }
    // strncpy writes no terminator when the text fills the space, hence the explicit zero: with
    // size 5, GSM-LAYER3 becomes GSM- and the terminator.
    if (value && size > 0) {
        std::strncpy(value, text, size_t(size) - 1);
        value[size - 1] = '\0';
    }
    if (found)
        level = LevelNodeId;
    return found;
}

bool SFileInputHandler::retriveParameterForDeviceLevel(const SAbstractComponent *device, const QString &keyword,
                                                       int index, QString &value, const SVariable *variable,
                                                       int &level, bool fallback)
{
    if (!device || !m_nodeInput)
        return false;
    SFileRetrievalBuffers buffers;
    const bool effectiveFallback = sfileRetrievalFallback(keyword, fallback);
    sfileRetrievalCopyKeyword(buffers, keyword);
    const uint32_t nodeId = uint32_t(device->id());
    bool found = false, qualified = false;
    int foundLevel = LevelNone;

    // Derived from the address map and not read from a configuration line, so index and fallback
    // have no influence here.
    if (keyword == QLatin1String("NETWORK-PROTOCOL")) {
        addNodesNetworkProtocol(device->id(), foundLevel, buffers.value.data(), SFileRetrievalBufferSize, found);
    } else if (keyword == QLatin1String("GUI-NODE-2D-ICON") || keyword == QLatin1String("ROUTING-PROTOCOL-IPv6")
               || keyword == QLatin1String("NODE-ICON")) {
        // These three keywords are read from the node input alone; the router model store is not
        // asked, even after an unqualified match.
        IO_FindIndexedParameterIpv4(nodeId, IO_AnyAddress, m_nodeInput.get(), buffers.keyword.data(), index,
                                    effectiveFallback, &found, &qualified, buffers.value.data(), &foundLevel,
                                    SFileRetrievalBufferSize);
        // NODE-ICON has no substitute because it is itself the one for GUI-NODE-2D-ICON. A device
        // that states only NODE-ICON therefore answers a query for GUI-NODE-2D-ICON with that
        // icon.
        if (!found && keyword != QLatin1String("NODE-ICON")) {
            const bool ipv6Routing = keyword == QLatin1String("ROUTING-PROTOCOL-IPv6");
            const char *alternative = ipv6Routing ? "ROUTING-PROTOCOL" : "NODE-ICON";
            IO_FindIndexedParameterIpv4(nodeId, IO_AnyAddress, m_nodeInput.get(), alternative, index,
                                        effectiveFallback, &found, &qualified, buffers.value.data(), &foundLevel,
                                        SFileRetrievalBufferSize);
            // Only a protocol the IPv6 parameter offers is taken over.
            if (found && ipv6Routing && variable
                && !isValueAvaiableInOptions(variable->options(), QString::fromLatin1(buffers.value.data()))) {
                // The rejected text stays in the local buffer and the caller's value is untouched,
                // but level is reset, unlike on an ordinary miss. Without a variable there is no
                // option list to check, and the ROUTING-PROTOCOL value is accepted as it stands.
                level = LevelNone;
                return false;
            }
        }
    } else if (keyword == QLatin1String("ROUTING-PROTOCOL")
               && device->networkProtocol().compare(QLatin1String("IPv6"), Qt::CaseInsensitive) == 0) {
        // An IPv6 device gets its routing protocol through ROUTING-PROTOCOL-IPv6, where the branch
        // above may still fall back on the ROUTING-PROTOCOL line. A DUAL-IP device goes on to the
        // general search.
        return false;
    } else {
        IO_FindIndexedParameterIpv4(nodeId, IO_AnyAddress, m_nodeInput.get(), buffers.keyword.data(), index,
                                    effectiveFallback, &found, &qualified, buffers.value.data(), &foundLevel,
                                    SFileRetrievalBufferSize);
        if (!qualified && m_nodeInput->routerModelStore) {
            IO_FindParameterAtLevelIpv4(nodeId, IO_AnyAddress, m_nodeInput->routerModelStore,
                                        buffers.keyword.data(), index, effectiveFallback, &found, &qualified,
                                        buffers.value.data(), &foundLevel, SFileRetrievalBufferSize);
        }
    }
    if (found) {
        value = QString::fromLatin1(buffers.value.data());
        level = foundLevel;
    }
    return found;
}

// True if the registry has variables of typeKey for the keyword or for a keyed ancestor of
// element. The climb ends at the first hit or when the tree runs out.
bool SFileInputHandler::parameterExistsAtThisLevel(const QString &typeKey, const QString &keyword,
                                                   const QDomNode &element)
{
    const SPropertyDialogRegistry *registry = SPropertyDialogRegistry::existingInstance();
    if (!registry)
        return false;
    QString key = keyword;
    QDomNode node = element;
    // The parameter itself, then every enclosing keyed parameter; keyless
    // ancestors (categories, options) are passed over.
    for (;;) {
        if (registry->getVariables(typeKey, key))
            return true;
        // Tested after the lookup, so even a null element has its keyword looked up once.
        if (node.isNull())
            return false;
        node = node.parentNode();
        if (node.isNull())
            return false;
        const QDomElement parent = node.toElement();
        // A parent without a key gets a placeholder, so the loop needs no separate path for it.
        // For a parameter inside a category inside the parameter MAC-PROTOCOL, the keys tried are
        // its own, then ######, then MAC-PROTOCOL.
        key = (!parent.isNull() && parent.hasAttribute(QStringLiteral("key"))) ? parent.attribute(QStringLiteral("key"))
                                                                               : QStringLiteral("######");
    }
}

// Tests only for absence under both Device and Switch, so a parameter registered nowhere gives
// true as well, and so does a missing registry.
bool SFileInputHandler::parameterExistsAtThisAndOnlyAtThisLevel(const QString &keyword, const QDomNode &element)
{
    return !parameterExistsAtThisLevel(QStringLiteral("Device"), keyword, element)
           && !parameterExistsAtThisLevel(QStringLiteral("Switch"), keyword, element);
}

// The attribute can name several types, since typeKey is looked for anywhere in its text:
// Device,Switch matches both device and Switch.
bool SFileInputHandler::isInvisibility(const SVariable *variable, const QString &typeKey)
{
    if (!variable)
        return false;
    const QString invisible = variable->element().attribute(QStringLiteral("invisible"));
    if (invisible.isEmpty())
        return false;
    return invisible.contains(typeKey, Qt::CaseInsensitive);
}

// The variable's own element is tested first, then each ancestor up to the document node.
bool SFileInputHandler::isMacLayerParameter(const SVariable *variable)
{
    if (!variable)
        return false;
    for (QDomNode node = variable->element(); !node.isNull() && !node.isDocument(); node = node.parentNode()) {
        const QDomElement element = node.toElement();
        if (element.isNull())
            continue;
        if (element.tagName().compare(QLatin1String("subcategory"), Qt::CaseInsensitive) == 0
            && element.attribute(QStringLiteral("name")).compare(QLatin1String("Mac Layer"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

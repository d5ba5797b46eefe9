/*
 * Resolves configuration entries whose meaning depends on the node, address or instance asking:
 * how closely a parameter matches, which of two exclusive channel parameters applies, which
 * protocol value wins, and which nodes and addresses an application line names. The functions keep
 * no state between calls; they read the caller's NodeInput or AddressMap and answer through out
 * pointers. The channel mask check runs the match score search for both names and compares the
 * results before it reads a value. The protocol parameter reader ranks lines on its own scale, so
 * its levels cannot be compared with those scores. Problems go to the configuration error report
 * or the log.
 */
#include "ConfigFileParser/SpecialSearches.h"

#include "ConfigFileParser/AddressMap.h"
#include "ConfigFileParser/AddressStrings.h"
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/NodeInput.h"
#include "ConfigFileParser/ParameterLookup.h"
#include "ConfigFileParser/TextUtilities.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Rebuilds line i for a message. A null qualifier or value becomes empty text, but the name must
// not be null; the callers have already compared it by then.
std::string specialLineText(const NodeInput *store, int i)
{
    const char *qualifier = store->qualifierTexts[i];
    return std::string(qualifier ? qualifier : "") + ' ' + store->parameterNames[i] + ' '
           + (store->valueTexts[i] ? store->valueTexts[i] : "");
}

// Inserted text is not scanned again, so a "%s" inside a quoted configuration line comes out
// unchanged. Placeholders beyond the supplied texts turn into nothing, and a fifth one is copied
// literally.
std::string specialFormat(const char *format, const std::string &a, const std::string &b = std::string(),
                          const std::string &c = std::string(), const std::string &d = std::string())
{
    // The messages name at most four texts; %s only.
    std::string out;
    const std::string *args[] = {&a, &b, &c, &d};
    int next = 0;
    for (const char *p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && next < 4) {
            out += *args[next++];
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Picks the qualifier test that fits the address kind and passes its match kind on. A null address
// is tested as IPv4 with IO_AnyAddress. The invalid flag separates an address kind that cannot be
// tested from a plain mismatch, since both return false.
bool specialMatchesAddress(uint32_t nodeId, const MappedAddress *address, const char *qualifier, int *kind,
                           bool *invalid)
{
    *invalid = false;
    if (!address)
        return IO_QualifierMatchesIpv4(nodeId, IO_AnyAddress, qualifier, kind);
    switch (address->kind) {
    case MappedIpv4:
        return IO_QualifierMatchesIpv4(nodeId, MappedAddress_ipv4(*address), qualifier, kind);
    case MappedIpv6:
        return IO_QualifierMatchesIpv6(nodeId, address->value, qualifier, kind);
    case MappedAtm: {
        const AtmAddress atm = MappedAddress_atm(*address);
        return IO_QualifierMatchesAtm(nodeId, &atm, qualifier, kind);
    }
    default:
        *invalid = true;
        return false;
    }
}

bool specialIsMulticast(uint32_t address)
{
    return address >= 0xE0000000u && address <= 0xEFFFFFFFu;
}

std::string specialIpv4Text(uint32_t address)
{
    // Room for the longest dotted address, 15 characters, and its terminator.
    char text[16];
    IO_ConvertIpv4AddressToString(address, text);
    return text;
}

} // namespace

// Scores each line of the name as a base for its instance plus the match kind of its qualifier,
// and returns the highest. For instance 1, an unqualified line with index 1 scores 22, one without
// an index (-1) scores 3, and one with index 2 is skipped. The score is -1 when nothing matches,
// including when the store or name is null.
void IO_GetParameterMatchScore(uint32_t nodeId, const MappedAddress *address, const NodeInput *store,
                               const char *name, bool *found, int instance, int *score)
{
    *found = false;
    int best = 0;
    if (store && name && store->parameterNames) {
        for (int i = 0; i < store->lineCount; ++i) {
            const char *lineName = store->parameterNames[i];
            if (!lineName || std::strcmp(lineName, name) != 0)
                continue;
            // Lines that belong to a prefix group do not take part in the scoring.
            if (store->prefixGroups && store->prefixGroups[i])
                continue;
            const int index = store->instanceIndexes[i];
            int base = 0;
            // A caller asking for no particular instance accepts lines of every index at the same
            // base, so only the qualifier ranks them.
            if (instance == -1)
                base = 2;
            else if (index == instance)
                base = 22;
            else if (index == -1)
                base = 3;
            else
                continue;
            // Stays 0 for a line without a qualifier, which therefore applies to every node with
            // the bare base score.
            int kind = 0;
            if (const char *qualifier = store->qualifierTexts[i]) {
                bool invalid = false;
                if (!specialMatchesAddress(nodeId, address, qualifier, &kind, &invalid)) {
                    if (invalid)
                        ConfigLog::warning(QStringLiteral("Invalid network type"));
                    continue;
                }
            }
            const int lineScore = base + kind;
            // Only a strictly higher score replaces the best. A tie is reported as a duplicate,
            // but only against the best so far: with scores 3, 22, 3 the last line passes
            // silently.
            if (lineScore > best) {
                best = lineScore;
                *found = true;
            } else if (lineScore == best) {
                IO_ReportConfigurationError("Found duplicate parameter in input file", specialLineText(store, i).c_str());
            }
        }
    }
    *score = *found ? best : -1;
}

// Reads a channel mask parameter, or its channel list partner when that one matches more closely,
// and returns the match score of the name used. With the partner at 22 and the mask at 3 the
// partner is read; the other way round the mask is. Any other name has no partner and is simply
// read. The name must not be null, and the buffer must hold IO_ScratchValueSize characters.
int IO_CheckChannelMaskExclusive(int /*ignored*/, uint32_t nodeId, const MappedAddress *address, int /*ignored2*/,
                                 const NodeInput *store, const char *name, int instance, bool fallback,
                                 bool *found, bool *usedPartner, char *buffer)
{
    *usedPartner = false;
    const char *partner = nullptr;
    if (std::strcmp(name, "PHY-LISTENABLE-CHANNEL-MASK") == 0)
        partner = "PHY-LISTENABLE-CHANNELS";
    else if (std::strcmp(name, "PHY-LISTENING-CHANNEL-MASK") == 0)
        partner = "PHY-LISTENING-CHANNELS";

    if (partner) {
        bool partnerSet = false;
        int partnerScore = -1;
        IO_GetParameterMatchScore(nodeId, address, store, partner, &partnerSet, instance, &partnerScore);
        if (partnerSet) {
            bool ownSet = false;
            int ownScore = -1;
            IO_GetParameterMatchScore(nodeId, address, store, name, &ownSet, instance, &ownScore);
            if (ownSet && ownScore == partnerScore)
                ConfigLog::error(QStringLiteral("Error: Please specify either %1 or %2, not both. \n")
                                     .arg(QString::fromLatin1(name), QString::fromLatin1(partner)));
            // An equal score counts for the requested name, so after the error above the partner
            // is not read. If the partner read finds nothing, control falls through to the
            // requested name as well.
            if (!(ownSet && ownScore >= partnerScore)) {
                IO_ReadStringForAddress(nodeId, address, store, partner, instance, fallback, found, buffer,
                                        IO_ScratchValueSize);
                if (*found) {
                    *usedPartner = true;
                    return partnerScore;
                }
            }
        }
    }
    IO_ReadStringForAddress(nodeId, address, store, name, instance, fallback, found, buffer, IO_ScratchValueSize);
    // The score is searched separately because the read yields only the value and whether it was
    // found.
    bool set = false;
    int score = -1;
    IO_GetParameterMatchScore(nodeId, address, store, name, &set, instance, &score);
    return score;
}

// Finds the most specific value of the name for one interface. Levels are 2 for an unqualified
// line, 4 for a node, 6 for a network and 8 for a line indexed with this interface. A level 4 line
// replaces a level 2 value wherever it stands, and a later level 2 line leaves it alone. When
// nothing matches, the buffer is untouched and the level is 0.
void IO_ReadNetworkProtocolParameter(uint32_t nodeId, int interfaceIndex, uint32_t ipv4Address,
                                     const unsigned char *ipv6Address, const NodeInput *store, const char *name,
                                     char *buffer, bool *found, int *level, int size)
{
    *found = false;
    *level = 0;
    if (!store || !name || !store->parameterNames)
        return;
    int best = 0;
    bool haveUnqualified = false, haveNode = false, haveNetwork = false, haveIndexed = false;
    const char *firstNetworkQualifier = nullptr;
    // Only the name's own lines matter, and of them not those of other nodes'
    // ids; a scope may have listed them already.
    std::vector<int> scopedLines;
    const std::vector<int> *nameLines =
        IO_ScopedNodeNameLines(store, name, nodeId, &scopedLines) ? &scopedLines : nullptr;
    const int total = nameLines ? int(nameLines->size()) : store->lineCount;
    for (int k = 0; k < total; ++k) {
        // k counts through the scoped list when there is one; i is the index into the store's
        // arrays either way.
        const int i = nameLines ? (*nameLines)[size_t(k)] : k;
        const char *lineName = store->parameterNames[i];
        if (!lineName || std::strcmp(lineName, name) != 0)
            continue;
        const int index = store->instanceIndexes[i];
        const char *qualifier = store->qualifierTexts[i];
        int candidate = 0;
        bool duplicate = false;
        if (index == -1 && !qualifier) {
            duplicate = haveUnqualified;
            haveUnqualified = true;
            candidate = 2;
        } else if (index == -1) {
            int kind = 0;
            // IPv6 is tried only after IPv4 has failed, so the kind comes from the first test that
            // matches.
            bool matched = IO_QualifierMatchesIpv4(nodeId, ipv4Address, qualifier, &kind);
            if (!matched)
                matched = IO_QualifierMatchesIpv6(nodeId, ipv6Address, qualifier, &kind);
            if (!matched)
                continue;
            if (kind == MatchNodeId) {
                duplicate = haveNode;
                haveNode = true;
                candidate = 4;
            } else if (kind == MatchNetwork) {
                // A second matching network line ends the scan, and the value chosen so far
                // stands. The first qualifier is kept so that the message can name both networks.
                if (haveNetwork) {
                    const std::string text = specialFormat("Redefinition of %s for SUBNET [%s] and [%s]\n", name,
                                                           qualifier, firstNetworkQualifier);
                    IO_ReportConfigurationError(text.c_str(), nullptr);
                    break;
                }
                haveNetwork = true;
                firstNetworkQualifier = qualifier;
                candidate = 6;
            } else {
                ConfigLog::warning(QStringLiteral("Configuration Error in %1 at line no. %2\n")
                                       .arg(QString::fromLatin1(name))
                                       .arg(i));
                continue;
            }
        } else if (index == interfaceIndex) {
            // An indexed line has to name its node; without a qualifier it is skipped silently.
            if (!qualifier)
                continue;
            std::string first;
            const char *next = nullptr;
            IO_NextWord(&first, qualifier, &next);
            // Only the first word of the qualifier is used here, and it must be all digits before
            // it can be compared as a node id.
            if (first.empty() || !IO_IsAllDigits(first.c_str())) {
                ConfigLog::warning(QStringLiteral("Configuration Error: %1 %2 %3")
                                       .arg(QString::fromLatin1(qualifier), QString::fromLatin1(name),
                                            QString::fromLatin1(store->valueTexts[i] ? store->valueTexts[i] : "")));
                continue;
            }
            if (IO_NodeIdValue(first.c_str()) != nodeId)
                continue;
            duplicate = haveIndexed;
            haveIndexed = true;
            candidate = 8;
        } else {
            continue;
        }
        // The flags catch a repeat at the same level even when a higher level has already won. The
        // scan stops there and the repeated line's value is not copied.
        if (duplicate) {
            IO_ReportConfigurationError("Found duplicate parameter in input file", specialLineText(store, i).c_str());
            break;
        }
        if (candidate > best) {
            IO_SafeStringCopy(buffer, size - 1, store->valueTexts[i] ? store->valueTexts[i] : "");
            best = candidate;
        }
    }
    *found = best > 0;
    *level = best;
}

// Turns the source and destination texts of an application line into node ids and addresses. The
// destination kind becomes 0 for unicast, 1 for multicast and 2 for broadcast. The source is
// resolved first because a loopback destination takes its node id. The line text serves only the
// messages.
void IO_CheckApplicationSource(const AddressMap *map, const char *lineText, const char *sourceText,
                               uint32_t *sourceNodeId, uint32_t *sourceAddress, const char *destinationText,
                               uint32_t *destinationNodeId, uint32_t *destinationAddress, int *destinationKind)
{
    const std::string line = lineText ? lineText : "";
    auto report = [](const std::string &text) { IO_ReportConfigurationError(text.c_str(), nullptr); };
    *destinationKind = 0;

    uint32_t value = 0;
    bool isNodeId = false;
    IO_ParseNodeIdOrHostAddress(sourceText ? sourceText : "", &value, &isNodeId);
    if (isNodeId) {
        *sourceNodeId = value;
        *sourceAddress = AddressMap_GetFirstIpv4Address(map, value);
        // The map's answer 0xFFFFFFFF means the node has no address, which is reported as a node
        // that does not exist.
        if (*sourceAddress == 0xFFFFFFFFu)
            report(specialFormat("Source node %s does not exist:\n  %s\n", std::to_string(value), line));
    } else {
        *sourceAddress = value;
        if (value == 0xFFFFFFFFu || specialIsMulticast(value)) {
            report(specialFormat("Given source address %s is not valid.\nSource of an application is either a node "
                                 "or a unicast address.\n  %s\n",
                                 specialIpv4Text(value), line));
        }
        *sourceNodeId = AddressMap_GetNodeIdFromIpv4Address(map, value);
        if (*sourceNodeId == 0xFFFFFFFFu)
            report(specialFormat("Source address %s is not bound to a node:\n  %s\n", specialIpv4Text(value), line));
    }

    const char *destination = destinationText ? destinationText : "";
    // Broadcast is settled on the text, before parsing; as a value it would pass the multicast and
    // loopback tests and end in the node lookup.
    if (std::strcmp(destination, "255.255.255.255") == 0) {
        *destinationNodeId = 0xFFFFFFFFu;
        *destinationAddress = 0xFFFFFFFFu;
        *destinationKind = 2;
        return;
    }
    IO_ParseNodeIdOrHostAddress(destination, &value, &isNodeId);
    if (isNodeId) {
        *destinationNodeId = value;
        *destinationAddress = AddressMap_GetFirstIpv4Address(map, value);
        if (*destinationAddress == 0xFFFFFFFFu)
            report(specialFormat("Destination node %s does not exist:\n  %s\n", std::to_string(value), line));
        return;
    }
    *destinationAddress = value;
    if (specialIsMulticast(value)) {
        *destinationKind = 1;
        if (value <= 0xE00000FFu)
            report(specialFormat("Given destination multicast address %s is reserved one.\nUsable address range is "
                                 "from %s to %s\n  %s\n",
                                 specialIpv4Text(value), "224.0.1.0", "239.255.255.255", line));
        *destinationNodeId = AddressMap_GetNodeIdFromIpv4Address(map, value);
        return;
    }
    if ((value >> 24) == 127u && value != 0x7F000000u && (value & 0xFFu) != 0xFFu) {
        *destinationNodeId = *sourceNodeId;
        return;
    }
    *destinationNodeId = AddressMap_GetNodeIdFromIpv4Address(map, value);
    if (*destinationNodeId == 0xFFFFFFFFu)
        report(specialFormat("Destination address %s is not bound to a node:\n  %s\n", specialIpv4Text(value), line));
}

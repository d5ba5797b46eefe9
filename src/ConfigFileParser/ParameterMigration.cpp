/*
 * Rewrites scenario parameter lines from older formats into current ones, driven by a command list
 * read from a text file and by built-in 802.11 renames. The list is loaded and indexed by
 * parameter name once, then handed to the migration calls. Main-store lines are migrated one at a
 * time while they still sit uncommitted in slot lineCount, and a rewrite may commit that slot and
 * leave a further line as the current one. Side stores are instead rewritten in one pass over
 * their raw text. The version held in slot 0 decides whether the 802.11 renames apply.
 */
#include "ConfigFileParser/ParameterMigration.h"

#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <unordered_set>

namespace {

// Space plus the range tab to carriage return, which also takes in newline, vertical tab and form
// feed. Plain comparisons do not depend on the locale and accept negative char values.
bool parameterMigrationIsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Each call hands back in next where the following one resumes, so text walks through the string
// until no token is left.
std::vector<std::string> split(const char *text, const char *delimiters)
{
    std::vector<std::string> out;
    std::string token;
    const char *next = nullptr;
    while (GetDelimitedToken(&token, text, delimiters, &next)) {
        out.push_back(token);
        text = next;
    }
    return out;
}

// Called for every line read, so spelled out rather than a library call.
bool parameterMigrationIsVersion(const char *name)
{
    static const char version[] = "VERSION";
    if (!name)
        return false;
    // sizeof counts the terminator, so eight bytes are compared: "VERSION-X" fails on the last
    // one, and a shorter name fails at its own terminator before anything beyond it is read.
    for (size_t i = 0; i < sizeof version; ++i) {
        if (name[i] != version[i])
            return false;
    }
    return true;
}

// Frees the uncommitted line in slot lineCount and marks it dropped.
void dropCurrent(NodeInput *store, bool &handled, bool &drop)
{
    // Only the parsed fields are cleared. The raw text of the slot and lineCount stay as they are,
    // and drop tells the caller not to keep the line.
    const int slot = store->lineCount;
    store->qualifierTexts[slot] = nullptr;
    store->prefixGroups[slot] = nullptr;
    store->parameterNames[slot] = nullptr;
    store->valueTexts[slot] = nullptr;
    store->instanceIndexes[slot] = -1;
    handled = true;
    drop = true;
}

// Finds the scenario file's own VERSION line (comment cut, trimmed).
enum class VersionSearch { Found, Absent, Unreadable };

// Reads the file from disk, because the VERSION line may stand below the line now being stored.
// Unreadable is kept apart from Absent, since only Absent leads to a default version.
VersionSearch findVersionLine(const NodeInput *store, std::string &line)
{
    // Backslashes become slashes so that a path written in Windows style also opens on other
    // platforms.
    QFile file(QString::fromLocal8Bit(store->filePath.c_str()).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return VersionSearch::Unreadable;
    const QByteArray content = file.readAll();
    const char *p = content.constData();
    const char *const end = p + content.size();
    int examined = 0;
    while (p < end) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *b = p;
        const char *e = nl ? nl : end;
        p = nl ? nl + 1 : end;
        // The comment is cut before trimming, so "VERSION 4.0 # old" yields "VERSION 4.0" and a
        // line holding only a comment ends up empty and is skipped.
        if (const char *hash = static_cast<const char *>(std::memchr(b, '#', size_t(e - b))))
            e = hash;
        while (b < e && parameterMigrationIsSpace(*b))
            ++b;
        while (e > b && parameterMigrationIsSpace(e[-1]))
            --e;
        if (b == e)
            continue;
        const char *w = b;
        while (w < e && !parameterMigrationIsSpace(*w))
            ++w;
        // The whole first word must match: "VERSIONS 3" has a word of eight characters and is
        // passed over. The first matching line wins.
        if (size_t(w - b) == 7 && std::memcmp(b, "VERSION", 7) == 0) {
            line.assign(b, e);
            return VersionSearch::Found;
        }
        // Blank and comment-only lines never reach this count, so events are processed after every
        // second line with content.
        if (++examined % 2 == 0)
            ConfigLog::processPendingEvents();
    }
    return VersionSearch::Absent;
}

// Puts a VERSION line into slot 0, the stored lines and the current one
// moving up by one. False when the line does not parse.
bool insertVersionLine(NodeInput *store, const char *text)
{
    // Two slots beyond the stored lines are needed, one for the current line and one free. With 10
    // stored lines the current one is slot 10 and the free one slot 11, so a capacity of 11 must
    // grow.
    if (store->lineCount + 1 >= store->slotCapacity)
        IO_GrowNodeInput(store);
    const int top = store->lineCount + 1; // the free slot above the current line
    // Parse into the free slot first; only a good line is moved into place.
    char *savedRaw = store->rawLines[top];
    store->rawLines[top] = nullptr;
    // Each slot owns its raw buffer, so a leftover one is released before the slot is reused;
    // delete[] on null does nothing.
    delete[] savedRaw;
    const int saved = store->lineCount;
    // The parser writes to slot lineCount, so the count is pointed at the free slot for this one
    // call and put back before the result is looked at. A failed parse therefore leaves the stored
    // lines and the current one in place.
    store->lineCount = top;
    const bool ok = IO_ParseParameterLine(text, store);
    store->lineCount = saved;
    if (!ok)
        return false;
    char *raw = store->rawLines[top];
    char *prefix = store->prefixGroups[top];
    char *qualifier = store->qualifierTexts[top];
    char *name = store->parameterNames[top];
    const int32_t index = store->instanceIndexes[top];
    char *value = store->valueTexts[top];
    // Runs from the top down so that each slot is copied before it is overwritten. Only pointers
    // move, and the parallel arrays must shift together or a name would end up with another line's
    // value.
    for (int i = top; i > 0; --i) {
        store->rawLines[i] = store->rawLines[i - 1];
        store->prefixGroups[i] = store->prefixGroups[i - 1];
        store->qualifierTexts[i] = store->qualifierTexts[i - 1];
        store->parameterNames[i] = store->parameterNames[i - 1];
        store->instanceIndexes[i] = store->instanceIndexes[i - 1];
        store->valueTexts[i] = store->valueTexts[i - 1];
    }
    store->rawLines[0] = raw;
    store->prefixGroups[0] = prefix;
    store->qualifierTexts[0] = qualifier;
    store->parameterNames[0] = name;
    store->instanceIndexes[0] = index;
    store->valueTexts[0] = value;
    // The current line has moved up with the rest, so slot lineCount is again the uncommitted one.
    // Slot numbers taken before this call are out of date.
    ++store->lineCount;
    return true;
}

// Adds '[qualifier] NAME VALUE' (or 'NAME VALUE') after the current line.
void addLine(NodeInput *store, const std::string &qualifier, const char *name, const char *value)
{
    std::string line;
    if (!qualifier.empty())
        line = '[' + qualifier + "] ";
    line += name;
    line += ' ';
    line += value;
    // Raising the count commits the current line and makes the new one current. If the new line
    // does not parse, the count goes back and the previous line is current again.
    ++store->lineCount;
    if (!IO_ParseParameterLine(line.c_str(), store))
        --store->lineCount;
}

// One line per node of the current line's node list: the first node becomes
// the current line's qualifier, each further one an added line.
void valueToQualifier(NodeInput *store, const char *newName, bool &handled)
{
    const int slot = store->lineCount;
    const char *name = newName ? newName : store->parameterNames[slot];
    std::string list;
    const char *value = store->valueTexts[slot];
    // A list with "thru" is expanded into single nodes first, because the split below only
    // separates tokens and knows no ranges.
    if (std::strstr(value, "thru")) {
        IO_ExpandNodeList(value, list);
    } else {
        list = value;
    }
    const std::vector<std::string> nodes = split(list.c_str(), "{,} \n\t");
    const std::string keptName = name; // the current slot may move below
    // The qualifiers of the stored lines '[q] NAME YES' (what IO_FindExactLine
    // would find), kept up to date as lines join the store: a list of many
    // nodes must not rescan the whole store for each of them.
    std::unordered_set<std::string> existing;
    // Moves forward only, so each stored line is examined once however many nodes the list has.
    int seen = 0;
    auto catchUp = [&]() {
        for (; seen < store->lineCount; ++seen) {
            const char *n = store->parameterNames[seen];
            const char *q = store->qualifierTexts[seen];
            const char *v = store->valueTexts[seen];
            if (n && q && v && store->instanceIndexes[seen] == -1 && keptName == n && std::strcmp(v, "YES") == 0)
                existing.insert(q);
        }
    };
    for (size_t k = 0; k < nodes.size(); ++k) {
        catchUp();
        // A node whose line is already stored gets no second one.
        if (existing.count(nodes[k]))
            continue;
        if (k == 0) {
            store->qualifierTexts[slot] = IO_StoreText(store, nodes[k].c_str());
            store->parameterNames[slot] = IO_StoreText(store, keptName.c_str());
            store->valueTexts[slot] = IO_StoreText(store, "YES");
            handled = true;
        } else {
            addLine(store, nodes[k], keptName.c_str(), "YES");
            handled = true;
        }
    }
}

// Names where just the prefix changes from MAC-802.11 to MAC-DOT11 and the rest is kept. Names
// whose remainder changes too are handled one by one in IO_MigrateParameterLine.
const char *const renamedDot11[] = {"MAC-802.11-DIRECTIONAL-ANTENNA-MODE",
                                    "MAC-802.11-SHORT-PACKET-TRANSMIT-LIMIT",
                                    "MAC-802.11-LONG-PACKET-TRANSMIT-LIMIT",
                                    "MAC-802.11-RTS-THRESHOLD",
                                    "MAC-802.11-PC-DELIVERY-MODE",
                                    "MAC-802.11-PC-POLL-SAVE",
                                    "MAC-802.11-PC-POLL-SAVE-MIN",
                                    "MAC-802.11-STATION-POLL-TYPE",
                                    "MAC-802.11-BEACON-START-TIME",
                                    "MAC-802.11-BEACON-INTERVAL",
                                    "MAC-802.11--RELAY-FRAMES",
                                    "MAC-802.11-PC",
                                    "MAC-802.11-DIRECTION-CACHE-EXPIRATION-TIME",
                                    "MAC-802.11-DIRECTIONAL-NAV-AOA-DELTA-ANGLE",
                                    "MAC-802.11-DIRECTIONAL-SHORT-PACKET-TRANSMIT-LIMIT"};

} // namespace

QString IO_ParameterChangesPath()
{
    return qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/documentation/parameter-changes.txt");
}

std::unique_ptr<ParameterChanges> IO_MakeParameterChanges(std::unique_ptr<ParameterChanges> changes)
{
    NodeInput &store = changes->store;
    changes->tokens.clear();
    changes->plainTokens.clear();
    changes->firstByName.clear();
    changes->plainByName.clear();
    for (int i = 0; i < store.lineCount; ++i) {
        IO_TrimLeft(store.rawLines[i]);
        IO_TrimRight(store.rawLines[i]);
        changes->tokens.push_back(split(store.rawLines[i], "{,} \n\t"));
        changes->plainTokens.push_back(split(store.rawLines[i], " \n\t"));
        // emplace leaves an existing key alone, so the first command for a name stays; plainByName
        // collects every one in file order.
        if (changes->tokens.back().size() >= 2)
            changes->firstByName.emplace(changes->tokens.back()[1], i);
        if (changes->plainTokens.back().size() >= 2)
            changes->plainByName[changes->plainTokens.back()[1]].push_back(i);
    }
    return changes;
}

std::unique_ptr<ParameterChanges> IO_LoadParameterChanges()
{
    const QString path = IO_ParameterChangesPath();
    if (!QFileInfo(path).isFile())
        return nullptr;
    // Opened once just to prove it is readable, so a missing or locked file gives null, which the
    // migration takes as having no command list.
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return nullptr;
    probe.close();
    auto changes = std::make_unique<ParameterChanges>();
    IO_InitNodeInput(&changes->store, false);
    IO_OpenIncludeFile(&changes->store, QFile::encodeName(path).constData());
    return IO_MakeParameterChanges(std::move(changes));
}

// 0.0 stands for no usable version: no store, no VERSION line in slot 0, or a value that is not
// positive. Callers test for version > 0 before applying changes meant for old files.
double IO_StoreVersion(const NodeInput *store)
{
    if (!store || store->lineCount <= 0 || !store->parameterNames || !store->parameterNames[0]
        || std::strcmp(store->parameterNames[0], "VERSION") != 0 || !store->valueTexts[0])
        return 0.0;
    const double v = IO_ReadLeadingDouble(store->valueTexts[0]);
    return v > 0 ? v : 0.0;
}

// A null qualifier matches only unqualified lines, and only lines without an instance index (-1)
// count. The scan ends before slot lineCount, so the uncommitted line is never found. On a miss
// indexOut keeps its value.
bool IO_FindExactLine(const char *qualifier, const char *name, const char *value, const NodeInput *store,
                      int *indexOut)
{
    if (!store || !store->parameterNames)
        return false;
    for (int i = 0; i < store->lineCount; ++i) {
        const char *n = store->parameterNames[i];
        if (!n || std::strcmp(n, name) != 0)
            continue;
        const char *q = store->qualifierTexts[i];
        if ((q == nullptr) != (qualifier == nullptr))
            continue;
        if (q && std::strcmp(q, qualifier) != 0)
            continue;
        if (!store->valueTexts[i] || std::strcmp(store->valueTexts[i], value) != 0)
            continue;
        if (store->instanceIndexes[i] != -1)
            continue;
        if (indexOut)
            *indexOut = i;
        return true;
    }
    return false;
}

// Works on the line in slot lineCount. The order matters: the VERSION line is settled first
// because it may shift the slots, then one command from the list applies, then the built-in
// renames see the resulting name.
void IO_MigrateParameterLine(NodeInput *store, const ParameterChanges *commands, bool &handled, bool &drop)
{
    handled = false;
    drop = false;
    double version = 0.0;

    // Step: the store begins with a VERSION line.
    const bool slot0Version = parameterMigrationIsVersion(store->parameterNames[0]);
    if (!slot0Version) {
        std::string line;
        switch (findVersionLine(store, line)) {
        case VersionSearch::Unreadable:
            // Nothing is inserted when the file cannot be read, and the line stays unmigrated.
            return;
        case VersionSearch::Found:
            if (insertVersionLine(store, line.c_str())) {
                version = IO_StoreVersion(store);
                if (!commands && version < 5)
                    ConfigLog::warning(QStringLiteral("File %1 is missing. The scenariomay not run properly if it uses some obsoleteparameters ")
                                           .arg(IO_ParameterChangesPath()));
                break;
            }
            // A VERSION line that does not parse counts as none.
            [[fallthrough]];
        case VersionSearch::Absent:
            // 12.10 lies above the 4.5 limit, so a file without a version skips the old 802.11
            // renames but still goes through the command list.
            insertVersionLine(store, "VERSION 12.10");
            version = 12.10;
            break;
        }
    }

    // Read only now, since inserting a VERSION line moves the current line up by one.
    const int slot = store->lineCount;
    const char *name = store->parameterNames[slot];
    if (!name)
        return;
    // Slot 0 already holds the version, so a VERSION line met further down would be a duplicate.
    // When it is the very first line, slot is 0 and it stays.
    if (parameterMigrationIsVersion(name) && slot != 0) {
        dropCurrent(store, handled, drop);
        return;
    }
    if (!commands)
        return;
    if (slot0Version)
        version = IO_StoreVersion(store);

    const auto decider = commands->firstByName.find(name);
    if (decider != commands->firstByName.end()) {
        const std::vector<std::string> &tokens = commands->tokens[size_t(decider->second)];
        const std::string &command = tokens[0];
        if (command.compare(0, 7, "REPLACE") == 0) {
            if (tokens.size() > 3) {
                ConfigLog::warning(QStringLiteral("More than two arguments are not allowed in REPLACE command."));
            } else if (tokens.size() == 3 && tokens[1] == name) {
                store->parameterNames[slot] = IO_StoreText(store, tokens[2].c_str());
                // The name is refreshed so that the built-in renames below work on the replacement
                // and not on the old name.
                name = store->parameterNames[slot];
                handled = true;
            }
        } else if (command.compare(0, 6, "IGNORE") == 0) {
            if (tokens.size() == 2 && tokens[1] == name) {
                dropCurrent(store, handled, drop);
                return;
            }
        } else if (command.compare(0, 18, "VALUE_TO_QUALIFIER") == 0) {
            // A line that already has a qualifier is left alone, as its qualifier would be
            // overwritten by the first node. The third token, if present, is the new parameter
            // name.
            if (tokens[1] == name && !store->qualifierTexts[slot])
                valueToQualifier(store, tokens.size() > 2 ? tokens[2].c_str() : nullptr, handled);
        }
    }

    // The built-in 802.11 renames.
    const int current = slot;
    name = store->parameterNames[current];
    const char *value = store->valueTexts[current];
    if (std::strcmp(name, "MAC-DOT11-AP") == 0 && value && std::strchr(value, '.')) {
        dropCurrent(store, handled, drop);
        return;
    }
    // Version 4.5 itself is excluded, and so is 0, the mark for an unknown version.
    if (!(version > 0 && version < 4.5))
        return;
    if (std::strcmp(name, "MAC-PROTOCOL") == 0 && value && std::strcmp(value, "MAC802.11") == 0) {
        store->valueTexts[current] = IO_StoreText(store, "MACDOT11");
        handled = true;
        return;
    }
    for (const char *renamed : renamedDot11) {
        if (std::strcmp(name, renamed) == 0) {
            // Keeps what follows the old prefix: "MAC-802.11-RTS-THRESHOLD" becomes "MAC-DOT11"
            // plus "-RTS-THRESHOLD".
            const std::string fresh = std::string("MAC-DOT11") + (name + std::strlen("MAC-802.11"));
            store->parameterNames[current] = IO_StoreText(store, fresh.c_str());
            handled = true;
            return;
        }
    }
    if (std::strcmp(name, "MAC-802.11-PCF-STATISTICS") == 0) {
        store->parameterNames[current] = IO_StoreText(store, "MAC-DOT11-STATION-PCF-STATISTICS");
        handled = true;
        return;
    }
    if (std::strcmp(name, "MAC-802.11-PC-CONTENTION-FREE-DURATION") == 0) {
        store->parameterNames[current] = IO_StoreText(store, "MAC-DOT11-PC-CF-DURATION");
        handled = true;
        return;
    }
    if (std::strcmp(name, "DUMMY-MAC-802.11-AP") == 0) {
        dropCurrent(store, handled, drop);
        return;
    }
    if (std::strcmp(name, "MAC-802.11-AP") == 0) {
        // Renamed before the node list is spread, because valueToQualifier takes the name for all
        // its lines from this slot.
        store->parameterNames[current] = IO_StoreText(store, "MAC-DOT11-AP");
        handled = true;
        // Whether or not the line has a qualifier.
        bool ignored = false;
        valueToQualifier(store, nullptr, ignored);
        static const char *const defaults[][2] = {{"MAC-DOT11-PC-CF-REPETITION-INTERVAL", "1"},
                                                  {"MAC-DOT11-ASSOCIATION", "DYNAMIC"},
                                                  {"MAC-DOT11-SCAN-TYPE", "PASSIVE"},
                                                  {"MAC-DOT11-DTIM-PERIOD", "3"}};
        for (const auto &line : defaults) {
            int index = -1;
            if (IO_FindExactLine(nullptr, line[0], line[1], store, &index))
                continue;
            // A stored unqualified ACTIVE scan type is a deliberate setting, so the PASSIVE
            // default is not added beside it.
            if (std::strcmp(line[0], "MAC-DOT11-SCAN-TYPE") == 0
                && IO_FindExactLine(nullptr, line[0], "ACTIVE", store, &index))
                continue;
            addLine(store, std::string(), line[0], line[1]);
        }
    }
}

// Touches only rawLines, not the parsed fields. Works for versions above 0 and below 5, a wider
// range than the 802.11 renames have.
void IO_ApplyParameterChanges(NodeInput *sideStore, const ParameterChanges *commands, double version)
{
    if (!sideStore || !commands || !(version > 0 && version < 5))
        return;
    int i = 0;
    while (i < sideStore->lineCount) {
        char *raw = sideStore->rawLines[i];
        IO_TrimLeft(raw);
        IO_TrimRight(raw);
        const std::vector<std::string> words = split(raw, " \n\t");
        if (words.size() < 2) {
            ++i;
            continue;
        }
        const std::string &name = words[0];
        bool removed = false;
        const auto lines = commands->plainByName.find(name);
        if (lines != commands->plainByName.end()) {
            // Commands for the name are tried in file order. A REPLACE or IGNORE with too many
            // tokens is passed over in favour of the next; any other command ends the search, so
            // at most one takes effect per line.
            for (const int c : lines->second) {
                const std::vector<std::string> &tokens = commands->plainTokens[size_t(c)];
                const std::string &command = tokens[0];
                if (command.compare(0, 7, "REPLACE") == 0) {
                    if (tokens.size() > 3)
                        continue;
                    if (tokens.size() == 3 && tokens[1] == name) {
                        // With "REPLACE OLD NEW", the line "OLD 7" becomes "NEW 7". The words are
                        // copies, so deleting the old raw buffer afterwards does not affect them.
                        const std::string fresh = tokens[2] + ' ' + words[1];
                        char *copy = new char[fresh.size() + 1];
                        std::memcpy(copy, fresh.c_str(), fresh.size() + 1);
                        delete[] sideStore->rawLines[i];
                        sideStore->rawLines[i] = copy;
                    }
                    break;
                }
                if (command.compare(0, 6, "IGNORE") == 0) {
                    if (tokens.size() > 2)
                        continue;
                    if (tokens[1] == name) {
                        delete[] sideStore->rawLines[i];
                        for (int k = i + 1; k < sideStore->lineCount; ++k)
                            sideStore->rawLines[k - 1] = sideStore->rawLines[k];
                        --sideStore->lineCount;
                        // After the shift the last slot still holds the pointer now owned by the
                        // slot before it; clearing it keeps one buffer from being deleted twice.
                        sideStore->rawLines[sideStore->lineCount] = nullptr;
                        removed = true;
                    }
                    break;
                }
                break;
            }
        }
        // After a removal the next line has moved into slot i, so advancing would skip it.
        if (!removed)
            ++i;
    }
}

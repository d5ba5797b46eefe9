/*
 * Validates the names of propagation channels and turns older masks and frequency lists into
 * names, working on the keyword and index entries of a parameter level. The conversions and
 * look-ups first pick that level through channelNamesScenarioLevel and then scan its entries.
 * convertChannelListToNames is the one function here that writes: it records each converted
 * frequency on the level as listened to. isListenedChannelFrequency, checkChannelRemoval and
 * warnListenedChannelFrequencies read that record, so they find nothing to report while it is
 * empty.
 */
#include "PropertyDialog/Rules/SPropagationChannelNames.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SModVariables.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SAbstractComponent.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

namespace {

// The scans below match the name and frequency keywords exactly, but the listen keyword without
// regard to case.
const QString channelNamesNameKey = QStringLiteral("PROPAGATION-CHANNEL-NAME");
const QString channelNamesFrequencyKey = QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY");
const QString channelNamesCountKey = QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY");
const QString channelNamesListenKey = QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS");
const QString channelNamesListenCountKey = QStringLiteral("DUMMY-NUM-FREQUENCY-PHY-LISTEN-CHANNELS");

// The scenario level to read: the one given, the one of the element at hand
// (itself when it is the scenario level), else the current scenario's.
SModVariables *channelNamesScenarioLevel(SModVariables *given, const SModVariables *element = nullptr)
{
    if (given)
        return given;
    // A null element fails both casts and falls through to the current scenario. The const is cast
    // away because convertChannelListToNames writes to the level it gets from here; the callers
    // that pass an element only read the result.
    if (auto *global = qobject_cast<const SConfigGlobal *>(element))
        return const_cast<SConfigGlobal *>(global);
    if (auto *component = qobject_cast<const SAbstractComponent *>(element))
        if (S3DVisualizerScenario *scenario = component->lookupScenario())
            return scenario->configGlobal();
    // With no application or no current scenario the result is null. The callers accept that and
    // carry on as if no channel were stored.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    return scenario ? scenario->configGlobal() : nullptr;
}

void channelNamesLog(const QString &text, bool isError)
{
    // Without a gui object the text goes to ConfigLog instead, so messages still have somewhere to
    // go.
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    if (app && app->gui())
        app->gui()->writeToErrorLog(text, isError);
    else
        ConfigLog::write(text, isError);
}

QString channelNamesValue(const SModVariables *element, const QString &keyword, int index)
{
    QString value;
    if (element)
        element->getVariable(keyword, index, value);
    return value;
}

// A stored count; counts come from files and may be anything, so they only
// ever bound walks over stored entries, never loops of their own.
int channelNamesCount(const SModVariables *element, const QString &keyword, int absent)
{
    // absent covers only a null element or a missing entry. A stored text that is no number, such
    // as "abc", gives 0, and walks bounded by it then visit nothing.
    QString value;
    if (!element || !element->getVariable(keyword, 0, value))
        return absent;
    return value.trimmed().toInt();
}

// The frequencies the scenario level remembers as listened to.
QSet<QString> channelNamesListened(const SModVariables *level)
{
    QSet<QString> listened;
    if (!level)
        return listened;
    // Frequencies are kept as text, so later comparisons are textual: "2400000000" and "2.4e9"
    // count as different.
    for (const SModVariableEntry *entry : level->variables())
        if (entry->keyword.compare(channelNamesListenKey, Qt::CaseInsensitive) == 0)
            listened.insert(entry->value);
    return listened;
}

// A valid name starts with a letter and has none of the forbidden characters: "ch-1" passes, "1ch"
// and "ch 1" do not. convertChannelListToNames relies on the leading letter to tell names from
// frequencies.
bool channelNamesIsInvalid(const QString &name)
{
    // The empty test has to come first, because at(0) needs at least one character.
    if (name.isEmpty() || !name.at(0).isLetter())
        return true;
    static const QString forbidden = QStringLiteral(", []{}()");
    for (const QChar c : name)
        if (forbidden.contains(c))
            return true;
    return false;
}

} // namespace

// Checks the form of all names before their uniqueness, so a set with both problems reports the
// invalid name. A duplicate sets message only and leaves name and index as they were.
bool validatePropagationChannelNames(SModVariables *element, const QList<SModVariableEntry *> *pending,
                                     QString &message, QString &name, int &index)
{
    // Ordered by index, so the invalid name reported is the one with the lowest index.
    QMap<int, QString> names;
    // Pending entries go in first and the contains test below keeps them. With 0=A and 1=B stored,
    // a pending 1=A is a duplicate, while pending 0=B and 1=A together pass as a swap. Among
    // pending entries of one index the last wins, among stored ones the first.
    if (pending) {
        for (const SModVariableEntry *entry : *pending)
            if (entry && entry->keyword == channelNamesNameKey)
                names.insert(entry->index, entry->value);
    }
    if (element) {
        for (const SModVariableEntry *entry : element->variables())
            if (entry->keyword == channelNamesNameKey && !names.contains(entry->index))
                names.insert(entry->index, entry->value);
    }
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (channelNamesIsInvalid(it.value())) {
            message = QStringLiteral("Invalid Channel Name. Channel Name cannot contain comma, space, [, ], {, }, "
                                     "(, and ). Channel Name should begin with a lowercase or uppercase alphabet. "
                                     "Channel Name cannot be left blank.");
            name = it.value();
            index = it.key();
            return false;
        }
    }
    // The comparison is case-sensitive, so "Ch1" and "ch1" may stand side by side.
    QSet<QString> seen;
    seen.reserve(names.size());
    for (const QString &value : std::as_const(names)) {
        if (seen.contains(value)) {
            message = QStringLiteral("Duplicate values are not allowed for Channel Name field");
            return false;
        }
        seen.insert(value);
    }
    return true;
}

bool validatePropagationChannelNames(SModVariables *element, QString &message)
{
    QString name;
    int index = 0;
    // Checks the stored names alone and drops the name and index of the failure.
    return validatePropagationChannelNames(element, nullptr, message, name, index);
}

bool checkChannelNamesExist(const QString &names, SModVariables *scenarioLevel)
{
    const SModVariables *level = channelNamesScenarioLevel(scenarioLevel);
    // Stays empty without a level, so every listed name is then logged as unknown.
    QSet<QString> known;
    if (level) {
        for (const SModVariableEntry *entry : level->variables())
            if (entry->keyword == channelNamesNameKey)
                known.insert(entry->value);
    }
    // The walk does not stop at the first miss, so that each unknown name gets its own log line.
    // An empty list yields true.
    bool all = true;
    const QStringList parts = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString trimmed = part.trimmed();
        if (!known.contains(trimmed)) {
            channelNamesLog(QStringLiteral("No channel exists with channel name : %1").arg(trimmed), true);
            all = false;
        }
    }
    return all;
}

QString convertChannelMaskToNames(const QString &mask, SModVariables *scenarioLevel)
{
    const SModVariables *level = channelNamesScenarioLevel(scenarioLevel);
    const int count = channelNamesCount(level, channelNamesCountKey, 1);
    QStringList collected;
    // Character i stands for the channel with index i. Testing the mask size keeps at(i) in range,
    // and the count cuts off surplus characters: "1011" with a count of 3 gives the names of
    // channels 0 and 2.
    for (int i = 0; i < mask.size() && i < count; ++i) {
        if (mask.at(i) == QLatin1Char('1'))
            collected.append(channelNamesValue(level, channelNamesNameKey, i));
    }
    return collected.join(QLatin1Char(','));
}

// First maps the stored frequencies to channel indices, then replaces items in place while
// recording the frequencies, and last drops duplicates.
QString convertChannelListToNames(const QString &list, SModVariables *scenarioLevel)
{
    SModVariables *level = channelNamesScenarioLevel(scenarioLevel);
    QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The stored count doubles as the next free index of the listen array: with 2 stored, the next
    // frequency goes to index 2 and the count becomes 3.
    int listened = channelNamesCount(level, channelNamesListenCountKey, 0);
    const int channels = channelNamesCount(level, channelNamesCountKey, 1);

    // Each known frequency with the lowest channel index that carries it,
    // from the stored entries (the first entry of an index counts, as in a
    // look-up), whatever the count claims.
    QHash<QString, int> known;
    QSet<QString> remembered;
    if (level) {
        QSet<int> seenIndex;
        for (const SModVariableEntry *entry : level->variables()) {
            if (entry->keyword == channelNamesFrequencyKey && entry->index >= 0 && entry->index < channels
                && SModVariableEntry::isStorableIndex(entry->index) && !seenIndex.contains(entry->index)) {
                seenIndex.insert(entry->index);
                // Several channels may carry the same frequency. If it is stored at index 3 and
                // then at index 1, the map ends up with 1, whatever the order of the entries.
                auto it = known.find(entry->value);
                if (it == known.end())
                    known.insert(entry->value, entry->index);
                else if (entry->index < it.value())
                    it.value() = entry->index;
            }
        }
        remembered = channelNamesListened(level);
    }

    for (qsizetype j = 0; j < items.size() && j < channels; ++j) {
        const QString item = items.at(j).trimmed();
        // Only an item that starts with a digit is taken as a frequency. Valid channel names start
        // with a letter, so names already in the list pass through unchanged.
        if (item.isEmpty() || !item.at(0).isDigit())
            continue;
        const auto found = known.constFind(item);
        if (found == known.cend()) {
            channelNamesLog(QStringLiteral("Invalid channel frequency %1. No channel exists with channel frequency %1")
                                .arg(item),
                            true);
            continue;
        }
        const int channel = found.value();
        // Starts from a generated name, "channel2" for index 2, which getVariable can overwrite
        // with the stored one.
        QString name = QStringLiteral("channel%1").arg(channel);
        if (level)
            level->getVariable(channelNamesNameKey, channel, name);
        items[j] = name;
        if (!level || remembered.contains(item))
            continue;
        // When the index cannot be stored, the item has still been converted above; only the
        // record of the frequency and the count stay as they were.
        if (SModVariableEntry::isStorableIndex(listened)) {
            level->setVariable(new SModVariableEntry(channelNamesListenKey, item, listened));
            // Keeps a frequency that occurs twice in the list from being recorded twice.
            remembered.insert(item);
            ++listened;
        }
    }
    // Written after the loop, once for all additions. A level with no listened frequency gets no
    // count entry.
    if (listened != 0 && level)
        level->setVariable(new SModVariableEntry(channelNamesListenCountKey, QString::number(listened), 0));

    // Duplicates are removed only after the conversion, since a frequency and a name can mean the
    // same channel: if channel 0 is "ch0" at 2400000000, then "2400000000,ch0" becomes "ch0".
    QStringList unique;
    QSet<QString> seen;
    for (const QString &item : std::as_const(items)) {
        if (seen.contains(item))
            continue;
        seen.insert(item);
        unique.append(item);
    }
    return unique.join(QLatin1Char(','));
}

bool isListenedChannelFrequency(const QString &frequency, SModVariables *scenarioLevel)
{
    const SModVariables *level = channelNamesScenarioLevel(scenarioLevel);
    if (!level)
        return false;
    for (const SModVariableEntry *entry : level->variables())
        if (entry->keyword.compare(channelNamesListenKey, Qt::CaseInsensitive) == 0 && entry->value == frequency)
            return true;
    return false;
}

// message is written only when the result is false.
bool checkChannelRemoval(const SModVariables *element, int index, QString &message)
{
    if (!element || index < 0)
        return true;
    const QSet<QString> listened = channelNamesListened(channelNamesScenarioLevel(nullptr, element));
    if (listened.isEmpty())
        return true;
    // The channels that go are those with an index at or above the given
    // one, wherever their entries sit in the list; the lowest is named.
    const SModVariableEntry *first = nullptr;
    // A name entry may come after the frequency entry of its channel, so names are gathered during
    // the walk and looked up when it is over.
    QHash<int, QString> names;
    for (const SModVariableEntry *entry : element->variables()) {
        if (entry->keyword == channelNamesNameKey) {
            // Keeps the lowest matching index: for index 1, with listened frequencies at 3 and
            // then 2, channel 2 is the one named.
            names.insert(entry->index, entry->value);
        } else if (entry->keyword == channelNamesFrequencyKey && entry->index >= index
                   && (!first || entry->index < first->index) && listened.contains(entry->value)) {
            first = entry;
        }
    }
    if (!first)
        return true;
    // A channel without a stored name shows an empty one. Both values go into a single arg call,
    // so a "%2" inside a name is not taken for a placeholder.
    message = QStringLiteral("Channel %1 with frequency %2 is present in the list of Listening and/or Listenable "
                             "Channels for a subnet and/or interface.  Are you sure you want to delete this "
                             "channel?")
                  .arg(names.value(first->index), first->value);
    return false;
}

bool warnListenedChannelFrequencies(const SModVariables *element, const QList<SModVariableEntry *> &entries)
{
    const QSet<QString> listened = channelNamesListened(channelNamesScenarioLevel(nullptr, element));
    if (listened.isEmpty())
        return true;
    for (const SModVariableEntry *entry : entries) {
        if (!entry || entry->keyword != channelNamesFrequencyKey || !listened.contains(entry->value))
            continue;
        channelNamesLog(QStringLiteral("Channel frequency %1 is present in the list of Listening and/or Listenable "
                                       "Channels for a subnet and/or interface. Please review the lists.")
                            .arg(entry->value),
                        false);
        // One message per call, even when several of the entries are listened to.
        break;
    }
    return true;
}

#include "PropertyDialog/Rules/SPropagationChannelNames.h"

#include "ConfigFileParser/ConfigLog.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/Elements/SModVariables.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QMap>
#include <QStringList>

namespace {

const QString channelNamesNameKey = QStringLiteral("PROPAGATION-CHANNEL-NAME");
const QString channelNamesFrequencyKey = QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY");
const QString channelNamesCountKey = QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY");
const QString channelNamesListenKey = QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS");
const QString channelNamesListenCountKey = QStringLiteral("DUMMY-NUM-FREQUENCY-PHY-LISTEN-CHANNELS");

SModVariables *channelNamesScenarioLevel()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DVisualizerScenario *scenario = app ? app->currentScenario() : nullptr;
    return scenario ? scenario->configGlobal() : nullptr;
}

void channelNamesLog(const QString &text, bool isError)
{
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

int channelNamesCount(const SModVariables *element, const QString &keyword, int absent)
{
    QString value;
    if (!element || !element->getVariable(keyword, 0, value))
        return absent;
    return value.trimmed().toInt();
}

bool channelNamesIsInvalid(const QString &name)
{
    if (name.isEmpty() || !name.at(0).isLetter())
        return true;
    static const QString forbidden = QStringLiteral(", []{}()");
    for (const QChar c : name)
        if (forbidden.contains(c))
            return true;
    return false;
}

} // namespace

bool validatePropagationChannelNames(SModVariables *element, const QList<SModVariableEntry *> *pending,
                                     QString &message, QString &name, int &index)
{
    QMap<int, QString> names;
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
    const QStringList values = names.values();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.indexOf(values.at(i), i + 1) >= 0) {
            message = QStringLiteral("Duplicate values are not allowed for Channel Name field");
            return false;
        }
    }
    return true;
}

bool validatePropagationChannelNames(SModVariables *element, QString &message)
{
    QString name;
    int index = 0;
    return validatePropagationChannelNames(element, nullptr, message, name, index);
}

bool checkChannelNamesExist(const QString &names)
{
    const SModVariables *level = channelNamesScenarioLevel();
    QStringList known;
    if (level) {
        for (const SModVariableEntry *entry : level->variables())
            if (entry->keyword == channelNamesNameKey)
                known.append(entry->value);
    }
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

QString convertChannelMaskToNames(const QString &mask)
{
    const SModVariables *level = channelNamesScenarioLevel();
    const int count = channelNamesCount(level, channelNamesCountKey, 1);
    QStringList collected;
    for (int i = 0; i < mask.size() && i < count; ++i) {
        if (mask.at(i) == QLatin1Char('1'))
            collected.append(channelNamesValue(level, channelNamesNameKey, i));
    }
    return collected.join(QLatin1Char(','));
}

QString convertChannelListToNames(const QString &list)
{
    SModVariables *level = channelNamesScenarioLevel();
    QStringList items = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    int listened = channelNamesCount(level, channelNamesListenCountKey, 0);
    const int channels = channelNamesCount(level, channelNamesCountKey, 1);

    QList<QPair<int, QString>> known;
    for (int i = 0; i < channels; ++i) {
        QString frequency;
        if (level && level->getVariable(channelNamesFrequencyKey, i, frequency))
            known.append({i, frequency});
    }

    for (qsizetype j = 0; j < items.size() && j < channels; ++j) {
        const QString item = items.at(j).trimmed();
        if (item.isEmpty() || !item.at(0).isDigit())
            continue;
        int channel = -1;
        for (const auto &entry : std::as_const(known)) {
            if (entry.second == item) {
                channel = entry.first;
                break;
            }
        }
        if (channel < 0) {
            channelNamesLog(QStringLiteral("Invalid channel frequency %1. No channel exists with channel frequency %1")
                                .arg(item),
                            true);
            continue;
        }
        QString name = QStringLiteral("channel%1").arg(channel);
        if (level)
            level->getVariable(channelNamesNameKey, channel, name);
        items[j] = name;
        if (!level)
            continue;
        bool remembered = false;
        for (const SModVariableEntry *entry : level->variables()) {
            if (entry->keyword.compare(channelNamesListenKey, Qt::CaseInsensitive) == 0 && entry->value == item) {
                remembered = true;
                break;
            }
        }
        if (!remembered && SModVariableEntry::isStorableIndex(listened)) {
            level->setVariable(new SModVariableEntry(channelNamesListenKey, item, listened));
            ++listened;
        }
    }
    if (listened != 0 && level)
        level->setVariable(new SModVariableEntry(channelNamesListenCountKey, QString::number(listened), 0));

    QStringList unique;
    for (const QString &item : std::as_const(items))
        if (!unique.contains(item))
            unique.append(item);
    return unique.join(QLatin1Char(','));
}

bool isListenedChannelFrequency(const QString &frequency)
{
    const SModVariables *level = channelNamesScenarioLevel();
    if (!level)
        return false;
    QList<SModVariableEntry *> listened;
    level->variablesWithKeyword(channelNamesListenKey, listened);
    for (const SModVariableEntry *entry : std::as_const(listened))
        if (entry->value == frequency)
            return true;
    return false;
}

bool checkChannelRemoval(const SModVariables *element, int index, QString &message)
{
    if (!element || index < 0)
        return true;
    QList<SModVariableEntry *> frequencies;
    QList<SModVariableEntry *> names;
    element->variablesWithKeyword(channelNamesFrequencyKey, frequencies);
    element->variablesWithKeyword(channelNamesNameKey, names);
    // Only the last indices are ever removed, and channels are stored in
    // index order, so the entries from the index on are those that go.
    for (qsizetype i = index; i < frequencies.size(); ++i) {
        const SModVariableEntry *frequency = frequencies.at(i);
        if (frequency->keyword != channelNamesFrequencyKey || !isListenedChannelFrequency(frequency->value))
            continue;
        QString name;
        for (const SModVariableEntry *entry : std::as_const(names))
            if (entry->index == frequency->index)
                name = entry->value;
        message = QStringLiteral("Channel %1 with frequency %2 is present in the list of Listening and/or Listenable "
                                 "Channels for a subnet and/or interface.  Are you sure you want to delete this "
                                 "channel?")
                      .arg(name, frequency->value);
        return false;
    }
    return true;
}

bool warnListenedChannelFrequencies(const SModVariables *, const QList<SModVariableEntry *> &entries)
{
    for (const SModVariableEntry *entry : entries) {
        if (!entry || entry->keyword != channelNamesFrequencyKey || !isListenedChannelFrequency(entry->value))
            continue;
        channelNamesLog(QStringLiteral("Channel frequency %1 is present in the list of Listening and/or Listenable "
                                       "Channels for a subnet and/or interface. Please review the lists.")
                            .arg(entry->value),
                        false);
        break;
    }
    return true;
}

#pragma once

#include <QList>
#include <QString>

class SModVariableEntry;
class SModVariables;

// Propagation channels of a scenario are the scenario level's arrays
// PROPAGATION-CHANNEL-FREQUENCY and PROPAGATION-CHANNEL-NAME with their count
// DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY. Interfaces and subnets list the
// channels they listen to by name; older files give masks or frequencies,
// which these functions turn into names. "The scenario level" below is the
// one given, else that of the element at hand, else that of the
// visualizer's current scenario. Messages go to the error log pane.

// Whether every PROPAGATION-CHANNEL-NAME of element is valid and unique.
// pending entries (may be null) override the element's own by index. On
// failure message says why; for an invalid name, name and index tell which.
bool validatePropagationChannelNames(SModVariables *element, const QList<SModVariableEntry *> *pending,
                                     QString &message, QString &name, int &index);
bool validatePropagationChannelNames(SModVariables *element, QString &message);

// Logs "No channel exists with channel name : %1" for each listed name
// that no channel carries; true when every name exists.
bool checkChannelNamesExist(const QString &names, SModVariables *scenarioLevel = nullptr);

// A comma list of frequencies and names as channel names: each frequency
// item that names a channel becomes that channel's name (and is remembered
// as a listened frequency); an unknown frequency is logged and kept.
// Duplicates are removed, the first one staying.
QString convertChannelListToNames(const QString &list, SModVariables *scenarioLevel = nullptr);

// The names of the channels whose mask character is "1", for at most the
// scenario's channel count (1 when not stored), joined with ",".
QString convertChannelMaskToNames(const QString &mask, SModVariables *scenarioLevel = nullptr);

// Whether the scenario level remembers the frequency as one that an old
// listen-channel list named (DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS, exact).
bool isListenedChannelFrequency(const QString &frequency, SModVariables *scenarioLevel = nullptr);

// Whether removing the channels with an index at or above index needs no
// confirmation: false when one of their frequencies is listened to (the
// lowest such channel), with message asking the user.
bool checkChannelRemoval(const SModVariables *element, int index, QString &message);

// Logs a warning for the first listened PROPAGATION-CHANNEL-FREQUENCY among
// entries; never blocks anything, so always true.
bool warnListenedChannelFrequencies(const SModVariables *element, const QList<SModVariableEntry *> &entries);

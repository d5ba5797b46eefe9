// Fuzzed propagation channels through every channel check. Input lines:
// "N index value" (a channel name), "F index value" (a frequency), "L index
// value" (a listened frequency), "C value" (the channel count), "K value"
// (the listened count), "M mask", "S list" (a listen-channel list), "R
// index" (a removal). Counts may be anything: no walk may follow them.
#include "ConfigFileParser/ConfigLog.h"
#include "PropertyDialog/Rules/SPropagationChannelNames.h"
#include "Visualizer/Elements/SModVariableEntry.h"
#include "Visualizer/Elements/SModVariables.h"
#include "Visualizer/Scenario/SConfigGlobal.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        static int argc = 1;
        static char name[] = "fuzz_channel_lists";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)ready;
    if (size > 1 << 16)
        return 0;

    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // The counts go to a plain list; the scenario level itself would make a
    // name for every counted channel, which is its business, not the checks'.
    SModVariables level;
    SConfigGlobal global;
    QString mask;
    QString list;
    QList<int> removals;
    for (const QByteArray &raw : input.split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.size() < 2)
            continue;
        const QString rest = line.mid(2);
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        const int index = (blank < 0 ? rest : rest.left(blank)).toInt();
        const QString value = blank < 0 ? QString() : rest.mid(blank + 1);
        QString keyword;
        switch (line.at(0).unicode()) {
        case 'N': keyword = QStringLiteral("PROPAGATION-CHANNEL-NAME"); break;
        case 'F': keyword = QStringLiteral("PROPAGATION-CHANNEL-FREQUENCY"); break;
        case 'L': keyword = QStringLiteral("DUMMY-FREQUENCY-PHY-LISTEN-CHANNELS"); break;
        case 'C':
            level.setVariable(new SModVariableEntry(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"), rest, 0));
            continue;
        case 'K':
            level.setVariable(new SModVariableEntry(QStringLiteral("DUMMY-NUM-FREQUENCY-PHY-LISTEN-CHANNELS"), rest, 0));
            continue;
        case 'M': mask = rest; continue;
        case 'S': list = rest; continue;
        case 'R': removals.append(index); continue;
        default: continue;
        }
        level.setVariable(new SModVariableEntry(keyword, value, index));
        global.setVariable(new SModVariableEntry(keyword, value, index));
    }

    QString message;
    QString name;
    int index = -1;
    validatePropagationChannelNames(&level, &level.variables(), message, name, index);
    convertChannelMaskToNames(mask, &level);
    checkChannelNamesExist(convertChannelListToNames(list, &level), &level);
    isListenedChannelFrequency(list, &level);
    for (int removal : removals)
        checkChannelRemoval(&global, removal, message);
    warnListenedChannelFrequencies(&global, global.variables());
    return 0;
}

// Arbitrary lines of the advanced emulation section through readConfig,
// writeConfig and readConfig again: every value comes back the same,
// except a value holding a line break, NUL or "#", which the writer leaves
// out, and the 802.11 switch, which is never written.

#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Wizards/SKelioAdvancedEmulationWidget.h"
#include "Wizards/SKelioEmulationData.h"

#include "ConfigFileParser/NodeInput.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A store of the given (name, value) lines, texts owned by the caller.
struct EmulationSectionsStore
{
    explicit EmulationSectionsStore(const std::vector<std::pair<QByteArray, QByteArray>> &lines)
        : names(lines.size())
        , values(lines.size())
        , texts(lines)
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            names[i] = texts[i].first.data();
            values[i] = texts[i].second.data();
        }
        store.lineCount = int32_t(lines.size());
        store.parameterNames = names.data();
        store.valueTexts = values.data();
    }
    ~EmulationSectionsStore()
    {
        store.parameterNames = nullptr;
        store.valueTexts = nullptr;
    }
    std::vector<char *> names;
    std::vector<char *> values;
    std::vector<std::pair<QByteArray, QByteArray>> texts;
    NodeInput store;
};

bool emulationSectionsWritable(const QString &value)
{
    return !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')) && !value.contains(QChar(u'\0'))
           && !value.contains(QLatin1Char('#'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_emulation_sections";
    static char *argv[] = {name, nullptr};
    static SKelioAdvancedEmulationWidget *widget = [] {
        auto *home = new QTemporaryDir;
        qputenv("HOME", home->path().toUtf8());
        qputenv("KELIO_HOME", home->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        return new SKelioAdvancedEmulationWidget;
    }();
    // Each input byte picks a key; the bytes up to the next 0xff are its
    // value (NUL ends a C text, so a value stops there).
    const QStringList &keys = SKelioAdvancedEmulationWidget::keys();
    std::vector<std::pair<QByteArray, QByteArray>> lines;
    size_t at = 0;
    while (at < size) {
        const QByteArray key = keys.at(data[at] % keys.size()).toLatin1();
        ++at;
        QByteArray value;
        while (at < size && data[at] != 0xff)
            value.append(char(data[at++]));
        ++at;
        value = value.left(int(qstrlen(value.constData())));
        lines.emplace_back(key, value);
    }
    EmulationSectionsStore input(lines);
    S3DVisualizerScenario first;
    widget->readConfig(&first, &input.store);

    QString text;
    {
        QTextStream out(&text);
        widget->writeConfig(&first, out);
    }
    // Back through the lines as the file holds them: name, blank, value.
    std::vector<std::pair<QByteArray, QByteArray>> written;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        if (blank < 0)
            __builtin_trap();
        written.emplace_back(line.left(blank).toUtf8(), line.mid(blank + 1).toUtf8());
    }
    EmulationSectionsStore again(written);
    S3DVisualizerScenario second;
    widget->readConfig(&second, &again.store);

    for (const QString &key : keys) {
        if (key == QLatin1String("PACKET-SNIFFER-DOT11") || key == QLatin1String("PACKET-SNIFFER-NODE"))
            continue;
        QString before;
        QString after;
        const bool had = first.advancedEmulationData()->getVariable(key, 0, before);
        const bool has = second.advancedEmulationData()->getVariable(key, 0, after);
        if (had && emulationSectionsWritable(before)) {
            if (!has || after != before)
                __builtin_trap();
        } else if (has) {
            __builtin_trap();
        }
    }
    return 0;
}

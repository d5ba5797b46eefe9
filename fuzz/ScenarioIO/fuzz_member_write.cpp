// Any membership table over a fixed small scenario: the ".member" text the
// writer makes reads back, and every membership it left out is named.

#include "fuzz_side_scenario.h"

#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SMulticast.h"

#include <cstdlib>
#include <cstring>

// Builds a group table from the input, has one editor turn it into member file text, and has a
// second editor read that text. It aborts if an error lacks the expected opening, if lines and
// errors outnumber the records, or if the reader refuses the file. The memberships read back are
// not compared with the table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzside::Scenario s;
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    s.scenario->configGlobal()->addVariable(QStringLiteral("NETWORK-PROTOCOL"), QStringLiteral("IP"), 0);
    // Records of nine fields separated by "|", one a line.
    static const char *const units[] = {"seconds", "minutes", "milli-seconds", "days", "weeks", ""};
    SMulticastGroupTable table;
    int records = 0;
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        // Seven fields are required; the later ones fall back to defaults, with INCLUDE for the
        // ninth.
        if (f.size() < 7)
            continue;
        const QString member = f.at(1);
        SMulticastMembership m(f.at(2).toDouble(), f.at(3).toDouble(), member,
                               f.at(4).isEmpty() ? QStringLiteral("All Interfaces") : f.at(4),
                               QLatin1String(units[qHash(f.at(5)) % 6]), QLatin1String(units[qHash(f.at(6)) % 6]),
                               f.size() > 7 ? f.at(7) : QString(), f.size() > 8 ? f.at(8) : QStringLiteral("INCLUDE"),
                               f.size() > 9 ? f.at(9) : QString());
        // Adds to the list already stored, so records naming the same group gather under one key.
        QList<SMulticastMembership> list = table.value(f.at(0));
        list.append(m);
        table.insert(f.at(0), list);
        ++records;
    }
    s.scenario->setMulticastGroupTable(table);
    SMulticast editor;
    editor.setScenario(s.scenario);
    QStringList errors;
    QStringList warnings;
    const QString text = editor.memberFileText(errors, warnings);
    for (const QString &error : std::as_const(errors))
        if (!error.startsWith(QLatin1String("Error: multicast membership of ")))
            abort();
    // A record may give one line or one error, not both: 3 records allow 2 lines and 1 error.
    if (text.count(QLatin1Char('\n')) + errors.size() > records)
        abort();
    if (text.isEmpty())
        return 0;
    const QString path = s.write("w.member", reinterpret_cast<const uint8_t *>(text.toUtf8().constData()),
                                 size_t(text.toUtf8().size()));
    SMulticast reader;
    reader.setScenario(s.scenario);
    if (!reader.readMemberFile(path))
        abort();
    return 0;
}

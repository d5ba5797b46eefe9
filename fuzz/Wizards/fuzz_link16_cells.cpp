// Any text typed into a Station List cell or a gateway cell: a station list
// keeps only member stations and shows a text that gives the same set again;
// a gateway cell holds no white space and its row's line reads back whole.
#include "Wizards/SLink16GatewayDialog.h"
#include "Wizards/SNpgEditor.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 3;
    static char arg0[] = "fuzz", arg1[] = "-platform", arg2[] = "offscreen";
    static char *argv[] = {arg0, arg1, arg2, nullptr};
    static QApplication app(argc, argv);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    static SNpgEditor editor; // no owner: no member stations
    editor.setStationListText(0, text);
    if (!editor.stationListText(0).isEmpty())
        std::abort();

    SLink16GatewayRow row;
    for (int column = 0; column < SLink16GatewayRow::FieldCount; ++column)
        row.setField(column, text);
    for (int column = 0; column < SLink16GatewayRow::FieldCount; ++column)
        for (const QChar c : row.field(column))
            if (c.isSpace())
                std::abort();
    const QString line = row.toLine();
    if (!line.isEmpty()) {
        SLink16GatewayRow back;
        back.fromLine(line);
        if (back.toLine() != line)
            std::abort();
    }
    return 0;
}

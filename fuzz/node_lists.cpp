// The node-list readers and time texts.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/TextUtilities.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <string>

// Runs one text through node-list expansion, normalising, id parsing and time reading without
// comparing results. The QString copies end at the first zero byte, because they are built from a
// C string.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)quiet;
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string out;
    IO_ExpandNodeList(text.c_str(), out);
    QString qt = QString::fromLatin1(text.c_str());
    IO_NormalizeNodeList(qt);
    QList<uint32_t> ids;
    NodeInputHolder::instance()->parseNodeList(QString::fromLatin1(text.c_str()), ids);
    (void)TimeStringToNanoseconds(text.data());
    return 0;
}

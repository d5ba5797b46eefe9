// Any cell texts of one to four batch rows through the value split and the
// enumerator: no crash or hang; a series is either refused with its count
// or has exactly the product of the lists' lengths, every value trimmed and
// taken from its own row.

#include "Visualizer/App/SSDBatchExperimentPropertyTableContainer.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int rows = 1 + data[0] % 4;
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split('\n');
    QStringList lists;
    QStringList keys;
    for (int r = 0; r < rows; ++r) {
        lists << (r < parts.size() ? QString::fromUtf8(parts.at(r)) : QString());
        keys << QStringLiteral("K%1").arg(r);
    }
    QList<SSDBatchExperimentPropertyTableContainer::Experiment> out;
    qint64 count = -1;
    QStringList messages;
    const bool accepted = SSDBatchExperimentPropertyTableContainer::enumerate(lists, out, &count, &messages, keys);
    if (!accepted) {
        if (!out.isEmpty() || count <= SSDBatchExperimentPropertyTableContainer::MaxExperiments)
            std::abort();
        return 0;
    }
    if (out.isEmpty() || !out.last().isEmpty() || out.size() - 1 != count)
        std::abort();
    qint64 product = 1;
    QList<QStringList> split;
    for (const QString &list : std::as_const(lists)) {
        if (list.trimmed().isEmpty()) {
            product = 0;
            break;
        }
        QStringList values = list.split(QLatin1Char(','));
        for (QString &v : values)
            v = v.trimmed();
        product *= values.size();
        split << values;
    }
    if (product != count)
        std::abort();
    for (qsizetype e = 0; e + 1 < out.size(); ++e) {
        if (out.at(e).size() != rows)
            std::abort();
        for (int r = 0; r < rows; ++r)
            if (out.at(e).at(r).keyword != keys.at(r) || !split.at(r).contains(out.at(e).at(r).value))
                std::abort();
    }
    return 0;
}

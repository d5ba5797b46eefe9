// One parameter line as the scenario writer emits it, read back by the
// loader's line reader: at most one line, never a raw line break, and an
// emitted line keeps its key, index and value.
#include "ConfigFileParser/ConfigLog.h"
#include "ConfigFileParser/SConfigLine.h"
#include "PropertyDialog/Catalogue/SVariable.h"
#include "ScenarioIO/SFileOutputHandler.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QTextStream>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    static const bool quiet = [] {
        ConfigLog::setSink([](const QString &, bool) {});
        return true;
    }();
    (void)app;
    (void)quiet;
    // Fields separated by NUL bytes: keyword, value, qualifier, unit, type.
    const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    auto part = [&parts](int i) { return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString(); };
    const QString key = part(0);
    const QString value = part(1);
    const QString qualifier = part(2);
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    QDomElement element = doc.createElement(QStringLiteral("variable"));
    element.setAttribute(QStringLiteral("key"), key);
    element.setAttribute(QStringLiteral("unit"), part(3));
    element.setAttribute(QStringLiteral("type"), part(4));
    root.appendChild(element);
    SVariable variable;
    variable.setDescription(element);
    SFileOutputHandler writer(QStringLiteral("/nonexistent/demo.config"), QString(), nullptr);
    QString text;
    QTextStream out(&text);
    writer.writeParameterLine(&variable, key, 0, value, qualifier, out);
    out.flush();
    if (text.isEmpty())
        return 0;
    if (text.count(QLatin1Char('\n')) != 1 || !text.endsWith(QLatin1Char('\n')))
        std::abort();
    // A plain key and value without unit or coordinates read back unchanged.
    // A plain key holds none of the characters the reader splits a line at
    // (blanks, brackets and braces); a value opening with "[" reads as an
    // index, which the line grammar cannot tell apart.
    auto splitsLine = [](QChar c) {
        return c.isSpace() || c == QLatin1Char('[') || c == QLatin1Char(']') || c == QLatin1Char('{')
            || c == QLatin1Char('}');
    };
    const bool plainKey = !key.isEmpty() && std::none_of(key.cbegin(), key.cend(), splitsLine);
    const bool plain = part(3).isEmpty() && part(4).isEmpty() && qualifier.isEmpty() && plainKey
        && value.trimmed() == value && !value.isEmpty() && !value.startsWith(QLatin1Char('['))
        && key != QLatin1String("SIMULATION-TIME");
    if (plain) {
        const SConfigLine line(text.trimmed(), 1);
        if (line.isValid() && (line.key() != key || line.value() != value))
            std::abort();
    }
    return 0;
}

// The Device Model Editor's catalogue search: fuzzed component XML (deep
// nesting, many siblings, options in variables) and keywords taken from it
// give the same first hit as the restarting walk the search stands for,
// whenever that walk ends within its budget.
#include "Wizards/SDeviceModelWizardCls.h"

#include <QDomDocument>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Checks findParameterInCatalogue against a plain recursive walk over the same parsed XML. The
// entry point gathers keys from the document, adds one more keyword, and runs both searches for
// each from the root's first child element. The reference walk returns 1 for a hit, 0 for none and
// -1 when its budget runs out, and only the first two give a result to compare.
bool fuzzLookupIsTag(const QDomElement &e, const char *tag)
{
    return e.tagName().compare(QLatin1String(tag), Qt::CaseInsensitive) == 0;
}

// The walk restarts at every nested variable; budget bounds its visits.
int fuzzLookupReference(const QDomElement &start, const QString &keyword, QString &name, long &budget)
{
    for (QDomElement x = start; !x.isNull(); x = x.nextSiblingElement()) {
        // The budget is passed by reference, so the whole recursion shares it. The -1 counts as
        // true in the callers' tests and so ends every level at once.
        if (--budget < 0)
            return -1;
        if (fuzzLookupIsTag(x, "variable")
            && x.attribute(QStringLiteral("key")).compare(keyword, Qt::CaseInsensitive) == 0) {
            name = x.attribute(QStringLiteral("name"));
            return 1;
        }
        // Each call also walks the later siblings of c. Three childless variables without a hit
        // cost 3 + 2 + 1 = 6 visits, and nesting multiplies this.
        for (QDomElement c = x.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (fuzzLookupIsTag(c, "variable")) {
                if (const int r = fuzzLookupReference(c, keyword, name, budget))
                    return r;
            } else if (fuzzLookupIsTag(c, "option")) {
                // An option makes the walk search the grandchildren of x under every child, not
                // just those under the option itself, which affects which hit comes first.
                for (QDomElement any = x.firstChildElement(); !any.isNull(); any = any.nextSiblingElement())
                    for (QDomElement g = any.firstChildElement(); !g.isNull(); g = g.nextSiblingElement())
                        if (fuzzLookupIsTag(g, "variable"))
                            if (const int r = fuzzLookupReference(g, keyword, name, budget))
                                return r;
            }
        }
    }
    return 0;
}

void fuzzLookupKeys(const QDomElement &e, QStringList &keys)
{
    // Keys are gathered in document order, parents before children, and stop at 8.
    for (QDomElement c = e; !c.isNull() && keys.size() < 8; c = c.nextSiblingElement()) {
        if (c.hasAttribute(QStringLiteral("key")))
            keys.append(c.attribute(QStringLiteral("key")));
        fuzzLookupKeys(c.firstChildElement(), keys);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 20000)
        return 0;
    QDomDocument doc;
    if (!doc.setContent(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    const QDomElement start = doc.documentElement().firstChildElement();
    if (start.isNull())
        return 0;
    QStringList keys;
    fuzzLookupKeys(start, keys);
    keys.append(QStringLiteral("NO-SUCH-KEY"));
    for (const QString &key : std::as_const(keys)) {
        QString expected;
        long budget = 200000;
        const int want = fuzzLookupReference(start, key, expected, budget);
        SDeviceModelLookup got;
        const bool found = SDeviceModelWizardCls::findParameterInCatalogue(start, key, got);
        // No verdict without a finished reference, though the catalogue search has still run on
        // this input.
        if (want < 0)
            continue;
        // After a miss expected is still empty, so the search must leave got.name empty too. A hit
        // must also have set arrayMember.
        if (found != (want == 1) || got.name != expected || (found && !got.arrayMember))
            abort();
    }
    return 0;
}

#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

struct NodeInput;

// Ranges wider than this are reported and not expanded: nothing in a
// scenario names that many ids at once, and expanding them costs memory.
constexpr int64_t IO_MaxRangeIds = 100000;

// "100MS" -> 100000000. The text is cut at the unit. Locale-independent.
int64_t TimeStringToNanoseconds(char *text);

// Reads the leading decimal number of a text as the C library's conversion
// would, but always with '.' as the decimal point; 0 when none.
double IO_ReadLeadingDouble(const char *text, const char **end = nullptr);

// Skips delimiters, then takes the token up to the next delimiter. Null when
// nothing remains (next untouched). The token goes into destination when given
// (the result is then its text), else the result points at it in source.
const char *GetDelimitedToken(std::string *destination, const char *source,
                              const char *delimiters, const char **next);
// The same with white space as delimiters.
const char *IO_NextWord(std::string *destination, const char *source, const char **next);

bool IO_IsAllDigits(const char *text);
int IO_FindCaseInsensitive(const char *text, const char *pattern);

// Appends the expanded node list to out. A range wider than IO_MaxRangeIds is
// reported and left out; false then.
bool IO_ExpandNodeList(const char *text, std::string &out);

// ' 1, 2  thru 5 ' -> '1,2 thru 5'.
bool IO_NormalizeNodeList(QString &text);

// The shared empty store and the animation's node-list reader.
class NodeInputHolder
{
public:
    static NodeInputHolder *instance();
    ~NodeInputHolder();

    // Appends the ids of a '{...}' list; false (reported, nothing appended)
    // for an empty or over-long list.
    bool parseNodeList(const QString &text, QList<uint32_t> &ids);

    const QString &emptyText() const { return m_emptyText; }
    NodeInput *emptyStore() const { return m_store.get(); }

private:
    NodeInputHolder();
    QString m_emptyText;
    std::unique_ptr<NodeInput> m_store;
};

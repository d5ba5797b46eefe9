#pragma once

#include "PacketTracer/Readers/SDataInstance.h"

#include <QDomDocument>
#include <QList>

// Decodes the text of one trace record: an element tree of the record, a
// value tree for the record header and one per protocol header of the body,
// and whether the record is a control record or an IPv4 fragment.
class SRecordReader
{
public:
    // Deepest element nesting decoded; deeper content is left out.
    static constexpr int MaxDepth = 64;

    SRecordReader();
    ~SRecordReader();

    // False only for a null text.
    bool readRecord(const QString &text, bool log);

    SDataInstance recordHeaderValue() const { return m_recordHeaderValue; }
    QList<SDataInstance> headerValues() const { return m_headerValues; }
    int isControl() const { return m_isControl; }
    bool isFragment() const { return m_isFragment; }
    const QDomDocument &document() const { return m_document; }

    // The element tree of a record text: elements by local name, every word
    // between U+0020 characters a text node of its own; a parse error keeps
    // what was built up to it.
    static QDomDocument elementTree(const QString &text);

private:

    QDomDocument m_document;
    SDataInstance m_recordHeaderValue;
    QList<SDataInstance> m_headerValues;
    int m_isControl = 1;
    bool m_isFragment = false;
};

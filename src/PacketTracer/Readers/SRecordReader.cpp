/*
 * Turns the text of one trace record into a DOM tree and then into value trees. readRecord first
 * clears the results of the last call and parses the text, then builds one value per known
 * protocol header in the body, and the record header's value last. The originating protocol read
 * from that header value decides the control flag. Accessors therefore describe only the latest
 * readRecord call.
 */
#include "PacketTracer/Readers/SRecordReader.h"

#include "PacketTracer/Readers/SDataInstanceLogConsumer.h"
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/Readers/STraceFile.h"

#include <QDomElement>
#include <QXmlStreamReader>

SRecordReader::SRecordReader() = default;
SRecordReader::~SRecordReader() = default;

namespace {

// The root itself counts as a match; otherwise the first hit in document order is taken. A null
// root or no hit gives a null element.
QDomElement recordReaderFirstDescendant(const QDomElement &root, const QString &name)
{
    if (root.isNull())
        return {};
    if (root.tagName() == name)
        return root;
    const QDomNodeList list = root.elementsByTagName(name);
    return list.isEmpty() ? QDomElement() : list.at(0).toElement();
}

} // namespace

QDomDocument SRecordReader::elementTree(const QString &text)
{
    QDomDocument document(QStringLiteral("Record"));
    QXmlStreamReader xml(text);
    QDomNode current = document;
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The 65th level ends the whole parse, so siblings that follow the too deep element
            // are left out as well.
            if (++depth > MaxDepth)
                return document;
            QDomElement e = document.createElement(xml.name().toString());
            current.appendChild(e);
            current = e;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = current.parentNode();
            break;
        case QXmlStreamReader::Characters: {
            if (current.isDocument())
                break;
            const QStringView chars = xml.text();
            qsizetype start = 0;
            // The extra pass at i == size flushes the last word, which has no blank behind it. "a
            // b" gives the two nodes "a" and "b", because i > start drops the empty piece.
            for (qsizetype i = 0; i <= chars.size(); ++i) {
                if (i == chars.size() || chars.at(i) == QLatin1Char(' ')) {
                    if (i > start)
                        current.appendChild(document.createTextNode(chars.mid(start, i - start).toString()));
                    start = i + 1;
                }
            }
            break;
        }
        default:
            break;
        }
    }
    return document;
}

bool SRecordReader::readRecord(const QString &text, bool log)
{
    m_document = QDomDocument(QStringLiteral("Record"));
    m_recordHeaderValue = SDataInstance();
    m_headerValues.clear();
    m_isControl = 1;
    m_isFragment = false;
    if (text.isNull())
        return false;
    m_document = elementTree(text);

    STraceDefinitions definitions;
    auto *recordField = new SDataField(definitions.recordHeader());
    if (!definitions.recordHeader()) {
        recordField->setName(QString());
        recordField->setLabel(QString());
    }
    const QDomElement root = m_document.documentElement();
    const QDomElement rechdr = recordReaderFirstDescendant(root, QStringLiteral("rechdr"));
    const QDomElement recbody = recordReaderFirstDescendant(root, QStringLiteral("recbody"));

    // The logging switch is static, shared by all instances, so it is saved here and put back
    // after the last build. A return added in between would leave it changed.
    const bool keptLogging = SDataInstance::isLogging();
    SDataInstance::setLogging(log);

    for (QDomNode n = recbody.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement())
            continue;
        const QDomElement e = n.toElement();
        SProtocolHeader *header = definitions.findProtocolHeader(e.tagName());
        if (!header) {
            if (SDataInstanceLogConsumer *c = SDataInstanceLogConsumer::current())
                c->appendMessage(QStringLiteral("Cannot find protocol header ") + e.tagName());
            continue;
        }
        SDataInstance value(new SDataField(header));
        value.setOwnsField(true);
        value.setReadOnly(false);
        value.build(e);
        value.setReadOnly(true);
        // With several ipv4 headers in one record, the last one decides.
        if (value.name() == QLatin1String("ipv4"))
            m_isFragment = value.lookup(QStringLiteral("flags")).lookup(QStringLiteral("u1_2")).value().toInt() == 1;
        m_headerValues.append(value);
    }

    // The value takes over recordField, allocated above, through setOwnsField.
    SDataInstance headerValue(recordField);
    headerValue.setOwnsField(true);
    headerValue.setReadOnly(false);
    headerValue.build(rechdr);
    headerValue.setReadOnly(true);
    m_recordHeaderValue = headerValue;

    SDataInstance::setLogging(keptLogging);

    // The number leads to a protocol name, the name to a header definition, and that to its type.
    // If either lookup fails, the flag stays 1.
    const int number = m_recordHeaderValue.lookup(QStringLiteral("orig_protocol")).value().toInt();
    const QString protocol = STraceFile().protocolName(number);
    SProtocolHeader *origin = protocol.isNull() ? nullptr : definitions.findProtocolHeader(protocol);
    m_isControl = origin ? origin->headerType() : 1;
    return m_recordHeaderValue.hasField();
}

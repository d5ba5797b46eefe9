#pragma once

#include <QString>

class QDomElement;
class SDataType;
class SDataTypeRegistry;
class SGroupType;
class SProtocolHeader;
class SRecordHeader;

// Access point to the process-wide trace definitions read from "Datatype.xml"
// and "HeaderDef.xml"; constructing one makes sure they are loaded.
class STraceDefinitions
{
public:
    STraceDefinitions();

    SRecordHeader *recordHeader() const;
    // A found header moves to the front of the protocol header registry.
    SProtocolHeader *findProtocolHeader(const QString &name) const;
    SDataTypeRegistry *dataTypes() const;
    SDataTypeRegistry *protocolHeaders() const;

    SDataTypeRegistry *currentRegistry() const;
    void setCurrentRegistry(SDataTypeRegistry *registry) { m_currentRegistry = registry; }

    // The two definition files, as they are read.
    static QString dataTypeFile();
    static QString headerDefFile();

private:
    SDataTypeRegistry *m_currentRegistry = nullptr;
};

// Reads both definition files into the process-wide registries.
class SHeaderDefReader
{
public:
    SHeaderDefReader();
    ~SHeaderDefReader();

    void load(bool force = false);
    void readDataTypeFile();
    void readHeaderDefFile();

    SDataType *readDataType(const QDomElement &element);
    SDataType *readBasic(const QDomElement &element);
    SDataType *readEnum(const QDomElement &element);
    SDataType *readGroup(const QDomElement &element);
    SDataType *readString(const QDomElement &element);
    SDataType *readChar(const QDomElement &element);
    SDataType *readFloat(const QDomElement &element);
    SProtocolHeader *readProtocolHeader(const QDomElement &element);
    SRecordHeader *readRecordHeader(const QDomElement &element);

    // How many times a definition file has been read in this process.
    static int fileReadCount();

private:
    bool readFields(SGroupType *group, const QDomElement &element, bool recordHeader);
    STraceDefinitions m_definitions;
};

void loadTraceDefinitions(bool force = false);
// Replaces the folder part of both definition paths, keeping the file names.
void setTraceDefinitionFolder(const QString &folder);

#pragma once

#include <QString>
#include <QStringList>

class QDomElement;
class SDataField;
class SDataType;

// The decoded value of one element of a trace record, validated against its
// field's type: a shared handle to a tree whose groups hold one chain of
// occurrences per field that occurred in the data.
class SDataInstance
{
public:
    SDataInstance();
    explicit SDataInstance(SDataField *field);
    SDataInstance(const SDataInstance &other);
    SDataInstance &operator=(const SDataInstance &other);
    ~SDataInstance();

    bool hasField() const;
    SDataField *field() const;
    SDataType *type() const;
    QString name() const;
    QString label() const;
    QString postLabel() const;
    QString value() const;
    QString displayText() const;
    bool isSingleValue() const;
    bool isString() const;
    bool isRepeated() const;
    SDataField *fieldByName(const QString &name) const;
    bool isSkipped() const;
    void setSkipped(bool skipped);
    QStringList childNames() const;
    int occurrenceCount(const QString &name) const;
    // "name" or "name:k" (k-th occurrence from 0); never changes the tree.
    SDataInstance lookup(const QString &path) const;
    // As lookup on a read-only tree; while building, makes a new occurrence.
    SDataInstance child(const QString &path);

    void setOwnsField(bool owns);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    bool assign(const QString &text);
    bool build(const QDomElement &element);
    void appendOccurrence(const SDataInstance &occurrence);
    void clear();

    bool isSameAs(const SDataInstance &other) const { return d == other.d; }

    // Process-wide: whether decoding writes its parse log now.
    static bool isLogging();
    static void setLogging(bool on);
    static void resetIndentation();

private:
    struct Data;
    explicit SDataInstance(Data *data);
    static void release(Data *data);
    SDataInstance occurrence(const QString &path) const;

    Data *d;
};

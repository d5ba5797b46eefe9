/*
 * Declares the types against which trace values are checked, from integers, enums, strings and
 * floats to groups with ordered fields. SDataInstance asks a type whether it is a single value,
 * then has it validate and display the text, or walks the fields of a group. Ownership runs in two
 * lines: a group deletes its fields, and a registry deletes its types, which fields refer to by
 * plain pointer. Protocol and record headers are groups that also carry a registry for types of
 * their own.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class SDataField;
class SDataTypeRegistry;

// Base of the trace type system: single-value types and groups of fields.
class SDataType
{
public:
    SDataType() = default;
    virtual ~SDataType();
    // Not copyable: fields refer to types by address, and a copied group would delete the same
    // fields a second time.
    SDataType(const SDataType &) = delete;
    SDataType &operator=(const SDataType &) = delete;

    // SDataInstance compares this text with "String" to decide how an element is read, so the
    // literals are part of the behaviour and not just for show.
    virtual QString typeName() const = 0;
    // True for the kind of this class, of any base class, and "DataType".
    virtual bool isA(const QString &kind) const;
    virtual void setName(const QString &name);
    virtual void setLabel(const QString &label);
    virtual void setPostLabel(const QString &postLabel);
    virtual void setHelp(const QString &help);
    // False is meant for groups: SDataInstance then casts the type to SGroupType to reach its
    // fields.
    virtual bool isSingleValue() const = 0;
    virtual bool isValid(const QString &value) const = 0;
    virtual QString displayText(const QString &value) const = 0;
    // Stores the number unchecked; SBasicType::isValid later refuses widths outside 1 to 64.
    virtual void setBitLength(int bits);

    QString name() const { return m_name; }
    QString label() const { return m_label; }
    QString postLabel() const { return m_postLabel; }
    QString help() const { return m_help; }
    int bitLength() const { return m_bitLength; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }

protected:
    QString m_name;
    // Null until set; setName fills a null label and post label with the name.
    QString m_label;
    QString m_postLabel;
    QString m_help;
    int m_bitLength = 0;
    bool m_expanded = true;
};

// An integer of 1 to 64 bits.
class SBasicType : public SDataType
{
public:
    SBasicType();
    QString typeName() const override { return QStringLiteral("Basic"); }
    bool isA(const QString &kind) const override;
    // Also clears the labels and help, so it has to be called before their setters.
    void setName(const QString &name) override;
    bool isSingleValue() const override { return true; }
    bool isValid(const QString &value) const override;
    QString displayText(const QString &value) const override { return value; }
    // Accepts -1 (unset) or 1..64 and ignores anything else.
    void setBitLengthChecked(int bits);
    bool isSigned() const { return m_signed; }
    void setSigned(bool isSigned) { m_signed = isSigned; }

private:
    // Unsigned by default, which refuses any text with a minus sign.
    bool m_signed = false;
};

// A fixed set of integer values, each with a label and a help text. Values are valid only if
// listed, and display shows the label in place of the number.
class SEnumType : public SDataType
{
public:
    SEnumType();
    QString typeName() const override { return QStringLiteral("Enum"); }
    bool isA(const QString &kind) const override;
    bool isSingleValue() const override { return true; }
    bool isValid(const QString &value) const override;
    QString displayText(const QString &value) const override;
    // False when the value does not fit the enum's width.
    bool addItem(int value, const QString &label, const QString &help);
    int itemCount() const { return int(m_values.size()); }
    // An index out of range gives 0, which may also be a real value, so compare the index with
    // itemCount first.
    int itemValue(int index) const { return m_values.value(index); }
    QString itemLabel(int index) const { return m_labels.value(index); }
    QString itemHelp(int index) const { return m_helps.value(index); }
    QString labelOf(int value) const;

private:
    QList<int> m_values;
    QStringList m_labels;
    QStringList m_helps;
};

// Text with an optional maximum length.
class SStringType : public SDataType
{
public:
    SStringType();
    QString typeName() const override { return QStringLiteral("String"); }
    bool isA(const QString &kind) const override;
    bool isSingleValue() const override { return true; }
    bool isValid(const QString &value) const override;
    QString displayText(const QString &value) const override { return value; }
    virtual void setLength(int length);
    virtual void setValidation(const QString &validation);
    int length() const { return m_length; }
    QString validation() const { return m_validation; }

private:
    // Negative means no limit.
    int m_length = -1;
    QString m_validation;
};

// A string of at most one character. It answers to isA("String") but has its own type name, so
// SDataInstance reads it like a number, from plain text, and refuses it wrapped in an element
// inside a group.
class SCharType : public SStringType
{
public:
    SCharType();
    QString typeName() const override { return QStringLiteral("Char"); }
    bool isA(const QString &kind) const override;
};

// A floating-point number whose text is stored as it came; the format affects the display alone.
class SFloatType : public SDataType
{
public:
    QString typeName() const override { return QStringLiteral("Float"); }
    bool isA(const QString &kind) const override;
    bool isSingleValue() const override { return true; }
    bool isValid(const QString &value) const override;
    QString displayText(const QString &value) const override;
    // Stores a format such as "6.2" (width and decimals); anything else is ignored.
    void setFormat(const QString &format);
    QString format() const { return m_format; }

private:
    // Null until a valid format is set; values are then shown as they are.
    QString m_format;
};

// One field of a group: a type plus the field's own texts.
class SDataField
{
public:
    explicit SDataField(SDataType *type = nullptr);

    SDataType *type() const { return m_type; }
    // Also false for a field without a type, so a false result does not prove that there is a
    // group.
    bool isSingleValue() const { return m_type && m_type->isSingleValue(); }
    QString name() const { return m_name; }
    QString label() const { return m_label; }
    QString postLabel() const { return m_postLabel; }
    QString help() const { return m_help; }
    void setName(const QString &name) { m_name = name; }
    void setLabel(const QString &label) { m_label = label; }
    void setPostLabel(const QString &postLabel) { m_postLabel = postLabel; }
    void setHelp(const QString &help) { m_help = help; }

private:
    // Not owned; the type must outlive the field's use of it.
    SDataType *m_type;
    QString m_name;
    QString m_label;
    QString m_postLabel;
    QString m_help;
};

// An ordered list of named fields. It holds no text itself: isValid refuses every value and
// displayText is empty, as the data sits in the child nodes of SDataInstance.
class SGroupType : public SDataType
{
public:
    SGroupType() = default;
    ~SGroupType() override;
    QString typeName() const override { return QStringLiteral("Group"); }
    bool isA(const QString &kind) const override;
    bool isSingleValue() const override { return false; }
    bool isValid(const QString &) const override { return false; }
    QString displayText(const QString &) const override { return QString(); }
    virtual void addField(SDataType *type, const QString &name, const QString &label,
                          const QString &postLabel, const QString &help);
    // A duplicate name gets "_" and the new field's position appended.
    virtual void appendField(SDataField *field);

    bool isRepeated() const { return m_repeated; }
    void setRepeated(bool repeated) { m_repeated = repeated; }
    int fieldCount() const { return int(m_fields.size()); }
    SDataField *fieldAt(int index) const;
    SDataField *fieldByName(const QString &name) const;
    QStringList fieldLabels() const;

protected:
    // When set, decoding starts again at the first field if data goes on after the last one, so a
    // field can occur many times.
    bool m_repeated = false;
    // Owned; their order is the order in which the data is expected.
    QList<SDataField *> m_fields;
};

// The owning registries of the definitions; find moves a hit to the front.
class SDataTypeRegistry
{
public:
    SDataTypeRegistry() = default;
    ~SDataTypeRegistry();
    SDataTypeRegistry(const SDataTypeRegistry &) = delete;
    SDataTypeRegistry &operator=(const SDataTypeRegistry &) = delete;

    // Takes ownership of the type.
    void add(SDataType *type);
    SDataType *find(const QString &name);
    void remove(SDataType *type);
    void clear();
    // The parent is not owned and must outlive its use here. The chain of parents must not lead
    // back to this registry, because find follows it to the end.
    void setParent(SDataTypeRegistry *parent);
    SDataTypeRegistry *parent() const { return m_parent; }
    // The order is not stable, since find moves its hits to the front.
    const QList<SDataType *> &types() const { return m_types; }
    bool ownsTypes() const { return m_ownsTypes; }
    // Keeps a definition that is no longer listed alive until exit.
    static void retire(SDataType *type);

private:
    void release(SDataType *type);

    QList<SDataType *> m_types;
    bool m_ownsTypes = true;
    SDataTypeRegistry *m_parent = nullptr;
};

// A group with a layer, a colour, a header type and its own registry of types.
class SProtocolHeader : public SGroupType
{
public:
    SProtocolHeader();
    QString typeName() const override { return QStringLiteral("ProtocolHeader"); }
    bool isA(const QString &kind) const override;
    int layer() const { return m_layer; }
    void setLayer(int layer) { m_layer = layer; }
    QColor color() const { return m_color; }
    // Exactly 3, 6, 9 or 12 hexadecimal digits, with or without a leading "#".
    void setColor(const QString &text);
    int headerType() const { return m_headerType; }
    void setHeaderType(int type) { m_headerType = type; }
    // Points into this object, so it is valid only as long as the header lives.
    SDataTypeRegistry *localTypes() { return &m_localTypes; }

    static int layerFromText(const QString &text);
    static int headerTypeFromText(const QString &text);

private:
    // Destroyed before the fields of the base class, which works because deleting a field does not
    // touch its type.
    SDataTypeRegistry m_localTypes;
    // -1 is also what layerFromText gives for an unknown name.
    int m_layer = -1;
    QColor m_color;
    // The default equals the number for "control", whereas headerTypeFromText turns an unknown
    // text into 0.
    int m_headerType = 1;
};

// The group of fields that opens a record, with a list of the columns that show them. Add fields
// through addRecordField: the inherited addField and appendField extend the group but create no
// column or entry.
class SRecordHeader : public SGroupType
{
public:
    struct Entry
    {
        // The first single-value field found below the added one; it is owned by its group, not by
        // the entry.
        SDataField *field;
        int displayIndex;
        bool useProtocolMap;
    };

    SRecordHeader();
    QString typeName() const override { return QStringLiteral("RecordHeader"); }
    bool isA(const QString &kind) const override;
    // The four setters do nothing, so the texts given by the constructor stay fixed.
    void setName(const QString &) override {}
    void setLabel(const QString &) override {}
    void setPostLabel(const QString &) override {}
    void setHelp(const QString &) override {}

    void addRecordField(int displayIndex, bool useProtocolMap, SDataType *type, const QString &name,
                        const QString &label, const QString &help);
    // Dotted paths by column, with the same positions as columnLabels. A null string marks a slot
    // that was padded and not assigned.
    QStringList columnPaths() const { return m_columnPaths; }
    QStringList columnLabels() const { return m_columnLabels; }
    SDataField *fieldAtColumn(int index) const;
    bool usesProtocolMap(const SDataField *field) const;
    const QList<Entry> &entries() const { return m_entries; }
    SDataTypeRegistry *localTypes() { return &m_localTypes; }

private:
    SDataTypeRegistry m_localTypes;
    QList<Entry> m_entries;
    QStringList m_columnPaths;
    QStringList m_columnLabels;
};

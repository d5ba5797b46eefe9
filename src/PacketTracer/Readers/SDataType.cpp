/*
 * Checks texts against the defined types, formats them for display and manages the definitions
 * themselves. Groups own their fields in order, while a field merely points at its type; the types
 * belong to registries, which look a name up locally and then through their parents. A type that
 * is replaced or removed moves to a process-wide list instead of being deleted, so pointers to it
 * stay valid. Record headers also work out a column path and label for each field added to them.
 */
#include "PacketTracer/Readers/SDataType.h"

#include <QRegularExpression>
#include <QVariant>

#include <memory>
#include <vector>

namespace {

// Definitions that a later one replaced stay alive until exit: fields and
// decoded records read earlier may still point at them.
std::vector<std::unique_ptr<SDataType>> &dataTypeRetiredTypes()
{
    static std::vector<std::unique_ptr<SDataType>> retired;
    return retired;
}

} // namespace

SDataType::~SDataType() = default;

// Each override tests its own kind and then asks its base, so a Char type answers to "Char",
// "String" and "DataType".
bool SDataType::isA(const QString &kind) const
{
    return kind == QLatin1String("DataType");
}

void SDataType::setName(const QString &name)
{
    m_name = name;
    // Null means not set yet, while an empty but non-null label is kept. Once filled, the label
    // stays: naming a type "a" and then "b" leaves the label "a".
    if (m_label.isNull())
        m_label = name;
    if (m_postLabel.isNull())
        m_postLabel = name;
}

void SDataType::setLabel(const QString &label) { m_label = label; }
void SDataType::setPostLabel(const QString &postLabel) { m_postLabel = postLabel; }
void SDataType::setHelp(const QString &help) { m_help = help; }
void SDataType::setBitLength(int bits) { m_bitLength = bits; }

// ---- SBasicType

SBasicType::SBasicType()
{
    // Marks the width as unset; isValid refuses every value until a width from 1 to 64 is set.
    m_bitLength = -1;
}

bool SBasicType::isA(const QString &kind) const
{
    return kind == QLatin1String("Basic") || SDataType::isA(kind);
}

// Wipes the labels and help, so set the name before them. A field made from a type without a label
// falls back to the type's name.
void SBasicType::setName(const QString &name)
{
    SDataType::setName(name);
    m_label.clear();
    m_postLabel.clear();
    m_help.clear();
}

void SBasicType::setBitLengthChecked(int bits)
{
    if (bits == -1 || (bits >= 1 && bits <= 64))
        setBitLength(bits);
}

// Reads the text as a decimal integer and tests it against the width, so hexadecimal text fails.
bool SBasicType::isValid(const QString &value) const
{
    const int n = m_bitLength;
    if (n > 64 || n < 1)
        return false;
    bool ok = false;
    if (m_signed) {
        qint64 v = 0;
        if (n <= 32)
            v = value.toInt(&ok);
        else
            v = value.toLongLong(&ok);
        if (!ok)
            return false;
        // The signed range is symmetric: 8 bits take -127 to 127, and 1 bit takes just 0. The
        // shift is done unsigned because at 64 bits it reaches the top bit, which a signed shift
        // could not hold.
        const qint64 m = n == 1 ? 0 : qint64((quint64(1) << (n - 1)) - 1);
        return v >= -m && v <= m;
    }
    // Any minus sign is refused before conversion, so "-0" fails as well.
    if (value.contains(QLatin1Char('-')))
        return false;
    quint64 v = 0;
    if (n <= 32)
        v = value.toUInt(&ok);
    else
        v = value.toULongLong(&ok);
    if (!ok)
        return false;
    // Shifting a 64-bit value by 64 is undefined, so the full width gets its maximum directly. For
    // 4 bits the maximum is 16 - 1 = 15.
    const quint64 max = n == 64 ? ~quint64(0) : (quint64(1) << n) - 1;
    return v <= max;
}

// ---- SEnumType

SEnumType::SEnumType()
{
    m_bitLength = 32;
}

bool SEnumType::isA(const QString &kind) const
{
    return kind == QLatin1String("Enum") || SDataType::isA(kind);
}

// Adds an item, or replaces the texts of one with the same value at its old position. The value is
// checked against the signed range of the current width, so set the width first: at 8 bits, 127 is
// taken and 200 refused.
bool SEnumType::addItem(int value, const QString &label, const QString &help)
{
    SBasicType check;
    check.setSigned(true);
    check.setBitLength(m_bitLength);
    if (!check.isValid(QString::number(value)))
        return false;
    const qsizetype at = m_values.indexOf(value);
    if (at >= 0) {
        m_labels[at] = label;
        m_helps[at] = help;
        return true;
    }
    // The three lists run in parallel and must grow together, as one index addresses all of them.
    m_values.append(value);
    m_labels.append(label);
    m_helps.append(help);
    return true;
}

// Membership decides here; the width was applied when the items were added.
bool SEnumType::isValid(const QString &value) const
{
    bool ok = false;
    const int v = value.toInt(&ok);
    return ok && m_values.contains(v);
}

QString SEnumType::displayText(const QString &value) const
{
    return labelOf(value.toInt());
}

QString SEnumType::labelOf(int value) const
{
    // A value that is not listed gives a null string.
    const qsizetype at = m_values.indexOf(value);
    return at >= 0 ? m_labels.at(at) : QString();
}

// ---- SStringType, SCharType

SStringType::SStringType() = default;

bool SStringType::isA(const QString &kind) const
{
    return kind == QLatin1String("String") || SDataType::isA(kind);
}

// A negative length means no limit. Otherwise shorter texts pass too, including the empty one.
bool SStringType::isValid(const QString &value) const
{
    return m_length < 0 || value.size() <= m_length;
}

void SStringType::setLength(int length)
{
    m_length = length;
    // Eight bits are counted per character, so a length of 4 gives 32 bits.
    setBitLength(length * 8);
}

void SStringType::setValidation(const QString &validation)
{
    m_validation = validation;
}

// One character at most; an empty text is valid as well.
SCharType::SCharType()
{
    setLength(1);
}

bool SCharType::isA(const QString &kind) const
{
    return kind == QLatin1String("Char") || SStringType::isA(kind);
}

// ---- SFloatType

bool SFloatType::isA(const QString &kind) const
{
    return kind == QLatin1String("Float") || SDataType::isA(kind);
}

bool SFloatType::isValid(const QString &value) const
{
    bool ok = false;
    value.toDouble(&ok);
    return ok;
}

// Pads to the width and rounds to the decimals of the format: with "6.2", 3.14159 becomes "3.14"
// and then gets two leading blanks. Longer results are not cut. Without a format, or when the text
// is no number, the text is returned unchanged.
QString SFloatType::displayText(const QString &value) const
{
    if (m_format.isNull())
        return value;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return value;
    const int point = m_format.indexOf(QLatin1Char('.'));
    const int width = m_format.left(point).toInt();
    // The bounds here and on the width keep a format with huge numbers from producing huge
    // strings.
    const int decimals = qMin(m_format.mid(point + 1).toInt(), 17);
    // Locale-free: QString::number never groups digits.
    return QString::number(v, 'f', decimals).rightJustified(qMin(width, 64), QLatin1Char(' '));
}

void SFloatType::setFormat(const QString &format)
{
    static const QRegularExpression re(QStringLiteral("^\\d+\\.\\d+$"));
    // displayText relies on this check: a stored format has digits on both sides of one point. A
    // refused format leaves the former one in place.
    if (re.match(format).hasMatch())
        m_format = format;
}

// ---- SDataField

SDataField::SDataField(SDataType *type)
    : m_type(type)
{
    if (!type)
        return;
    // The texts are copied once, so renaming or relabelling the type later does not change
    // existing fields.
    m_name = type->name();
    m_label = type->label().isEmpty() ? type->name() : type->label();
    m_postLabel = type->postLabel();
    m_help = type->help();
}

// ---- SGroupType

SGroupType::~SGroupType()
{
    // Deletes the fields but not their types, since a field does not own its type.
    qDeleteAll(m_fields);
}

bool SGroupType::isA(const QString &kind) const
{
    return kind == QLatin1String("Group") || SDataType::isA(kind);
}

// A null text keeps what the field took from its type; an empty but non-null text overrides it.
void SGroupType::addField(SDataType *type, const QString &name, const QString &label,
                          const QString &postLabel, const QString &help)
{
    auto *field = new SDataField(type);
    if (!name.isNull())
        field->setName(name);
    if (!label.isNull())
        field->setLabel(label);
    if (!postLabel.isNull())
        field->setPostLabel(postLabel);
    if (!help.isNull())
        field->setHelp(help);
    appendField(field);
}

void SGroupType::appendField(SDataField *field)
{
    // Names must differ because fieldByName returns the first match and would hide the second
    // field. If "x" is present and the group holds two fields, a new "x" becomes "x_2".
    if (fieldByName(field->name()))
        field->setName(field->name() + QLatin1Char('_') + QString::number(m_fields.size()));
    m_fields.append(field);
}

SDataField *SGroupType::fieldAt(int index) const
{
    return index >= 0 && index < m_fields.size() ? m_fields.at(index) : nullptr;
}

SDataField *SGroupType::fieldByName(const QString &name) const
{
    for (SDataField *f : m_fields) {
        if (f->name() == name)
            return f;
    }
    return nullptr;
}

QStringList SGroupType::fieldLabels() const
{
    QStringList labels;
    for (const SDataField *f : m_fields)
        labels.append(f->label());
    return labels;
}

// ---- SDataTypeRegistry

SDataTypeRegistry::~SDataTypeRegistry()
{
    // Types still listed are deleted outright, not retired, so nothing may use them after their
    // registry is gone.
    if (m_ownsTypes)
        qDeleteAll(m_types);
}

void SDataTypeRegistry::retire(SDataType *type)
{
    if (type)
        dataTypeRetiredTypes().emplace_back(type);
}

void SDataTypeRegistry::release(SDataType *type)
{
    if (m_ownsTypes)
        retire(type);
}

// Takes over the type and retires a listed one of the same name, so a later definition wins.
void SDataTypeRegistry::add(SDataType *type)
{
    if (!type)
        return;
    for (qsizetype i = 0; i < m_types.size(); ++i) {
        SDataType *t = m_types.at(i);
        if (t->name() == type->name()) {
            // Adding a listed type again must change nothing; otherwise it would be retired and
            // listed at once, and so deleted twice.
            if (t == type)
                return;
            m_types.removeAt(i);
            release(t);
            break;
        }
    }
    m_types.append(type);
}

// Searches this registry first, then its parents, so a local definition hides a parent's one of
// the same name.
SDataType *SDataTypeRegistry::find(const QString &name)
{
    for (SDataTypeRegistry *r = this; r; r = r->m_parent) {
        for (qsizetype i = 0; i < r->m_types.size(); ++i) {
            SDataType *t = r->m_types.at(i);
            if (t->name() == name) {
                // Moving a hit forward shortens repeated searches, but it reorders types(), so do
                // not call this while walking that list by index.
                if (i > 0)
                    r->m_types.move(i, 0);
                return t;
            }
        }
    }
    return nullptr;
}

void SDataTypeRegistry::remove(SDataType *type)
{
    // A type not listed here is left alone, which keeps a second call from retiring it twice.
    if (m_types.removeOne(type))
        release(type);
}

void SDataTypeRegistry::clear()
{
    const QList<SDataType *> types = m_types;
    m_types.clear();
    for (SDataType *t : types)
        release(t);
}

void SDataTypeRegistry::setParent(SDataTypeRegistry *parent)
{
    // A registry that is its own parent would make find loop forever on an unknown name.
    m_parent = parent == this ? nullptr : parent;
}

// ---- SProtocolHeader

SProtocolHeader::SProtocolHeader() = default;

bool SProtocolHeader::isA(const QString &kind) const
{
    return kind == QLatin1String("ProtocolHeader") || SGroupType::isA(kind);
}

// "ff8000" becomes "#ff8000" and is accepted; "ff80" has four digits and is refused. A refused
// text resets the colour to an invalid one rather than keeping the old.
void SProtocolHeader::setColor(const QString &text)
{
    QString t = text.startsWith(QLatin1Char('#')) ? text : QLatin1Char('#') + text;
    static const QRegularExpression re(QStringLiteral("^#(?:[0-9A-Fa-f]{3}){1,4}$"));
    m_color = re.match(t).hasMatch() ? QColor::fromString(t) : QColor();
}

// The position in the list is the layer number, so "Network" gives 2 in any letter case and an
// unknown name gives -1.
int SProtocolHeader::layerFromText(const QString &text)
{
    static const char *const names[] = {"application", "transport", "network", "physical"};
    for (int i = 0; i < 4; ++i) {
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Gives 1 for "control" in any letter case and 0 for every other text, the empty one included.
int SProtocolHeader::headerTypeFromText(const QString &text)
{
    return text.compare(QLatin1String("control"), Qt::CaseInsensitive) == 0 ? 1 : 0;
}

// ---- SRecordHeader

SRecordHeader::SRecordHeader()
{
    // Written to the members directly because this class overrides the setters to do nothing.
    m_name = QStringLiteral("rechdr");
    m_postLabel = m_name;
    m_label = QStringLiteral("Record Header");
}

bool SRecordHeader::isA(const QString &kind) const
{
    return kind == QLatin1String("RecordHeader") || SGroupType::isA(kind);
}

// Appends a field, then follows first fields down to a single value and uses that leaf for the
// column. A field "addr" whose group starts with "ip" gets the path "addr.ip" and the label of
// "ip".
void SRecordHeader::addRecordField(int displayIndex, bool useProtocolMap, SDataType *type,
                                   const QString &name, const QString &label, const QString &help)
{
    auto *field = new SDataField(type);
    if (!name.isNull())
        field->setName(name);
    if (!label.isNull())
        field->setLabel(label);
    if (!help.isNull())
        field->setHelp(help);
    field->setPostLabel(QString());
    // Must come before the path is built, since appendField may rename a duplicate.
    appendField(field);

    SDataField *leaf = field;
    QString path = field->name();
    // Descend to the first single-value field; a fixed bound keeps a
    // self-referencing definition from looping.
    for (int guard = 0; guard < 64 && leaf->type() && !leaf->isSingleValue(); ++guard) {
        auto *group = dynamic_cast<SGroupType *>(leaf->type());
        SDataField *first = group ? group->fieldAt(0) : nullptr;
        // A group without fields ends the descent, and the group field itself serves as the leaf.
        if (!first)
            break;
        leaf = first;
        path += QLatin1Char('.') + leaf->name();
    }
    // A negative index puts the column at the end. The entry keeps the negative number, so
    // fieldAtColumn does not find the field under the position it received.
    if (displayIndex < 0) {
        m_columnPaths.append(path);
        m_columnLabels.append(leaf->label());
    } else {
        // Both lists grow with null strings up to the wanted slot: index 3 on empty lists makes
        // four slots, of which 0 to 2 stay blank until filled. The cap bounds this growth.
        const int bounded = qMin(displayIndex, 4096);
        while (m_columnPaths.size() <= bounded)
            m_columnPaths.append(QString());
        while (m_columnLabels.size() <= bounded)
            m_columnLabels.append(QString());
        m_columnPaths[bounded] = path;
        m_columnLabels[bounded] = leaf->label();
    }
    // The entry records the leaf, not the field just appended, so pass the leaf to
    // usesProtocolMap.
    m_entries.append({leaf, displayIndex, useProtocolMap});
}

SDataField *SRecordHeader::fieldAtColumn(int index) const
{
    for (const Entry &e : m_entries) {
        if (e.displayIndex == index)
            return e.field;
    }
    return nullptr;
}

bool SRecordHeader::usesProtocolMap(const SDataField *field) const
{
    for (const Entry &e : m_entries) {
        if (e.field == field)
            return e.useProtocolMap;
    }
    // A field without an entry counts as using the map.
    return true;
}

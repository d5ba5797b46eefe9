/*
 * Tests search rules against the raw text of trace records, without building an element tree.
 * resolveSearchKey turns a key of field labels into an element path and a data type.
 * testSearchRule has searchRuleValue cut one word out of the text by that path, then hands it to
 * the rule's condition. Numeric conditions read both texts by the field type's sign and width,
 * while string conditions compare characters. The path layout ties the two halves together: its
 * third entry from the end names the enclosing element and its last entry is the word position.
 */
#include "PacketTracer/Readers/SSearchSpec.h"

#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/STraceDefinitions.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

SSearchSpecUserData::~SSearchSpecUserData() = default;
SSearchCondition::~SSearchCondition() = default;

namespace {

enum class SSearchNumberKind { Signed, Unsigned, Real };

// The defaults apply to a missing type and to types that are neither Basic nor Enum; bits has no
// effect for Real.
struct SSearchNumberForm
{
    SSearchNumberKind kind = SSearchNumberKind::Real;
    int bits = 64;
};

// How a field's value texts are read as numbers: integers by the field's
// own width and signedness, enumerations as signed 32-bit values, anything
// else as a double.
SSearchNumberForm searchNumberForm(const SDataType *type)
{
    SSearchNumberForm form;
    if (!type)
        return form;
    if (type->typeName() == QLatin1String("Basic")) {
        const auto *basic = static_cast<const SBasicType *>(type);
        form.kind = basic->isSigned() ? SSearchNumberKind::Signed : SSearchNumberKind::Unsigned;
        // A width outside 1 to 64 is treated as 64, which keeps the shifts in the two integer
        // readers within range.
        form.bits = basic->bitLength() >= 1 && basic->bitLength() <= 64 ? basic->bitLength() : 64;
    } else if (type->typeName() == QLatin1String("Enum")) {
        form.kind = SSearchNumberKind::Signed;
        form.bits = 32;
    }
    return form;
}

// A text that is not a number of the form, or lies outside the width, is 0.
qint64 searchReadSigned(const QString &text, int bits)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    // For 8 bits, high is 127 and the accepted range is -128 to 127, so "200" reads as 0. At 64
    // bits toLongLong has already checked the range.
    if (bits < 64) {
        const qint64 high = (qint64(1) << (bits - 1)) - 1;
        if (v > high || v < -high - 1)
            return 0;
    }
    return v;
}

quint64 searchReadUnsigned(const QString &text, int bits)
{
    if (text.startsWith(QLatin1Char('-')))
        return 0;
    bool ok = false;
    const quint64 v = text.toULongLong(&ok, 10);
    if (!ok)
        return 0;
    // For 16 bits the limit is 65535, so "65536" reads as 0. The bits < 64 test must come first,
    // since shifting a 64-bit value by 64 is undefined.
    if (bits < 64 && v > (quint64(1) << bits) - 1)
        return 0;
    return v;
}

double searchReadReal(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

// -1, 0 or 1; 2 when the two are not comparable (a NaN).
template<typename T>
int searchCompare(T a, T b)
{
    // A NaN fails all three tests and falls through to 2, which no ordering operator accepts.
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    if (a == b)
        return 0;
    return 2;
}

// Digits after the decimal point that the user typed.
int searchTypedDecimals(const QString &value)
{
    // "1.50" gives 2, "7" gives 0 and "1.5e3" gives 1, as counting stops at the first character
    // that is not a digit.
    const qsizetype dot = value.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (qsizetype i = dot + 1; i < value.size() && value.at(i).isDigit(); ++i)
        ++n;
    return n;
}

// The record's text cut to the decimals, as the tables show it.
QString searchCutDecimals(const QString &text, int decimals)
{
    // Only plain decimals are cut. An integer or a text with an exponent comes back unchanged,
    // because dropping its tail would change its magnitude.
    static const QRegularExpression plain(QStringLiteral("^[+-]?[0-9]*\\.[0-9]*$"));
    if (!plain.match(text).hasMatch())
        return text;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // "3.149" cut to 1 decimal is "3.1"; at 0 decimals the point goes too, so "3.9" becomes "3".
    return decimals == 0 ? text.left(dot) : text.left(dot + 1 + decimals);
}

// A floating-point value equals what the user typed when it reads the same
// at the number of decimals typed: cut as the record table shows it, or
// rounded.
bool searchRealEquals(const QString &recordText, double r, const QString &valueText, double v)
{
    if (std::isnan(r) || std::isnan(v))
        return false;
    if (r == v)
        return true;
    const int decimals = searchTypedDecimals(valueText);
    bool ok = false;
    // The cut can leave no number at all: ".5" at 0 decimals has nothing before the point. ok is
    // then false and only the rounding test below remains.
    const double cut = searchCutDecimals(recordText, decimals).toDouble(&ok);
    if (ok && cut == v)
        return true;
    // Record "3.16" equals a typed "3.2", since the gap of 0.04 is within half = 0.05, and it
    // equals "3.1" through the cut above. The factor just below 1 leaves out an exact half: 2.5
    // equals a typed "2" by the cut, but not "3".
    const double half = 0.5 * std::pow(10.0, -decimals);
    return std::fabs(r - v) <= half * (1.0 - 1e-12) && std::isfinite(r);
}

// Returns the order of the two values and reports equality separately. For integers the two agree,
// but for reals *equal allows for the typed decimals: record "3.149" against "3.1" gives 1 and
// still sets *equal. Callers must therefore not derive equality from the result.
int searchNumericCompare(const QString &r, const QString &v, const SDataType *type, bool *equal)
{
    const SSearchNumberForm form = searchNumberForm(type);
    int c = 0;
    switch (form.kind) {
    case SSearchNumberKind::Signed:
        c = searchCompare(searchReadSigned(r, form.bits), searchReadSigned(v, form.bits));
        *equal = c == 0;
        break;
    case SSearchNumberKind::Unsigned:
        c = searchCompare(searchReadUnsigned(r, form.bits), searchReadUnsigned(v, form.bits));
        *equal = c == 0;
        break;
    case SSearchNumberKind::Real: {
        const double rv = searchReadReal(r);
        const double vv = searchReadReal(v);
        c = searchCompare(rv, vv);
        *equal = searchRealEquals(r, rv, v, vv);
        break;
    }
    }
    return c;
}

// The wording of the rule editor's operator box, so a rule reads back as chosen.
const char *const kSearchNumericTexts[] = {"Equal to", "Greater than", "Less than", "Greater than or equal to",
                                           "Less than or equal to", "Not equal to", "Range", "Selection List"};
// Both tables are indexed by operatorCode, so their entries must stay in the order of the matching
// Code enum.
const char *const kSearchStringTexts[] = {"Equals To", "Contains", "Begins With", "Ends With", "Not equal to"};

} // namespace

// ---- numerical

QString SNumericalSearchCondition::text() const
{
    if (operatorCode < 0 || operatorCode > SelectionList)
        return {};
    return QLatin1String(kSearchNumericTexts[operatorCode]);
}

bool SNumericalSearchCondition::evaluate(const QString &recordValue, const QString &value,
                                         const SDataType *type) const
{
    // Range and SelectionList need several values and are handled by evaluateList; here they give
    // false.
    if (operatorCode < EqualTo || operatorCode > NotEqualTo)
        return false;
    bool equal = false;
    const int c = searchNumericCompare(recordValue, value, type, &equal);
    switch (operatorCode) {
    case EqualTo:
        return equal;
    case GreaterThan:
        return c == 1;
    case LessThan:
        return c == -1;
    // The tolerant equality widens this test and LessOrEqual: record "3.149" is both at least and
    // at most "3.1". With a NaN on either side only NotEqualTo holds.
    case GreaterOrEqual:
        return c == 1 || equal;
    case LessOrEqual:
        return c == -1 || equal;
    case NotEqualTo:
        return !equal;
    default:
        return false;
    }
}

bool SNumericalSearchCondition::evaluateList(const QString &recordValue, const QStringList &values,
                                             const SDataType *type) const
{
    // Selection compares texts, not numbers, so a record value "07" does not match a listed "7".
    // The type is not used.
    if (operatorCode == SelectionList)
        return values.contains(recordValue, Qt::CaseSensitive);
    if (operatorCode != Range || values.size() < 2)
        return false;
    const SSearchNumberForm form = searchNumberForm(type);
    switch (form.kind) {
    case SSearchNumberKind::Signed: {
        const qint64 r = searchReadSigned(recordValue, form.bits);
        // Both ends are included and the lower one must come first; 10 to 5 matches nothing. A
        // text that cannot be read counts as 0, as a bound and as a record value.
        return searchReadSigned(values.at(0), form.bits) <= r && r <= searchReadSigned(values.at(1), form.bits);
    }
    case SSearchNumberKind::Unsigned: {
        const quint64 r = searchReadUnsigned(recordValue, form.bits);
        return searchReadUnsigned(values.at(0), form.bits) <= r
               && r <= searchReadUnsigned(values.at(1), form.bits);
    }
    case SSearchNumberKind::Real: {
        const double r = searchReadReal(recordValue);
        // The range uses the plain doubles without the tolerance for typed decimals: "3.149" lies
        // outside 1 to 3.1, although EqualTo accepts it for 3.1.
        return searchReadReal(values.at(0)) <= r && r <= searchReadReal(values.at(1));
    }
    }
    return false;
}

// Copying an SSearchSpec shares its condition pointer, so a rule that needs a condition of its own
// takes a clone and its ownership. The case flag is not carried over; the numeric tests do not
// read it.
SSearchCondition *SNumericalSearchCondition::clone() const
{
    auto *copy = new SNumericalSearchCondition(operatorCode);
    copy->caseSensitive = true;
    return copy;
}

// ---- string

QString SStringSearchCondition::text() const
{
    QString t;
    if (operatorCode >= EqualTo && operatorCode <= NotEqualTo)
        t = QLatin1String(kSearchStringTexts[operatorCode]);
    // An operator code outside the table still gets the case suffix, unlike the numeric text,
    // which is then null.
    return t + (caseSensitive ? QStringLiteral(" (Case Sensitive)") : QStringLiteral(" (Case In-sensitive)"));
}

bool SStringSearchCondition::evaluate(const QString &recordValue, const QString &value, const SDataType *) const
{
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (operatorCode) {
    case EqualTo:
        return recordValue.compare(value, cs) == 0;
    case Contains:
        return recordValue.contains(value, cs);
    case BeginsWith:
        return recordValue.startsWith(value, cs);
    case EndsWith:
        return recordValue.endsWith(value, cs);
    case NotEqualTo:
        return recordValue.compare(value, cs) != 0;
    default:
        return false;
    }
}

SSearchCondition *SStringSearchCondition::clone() const
{
    return new SStringSearchCondition(operatorCode, caseSensitive);
}

// ---- keys

SDataType *resolveSearchKey(const QString &key, QStringList &elementPath, bool &isGroupField, SDataField **field)
{
    STraceDefinitions definitions;
    elementPath.clear();
    // Removes the outer braces and splits at the inner pairs: "{Header}{Originating Node}" becomes
    // "Header" and "Originating Node". qMax keeps the length from going negative for a key shorter
    // than two characters, since mid reads -1 as "up to the end".
    const QStringList parts = key.mid(1, qMax<qsizetype>(0, key.size() - 2))
                                  .split(QStringLiteral("}{"), Qt::SkipEmptyParts, Qt::CaseSensitive);
    SDataType *current = nullptr;
    if (!parts.isEmpty() && parts.first() == QLatin1String("Header")) {
        current = definitions.recordHeader();
        elementPath.append(QStringLiteral("rechdr"));
        if (!current)
            return nullptr;
    } else {
        // Any first part other than "Header" selects the body. No type is known yet, so the loop
        // takes the next part as a protocol header.
        elementPath.append(QStringLiteral("recbody"));
    }
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (!current) {
            SProtocolHeader *header = definitions.findProtocolHeader(part);
            if (!header)
                return nullptr;
            current = header;
            elementPath.append(header->name());
            continue;
        }
        // A single value has no fields to descend into. The check also guards the cast below,
        // which takes every other type for a group.
        if (current->isSingleValue())
            return nullptr;
        auto *group = static_cast<SGroupType *>(current);
        // Keys use labels while record texts use names: the label finds the position, and the path
        // stores the name of the field there.
        const int position = int(group->fieldLabels().indexOf(part));
        if (position < 0)
            return nullptr;
        SDataField *found = group->fieldAt(position);
        if (!found || !found->type())
            return nullptr;
        // Written at each level, so after a failure deeper down it can hold the field of an
        // enclosing group.
        if (field)
            *field = found;
        elementPath.append(found->name());
        current = found->type();
        if (i == parts.size() - 1) {
            if (current->isSingleValue()) {
                // For a field at position 3 of the record header the path is rechdr, name, 3. The
                // third entry from the end is then the enclosing element, whose word 3 is the
                // value.
                elementPath.append(QString::number(position));
                isGroupField = false;
            } else {
                // The two filler entries make the group's own name the third from the end, so
                // searchRuleValue looks for the group element itself.
                elementPath.append(QStringLiteral("group"));
                elementPath.append(QStringLiteral("0"));
                isGroupField = true;
            }
        }
    }
    return current;
}

SSearchCondition *createDefaultCondition(const SDataType *type)
{
    if (!type || !type->isSingleValue())
        return nullptr;
    if (type->typeName() == QLatin1String("String"))
        return new SStringSearchCondition(SStringSearchCondition::EqualTo, false);
    // SelectionList is only answered by evaluateList, so a rule with this preset must have
    // isValueList set.
    if (type->typeName() == QLatin1String("Enum"))
        return new SNumericalSearchCondition(SNumericalSearchCondition::SelectionList);
    return new SNumericalSearchCondition(SNumericalSearchCondition::EqualTo);
}

// Keeps word positions in step with field positions. "5 <flags>0 1</flags> 7" becomes "5 group 7",
// so position 2 is "7"; without this it would be "1</flags>".
void collapseNestedGroups(QString &text)
{
    static const QRegularExpression inner(QStringLiteral("<[^>]*>[^<]*<[^>]*>"));
    if (text.contains(QLatin1Char('<')))
        text.replace(inner, QStringLiteral("group"));
}

QString searchRuleValue(const QStringList &elementPath, QStringView recordText, bool *found, bool *closed)
{
    *found = false;
    *closed = false;
    if (elementPath.size() < 3)
        return {};
    const QString &parent = elementPath.at(elementPath.size() - 3);
    // The tag is matched literally, so an element with attributes is not found. The first match in
    // the record text is taken; earlier path entries play no part.
    const QString open = QLatin1Char('<') + parent + QLatin1Char('>');
    const qsizetype start = recordText.indexOf(open);
    if (start < 0)
        return {};
    *found = true;
    const qsizetype from = start + open.size();
    const QString close = QStringLiteral("</") + parent + QLatin1Char('>');
    const qsizetype end = recordText.indexOf(close, from);
    if (end < 0)
        return {};
    *closed = true;
    // Without the trim, a blank after the opening tag would count as an empty section and shift
    // every position by one.
    QString value = recordText.mid(from, end - from).trimmed().toString();
    collapseNestedGroups(value);
    bool ok = false;
    const qulonglong n = elementPath.last().toULongLong(&ok);
    // Sections as a split at one character gives them: two blanks in a row
    // delimit an empty one.
    qulonglong section = 0;
    qsizetype pos = 0;
    // For "5 group 7" and n = 2, pos moves from 0 to 2 and then to 8, where "7" starts. A last
    // path entry that is not a number counts as 0 and gives the first word.
    while (section < (ok ? n : 0)) {
        const qsizetype blank = value.indexOf(QLatin1Char(' '), pos);
        // The element holds fewer words than the position asks for. found and closed are already
        // true here, so testSearchRule still evaluates the condition.
        if (blank < 0)
            return QStringLiteral("");
        pos = blank + 1;
        ++section;
    }
    const qsizetype blank = value.indexOf(QLatin1Char(' '), pos);
    return value.mid(pos, blank < 0 ? -1 : blank - pos);
}

SRuleResult testSearchRule(const SSearchSpec &rule, QStringView recordText)
{
    // A rule that names no single field (a header alone, the record header
    // alone, a key that did not resolve) never matches.
    if (rule.elementPath.size() < 3 || !rule.fieldType)
        return SRuleResult::False;
    bool found = false;
    bool closed = false;
    const QString value = searchRuleValue(rule.elementPath, recordText, &found, &closed);
    if (!found)
        return SRuleResult::False;
    // A rule on a group asks only whether the element is present. This comes before the closed
    // test, so an opening tag alone is enough.
    if (rule.isGroupField)
        return SRuleResult::True;
    // The element starts but has no end tag, so its value cannot be read. Reject lets the caller
    // tell this from a value that failed the condition.
    if (!closed)
        return SRuleResult::Reject;
    if (!rule.condition)
        return SRuleResult::False;
    // isValueList must fit the operator: Range or SelectionList through evaluate is false, and so
    // is EqualTo through evaluateList. String conditions never match a list.
    const bool result = rule.isValueList ? rule.condition->evaluateList(value, rule.valueList, rule.fieldType)
                                         : rule.condition->evaluate(value, rule.value, rule.fieldType);
    return result ? SRuleResult::True : SRuleResult::False;
}

QStringList describeSearchRule(const SSearchSpec &rule)
{
    QStringList lines;
    lines << QStringLiteral("Key: ") + rule.key;
    lines << QStringLiteral("Condition: ")
                 + (rule.condition ? rule.condition->text() : QStringLiteral("No condition specified"));
    const SEnumType *enumType = rule.fieldType && rule.fieldType->isA(QStringLiteral("Enum"))
                                    ? static_cast<const SEnumType *>(rule.fieldType)
                                    : nullptr;
    // Enumeration values are shown with their label, as "value (label)". A text that is not an
    // integer is looked up as 0.
    const auto shown = [enumType](const QString &value) {
        return enumType ? value + QStringLiteral(" (") + enumType->labelOf(value.toInt()) + QLatin1Char(')') : value;
    };
    if (rule.isValueList) {
        // The class is checked before the code because codes overlap between classes: 1 is
        // GreaterThan for numbers and Contains for strings.
        const bool range = rule.condition && rule.condition->className() == QLatin1String("SNumericalSearchCondition")
                           && rule.condition->operatorCode == SNumericalSearchCondition::Range;
        if (range) {
            // value() gives a default string for a missing index, so a range with fewer than two
            // entries can still be described.
            lines << QStringLiteral("Value: ") + shown(rule.valueList.value(0)) + QStringLiteral(" to ")
                         + shown(rule.valueList.value(1));
        } else {
            QStringList values;
            for (const QString &value : rule.valueList)
                values << shown(value);
            lines << QStringLiteral("Value: ") + values.join(QStringLiteral(", "));
        }
    } else {
        lines << QStringLiteral("Value: ") + shown(rule.value);
    }
    return lines;
}

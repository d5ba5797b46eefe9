#include "PropertyDialog/Editors/SSDCustomTimeEditPropEditor.h"

#include "ConfigFileParser/TextUtilities.h"
#include "PropertyDialog/Catalogue/SVariable.h"

#include <limits>

int64_t SSDCustomTimeEditPropEditor::toNanoseconds(const QString &text)
{
    QByteArray bytes = text.trimmed().toUpper().toLatin1();
    return TimeStringToNanoseconds(bytes.data());
}

bool SSDCustomTimeEditPropEditor::isInRange(const QString &text, const QString &min, const QString &max)
{
    // A negative time is below every minimum, the default one of 0 included;
    // read as unsigned it would pass as a huge value.
    const int64_t value = toNanoseconds(text);
    const int64_t low = min.trimmed().isEmpty() ? 0 : toNanoseconds(min);
    const int64_t high = max.trimmed().isEmpty() ? std::numeric_limits<int64_t>::max() : toNanoseconds(max);
    return value >= low && value <= high;
}

bool SSDCustomTimeEditPropEditor::isInRange(const SVariable *variable, const QString &text)
{
    if (!variable)
        return true;
    return isInRange(text, variable->attribute(QStringLiteral("min")), variable->attribute(QStringLiteral("max")));
}

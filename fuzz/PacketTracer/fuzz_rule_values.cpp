// Rule values from any bytes: a field type and a text through the value
// validator, the range check, the value editors' value lists and a rule's
// text form.
#include "PacketTracer/Readers/SDataType.h"
#include "PacketTracer/Readers/SSearchSpec.h"
#include "PacketTracer/Readers/STraceDefinitions.h"
#include "PacketTracer/SFindRecordPane.h"
#include "PacketTracer/SSearchValueEditor.h"

#include <QApplication>
#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The first input byte indexes this table modulo its length, so adding or reordering entries
// changes the type that a saved input selects.
const char *const fuzzRuleValueTypes[] = {"u1", "u8", "u64", "s32", "nodeid", "simtime", "ipv4addr",
                                          "macaddr", "text", "boolean"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The definitions are loaded here, once, before the first type look-up below.
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_rule_values";
        static char *argv[] = {name, nullptr};
        setTraceDefinitionFolder(qEnvironmentVariable("KELIO_HOME", QStringLiteral(KELIO_SOURCE_DATA))
                                 + QStringLiteral("/gui/settings/"));
        loadTraceDefinitions(true);
        return new QApplication(argc, argv);
    }();
    Q_UNUSED(app)
    if (size < 2)
        return 0;
    constexpr size_t typeCount = sizeof(fuzzRuleValueTypes) / sizeof(fuzzRuleValueTypes[0]);
    // With ten entries, a first byte of 13 picks index 3, "s32".
    SDataType *type = STraceDefinitions().dataTypes()->find(QLatin1String(fuzzRuleValueTypes[data[0] % typeCount]));
    // The second byte is used twice: its remainder gives a code from 0 to 8, and its top three
    // bits act as flags below. For example, 0xA5 (165) gives code 3, a string condition (0x80), no
    // 0x40 flag, and a value list (0x20).
    const int code = data[1] % 9;
    QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    // Split before validate() is handed the text, so the parts come from the raw input even if the
    // validator edits it. There is always at least one part, empty for an empty text.
    const QStringList parts = text.split(QLatin1Char('\n'));

    SValidator validator(type);
    int pos = int(text.size());
    validator.validate(text, pos);
    searchRangeInOrder(parts, type);

    // Owns the condition for the whole run. The editor and the rule only get the raw pointer, and
    // both are declared later, so they are gone before it is freed.
    std::unique_ptr<SSearchCondition> condition;
    if (data[1] & 0x80)
        condition = std::make_unique<SStringSearchCondition>(code);
    else
        condition = std::make_unique<SNumericalSearchCondition>(code);
    // Creation may yield no editor, in which case this step is skipped. Otherwise the editor lives
    // only within this block.
    if (std::unique_ptr<SSearchValueEditor> editor{createSearchValueEditor(condition.get(), data[1] & 0x40, type)}) {
        editor->setValue(text);
        editor->setValueList(parts);
        editor->valueList();
    }

    // Both the single value and the list are filled whatever the flag says, so either form has
    // data to describe.
    SSearchSpec rule;
    rule.key = parts.value(0);
    rule.condition = condition.get();
    rule.value = text;
    rule.valueList = parts;
    rule.isValueList = data[1] & 0x20;
    rule.fieldType = type;
    describeSearchRule(rule);
    return 0;
}

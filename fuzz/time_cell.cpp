// The time cell editor: fuzzed value texts and unit indices through
// setValueText, and fuzzed typing through the field's validator. A number
// is shown in a text that reads back to the same double; the unit is the
// one asked for, or none; what the validator accepts lies within bounds.
// The same text through timeTextToSeconds, the time delegate's round trip
// (a cell it writes opens with the same value and unit) and the multicast
// checks' conversion to nanoseconds, which saturates instead of overflowing.
#include "Wizards/AbstractErrorMarkingWizard.h"
#include "Wizards/SMulticast.h"
#include "Wizards/STimeWidgetWiz.h"

#include <QStandardItemModel>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QValidator>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

STimeWidgetWiz *timeCellWidget()
{
    static int argc = 1;
    static char name[] = "fuzz_time_cell";
    static char *argv[] = {name, nullptr};
    static STimeWidgetWiz *widget = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        return new STimeWidgetWiz(nullptr, nullptr, QModelIndex());
    }();
    return widget;
}

bool timeCellSame(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    STimeWidgetWiz *widget = timeCellWidget();
    // The first byte is the unit index, -8 to 7 and beyond the names.
    const int unit = size > 0 ? int(data[0] % 16) - 8 : -1;
    const QString text =
        size > 0 ? QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)) : QString();

    widget->setValueText(text, unit);
    const int expected = unit >= 0 && unit < STimeWidgetWiz::unitNames().size() ? unit : -1;
    if (widget->unitSelector()->currentIndex() != expected)
        std::abort();
    if (widget->unitText() != (expected < 0 ? QString() : STimeWidgetWiz::unitNames().at(expected)))
        std::abort();

    bool isNumber = false;
    const double number = QLocale::c().toDouble(text.trimmed(), &isNumber);
    if (isNumber) {
        bool readBack = false;
        const double shown = QLocale::c().toDouble(widget->numberField()->text(), &readBack);
        if (!readBack || !timeCellSame(shown, number) || !timeCellSame(widget->value(), number))
            std::abort();
    } else if (widget->numberField()->text() != text || widget->value() != 0.0) {
        std::abort();
    }

    const double seconds = timeTextToSeconds(text);
    (void)seconds;
    (void)SMulticast::timeTextToNanoseconds(text);
    (void)SMulticast::timesEqual(text, text);

    // The delegate's round trip: a written cell opens with its value.
    {
        static QStandardItemModel model(1, 1);
        struct Store : AbstractErrorMarkingWizard
        {
            bool isCellValid(int, int) const override { return true; }
        };
        static Store store;
        static TimeWidgetDelegate delegate(nullptr, &store, nullptr, &model);
        const QModelIndex index = model.index(0, 0);
        model.setData(index, text);
        delegate.setEditorData(widget, index);
        delegate.setModelData(widget, &model, index);
        const QString written = model.data(index).toString();
        const double value = widget->value();
        delegate.setEditorData(widget, index);
        if (!timeCellSame(widget->value(), std::isfinite(value) ? value : 0.0))
            std::abort();
        if (model.data(index).toString() != written)
            std::abort();
    }

    QString typed = text;
    int position = int(typed.size());
    if (widget->numberField()->validator()->validate(typed, position) == QValidator::Acceptable) {
        bool ok = false;
        const double accepted = QLocale::c().toDouble(typed, &ok);
        if (!ok || accepted < 1e-13 || accepted > 1e10)
            std::abort();
    }
    return 0;
}

// Arbitrary bytes as "preferences.ini": the Preferences dialog loads them
// (defaults for anything missing or not of its type), OK writes the six
// keys, and loading again shows the same values.

#include "Manager/SMessageBox.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "Wizards/SPreferencesDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// Sends each input through one dialog that is built once and reused. The bytes replace the
// preferences file, loadValues fills the widgets, and a snapshot of six widget values is taken as
// text. OK then saves, a second load reads the saved file, and a differing snapshot traps.
QStringList preferencesFuzzValues(const SPreferencesDialog &dialog)
{
    // QString::number keeps six significant digits by default, so the multiplier is compared to
    // that precision.
    return {QString::number(dialog.findChild<QRadioButton *>(QStringLiteral("radioButton_externalEditor"))->isChecked()),
            dialog.findChild<QLineEdit *>(QStringLiteral("lineEdit_externalEditor"))->text(),
            QString::number(dialog.findChild<QSpinBox *>(QStringLiteral("spinBox_tcpPort"))->value()),
            QString::number(dialog.findChild<QCheckBox *>(QStringLiteral("checkBox_enableTerrainCorrection"))->isChecked()),
            QString::number(dialog.findChild<QDoubleSpinBox *>(QStringLiteral("doubleSpinBox_stdDeviationMultiplier"))->value()),
            QString::number(dialog.findChild<QCheckBox *>(QStringLiteral("checkBox_enableHoverWhenAnimating"))->isChecked())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_preferences";
    static char *argv[] = {name, nullptr};
    // The environment comes first, then the application, then the dialog, because a widget cannot
    // be built without a QApplication.
    static SPreferencesDialog *dialog = [] {
        auto *home = new QTemporaryDir;
        qputenv("HOME", home->path().toUtf8());
        qputenv("KELIO_HOME", home->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        SMessageBox::setUnattended(true);
        // No listening and no port error dialog: only the file matters here.
        SSocketHandler::instance()->setPortErrorHandler([](int) {});
        return new SPreferencesDialog;
    }();
    {
        QFile file(SPreferencesDialog::preferencesPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        // Leaving this block closes the file, so loadValues sees all the bytes.
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    dialog->loadValues();
    const QStringList shown = preferencesFuzzValues(*dialog);
    // Invoked by name through the meta-object, as if the button had been released.
    QMetaObject::invokeMethod(dialog, "on_pushButton_ok_released");
    // Closed in every run so that no open socket is carried into the next input.
    SSocketHandler::instance()->close();
    dialog->loadValues();
    if (preferencesFuzzValues(*dialog) != shown)
        __builtin_trap();
    return 0;
}

/*
 * Moves six per-user settings between an INI file and the widgets of a modal dialog. loadValues
 * fills the widgets, turning a missing or malformed typed value into its default, and
 * readPreferences runs it before the dialog is shown. The defaults button touches the widgets
 * only; the OK slot is what writes the file, and it then starts the socket server. Reading and
 * writing share the same keys, and the fallbacks used for reading match the values the defaults
 * button sets, so a change to one side needs the same change on the other.
 */
#include "Wizards/SPreferencesDialog.h"

#include "Framework/BUFDialogSeam.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/BorvaleManagerApp.h"
#include "Visualizer/SimLink/SSocketHandler.h"
#include "ui_SPreferencesDialog.h"

#include <QIcon>
#include <QSettings>
#include <QTabWidget>

namespace {

// A value that is not of its key's type takes the key's default.
bool preferencesDialogBool(const QSettings &ini, const QString &key, bool fallback)
{
    // A missing key reads as an empty text, which matches none of the words and so ends at the
    // fallback. Case and outer blanks do not count: " TRUE " is true, while "yes" gives the
    // fallback.
    const QString text = ini.value(key).toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

double preferencesDialogNumber(const QSettings &ini, const QString &key, double fallback)
{
    bool ok = false;
    const double value = ini.value(key).toString().trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

int preferencesDialogPort(const QSettings &ini)
{
    // 70000, -1 and "abc" all give 4000; 0 lies in the accepted range and is kept.
    bool ok = false;
    const int value = ini.value(QStringLiteral("play_mode/port")).toString().trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 65535 ? value : 4000;
}

} // namespace

SPreferencesDialog::SPreferencesDialog()
    : QDialog(nullptr)
    , m_ui(new Ui::SPreferencesDialog)
{
    // The widgets exist only from here on, and this call also connects the on_... slots by their
    // names.
    m_ui->setupUi(this);
    setWindowIcon(QIcon(qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png")));
    // setParent replaces the window flags, so the current ones are passed back in: without them
    // the dialog would lose its window type and be embedded in its parent.
    const Qt::WindowFlags flags = windowFlags() | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    setParent(BUFMainWindow::existingInstance(), flags);
    m_ui->radioButton_defaultEditor->setText(tr("%1 File Editor").arg(QStringLiteral("Kelio")));
}

SPreferencesDialog::~SPreferencesDialog()
{
    // Frees only the form object; the widgets it points to are children of the dialog and go with
    // it.
    delete m_ui;
}

QString SPreferencesDialog::preferencesPath()
{
    return BorvaleManagerApp::userFilePath(QStringLiteral("preferences.ini"));
}

QString SPreferencesDialog::defaultExternalEditor()
{
    // No editor is assumed to be installed: the built-in one is the default.
    return QString();
}

void SPreferencesDialog::loadValues()
{
    const QSettings ini(preferencesPath(), QSettings::IniFormat);
    const bool external = preferencesDialogBool(ini, QStringLiteral("file_editor/use_external"), false);
    m_ui->radioButton_defaultEditor->setChecked(!external);
    m_ui->radioButton_externalEditor->setChecked(external);
    m_ui->lineEdit_externalEditor->setText(
        ini.value(QStringLiteral("file_editor/external_editor"), defaultExternalEditor()).toString());
    m_ui->spinBox_tcpPort->setValue(preferencesDialogPort(ini));
    m_ui->checkBox_enableTerrainCorrection->setChecked(
        preferencesDialogBool(ini, QStringLiteral("terrain/enable_terrain_correction"), true));
    m_ui->doubleSpinBox_stdDeviationMultiplier->setValue(
        preferencesDialogNumber(ini, QStringLiteral("terrain/standard_deviation_multiplier"), 1.0));
    m_ui->checkBox_enableHoverWhenAnimating->setChecked(
        preferencesDialogBool(ini, QStringLiteral("view/enable_hover_when_ani"), false));
}

void SPreferencesDialog::readPreferences()
{
    loadValues();
    exec();
}

void SPreferencesDialog::showPage(const QString &title)
{
    // The title is compared with the tab text as shown. The first match wins; without one the
    // current tab stays and the dialog opens all the same.
    for (int i = 0; i < m_ui->tabWidget->count(); ++i) {
        if (m_ui->tabWidget->tabText(i) == title) {
            m_ui->tabWidget->setCurrentIndex(i);
            break;
        }
    }
    readPreferences();
}

void SPreferencesDialog::on_pushButton_setToDefaults_released()
{
    m_ui->radioButton_defaultEditor->setChecked(true);
    m_ui->radioButton_externalEditor->setChecked(false);
    m_ui->lineEdit_externalEditor->setText(defaultExternalEditor());
    m_ui->spinBox_tcpPort->setValue(4000);
    m_ui->checkBox_enableTerrainCorrection->setChecked(true);
    m_ui->doubleSpinBox_stdDeviationMultiplier->setValue(1.0);
    m_ui->checkBox_enableHoverWhenAnimating->setChecked(false);
}

void SPreferencesDialog::on_pushButton_ok_released()
{
    {
        // The settings object has a block of its own, so it is synced and gone before the dialog
        // closes and the server is started.
        QSettings ini(preferencesPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("file_editor/use_external"), m_ui->radioButton_externalEditor->isChecked());
        ini.setValue(QStringLiteral("file_editor/external_editor"), m_ui->lineEdit_externalEditor->text());
        ini.setValue(QStringLiteral("play_mode/port"), m_ui->spinBox_tcpPort->value());
        ini.setValue(QStringLiteral("terrain/enable_terrain_correction"),
                     m_ui->checkBox_enableTerrainCorrection->isChecked());
        ini.setValue(QStringLiteral("terrain/standard_deviation_multiplier"),
                     m_ui->doubleSpinBox_stdDeviationMultiplier->value());
        ini.setValue(QStringLiteral("view/enable_hover_when_ani"), m_ui->checkBox_enableHoverWhenAnimating->isChecked());
        ini.sync();
    }
    // accept hides the dialog, but exec returns only after this slot has ended.
    accept();
    // A changed port takes effect at once; a port that cannot be opened
    // brings up the port error dialog from here.
    SSocketHandler::instance()->startServer(true);
}

void SPreferencesDialog::on_pushButton_cancel_released()
{
    // Whether the server listens is asked of the server itself: cancelling
    // changes nothing there.
    reject();
}

void SPreferencesDialog::on_pushButton_selectExternalEditor_released()
{
    const QString path =
        BUFDialogSeam::openFile(this, QStringLiteral("Select your favorite text editor"), QStringLiteral("/"), QString());
    // An empty path leaves the earlier editor in place. The choice between built-in and external
    // editor is not changed here.
    if (!path.isEmpty())
        m_ui->lineEdit_externalEditor->setText(path);
}

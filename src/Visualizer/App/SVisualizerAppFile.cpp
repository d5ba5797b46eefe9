// The visualizer's File menu: new, open, save (as, portable, all), close,
// page setup, print and opening the scenario as text.

#include "Visualizer/App/SVisualizerApp.h"

#include "Analyzer/SAnalyzerApp.h"
#include "Framework/BUFMainWindow.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "PacketTracer/SPacketTracerApp.h"
#include "ScenarioIO/SFileIOHandler.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/SimLink/SAnimationTBEventHandler.h"
#include "Visualizer/Views/SCentralTabWidget.h"
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Visualizer/App/SFileMenuEventHandler.h"
#include "Visualizer/Scenario/SGuiStates.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Visualizer/Views/SSplitViewWidget.h"
#include "Visualizer/Addressing/SSubnetAddressManager.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace {
// Carries out the File menu on the current scenario. Saving runs in three steps:
// chooseSaveFileName() settles the path, writeScenario() writes and reports a refusal, and after a
// Save As adoptSavedCopy() makes the new path the scenario's own. The steps must keep that order,
// as a scenario may take its new name only once the file is written. Opening goes by the suffix of
// the chosen file. The open and save dialogs share m_lastScenarioPath as their start folder, and
// the slots that go through several scenarios make each one current before working on it.
const QString kFileTitle = QStringLiteral("Kelio");

// Holds the replacement for the file dialogs. It is returned by reference so that
// setFileDialogRunner() can assign to it; while it is empty, runFileDialog() shows the Qt dialog.
SVisualizerApp::FileDialogRunner &fileDialogRunner()
{
    static SVisualizerApp::FileDialogRunner runner;
    return runner;
}

// A reference to the stored pointer, so that setPrintTarget() can change it. The device is not
// owned here: whoever sets it must keep it alive until another one, or null, is set.
QPaintDevice *&printTarget()
{
    static QPaintDevice *device = nullptr;
    return device;
}

QWidget *fileBoxParent()
{
    return BUFMainWindow::existingInstance();
}

// The platform's own dialogs run their own event loops and cannot be driven
// from a test; the Qt dialog behaves the same everywhere.
QString runFileDialog(bool save, const QString &caption, const QString &start, const QString &filter)
{
    // The runner gets the same request as the dialog would, and its return value counts as the
    // chosen path; an empty string means cancelled.
    if (fileDialogRunner())
        return fileDialogRunner()(save, caption, start, filter);
    if (save)
        return QFileDialog::getSaveFileName(nullptr, caption, start, filter, nullptr,
                                            QFileDialog::DontUseNativeDialog);
    return QFileDialog::getOpenFileName(nullptr, caption, start, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

// Run state 1 is what counts as designing here. No scenario, or one without GUI states, gives
// false, so a slot can pass currentScenario() unchecked and needs no null test of its own
// afterwards.
bool isDesigning(const S3DVisualizerScenario *scenario)
{
    return scenario && scenario->guiStates() && scenario->guiStates()->runState() == 1;
}

// The scenario must not be null. Without global settings it counts as editable.
bool isReadOnly(S3DVisualizerScenario *scenario)
{
    SConfigGlobal *global = scenario->configGlobal();
    return global && global->isReadOnly();
}

// The scenario must not be null. Without an address manager no close is taken to be under way.
bool isViewClosing(const S3DVisualizerScenario *scenario)
{
    const SSubnetAddressManager *manager = scenario->subnetAddressManager();
    return manager && manager->isViewClosing();
}

// Only asks; the copying is left to the caller. The text goes through SVisualizerApp::tr() because
// a free function has no translation context of its own.
QMessageBox::StandardButton askReadOnlyCopy(S3DVisualizerScenario *scenario)
{
    const QString text = SVisualizerApp::tr(
                             "Scenario [%1] can not be modified. You can create a copy of the scenario and modify it. "
                             "Please click Save if you want to create a copy of the scenario under a different name "
                             "and load it.")
                             .arg(QFileInfo(scenario->fileName()).fileName());
    return SMessageBox::question(fileBoxParent(), kFileTitle, text, QMessageBox::Save | QMessageBox::Cancel);
}

// A written scenario stays modified only while the writer met a required
// value nobody filled in. A save the writer refused says why where the user
// asked for it: the tab stays modified, and a close waits for the answer.
bool writeScenario(S3DVisualizerScenario *scenario, const QString &newPath, const QString &oldPath, bool portable)
{
    // Cleared before each write, so that a flag left by an earlier save cannot keep the scenario
    // modified. Callers read it again after a successful return.
    scenario->setHasUnspecifiedRequiredValues(false);
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    S3DGui *gui = app ? app->gui() : nullptr;
    // The length of the log before the save marks where this save's messages begin. With 12
    // messages before and 15 after, mid(12) below yields just the 3 new ones.
    const qsizetype logged = gui ? gui->errorLogMessages().size() : 0;
    if (SFileIOHandler::instance()->saveScenario(newPath, oldPath, scenario, portable))
        return true;
    // In a batch run no box is shown; the caller learns of the failure from the return value
    // alone.
    if (gui && !gui->isBatchMode()) {
        QStringList reasons;
        // Other messages logged meanwhile are passed over. The prefix "Error: " is 7 characters
        // long, which is what mid(7) cuts off.
        for (const QString &message : gui->errorLogMessages().mid(logged))
            if (message.startsWith(QLatin1String("Error: ")))
                reasons.append(message.mid(7).trimmed());
        QString text = QStringLiteral("Scenario [%1] was not saved completely.").arg(QFileInfo(newPath).fileName());
        // A long list stays readable in a box; the log holds all of it.
        constexpr qsizetype shown = 10;
        if (reasons.size() > shown) {
            // Counted before the list is shortened. With 13 reasons, more is 3, the list is cut to
            // 10, and an eleventh line says "... and 3 more in the error log."
            const qsizetype more = reasons.size() - shown;
            reasons.resize(shown);
            reasons.append(QStringLiteral("... and %1 more in the error log.").arg(more));
        }
        text += reasons.isEmpty() ? QStringLiteral("\nThe error log tells what was left out.")
                                  : QStringLiteral("\n\n") + reasons.join(u'\n');
        SMessageBox::warning(fileBoxParent(), kFileTitle, text, QMessageBox::Ok);
    }
    return false;
}

// Brings the tab's title and tooltip in line with the scenario. A scenario's place in the
// application's list is used as its tab index, so both must keep the same order; an index outside
// the tabs changes nothing.
void showScenarioTab(SVisualizerApp *app, S3DVisualizerScenario *scenario)
{
    SCentralTabWidget *tabs = app->gui() ? app->gui()->centralTabWidget() : nullptr;
    const int index = app->indexOfScenario(scenario);
    if (!tabs || index < 0 || index >= tabs->count())
        return;
    tabs->setTabText(index, scenario->tabTitle());
    tabs->setTabToolTip(index, scenario->fileName());
    // A name given to a lone untitled scenario makes its tab closable.
    tabs->updateCloseButton();
}

// Save As, the file name dialog and the tab widget's close work on whatever is current, so loops
// over several scenarios call this before they use them.
void makeCurrentTab(SVisualizerApp *app, int index)
{
    if (SCentralTabWidget *tabs = app->gui() ? app->gui()->centralTabWidget() : nullptr) {
        if (index >= 0 && index < tabs->count())
            tabs->setCurrentIndex(index);
    }
    // The tab widget reports only real changes; the list follows either way.
    app->setCurrentIndex(index);
}
} // namespace

// ---- seams ------------------------------------------------------------------

void SVisualizerApp::setFileDialogRunner(FileDialogRunner runner)
{
    // An empty runner brings the Qt dialog back.
    fileDialogRunner() = std::move(runner);
}

void SVisualizerApp::setPrintTarget(QPaintDevice *device)
{
    // Null sends the next print to the printer again.
    printTarget() = device;
}

// ---- names and kinds ----------------------------------------------------------

QString SVisualizerApp::cleanScenarioFileName(const QString &name)
{
    // Characters are replaced one for one, so the length stays the same: "a:b?.config" becomes
    // "a_b_.config" and ".." becomes "__". A character stored as a surrogate pair turns into two
    // underscores. An empty name stays empty, which callers must handle.
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        const bool kept = c.isLetterOrNumber() || c == u'_' || c == u' ' || c == u'.' || c == u'-';
        cleaned += kept ? c : QChar(u'_');
    }
    // A name of dots alone would name the folder itself or its parent.
    if (!cleaned.isEmpty() && cleaned.count(u'.') == cleaned.size())
        cleaned.fill(u'_');
    return cleaned;
}

SVisualizerApp::FileKind SVisualizerApp::fileKindOf(const QString &path)
{
    // Only the part after the last dot counts, in upper or lower case: "run.config.ani" is an
    // animation and "run.CONFIG" a scenario. A name without a suffix ends up as text.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("config"), Qt::CaseInsensitive) == 0)
        return FileKind::Scenario;
    if (suffix.compare(QLatin1String("ani"), Qt::CaseInsensitive) == 0)
        return FileKind::Animation;
    if (suffix.compare(QLatin1String("stat"), Qt::CaseInsensitive) == 0)
        return FileKind::Statistics;
    if (suffix.compare(QLatin1String("trace"), Qt::CaseInsensitive) == 0)
        return FileKind::Trace;
    return FileKind::Text;
}

// ---- new and open -----------------------------------------------------------------

void SVisualizerApp::slotNewScenarioFile()
{
    SFileMenuEventHandler::instance()->newScenarioFile();
}

void SVisualizerApp::slotOpenScenarioFile()
{
    const QString path = runFileDialog(false, QStringLiteral("Open File"), m_lastScenarioPath,
                                       QStringLiteral("Config File (*.config);;Animation File (*.ani)"));
    if (path.isEmpty())
        return;
    if (!QFile::exists(path)) {
        SMessageBox::information(nullptr, kFileTitle, QStringLiteral("File %1 does not exist").arg(path),
                                 QMessageBox::Ok);
        return;
    }
    // Remembered only once the file is known to exist. This is a folder, whereas
    // chooseSaveFileName() leaves a file path in the same member; that method copes with both.
    m_lastScenarioPath = QFileInfo(path).path();
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    switch (fileKindOf(path)) {
    case FileKind::Animation:
        m_lastAnimationFolder = QFileInfo(path).path();
        SFileMenuEventHandler::instance()->loadAnimationFile(path);
        break;
    case FileKind::Scenario:
        SFileMenuEventHandler::instance()->queueLoadScenarioFile(path);
        break;
    case FileKind::Statistics:
        // The manager has to open the analyzer first, as existingInstance() is asked only
        // afterwards and nothing is loaded if it returns null. The trace case below follows the
        // same order.
        if (manager)
            manager->slotOpenAnalyzer();
        if (SAnalyzerApp *analyzer = SAnalyzerApp::existingInstance())
            analyzer->loadStatFiles(QStringList{path});
        break;
    case FileKind::Trace:
        if (manager)
            manager->slotOpenPacketTracer();
        if (SPacketTracerApp *tracer = SPacketTracerApp::existingInstance())
            tracer->slotFileOpen(path);
        break;
    case FileKind::Text:
        if (manager)
            manager->openInTextEditor(path);
        break;
    }
}

void SVisualizerApp::slotOpenTraceFile()
{
    // The same dialog serves here; the suffix of the chosen file decides where it goes, so a
    // ".trace" file reaches the packet tracer.
    slotOpenScenarioFile();
}

// ---- saving ------------------------------------------------------------------------

bool SVisualizerApp::slotSaveScenarioFile()
{
    // True means that the caller may go on, not that a file was written: cancelling the question
    // for a read-only scenario during a close also returns true.
    S3DVisualizerScenario *scenario = currentScenario();
    if (!isDesigning(scenario))
        return false;
    if (isReadOnly(scenario)) {
        // Read before the question is put, so that both outcomes below are judged by the state at
        // the time of the call.
        const bool closing = isViewClosing(scenario);
        if (askReadOnlyCopy(scenario) == QMessageBox::Save) {
            const bool saved = slotSaveFileAs();
            // A close must not discard the changes the copy did not take.
            if (!saved && closing)
                scenario->setModified(true);
            return saved;
        }
        // Anything but Save writes nothing: the read-only file is never
        // overwritten. During a close, Cancel lets the view go unsaved.
        if (closing) {
            // The changes are given up here, so the scenario must no longer count as modified when
            // the close goes on.
            scenario->setModified(false);
            return true;
        }
        return false;
    }
    if (scenario->isUntitled())
        return slotSaveFileAs();
    // Old and new path are the same, so the file is written in place. If that fails, the modified
    // flag is left as it was.
    const QString path = scenario->fileName();
    if (!writeScenario(scenario, path, path, false))
        return false;
    // The writer may have raised this flag although it returned true; the scenario then stays
    // modified until the missing values are filled in and it is saved again.
    scenario->setModified(scenario->hasUnspecifiedRequiredValues());
    forgetUnresolvedResources();
    return true;
}

// A copy written under a new path becomes the scenario's file.
void SVisualizerApp::adoptSavedCopy(S3DVisualizerScenario *scenario, const QString &newPath)
{
    // The name comes first because showScenarioTab() reads the tab's title and tooltip from the
    // scenario.
    scenario->setFileName(newPath);
    scenario->setModified(scenario->hasUnspecifiedRequiredValues());
    showScenarioTab(this, scenario);
    // The new file shows in the manager's file browser.
    if (BorvaleManagerApp *manager = BorvaleManagerApp::instance())
        manager->refreshFileBrowser();
    SFileMenuEventHandler::instance()->addRecentFile(newPath);
    m_gui->updateOpenInTextEditorAction(scenario);
    forgetUnresolvedResources();
}

bool SVisualizerApp::slotSaveFileAs()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!isDesigning(scenario))
        return false;
    const QString newPath = chooseSaveFileName(QStringLiteral("Save Scenario"));
    if (newPath.isEmpty())
        return false;
    SConfigGlobal *global = scenario->configGlobal();
    // Kept so that a failed write can restore it. The flag itself has to change before the write,
    // since the writer works from this scenario.
    const bool wasReadOnly = global && global->isReadOnly();
    // The copy is editable.
    if (global)
        global->setReadOnly(false);
    // Taken before adoptSavedCopy() replaces the name; the writer is given both the old and the
    // new path.
    const QString oldPath = scenario->fileName();
    if (!writeScenario(scenario, newPath, oldPath, false)) {
        // The scenario is still the one at its old path.
        if (global)
            global->setReadOnly(wasReadOnly);
        return false;
    }
    adoptSavedCopy(scenario, newPath);
    return true;
}

bool SVisualizerApp::slotSaveFileAsPortable()
{
    // Differs from slotSaveFileAs() in the portable flag passed to the writer and in leaving the
    // read-only flag alone.
    S3DVisualizerScenario *scenario = currentScenario();
    if (!isDesigning(scenario))
        return false;
    const QString newPath = chooseSaveFileName(QStringLiteral("Save Scenario"));
    if (newPath.isEmpty())
        return false;
    const QString oldPath = scenario->fileName();
    if (!writeScenario(scenario, newPath, oldPath, true))
        return false;
    adoptSavedCopy(scenario, newPath);
    return true;
}

void SVisualizerApp::slotSaveAllFiles()
{
    SCentralTabWidget *tabs = m_gui ? m_gui->centralTabWidget() : nullptr;
    const int remembered = tabs ? tabs->currentIndex() : m_currentIndex;
    // The loop goes over a copy, because the dialogs shown on the way let other events run and the
    // list may change meanwhile.
    const QList<S3DVisualizerScenario *> scenarios = m_scenarios;
    for (S3DVisualizerScenario *scenario : scenarios) {
        const int index = indexOfScenario(scenario);
        // The index is tested first, so the pointer of a scenario that has left the list is not
        // followed.
        if (index < 0 || !scenario->isModified() || !isDesigning(scenario))
            continue;
        // slotSaveFileAs() and chooseSaveFileName() take the current scenario, so this one must be
        // current before either is called.
        makeCurrentTab(this, index);
        if (isReadOnly(scenario)) {
            // Until the copy is saved or the user gives up on it.
            while (askReadOnlyCopy(scenario) == QMessageBox::Save) {
                // False means that the file dialog was cancelled or the write failed; the question
                // then comes up again, and only an answer other than Save gives up on this
                // scenario.
                if (slotSaveFileAs())
                    break;
            }
            continue;
        }
        QString newPath = scenario->fileName();
        const QString oldPath = newPath;
        if (scenario->isUntitled()) {
            newPath = chooseSaveFileName(QStringLiteral("Save ") + scenario->fileName() + QStringLiteral(" As:"));
            if (newPath.isEmpty())
                continue;
        }
        // A scenario that could not be written keeps its modified flag, and the loop goes on with
        // the next one.
        if (!writeScenario(scenario, newPath, oldPath, false))
            continue;
        // Only an untitled scenario gets here with a new path.
        if (newPath != oldPath) {
            scenario->setFileName(newPath);
            showScenarioTab(this, scenario);
        }
        scenario->setModified(scenario->hasUnspecifiedRequiredValues());
    }
    // Goes back to the tab the user was on; -1 means that none was current.
    if (remembered >= 0)
        makeCurrentTab(this, remembered);
}

// Returns the path to write to, or an empty string if the user cancelled, the name was unusable, a
// replacement was declined or the folder could not be made. Where no file "/work/city.config"
// exists, choosing it gives "/work/city/city.config", and the folder "/work/city" exists when the
// method returns.
QString SVisualizerApp::chooseSaveFileName(const QString &caption)
{
    // The start folder is the last folder used; a remembered file stands
    // for its folder. A folder whose name holds a dot is still a folder.
    QString start = m_lastScenarioPath;
    // A remembered "/work/city.config" is cut to "/work", while an existing folder such as
    // "/work/v1.2" is kept whole.
    const QFileInfo last(start);
    if (start.contains(u'.') && !last.isDir()) {
        const QString tail = u'/' + last.fileName();
        if (start.endsWith(tail))
            start.chop(tail.size());
    }
    S3DVisualizerScenario *scenario = currentScenario();
    QString suggested;
    if (scenario) {
        const QString path = scenario->fileName();
        // An untitled scenario's name usually lacks the suffix, so it is added for the suggestion:
        // "net1" is offered as "net1.config".
        suggested = QFileInfo(path.contains(QLatin1String(".config")) ? path : path + QLatin1String(".config"))
                        .fileName();
    }
    const QString chosen =
        runFileDialog(true, caption, start + u'/' + suggested, QStringLiteral("File (*.config)"));
    if (chosen.isEmpty())
        return {};

    // The name is what follows the last "/", taken literally: a name of
    // dots is cleaned like any other, never read as a parent folder.
    const qsizetype slash = chosen.lastIndexOf(u'/');
    // Without a slash the current folder is meant. A slash at position 0 needs its own case, as
    // left(0) would lose the root folder.
    const QString folderText = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : chosen.left(slash);
    // Only the folder part is resolved, so ".." works as usual within it but not in the name.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(folderText));
    const auto inFolder = [](const QString &dir, const QString &entry) -> QString {
        // The root folder already ends in a slash; adding another would give "//city.config".
        return dir.endsWith(u'/') ? QString(dir + entry) : QString(dir + u'/' + entry);
    };
    // Empty when the chosen path ends in a slash, which counts as no choice.
    QString name = cleanScenarioFileName(chosen.mid(slash + 1));
    if (name.isEmpty())
        return {};
    // The suffix is appended, not exchanged: "city.v2" becomes "city.v2.config".
    if (!name.endsWith(QLatin1String(".config")))
        name += QLatin1String(".config");
    const QString picked = inFolder(folder, name);
    // This is the path as picked, not the target inside the scenario's own folder, so the next
    // dialog starts beside that folder and not within it. It is kept even if a later step fails.
    m_lastScenarioPath = QFileInfo(picked).absoluteFilePath();

    // The user picked an existing file: the dialog has confirmed it already.
    if (QFileInfo(picked).isFile())
        return picked;

    // Otherwise every scenario gets a folder of its own, named after it.
    const QString baseName = name.left(name.lastIndexOf(u'.'));
    // The name ends in ".config" by now, so a last dot is there to cut at: "city.v2.config" gets
    // the folder "city.v2".
    const QString scenarioFolder = inFolder(folder, baseName);
    const QString target = scenarioFolder + u'/' + name;
    if (QFileInfo(scenarioFolder).isDir()) {
        // The file dialog could ask only about the picked path; this one lies a folder deeper, so
        // replacing it needs a question of its own.
        if (QFileInfo::exists(target)) {
            const QMessageBox::StandardButton answer = SMessageBox::warning(
                fileBoxParent(), kFileTitle,
                QStringLiteral("%1 already exists.\nDo you want to replace it ?").arg(target),
                QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes)
                return {};
        }
        return target;
    }
    // mkdir() creates a single level, so it fails if the parent folder is missing or a plain file
    // already has this name.
    if (!QDir().mkdir(scenarioFolder)) {
        SMessageBox::warning(fileBoxParent(), kFileTitle,
                             tr("Unable to create the new directory.\nDirectory/File with same name already exists "
                                "or there are not enough permissions."),
                             QMessageBox::Ok);
        return {};
    }
    return target;
}

// ---- closing -------------------------------------------------------------------------

void SVisualizerApp::slotCloseCurrentFile()
{
    SCentralTabWidget *tabs = m_gui ? m_gui->centralTabWidget() : nullptr;
    if (!tabs)
        return;
    // A first tab with this title means that there is nothing to close, so the close actions are
    // switched off instead.
    if (tabs->count() > 0 && tabs->tabText(0) == QLatin1String("Default Scene")) {
        setCloseActionsEnabled(false);
        return;
    }
    tabs->removeCurrentView(false);
}

void SVisualizerApp::slotCloseAllFiles(bool terminating)
{
    SCentralTabWidget *tabs = m_gui ? m_gui->centralTabWidget() : nullptr;
    if (!tabs)
        return;
    // A copy again, since closing views may change the list while the loop runs.
    const QList<S3DVisualizerScenario *> scenarios = m_scenarios;
    for (S3DVisualizerScenario *scenario : scenarios) {
        const int index = indexOfScenario(scenario);
        if (index < 0)
            continue;
        // removeCurrentView() has no index to go by; the tab must be current first.
        makeCurrentTab(this, index);
        // A view the tab widget refuses to close stays; the others go on.
        tabs->removeCurrentView(terminating);
    }
}

// ---- printing ---------------------------------------------------------------------------

void SVisualizerApp::slotPageSetup()
{
    // The dialog stores its choices in m_printer, which slotPrint() and printCurrentView() use
    // too, so they hold for later prints.
    QPageSetupDialog dialog(m_printer.get(), fileBoxParent());
    dialog.exec();
}

void SVisualizerApp::slotPrint()
{
    QPrintDialog dialog(m_printer.get(), fileBoxParent());
    if (dialog.exec() == QDialog::Accepted)
        printCurrentView();
}

// Prints what the current view shows. Without a current hierarchy the root one is used; false is
// returned if there is no split view, no image, or the device cannot be painted on.
bool SVisualizerApp::printCurrentView()
{
    S3DVisualizerScenario *scenario = currentScenario();
    SHierarchy *hierarchy = scenario ? scenario->currentHierarchy().data() : nullptr;
    if (!hierarchy)
        hierarchy = scenario ? scenario->rootHierarchy() : nullptr;
    auto *split = hierarchy ? qobject_cast<SSplitViewWidget *>(hierarchy->splitView()) : nullptr;
    if (!split)
        return false;
    // Fetched before the painter begins, so that a view without an image starts no print job.
    const QImage image = split->currentViewImage();
    if (image.isNull())
        return false;
    // A device set through setPrintTarget() takes precedence over the printer.
    QPaintDevice *device = printTarget() ? printTarget() : static_cast<QPaintDevice *>(m_printer.get());
    QPainter painter;
    if (!painter.begin(device))
        return false;
    // One page, unscaled.
    painter.drawImage(image.rect(), image, image.rect());
    return painter.end();
}

// ---- text editor -----------------------------------------------------------------------------

void SVisualizerApp::slotOpenScenarioInTextEditor()
{
    S3DVisualizerScenario *scenario = currentScenario();
    if (!isDesigning(scenario))
        return;
    BorvaleManagerApp *manager = BorvaleManagerApp::instance();
    // An untitled scenario has no file for the editor to open, so it has to be saved first.
    if (scenario->isUntitled()) {
        const QMessageBox::StandardButton answer = SMessageBox::warning(
            fileBoxParent(), kFileTitle,
            tr("File [%1] is not saved.\nSaving is required before you continue.").arg(scenario->fileName()),
            QMessageBox::Save | QMessageBox::Cancel);
        if (answer != QMessageBox::Save)
            return;
        // Saving shows dialogs, during which the scenario may be deleted; the guard is null then.
        // The file name is read only after the save, which has given the scenario a new one.
        QPointer<S3DVisualizerScenario> guard(scenario);
        if (slotSaveScenarioFile() && guard && manager)
            manager->openInTextEditor(guard->fileName());
        return;
    }
    // A scenario with a file of its own must pass this check first; if it answers false, the
    // editor stays closed.
    if (!SAnimationTBEventHandler::instance()->checkScenarioSavedBeforeRun(scenario, true, QString(), false))
        return;
    if (manager)
        manager->openInTextEditor(scenario->fileName());
}

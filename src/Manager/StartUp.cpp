/*
 * Starts the program: it finds the installation, reads the switches, brings up the framework and
 * manager, and then runs either a batch scenario or the event loop. runKelio drives the sequence
 * and the other functions are its steps. They share process-wide state: the switches, the recorded
 * GLUT arguments, the start folder and the KELIO_HOME variable, which later code reads through
 * kelioHome. The order matters, because the platform must be chosen before QApplication exists and
 * the installation must be known before icons are loaded from it.
 */
#include "Manager/StartUp.h"

#include "Framework/BUFUIFramework.h"
#include "Manager/BorvaleManagerApp.h"
#include "Manager/SMessageBox.h"
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPixmap>

#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
const char kMarkerFile[] = "kelio.installation";
const char kMarkerLine[] = "KELIO-INSTALLATION 5.1";

// Closes the gap by shifting the later pointers down, and keeps the list ended by a null pointer.
// The index must lie below *argc.
void removeArgument(int *argc, char **argv, int index)
{
    for (int j = index; j < *argc - 1; ++j)
        argv[j] = argv[j + 1];
    --*argc;
    argv[*argc] = nullptr;
}

struct GlutArguments
{
    bool recorded = false;
    bool initialized = false;
    // Copies of the arguments, since switches are taken out of argv after the recording. They live
    // as long as the process, so pointers handed to GLUT stay valid.
    QList<QByteArray> args;
};

GlutArguments &glutArguments()
{
    static GlutArguments g;
    return g;
}

void recordGlutArguments(int argc, char **argv)
{
    GlutArguments &g = glutArguments();
    g.recorded = true;
    g.args.clear();
    for (int i = 0; i < argc; ++i)
        g.args.append(QByteArray(argv[i]));
}
} // namespace

void ensureGlutInitialized()
{
    GlutArguments &g = glutArguments();
    // The initialized flag is set only after these checks, so a call made before the application
    // object exists does not use up the single initialisation.
    if (g.initialized || !qApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    g.initialized = true;
    // Without a recording GLUT still gets a program name as its first argument.
    if (!g.recorded)
        g.args = {QCoreApplication::applicationFilePath().toLocal8Bit()};
    std::vector<char *> argv;
    for (QByteArray &a : g.args)
        argv.push_back(a.data());
    // The closing null is not counted: argc comes from the stored list, not from this vector.
    argv.push_back(nullptr);
    int argc = int(g.args.size());
    glutInit(&argc, argv.data());
}

KelioSwitches &kelioSwitches()
{
    static KelioSwitches switches;
    return switches;
}

int parseCommandLineSwitches(int *argc, char **argv)
{
    KelioSwitches &flags = kelioSwitches();
    // Only trd is reset on each call; demo and batch stay set once they have been seen.
    flags.trd = false;
    int count = 0;
    // The index moves on only past arguments that stay, because a removal brings the next one to
    // the same place. With "-trd -demo x" both switches are removed at index 1, x remains and the
    // result is 2.
    for (int i = 1; i < *argc;) {
        const char *arg = argv[i];
        if (strcasecmp(arg, "-trd") == 0) {
            ++count;
            flags.trd = true;
            removeArgument(argc, argv, i);
        } else if (strcasecmp(arg, "-demo") == 0) {
            ++count;
            flags.demo = true;
            removeArgument(argc, argv, i);
        } else if (strcasecmp(arg, "-batch") == 0) {
            // Everything from "-batch" on is left for the later command line processing, so a
            // "-demo" after it is not read here.
            ++count;
            flags.batch = true;
            break;
        } else {
            ++i;
        }
    }
    if (*argc > 0 && argv[0]) {
        // The seventh byte stays zero, as strncpy adds no end when it fills all six. A program
        // name starting with "trdgui" in any letter case sets the mode without raising the count.
        char head[7] = {};
        std::strncpy(head, argv[0], 6);
        if (strcasecmp(head, "trdgui") == 0)
            flags.trd = true;
    }
    return count;
}

QString kelioHome()
{
    if (!qEnvironmentVariableIsSet("KELIO_HOME"))
        return {};
    return qEnvironmentVariable("KELIO_HOME");
}

bool isInstallationFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile marker(QDir(path).filePath(QLatin1String(kMarkerFile)));
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    // The read is bounded, so a large file without line breaks is not pulled in whole. Trimming
    // drops the line end and surrounding blanks before the comparison.
    const QByteArray first = marker.readLine(256).trimmed();
    return first == kMarkerLine;
}

QString findInstallationUpwards(const QString &startFolder)
{
    // Links are resolved first, so the walk climbs the real parents of the program folder. A
    // folder that does not exist gives an empty path and ends the search here.
    const QString canonical = QFileInfo(startFolder).canonicalFilePath();
    if (canonical.isEmpty())
        return {};
    QDir dir(canonical);
    for (;;) {
        if (isInstallationFolder(dir.path()))
            return QDir::fromNativeSeparators(dir.absolutePath());
        // Ends the loop at the root, which has itself been tested by then, or at a parent that
        // cannot be entered.
        if (dir.isRoot() || !dir.cdUp())
            return {};
    }
}

bool locateInstallation(const QString &programFolder)
{
    const QString found = findInstallationUpwards(programFolder);
    if (!found.isEmpty()) {
        // The result is published through the environment, where kelioHome and any child process
        // pick it up.
        qputenv("KELIO_HOME", QFile::encodeName(found));
        return true;
    }
    const QString inherited = kelioHome();
    return !inherited.isNull() && isInstallationFolder(inherited);
}

static QString &startFolderStore()
{
    static QString folder;
    return folder;
}

QString kelioStartFolder()
{
    const QString &folder = startFolderStore();
    return folder.isEmpty() ? QDir::currentPath() : folder;
}

bool batchNeedsOffscreenPlatform()
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int runKelio(int argc, char **argv)
{
    startFolderStore() = QDir::currentPath();
    bool batch = false;
    // A separate look for "-batch", because the switch reader runs only after QApplication is
    // built, and the platform variable has to be set before that.
    for (int i = 1; i < argc; ++i)
        batch = batch || strcasecmp(argv[i], "-batch") == 0;
    // Scripts on servers run batches without any display: the offscreen
    // platform needs none, and no GL context is ever made there.
    if (batch && batchNeedsOffscreenPlatform())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else
        S3DGui::prepareSharedOpenGL();
    QApplication app(argc, argv);
    // A batch run has nobody to answer a box, from the very first one on:
    // each box's text goes to the error log (and with it to standard error).
    if (batch) {
        SMessageBox::setUnattended(true);
        SMessageBox::setUnattendedSink([](const QString &, const QString &text) {
            // Looked up for each box, since boxes can appear before a visualizer exists; those go
            // to standard error alone.
            SVisualizerApp *visualizer = SVisualizerApp::existingInstance();
            if (visualizer && visualizer->gui()) {
                visualizer->gui()->writeToErrorLog(text);
                return;
            }
            std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
            std::fflush(stderr);
        });
    }

    if (!locateInstallation(QCoreApplication::applicationDirPath())) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                        QStringLiteral("<html><body>The Kelio installation directory could not be located.  "
                                       "Please set the <tt>KELIO_HOME</tt> environment variable to the correct "
                                       "directory and try again.</body></html>"),
                        QMessageBox::Ok);
        // In a batch run this goes to the sink installed above instead of waiting for a person,
        // and the process ends with status 1.
        SMessageBox::run(box);
        return 1;
    }

    const QDir plugins(QCoreApplication::applicationDirPath() + QLatin1String("/plugins"));
    const QFileInfoList entries = plugins.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                        QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (!entry.fileName().startsWith(u'.'))
            QCoreApplication::addLibraryPath(entry.absoluteFilePath());
    }

    // Must come before the switch reader, which edits argv; GLUT is to see the list as
    // QApplication left it.
    recordGlutArguments(argc, argv);
    parseCommandLineSwitches(&argc, argv);

    QFont font = QFontDatabase::font(QStringLiteral("Tahoma"), QString(), QApplication::font().pointSize());
    QApplication::setFont(font);

    BUFUIFramework *framework = BUFUIFramework::instance();
    const QString pictures = kelioHome() + QLatin1String("/gui/icons/3DGUI/");
    framework->setSplashPixmap(QPixmap(pictures + QLatin1String("startupscreen.png")));
    framework->setIconPixmap(QPixmap(pictures + QLatin1String("logo.png")));
    framework->init();

    auto *manager = new BorvaleManagerApp;
    manager->registerApp();

    // The flags are handed over before startup is called, so the modes are already set when the
    // views open.
    const KelioSwitches &flags = kelioSwitches();
    if (flags.trd)
        manager->setTRDMode(true);
    if (flags.demo)
        SVisualizerApp::instance()->gui()->setDemoMode(true);
    if (flags.batch)
        SVisualizerApp::instance()->gui()->setBatchMode(true);

    framework->startup();
    manager->slotOpenCodeView();
    manager->slotOpen3DVisualizer();
    // "-trd" and "-demo" placed before any "-batch" are gone from the list by now.
    manager->slotProcessCommandLineArguments(argc, argv);

    if (flags.batch) {
        // The batch run never enters the event loop; a visualizer that did
        // not come up is a failed start.
        int status = 1;
        if (SVisualizerApp *visualizer = SVisualizerApp::existingInstance())
            status = visualizer->runBatchScenario();
        BUFUIFramework::shutdown();
        return status;
    }
    const int status = QApplication::exec();
    // As in the batch branch, the framework is shut down while the local QApplication still
    // exists; returning destroys it.
    BUFUIFramework::shutdown();
    return status;
}

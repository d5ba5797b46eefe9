#pragma once

#include <QString>

// The process-wide flags set by the switch reader and applied by start-up.
struct KelioSwitches
{
    bool trd = false;
    bool demo = false;
    bool batch = false;
};

KelioSwitches &kelioSwitches();

// Reads and removes "-trd" and "-demo" (any letter case) from the argument
// list; "-batch" stops the walk and stays. Returns the switches recognised.
int parseCommandLineSwitches(int *argc, char **argv);

// The installation folder named by KELIO_HOME; a null text when unset.
QString kelioHome();

// Whether a folder is a Kelio installation: it holds "kelio.installation"
// whose first line is exactly the marker line.
bool isInstallationFolder(const QString &path);

// Walks up from the folder to the root and returns the first installation
// folder met, canonical and with "/" separators; empty when none.
QString findInstallationUpwards(const QString &startFolder);

// Points KELIO_HOME at the installation: the walk up from the program folder
// wins over an inherited value, which is kept only when it is itself an
// installation. False when neither yields one.
bool locateInstallation(const QString &programFolder);

// Initialises GLUT once, with the arguments start-up recorded, on first use
// by a drawing that needs its shapes. Loading the GL driver is the most
// expensive step of start-up, so it waits until a view needs it; it is skipped
// without a working X display, where freeglut would end the process.
void ensureGlutInitialized();

// The whole start-up sequence; returns the process exit status.
int runKelio(int argc, char **argv);

// The current folder when runKelio began, before any argument moved it.
QString kelioStartFolder();

// Whether a batch run must use Qt's offscreen platform: no X or Wayland
// display is named and no platform was chosen explicitly.
bool batchNeedsOffscreenPlatform();

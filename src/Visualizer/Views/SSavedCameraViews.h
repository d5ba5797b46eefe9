#pragma once

#include "Visualizer/Elements/SVector3.h"

#include <QByteArray>
#include <QList>
#include <QString>

class SCamera;

// One remembered camera placement: eye, look-at point and up vector.
struct SSavedCameraView
{
    SVector3 eye;
    SVector3 lookAt;
    SVector3 up;
};

// The saved camera views file, shared by every scenario and view. Written
// only in the per-user folder; read from there, or from the installation's
// copy while the user has none.
namespace SSavedCameraViews {

// The program's own writing never leaves more than this many records.
inline constexpr int kMaxViews = 9;

QString fileName();
// "~/.kelioUserDir/kelio_5_1/CameraPosition.txt", taken afresh each time.
QString userFilePath();
// "$KELIO_HOME/gui/settings/CameraPosition.txt"; empty without KELIO_HOME.
QString installationFilePath();
// The file a reader opens: the user's copy when it exists, else the
// installation's (which may not exist either).
QString readFilePath();

// Records in file order: groups of nine numbers separated by any white
// space (blanks, tabs, line ends with or without CR). Reading stops at the
// first token that is not a finite number; a trailing incomplete group is
// not a record.
QList<SSavedCameraView> parseRecords(const QByteArray &text);
// One record as the append writes it: nine numbers with six decimals, one
// blank between them, a blank before the line end.
QByteArray formatRecord(const SSavedCameraView &view, bool trailingBlank);

// The record a key or menu entry n (from 1) chooses among `count` records:
// they are read cyclically, so n = 7 with two records is record 1. -1 when
// there is nothing to choose.
int recordIndexFor(int n, int count);

// Appends the view. Result: the number of records before it (0 to 8); 8
// when the oldest was dropped to keep nine; -1 when the file could not be
// opened (reported in the error log); 0 when the rewrite failed, the file
// then left as it was.
int append(const SSavedCameraView &view);
// Reads record n as above; false (nothing read) when the file is missing
// or holds no complete record.
bool load(int n, SSavedCameraView &view);
// Removes the user's file. While the installation holds a copy, an empty
// user file is left in its place so that the deleted views stay deleted.
void removeAll();

} // namespace SSavedCameraViews

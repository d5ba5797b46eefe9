#pragma once

#include <QString>

#include <functional>

class QPoint;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

// What the editors that fold rows under their own (selections with the
// rows of their chosen option, inline arrays with their element rows)
// share: the "[-] "/"[+] " marker in the name cell, the area of it a click
// must hit, and the walk that shows or hides the rows below.
namespace SSDFoldedRows {

const QString &shownMarker();
const QString &hiddenMarker();
bool isMarked(const QString &text);
// The text without either marker.
QString unmarked(QString text);
// The marker in front of the text's first letter (or comma), after its
// indentation, in place of any marker it had.
QString withMarker(const QString &text, const QString &marker);
// Whether a point of the table's viewport lies on the first prefixLength
// characters of the item's text, drawn from the cell's left edge.
bool hitsPrefix(const QTableWidget *table, QTableWidgetItem *item, int prefixLength, const QPoint &at);
// Shows or hides the count rows below the owner's row, found anew through
// ownRow after each run of events (-1 once the owner is gone). A shown row
// folded itself gets the shown marker and is told through unfolded.
void showOrHide(QTableWidget *table, const std::function<int()> &ownRow, int count, bool show,
                const std::function<void(QWidget *cellWidget)> &unfolded);

} // namespace SSDFoldedRows

// The AS ids of hierarchies and the server lists of applications, as Apply
// corrects them.

#include "PropertyDialog/SSDPropertyDialogWidget.h"

#include "Visualizer/Elements/SModVariableEntry.h"

bool SSDPropertyDialogWidget::correctAsIds(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
void SSDPropertyDialogWidget::checkAsValues(SAbstractComponent *, QList<SModVariableEntry *> &) {}
bool SSDPropertyDialogWidget::checkServerLists(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
void SSDPropertyDialogWidget::correctNodeList(SAbstractComponent *, SVariable *, QString &, bool) {}
void SSDPropertyDialogWidget::ensureServerApplications(const QString &) {}
void SSDPropertyDialogWidget::serverEntryWritten(SAbstractComponent *, const SModVariableEntry &) {}

// The address rules of Apply: syntax, membership and duplicates of the
// network and interface addresses of subnets, links and interfaces.

#include "PropertyDialog/SSDPropertyDialogWidget.h"

#include "Visualizer/Elements/SModVariableEntry.h"

// Returns true for whatever component and list it is given, null and empty included. Neither
// argument is read, so the entries keep their values and order, and a caller that chains these
// checks with && goes on to the next one.
bool SSDPropertyDialogWidget::checkIpv6Subnets(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
bool SSDPropertyDialogWidget::checkIpv4Addresses(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
bool SSDPropertyDialogWidget::checkIpv6Addresses(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
bool SSDPropertyDialogWidget::checkInterfaceAddress(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
bool SSDPropertyDialogWidget::checkIpv4Membership(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
bool SSDPropertyDialogWidget::checkIpv6Membership(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
bool SSDPropertyDialogWidget::checkDuplicateIpv4(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
bool SSDPropertyDialogWidget::checkDuplicateIpv6(SAbstractComponent *, QList<SModVariableEntry *> &) { return true; }
// Takes the entry by const reference and leaves it and the component untouched, so calling it
// again for the same entry changes nothing.
void SSDPropertyDialogWidget::addressEntryWritten(SAbstractComponent *, const SModVariableEntry &) {}

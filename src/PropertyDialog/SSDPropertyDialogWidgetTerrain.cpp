// The terrain checks of the scenario level's Apply: changed terrain files
// must load, and the canvas box must hold the terrain.

#include "PropertyDialog/SSDPropertyDialogWidget.h"

#include "Visualizer/Elements/SModVariableEntry.h"

void SSDPropertyDialogWidget::checkTerrainOnApply(SAbstractComponent *, QList<SModVariableEntry *> &) {}
bool SSDPropertyDialogWidget::checkCartesianFiles(SAbstractComponent *, QList<SModVariableEntry *> &, int) { return true; }
bool SSDPropertyDialogWidget::checkDtedFiles(SAbstractComponent *, QList<SModVariableEntry *> &, int) { return false; }
bool SSDPropertyDialogWidget::checkDemFiles(SAbstractComponent *, QList<SModVariableEntry *> &, int) { return false; }
bool SSDPropertyDialogWidget::fitCanvasToTerrain(SAbstractComponent *, QList<SModVariableEntry *> &, int, double, double,
                                                 double, double)
{
    return true;
}

#pragma once

#include "ui_CGraphPropertiesDialog.h"

#include <QDialog>

// The "Graph Properties" form: its widgets, texts and connections. The
// slots are empty here; CGraphPropertiesDialogSlots gives them their work.
class CGraphPropertiesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CGraphPropertiesDialog(QWidget *parent = nullptr);
    ~CGraphPropertiesDialog() override;

public slots:
    virtual void SlotOk() {}
    virtual void SlotCancel() {}
    virtual void Slot2DGraphShowLegends() {}
    virtual void Slot2DGraphLegendColor() {}
    virtual void Slot2DGraphLegendPixmap() {}
    virtual void Slot2DGraphClearLegendPixmap() {}
    virtual void Slot2DGraphGridShadeMode(int) {}
    virtual void Slot2DGraphGridColor1() {}
    virtual void Slot2DGraphGridColor2() {}
    virtual void SlotStartup() {}
    virtual void SlotFinish() {}
    virtual void SlotBarGraphEnableBarShades() {}
    virtual void Slot2DNext() {}
    virtual void Slot2DPrev() {}
    virtual void SlotSelectBarGraphShadeMode() {}
    virtual void Slot2DGraphGridCount(int) {}
    virtual void Slot2DToolTips() {}

protected slots:
    // Sets every text of the form.
    virtual void languageChange();

protected:
    // Index of the "Bar Graph" page among the settings tabs.
    static constexpr int BarGraphTab = 3;

    Ui::CGraphPropertiesDialog ui;
};

#pragma once

#include "ui_SRangeEditorDialog.h"

#include <QDialog>

class S3DVisualizerScenario;

// Edits a list of node ids, interface addresses and host names as free
// text. The list is shown compact (runs of ids written with "thru") and
// handed back checked against the open scenario, in expanded form.
class SRangeEditorDialog : public QDialog, public Ui_SRangeEditorDialog
{
    Q_OBJECT

public:
    explicit SRangeEditorDialog(QWidget *parent = nullptr);
    ~SRangeEditorDialog() override;

    void setLabelText(const QString &text);
    // Fills the text box with the compact form of a list.
    void normalizeRangeList(const QString &text);
    // The compact form: ids and addresses in text order, runs of ids that
    // follow each other in that order as "a thru b" (two ids as "a, b"),
    // host names last after ", ". Reads back to the same entries.
    static QString compactRangeList(const QString &text);
    // A given text (trimmed) checked with removals written to the error
    // log; for an empty one the text box, removals shown in a box.
    QString validatedList(const QString &text) const;
    // The scenario lists are checked against; the current one when none.
    void setScenario(S3DVisualizerScenario *scenario) { m_scenario = scenario; }

public slots:
    // Joined by name; the button box's accept and reject do the work.
    void on_buttonBox_accepted() {}
    void on_buttonBox_rejected() {}

private:
    S3DVisualizerScenario *m_scenario = nullptr;
};

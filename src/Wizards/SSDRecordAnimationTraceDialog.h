#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class RecordAnimationTrace;
}
class QRadioButton;

// Starts a live run of the current scenario while its animation records go
// to an ".ani" file, interactively or playing through on its own.
class SSDRecordAnimationTraceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SSDRecordAnimationTraceDialog(QWidget *parent = nullptr);
    ~SSDRecordAnimationTraceDialog() override;

    QRadioButton *interactiveRadioButton() const;
    QRadioButton *nonInteractiveRadioButton() const;
    // The file the chooser starts at: ".config" becomes ".ani".
    static QString suggestedFile(const QString &scenarioPath);

public slots:
    void slotOkClicked();
    void slotCancelClicked();

private:
    std::unique_ptr<Ui::RecordAnimationTrace> m_ui;
};

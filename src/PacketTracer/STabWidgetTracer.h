#pragma once

#include <QTabWidget>

// The packet tracer's workspace: one tab per open trace file.
class STabWidgetTracer : public QTabWidget
{
    Q_OBJECT
public:
    explicit STabWidgetTracer(QWidget *parent = nullptr);
    ~STabWidgetTracer() override;

    // Process-wide: the table building of a cancelled load stops at this.
    static bool abortFileLoad;
};

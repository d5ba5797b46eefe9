#pragma once

#include "Framework/BUFApplication.h"

class SAnalyzerApp : public BUFApplication
{
    Q_OBJECT
public:
    // The single mode object, created on first use.
    static SAnalyzerApp *instance();
    // The mode object if it exists, without creating it.
    static SAnalyzerApp *existingInstance();
    ~SAnalyzerApp() override;

    QString appResourceDirectory() const override;
    QString fetchXMLFile() const override;
    bool init() override;
    bool close() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;

private:
    SAnalyzerApp();
};

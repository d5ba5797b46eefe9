#pragma once

// A mode to stand first in the framework, as the manager does in the
// program, for tests and benchmarks that start one other mode alone.

#include "Framework/BUFApplication.h"

namespace KelioTest {

class MainModeStandIn : public BUFApplication
{
public:
    MainModeStandIn()
        : BUFApplication(true)
    {
    }
    QString loadGuiDescription() override { return QStringLiteral("<gui name=\"Main\" version=\"5.1\"/>"); }
    QString appResourceDirectory() const override { return QStringLiteral("/gui/icons/ManagerApplication"); }
    bool init() override { return true; }
    bool close() override { return true; }
    bool activate() override { return true; }
    bool deactivate() override { return true; }
    QWidget *fetchWidget(const QString &, QWidget *) override { return nullptr; }
    void updateDynamicMenu(const QString &, QMenu *) override {}
    void processDynamicMenuChoice(const QString &, int, const QString &) override {}
    QString errMsg() const override { return {}; }
};

} // namespace KelioTest

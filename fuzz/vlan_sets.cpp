// VLAN sets, port lists and renumbering texts. The input is three lines: a
// set text, the port identifiers of a switch (one byte each) and the text
// typed over the shown VLAN's id in the VLAN Editor. A set read with the
// switch as owner is canonical ("{" parts joined by "," "}", each part a
// port of the switch) and reads back to itself; without an owner it still
// reads back to itself. A typed id outside 1 to 4094, or one another VLAN
// has, gets its message and leaves the VLAN under its old id.
#include "Manager/SMessageBox.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Elements/SLink3D.h"
#include "Visualizer/Elements/SSwitch3D.h"
#include "Visualizer/Elements/SSwitchPort.h"
#include "Visualizer/Elements/SVLanInfo.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SHierarchy.h"
#include "Wizards/SVLanWizard.h"

#include <QApplication>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct VlanSetsFixture
{
    S3DVisualizerScenario *scenario = nullptr;
    SSwitch3D *sw = nullptr;
    // One dialog for the run: loading a switch resets it.
    SVLanWizard *wizard = nullptr;
    QStringList boxes;
};

VlanSetsFixture *vlanSetsFixture()
{
    static int argc = 1;
    static char name[] = "fuzz_vlan_sets";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir *home = [] {
        auto *dir = new QTemporaryDir;
        qputenv("HOME", dir->path().toUtf8());
        qputenv("KELIO_HOME", dir->path().toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return dir;
    }();
    static QApplication *app = new QApplication(argc, argv);
    Q_UNUSED(home)
    Q_UNUSED(app)
    static VlanSetsFixture *fixture = [] {
        auto *made = new VlanSetsFixture;
        made->scenario = new S3DVisualizerScenario;
        SVisualizerApp::instance()->addScenario(made->scenario);
        made->sw = new SSwitch3D(1, made->scenario->rootHierarchy());
        made->scenario->addSwitch(made->sw);
        made->wizard = new SVLanWizard;
        made->wizard->bindSwitch(made->sw);
        SMessageBox::setResponder([made](QMessageBox &box) {
            made->boxes.append(box.text());
            return int(QMessageBox::Ok);
        });
        return made;
    }();
    return fixture;
}

bool isCanonical(const QString &set, const QSet<int> &ports)
{
    if (!set.startsWith(QLatin1Char('{')) || !set.endsWith(QLatin1Char('}')) || set.size() < 2)
        return false;
    const QString inner = set.mid(1, set.size() - 2);
    if (inner.isEmpty())
        return true;
    for (const QString &part : inner.split(QLatin1Char(','))) {
        bool ok = false;
        const uint value = part.trimmed().toUInt(&ok, 10);
        if (!ok || value > uint(INT32_MAX) || !ports.contains(int(value)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VlanSetsFixture *f = vlanSetsFixture();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> lines = input.split('\n');
    const QString set = QString::fromUtf8(lines.value(0));
    const QByteArray portBytes = lines.value(1).left(32);
    const QString typed = QString::fromUtf8(lines.value(2));

    for (SSwitchPort *port : f->sw->ports())
        f->sw->removePort(port);
    QSet<int> ports;
    for (char byte : portBytes) {
        const int identifier = 1 + (uchar(byte) % 64);
        if (ports.contains(identifier))
            continue;
        auto *port = new SSwitchPort;
        f->sw->addPort(port);
        port->setPortIdentifier(identifier);
        ports.insert(identifier);
    }

    SVLanInfo owned;
    owned.setOwner(f->sw);
    owned.setMemberSet(set);
    const QString canonical = owned.memberSet();
    if (!isCanonical(canonical, ports) || owned.memberSet() != canonical || owned.normalizeSet(canonical) != canonical)
        std::abort();
    SVLanInfo free;
    free.setMemberSet(set);
    const QString kept = free.memberSet();
    if (!kept.startsWith(QLatin1Char('{')) || !kept.endsWith(QLatin1Char('}')) || free.normalizeSet(kept) != kept)
        std::abort();

    // VLAN 7 holds the set, VLAN 9 is the one a repeat collides with.
    SSwitch3D::VlanTable table;
    auto record = std::make_shared<SVLanInfo>();
    record->setMemberSet(set);
    table.insert(7, record);
    table.insert(9, std::make_shared<SVLanInfo>());
    f->sw->setVlanInfo(table);
    {
        SVLanWizard &wizard = *f->wizard;
        wizard.loadSwitch();
        f->boxes.clear();
        wizard.listWidget->item(0)->setText(typed);
        bool ok = false;
        const int id = typed.trimmed().toInt(&ok, 10);
        const bool inRange = ok && id >= 1 && id <= 4094;
        const QList<int> ids = wizard.workingVlans().keys();
        const QString listedFirst = wizard.listWidget->item(0)->text();
        if (!inRange) {
            if (f->boxes != QStringList{QStringLiteral("Incorrect VLan ID! VLAN Id should be in the range of 1 - 4094")}
                || ids != QList<int>{7, 9} || listedFirst != QLatin1String("7"))
                std::abort();
        } else if (id == 9) {
            if (f->boxes != QStringList{QStringLiteral("VLAN Id should not be repeated")} || ids != QList<int>{7, 9}
                || listedFirst != QLatin1String("7"))
                std::abort();
        } else {
            if (!f->boxes.isEmpty() || !ids.contains(id) || !ids.contains(9) || ids.size() != 2
                || listedFirst != QString::number(id) || wizard.shownId() != id)
                std::abort();
        }
        // The shown VLAN's sets are canonical for the switch as well.
        for (SVLanInfo info : wizard.workingVlans())
            if (!isCanonical(info.memberSet(), ports) || !isCanonical(info.untaggedMemberSet(), ports))
                std::abort();
    }
    return 0;
}

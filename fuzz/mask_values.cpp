// Channel list texts: any value, with a scenario of a few named channels or
// a huge channel count, normalises without hanging and normalising again
// gives the same list.
#include "Visualizer/Scenario/SConfigGlobal.h"
#include "Wizards/SPhyChannelMaskWizard.h"

#include <QApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = (qputenv("QT_QPA_PLATFORM", "offscreen"), new QApplication(argc, argv));
    Q_UNUSED(app);
    if (size < 1)
        return 0;
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    SConfigGlobal global;
    global.addVariable(QStringLiteral("DUMMY-NUM-PROPAGATION-CHANNEL-FREQUENCY"),
                       (data[0] & 1) ? QStringLiteral("1000000000") : QString::number(data[0] >> 3), 0);
    for (int i = 0; i < (data[0] >> 5); ++i)
        global.addVariable(QStringLiteral("PROPAGATION-CHANNEL-NAME"), QStringLiteral("c%1").arg(i * 3), i * 2);
    SPhyChannelMaskWizard wizard;
    const QString once = wizard.getMaskValue(QStringLiteral("PHY-LISTENABLE-CHANNELS"), &global, value);
    const QString twice = wizard.getMaskValue(QStringLiteral("PHY-LISTENABLE-CHANNELS"), &global, once);
    if (once != twice || once.isEmpty())
        abort();
    wizard.channelIndicesFromNames(value);
    return 0;
}

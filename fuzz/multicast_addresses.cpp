// Multicast group address texts: validity, kind, padding and expansion of
// any text, and proposals next to any listed groups, never crash or hang;
// a proposal is valid and listed nowhere.
#include "Visualizer/App/S3DGui.h"
#include "Visualizer/App/SVisualizerApp.h"
#include "Wizards/SMulticast.h"

#include <QApplication>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *app = (qputenv("QT_QPA_PLATFORM", "offscreen"), new QApplication(argc, argv));
    Q_UNUSED(app);
    SVisualizerApp::instance()->gui()->setBatchMode(true);
    const QStringList texts = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                                  .split(QLatin1Char('\n'));
    for (const QString &text : texts) {
        SMulticast::groupAddressKind(text);
        QString padded = text;
        SMulticast::padIpv4Address(padded);
        QString expanded = text;
        SMulticast::expandIPv6Address(expanded);
    }
    SMulticast editor;
    editor.setGroupAddresses(texts);
    QString v4 = texts.first();
    if (editor.nextIpv4GroupAddress(v4) && (SMulticast::groupAddressKind(v4) != 1 || texts.contains(v4)))
        abort();
    QString v6 = texts.size() > 1 ? texts.at(1) : QString();
    if (editor.nextIpv6GroupAddress(v6) && SMulticast::groupAddressKind(v6) != 2)
        abort();
    return 0;
}

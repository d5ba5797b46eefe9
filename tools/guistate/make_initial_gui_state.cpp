// Writes the visualizer's shipped main window layout (":/initialguistate.vrk"):
// a main window holding the toolbars the visualizer's GUI description names,
// placed as the mode places them, saved with QMainWindow::saveState (version
// 0) and wrapped in one QByteArray with a fixed QDataStream version, the one
// the visualizer reads it with.
//
// Usage: make_initial_gui_state <Visualizer.xml> <output.vrk>
// Run it with QT_QPA_PLATFORM=offscreen where there is no display.

#include <QApplication>
#include <QDataStream>
#include <QDomDocument>
#include <QFile>
#include <QMainWindow>
#include <QSaveFile>
#include <QTextStream>
#include <QToolBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: make_initial_gui_state <Visualizer.xml> <output.vrk>\n";
        return 2;
    }
    QFile description(QString::fromLocal8Bit(argv[1]));
    QDomDocument doc;
    if (!description.open(QIODevice::ReadOnly) || !doc.setContent(&description)) {
        err << "cannot read " << description.fileName() << "\n";
        return 1;
    }
    QMainWindow window;
    const QDomNodeList toolBars = doc.documentElement().elementsByTagName(QStringLiteral("toolbar"));
    for (int i = 0; i < toolBars.size(); ++i) {
        const QDomElement e = toolBars.at(i).toElement();
        auto *toolBar = new QToolBar(e.attribute(QStringLiteral("title")), &window);
        toolBar->setObjectName(e.attribute(QStringLiteral("name")));
        window.addToolBar(Qt::TopToolBarArea, toolBar);
        if (e.attribute(QStringLiteral("rowBreak")) == QLatin1String("true"))
            window.addToolBarBreak(Qt::TopToolBarArea);
    }
    // A window never shown saves its toolbars as hidden.
    window.show();
    QApplication::processEvents();
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) {
        err << "cannot write " << out.fileName() << "\n";
        return 1;
    }
    QDataStream stream(&out);
    // The reader expects exactly this version (SVisualizerApp::kGuiStateStreamVersion).
    stream.setVersion(QDataStream::Qt_6_0);
    stream << window.saveState(0);
    return out.commit() ? 0 : 1;
}

// Writes the start page's logo stream: every frame named on the command line,
// in order, as one QImage record of the fixed stream version.
//   logogen <output.iga> <frame.png>...

#include "Manager/LogoStream.h"

#include <QFile>
#include <QImage>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: logogen <output.iga> <frame.png>...\n");
        return 2;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "logogen: cannot write %s\n", argv[1]);
        return 1;
    }
    QDataStream stream(&out);
    stream.setVersion(kLogoStreamVersion);
    for (int i = 2; i < argc; ++i) {
        const QImage frame(QString::fromLocal8Bit(argv[i]));
        if (frame.isNull()) {
            std::fprintf(stderr, "logogen: cannot read %s\n", argv[i]);
            out.cancelWriting();
            return 1;
        }
        stream << frame;
    }
    return out.commit() ? 0 : 1;
}

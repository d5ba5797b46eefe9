#include "support/TestSupport.h"

#include "Manager/SMessageBox.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace KelioTest {

BoxRecorder::BoxRecorder(int fallback)
    : m_fallback(fallback)
{
    SMessageBox::setResponder([this](QMessageBox &box) {
        ShownBox shown;
        shown.icon = box.icon();
        shown.title = box.windowTitle();
        shown.text = box.text();
        for (QAbstractButton *b : box.buttons())
            shown.buttons.append(box.standardButton(b));
        if (QAbstractButton *def = box.defaultButton())
            shown.defaultButton = box.standardButton(def);
        shown.flags = box.windowFlags();
        m_boxes.append(shown);
        return m_answers.isEmpty() ? m_fallback : m_answers.takeFirst();
    });
}

BoxRecorder::~BoxRecorder()
{
    SMessageBox::setResponder({});
}

QString stageDir()
{
    return QString::fromUtf8(KELIO_STAGE_DIR);
}

QString stagedProgram()
{
    return stageDir() + QLatin1String("/bin/kelio-gui");
}

TemporaryHome::TemporaryHome()
    : m_oldHome(qgetenv("HOME"))
{
    qputenv("HOME", QFile::encodeName(m_dir.path()));
}

TemporaryHome::~TemporaryHome()
{
    qputenv("HOME", m_oldHome);
}

} // namespace KelioTest

/*
 * Builds the dialog in the constructor as a vertical stack: a coloured banner with two pictures
 * and a title, the description above a two-column list, and a centred button that closes it.
 * languageChange fills in the translated texts; the constructor calls it once the widgets exist,
 * and changeEvent calls it again when the language changes. The list's rows come from outside
 * through addApplication and keep the text they were given, whatever the language.
 */
#include "BUFAboutBox.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The picture is stretched to the label's size without keeping its proportions, so the caller has
// to set a size that suits it. The parent owns the label.
QLabel *pictureLabel(QWidget *parent, const char *name, const QString &resource)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(QPixmap(resource));
    label->setScaledContents(true);
    return label;
}

} // namespace

BUFAboutBox::BUFAboutBox(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setObjectName(QStringLiteral("BUFAboutBox"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("BUFAboutBoxLayout"));
    outer->setContentsMargins(11, 11, 11, 11);
    outer->setSpacing(6);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Sunken);
    // Without this the frame would not paint the Window colour set below.
    frame->setAutoFillBackground(true);
    QPalette framePalette = frame->palette();
    framePalette.setColor(QPalette::Window, QColor(153, 204, 255));
    frame->setPalette(framePalette);
    // Equal limits fix the height and leave the width free. The 53-pixel pictures and the two
    // 11-pixel margins take 75 of the 77 pixels, which leaves 2 for the border.
    frame->setMinimumSize(0, 77);
    frame->setMaximumSize(32767, 77);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setObjectName(QStringLiteral("frameImageLayout"));
    frameLayout->setContentsMargins(11, 11, 11, 11);
    frameLayout->setSpacing(6);
    QLabel *makerLogo = pictureLabel(frame, "imgVRKLogo", QStringLiteral(":/framework/makerlogo.png"));
    makerLogo->setFixedSize(53, 53);
    frameLayout->addWidget(makerLogo);
    m_appName = new QLabel(frame);
    m_appName->setObjectName(QStringLiteral("lblAppName"));
    m_appName->setAlignment(Qt::AlignCenter);
    m_appName->setWordWrap(true);
    frameLayout->addWidget(m_appName, 1);
    auto *logoColumn = new QVBoxLayout;
    logoColumn->setObjectName(QStringLiteral("layoutBorvaleLogo"));
    logoColumn->setContentsMargins(0, 0, 0, 0);
    logoColumn->setSpacing(6);
    QLabel *productLogo = pictureLabel(frame, "imgBorvaleLogo", QStringLiteral(":/framework/productlogo.png"));
    productLogo->setMaximumSize(164, 147);
    productLogo->setFixedSize(59, 53);
    logoColumn->addWidget(productLogo);
    frameLayout->addLayout(logoColumn);
    outer->addWidget(frame);

    auto *layout5 = new QVBoxLayout;
    layout5->setObjectName(QStringLiteral("layout5"));
    layout5->setContentsMargins(0, 0, 0, 0);
    layout5->setSpacing(6);
    auto *layout4 = new QVBoxLayout;
    layout4->setObjectName(QStringLiteral("layout4"));
    layout4->setContentsMargins(0, 0, 0, 0);
    layout4->setSpacing(6);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("lblVRKInfo"));
    m_info->setTextFormat(Qt::RichText);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    layout4->addWidget(m_info);
    auto *layout2 = new QVBoxLayout;
    layout2->setObjectName(QStringLiteral("layout2"));
    layout2->setContentsMargins(0, 0, 0, 0);
    layout2->setSpacing(6);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstAppList"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({tr("Application Name"), tr("Version")});
    m_list->setMaximumSize(32767, 140);
    m_list->setAllColumnsShowFocus(true);
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    // The names decide the width; the versions take what is left.
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    layout2->addWidget(m_list);
    layout4->addLayout(layout2);
    layout5->addLayout(layout4);
    outer->addLayout(layout5);

    auto *layout3 = new QHBoxLayout;
    layout3->setObjectName(QStringLiteral("layout3"));
    layout3->setContentsMargins(0, 0, 0, 0);
    layout3->setSpacing(6);
    // Equal spacers on both sides of the button keep it in the middle when the dialog gets wider.
    layout3->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    layout3->addWidget(m_ok);
    layout3->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(layout3);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Has to come after the widgets are created, because it writes to them through the member
    // pointers, and before sizeHint is asked, because the texts affect that size.
    languageChange();
    setMinimumWidth(420);
    // The minimum set above still holds here: a hint 380 wide gives a dialog 420 wide.
    resize(sizeHint());
}

void BUFAboutBox::addApplication(const QString &name, const QString &version)
{
    // Constructing the item with the list as parent appends it and makes the list its owner. Names
    // are not compared, so a repeated call adds a second row.
    auto *row = new QTreeWidgetItem(m_list);
    row->setText(0, name);
    row->setText(1, version);
}

void BUFAboutBox::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChange();
    QDialog::changeEvent(event);
}

void BUFAboutBox::languageChange()
{
    setWindowTitle(tr("About"));
    m_appName->setText(tr("<h2>Borvale IDE (Beta)</h2>"));
    m_info->setText(tr("<p>Kelio network simulation and emulation environment.<br>"
                       "All rights reserved by the Kelio developers.</p>"
                       "<p>For licences and support, write to the address on the product page.</p>"));
    m_list->setHeaderLabels({tr("Component Name"), tr("Version")});
    m_ok->setText(tr("&Ok"));
    // Must follow setText, which replaces the button's shortcut with the one taken from the
    // ampersand in the text.
    m_ok->setShortcut(QKeySequence(tr("Alt+O")));
}

#include "Wizards/SWeatherWizard.h"

#include "Visualizer/App/SVisualizerApp.h"
#include "Visualizer/Scenario/S3DVisualizerScenario.h"
#include "Visualizer/Scenario/SWeather3D.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kWeatherWizardNotYet = QStringLiteral("Not available yet");

SWeatherWizard::Runner &weatherWizardRunner()
{
    static SWeatherWizard::Runner r;
    return r;
}

S3DVisualizerScenario *weatherWizardScenario()
{
    SVisualizerApp *app = SVisualizerApp::existingInstance();
    return app ? app->currentScenario() : nullptr;
}

// The shortest form with six significant digits, whatever the locale.
QString weatherWizardNumber(double value)
{
    return QString::number(value, 'g', 6);
}

} // namespace

SWeatherWizard::SWeatherWizard(QWidget *parent, const QString &patternLabel)
    : QDialog(parent)
    , m_patternLabel(patternLabel)
    , m_fileLineEdit(new QLineEdit(this))
    , m_list(new QListWidget(this))
    , m_heightLineEdit(new QLineEdit(this))
    , m_intensityLineEdit(new QLineEdit(this))
    , m_polarizationLineEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("weather"));
    setWindowTitle(QStringLiteral("Weather Properties"));
    resize(780, 389);
    const QString icon =
        qEnvironmentVariable("KELIO_HOME") + QStringLiteral("/gui/icons/3DGUI/blankLogoTransparent.png");
    if (QFile::exists(icon))
        setWindowIcon(QIcon(icon));

    auto *grid = new QGridLayout(this);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Weather Configuration File"), this));
    m_fileLineEdit->setObjectName(QStringLiteral("weatherFileLineEdit"));
    m_fileLineEdit->setEnabled(false);
    fileRow->addWidget(m_fileLineEdit);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("browseButton"));
    browse->setFixedWidth(30);
    browse->setEnabled(false);
    browse->setToolTip(kWeatherWizardNotYet);
    fileRow->addWidget(browse);
    grid->addLayout(fileRow, 0, 0, 1, 2);

    auto *listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("Weather Patterns"), this));
    m_list->setObjectName(QStringLiteral("weatherListWidget"));
    m_list->setMaximumWidth(161);
    listColumn->addWidget(m_list);
    grid->addLayout(listColumn, 1, 0);

    // The values are shown, not yet edited here.
    auto *properties = new QGridLayout;
    properties->addWidget(new QLabel(QStringLiteral(" Properties"), this), 0, 0, 1, 2);
    const QList<QPair<QString, QLineEdit *>> fields{{QStringLiteral("Height"), m_heightLineEdit},
                                                    {QStringLiteral("Intensity"), m_intensityLineEdit},
                                                    {QStringLiteral("Polarization"), m_polarizationLineEdit}};
    int row = 1;
    for (const auto &[label, edit] : fields) {
        properties->addWidget(new QLabel(label, this), row, 0);
        edit->setReadOnly(true);
        edit->setToolTip(kWeatherWizardNotYet);
        properties->addWidget(edit, row++, 1);
    }
    m_heightLineEdit->setObjectName(QStringLiteral("heightLineEdit"));
    m_intensityLineEdit->setObjectName(QStringLiteral("intensityLineEdit"));
    m_polarizationLineEdit->setObjectName(QStringLiteral("polarizationLineEdit"));
    properties->setRowStretch(row, 1);
    grid->addLayout(properties, 1, 1);

    auto *buttons = new QHBoxLayout;
    auto *errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("errorLabel"));
    buttons->addWidget(errorLabel);
    buttons->addStretch();
    auto *apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("applyButton"));
    apply->setEnabled(false);
    apply->setToolTip(kWeatherWizardNotYet);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(apply);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 2, 0, 1, 2);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemClicked, this, &SWeatherWizard::slotOnWeatherListItemClicked);

    loadFromScenario();
    if (!patternLabel.isEmpty()) {
        // The canvas passes a pattern's name, "Weather" and its number, while
        // the list counts rows: once a pattern has gone the two differ, and
        // the list text alone would show another pattern. The pattern of
        // that name wins; the list text is the fallback.
        int row = -1;
        for (int i = 0; i < m_patterns.size() && row < 0; ++i)
            if (m_patterns.at(i) && m_patterns.at(i)->name() == patternLabel)
                row = i;
        for (int i = 0; i < m_list->count() && row < 0; ++i)
            if (m_list->item(i)->text() == patternLabel)
                row = i;
        if (row >= 0) {
            m_list->setCurrentRow(row);
            slotOnWeatherListItemClicked(m_list->item(row));
        }
    }
    if (weatherWizardRunner())
        weatherWizardRunner()(this);
    else
        exec();
}

SWeatherWizard::~SWeatherWizard() = default;

void SWeatherWizard::setRunner(Runner runner)
{
    weatherWizardRunner() = std::move(runner);
}

SWeather3D *SWeatherWizard::currentPattern() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_patterns.size() ? m_patterns.at(row).data() : nullptr;
}

void SWeatherWizard::loadFromScenario()
{
    m_list->clear();
    m_patterns.clear();
    S3DVisualizerScenario *scenario = weatherWizardScenario();
    if (!scenario)
        return;
    QString path = scenario->fileName();
    if (path.contains(QLatin1String(".config"))) {
        path.remove(QStringLiteral(".config"));
        path += QStringLiteral(".weather");
    }
    m_fileLineEdit->setText(path);
    for (const QPointer<SWeather3D> &pattern : scenario->weatherPatterns()) {
        if (!pattern || pattern->id() < 0)
            continue;
        auto *item = new QListWidgetItem(QStringLiteral("Weather%1").arg(m_patterns.size()), m_list);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        m_patterns.append(pattern);
    }
}

void SWeatherWizard::slotOnWeatherListItemClicked(QListWidgetItem *item)
{
    const int row = item ? m_list->row(item) : -1;
    SWeather3D *pattern = row >= 0 && row < m_patterns.size() ? m_patterns.at(row).data() : nullptr;
    if (!pattern)
        return;
    m_heightLineEdit->setText(weatherWizardNumber(pattern->height()));
    m_intensityLineEdit->setText(weatherWizardNumber(pattern->intensity()));
    m_polarizationLineEdit->setText(pattern->polarization() == QLatin1String("HORIZONTAL")
                                        ? QStringLiteral("HORIZONTAL")
                                        : QStringLiteral("VERTICAL"));
}

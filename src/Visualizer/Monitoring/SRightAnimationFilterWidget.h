#pragma once

#include "Visualizer/Monitoring/SDynamicFilterIndex.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QToolBox;
class QVBoxLayout;
class S3DVisualizerScenario;

// The animation filter pane: run time and speed displays, then a tool box of
// filter pages. The event, layer and coverage buttons show the switches of
// the current scenario's GUI state; the simulator adds pages of its own
// filters during a live run. While it builds, the pane registers its time
// labels, speed slider, progress bar, command box and send button in the
// visualizer's GUI object.
class SRightAnimationFilterWidget : public QWidget
{
    Q_OBJECT
public:
    static const char *const kInitialSimulationTime;
    static const char *const kInitialRealTime;
    static constexpr int kProgressMaximum = 30;

    explicit SRightAnimationFilterWidget(QWidget *parent = nullptr);
    ~SRightAnimationFilterWidget() override;

    // Set the buttons from the current scenario's switches; the caller makes
    // sure there is a current scenario.
    void refreshEventButtons();
    // Run modes 0 and 2 (a recorded file loaded or playing) disable the layer
    // buttons and leave their check states alone.
    void refreshLayerButtons();
    void refreshCoverageButtons();
    // The "Human in the Loop" page, and with it the command box.
    void setHumanInLoopEnabled(bool enabled);
    static void updateButtonColours(QPushButton *button);

    // ---- simulator-defined filters ----
    // A definition "page|button|item": adds what does not exist yet; what
    // exists keeps its state, tool tip and enabled state.
    void addDynamicFilter(const QString &text, const QString &toolTip, bool state);
    // Removes the simulator's own pages at the start of a live run and
    // remembers their states for the run that defines them again.
    void removeDynamicFilters();
    // Whether objects carrying this filter reference may be drawn.
    bool isFilterEnabled(const QString &reference) const;
    // One submenu per simulator page, placed before the menu's last entry;
    // the entries added last time are replaced.
    void fillDynamicFilterMenu(QMenu *menu);
    // Hands the filter switches to the scenario's record decoder, which
    // tests flow lines on the reader thread.
    void syncLinkState(S3DVisualizerScenario *scenario) const;

    QToolBox *filterToolBox() const { return toolBox; }

public slots:
    void slotAnimationCheckButtonClicked(bool checked);
    void slotLayerCheckButtonClicked(bool checked);
    void slotLayerCoverageCheckButtonClicked(bool checked);
    void slotTransferDataToSimulator();
    void slotButtonClicked(bool checked);
    void slotButtonToggled(bool checked);
    void slotTriggered(bool checked);
    void slotNodeToggled(bool checked);
    void slotDynamicMenuTriggered(bool checked);
    void slotSetRunTimeIndicatorColor(const QString &colour);
    void slotSetRunTimeIndicatorEnabled(bool shown);

private:
    QFrame *createButtonPage(const QString &title, const QString &toolTip, const QList<QPushButton *> &buttons);
    void connectFixedButtons(const QList<QPushButton *> &buttons, void (SRightAnimationFilterWidget::*slot)(bool),
                             bool connect);
    void trackFixedButton(QPushButton *button, const QString &pageTitle);

    QFrame *findFilterPage(const QString &title) const;
    static QPushButton *findButton(const QLayout *layout, const QString &text);
    static QAction *findItem(const QList<QAction *> &items, const QString &text);
    QFrame *createFilterPage(const QString &title, const QString &toolTip, bool state);
    void addDynamicFilterEntry(const QStringList &parts, QVBoxLayout *layout, bool state, const QString &toolTip);
    QPushButton *createDynamicButton(const QString &key, const QString &text, QVBoxLayout *layout, bool state,
                                     const QString &toolTip);
    void addDynamicMenuItem(const QString &key, const QString &text, const QString &toolTip, QMenu *menu,
                            QPushButton *button, bool state);
    void saveFilterStates(const QString &title, const QLayout *layout);
    void setDynamicButtonChecked(QPushButton *button, bool on);
    void setAllButtonsChecked(const QLayout *layout, bool on);
    static void setAllItemsChecked(QMenu *menu, bool on);
    QString filterKeyOfButton(const QPushButton *button) const;
    QString filterKeyOfItem(const QAction *item) const;
    void addPageEntriesToMenu(const QLayout *layout, QMenu *menu);
    static void removeDynamicFilterMenus(QMenu *menu);
    void sendFilterCommand(const QString &key, bool on) const;
    // Keeps the index, and every open scenario's decoder copy, in step.
    void noteFilterState(const QString &key, bool on);

    QList<QPushButton *> eventButtons;
    QList<QPushButton *> layerButtons;
    QList<QPushButton *> coverageButtons;
    QFrame *humanInLoopPage = nullptr;
    QToolBox *toolBox = nullptr;
    QMap<QString, bool> filterStates;
    QLabel *runTimeStatusLabel = nullptr;
    QLabel *runTimeIndicatorLabel = nullptr;

    SDynamicFilterIndex m_index;
};

#pragma once

#include <QWidget>

class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class STraceFileData;

// The file properties pane: what is known of the current trace file, read only.
class STraceFilePropertiesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit STraceFilePropertiesWidget(QWidget *parent = nullptr, const char *name = nullptr,
                                        Qt::WindowFlags flags = {});

    void setFileData(const STraceFileData &data);
    void clearFileData();
    // True while the groups are stacked (the pane is taller than wide).
    bool isStacked() const;

    QLineEdit *fileNameEdit;
    QLineEdit *filePathEdit;
    QLineEdit *fileSizeEdit;
    QLineEdit *recordCountEdit;
    QLineEdit *versionEdit;
    QLineEdit *scenarioEdit;
    QLineEdit *commentsEdit;
    QLineEdit *lastModifiedEdit;
    QTableWidget *protocolTable;
    QGroupBox *fileInformation;
    QGroupBox *metaData;
    QGroupBox *protocolMap;
    QBoxLayout *mainLayout;

public slots:
    void slotAbortFileLoad(bool abort);
    void languageChange();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildLayout(bool stacked);

    QLabel *m_labels[8];
    bool m_abortRequested = false;
};

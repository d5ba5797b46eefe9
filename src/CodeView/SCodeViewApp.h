#pragma once

#include "Framework/BUFApplication.h"

#include <QPointer>
#include <QStringList>
#include <QTabWidget>

class QPlainTextEdit;

class SCodeViewApp : public BUFApplication
{
    Q_OBJECT
public:
    // The single mode object, created on first use.
    static SCodeViewApp *instance();
    // The mode object if it exists, without creating it.
    static SCodeViewApp *existingInstance();
    ~SCodeViewApp() override;

    QString appResourceDirectory() const override;
    QString fetchXMLFile() const override;
    bool init() override;
    bool close() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;

    // The source editor of the workspace; null until the framework asks for it.
    QPlainTextEdit *textEditor() const;

    // Shows the file read-only in a tab of its own, made current, and puts
    // its path at the head of the recent files.
    void openFile(const QString &path);
    // The tabs openFile made, in order (none until a file is opened).
    QTabWidget *fileTabs() const { return m_fileTabs; }
    const QStringList &recentFiles() const { return m_recentFiles; }

    // Whether documents are coloured by the keyword model; off at start.
    static bool isSyntaxHighlightOn();
    static void setSyntaxHighlightOn(bool on);

public slots:
    // Builds the keyword database from the parameter catalogue once the
    // catalogue has loaded.
    void slotCreateSmartDB();

private:
    SCodeViewApp();

    QPointer<QPlainTextEdit> m_textEditor;
    QPointer<QTabWidget> m_fileTabs;
    QStringList m_recentFiles;
};

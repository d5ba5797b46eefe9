#pragma once

#include "Framework/BUFApplication.h"

#include "CodeView/SCVFileListView.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class QMenu;
class QPrinter;
class SCVFileListView;
class SCVSmartDB;
class SCustomTextEdit;
class SCustomizedTextEditorWithFind;

// The code viewer: text files opened in tabs, edited with keyword completion
// and highlighting, saved and printed.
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
    bool confirmClose() override;
    void closeCancelled() override;
    bool activate() override;
    bool deactivate() override;
    QWidget *fetchWidget(const QString &name, QWidget *parent) override;
    void updateDynamicMenu(const QString &menuName, QMenu *menu) override;
    void processDynamicMenuChoice(const QString &menuName, int id, const QString &text) override;
    QString errMsg() const override;
    // The framework reads this after closing the mode: false keeps the
    // program running.
    bool isClosed() const override { return m_closeAccepted; }
    bool isCloseAccepted() const { return m_closeAccepted; }

    SCVFileListView *fileList() const { return m_fileList; }
    SCustomizedTextEditorWithFind *editor() const { return m_editorWidget ? m_editor : nullptr; }
    SCVSmartDB *smartDB() const { return m_smartDB.get(); }
    QString defaultFolder() const { return m_defaultFolder; }

    void openFile(const QString &path);
    void openRecentFile(const QString &path);
    void addRecentFile(const QString &path);
    void removeRecentFile(const QString &path);
    // The recent list as the file holds it.
    static QStringList recentFiles();
    void fillRecentFilesMenu(QMenu *menu);
    void updateFileActions();
    void setFileActionsEnabled(bool on);
    static QStringList fileActionNames();

    // Whether documents are coloured by the keyword model; off at start.
    static bool isSyntaxHighlightOn();
    static void setSyntaxHighlightOn(bool on);

public slots:
    void slotOpenTextFile();
    void slotCloseFile();
    void slotCloseAllFiles();
    void slotSaveFile();
    void slotSaveFileAs();
    void slotPrint();
    void slotPageSetup();
    void slotExit();
    // Builds the keyword model from the parameter catalogue once the
    // catalogue has loaded.
    void slotCreateSmartDB();
    void slotSyntaxHighlight();

private:
    SCodeViewApp();
    void fillEditMenu(QMenu *menu);
    QPrinter *printer();

    QString m_defaultFolder;
    QPointer<SCVFileListView> m_fileList;
    QPointer<QWidget> m_editorWidget;
    SCustomizedTextEditorWithFind *m_editor = nullptr;
    bool m_closeAccepted = true;
    std::unique_ptr<SCVSmartDB> m_smartDB;
    SCustomTextEdit *m_spareTextEdit = nullptr;
    // Made by the text edit as its child: it goes when the edit goes.
    QPointer<QMenu> m_editMenuSource;
    // Page set-up and printing share one printer for the whole run.
    std::unique_ptr<QPrinter> m_printer;
};

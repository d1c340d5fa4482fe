#pragma once

#include "app/ButtonedEdit.h"
#include "app/LogView.h"
#include "update/ZonesUpdate.h"
#include "whois/Lookup.h"

#include <QMainWindow>
#include <QStatusBar>

#include <functional>
#include <optional>

class TDM;

// The main window: the log, the domain field, the menu.
class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormMain(QWidget *parent = nullptr);

    // Puts the pictures of the image module on the menu and the field's buttons.
    void BindPictures(const TDM &dm);

    TLogView *SynEditInfo;
    TButtonedEdit *ButtonedEditDomain;
    QStatusBar *StatusBar;

    QMenu *Whois1;
    QAction *New1;
    QAction *Saveas1;
    QAction *N1;
    QAction *Exit1;
    QMenu *Edit1;
    QAction *Zones1;
    QAction *Settings1;
    QMenu *Help1;
    QAction *Updatenow1;
    QAction *Website1;
    QAction *N2;
    QAction *Reportbug1;
    QAction *N3;
    QAction *About1;

    void New1Click();
    void Saveas1Click();
    void Exit1Click();
    void Website1Click();
    void Zonesandservers1Click();
    // The settings, about and bug-report dialogs.
    void Settings1Click();
    void About1Click();
    void Reportbug1Click();
    void ButtonedEditDomainKeyDown(int key, Qt::KeyboardModifiers shift);
    void ButtonedEditDomainRightButtonClick();
    void Updatenow1Click();

    // The zones update with the domain field and Zones1 disabled while it runs.
    void RunZonesUpdate(bool force);
    // The scheduled update check, at the first activation only.
    void FormActivate();
    bool FirstActivation = true;

    // Asks where to save the log; an empty name means the user cancelled. Tests put
    // an answer here instead of the dialog.
    static std::function<QString(QWidget *parent, const QString &proposedName)> AskSaveFileName;
    // Port 43, the usual wait and rdap.json in the program's folder; tests point
    // lookups at their own server.
    static TLookupOptions LookupOptions;
    // The build's update service and the real clock; tests use their own.
    static TUpdateOptions UpdateOptions;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    void CreateMenu();
    void ConnectDialogCommands();
    void CreateControls();

    void ApplyStoredSize();

    // Outer width and height from the stored geometry; applied again once the window
    // manager has framed the window, when the frame is known.
    std::optional<int> m_storedWidth;
    std::optional<int> m_storedHeight;
    bool m_frameKnown = false;
};

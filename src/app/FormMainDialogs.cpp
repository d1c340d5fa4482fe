// The main window's commands that open the settings, about and bug-report dialogs.
#include "app/ErrorReport.h"
#include "app/FormMain.h"
#include "core/Globals.h"
#include "dialogs/FormAbout.h"
#include "dialogs/FormBugReport.h"
#include "dialogs/FormSettings.h"

#include <QAction>

void TFormMain::ConnectDialogCommands()
{
    connect(Settings1, &QAction::triggered, this, [this] { Guarded([this] { Settings1Click(); }); });
    connect(About1, &QAction::triggered, this, [this] { Guarded([this] { About1Click(); }); });
    connect(Reportbug1, &QAction::triggered, this, [this] { Guarded([this] { Reportbug1Click(); }); });
}

// A stored value of the wrong kind ends the handler before the dialog opens; the
// general error report shows it.
void TFormMain::Settings1Click()
{
    if (!FormSettings)
        return;
    FormSettings->LoadSettings(*SettingsDocument);
    if (FormSettings->exec() != QDialog::Accepted)
        return;
    FormSettings->StoreSettings(*SettingsDocument);
    SaveDocument(SettingsDocument.get(), QStringLiteral("settings.xml"));
}

void TFormMain::About1Click()
{
    if (FormAbout)
        FormAbout->exec();
}

void TFormMain::Reportbug1Click()
{
    if (!FormBugReport)
        return;
    FormBugReport->LoadFields(*SettingsDocument);
    if (FormBugReport->exec() != QDialog::Accepted)
        return;
    FormBugReport->StoreFields(*SettingsDocument);
    SaveDocument(SettingsDocument.get(), QStringLiteral("settings.xml"));
}

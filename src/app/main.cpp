#include "app/DisplayCheck.h"
#include "app/ErrorReport.h"
#include "app/FormMain.h"
#include "core/Globals.h"
#include "core/ProgramFolders.h"
#include "app/ImageModule.h"
#include "app/TerminationSignals.h"
#include "dialogs/FormAbout.h"
#include "dialogs/FormBugReport.h"
#include "dialogs/FormSettings.h"
#include "dialogs/FormZones.h"
#include "store/DocumentPreload.h"
#include "store/UnloadedFile.h"
#include "store/XmlDocument.h"
#include "update/ZonesUpdate.h"
#include "whois/Lookup.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Data files are named by their bare names: work in the program's own folder (the
// user's configuration folder when installed), wherever the program was started
// from. A failure is not reported.
void EnterWorkFolder(const TProgramFolders &folders)
{
    std::error_code error;
    if (folders.Installed) {
        PrepareWorkFolder(folders);
        std::filesystem::current_path(QFile::encodeName(folders.Work).toStdString(), error);
        return;
    }
    // The folder's bytes as the system gives them: its name need not be valid UTF-8.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        std::filesystem::current_path(program.parent_path(), error);
}

} // namespace

int main(int argc, char *argv[])
{
    InstallTerminationSignals();
    const TProgramFolders folders = CurrentProgramFolders();
    EnterWorkFolder(folders);
    std::vector<std::string> platformArguments;
    const std::string noDisplay = CheckDisplay(platformArguments);
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "nameprobe: %s\n", noDisplay.c_str());
        return 1;
    }

    // Reached from the signal handler, which the application object owns: declared first.
    TFormMain *mainWindow = nullptr;
    bool ending = false;

    // The program reads no arguments of its own; Qt may get a platform to use.
    std::vector<char *> arguments(argv, argv + argc);
    for (std::string &argument : platformArguments)
        arguments.push_back(argument.data());
    int argumentCount = int(arguments.size());
    arguments.push_back(nullptr);
    TApplication app(argumentCount, arguments.data());
    QApplication::setApplicationName(QStringLiteral("Nameprobe"));
    // Lets a Wayland desktop match the window to nameprobe.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nameprobe"));

    // Connected before any window exists: the general error report may open a box
    // while the windows are created, and a signal must end that box too.
    OnTerminationSignal([&] {
        ending = true;
        ReportErrorsToStandardError();
        if (mainWindow)
            mainWindow->close();
        // Ends every event loop, a modal box's or dialog's included.
        QCoreApplication::exit(0);
    });

    OpenDocument(SettingsDocument, QStringLiteral("settings.xml"), QStringLiteral("settings"));
    // The save at the end would replace a settings file that did not load.
    const bool settingsSavable = SetAsideUnloadedFile(*SettingsDocument, QStringLiteral("settings.xml"));
    // Read while the windows are made: nothing reaches the zones before the main window shows.
    TDocumentPreload zones(QStringLiteral("zones.xml"), QStringLiteral("zones"));

    {
        // Every window once, in this order; the dialogs centre over the main window.
        TFormMain formMain;
        mainWindow = &formMain;
        TFormZones formZones(&formMain);
        FormZones = &formZones;
        // Installed, the shipped text is read where it lies unless the user has one.
        TFormAbout formAbout(&formMain, folders.Installed ? DataFileToRead(folders, QStringLiteral("about.rtf"))
                                                          : QStringLiteral("about.rtf"));
        FormAbout = &formAbout;
        TFormBugReport formBugReport(&formMain);
        FormBugReport = &formBugReport;
        TFormSettings formSettings(&formMain);
        FormSettings = &formSettings;
        TDM dm;
        DM = &dm;
        formMain.BindPictures(dm);
        formZones.BindPictures(dm);
        formAbout.BindPictures(dm);
        formBugReport.BindPictures(dm);
        formSettings.BindPictures(dm);
        QApplication::setWindowIcon(formMain.windowIcon());
        zones.Open(ZonesDocument);

        if (ending) {
            // A signal came while the windows were created: end as a close would.
            formMain.close();
        } else {
            formMain.show();
            QApplication::exec();
        }

        if (settingsSavable)
            SaveDocument(SettingsDocument.get(), QStringLiteral("settings.xml"));
        mainWindow = nullptr;
        DM = nullptr;
        FormSettings = nullptr;
        FormBugReport = nullptr;
        FormAbout = nullptr;
        FormZones = nullptr;
    }

    LookupResult = TCallbackParams();
    UpdateResult = TCallbackParams();
    SettingsDocument.reset();
    ZonesDocument.reset();
    LastAddress.clear();
    return 0;
}

#include "app/ErrorReport.h"
#include "app/FormMain.h"
#include "core/Globals.h"
#include "app/ImageModule.h"
#include "app/TerminationSignals.h"
#include "dialogs/FormAbout.h"
#include "dialogs/FormBugReport.h"
#include "dialogs/FormSettings.h"
#include "dialogs/FormZones.h"
#include "store/XmlDocument.h"
#include "update/ZonesUpdate.h"
#include "whois/Lookup.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Data files are named by their bare names: work in the program's own folder,
// wherever the program was started from. A failure is not reported.
void EnterProgramFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        std::filesystem::current_path(program.parent_path(), error);
}

bool HasDisplay()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    InstallTerminationSignals();
    EnterProgramFolder();
    if (!HasDisplay()) {
        std::fputs("nameprobe: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset).\n", stderr);
        return 1;
    }

    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nameprobe"));

    OpenDocument(SettingsDocument, QStringLiteral("settings.xml"), QStringLiteral("settings"));
    OpenDocument(ZonesDocument, QStringLiteral("zones.xml"), QStringLiteral("zones"));

    {
        // Every window once, in this order; the dialogs centre over the main window.
        TFormMain formMain;
        TFormZones formZones(&formMain);
        FormZones = &formZones;
        TFormAbout formAbout(&formMain);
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
        OnTerminationSignal([&formMain] { formMain.close(); });

        formMain.show();
        QApplication::exec();

        SaveDocument(SettingsDocument.get(), QStringLiteral("settings.xml"));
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

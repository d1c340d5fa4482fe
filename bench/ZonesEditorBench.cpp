// Opening the zones editor and pressing Ok on the shipped zones, with real widgets,
// the way Edit > Zones runs them. Prints the times of each.

#include "app/FormMain.h"
#include "app/ImageModule.h"
#include "core/Globals.h"
#include "dialogs/FormZones.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Fifteen runs give Print an odd count, so its median, times[size / 2], is the eighth of the
// sorted values.
constexpr int Runs = 15;

struct Figures
{
    std::vector<double> Open;
    std::vector<double> Ok;
};

double Milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void Print(const char *what, std::vector<double> times)
{
    // Taken before the sort, which would lose which value came from the first, cold, run.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    std::printf("%-52s first %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, first, times[times.size() / 2],
                times.back());
}

} // namespace

int main(int argc, char **argv)
{
    // A platform the caller already set is kept; otherwise widgets draw offscreen and need no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir folder;
    const QString shipped = QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/zones.xml");
    // The shipped file is copied into a temporary folder made current, so that Ok saves over the
    // copy. The byte comparison afterwards reads that copy by its relative name.
    if (!folder.isValid() || !QFile::copy(shipped, folder.filePath(QStringLiteral("zones.xml"))) ||
        !QDir::setCurrent(folder.path())) {
        std::fputs("cannot prepare the program folder\n", stderr);
        return 1;
    }
    SettingsDocument = std::make_shared<XmlDocument>();
    CreateDocument(*SettingsDocument, QStringLiteral("settings"));
    OpenDocument(ZonesDocument, QStringLiteral("zones.xml"), QStringLiteral("zones"));

    Figures figures;
    {
        TFormMain formMain;
        TFormZones formZones(&formMain);
        FormZones = &formZones;
        TDM dm;
        formMain.BindPictures(dm);
        formZones.BindPictures(dm);
        formMain.show();

        QElapsedTimer timer;
        for (int run = 0; run < Runs; ++run) {
            // The queued call runs only when an event loop turns. The Open figure is collected
            // once the dialog's loop, started by trigger(), picks it up.
            QTimer::singleShot(0, &formZones, [&] {
                // Opened means drawn once, the tree included.
                formZones.grab();
                figures.Open.push_back(Milliseconds(timer));
                // Select a zone, so that its servers show as well.
                formZones.SelectNode(formZones.Tree().Root().Child(run * 97));
                timer.start();
                formZones.PngBitBtnOk->click();
            });
            timer.start();
            formMain.Zones1->trigger();
            figures.Ok.push_back(Milliseconds(timer));
        }
        FormZones = nullptr;
    }

    QFile original(shipped);
    QFile saved(QStringLiteral("zones.xml"));
    // Saving an unedited tree must reproduce the shipped file exactly. A difference makes the exit
    // status 1.
    const bool unchanged = original.open(QIODevice::ReadOnly) && saved.open(QIODevice::ReadOnly) &&
                           original.readAll() == saved.readAll();
    const auto items = ZonesDocument->DocumentElement().children("item");
    std::printf("Zones editor on the shipped zones.xml (%d zones), %d runs, offscreen widgets\n",
                int(std::distance(items.begin(), items.end())), Runs);
    Print("open (load the tree, show, first paint)", figures.Open);
    Print("Ok (write the tree back, save zones.xml)", figures.Ok);
    std::printf("zones.xml after Ok: %s\n", unchanged ? "byte for byte as shipped" : "CHANGED");

    // The global documents are released while the QApplication still exists.
    SettingsDocument.reset();
    ZonesDocument.reset();
    return unchanged ? 0 : 1;
}

/*
 * Builds and runs the main window: the menu, the log view with the domain field below it, the
 * status bar, and the handlers for each command. Every handler runs through Guarded, so an
 * exception ends only that handler and is shown by the general error report. The window geometry
 * is read from the settings document at creation and written back on close; a stored outer size is
 * applied again once the window manager's frame is known. Lookups and zone updates share one busy
 * mark, the disabled domain field, and each restores the field in a destructor whether it ends
 * normally or by an exception.
 */
#include "app/FormMain.h"

#include "app/ErrorReport.h"
#include "core/Globals.h"
#include "app/ImageModule.h"
#include "dialogs/FormZones.h"
#include "log/LogText.h"
#include "store/AtomicWrite.h"
#include "store/SettingsKeys.h"
#include "whois/Lookup.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <stdexcept>

namespace {

// The design's inner size; the menu bar's height is added to it in FormCreate.
constexpr QSize DesignClientSize(641, 361);
constexpr int DomainFieldHeight = 21;
constexpr int DomainFieldMargin = 3;
constexpr int StatusBarHeight = 19;

QString ShowSaveDialog(QWidget *parent, const QString &proposedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("Log files (*.log)"),
                           QStringLiteral("Any file (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // The current working directory, not the program's folder.
    dialog.setDirectory(QStringLiteral("."));
    dialog.selectFile(proposedName);
    dialog.setSizeGripEnabled(true);
    // An empty result stands for a cancelled dialog, which Saveas1Click treats as nothing to do.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                    : QString();
}

} // namespace

// Public and static so tests can swap the dialog, the lookup server and the update service before
// a window is built.
std::function<QString(QWidget *, const QString &)> TFormMain::AskSaveFileName = ShowSaveDialog;
TLookupOptions TFormMain::LookupOptions = [] {
    TLookupOptions options;
    // A relative name, resolved wherever the lookup code resolves it.
    options.Rdap.BootstrapFile = QStringLiteral("rdap.json");
    return options;
}();
TUpdateOptions TFormMain::UpdateOptions{QStringLiteral(NAMEPROBE_UPDATE_URL)};

TFormMain::TFormMain(QWidget *parent)
    : QMainWindow(parent)
{
    setFont(QFont(QStringLiteral("Verdana"), 8));
    // The menu comes first: ConnectDialogCommands connects Settings1, About1 and Reportbug1, which
    // only exist after CreateMenu.
    CreateMenu();
    ConnectDialogCommands();
    CreateControls();
    // Run last, once the menu bar exists, since its height enters the window size; an error in the
    // stored settings is reported and the window is still shown.
    Guarded([this] { FormCreate(); });
}

void TFormMain::CreateMenu()
{
    Whois1 = menuBar()->addMenu(QStringLiteral("Whois"));
    New1 = Whois1->addAction(QStringLiteral("New"), QKeySequence(Qt::CTRL | Qt::Key_N), this,
                             [this] { Guarded([this] { New1Click(); }); });
    Saveas1 = Whois1->addAction(QStringLiteral("Save as..."), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                                [this] { Guarded([this] { Saveas1Click(); }); });
    N1 = Whois1->addSeparator();
    Exit1 = Whois1->addAction(QStringLiteral("Exit"), QKeySequence(Qt::ALT | Qt::Key_F4), this,
                              [this] { Guarded([this] { Exit1Click(); }); });

    Edit1 = menuBar()->addMenu(QStringLiteral("Edit"));
    Zones1 = Edit1->addAction(QStringLiteral("Zones"));
    Zones1->setShortcut(QKeySequence(Qt::Key_F9));
    // Zones1 gets its handler here, unlike the other commands of this menu, while Settings1 gets
    // its handler in ConnectDialogCommands.
    connect(Zones1, &QAction::triggered, this, [this] { Guarded([this] { Zonesandservers1Click(); }); });
    Settings1 = Edit1->addAction(QStringLiteral("Settings"));
    Settings1->setShortcut(QKeySequence(Qt::Key_F10));

    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    Updatenow1 = Help1->addAction(QStringLiteral("Update  now"), this,
                                  [this] { Guarded([this] { Updatenow1Click(); }); });
    Website1 = Help1->addAction(QStringLiteral("Visit Website"), this, [this] { Guarded([this] { Website1Click(); }); });
    N2 = Help1->addSeparator();
    Reportbug1 = Help1->addAction(QStringLiteral("Report bug"));
    // Hidden, yet still created, given a picture in BindPictures and connected to its handler.
    Reportbug1->setVisible(false);
    N3 = Help1->addSeparator();
    About1 = Help1->addAction(QStringLiteral("About"));
    About1->setShortcut(QKeySequence(Qt::Key_F1));
    // Separators that would follow one another, or stand first or last, are not shown.
    for (QMenu *menu : {Whois1, Edit1, Help1})
        menu->setSeparatorsCollapsible(true);
}

void TFormMain::CreateControls()
{
    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    SynEditInfo = new TLogView(client);
    SynEditInfo->setObjectName(QStringLiteral("SynEditInfo"));
    // Stretch factor 1: the log takes all the height left over by the fixed-height field and its
    // margins.
    layout->addWidget(SynEditInfo, 1);

    ButtonedEditDomain = new TButtonedEdit(client);
    ButtonedEditDomain->setObjectName(QStringLiteral("ButtonedEditDomain"));
    ButtonedEditDomain->setFixedHeight(DomainFieldHeight);
    layout->addSpacing(DomainFieldMargin);
    layout->addWidget(ButtonedEditDomain);
    layout->addSpacing(DomainFieldMargin);
    connect(ButtonedEditDomain, &TButtonedEdit::KeyDown, this, [this](int key, Qt::KeyboardModifiers shift) {
        // Captured by reference is enough here, because the lambda runs Guarded at once while key
        // and shift are alive.
        Guarded([&] { ButtonedEditDomainKeyDown(key, shift); });
    });
    connect(ButtonedEditDomain->RightButton, &QAction::triggered, this,
            [this] { Guarded([this] { ButtonedEditDomainRightButtonClick(); }); });
    setCentralWidget(client);

    StatusBar = new QStatusBar(this);
    StatusBar->setFixedHeight(StatusBarHeight);
    setStatusBar(StatusBar);

    ButtonedEditDomain->setFocus();
}

void TFormMain::BindPictures(const TDM &dm)
{
    // Pairs each action with the name of its picture in the image module; an unknown name gives a
    // null icon.
    const std::pair<QAction *, const char *> menuPictures[] = {
        {New1, "page"},           {Saveas1, "page_save"},     {Exit1, "door_open"},   {Zones1, "database"},
        {Settings1, "wrench_orange"}, {Updatenow1, "page_world"}, {Website1, "house"}, {Reportbug1, "email"},
        {About1, "help"},
    };
    for (const auto &[action, name] : menuPictures)
        action->setIcon(dm.Picture(QString::fromLatin1(name)));
    // The program's own picture in the window list and the task bar.
    setWindowIcon(dm.Picture(QStringLiteral("world")));
    // The field's buttons show the greyed form of their picture while disabled, so a busy field
    // also looks busy.
    ButtonedEditDomain->LeftButton->setIcon(dm.ButtonPicture(QStringLiteral("world"), QStringLiteral("world0")));
    ButtonedEditDomain->RightButton->setIcon(
        dm.ButtonPicture(QStringLiteral("magnifier"), QStringLiteral("magnifier0")));
}

void TFormMain::FormCreate()
{
    QApplication::setApplicationDisplayName(QStringLiteral("Nameprobe"));
    setWindowTitle(QStringLiteral("Nameprobe"));
    // Placed exactly where the design or the stored geometry says.
    move(0, 0);
    resize(DesignClientSize.width(), DesignClientSize.height() + menuBar()->sizeHint().height());

    XmlDocument &settings = *SettingsDocument;
    qint32 value = 0;
    if (GetValue(settings, SettingsKeys::WindowX, value))
        move(value, y());
    if (GetValue(settings, SettingsKeys::WindowY, value))
        move(x(), value);
    // Width and height are kept for the later re-application in event(), where the real frame size
    // is known.
    if (GetValue(settings, SettingsKeys::WindowW, value)) {
        m_storedWidth = value;
        ApplyStoredSize();
    }
    if (GetValue(settings, SettingsKeys::WindowH, value)) {
        m_storedHeight = value;
        ApplyStoredSize();
    }
}

void TFormMain::ApplyStoredSize()
{
    // The stored sizes are outer ones; the design size is the inner one. A size larger
    // than the desktop would only cost memory for pixels nobody sees.
    const QScreen *desktop = QGuiApplication::screenAt(pos());
    if (!desktop)
        desktop = QGuiApplication::primaryScreen();
    // With no screen at all, nothing limits the stored size.
    const QSize limit = desktop ? desktop->availableVirtualSize() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Zero before the window manager has framed the window, so the outer size is then taken as the
    // inner one until event() calls this again.
    const QSize frame = frameGeometry().size() - geometry().size();
    // For example, a stored width of 800 on a 1920-wide desktop with a 10-pixel frame gives 790; a
    // stored 3000 gives 1910; with no stored width the current width stays.
    resize(m_storedWidth ? std::min(*m_storedWidth, limit.width()) - frame.width() : width(),
           m_storedHeight ? std::min(*m_storedHeight, limit.height()) - frame.height() : height());
}

bool TFormMain::event(QEvent *event)
{
    // The base class handles the event first; the result it returned is passed on unchanged.
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate)
        Guarded([this] { FormActivate(); });
    // The frame is known only once the window manager has framed the window.
    if (!m_frameKnown && (m_storedWidth || m_storedHeight)
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        && !(frameGeometry().size() - geometry().size()).isNull()) {
        m_frameKnown = true;
        ApplyStoredSize();
    }
    return result;
}

void TFormMain::FormClose()
{
    // A minimised window stores its normal bounds.
    QRect bounds = frameGeometry();
    if (isMinimized()) {
        // The frame margins of the minimised window, left, top, right and bottom, are added to its
        // normal inner bounds to get outer bounds like those of a normal window.
        const QMargins frame(geometry().left() - bounds.left(), geometry().top() - bounds.top(),
                             bounds.right() - geometry().right(), bounds.bottom() - geometry().bottom());
        bounds = normalGeometry().marginsAdded(frame);
    }
    XmlDocument &settings = *SettingsDocument;
    // The same outer bounds that FormCreate and ApplyStoredSize read back as WindowX, WindowY,
    // WindowW and WindowH.
    SetValue(settings, SettingsKeys::WindowX, qint32(bounds.x()));
    SetValue(settings, SettingsKeys::WindowY, qint32(bounds.y()));
    SetValue(settings, SettingsKeys::WindowW, qint32(bounds.width()));
    SetValue(settings, SettingsKeys::WindowH, qint32(bounds.height()));
}

void TFormMain::closeEvent(QCloseEvent *event)
{
    // Saving the geometry comes before the wait is abandoned, and a failure to save does not keep
    // the window open.
    Guarded([this] { FormClose(); });
    // A lookup or an update still waiting would hold the end of the run for as long as
    // its server pleases: the user asked to close, so its exchange is abandoned.
    if (!ButtonedEditDomain->isEnabled())
        AbandonWaits();
    // The close always goes ahead.
    event->accept();
}

void TFormMain::New1Click()
{
    SynEditInfo->Clear();
}

void TFormMain::Saveas1Click()
{
    // The proposed name is the last looked-up address plus ".txt"; after a zones update cleared
    // LastAddress, it is just ".txt".
    const QString fileName = AskSaveFileName(this, LastAddress + QStringLiteral(".txt"));
    if (fileName.isEmpty())
        return;
    if (!WriteFileAtomically(fileName, LogFileBytes(SynEditInfo->Lines())))
        throw std::runtime_error(QStringLiteral("Cannot write file \"%1\".").arg(fileName).toStdString());
}

void TFormMain::Exit1Click()
{
    close();
}

void TFormMain::Website1Click()
{
    TLogView::UrlOpener(QUrl(QStringLiteral(NAMEPROBE_WEBSITE_URL)));
}

void TFormMain::Zonesandservers1Click()
{
    // No zones dialog means the command does nothing.
    if (!FormZones)
        return;
    XmlDocument &zones = *ZonesDocument;
    // A bad inherit value stops here, before the editor opens.
    FormZones->LoadZones(zones);
    if (FormZones->exec() != QDialog::Accepted)
        return;
    // The edits go into the zones document in memory first, so they are in use even if writing the
    // file fails just after.
    FormZones->SaveZones(zones);
    // Nothing else ever writes the zones to disk, so a failed save would lose the
    // edits silently at exit.
    if (!SaveDocument(&zones, QStringLiteral("zones.xml")))
        throw std::runtime_error(
            "Cannot write file \"zones.xml\". The changed zones are in use until the program ends.");
}

void TFormMain::ButtonedEditDomainKeyDown(int key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(shift);
    // Enter in the field starts the same lookup as the magnifier button; other keys are left to
    // the field.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ButtonedEditDomainRightButtonClick();
}

void TFormMain::ButtonedEditDomainRightButtonClick()
{
    // The disabled field is the busy mark: one lookup or update at a time.
    if (!ButtonedEditDomain->isEnabled())
        return;
    // The field is disabled before the cleanup object exists, so the field is re-enabled exactly
    // when the cleanup object's destructor runs.
    ButtonedEditDomain->setEnabled(false);
    struct CleanUp
    {
        TButtonedEdit *field;
        // Runs whether RunLookup returns or throws, so the field never stays disabled after a
        // failed lookup.
        ~CleanUp()
        {
            LookupPending = false;
            field->setEnabled(true);
            field->setFocus();
        }
    } cleanUp{ButtonedEditDomain};
    // LastAddress is handed over by reference, for the lookup to update.
    RunLookup(ButtonedEditDomain->text(), *SettingsDocument, *ZonesDocument, *SynEditInfo, LookupOptions, LastAddress);
}

void TFormMain::Updatenow1Click()
{
    RunZonesUpdate(true);
}

void TFormMain::FormActivate()
{
    // Activation comes back each time the window regains focus; only the first one starts the
    // scheduled check.
    if (!FirstActivation)
        return;
    FirstActivation = false;
    // false: only a due update is looked for, unlike Update now, which forces it.
    RunZonesUpdate(false);
}

void TFormMain::RunZonesUpdate(bool force)
{
    // The disabled field is the busy mark: a lookup or another update is running.
    if (!ButtonedEditDomain->isEnabled())
        return;
    SynEditInfo->Clear();
    bool autoScroll = false;
    // The result of GetValue is ignored; autoScroll was set to false just before.
    GetValue(*SettingsDocument, SettingsKeys::AutoScroll, autoScroll);

    struct CleanUp
    {
        TFormMain *form;
        bool autoScroll;
        // Disabling the field moves the focus away; at the first activation it is the
        // window's focus widget before it has the focus.
        bool hadFocus;
        ~CleanUp()
        {
            form->ButtonedEditDomain->setEnabled(true);
            form->Zones1->setEnabled(true);
            if (hadFocus)
                form->ButtonedEditDomain->setFocus();
            if (autoScroll)
                form->SynEditInfo->ScrollLogToEnd();
        }
    } cleanUp{this, autoScroll, focusWidget() == ButtonedEditDomain};
    ButtonedEditDomain->setEnabled(false);
    // Zones1 is disabled as well, so the zones cannot be edited while an update may change them.
    Zones1->setEnabled(false);
    LastAddress.clear();
    CheckZonesUpdate(*SettingsDocument, *ZonesDocument, *SynEditInfo, force, UpdateOptions);
}

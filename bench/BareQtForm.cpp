// The floor of a window like Nameprobe's: the same kinds of Qt widgets, made the same
// way at start (a main window with menus, a monospace text view and a line field,
// and four dialogs made but not shown), with none of Nameprobe's own work: no data
// files, no pictures, no lookup. window-vs-floor.sh shows how far Nameprobe is from
// it besides the bare window's floor.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QDialog *Dialog(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *dialog = new QDialog(parent);
    auto *layout = new QVBoxLayout(dialog);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    layout->addWidget(new QPushButton(QStringLiteral("Ok")));
    layout->addWidget(new QPushButton(QStringLiteral("Cancel")));
    return dialog;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare_qt_form"));
    for (const char *menu : {"Whois", "Edit", "Help"}) {
        QMenu *items = window.menuBar()->addMenu(QString::fromLatin1(menu));
        for (int i = 0; i < 3; ++i)
            items->addAction(QStringLiteral("Item %1").arg(i));
    }
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *log = new QPlainTextEdit;
    log->setReadOnly(true);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    log->setFont(mono);
    layout->addWidget(log);
    auto *field = new QLineEdit;
    field->addAction(new QAction(field), QLineEdit::LeadingPosition);
    field->addAction(new QAction(field), QLineEdit::TrailingPosition);
    layout->addWidget(field);
    window.setCentralWidget(central);
    window.setStatusBar(new QStatusBar);
    window.resize(641, 361 + window.menuBar()->sizeHint().height());

    auto *tree = new QTreeWidget;
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("/")}));
    Dialog(&window, {tree, new QPlainTextEdit, new QCheckBox(QStringLiteral("Inherit"))});
    auto *updates = new QComboBox;
    updates->addItems({QStringLiteral("Never"), QStringLiteral("Daily")});
    Dialog(&window, {new QGroupBox(QStringLiteral("Settings")), new QCheckBox(QStringLiteral("One")),
                     new QCheckBox(QStringLiteral("Two")), updates});
    Dialog(&window, {new QLabel(QStringLiteral("About")), new QTextEdit});
    Dialog(&window, {new QLabel(QStringLiteral("Report")), new QLineEdit, new QLineEdit, new QTextEdit});

    field->setFocus();
    window.show();
    return QApplication::exec();
}

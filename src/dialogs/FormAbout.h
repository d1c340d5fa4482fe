#pragma once

#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

#include <functional>

class TDM;

// The about dialog: the rich text of about.rtf, whose links open with a left click.
class TFormAbout : public QDialog
{
    Q_OBJECT

public:
    // Reads the about text once, now; a missing file leaves the text empty.
    explicit TFormAbout(QWidget *parent = nullptr, const QString &fileName = QStringLiteral("about.rtf"));

    void BindPictures(const TDM &dm);

    // Makes the view's links live: a pointing hand over them, opened on a left press.
    void InitRichEditURLDetection(QTextEdit *richEdit);

    QTextEdit *RichEditDescription;
    QFrame *BevelLine;
    QPushButton *PngBitBtnClose;

    // Hands an address to the desktop; tests put a recorder here.
    static std::function<void(const QUrl &)> UrlOpener;

protected:
    void showEvent(QShowEvent *event) override;
    // Opens the link under a left-button press; the view then handles the press as usual.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate(const QString &fileName);
};

// Created once at start, with the other windows; see main.
extern TFormAbout *FormAbout;

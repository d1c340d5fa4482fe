#pragma once

#include "app/FormMain.h"
#include "app/GuiFixture.h"
#include "app/ImageModule.h"
#include "dialogs/FormAbout.h"
#include "dialogs/FormBugReport.h"
#include "dialogs/FormSettings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QRect>
#include <QTest>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>

// Answers a dialog's modal showings: counts them and, once the modal loop runs,
// plays the test's answer. A dialog that the answer leaves open is cancelled, so a
// test never waits for a user.
class ModalAnswer : public QObject
{
public:
    explicit ModalAnswer(QDialog &dialog)
        : m_dialog(dialog)
    {
        dialog.installEventFilter(this);
    }

    std::function<void(QDialog &)> Answer;
    int Showings = 0;
    int LeftOpen = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show) {
            ++Showings;
            QTimer::singleShot(0, this, [this] {
                // Answer as a user would, once the dialog has become the active window.
                EXPECT_TRUE(QTest::qWaitForWindowActive(&m_dialog));
                if (Answer)
                    Answer(m_dialog);
                if (m_dialog.isVisible()) {
                    ++LeftOpen;
                    m_dialog.reject();
                }
            });
        }
        return false;
    }

private:
    QDialog &m_dialog;
};

// The windows as the program creates them, in a fresh folder that is the working
// directory, so settings.xml lands there.
class AuxDialogsFixture : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(Folder.Path(QStringLiteral("."))));
        Main = std::make_unique<TFormMain>();
        FormAbout = About = new TFormAbout(Main.get());
        FormBugReport = BugReport = new TFormBugReport(Main.get());
        FormSettings = Settings = new TFormSettings(Main.get());
        Dm = std::make_unique<TDM>();
        Main->BindPictures(*Dm);
        About->BindPictures(*Dm);
        BugReport->BindPictures(*Dm);
        Settings->BindPictures(*Dm);
    }

    void TearDown() override
    {
        FormAbout = nullptr;
        FormBugReport = nullptr;
        FormSettings = nullptr;
        Main.reset();
        QDir::setCurrent(m_previousFolder);
        GuiFixture::TearDown();
    }

    // The stored text of a key, or "(absent)".
    static QString Stored(QLatin1StringView key)
    {
        QString value = QStringLiteral("(absent)");
        GetValue(*SettingsDocument, key, value);
        return value;
    }

    QByteArray SavedSettings() const { return Folder.Read(QStringLiteral("settings.xml")); }

    // The widgets that Tab visits, in order, starting at the first.
    static QList<QWidget *> TabOrder(QWidget *first)
    {
        QList<QWidget *> order{first};
        for (QWidget *w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->window() == first->window() && !w->isHidden())
                order << w;
        return order;
    }

    TempFolder Folder;
    std::unique_ptr<TFormMain> Main;
    std::unique_ptr<TDM> Dm;
    TFormAbout *About = nullptr;
    TFormBugReport *BugReport = nullptr;
    TFormSettings *Settings = nullptr;

private:
    QString m_previousFolder;
};

// Whether a dialog is fixed in size and shows only a close box.
inline bool HasFixedFrame(const QDialog &dialog)
{
    const Qt::WindowFlags flags = dialog.windowFlags();
    return dialog.minimumSize() == dialog.maximumSize() && (flags & Qt::WindowCloseButtonHint)
           && !(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
}

// A control where the design puts it, with its caption (buttons and labels).
struct TControlPlace
{
    QWidget *Control;
    QRect Place;
    QString Text;
};

// Labels are also checked to sit in the middle of their row, as their fields do.
inline void ExpectControls(std::initializer_list<TControlPlace> controls)
{
    for (const TControlPlace &c : controls) {
        EXPECT_EQ(c.Control->geometry(), c.Place) << c.Control->objectName().toStdString();
        if (auto *button = qobject_cast<QAbstractButton *>(c.Control)) {
            EXPECT_EQ(button->text(), c.Text);
        }
        if (auto *label = qobject_cast<QLabel *>(c.Control)) {
            EXPECT_EQ(label->text(), c.Text);
            EXPECT_EQ(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter) << c.Text.toStdString();
        }
    }
}

// Whether a shown dialog stands centred over the main window.
inline bool IsCentredOver(const QWidget &dialog, const QWidget &main)
{
    const QPoint offset = dialog.frameGeometry().center() - main.frameGeometry().center();
    return offset.manhattanLength() <= 2;
}

/*
 * Tests the about dialog TFormAbout: its designed layout, loading its RTF text with formatting and
 * links, opening links only on a left press, showing and closing modally, and FillTextDocument
 * replacing a whole document. The fixture supplies the main window, the shared dialog, a temporary
 * folder and the collected errors. TFormAbout::UrlOpener is the hook through which link opening is
 * observed, and TearDown resets it.
 */
#include "AuxDialogsFixture.h"
#include "dialogs/RichTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

namespace {

class AboutDialogTest : public AuxDialogsFixture
{
protected:
    // Resetting UrlOpener stops a lambda that captured a test's locals from running after that
    // test ends.
    void TearDown() override
    {
        TFormAbout::UrlOpener = [](const QUrl &) {};
        AuxDialogsFixture::TearDown();
    }

    // An about dialog over the given text, shown.
    std::unique_ptr<TFormAbout> ShowAbout(const QByteArray &rtf)
    {
        // The text is read from the file when the dialog is built, so the file is written first.
        Folder.Write(QStringLiteral("about.rtf"), rtf);
        auto about = std::make_unique<TFormAbout>(nullptr, Folder.Path(QStringLiteral("about.rtf")));
        about->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(about.get()));
        return about;
    }

    // Where a character of the about text stands in the view.
    static QPoint PointOf(const TFormAbout &about, const QString &text)
    {
        // Stepping one position past the match's start puts the cursor rectangle inside the text
        // rather than at the edge before it.
        QTextCursor cursor = about.RichEditDescription->document()->find(text);
        cursor.setPosition(cursor.selectionStart() + 1);
        return about.RichEditDescription->cursorRect(cursor).center();
    }
};

TEST_F(AboutDialogTest, LooksAsDesigned)
{
    EXPECT_EQ(About->windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(About->size(), QSize(273, 169));
    EXPECT_TRUE(HasFixedFrame(*About));
    EXPECT_EQ(About->RichEditDescription->geometry(), QRect(8, 8, 257, 113));
    EXPECT_EQ(About->BevelLine->geometry(), QRect(8, 128, 257, 2));
    EXPECT_EQ(About->PngBitBtnClose->geometry(), QRect(176, 136, 81, 25));
    EXPECT_EQ(About->PngBitBtnClose->text(), QStringLiteral("Close"));
    EXPECT_TRUE(About->PngBitBtnClose->isDefault());
    EXPECT_FALSE(About->PngBitBtnClose->icon().isNull());
    EXPECT_TRUE(About->RichEditDescription->isReadOnly());
    EXPECT_EQ(About->RichEditDescription->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(About->RichEditDescription->palette().color(QPalette::Base), About->palette().color(QPalette::Window));
    EXPECT_EQ(About->RichEditDescription->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(TabOrder(About->PngBitBtnClose),
              (QList<QWidget *>{About->PngBitBtnClose, About->RichEditDescription}));
}

TEST_F(AboutDialogTest, MissingFileLeavesTheTextEmptyAndSilent)
{
    TFormAbout about(nullptr, Folder.Path(QStringLiteral("absent.rtf")));
    EXPECT_TRUE(about.RichEditDescription->document()->isEmpty());
    EXPECT_TRUE(About->RichEditDescription->document()->isEmpty()) << "no about.rtf in the working directory";
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(AboutDialogTest, ShowsTheRichTextWithItsLinks)
{
    // \ansicpg1251 makes the \' hex escapes read through code page 1251, and \fs20, given in
    // half-points, yields the 10-point title.
    const auto about = ShowAbout(R"({\rtf1\ansi\ansicpg1251{\fonttbl{\f0 Verdana;}}{\qc\b\fs20 Title\par})"
                                 R"(\'cf\'f0\'e8\'e2\'e5\'f2 {\i it}\line )"
                                 R"({\field{\*\fldinst{HYPERLINK "http://site.example/"}}{\fldrslt Site}} www.b.example})");
    QTextDocument *document = about->RichEditDescription->document();
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8("Title\nПривет it\nSite www.b.example"));

    const QTextBlock title = document->firstBlock();
    EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat titleText = title.begin().fragment().charFormat();
    EXPECT_EQ(titleText.fontWeight(), QFont::Bold);
    EXPECT_EQ(titleText.fontPointSize(), 10.0);

    QStringList anchors;
    QStringList italic;
    // Only the second block, the body after the title, is scanned for link and italic fragments.
    for (auto it = title.next().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (format.isAnchor()) {
            anchors << it.fragment().text() + " -> " + format.anchorHref();
            EXPECT_TRUE(format.fontUnderline());
            EXPECT_EQ(format.foreground().color(), QColor(Qt::blue));
        }
        if (format.fontItalic())
            italic << it.fragment().text();
    }
    EXPECT_EQ(anchors, (QStringList{"Site -> http://site.example/", "www.b.example -> http://www.b.example"}));
    EXPECT_EQ(italic, QStringList{"it"});
}

TEST_F(AboutDialogTest, OnlyALeftPressOnALinkOpensIt)
{
    QStringList opened;
    TFormAbout::UrlOpener = [&](const QUrl &url) { opened << url.toString(); };
    const auto about = ShowAbout(R"({\rtf1 Plain words here\par See http://a.example/ now\par)"
                                 R"({\field{\*\fldinst HYPERLINK "http://b.example/x"}{\fldrslt Bee}}})");
    QWidget *view = about->RichEditDescription->viewport();
    const QPoint link = PointOf(*about, QStringLiteral("http://a.example/"));
    const QPoint field = PointOf(*about, QStringLiteral("Bee"));
    const QPoint plain = PointOf(*about, QStringLiteral("words"));

    const struct
    {
        const char *what;
        std::function<void()> action;
        QStringList opened;
    } cases[] = {
        {"left press on a web address", [&] { QTest::mousePress(view, Qt::LeftButton, {}, link); }, {"http://a.example/"}},
        {"left press on a field's link", [&] { QTest::mousePress(view, Qt::LeftButton, {}, field); }, {"http://b.example/x"}},
        {"left release", [&] { QTest::mouseRelease(view, Qt::LeftButton, {}, link); }, {}},
        {"right press", [&] { QTest::mousePress(view, Qt::RightButton, {}, link); }, {}},
        {"middle press", [&] { QTest::mousePress(view, Qt::MiddleButton, {}, link); }, {}},
        {"moving over it", [&] { QTest::mouseMove(view, link); }, {}},
        {"left press on plain text", [&] { QTest::mousePress(view, Qt::LeftButton, {}, plain); }, {}},
    };
    for (const auto &c : cases) {
        opened.clear();
        c.action();
        // Releasing at (1, 1) after each action leaves no button held into the next case.
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(opened, c.opened) << c.what;
    }
    // The press then goes on to the view as usual: it placed the caret.
    QTest::mousePress(view, Qt::LeftButton, {}, plain);
    // The caret landing in the first paragraph shows the press also reached the text view.
    EXPECT_EQ(about->RichEditDescription->textCursor().block().text(), QStringLiteral("Plain words here"));

    // A link the desktop cannot open is dropped silently.
    TFormAbout::UrlOpener = [](const QUrl &) { throw std::runtime_error("no browser"); };
    QTest::mousePress(view, Qt::LeftButton, {}, link);
    EXPECT_TRUE(Errors.isEmpty());
}

TEST_F(AboutDialogTest, OpensModallyWithCloseFocusedAndClosesOnEnterEscOrClose)
{
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    ModalAnswer modal(*About);
    const std::function<void(QDialog &)> closes[] = {
        [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Return); },
        [](QDialog &dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](QDialog &) { QTest::mouseClick(FormAbout->PngBitBtnClose, Qt::LeftButton); },
    };
    int step = 0;
    for (const auto &close : closes) {
        QWidget *focused = nullptr;
        bool centred = false;
        // Answer runs while the dialog is open modally. Setting Accepted before each close proves
        // that Enter, Escape and the Close button all end with Rejected.
        modal.Answer = [&](QDialog &dialog) {
            focused = dialog.focusWidget();
            centred = IsCentredOver(dialog, *Main);
            About->setResult(QDialog::Accepted);
            close(dialog);
        };
        Main->About1->trigger();
        EXPECT_EQ(focused, About->PngBitBtnClose) << step << (focused ? focused->objectName().toStdString() : "none");
        EXPECT_TRUE(centred);
        EXPECT_EQ(About->result(), QDialog::Rejected);
        ++step;
    }
    // Three showings, and none was left open when its call returned.
    EXPECT_EQ(modal.Showings, 3);
    EXPECT_EQ(modal.LeftOpen, 0);
}

TEST_F(AboutDialogTest, FillingReplacesTheWholeDocument)
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("old"));
    RtfRun run;
    run.Text = QStringLiteral("new");
    RtfDocument text;
    text.Paragraphs = {RtfParagraph{{run}, RtfAlignment::Right}, RtfParagraph{}};
    // The old text is gone, and the empty second paragraph still makes a block, which gives the
    // trailing newline and a count of two.
    FillTextDocument(document, text);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("new\n"));
    EXPECT_EQ(document.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(document.blockCount(), 2);
}

} // namespace

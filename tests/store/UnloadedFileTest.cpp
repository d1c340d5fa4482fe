/*
 * Checks SetAsideUnloadedFile, which moves a settings file the opened document did not come from
 * to a .broken name. Each case opens, sets aside, then saves at the original path. No file, or a
 * file that loaded, stays where it is. An unloadable file replaces any earlier .broken copy.
 */
#include "store/UnloadedFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// A file the document did not come from goes aside before a save could replace it.
TEST(UnloadedFile, IsSetAsideBeforeASaveReplacesIt)
{
    const QByteArray good = "<settings><A>1</A></settings>";
    const struct
    {
        const char *name;
        QByteArray stored; // empty: no file
        QByteArray earlierBroken;
        bool setAside;
    } cases[] = {
        {"no file", "", "", false},
        {"the file loaded", good, "", false},
        {"not well-formed", "<settings><A>1</A>", "", true},
        {"another root element", "<config/>", "", true},
        {"an earlier broken file is replaced", "\xFF\xFE<", "older", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString file = folder.Path(QStringLiteral("settings.xml"));
        if (!c.stored.isEmpty())
            folder.Write(QStringLiteral("settings.xml"), c.stored);
        if (!c.earlierBroken.isEmpty())
            folder.Write(QStringLiteral("settings.xml.broken"), c.earlierBroken);
        DocumentRef document;
        OpenDocument(document, file, QStringLiteral("settings"));

        // The call reports success in every case, including when there is nothing to move.
        EXPECT_TRUE(SetAsideUnloadedFile(*document, file));
        EXPECT_EQ(folder.Read(QStringLiteral("settings.xml.broken")), c.setAside ? c.stored : c.earlierBroken);
        // The original name may only survive when the file existed and loaded, and the save
        // afterwards must still succeed there.
        EXPECT_EQ(QFile::exists(file), !c.stored.isEmpty() && !c.setAside);
        EXPECT_TRUE(SaveDocument(document.get(), file));
    }
}

} // namespace

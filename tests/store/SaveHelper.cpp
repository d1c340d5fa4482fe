// Saves a small settings document to the named file. The tests run it as another
// user, since root writes wherever it likes whatever the file modes say.
#include "store/XmlDocument.h"

int main(int argc, char **argv)
{
    if (argc == 1)
        return 0; // only asked whether it can run at all
    if (argc != 3)
        return 2;
    XmlDocument document;
    if (!CreateDocument(document, QStringLiteral("settings")))
        return 3;
    SetValue(document, QStringLiteral("Window/X"), QString::fromLocal8Bit(argv[2]));
    return SaveDocument(&document, QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

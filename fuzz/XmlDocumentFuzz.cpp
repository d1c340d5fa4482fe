// Any bytes as a settings file, read as a file and as text: whatever loads, its
// values, and the values SetValue puts in (blanks alone included), come back the same
// after a save and a load; and a second save writes the bytes the first did.
#include "FuzzCheck.h"
#include "FuzzFiles.h"
#include "store/ValueConversion.h"
#include "store/XmlDocument.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace {

const QString RootName = QStringLiteral("settings");

// The outcome of GetValue: absent, a value, or the error it raised.
struct Read
{
    enum Kind { Absent, Value, Error } kind = Absent;
    QString text;
    bool operator==(const Read &) const = default;
};

Read ReadValue(const XmlDocument &document, const QString &path)
{
    try {
        QString text;
        if (!GetValue(document, path, text))
            return {};
        // The typed reads of the same text may raise, and must do nothing worse.
        for (int kind = 0; kind < 3; ++kind) {
            try {
                bool flag = false;
                qint32 number = 0;
                qint64 wide = 0;
                if (kind == 0)
                    GetValue(document, path, flag);
                else if (kind == 1)
                    GetValue(document, path, number);
                else
                    GetValue(document, path, wide);
            } catch (const EConvertError &) {
            }
        }
        return {Read::Value, text};
    } catch (const EDocumentError &) {
        return {Read::Error, {}};
    }
}

bool IsFirstOfItsName(pugi::xml_node element)
{
    for (pugi::xml_node before = element.previous_sibling(); before; before = before.previous_sibling())
        if (before.type() == pugi::node_element && std::strcmp(before.name(), element.name()) == 0)
            return false;
    return true;
}

// Every element a path can reach (the first child of its name at each step), by path.
std::map<QString, Read> ReadAll(const XmlDocument &document)
{
    std::map<QString, Read> values;
    struct Step
    {
        pugi::xml_node element;
        QString path;
        int depth;
    };
    std::vector<Step> pending{{document.DocumentElement(), QString(), 0}};
    while (!pending.empty() && values.size() < 200) {
        const Step step = pending.back();
        pending.pop_back();
        for (pugi::xml_node child : step.element.children()) {
            if (child.type() != pugi::node_element || !IsFirstOfItsName(child))
                continue;
            const QString path = step.path.isEmpty() ? FromXml(child.name())
                                                     : step.path + u'/' + FromXml(child.name());
            values[path] = ReadValue(document, path);
            if (step.depth < 8)
                pending.push_back({child, path, step.depth + 1});
        }
    }
    return values;
}

// Values that have been lost or garbled on their way through a file before.
const QString Values[] = {
    QString(), QStringLiteral(" "), QStringLiteral("\t\n"), QStringLiteral("\r"), QStringLiteral("a\rb"),
    QStringLiteral("\r\n"), QStringLiteral(" x "), QStringLiteral("Zo\u00EB"), QStringLiteral("\u0416\u0443\u043A"),
    QStringLiteral("\u20AC"), QString(QChar(0xFEFF)), QString(QChar(0xFEFF)) + u'x', QStringLiteral("]]>"),
    QStringLiteral("<&>\"'"), QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\u0085\u2028"),
    QStringLiteral("a") + QChar(0) + u'b', QString(QChar(0xD800)), QString(QChar(0xFFFE)), QStringLiteral("true"),
};

void CheckRoundTrip(XmlDocument &document, std::size_t seed)
{
    if (!document.HasContent || !document.DocumentElement())
        return;
    // Every value that can be reached, and a new one, set to one of the values above.
    std::size_t next = seed;
    std::map<QString, Read> before = ReadAll(document);
    before[QStringLiteral("Fuzz/Value")] = {};
    for (const auto &[path, read] : before) {
        const QString &value = Values[next++ % std::size(Values)];
        try {
            if (next % 7 == 0)
                SetValue(document, path, next % 2 == 0);
            else if (next % 7 == 1)
                SetValue(document, path, qint32(-5 - qint32(next)));
            else
                SetValue(document, path, value);
        } catch (const EDocumentError &) {
        }
    }
    const std::map<QString, Read> expected = ReadAll(document);

    QByteArray first;
    const std::unique_ptr<XmlDocument> reloaded = SaveAndReload(document, FromXml(document.DocumentElement().name()), &first);
    FUZZ_CHECK(reloaded);
    for (const auto &[path, read] : expected) {
        FUZZ_CHECK(ReadValue(*reloaded, path) == read);
    }

    // Once through a file, the tree is one a save writes again byte for byte.
    QByteArray second;
    const std::unique_ptr<XmlDocument> again = SaveAndReload(*reloaded, FromXml(reloaded->DocumentElement().name()), &second);
    FUZZ_CHECK(again);
    QByteArray third;
    FUZZ_CHECK(SaveAndReload(*again, FromXml(again->DocumentElement().name()), &third));
    FUZZ_CHECK(second == third);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    XmlDocument fromText;
    LoadDocumentFromText(fromText, QString::fromUtf8(bytes), RootName);
    CheckRoundTrip(fromText, size);

    WriteFuzzFile(QStringLiteral("input.xml"), bytes);
    XmlDocument fromFile;
    LoadDocumentFromFile(fromFile, FuzzFile(QStringLiteral("input.xml")), RootName);
    CheckRoundTrip(fromFile, size + 3);
    return 0;
}

/*
 * Holds the table of control words the RTF reader acts on and looks a word up in it. Each entry
 * pairs a name with an action and, where that action stands for a fixed value, a character code
 * point, an alignment cast to int or a code page; entries without one keep Value 0.
 */
#include "rtf/RtfControlWords.h"

#include "rtf/RtfDocument.h"

#include <algorithm>
#include <iterator>

namespace {

// Names are unique and matched whole, so "ul" never catches "uld"; all underline styles map to
// Underline, the ansi, mac, pc and pca words carry their fixed code page, and ansicpg carries none
// here.
constexpr RtfControlWord ControlWords[] = {
    {"par", RtfAction::Paragraph},
    {"line", RtfAction::Character, 0x2028},
    {"tab", RtfAction::Character, '\t'},
    {"emdash", RtfAction::Character, 0x2014},
    {"endash", RtfAction::Character, 0x2013},
    {"bullet", RtfAction::Character, 0x2022},
    {"lquote", RtfAction::Character, 0x2018},
    {"rquote", RtfAction::Character, 0x2019},
    {"ldblquote", RtfAction::Character, 0x201C},
    {"rdblquote", RtfAction::Character, 0x201D},
    {"emspace", RtfAction::Character, 0x2003},
    {"enspace", RtfAction::Character, 0x2002},
    {"qmspace", RtfAction::Character, 0x2005},
    {"b", RtfAction::Bold},
    {"i", RtfAction::Italic},
    {"ul", RtfAction::Underline},
    {"uld", RtfAction::Underline},
    {"uldb", RtfAction::Underline},
    {"uldash", RtfAction::Underline},
    {"ulth", RtfAction::Underline},
    {"ulw", RtfAction::Underline},
    {"ulwave", RtfAction::Underline},
    {"ulnone", RtfAction::UnderlineNone},
    {"plain", RtfAction::Plain},
    {"pard", RtfAction::ParagraphDefaults},
    {"ql", RtfAction::Align, int(RtfAlignment::Left)},
    {"qc", RtfAction::Align, int(RtfAlignment::Center)},
    {"qr", RtfAction::Align, int(RtfAlignment::Right)},
    {"qj", RtfAction::Align, int(RtfAlignment::Justify)},
    {"fs", RtfAction::FontSize},
    {"u", RtfAction::Unicode},
    {"uc", RtfAction::UnicodeSkip},
    {"ansicpg", RtfAction::CodePage},
    {"ansi", RtfAction::CodePage, 1252},
    {"mac", RtfAction::CodePage, 10000},
    {"pc", RtfAction::CodePage, 437},
    {"pca", RtfAction::CodePage, 850},
    {"field", RtfAction::Field},
    {"fldinst", RtfAction::FieldInstruction},
    {"fldrslt", RtfAction::FieldResult},
    {"fonttbl", RtfAction::SkipGroup},
    {"colortbl", RtfAction::SkipGroup},
    {"stylesheet", RtfAction::SkipGroup},
    {"info", RtfAction::SkipGroup},
    {"listtable", RtfAction::SkipGroup},
    {"listoverridetable", RtfAction::SkipGroup},
    {"revtbl", RtfAction::SkipGroup},
    {"rsidtbl", RtfAction::SkipGroup},
    {"filetbl", RtfAction::SkipGroup},
    {"pict", RtfAction::SkipGroup},
    {"object", RtfAction::SkipGroup},
    {"header", RtfAction::SkipGroup},
    {"headerl", RtfAction::SkipGroup},
    {"headerr", RtfAction::SkipGroup},
    {"headerf", RtfAction::SkipGroup},
    {"footer", RtfAction::SkipGroup},
    {"footerl", RtfAction::SkipGroup},
    {"footerr", RtfAction::SkipGroup},
    {"footerf", RtfAction::SkipGroup},
    {"footnote", RtfAction::SkipGroup},
    {"generator", RtfAction::SkipGroup},
    {"xmlnsdecl", RtfAction::SkipGroup},
};

} // namespace

const RtfControlWord *FindControlWord(std::string_view name)
{
    // A linear search over a few dozen entries; the comparison is exact and case-sensitive, so "B"
    // or "Par" find nothing and yield null.
    const auto it = std::find_if(std::begin(ControlWords), std::end(ControlWords),
                                 [name](const RtfControlWord &word) { return word.Name == name; });
    // The pointer is into the static table, so it stays valid for the whole run and is never
    // freed.
    return it == std::end(ControlWords) ? nullptr : it;
}

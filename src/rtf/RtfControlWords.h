#pragma once

#include <string_view>

// The control words the reader acts on, and what each one does.
enum class RtfAction {
    Paragraph,
    Character, // the word stands for one character
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Plain,
    ParagraphDefaults,
    Align,
    FontSize,
    Unicode,
    UnicodeSkip,
    CodePage, // \ansicpgN, or a character set word with its fixed code page
    Field,
    FieldInstruction,
    FieldResult,
    SkipGroup, // a destination that holds no text of the document
};

struct RtfControlWord
{
    std::string_view Name;
    RtfAction Kind;
    int Value = 0; // the character, the alignment or the code page the word stands for
};

// The word's entry, or null for a word the reader passes over.
const RtfControlWord *FindControlWord(std::string_view name);

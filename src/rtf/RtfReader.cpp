/*
 * Turns RTF bytes into an RtfDocument of paragraphs made of formatted runs, or, when the bytes
 * lack the "{\rtf" prefix, into one paragraph per line of UTF-8 text. RtfParser reads the input
 * once: braces push and pop a copy of GroupState, control words and symbols change that state or
 * add text, and plain bytes collect in m_bytes until a brace, a control word, most control symbols
 * or a tab make FlushBytes decode them in the current code page. AddText sends text either into
 * the current field's instruction or, as a run with the group's format, into the open paragraph.
 * Each paragraph passes through MarkDetectedLinks before it joins the document, and reading stops
 * once the outermost group closes.
 */
#include "rtf/RtfReader.h"

#include "log/LogText.h"
#include "rtf/RtfCodePage.h"
#include "rtf/RtfControlWords.h"
#include "rtf/RtfLinks.h"

#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Returns -1 for any non-hex character, which HandleSymbol takes as a cut-short escape; for
// example 'B' gives 11.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Read moves the document out, so a parser serves a single Read.
class RtfParser
{
public:
    explicit RtfParser(QByteArrayView input)
        : m_input(input)
        , m_decoder(DecoderForCodePage(m_codePage))
    {
    }

    RtfDocument Read();

private:
    // Text feeds the paragraph, Skip discards everything, and FieldInstruction appends the text to
    // m_fieldInstructions at the group's Field index.
    enum class Destination { Text, Skip, FieldInstruction };

    // What a group inherits from its parent and gets back when a nested group ends.
    struct GroupState
    {
        RtfRun Format;
        RtfAlignment Alignment = RtfAlignment::Left;
        int UnicodeSkip = 1;
        Destination Target = Destination::Text;
        qsizetype Field = -1; // index of the field this group belongs to
    };

    void OpenGroup();
    void CloseGroup();
    void ReadControl();
    void HandleWord(std::string_view name, std::optional<int> parameter);
    void HandleSymbol(char symbol);
    void SkipBinary(std::optional<int> length);

    // Text is dropped while any group beyond the depth limit is open or while the group's
    // destination is Skip.
    bool Skipping() const { return m_overflow > 0 || m_state.Target == Destination::Skip; }
    // True when the current character is part of a \u character's fallback text.
    bool ConsumeFallback();
    void AddByte(char byte);
    void FlushBytes();
    void AddText(const QString &text);
    void EndParagraph();
    // The last paragraph has no \par: it keeps the alignment its text was written with.
    void FinishParagraph();

    QByteArrayView m_input;
    qsizetype m_pos = 0;
    bool m_ended = false;

    std::vector<GroupState> m_stack;
    GroupState m_state;
    qsizetype m_overflow = 0; // open groups beyond the depth limit
    // Set by "\*" and cleared by the next token; an ignorable word that is unknown, or not a field
    // word, turns its whole group into Skip.
    bool m_ignorableNext = false;
    int m_fallbackLeft = 0;

    int m_codePage = 1252;
    TCodePageDecoder m_decoder;
    QByteArray m_bytes; // text bytes waiting to be decoded in one piece

    // One entry per field word, never removed, so a group's Field index stays valid after nested
    // groups close.
    QStringList m_fieldInstructions;
    RtfDocument m_document;
    RtfParagraph m_paragraph;
};

RtfDocument RtfParser::Read()
{
    // Stops at the end of the input or as soon as the outermost group has closed.
    while (m_pos < m_input.size() && !m_ended) {
        const char c = m_input[m_pos++];
        switch (c) {
        case '{':
            OpenGroup();
            break;
        case '}':
            CloseGroup();
            break;
        case '\\':
            ReadControl();
            break;
        // Raw line breaks and NUL bytes are not text: they neither end a paragraph nor flush
        // pending bytes.
        case '\r':
        case '\n':
        case '\0':
            break;
        default:
            // Any plain character ends the effect of a preceding "\*".
            m_ignorableNext = false;
            if (ConsumeFallback())
                break;
            // Pending bytes are decoded before the tab is added, so the text keeps its order.
            if (c == '\t') {
                FlushBytes();
                AddText(QStringLiteral("\t"));
            } else {
                AddByte(c);
            }
            break;
        }
    }
    FlushBytes();
    // A trailing paragraph that has text is kept even without a closing break; an empty one is not
    // added.
    if (!m_paragraph.Runs.isEmpty())
        FinishParagraph();
    return std::move(m_document);
}

void RtfParser::OpenGroup()
{
    // Bytes read so far are decoded now, so they keep the format of the group they were written
    // in.
    FlushBytes();
    m_ignorableNext = false;
    m_fallbackLeft = 0;
    // Once past the limit, every further brace only counts in m_overflow. For example, at depth
    // 256, "{{" raises it to 2 and "}}" brings it back to 0 with the stack untouched.
    if (m_overflow > 0 || m_stack.size() >= size_t(RtfMaxGroupDepth)) {
        ++m_overflow;
        return;
    }
    // The parent's state is saved, and the current state carries on as the child's starting state.
    m_stack.push_back(m_state);
}

void RtfParser::CloseGroup()
{
    FlushBytes();
    m_ignorableNext = false;
    m_fallbackLeft = 0;
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
    // A '}' with no open group is ignored.
    if (m_stack.empty())
        return;
    m_state = std::move(m_stack.back());
    m_stack.pop_back();
    // The document is its outermost group; whatever follows it is not part of it.
    if (m_stack.empty())
        m_ended = true;
}

void RtfParser::ReadControl()
{
    // A backslash at the very end of the input is ignored.
    if (m_pos >= m_input.size())
        return;
    // A non-letter makes a one-character control symbol; for "\'" the two hex digits are read by
    // HandleSymbol.
    if (!IsLetter(m_input[m_pos])) {
        HandleSymbol(m_input[m_pos++]);
        return;
    }

    // Control words are at most 32 letters; a longer one is read whole but known to nobody.
    constexpr qsizetype MaxNameLength = 32;
    const qsizetype nameStart = m_pos;
    while (m_pos < m_input.size() && IsLetter(m_input[m_pos]))
        ++m_pos;
    const qsizetype nameLength = m_pos - nameStart;
    const std::string_view name = nameLength > MaxNameLength
                                      ? std::string_view()
                                      : std::string_view(m_input.data() + nameStart, size_t(nameLength));

    std::optional<int> parameter;
    // A '-' counts as a sign only when a digit follows it; in "\b-x" the word has no parameter and
    // "-x" is read as text.
    const bool negative =
        m_pos + 1 < m_input.size() && m_input[m_pos] == '-' && IsDigit(m_input[m_pos + 1]);
    if (negative)
        ++m_pos;
    if (m_pos < m_input.size() && IsDigit(m_input[m_pos])) {
        qint64 value = 0;
        // Digits accumulate clamped at 2^31, so value*10 never overflows qint64. Positive values
        // end at INT_MAX, while a negative one may keep -2^31, which is INT_MIN.
        constexpr qint64 limit = qint64(std::numeric_limits<int>::max()) + 1;
        while (m_pos < m_input.size() && IsDigit(m_input[m_pos]))
            value = std::min(limit, value * 10 + (m_input[m_pos++] - '0'));
        value = negative ? -value : std::min(value, limit - 1);
        parameter = int(value);
    }
    // Only one space is taken as the word's delimiter; any further spaces are text.
    if (m_pos < m_input.size() && m_input[m_pos] == ' ')
        ++m_pos;
    HandleWord(name, parameter);
}

void RtfParser::HandleWord(std::string_view name, std::optional<int> parameter)
{
    // Pending bytes are decoded before the word acts, so a formatting change never reaches text
    // written before it.
    FlushBytes();
    const bool ignorable = std::exchange(m_ignorableNext, false);
    // A \u character's fallback is the characters and escaped bytes right after it.
    m_fallbackLeft = 0;
    // Binary data is skipped wherever it stands, or its bytes would be read as RTF.
    if (name == "bin") {
        SkipBinary(parameter);
        return;
    }
    // Inside a skipped group, only binary data is acted on.
    if (Skipping())
        return;
    const RtfControlWord *word = FindControlWord(name);
    // Field-instruction and field-result words still act when "\*" marks them ignorable.
    const bool destination =
        word && (word->Kind == RtfAction::FieldInstruction || word->Kind == RtfAction::FieldResult);
    if (ignorable && !destination) {
        m_state.Target = Destination::Skip;
        return;
    }
    if (!word)
        return;

    // With no parameter or a non-zero one the word switches on, so "\b" and "\b1" set bold and
    // "\b0" clears it.
    const bool on = !parameter || *parameter != 0;
    switch (word->Kind) {
    case RtfAction::Paragraph:
        // A paragraph word inside a field instruction does not end the document's paragraph.
        if (m_state.Target == Destination::Text)
            EndParagraph();
        break;
    case RtfAction::Character:
        AddText(QString(QChar(char16_t(word->Value))));
        break;
    case RtfAction::Bold:
        m_state.Format.Bold = on;
        break;
    case RtfAction::Italic:
        m_state.Format.Italic = on;
        break;
    case RtfAction::Underline:
        m_state.Format.Underline = on;
        break;
    case RtfAction::UnderlineNone:
        m_state.Format.Underline = false;
        break;
    case RtfAction::Plain:
        m_state.Format.Bold = m_state.Format.Italic = m_state.Format.Underline = false;
        // The size is set to 0, the same value an absent or non-positive FontSize parameter gives.
        m_state.Format.FontSize = 0;
        break;
    case RtfAction::ParagraphDefaults:
        m_state.Alignment = RtfAlignment::Left;
        break;
    case RtfAction::Align:
        m_state.Alignment = RtfAlignment(word->Value);
        break;
    case RtfAction::FontSize:
        // Up to 144 points: a huge size would only make the text unreadable and slow.
        m_state.Format.FontSize = parameter && *parameter > 0 ? std::min(*parameter, 288) : 0;
        break;
    case RtfAction::Unicode:
        if (parameter) {
            // Written as a signed 16-bit number; astral characters come as surrogate pairs.
            const qint64 code = *parameter < 0 ? qint64(*parameter) + 65536 : *parameter;
            if (code > 0 && code <= 0xFFFF)
                AddText(QString(QChar(char16_t(code))));
            else if (code > 0xFFFF && code <= 0x10FFFF) {
                const char32_t wide = char32_t(code);
                AddText(QString::fromUcs4(&wide, 1));
            } else if (code != 0)
                AddText(QString(QChar::ReplacementCharacter));
            m_fallbackLeft = m_state.UnicodeSkip;
        }
        break;
    case RtfAction::UnicodeSkip:
        // A negative count becomes 0, and a missing parameter gives the default of 1.
        m_state.UnicodeSkip = parameter ? std::max(0, *parameter) : 1;
        break;
    case RtfAction::CodePage: {
        // A word with a fixed Value names its own code page; otherwise the parameter does, and
        // with no parameter the code page stays as it was. Bytes before the change were already
        // decoded at the top with the old decoder.
        const int codePage = word->Value != 0 ? word->Value : parameter.value_or(m_codePage);
        if (codePage != m_codePage) {
            m_codePage = codePage;
            m_decoder = DecoderForCodePage(codePage);
        }
        break;
    }
    case RtfAction::Field:
        // Each field gets a new instruction slot; nested groups inherit its index through the
        // group state.
        m_fieldInstructions.append(QString());
        m_state.Field = m_fieldInstructions.size() - 1;
        break;
    case RtfAction::FieldInstruction:
        // An instruction outside any field is skipped.
        m_state.Target = m_state.Field >= 0 ? Destination::FieldInstruction : Destination::Skip;
        break;
    case RtfAction::FieldResult:
        m_state.Target = Destination::Text;
        // The link goes into the group's format, so it covers the result's runs and is undone when
        // the group closes.
        if (m_state.Field >= 0) {
            const QString target = HyperlinkTarget(m_fieldInstructions.at(m_state.Field));
            if (!target.isEmpty())
                m_state.Format.Link = target;
        }
        break;
    case RtfAction::SkipGroup:
        m_state.Target = Destination::Skip;
        break;
    }
}

void RtfParser::HandleSymbol(char symbol)
{
    if (symbol == '\'') {
        // Two hex digits; a cut-short escape is dropped and what follows it read as text.
        int value = -1;
        // Both digits must be in the input; otherwise the escape is dropped.
        if (m_pos + 1 < m_input.size()) {
            const int high = HexValue(m_input[m_pos]);
            const int low = HexValue(m_input[m_pos + 1]);
            if (high >= 0 && low >= 0) {
                value = high * 16 + low;
                m_pos += 2;
            }
        }
        const bool ignorable = std::exchange(m_ignorableNext, false);
        // The byte joins m_bytes without a flush, so a character written as consecutive escapes
        // decodes as one piece. After "\*", or inside a fallback, the byte is dropped.
        if (value < 0 || ignorable || ConsumeFallback())
            return;
        AddByte(char(value));
        return;
    }

    FlushBytes();
    // "\*" only marks the next control word.
    if (symbol == '*') {
        m_ignorableNext = true;
        return;
    }
    m_ignorableNext = false;
    if (Skipping() || ConsumeFallback())
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        // An escaped backslash or brace is literal text.
        AddText(QString(QLatin1Char(symbol)));
        break;
    case '~':
        AddText(QString(QChar(0x00A0)));
        break;
    case '_':
        AddText(QString(QChar(0x2011)));
        break;
    // A backslash before a raw line break ends the paragraph, unlike a bare line break.
    case '\r':
    case '\n':
        if (m_state.Target == Destination::Text)
            EndParagraph();
        break;
    default: // "\-" optional hyphen, "\|", "\:" and unknown symbols show nothing
        break;
    }
}

void RtfParser::SkipBinary(std::optional<int> length)
{
    // The skip is clamped so m_pos never passes the end; a missing or non-positive length skips
    // nothing.
    if (length && *length > 0)
        m_pos += std::min(qsizetype(*length), m_input.size() - m_pos);
}

bool RtfParser::ConsumeFallback()
{
    if (m_fallbackLeft <= 0)
        return false;
    --m_fallbackLeft;
    return true;
}

void RtfParser::AddByte(char byte)
{
    if (!Skipping())
        m_bytes.append(byte);
}

void RtfParser::FlushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QString text = m_decoder.decode(m_bytes);
    m_bytes.clear();
    AddText(text);
}

void RtfParser::AddText(const QString &text)
{
    // Empty text adds no run.
    if (Skipping() || text.isEmpty())
        return;
    // Instruction text is gathered without formatting, for HyperlinkTarget to read when the result
    // starts.
    if (m_state.Target == Destination::FieldInstruction) {
        m_fieldInstructions[m_state.Field] += text;
        return;
    }
    RtfRun run = m_state.Format;
    run.Text = text;
    m_paragraph.Append(run);
    // The paragraph takes the alignment of its latest text; EndParagraph then replaces it with the
    // alignment in force at the break.
    m_paragraph.Alignment = m_state.Alignment;
}

void RtfParser::EndParagraph()
{
    // An alignment word written after the text but before the break still applies to the
    // paragraph.
    m_paragraph.Alignment = m_state.Alignment;
    FinishParagraph();
}

void RtfParser::FinishParagraph()
{
    MarkDetectedLinks(m_paragraph);
    m_document.Paragraphs.append(std::move(m_paragraph));
    // Starts a fresh paragraph in place of the moved-from one.
    m_paragraph = RtfParagraph();
}

RtfDocument ReadPlainText(QByteArrayView bytes)
{
    RtfDocument document;
    // Each line becomes one paragraph with a single unformatted run; only its plain web and mail
    // addresses become links.
    for (const QString &line : SplitLogLines(QString::fromUtf8(bytes))) {
        RtfRun run;
        run.Text = line;
        RtfParagraph paragraph;
        paragraph.Append(run);
        MarkDetectedLinks(paragraph);
        document.Paragraphs.append(std::move(paragraph));
    }
    return document;
}

} // namespace

RtfDocument ReadRtf(QByteArrayView bytes)
{
    // The test is case-sensitive and looks only at the prefix.
    if (!bytes.startsWith(QByteArrayView("{\\rtf")))
        return ReadPlainText(bytes);
    return RtfParser(bytes).Read();
}

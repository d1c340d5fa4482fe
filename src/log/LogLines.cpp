/*
 * Keeps each line as an Entry that points into a block of text and carries the line's first
 * display row at the current width. Append copies a line into a block handed out by Reserve, while
 * AppendText keeps a large text whole and points its entries into it; both record the line through
 * AddEntry. AddEntry adds the line's rows to m_rowCount, so the FirstRow values rise in order and
 * LineOfRow can binary-search them. SetColumns recomputes every FirstRow and empties the row-start
 * cache, which RowStarts fills on demand with the wrapped starts of multi-row lines.
 */
#include "log/LogLines.h"

#include "log/LogText.h"
#include "log/LogWrap.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Short lines share blocks of this many characters; a longer line gets a block of its own.
constexpr qsizetype BlockChars = qsizetype(1) << 20;
// 262,144 characters, a quarter of the 1,048,576-character block; a shared block is only left
// behind for a line shorter than this, so less than a quarter of it goes unused.
constexpr qsizetype OwnBlockFrom = BlockChars / 4;
// Texts at least this long are kept whole rather than copied line by line.
constexpr qsizetype ShareFrom = 16 * 1024;
// The row-start cache holds at most this many lines; older ones drop off the back.
constexpr std::size_t CachedRowStarts = 4;

} // namespace

// Keeps m_columns; with m_openBlock at -1 the next Reserve opens a fresh block, and every view
// returned by Line before this call is left pointing at freed text.
void LogLines::Clear()
{
    m_blocks.clear();
    m_entries.clear();
    m_openBlock = -1;
    m_rowCount = 0;
    m_rowStartCache.clear();
}

// Returns uninitialized room for exactly length characters, which the caller must fill, and
// reports its block index and offset. A long line gets an exact-size block and leaves m_openBlock
// alone, so short lines keep filling the open shared block afterwards.
char16_t *LogLines::Reserve(qsizetype length, qint32 &block, qsizetype &start)
{
    if (length >= OwnBlockFrom) {
        Block own;
        own.Own = std::make_unique_for_overwrite<char16_t[]>(std::size_t(length));
        own.Text = own.Own.get();
        own.Size = own.Capacity = length;
        m_blocks.push_back(std::move(own));
        block = qint32(m_blocks.size() - 1);
        start = 0;
        return m_blocks.back().Own.get();
    }
    // A new shared block is opened when none is open or the open one has too little room left;
    // what remains of the old one stays unused.
    if (m_openBlock < 0 || m_blocks[std::size_t(m_openBlock)].Capacity - m_blocks[std::size_t(m_openBlock)].Size < length) {
        Block shared;
        shared.Own = std::make_unique_for_overwrite<char16_t[]>(std::size_t(BlockChars));
        shared.Text = shared.Own.get();
        shared.Capacity = BlockChars;
        m_blocks.push_back(std::move(shared));
        m_openBlock = qsizetype(m_blocks.size() - 1);
    }
    Block &open = m_blocks[std::size_t(m_openBlock)];
    block = qint32(m_openBlock);
    start = open.Size;
    open.Size += length;
    return open.Own.get() + start;
}

// FirstRow is the row count before this line; Cells stays -1 when LineCells gives -1 for a tab or
// the count does not fit in qint32, and RowsAt then falls back to wrapping.
void LogLines::AddEntry(qint32 block, qsizetype start, QStringView line)
{
    Entry entry{m_rowCount, start, line.size(), block, -1};
    const qsizetype cells = LineCells(line);
    if (cells <= std::numeric_limits<qint32>::max())
        entry.Cells = qint32(cells);
    m_rowCount += RowsAt(entry, m_columns);
    m_entries.push_back(entry);
}

void LogLines::Append(QStringView line)
{
    qint32 block = 0;
    qsizetype start = 0;
    // An empty line reserves nothing and keeps block 0, offset 0; TextOf never reads the block for
    // a zero length, so this holds even while no block exists.
    if (!line.isEmpty()) {
        char16_t *text = Reserve(line.size(), block, start);
        std::memcpy(text, line.utf16(), std::size_t(line.size()) * sizeof(char16_t));
    }
    AddEntry(block, start, line);
}

void LogLines::AppendText(const QString &text)
{
    // Only text with data of its own can be kept: raw data may go away after the call.
    if (text.size() < ShareFrom || !text.data_ptr().isMutable()) {
        ForEachLogLine(text, [this](QStringView line) { Append(line); });
        return;
    }
    // Shared holds its own reference to the text's data, which keeps the buffer alive for as long
    // as the block; Text points into that buffer.
    Block kept;
    kept.Shared = text;
    kept.Text = reinterpret_cast<const char16_t *>(kept.Shared.constData());
    kept.Size = kept.Capacity = text.size();
    m_blocks.push_back(std::move(kept));
    const qint32 block = qint32(m_blocks.size() - 1);
    // base is read after push_back; since ForEachLogLine hands out views into this same buffer,
    // each line's offset is its pointer minus base.
    const char16_t *const base = m_blocks.back().Text;
    ForEachLogLine(QStringView(base, text.size()), [&](QStringView line) {
        AddEntry(block, qsizetype(line.utf16() - base), line);
    });
}

QStringView LogLines::Line(qsizetype index) const
{
    return TextOf(m_entries[std::size_t(index)]);
}

// A zero length returns an empty view before m_blocks is indexed, which empty lines from Append
// rely on.
QStringView LogLines::TextOf(const Entry &entry) const
{
    if (entry.Length == 0)
        return {};
    return QStringView(m_blocks[std::size_t(entry.Block)].Text + entry.Start, entry.Length);
}

// A line whose cell count is known and fits the width takes one row without being wrapped; for
// example 100 cells at 80 columns, or any line with a tab, goes through WrapLine.
qint64 LogLines::RowsAt(const Entry &entry, int columns) const
{
    if (entry.Cells >= 0 && entry.Cells <= columns)
        return 1;
    return entry.Length == 0 ? 1 : WrapLine(TextOf(entry), columns);
}

// Widths below 1 become 1. An unchanged width returns early and keeps the cache; any other width
// recomputes every FirstRow in one pass over the entries.
void LogLines::SetColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    m_columns = columns;
    m_rowStartCache.clear();
    m_rowCount = 0;
    for (Entry &entry : m_entries) {
        entry.FirstRow = m_rowCount;
        m_rowCount += RowsAt(entry, columns);
    }
}

// The difference of consecutive FirstRow values, with m_rowCount standing in after the last line;
// for example FirstRow 10 and the next 13 give 3 rows.
qint64 LogLines::Rows(qsizetype line) const
{
    const std::size_t next = std::size_t(line) + 1;
    return (next < m_entries.size() ? m_entries[next].FirstRow : m_rowCount) - m_entries[std::size_t(line)].FirstRow;
}

qsizetype LogLines::LineOfRow(qint64 row) const
{
    if (m_entries.empty())
        return 0;
    const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), row,
                                        [](qint64 value, const Entry &entry) { return value < entry.FirstRow; });
    return std::max<qsizetype>(0, qsizetype(after - m_entries.begin()) - 1);
}

// Looks through at most four cached lines; a hit is moved to the front so the least recently used
// one is dropped first. Only lines with more than one row are cached.
std::shared_ptr<const std::vector<qsizetype>> LogLines::RowStarts(qsizetype line) const
{
    for (auto it = m_rowStartCache.begin(); it != m_rowStartCache.end(); ++it) {
        if (it->first == line) {
            // splice relinks the node without invalidating it, so it->second is still the found
            // entry.
            m_rowStartCache.splice(m_rowStartCache.begin(), m_rowStartCache, it);
            return it->second;
        }
    }
    auto starts = std::make_shared<std::vector<qsizetype>>();
    const Entry &entry = m_entries[std::size_t(line)];
    if (entry.Cells >= 0 && entry.Cells <= m_columns)
        starts->push_back(0);
    else
        WrapLine(Line(line), m_columns, starts.get());
    if (starts->size() > 1) {
        m_rowStartCache.emplace_front(line, starts);
        if (m_rowStartCache.size() > CachedRowStarts)
            m_rowStartCache.pop_back();
    }
    return starts;
}

#pragma once

#include <QString>
#include <QStringView>

#include <deque>
#include <list>
#include <memory>
#include <vector>

// The log's lines, kept exactly as they were added, with their display rows at a
// given width in cells. A large text is kept as it came (shared, not copied) and its
// lines point into it; small ones are packed into blocks. So a 64 MiB answer of short
// lines costs the log a few bytes a line beyond the text the lookup already holds.
// Rows are counted per line and summed: finding the line at a row is a binary search.
class LogLines
{
public:
    void Clear();
    // One line, copied.
    void Append(QStringView line);
    // The lines of a text, split as ForEachLogLine does.
    void AppendText(const QString &text);

    qsizetype Count() const { return qsizetype(m_entries.size()); }
    // Valid until Clear.
    QStringView Line(qsizetype index) const;

    // Rewraps every line when the width changes.
    void SetColumns(int columns);
    int Columns() const { return m_columns; }

    qint64 RowCount() const { return m_rowCount; }
    qint64 FirstRow(qsizetype line) const { return m_entries[std::size_t(line)].FirstRow; }
    qint64 Rows(qsizetype line) const;
    // The line that holds display row `row` (0-based); the last line past the end.
    qsizetype LineOfRow(qint64 row) const;
    // Where each display row of a line starts, within the line.
    std::shared_ptr<const std::vector<qsizetype>> RowStarts(qsizetype line) const;

private:
    struct Block
    {
        std::unique_ptr<char16_t[]> Own;
        QString Shared;
        const char16_t *Text = nullptr;
        qsizetype Size = 0;
        qsizetype Capacity = 0;
    };
    struct Entry
    {
        qint64 FirstRow;
        qsizetype Start;
        qsizetype Length;
        qint32 Block;
        // LineCells of the line, or -1 when it has tabs or is too long to count.
        qint32 Cells;
    };

    void AddEntry(qint32 block, qsizetype start, QStringView line);
    QStringView TextOf(const Entry &entry) const;
    qint64 RowsAt(const Entry &entry, int columns) const;
    char16_t *Reserve(qsizetype length, qint32 &block, qsizetype &start);

    std::vector<Block> m_blocks;
    // A deque grows without copying: no moment with the old and the new table both alive.
    std::deque<Entry> m_entries;
    qsizetype m_openBlock = -1;
    int m_columns = 80;
    qint64 m_rowCount = 0;
    // Row starts of the last few long lines looked at: painting asks for the same ones again.
    mutable std::list<std::pair<qsizetype, std::shared_ptr<const std::vector<qsizetype>>>> m_rowStartCache;
};

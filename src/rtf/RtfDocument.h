#pragma once

#include <QList>
#include <QString>

// Rich text as the about box shows it, independent of any widget: paragraphs of runs
// that share one character format.
struct RtfRun
{
    QString Text; // a line break inside a paragraph is QChar::LineSeparator
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int FontSize = 0; // in half points; 0 keeps the view's own size
    QString Link;     // the address a click opens; empty for ordinary text

    bool SameFormat(const RtfRun &other) const
    {
        return Bold == other.Bold && Italic == other.Italic && Underline == other.Underline
               && FontSize == other.FontSize && Link == other.Link;
    }
    bool operator==(const RtfRun &) const = default;
};

enum class RtfAlignment { Left, Center, Right, Justify };

struct RtfParagraph
{
    QList<RtfRun> Runs;
    RtfAlignment Alignment = RtfAlignment::Left;

    QString Text() const;
    // Appends text in the given run's format, joining it to the last run when the
    // formats agree.
    void Append(const RtfRun &run);

    bool operator==(const RtfParagraph &) const = default;
};

struct RtfDocument
{
    QList<RtfParagraph> Paragraphs;

    // Paragraphs joined by LF.
    QString PlainText() const;
    bool operator==(const RtfDocument &) const = default;
};

#pragma once

#include <QString>
#include <QtGlobal>

enum TConvertMode : quint8 {
    cmDecode, // "xn--" labels to Unicode
    cmEncode, // non-ASCII labels to "xn--" form
    cmBoth,   // each label the other way round
};

// Converts a name label by label, without any mapping or case folding. One final dot
// is dropped; empty labels elsewhere are kept. The prefix "xn--" counts only in lower
// case. A prefixed label that does not decode is left as it was, prefix included, so
// that what the user sees can still be looked up.
QString ConvertDomain(const QString &name, TConvertMode mode);

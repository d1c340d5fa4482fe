#pragma once

#include <QString>

#include <stdexcept>

// Stored text that does not convert to the kind a caller needs. Nothing in the
// core catches it: it ends the current handler and reaches the general error report.
class EConvertError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Booleans are stored as "true"/"false"; hand-edited files may hold any letter case
// or a number (zero is false).
bool TextToBool(const QString &text);
qint32 TextToInt32(const QString &text);
qint64 TextToInt64(const QString &text);

QString BoolToText(bool value);

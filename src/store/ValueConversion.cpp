#include "store/ValueConversion.h"

namespace {

[[noreturn]] void ThrowNotValid(const QString &text, const char *kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value")
                            .arg(text, QString::fromLatin1(kind))
                            .toStdString());
}

} // namespace

bool TextToBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = trimmed.toDouble(&ok);
    if (!ok)
        ThrowNotValid(text, "boolean");
    return number != 0.0;
}

qint32 TextToInt32(const QString &text)
{
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        ThrowNotValid(text, "integer");
    return value;
}

qint64 TextToInt64(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        ThrowNotValid(text, "integer");
    return value;
}

QString BoolToText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

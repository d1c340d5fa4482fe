/*
 * Converts a domain name between its Unicode and ASCII forms one dot-separated label at a time,
 * through TPunyClass. As the mode allows, labels that begin with the prefix are decoded and the
 * others are encoded; any label the conversion does not change is kept.
 */
#include "idn/ConvertDomain.h"

#include "idn/Punycode.h"

#include <QStringList>

QString ConvertDomain(const QString &name, TConvertMode mode)
{
    // An empty name gives an empty result.
    if (name.isEmpty())
        return {};
    QStringList labels = name.split(u'.');
    if (name.endsWith(u'.'))
        labels.removeLast();

    const QLatin1String prefix("xn--");
    const bool decoding = mode == cmDecode || mode == cmBoth;
    const bool encoding = mode == cmEncode || mode == cmBoth;
    for (QString &label : labels) {
        if (label.startsWith(prefix, Qt::CaseSensitive)) {
            if (!decoding)
                continue;
            const QString core = label.mid(prefix.size());
            const QString decoded = TPunyClass::Decode(core);
            // Decode returns an empty string on failure. In that case, or when the code decodes to
            // itself, the label keeps its prefix.
            if (!decoded.isEmpty() && decoded != core)
                label = decoded;
        } else if (encoding) {
            const QString encoded = TPunyClass::Encode(label);
            // An all-ASCII label, or one Encode cannot convert, comes back unchanged and gets no
            // prefix.
            if (encoded != label)
                label = prefix + encoded;
        }
    }
    return labels.join(u'.');
}

/*
 * Turns typed text into a URL for the desktop, or into nothing: homepage accepts only http or
 * https with a host, and mail accepts only a single plain address.
 */
#include "WebAddress.h"

#include <QRegularExpression>

namespace WebAddress {

std::optional<QUrl> homepage(const QString &text)
{
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (!scheme.match(address).hasMatch())
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString kind = url.scheme().toLower();
    if (!url.isValid() || (kind != QStringLiteral("http") && kind != QStringLiteral("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QUrl> mail(const QString &address)
{
    const QString to = address.trimmed();
    const qsizetype at = to.indexOf(u'@');
    // There must be exactly one @, neither first nor last: @a, a@ and a@b@c all fail.
    if (at <= 0 || at == to.size() - 1 || to.indexOf(u'@', at + 1) >= 0)
        return std::nullopt;
    for (const QChar c : to) {
        if (c.isSpace() || c == u'?' || c == u'&' || c == u',' || c == u';' || c == u'#' || c == u'<' || c == u'>')
            return std::nullopt;
    }
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode makes QUrl percent-encode the address itself.
    url.setPath(to, QUrl::DecodedMode);
    url.setQuery(QStringLiteral("subject"));
    return url;
}

} // namespace WebAddress

#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Addresses typed into a record that the desktop is asked to open. Only web pages and mail
// messages are ever handed over: a path or any other scheme could make the desktop run a program.
namespace WebAddress {

// A web page: http or https with a host; "www.example.cn" gains "http://". Nothing for anything
// else (an empty text, a file path, another scheme).
std::optional<QUrl> homepage(const QString &text);

// A new mail message to the trimmed address, percent-encoded ("mailto:<address>?subject"); nothing
// when the text holds no "@" or cannot be an address (spaces, several addresses, a query).
std::optional<QUrl> mail(const QString &address);

} // namespace WebAddress

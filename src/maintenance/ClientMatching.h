#pragma once

#include <QString>

// How an imported row finds the client it already is.
enum class MatchKey { None, Name, Mobile, Code, TaxNumber };

// What an import does with a row that matches an existing client.
enum class MatchAction { Skip, FillEmpty, Overwrite };

namespace ClientMatching {

// The t_client column a key compares; empty for None.
QString column(MatchKey key);
// The key's name for people ("客户名称" ...).
QString caption(MatchKey key);

// The form two values are compared in: names with full-width characters and spaces folded and
// Latin letters in lower case, whole (the legal form is part of a name: 有限公司 and 股份有限公司
// are two companies); mobile numbers as their digits without a +86; codes and tax numbers folded
// and without spaces, tax numbers in capitals.
QString normalised(MatchKey key, const QString &value);

// A name as normalised() gives it, without its bracketed parts and its legal-form ending
// ("有限公司", "有限责任公司", "股份有限公司"): two names that agree only in this form are possibly one
// company, shown to the user, never merged.
QString nearName(const QString &name);

} // namespace ClientMatching

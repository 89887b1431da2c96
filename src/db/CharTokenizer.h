#pragma once

#include <QString>

struct sqlite3;

// SQLite full-text tokenizer "chars": every character is a token (ASCII letters in lower case,
// ASCII white space left out). A phrase of characters then finds a text of any length anywhere in a
// column, one or two characters included, which the trigram tokenizer cannot. The index only
// proposes rows: LIKE still decides, so folding less than LIKE would be the only way to lose one.
namespace CharTokenizer {

inline constexpr char Name[] = "chars";

// Registered per connection, like a collation: every connection that writes the indexed columns or
// searches the index needs it.
bool registerOn(sqlite3 *connection, QString *error = nullptr);

// The phrase of an FTS5 query that finds `text` in `column`: "{column} : "...""; empty when the
// text has no character the index holds.
QString phrase(const QString &column, const QString &text);

} // namespace CharTokenizer

#pragma once

#include <QString>

struct sqlite3;

// SQLite full-text tokenizer "chars": every character is a token (ASCII letters in lower case,
// ASCII white space left out). A phrase of characters then finds a text of any length anywhere in a
// column, one or two characters included, which the trigram tokenizer cannot. The index only
// proposes rows: LIKE still decides, so folding less than LIKE would be the only way to lose one.
namespace CharTokenizer {

inline constexpr char Name[] = "chars";

// Registered per connection, like a collation, with "pairs": every connection that writes the
// indexed columns or searches the index needs them.
bool registerOn(sqlite3 *connection, QString *error = nullptr);

// The phrase of an FTS5 query that finds `text` in `column`: "{column} : "...""; empty when the
// text has no character the index holds.
QString phrase(const QString &column, const QString &text);

// SQLite full-text tokenizer "pairs": each character with the one after it in its word (a run
// without ASCII white space) is a token, a word's last character a token alone. A single character
// says little about a row where every row holds the same few (the letters of pinyin keys, the
// digits of codes); the pairs a search holds do, and each pair is one token, so a table of pairs
// needs no positions (detail=none) and keeps a one-character prefix index for searches of one.
inline constexpr char PairsName[] = "pairs";

// The FTS5 query that proposes the rows whose columns (indexed by pairs) contain `text`: every pair
// of characters in each of its words, or for a word of one character each token that starts with
// it; empty when the text is white space only.
QString pairsQuery(const QString &text);

} // namespace CharTokenizer

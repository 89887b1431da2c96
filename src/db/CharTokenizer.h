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

// SQLite full-text tokenizer "pairs", for pinyin keys (runs of ASCII letters and digits): each
// letter with the one after it in its word is a token, a word's last letter a token alone. Every
// row's pinyin holds nearly every letter, so single letters say little about a row; the pairs of
// letters a search holds do, and each pair is one token, so a table of pairs needs no positions
// (detail=none) and keeps a one-letter prefix index for searches of one letter.
inline constexpr char PairsName[] = "pairs";

// The FTS5 query that proposes the rows whose pinyin (indexed by pairs) contains `pattern`, letters
// and digits only: every pair of letters it holds, or for one letter each pair that starts with
// it; empty when the pattern holds nothing else.
QString pairsQuery(const QString &pattern);

} // namespace CharTokenizer

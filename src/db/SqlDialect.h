#pragma once

#include "Schema.h"

#include <QString>
#include <QVariantList>

#include <optional>

class QSqlError;

enum class Engine { Sqlite, Postgres };

// The one place that knows which database engine is underneath. Everything else writes plain SQL
// with ? placeholders and asks this class for the few fragments that differ.
class SqlDialect
{
public:
    explicit SqlDialect(Engine engine)
        : m_engine(engine)
    {
    }

    Engine engine() const { return m_engine; }
    QString driverName() const;
    QString engineName() const;

    QString createTable(const TableDef &table) const;
    QString createIndex(const IndexDef &index) const;
    // "ALTER TABLE ... ADD COLUMN ..." for a column a later step adds to an existing table.
    QString addColumn(const QString &table, const ColumnDef &column) const;
    // Run before createTextSearch, on its own: PostgreSQL needs pg_trgm, which a user without the
    // right to add it may not get. Empty where nothing is needed.
    QString textSearchPrerequisite() const;
    // The search index and, where the engine keeps it apart from the table, what fills it and
    // keeps it current.
    QStringList createTextSearch(const TextSearchDef &search) const;
    // What createTextSearch made, taken away; nothing fails when it is not there.
    QStringList dropTextSearch(const TextSearchDef &search) const;
    // On SQLite: the trigger that copies each new row of the table into its search index, and the
    // statement that copies the rows whose key is above the one bound instead, all at once (a bulk
    // load drops the trigger meanwhile). Empty on PostgreSQL, whose index is part of the table.
    QString textSearchInsertTrigger(const TextSearchDef &search) const;
    QString textSearchFillAbove(const TextSearchDef &search) const;

    // "expr = ?" ignoring letter case.
    QString equalsIgnoreCase(const QString &expr) const;
    // "expr LIKE ?" ignoring letter case, with the backslash as escape character; bind a pattern
    // made by likeContains/likeStartsWith.
    QString likeIgnoreCase(const QString &expr) const;
    static QString likeContains(const QString &text);
    static QString likeStartsWith(const QString &text);
    static QString escapeLike(const QString &text);
    // "expr starts with ?" ignoring letter case, in a form an index of order CaselessPrefix serves;
    // bind likeStartsWith(text).
    QString startsWithIgnoreCase(const QString &expr) const;
    // "column contains text" ignoring letter case: exactly the rows likeIgnoreCase(column) gives for
    // likeContains(text), found through the column's search index when it has one (on PostgreSQL,
    // its trigram index where the planner finds it pays). The values to bind are appended to *params.
    QString containsIgnoreCase(const QString &table, const QString &column, const QString &text,
                               QVariantList *params) const;
    // "column contains text" as containsIgnoreCase, or where the text has Latin letters, "or the
    // pinyin kept beside it (Pinyin::keyOf) contains them": the initials or full pinyin of the name
    // hold the letters, and for a mixed text (上海hx) the name holds its Han characters. Through the
    // search indexes of both columns where there are, unless `scan` (a common text).
    // `alsoIn`: further columns that may contain the text itself (the goods' codes).
    QString containsNameOrPinyin(const QString &table, const QString &column, const QString &pinyinColumn,
                                 const QString &text, QVariantList *params, bool scan = false,
                                 const QStringList &alsoIn = {}) const;
    // "column starts with text" ignoring letter case, or where the text has Latin letters, "or a word
    // of the pinyin kept beside it (its initials or a full pinyin) starts with them", and for a mixed
    // text (张s) the name holds its Han characters. The pinyin through its search index where there
    // is one.
    QString startsWithNameOrPinyin(const QString &table, const QString &column, const QString &pinyinColumn,
                                   const QString &text, QVariantList *params) const;
    // The FTS5 query that proposes the rows where `columns` (all in `search`) contain `text`;
    // empty when the index cannot look for it. An index by pairs is asked for the rarest few pairs
    // of a long word (CharTokenizer::pairSample), unless `everyPair`.
    static QString searchQuery(const TextSearchDef &search, const QStringList &columns, const QString &text,
                               bool everyPair = false);
    // A statement of the keys of the rows the search indexes propose for containsNameOrPinyin's
    // text, with its values: every row it finds is among them. With `duplicates`, a row found in
    // both indexes may come twice (for counting up to a limit, which then stops early). With
    // `everyPair`, a long run of letters is looked for by each of its pairs: fewer rows proposed,
    // each list read. Nothing where the indexes cannot look for the text, and on PostgreSQL.
    struct Proposal
    {
        QString sql;
        QVariantList params;
    };
    std::optional<Proposal> proposedByIndexes(const QString &table, const QString &column, const QString &pinyinColumn,
                                              const QString &text, const QStringList &alsoIn = {},
                                              bool duplicates = false, bool everyPair = false) const;
    // "expr" as a sort key of a text column: Chinese in pinyin order.
    QString orderByText(const QString &expr) const;
    // A condition most rows meet (enabled clients): keeps SQLite, which has no statistics unless
    // asked, from reading it through its index and sorting the whole result for a first screen.
    QString likelyTrue(const QString &condition) const;

    // "expr" matches a literal head followed by exactly `digits` decimal digits; bind digitsPattern().
    QString matchesDigits(const QString &expr) const;
    QString digitsPattern(const QString &head, int digits) const;

    // The year and month of a date column as "yyyy-MM", '' for a row without a date (before
    // 1901-08-14, or NULL): a group key that sorts as the months do.
    QString monthOf(const QString &column) const;
    // Whole days from `from` to `to` (both date expressions).
    QString daysBetween(const QString &from, const QString &to) const;
    QString boolLiteral(bool value) const;
    // "expr comes after the bound value" in an ORDER BY expr ASC/DESC, NULLs placed as the engine
    // sorts them (SQLite first when ascending, PostgreSQL last). Nothing is bound for a null value.
    QString sortsAfter(const QString &expr, bool ascending, bool valueIsNull) const;
    QString lengthFunction() const { return QStringLiteral("length"); }

    QString beginWriteTransaction() const;
    // Statement that serialises writers of one numbered series until the transaction ends; empty
    // where the write transaction already does (SQLite takes the database's write lock at BEGIN).
    QString lockSeriesStatement() const;
    // Added to a SELECT inside a write transaction: the rows read (and their table) stay as they are
    // until the transaction ends, where the write transaction alone does not hold them (PostgreSQL).
    QString holdRowsRead() const;
    // Appended to a read inside a write transaction: the rows read stay as read until it ends.
    QString lockRowsRead() const;

    QString compactStatement() const;

    // The names of the tables the program's statements reach (SQLite's own excluded).
    QString listTablesStatement() const;
    // Every (table, column) pair of the program's tables, in one statement.
    QString listColumnsStatement() const;

    // The statement failed only because another connection holds the database; trying again later
    // may succeed. PostgreSQL waits for its locks instead.
    bool isBusy(const QSqlError &error) const;

private:
    QString columnDefinition(const ColumnDef &column) const;

    Engine m_engine;
};

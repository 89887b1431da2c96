#pragma once

#include <QString>
#include <QStringList>

// config.ini: [section] lines followed by key=value lines. Sections and keys match without regard
// to case, backslashes are literal, text is UTF-8 (a file that is not is read as GB18030, as the
// earlier program wrote it, and written back as UTF-8). Every write goes to the file at once; the file
// is created only when a key is first written. A write reads the file again first and changes only
// its own key's line: comments, unknown lines and sections added by hand meanwhile are kept.
class IniConfig
{
public:
    explicit IniConfig(QString path);

    const QString &path() const { return m_path; }
    void reload();

    bool contains(const QString &section, const QString &key) const;
    // The trimmed value, or the default when the key is absent.
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    // Absent or not a whole number: the default. Booleans: any number other than 0 is true.
    int intValue(const QString &section, const QString &key, int defaultValue) const;
    bool boolValue(const QString &section, const QString &key, bool defaultValue) const;

    // False when the file cannot be written; the value is then not kept either.
    bool setValue(const QString &section, const QString &key, const QString &value);
    bool setValue(const QString &section, const QString &key, int value);
    bool setBool(const QString &section, const QString &key, bool value);

    const QString &lastError() const { return m_lastError; }
    // True the first time it is asked after a write failed: a file that cannot be written is
    // reported once, not at every write.
    bool takeUnreportedFailure();

private:
    struct Entry
    {
        qsizetype line = -1;
        QString value;
    };
    Entry find(const QString &section, const QString &key) const;
    bool save(const QStringList &lines);

    QString m_path;
    QStringList m_lines;
    QString m_lastError;
    bool m_failed = false;
    bool m_failureReported = false;
};

/*
 * Reads and writes an INI file as a list of lines, so anything it does not change, comments and
 * unknown keys included, is written back untouched. reload loads and decodes the file, find
 * locates a key inside a named section, and the getters and setValue build on find. setValue
 * rereads the file, edits or inserts one line and saves through a QSaveFile. A failed save is
 * remembered, so takeUnreportedFailure can let the caller show it once.
 */
#include "IniConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

bool isSectionLine(const QString &trimmed)
{
    return trimmed.startsWith(u'[') && trimmed.endsWith(u']');
}

QString sectionName(const QString &trimmed)
{
    // "[ db ]" gives "db"; section names are compared without regard to case below.
    return trimmed.mid(1, trimmed.size() - 2).trimmed();
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

} // namespace

IniConfig::IniConfig(QString path)
    : m_path(std::move(path))
{
    reload();
}

void IniConfig::reload()
{
    // Cleared first, so a missing or unreadable file reads as an empty config.
    m_lines.clear();
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    // Not UTF-8: a file the earlier Windows program wrote, in the Chinese ANSI code page.
    if (utf8.hasError()) {
        // GB18030 is tried only when the text is not valid UTF-8 and the decoder is available;
        // otherwise the UTF-8 result is kept, replacement characters included.
        QStringDecoder chinese("GB18030");
        if (chinese.isValid())
            text = chinese(bytes);
    }
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(u'\n');
    // Drops the empty piece after a final newline, so save, which adds one back, does not grow the
    // file.
    if (!m_lines.isEmpty() && m_lines.constLast().isEmpty())
        m_lines.removeLast();
}

IniConfig::Entry IniConfig::find(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString trimmed = m_lines.at(i).trimmed();
        if (isSectionLine(trimmed)) {
            // Every header resets inSection, so a section named twice is searched in both blocks,
            // and the first matching key wins.
            inSection = sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || isComment(trimmed))
            continue;
        const qsizetype eq = trimmed.indexOf(u'=');
        // Skips lines with no '=' and lines with nothing before it.
        if (eq <= 0)
            continue;
        if (trimmed.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return {i, trimmed.mid(eq + 1).trimmed()};
    }
    return {};
}

bool IniConfig::contains(const QString &section, const QString &key) const
{
    return find(section, key).line >= 0;
}

QString IniConfig::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry entry = find(section, key);
    return entry.line >= 0 ? entry.value : defaultValue;
}

int IniConfig::intValue(const QString &section, const QString &key, int defaultValue) const
{
    const Entry entry = find(section, key);
    if (entry.line < 0)
        return defaultValue;
    bool ok = false;
    const int number = entry.value.toInt(&ok);
    // Text that is not a whole number gives the default, just as a missing key does.
    return ok ? number : defaultValue;
}

bool IniConfig::boolValue(const QString &section, const QString &key, bool defaultValue) const
{
    // Any non-zero number is true; words such as "true" give the default.
    return intValue(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniConfig::setValue(const QString &section, const QString &key, const QString &value)
{
    // The file as it is now: lines, sections and comments someone added while the program ran are
    // written back as they are, and a key that already holds the value is not written at all.
    reload();
    const Entry entry = find(section, key);
    // find trims the stored value, so the new value is compared trimmed.
    if (entry.line >= 0 && entry.value == value.trimmed())
        return true;
    QStringList lines = m_lines;
    if (entry.line >= 0) {
        const QString &old = lines.at(entry.line);
        // The key keeps its written spelling and case; spaces around '=' are not kept.
        const QString writtenKey = old.left(old.indexOf(u'=')).trimmed();
        lines[entry.line] = writtenKey + u'=' + value;
    } else {
        // Append to the last block of the section, or add the section at the end.
        qsizetype insertAt = -1;
        bool inSection = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString trimmed = lines.at(i).trimmed();
            if (isSectionLine(trimmed)) {
                inSection = sectionName(trimmed).compare(section, Qt::CaseInsensitive) == 0;
                if (inSection)
                    insertAt = i + 1;
            } else if (inSection && !trimmed.isEmpty()) {
                // The insertion point ends up after the last non-blank line of the last block of
                // that section. For "[db]", "host=a", "", "[config]", a new [db] key goes after
                // "host=a".
                insertAt = i + 1;
            }
        }
        if (insertAt < 0) {
            // A blank line keeps the new section apart from the one before it.
            if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
                lines.append(QString());
            lines.append(u'[' + section + u']');
            insertAt = lines.size();
        }
        lines.insert(insertAt, key + u'=' + value);
    }
    if (!save(lines))
        return false;
    // The kept lines change only once the file is saved.
    m_lines = lines;
    return true;
}

bool IniConfig::setValue(const QString &section, const QString &key, int value)
{
    return setValue(section, key, QString::number(value));
}

bool IniConfig::setBool(const QString &section, const QString &key, bool value)
{
    return setValue(section, key, value ? 1 : 0);
}

bool IniConfig::save(const QStringList &lines)
{
    const auto fail = [this](const QString &why) {
        m_lastError = why;
        m_failed = true;
        return false;
    };
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return fail(QStringLiteral("无法创建目录 %1").arg(QDir::toNativeSeparators(info.absolutePath())));
    // QSaveFile writes to a temporary file and replaces the original only on commit, so a failed
    // write leaves the old file whole.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // Always written as UTF-8 with LF endings, so a GB18030 file changes encoding on its first
    // write.
    file.write(lines.join(u'\n').toUtf8());
    file.write("\n");
    if (!file.commit())
        return fail(file.errorString());
    m_lastError.clear();
    return true;
}

bool IniConfig::takeUnreportedFailure()
{
    // True at most once: after the first failure is taken, later ones return false as well.
    if (!m_failed || m_failureReported)
        return false;
    m_failureReported = true;
    return true;
}

#include "ApplicationSetup.h"

#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Texts Qt's file dialogs show that its Chinese catalogue does not carry (the kind of a folder,
// a drive, a link).
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> texts {
            {"Folder", QStringLiteral("文件夹")},  {"File Folder", QStringLiteral("文件夹")},
            {"Drive", QStringLiteral("驱动器")},   {"Shortcut", QStringLiteral("快捷方式")},
            {"Alias", QStringLiteral("快捷方式")}, {"Unknown", QStringLiteral("未知")},
            {"File", QStringLiteral("文件")},      {"%1 File", QStringLiteral("%1 文件")},
        };
        return texts.value(QByteArray(sourceText));
    }
};

bool isChinese(const QByteArray &localeName)
{
    return localeName.startsWith("zh_CN");
}

} // namespace

void useChineseDatesInQtDialogs()
{
    // Qt's dialogs write dates through the system locale, which Qt reads from the environment
    // once: it must say Chinese before the application object exists.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty() && !isChinese(all)) {
        // LC_ALL would override the time category: keep its value for everything else.
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    if (!isChinese(qgetenv("LC_ALL")))
        qputenv("LC_TIME", "zh_CN.UTF-8");
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/varnel-crm-%1.png").arg(size), QSize(size, size));
    return icon;
}

bool setUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("varnel-crm"));
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.varnel.crm"));
    QApplication::setWindowIcon(programIcon());
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto *translator = new QTranslator(&app);
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QApplication::installTranslator(translator);
    // Installed last, so asked first; it answers only for the texts the catalogue lacks.
    QApplication::installTranslator(new MissingQtTexts(&app));
    return true;
}

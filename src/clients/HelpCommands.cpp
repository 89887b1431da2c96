#include "HelpCommands.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace HelpCommands {

QString fileName(Document document)
{
    switch (document) {
    case Document::Guide:
        return QStringLiteral("help.html");
    case Document::Readme:
        return QStringLiteral("readme.txt");
    case Document::WhatsNew:
        break;
    }
    return QStringLiteral("whatisnew.txt");
}

QString defaultFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help"));
}

QString webSite()
{
    return QStringLiteral("https://www.varnel.cn");
}

bool openDocument(AppContext &context, Document document, const QString &folder)
{
    const QString path = QDir(folder).filePath(fileName(document));
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        context.prompter().ShowMess(QStringLiteral("找不到帮助文件 %1 ，请重新安装本软件！").arg(shown),
                                    MessageKind::Warning);
        return false;
    }
    Desktop *desktop = context.desktop();
    if (!desktop || !desktop->openFile(QFileInfo(path).absoluteFilePath())) {
        context.prompter().ShowMess(QStringLiteral("无法打开文件 %1 ，请检查系统中是否有可以打开它的程序！").arg(shown),
                                    MessageKind::Warning);
        return false;
    }
    return true;
}

bool openWebSite(AppContext &context)
{
    Desktop *desktop = context.desktop();
    if (!desktop || !desktop->openUrl(webSite())) {
        context.prompter().ShowMess(
            QStringLiteral("无法打开网址 %1 ，请检查系统中是否设置了默认浏览器！").arg(webSite()),
            MessageKind::Warning);
        return false;
    }
    return true;
}

} // namespace HelpCommands

/*
 * Opens the help documents and the maker's web site through the desktop, and maps windows to pages
 * of the guide for F1. fileName and defaultFolder give the path. openGuidePage checks that the
 * file exists before asking the desktop to open it, and reports either failure through the
 * prompter. guidePage builds its window-to-page table once. HelpKey, installed on the whole
 * application, walks from the window that got F1 up through the windows it belongs to until one
 * has a page.
 */
#include "HelpCommands.h"

#include "core/AppContext.h"
#include "core/Desktop.h"
#include "core/ProgramHome.h"
#include "core/Prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

namespace HelpCommands {

// WhatsNew, and any value outside the three cases, falls through to "whatisnew.txt".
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
    return QDir(ProgramHome::sharedDataFolder(QCoreApplication::applicationDirPath())).filePath(QStringLiteral("help"));
}

QString webSite()
{
    return QStringLiteral("https://www.varnel.cn");
}

bool openDocument(AppContext &context, Document document, const QString &folder)
{
    return openGuidePage(context, fileName(document), folder);
}

bool openGuidePage(AppContext &context, const QString &page, const QString &folder)
{
    // The message shows the path with the platform's separators, while the check and the opening
    // use the path as built.
    const QString path = QDir(folder).filePath(page);
    const QString shown = QDir::toNativeSeparators(path);
    // A missing file is told apart from one the desktop cannot open, so the operator gets a
    // different message for each; a null desktop counts as one that cannot open it.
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
    // A null desktop is reported the same way as a browser that fails to open the address.
    if (!desktop || !desktop->openUrl(webSite())) {
        context.prompter().ShowMess(
            QStringLiteral("无法打开网址 %1 ，请检查系统中是否设置了默认浏览器！").arg(webSite()),
            MessageKind::Warning);
        return false;
    }
    return true;
}

QString guidePage(const QString &windowObjectName)
{
    // One page per chapter of the guide, so any viewer lands on the right one: a viewer opened on
    // a file may drop a #section.
    static const QHash<QString, QString> pages = [] {
        const QList<std::pair<const char *, QStringList>> chapters {
            {"start.html", {"frmSplash", "frmOperLogin"}},
            {"clients.html", {"FrmMain", "frmCltEdit", "DlgCltCx", "TFrmDispFieldXZ", "TfrmRowArrangeGl"}},
            {"records.html",
             {"TFrmActivityEdit", "TfrmEmpEdit",     "TfrmBaojiaEdit",   "TfrmHeTongEdit", "TfrmHuiFangEdit",
              "TfrmTousuEdit",    "TfrmCltGoodEdit", "frmActivityMan",   "frmBaoJiaMan",   "frmHeTongMan",
              "frmHuiFangMan",    "frmTouSuMan",     "FrmActivityEdit1", "frmBaoJiaEdit1", "frmHeTongEdit1",
              "frmHuiFangEdit1",  "FrmTouSuEdit1",   "DLGcltRecXZ",      "frmCltLDrecGL",  "frmCltLDrecEdit"}},
            {"sales.html", {"frmXiaoShouEdit", "FrmOutXiaoshouDeptGl", "frmOutXiaoShouDeptCX", "DlgGoodXz"}},
            {"reports.html", {"FrmReportGl", "frmReportDesigner", "frmReportPreview", "frmPreview", "frmGridPreview"}},
            {"statistics.html",
             {"frmCltStatCx", "frmLXdetailTj", "frmBJdetailTj", "frmHTdetailTJ", "frmXSdetailTJ", "FrmHFdetailTJ",
              "FrmTSdetailTJ", "frmAwokeGl", "frmPostpone", "TfrmAwokeEdit"}},
            {"import.html", {"frmExcelImport", "frmExportEmail"}},
            {"backup.html", {"FrmDataBack", "FrmBackupView", "dlgRestorePassword", "FrmDataClear"}},
            {"operators.html", {"FrmOperGl", "FrmLimitGl", "frmModPass", "DLGselectEmpSTR"}},
            {"reference.html",
             {"FrmCodeMan", "FrmTreeCodeMan", "frmGoodGL", "frmGoodEdit", "frmEmpListMan", "frmEmpListEdit",
              "frmImageDisp", "FrmUserInfo", "frmZDYset"}},
        };
        // Built once, on the first call; a window listed under two chapters would keep the later
        // page. A name not in the table yields an empty string.
        QHash<QString, QString> byWindow;
        for (const auto &[page, windows] : chapters)
            for (const QString &window : windows)
                byWindow.insert(window, QString::fromLatin1(page));
        return byWindow;
    }();
    return pages.value(windowObjectName);
}

namespace {

class HelpKey : public QObject
{
public:
    HelpKey(AppContext &context, QObject *parent)
        : QObject(parent)
        , m_context(context)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // As an application-wide filter it sees every event of every object; only key presses
        // aimed at widgets go further, and of those only F1 with no modifier.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
            return false;
        // A message box or picker in front of a window has no section: the window behind it has.
        QString page = fileName(Document::Guide);
        // Walks from the focused window to its parent widget's window, and on up, until an
        // objectName is known. For example, a dialog not in the table whose parent is frmCltStatCx
        // opens statistics.html. A chain with no known name opens help.html.
        for (const QWidget *window = static_cast<QWidget *>(watched)->window(); window;
             window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
            const QString found = guidePage(window->objectName());
            if (!found.isEmpty()) {
                page = found;
                break;
            }
        }
        openGuidePage(m_context, page);
        // The F1 press is consumed, so the focused widget does not also handle it.
        return true;
    }

private:
    AppContext &m_context;
};

} // namespace

void installHelpKey(AppContext &context, QObject *owner)
{
    // The filter is parented to owner and deleted with it; Qt drops a destroyed filter from the
    // application.
    qApp->installEventFilter(new HelpKey(context, owner));
}

} // namespace HelpCommands

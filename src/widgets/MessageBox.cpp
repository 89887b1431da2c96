/*
 * Implements the MessageBoxPrompter dialogs with Chinese captions and button texts: message boxes,
 * file and folder choosers, and a text prompt. Each dialog is parented to the active modal widget,
 * or else to the active window. The three choosers share runFileDialog. It puts a proxy model in
 * front of the dialog's file model, so the size column is written by fileSizeText.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

namespace {

// The file dialog's size column as a Chinese desktop writes it ("100 字节", "2 KB", "1.5 MB"):
// Qt's own writes "bytes" and "KiB".
class ChineseFileSizes : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        // If the source is not a QFileSystemModel, qobject_cast gives null and every value passes
        // through unchanged.
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        // Only the display text of column 1, the size column, is replaced. Folders, other roles
        // and other columns keep Qt's values.
        if (files && role == Qt::DisplayRole && index.column() == 1) {
            const QModelIndex source = mapToSource(index);
            if (!files->isDir(source))
                return fileSizeText(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QString runFileDialog(QWidget *owner, const QString &title, const QString &folder, const QString &filter,
                      QFileDialog::AcceptMode accept, QFileDialog::FileMode mode)
{
    QFileDialog dialog(owner, title, folder, filter);
    dialog.setObjectName(QStringLiteral("dlgChooseFile"));
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    // Directory mode adds ShowDirsOnly, so a folder chooser lists no files.
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    // The proxy is parented to the dialog, so it is deleted with the dialog.
    dialog.setProxyModel(new ChineseFileSizes(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Cancel gives an empty string; otherwise the result is the first selected path.
    return dialog.selectedFiles().value(0);
}

} // namespace

QString fileSizeText(qint64 bytes)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // Sizes under 1024 are shown exactly, in bytes.
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    // Kilobytes round up to a whole number. For example, 1025 bytes is 1.00098 KB, which ceil
    // makes 2 KB.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(chinese.toString(std::ceil(double(bytes) / 1024), 'f', 0));
    // Megabytes show one decimal and gigabytes two. For example, 1572864 bytes is 1572864 /
    // 1048576 = 1.5 MB.
    if (bytes < 1024LL * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(chinese.toString(double(bytes) / (1024 * 1024), 'f', 1));
    return QStringLiteral("%1 GB").arg(chinese.toString(double(bytes) / (1024 * 1024 * 1024), 'f', 2));
}

QWidget *MessageBoxPrompter::owner()
{
    // A modal dialog that is open takes precedence, so the new box stacks on top of it. With
    // neither a modal widget nor an active window, the owner is null.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

int MessageBoxPrompter::ShowMess(const QString &text, MessageKind kind)
{
    QMessageBox box(owner());
    box.setText(text);
    switch (kind) {
    case MessageKind::Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(QStringLiteral("提示"));
        break;
    case MessageKind::Question:
    case MessageKind::Confirm:
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("询问"));
        break;
    case MessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(QStringLiteral("警告"));
        break;
    case MessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(QStringLiteral("错误"));
        break;
    }
    // Kinds that isQuestion rejects get only a 确定 button, and those calls return 0.
    if (!isQuestion(kind)) {
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.exec();
        return 0;
    }
    QPushButton *yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
    // Confirm makes No the default button, so Enter answers No; Question makes Yes the default.
    box.setDefaultButton(kind == MessageKind::Confirm ? no : yes);
    box.setEscapeButton(no); // Esc and the close box answer No
    box.exec();
    // Every way of closing other than clicking 是 returns No.
    return box.clickedButton() == yes ? Yes : No;
}

QString MessageBoxPrompter::chooseOpenFile(const QString &title, const QString &folder, const QString &filter)
{
    return runFileDialog(owner(), title, folder, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString MessageBoxPrompter::chooseSaveFile(const QString &title, const QString &folder, const QString &filter)
{
    return runFileDialog(owner(), title, folder, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString MessageBoxPrompter::chooseFolder(const QString &title, const QString &folder)
{
    return runFileDialog(owner(), title, folder, {}, QFileDialog::AcceptOpen, QFileDialog::Directory);
}

bool MessageBoxPrompter::askText(const QString &title, const QString &label, QString &text, bool password)
{
    QInputDialog dialog(owner());
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    // On cancel, text is left as it was; it changes only when the dialog is accepted.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.textValue();
    return true;
}

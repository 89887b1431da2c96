#pragma once

#include "ClientImport.h"
#include "ImportMapping.h"
#include "SheetSource.h"

#include <QDialog>

#include <memory>

class AppContext;
class QComboBox;
class QLabel;
class QListWidget;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class ImportPreview;

// "Excel 数据导入" (TfrmExcelImport): 数据准备, 源文件, 对应字段, 结果预览, then "完成" writes the
// preview through ClientImport, all or nothing. The pairing chosen is kept while the user goes back
// and forth; the preview shows what a real run would do (a dry run) before anything is written.
class ExcelImportWizard : public QDialog
{
    Q_OBJECT
public:
    ExcelImportWizard(AppContext &context, QWidget *parent = nullptr);
    ~ExcelImportWizard() override;

    int step() const { return m_step; }
    // The sample workbook shipped beside the program.
    static QString sampleFile(AppContext &context);

private:
    QWidget *buildPreparePage();
    QWidget *buildSourcePage();
    QWidget *buildMappingPage();
    QWidget *buildPreviewPage();
    void showStep(int step);
    void next();
    void previous();
    bool openWorkbook();
    void showSheet(int index);
    void fillMapping();
    void takeMapping();
    bool buildPreview();
    // A click on a title of the preview: its rows by that column, going up and then down.
    void sortPreview(int column, Qt::SortOrder order);
    void runDry();
    void finish();
    // Runs the import with a progress bar; false (said) when it was cancelled or failed.
    bool runImport(const ImportOptions &options);
    void batchChange();
    void deleteRows();
    void exportErrors();
    // 只导入正确的行: the rows without errors written, the others to an error workbook.
    void importGoodRows();
    void undoImport();
    void showProgress(const ImportProgress &progress, int total, qint64 elapsedMs);
    QString chooseErrorsFile();
    // The refused rows of the last run as an error workbook; the rows written, -1 on failure.
    int writeErrors(const QString &file, QString *error);
    // The last run's refusals marked in the preview and listed below it.
    void showRefusals();
    void goToRefusal(int line);
    // Reading with the window live: the events of the ten times a second `progress` comes are
    // handled, and 取消 then stops the reading.
    bool answerWhileBusy();
    // How far the file is read, on the bar; then answerWhileBusy().
    bool showReading(const ImportProgress &progress);
    ImportOptions options(bool dryRun) const;
    void cancel();
    void reject() override;

    AppContext &m_context;
    std::unique_ptr<SheetSource> m_source;
    QStringList m_titles; // the chosen sheet's first row
    QList<ImportField> m_fields;
    ImportSummary m_lastSummary;
    bool m_busy = false;
    bool m_cancelRequested = false;
    int m_step = 0;
    std::pair<int, Qt::SortOrder> m_previewOrder {-1, Qt::AscendingOrder}; // as the grid shows it

    QStackedWidget *m_pages;
    QLineEdit *m_sampleFile;
    QLineEdit *m_fileName;
    QComboBox *m_sheets;
    QComboBox *m_encoding;
    QTableWidget *m_sheetGrid;
    QLabel *m_notes;
    QTableWidget *m_mappingGrid;
    ImportPreview *m_previewModel;
    QTableView *m_preview;
    QProgressBar *m_progress;
    QLabel *m_dryRun;
    QListWidget *m_refusalList;
    QComboBox *m_matchKey;
    QComboBox *m_matchAction;
    QPushButton *m_previous;
    QPushButton *m_next;
    QPushButton *m_cancel;
};

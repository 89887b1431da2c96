#pragma once

#include "ClientImport.h"
#include "ImportMapping.h"
#include "PreviewWindowReader.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class SheetSource;

// The rows of the 结果预览 grid, one column per field, without holding the file: building it reads
// the sheet once and keeps only each row's sheet row number; the cells shown are read again from
// the source a window at a time. What the user changes is kept beside it (edits by column and sheet
// row, deleted rows left out of the row list), and feed() hands the import the sheet's rows with
// those changes, so "完成" writes exactly what the grid shows. The grid's cells outside the window
// show "…" while their window is read on a thread of its own: far down a large file that takes
// a while, and the window stays live meanwhile.
class ImportPreview : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int WindowRows = 1000; // rows of cells read and held at a time

    explicit ImportPreview(QObject *parent = nullptr);
    ~ImportPreview() override;

    // What a cell shows while its rows are being read.
    static QString pendingText() { return QStringLiteral("…"); }

    // Reads `sheet` of `source` through `fields`; the rows appear as they are read. `progress` is
    // told the rows read every so often, and how far the file is read also while no row comes; it
    // returns false to stop. False with a reason when the
    // sheet cannot be read or the building was stopped; the rows read until then stay, but the
    // preview is not complete. `source` must stay open while the preview is used.
    bool build(SheetSource &source, int sheet, const QList<ImportField> &fields, const ImportProgressSink &progress,
               QString *error);
    void clear();
    bool isComplete() const { return m_complete; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Shows the rows in the order of `column`'s values as the grid shows them (Chinese by pinyin,
    // digits by value, empty cells first going up), or in the sheet's order for -1. The import
    // still takes the rows in the sheet's order, so the file's first of two equal rows is the one
    // kept whatever the grid shows. The column is read from the source once, `progress` told as
    // build() tells it; false with a reason when the file cannot be read or the reading was
    // stopped, the order then as it was.
    bool sortBy(int column, Qt::SortOrder order, const ImportProgressSink &progress, QString *error);
    void sort(int column, Qt::SortOrder order) override { sortBy(column, order, {}, nullptr); }

    // Writes `value` into `column` of each of `rows` (批量修改当前所选列).
    void setValue(const QList<int> &rows, int column, const QString &value);
    // Leaves `rows` out of the preview (删除当前指定所选行).
    void removeRowsAt(QList<int> rows);

    // Rows the import refused, by sheet row, with why: drawn in red with the reasons as tooltip.
    // The rows are numbered by their sheet row, as the messages name them.
    void setRefusals(const QHash<int, QString> &reasons);

    // The sheet row a preview row comes from, and back (-1 when the row is not in the preview).
    int sheetRow(int row) const;
    int rowOfSheetRow(int sheetRow) const;
    // A row's values as the grid shows them.
    QStringList rowValues(int row) const;

    // The preview's rows with their edits, in order, as the import reads them. Reads the source
    // again; a source that no longer gives the rows it gave fails with a reason.
    ImportRowFeed feed() const;

    // Rows whose cells are held in memory now (the window), however long the sheet.
    int rowsHeld() const { return int(m_window.size()); }

signals:
    // The user changed cells (an edit or 批量修改); not sent for rows read into the window.
    void edited();

private:
    // The cell from the user's edits or the window; nothing when its row is not held.
    std::optional<QString> heldCell(int row, int column) const;
    // What a cell not held gives: its window read there and then, or "…" while it is read beside.
    enum class Unread { ReadNow, ReadBeside };
    QString cell(int row, int column, Unread unread) const;
    void readWindow(int row) const;
    void readWindowLater(int row) const;
    void takeWindow(quint64 read, PreviewWindowReader::Window &&window);
    void stopWindowRead() const;
    // The preview rows of the window around `row`, and their sheet rows.
    std::pair<int, int> windowAround(int row) const;
    std::vector<int> windowRows(int row) const;

    SheetSource *m_source = nullptr;
    int m_sheet = 0;
    QList<ImportField> m_fields;
    std::vector<int> m_sheetRows; // the sheet row of each preview row, ascending until sorted
    bool m_inSheetOrder = true;
    mutable QHash<int, int> m_rowOfSheetRow; // sheet row -> preview row once sorted, made when asked
    // The preview's sheet rows in the sheet's order, as the source gives them.
    std::vector<int> sheetRowsAscending() const;
    void setRowOrder(std::vector<int> sheetRows, bool inSheetOrder);
    QHash<int, QString> m_refusals; // by sheet row
    int m_shown = 0; // rows announced to the views while building
    QList<QHash<int, QString>> m_edits; // per column: sheet row -> text typed
    mutable std::map<int, QStringList> m_window; // sheet row -> values read from the source
    bool m_complete = false;
    mutable bool m_reading = false; // the source is being read through: no window read inside it
    mutable PreviewWindowReader m_windowReader;
    mutable std::pair<int, int> m_pendingRows {-1, -1}; // the window being read, as preview rows
    mutable quint64 m_windowRead = 0; // counts the reads started, so a stale one is not taken
};

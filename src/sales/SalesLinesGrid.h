#pragma once

#include "reference/GoodsPick.h"

#include <QObject>
#include <QStringList>

class AppContext;
class DataGrid;
class RowBufferModel;
class SalesDocument;
class QWidget;

// The lines grid of a sales document, shared by the document window and the entry from the
// client: columns in the window's order, amounts recomputed exactly whenever price, quantity or
// rate change, new lines with rate 1, the goods picker on the name column's button.
class SalesLinesGrid : public QObject
{
    Q_OBJECT
public:
    // `fields` in display order; their titles come from the lines' standard captions.
    SalesLinesGrid(AppContext &context, SalesDocument &document, const QStringList &fields, GoodsPickMode pickMode,
                   QWidget *parent);

    DataGrid *grid() const { return m_grid; }
    RowBufferModel *model() const { return m_model; }
    int columnOf(const QString &field) const { return int(m_fields.indexOf(field)); }

    // The lines can be typed into (name, type, 规格 and unit come only from the catalogue).
    void setEditable(bool editable);
    // The stored column layout, then the operator's number formats.
    bool loadLayout(const QString &name);
    // Tells the grid the document's lines were replaced.
    void refresh();

    // An empty line at the end with rate 1, its first cell being edited.
    void addLine();
    // Asks `question` (with the line's goods name) and removes the current line; false when
    // there is none or the answer was no.
    bool deleteLine(const QString &questionHead, const QString &questionTail);
    // The goods picker: every picked goods becomes a line of quantity 1 at its price.
    void pickGoods();
    // The line being typed is kept; a line left without code and name is dropped.
    void finishEditing();

private:
    void lineChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    AppContext &m_context;
    SalesDocument &m_document;
    QStringList m_fields;
    GoodsPickMode m_pickMode;
    DataGrid *m_grid;
    RowBufferModel *m_model;
    bool m_updating = false;
    bool m_editable = false;
};

#pragma once

#include "GridModel.h"

#include <QVariantMap>

#include <QColor>

#include <functional>
#include <memory>
#include <optional>

class RowBuffer;

// A grid model over a RowBuffer. The model only references the buffer: the buffer belongs to the
// window's save logic (which writes it inside its transaction) and must outlive the model. Edits
// through the model go to the buffer; changes made to the buffer directly (load, clear) are shown
// after refresh().
class RowBufferModel : public GridModel
{
    Q_OBJECT
public:
    explicit RowBufferModel(RowBuffer &buffer, QObject *parent = nullptr);

    RowBuffer &buffer() const { return m_buffer; }
    // Tells the views that the buffer changed behind the model.
    void refresh();

    // Values of the rows insertRows() adds.
    void setNewRowDefaults(const QVariantMap &defaults) { m_newRowDefaults = defaults; }

    // Sets a field of a row whether or not a column shows it or is read-only (a picker filling a
    // line's goods code, name and price); false when the buffer refuses the value.
    bool setFieldValue(int row, const QString &field, const QVariant &value);

    // Text and background colours of a row, where the window marks some rows (a sales line of a
    // negative quantity); nothing keeps the grid's own.
    using RowColours = std::function<std::optional<std::pair<QColor, QColor>>(int row)>;
    void setRowColours(RowColours colours) { m_rowColours = std::move(colours); }

    // Asked before a typed value goes into the buffer; false refuses it (the check says why).
    using ValueCheck = std::function<bool(int row, const QString &field, const QVariant &value)>;
    void setValueCheck(ValueCheck check) { m_valueCheck = std::move(check); }

    QString footerText(int column) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant value(int row, int column) const override;
    // The rows, the current and the selected ones follow.
    bool sortRows(int column, bool ascending) override;

    int rowCount(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;

    // Typed text of a number cell: blanks are zero, thousands separators and a currency sign are
    // allowed; nullopt for anything else.
    static std::optional<double> parseNumber(const QVariant &value);

private:
    void fieldChanged(int row, const QString &field);
    // The buffer, or null once it is gone (the window holding it is being destroyed).
    RowBuffer *liveBuffer() const { return m_bufferAlive.expired() ? nullptr : &m_buffer; }

    RowBuffer &m_buffer;
    std::weak_ptr<const bool> m_bufferAlive;
    QVariantMap m_newRowDefaults;
    RowColours m_rowColours;
    ValueCheck m_valueCheck;
};

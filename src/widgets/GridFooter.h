#pragma once

#include <QPointer>
#include <QWidget>

class GridModel;
class QTableView;

// The footer row under a grid: one cell per column, fixed text or the column's sum, kept under
// its column through resizing, moving and horizontal scrolling.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(QTableView *view, QWidget *parent = nullptr);
    void setModel(GridModel *model);

    // The text of the footer cell under a model column.
    QString cellText(int column) const;
    // Where that cell is drawn, in this widget's coordinates; empty when the column is hidden.
    QRect cellRect(int column) const;

    // What the cell shows: its text, or "####" for a number too wide for it (the tooltip then
    // gives the full value).
    QString shownText(int column) const;
    // Pixels the cell needs to show its text whole.
    int neededWidth(int column) const;
    // Pixels a cell needs to show `text` whole.
    int textWidth(const QString &text) const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int TextMargin = 4;
    bool isNumberCell(int column) const;

    QTableView *m_view;
    QPointer<GridModel> m_model;
};

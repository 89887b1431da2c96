/*
 * Builds a list window's side panel: a two-column table of numbered values, a box that chooses the
 * kind of values, and a refresh button. setKinds fills the box with its signals blocked. Choosing
 * an item or clicking refresh calls loadKind, which rebuilds the table from a code list or from
 * the kind's statement, with the 全部 row first and selected. m_filling silences the table's cell
 * signal while rows are rebuilt, so the owner gets changed() once per load and once for each later
 * move of the current row.
 */
#include "ValueListPanel.h"

#include "core/DataServices.h"
#include "core/PickLists.h"
#include "db/Database.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

// Names entered more than once are grouped into one row and ordered by the first F_ID holding
// them, and empty names are left out. The type is also stored as codeListType, so loadKind reads
// the names through PickLists and not through this statement.
ValueListKind ValueListKind::codeList(const QString &item, const QString &type, const QString &title)
{
    // Code-list types are matched without regard to case, as the code-list window stores them.
    return {item,
            title,
            QStringLiteral("SELECT F_name FROM t_code WHERE F_name <> '' AND lower(F_type) = lower(?) "
                           "GROUP BY F_name ORDER BY min(F_ID)"),
            {type},
            type};
}

ValueListPanel::ValueListPanel(DataServices &services, QWidget *parent)
    : QWidget(parent)
    , m_data(services)
{
    m_list = new QTableWidget(0, 2, this);
    m_list->setObjectName(QStringLiteral("vleList"));
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The numbers keep their narrow column and the names take the rest: the list never scrolls
    // sideways, which in a narrow panel hid the numbers.
    QHeaderView *titles = m_list->horizontalHeader();
    titles->setMinimumSectionSize(12);
    titles->setSectionResizeMode(0, QHeaderView::Fixed);
    titles->resizeSection(0, 29);
    titles->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_kindBox = new QComboBox(this);
    m_kindBox->setObjectName(QStringLiteral("cbbListType"));
    m_refresh = new QPushButton(tr("刷新列表"), this);
    m_refresh->setObjectName(QStringLiteral("Button1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_kindBox);
    layout->addWidget(m_refresh);

    // Only a real move of the current row outside a load tells the owner; loadKind emits changed()
    // itself when it is done.
    connect(m_list, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
        if (!m_filling && row != previous)
            emit changed();
    });
    connect(m_kindBox, &QComboBox::currentIndexChanged, this, [this](int kind) { loadKind(kind); });
    // Refresh reloads whatever kind() reports now, so a box edited to a text that names no item
    // leaves only 全部.
    connect(m_refresh, &QPushButton::clicked, this, [this] { loadKind(kind()); });
}

void ValueListPanel::setKinds(const QList<ValueListKind> &kinds)
{
    m_kinds = kinds;
    // Blocked so that filling the box does not load each kind in turn; the table keeps its old
    // rows until a kind is loaded.
    const QSignalBlocker blocker(m_kindBox);
    m_kindBox->clear();
    for (const ValueListKind &kind : kinds)
        m_kindBox->addItem(kind.item);
}

int ValueListPanel::kind() const
{
    // An edited box whose text names no item chooses nothing.
    if (m_kindBox->isEditable() && m_kindBox->currentText() != m_kindBox->itemText(m_kindBox->currentIndex()))
        return -1;
    return m_kindBox->currentIndex();
}

QString ValueListPanel::selectedValue() const
{
    const int row = m_list->currentRow();
    // Row 0 is 全部, so it gives empty text, the same as having no current row (-1).
    const QTableWidgetItem *item = row > 0 ? m_list->item(row, 1) : nullptr;
    return item ? item->text() : QString();
}

bool ValueListPanel::loadKind(int kind)
{
    // Set before the rows are cleared, so the cell changes from clearing and from
    // setCurrentCell(0, 1) do not emit changed().
    m_filling = true;
    m_list->setRowCount(0);
    auto addRow = [this](int number, const QString &name) {
        const int row = m_list->rowCount();
        m_list->insertRow(row);
        m_list->setItem(row, 0, new QTableWidgetItem(QString::number(number)));
        m_list->setItem(row, 1, new QTableWidgetItem(name));
    };
    addRow(0, tr("全部"));
    // 全部 is selected before any read, so it stays selected even when the read fails.
    m_list->setCurrentCell(0, 1);
    bool ok = true;
    if (kind >= 0 && kind < m_kinds.size()) {
        const ValueListKind &chosen = m_kinds.at(kind);
        m_list->setHorizontalHeaderLabels({QString(), chosen.title.isEmpty() ? chosen.item : chosen.title});
        if (!chosen.codeListType.isEmpty()) {
            // A missing result leaves ok false, and the loop condition then never touches names;
            // the names that are read are numbered from 1 in the order they come.
            const auto names = PickLists::codeListNames(m_data, chosen.codeListType);
            ok = names.has_value();
            for (qsizetype i = 0; ok && i < names->size(); ++i)
                addRow(int(i) + 1, names->at(i));
        } else {
            QSqlQuery query(m_data.database().connection());
            ok = m_data.OpenQuery(query, chosen.sql, chosen.params);
            // Only the first column of each result row is shown, numbered 1, 2, 3 as rows arrive;
            // a failed open skips the loop.
            for (int number = 1; ok && query.next(); ++number)
                addRow(number, query.value(0).toString());
        }
    } else {
        // A kind outside the items (such as -1 from an edited box) leaves only 全部, under empty
        // captions.
        m_list->setHorizontalHeaderLabels({QString(), QString()});
    }
    m_filling = false;
    // Emitted once per load, whether or not the read succeeded.
    emit changed();
    return ok;
}

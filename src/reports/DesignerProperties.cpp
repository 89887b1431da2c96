/*
 * Shows and edits the properties of whatever is selected in the designer, as a stacked widget with
 * a placeholder page, an object page and a band page. The show methods record the selection and
 * call refresh, which loads the model's values into the widgets. Each widget's change signal calls
 * applyObject or applyBand. These copy the selected object or band from the model, overwrite it
 * from the widgets and hand it back to DesignerModel as one undoable change. Because the model's
 * changed signal also calls refresh, the panel follows undo and redo, and m_loading keeps that
 * reload from being sent back as an edit.
 */
#include "DesignerProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

QDoubleSpinBox *lengthBox(QWidget *parent, const char *name, double minimum = 0)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, 2000);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

QCheckBox *checkBox(QWidget *parent, const QString &text, const char *name)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// The rows stay together at the top however tall the panel is.
QFormLayout *topAlignedForm(QWidget *page)
{
    auto *outer = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    outer->addStretch(1);
    return form;
}

// Writes only a differing text, because QLineEdit::setText moves the caret to the end and clears
// the edit's own undo. A refresh caused by the user's own edit then leaves the caret where it was.
void setText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

DesignerProperties::DesignerProperties(DesignerModel &model, QStringList aliases, QWidget *parent)
    : QStackedWidget(parent)
    , m_model(model)
    , m_aliases(std::move(aliases))
{
    setObjectName(QStringLiteral("pnlProperties"));
    auto *nothing = new QLabel(tr("选中页面上的对象或区域，\n在这里修改它的属性。"), this);
    nothing->setAlignment(Qt::AlignCenter);
    // The order of these three addWidget calls fixes the page indexes that refresh relies on: 0 is
    // the placeholder, 1 the object page and 2 the band page.
    addWidget(nothing);
    addWidget(buildObjectPage());
    addWidget(buildBandPage());
    // Every edit, undo or redo reloads the shown values. An apply call ends in a model change,
    // which brings refresh back to this panel.
    connect(&m_model, &DesignerModel::changed, this, &DesignerProperties::refresh);
}

QWidget *DesignerProperties::buildObjectPage()
{
    auto *page = new QWidget(this);
    auto *form = topAlignedForm(page);
    m_name = new QLineEdit(page);
    m_name->setObjectName(QStringLiteral("edtObjectName"));
    form->addRow(tr("名称："), m_name);
    m_text = new QPlainTextEdit(page);
    m_text->setObjectName(QStringLiteral("edtObjectText"));
    m_text->setMaximumHeight(70);
    m_text->setToolTip(tr("文字中方括号里的是表达式，如 [F_name]、[SUM(F_money)]；[[ 是方括号本身。"));
    form->addRow(tr("文字/表达式："), m_text);
    m_left = lengthBox(page, "spnLeft", -2000);
    m_top = lengthBox(page, "spnTop", -2000);
    m_width = lengthBox(page, "spnWidth", -2000);
    m_height = lengthBox(page, "spnHeight", -2000);
    form->addRow(tr("左："), m_left);
    form->addRow(tr("上："), m_top);
    form->addRow(tr("宽："), m_width);
    form->addRow(tr("高："), m_height);

    m_fontFamily = new QFontComboBox(page);
    m_fontFamily->setObjectName(QStringLiteral("cbbFontFamily"));
    form->addRow(tr("字体："), m_fontFamily);
    m_fontSize = new QDoubleSpinBox(page);
    m_fontSize->setObjectName(QStringLiteral("spnFontSize"));
    // Font size is kept between 4 and 96 points, with one decimal.
    m_fontSize->setRange(4, 96);
    m_fontSize->setDecimals(1);
    m_fontSize->setSuffix(tr(" 磅"));
    m_fontSize->setKeyboardTracking(false);
    form->addRow(tr("字号："), m_fontSize);
    auto *styles = new QHBoxLayout;
    m_bold = checkBox(page, tr("粗体"), "chkBold");
    m_italic = checkBox(page, tr("斜体"), "chkItalic");
    m_underline = checkBox(page, tr("下划线"), "chkUnderline");
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    form->addRow(QString(), styles);

    m_horizontal = new QComboBox(page);
    m_horizontal->setObjectName(QStringLiteral("cbbHAlign"));
    // Each item's data is a Qt alignment flag stored as int. refresh finds items with findData,
    // and applyObject ORs the horizontal and vertical items' data together.
    m_horizontal->addItem(tr("左对齐"), int(Qt::AlignLeft));
    m_horizontal->addItem(tr("居中"), int(Qt::AlignHCenter));
    m_horizontal->addItem(tr("右对齐"), int(Qt::AlignRight));
    m_horizontal->addItem(tr("两端对齐"), int(Qt::AlignJustify));
    m_vertical = new QComboBox(page);
    m_vertical->setObjectName(QStringLiteral("cbbVAlign"));
    m_vertical->addItem(tr("顶端"), int(Qt::AlignTop));
    m_vertical->addItem(tr("垂直居中"), int(Qt::AlignVCenter));
    m_vertical->addItem(tr("底端"), int(Qt::AlignBottom));
    auto *alignment = new QHBoxLayout;
    alignment->addWidget(m_horizontal);
    alignment->addWidget(m_vertical);
    form->addRow(tr("对齐："), alignment);

    auto *frame = new QHBoxLayout;
    m_frameLeft = checkBox(page, tr("左"), "chkFrameLeft");
    m_frameTop = checkBox(page, tr("上"), "chkFrameTop");
    m_frameRight = checkBox(page, tr("右"), "chkFrameRight");
    m_frameBottom = checkBox(page, tr("下"), "chkFrameBottom");
    for (QCheckBox *side : {m_frameLeft, m_frameTop, m_frameRight, m_frameBottom})
        frame->addWidget(side);
    form->addRow(tr("边框："), frame);
    // Frame line width starts at 0 and uses finer steps (0.01 mm shown, 0.1 mm per arrow) than
    // positions do.
    m_frameWidth = lengthBox(page, "spnFrameWidth");
    m_frameWidth->setDecimals(2);
    m_frameWidth->setSingleStep(0.1);
    form->addRow(tr("线宽："), m_frameWidth);

    m_displayFormat = new QComboBox(page);
    m_displayFormat->setObjectName(QStringLiteral("cbbDisplayFormat"));
    m_displayFormat->setEditable(true);
    // The empty first item means no format. The box is editable, so any format string can be
    // typed.
    m_displayFormat->addItems({QString(), QStringLiteral("#,##0.00"), QStringLiteral("0.00"), QStringLiteral("0.##"),
                               QStringLiteral("￥,0.00"), QStringLiteral("yyyy-MM-dd"),
                               QStringLiteral("yyyy-MM-dd hh:mm")});
    form->addRow(tr("显示格式："), m_displayFormat);
    auto *grow = new QHBoxLayout;
    m_wordWrap = checkBox(page, tr("自动折行"), "chkWordWrap");
    m_canGrow = checkBox(page, tr("自动伸展"), "chkCanGrow");
    grow->addWidget(m_wordWrap);
    grow->addWidget(m_canGrow);
    form->addRow(QString(), grow);

    // Any widget on the page sends the whole object through applyObject. The name uses
    // editingFinished, so a half-typed name is never written. The text uses textChanged, so each
    // keystroke is a change; the model merges consecutive text edits of one object into one undo
    // step.
    for (QDoubleSpinBox *box : {m_left, m_top, m_width, m_height, m_fontSize, m_frameWidth})
        connect(box, &QDoubleSpinBox::valueChanged, this, &DesignerProperties::applyObject);
    for (QCheckBox *box :
         {m_bold, m_italic, m_underline, m_frameLeft, m_frameTop, m_frameRight, m_frameBottom, m_wordWrap, m_canGrow})
        connect(box, &QCheckBox::toggled, this, &DesignerProperties::applyObject);
    // The cast makes the braced list all QComboBox pointers, which the range-for needs to deduce
    // one initializer_list type.
    for (QComboBox *box : {static_cast<QComboBox *>(m_fontFamily), m_horizontal, m_vertical})
        connect(box, &QComboBox::currentIndexChanged, this, &DesignerProperties::applyObject);
    // currentTextChanged rather than an index signal, so a typed format is applied as well as a
    // listed one.
    connect(m_displayFormat, &QComboBox::currentTextChanged, this, &DesignerProperties::applyObject);
    connect(m_name, &QLineEdit::editingFinished, this, &DesignerProperties::applyObject);
    connect(m_text, &QPlainTextEdit::textChanged, this, &DesignerProperties::applyObject);
    return page;
}

QWidget *DesignerProperties::buildBandPage()
{
    auto *page = new QWidget(this);
    auto *form = topAlignedForm(page);
    m_bandType = new QComboBox(page);
    m_bandType->setObjectName(QStringLiteral("cbbBandType"));
    // Captions paired with band types, in the order shown in the combo box. The type is stored as
    // int item data and read back by applyBand.
    const std::pair<BandType, QString> types[] = {
        {BandType::ReportHeader, tr("报表头")}, {BandType::PageHeader, tr("页头")},
        {BandType::Header, tr("数据头")},       {BandType::GroupHeader, tr("分组头")},
        {BandType::MasterData, tr("主数据")},   {BandType::DetailData, tr("明细数据")},
        {BandType::GroupFooter, tr("分组尾")},  {BandType::Footer, tr("数据尾")},
        {BandType::PageFooter, tr("页脚")},     {BandType::ReportFooter, tr("报表尾")},
    };
    for (const auto &[type, caption] : types)
        m_bandType->addItem(caption, int(type));
    form->addRow(tr("类型："), m_bandType);
    m_bandName = new QLineEdit(page);
    m_bandName->setObjectName(QStringLiteral("edtBandName"));
    form->addRow(tr("名称："), m_bandName);
    // A band is at least 1 mm high.
    m_bandHeight = lengthBox(page, "spnBandHeight", 1);
    form->addRow(tr("高度："), m_bandHeight);
    m_bandDataset = new QComboBox(page);
    m_bandDataset->setObjectName(QStringLiteral("cbbBandDataset"));
    m_bandDataset->setEditable(true);
    // The empty first item stands for a band with no dataset.
    m_bandDataset->addItem(QString());
    m_bandDataset->addItems(m_aliases);
    form->addRow(tr("数据集："), m_bandDataset);
    m_rowsPerPage = new QLineEdit(page);
    m_rowsPerPage->setObjectName(QStringLiteral("edtRowsPerPage"));
    // Rows per page is kept as trimmed text, so a name or a number can be entered.
    m_rowsPerPage->setPlaceholderText(tr("如 PageMaxRow 或 10；空为不限"));
    form->addRow(tr("每页行数："), m_rowsPerPage);
    m_condition = new QLineEdit(page);
    m_condition->setObjectName(QStringLiteral("edtGroupCondition"));
    m_condition->setPlaceholderText(tr("分组头：如 F_kind"));
    form->addRow(tr("分组条件："), m_condition);
    m_repeatHeader = checkBox(page, tr("每页重复（数据头）"), "chkRepeatHeader");
    m_bandCanGrow = checkBox(page, tr("自动伸展"), "chkBandCanGrow");
    form->addRow(QString(), m_repeatHeader);
    form->addRow(QString(), m_bandCanGrow);

    connect(m_bandType, &QComboBox::currentIndexChanged, this, &DesignerProperties::applyBand);
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this, &DesignerProperties::applyBand);
    // The dataset box is editable, so each edit of its text calls applyBand.
    connect(m_bandDataset, &QComboBox::currentTextChanged, this, &DesignerProperties::applyBand);
    for (QLineEdit *edit : {m_bandName, m_rowsPerPage, m_condition})
        connect(edit, &QLineEdit::editingFinished, this, &DesignerProperties::applyBand);
    for (QCheckBox *box : {m_repeatHeader, m_bandCanGrow})
        connect(box, &QCheckBox::toggled, this, &DesignerProperties::applyBand);
    return page;
}

// The band is cleared so that refresh chooses the object page.
void DesignerProperties::showObject(ObjectRef ref)
{
    m_object = ref;
    m_band = -1;
    refresh();
}

void DesignerProperties::showBand(int band)
{
    m_object = {};
    m_band = band;
    refresh();
}

void DesignerProperties::showNothing()
{
    m_object = {};
    m_band = -1;
    refresh();
}

// While m_loading is set, the setValue and setChecked calls below fire signals that the apply
// methods ignore. Without the flag, loading the first field would write a half-loaded object back
// to the model.
void DesignerProperties::refresh()
{
    m_loading = true;
    const ReportTemplate &report = m_model.report();
    // When model.object gives no object for the stored reference, the band is tried next. If the
    // band index is also out of range, the selection is dropped.
    if (const ReportObject *object = m_model.object(m_object)) {
        setCurrentIndex(1);
        setText(m_name, object->name);
        if (m_text->toPlainText() != object->text)
            m_text->setPlainText(object->text);
        // Only text and check-box objects have editable text, and applyObject writes the text only
        // for those same kinds.
        const bool text = object->kind == ObjectKind::Text || object->kind == ObjectKind::CheckBox;
        m_text->setEnabled(text);
        m_left->setValue(object->left);
        m_top->setValue(object->top);
        m_width->setValue(object->width);
        m_height->setValue(object->height);
        m_fontFamily->setCurrentFont(QFont(object->font.family));
        // Stores the family the box really shows, which may differ from the object's family when
        // that family is missing here. applyObject compares against it. For example, if the object
        // names family X and the box falls back to D, changing only the size keeps X.
        m_shownFamily = m_fontFamily->currentFont().family();
        m_fontSize->setValue(object->font.pointSize);
        m_bold->setChecked(object->font.bold);
        m_italic->setChecked(object->font.italic);
        m_underline->setChecked(object->font.underline);
        // Each alignment is masked to its own axis before lookup. For AlignRight|AlignVCenter,
        // this gives horizontal index 2 and vertical index 1. When no item matches, findData
        // returns -1 and max picks the first item.
        m_horizontal->setCurrentIndex(
            std::max(0, m_horizontal->findData(int(object->alignment & Qt::AlignHorizontal_Mask))));
        m_vertical->setCurrentIndex(std::max(0, m_vertical->findData(int(object->alignment & Qt::AlignVertical_Mask))));
        m_frameLeft->setChecked(object->frame.sides & Frame::Left);
        m_frameTop->setChecked(object->frame.sides & Frame::Top);
        m_frameRight->setChecked(object->frame.sides & Frame::Right);
        m_frameBottom->setChecked(object->frame.sides & Frame::Bottom);
        m_frameWidth->setValue(object->frame.width);
        if (m_displayFormat->currentText() != object->displayFormat)
            m_displayFormat->setCurrentText(object->displayFormat);
        m_wordWrap->setChecked(object->wordWrap);
        m_canGrow->setChecked(object->canGrow);
        // Font, alignment, format, wrap and grow are enabled only for text objects. Geometry and
        // frame widgets stay enabled for every kind.
        for (QWidget *widget :
             std::initializer_list<QWidget *> {m_fontFamily, m_fontSize, m_bold, m_italic, m_underline, m_horizontal,
                                               m_vertical, m_displayFormat, m_wordWrap, m_canGrow})
            widget->setEnabled(object->kind == ObjectKind::Text);
    } else if (m_band >= 0 && m_band < report.bands.size()) {
        const Band &band = report.bands[m_band];
        setCurrentIndex(2);
        m_bandType->setCurrentIndex(std::max(0, m_bandType->findData(int(band.type))));
        setText(m_bandName, band.name);
        m_bandHeight->setValue(band.height);
        if (m_bandDataset->currentText() != band.dataset)
            m_bandDataset->setCurrentText(band.dataset);
        setText(m_rowsPerPage, band.rowsPerPage);
        setText(m_condition, band.condition);
        m_repeatHeader->setChecked(band.repeatOnEveryPage);
        m_bandCanGrow->setChecked(band.canGrow);
    } else {
        // The selection is reset, so later apply calls find nothing to change until something new
        // is shown.
        m_object = {};
        m_band = -1;
        setCurrentIndex(0);
    }
    m_loading = false;
}

void DesignerProperties::applyObject()
{
    // The object is looked up before the m_loading check. Returning when it is missing also covers
    // a selection whose object has been removed.
    const ReportObject *current = m_model.object(m_object);
    if (m_loading || !current)
        return;
    // Starts from the model's copy, so fields without a widget here (and the text and font of
    // kinds that do not use them) keep their values.
    ReportObject object = *current;
    // The name is only trimmed here. Making it unique is not done on this path.
    object.name = m_name->text().trimmed();
    if (object.kind == ObjectKind::Text || object.kind == ObjectKind::CheckBox)
        object.text = m_text->toPlainText();
    object.left = m_left->value();
    object.top = m_top->value();
    object.width = m_width->value();
    object.height = m_height->value();
    if (object.kind == ObjectKind::Text) {
        // A family missing here shows as another in the box; it stays until another is chosen.
        if (m_fontFamily->currentFont().family() != m_shownFamily)
            object.font.family = m_fontFamily->currentFont().family();
        object.font.pointSize = m_fontSize->value();
        object.font.bold = m_bold->isChecked();
        object.font.italic = m_italic->isChecked();
        object.font.underline = m_underline->isChecked();
        object.alignment = Qt::Alignment(m_horizontal->currentData().toInt() | m_vertical->currentData().toInt());
        object.displayFormat = m_displayFormat->currentText().trimmed();
        object.wordWrap = m_wordWrap->isChecked();
        object.canGrow = m_canGrow->isChecked();
    }
    // Frame sides are rebuilt from the four boxes for every kind of object.
    int sides = Frame::None;
    sides |= m_frameLeft->isChecked() ? Frame::Left : 0;
    sides |= m_frameTop->isChecked() ? Frame::Top : 0;
    sides |= m_frameRight->isChecked() ? Frame::Right : 0;
    sides |= m_frameBottom->isChecked() ? Frame::Bottom : 0;
    object.frame.sides = sides;
    object.frame.width = m_frameWidth->value();
    // One undoable change; the model's changed signal then calls refresh.
    m_model.setObject(m_object, object);
}

void DesignerProperties::applyBand()
{
    // m_band is checked against the current band count because a removal or an undo can leave it
    // past the end.
    if (m_loading || m_band < 0 || m_band >= m_model.report().bands.size())
        return;
    // Copying the band keeps its objects and any fields without widgets. setBand changes only the
    // properties.
    Band band = m_model.report().bands[m_band];
    band.type = BandType(m_bandType->currentData().toInt());
    band.name = m_bandName->text().trimmed();
    band.height = m_bandHeight->value();
    band.dataset = m_bandDataset->currentText().trimmed();
    band.rowsPerPage = m_rowsPerPage->text().trimmed();
    band.condition = m_condition->text().trimmed();
    band.repeatOnEveryPage = m_repeatHeader->isChecked();
    band.canGrow = m_bandCanGrow->isChecked();
    m_model.setBand(m_band, band);
}

#pragma once

#include "DesignerModel.h"

#include <QStackedWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPlainTextEdit;

// The properties of the selected object (text, place and size in mm, font, alignment, frame,
// display format, can-grow) or band (type, name, height, dataset, rows per page, group
// condition). Each edit is one change of the model; a change of the model (undo) shows again.
class DesignerProperties : public QStackedWidget
{
    Q_OBJECT
public:
    DesignerProperties(DesignerModel &model, QStringList aliases, QWidget *parent = nullptr);

    void showObject(ObjectRef ref);
    void showBand(int band);
    void showNothing();

private:
    QWidget *buildObjectPage();
    QWidget *buildBandPage();
    void refresh();
    void applyObject();
    void applyBand();

    DesignerModel &m_model;
    QStringList m_aliases;
    ObjectRef m_object;
    int m_band = -1;
    bool m_loading = false;
    QString m_shownFamily;

    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QDoubleSpinBox *m_left = nullptr;
    QDoubleSpinBox *m_top = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QFontComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QComboBox *m_horizontal = nullptr;
    QComboBox *m_vertical = nullptr;
    QCheckBox *m_frameLeft = nullptr;
    QCheckBox *m_frameTop = nullptr;
    QCheckBox *m_frameRight = nullptr;
    QCheckBox *m_frameBottom = nullptr;
    QDoubleSpinBox *m_frameWidth = nullptr;
    QComboBox *m_displayFormat = nullptr;
    QCheckBox *m_wordWrap = nullptr;
    QCheckBox *m_canGrow = nullptr;

    QComboBox *m_bandType = nullptr;
    QLineEdit *m_bandName = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QComboBox *m_bandDataset = nullptr;
    QLineEdit *m_rowsPerPage = nullptr;
    QLineEdit *m_condition = nullptr;
    QCheckBox *m_repeatHeader = nullptr;
    QCheckBox *m_bandCanGrow = nullptr;
};

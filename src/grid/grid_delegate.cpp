/*
 * Draws a NULL cell, detected through ResultModel::IsNullRole, as grey italic (NULL) text. It lets
 * inline line edits take text of any length and writes an edit back only when the text changed.
 * With a ResultModel the value goes through setData, and a refusal that comes with a reason is
 * shown as an error.
 */
#include "grid/grid_delegate.h"

#include "grid/result_model.h"
#include "ui/prompter.h"

#include <QLineEdit>

#include <limits>

namespace grid {

namespace {

const QColor NullTextColor(0x80, 0x80, 0x80);

} // namespace

QString GridDelegate::nullText()
{
    return QStringLiteral("(NULL)");
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(ResultModel::IsNullRole).toBool())
        return;
    option->text = nullText();
    option->features |= QStyleOptionViewItem::HasDisplay;
    option->font.setItalic(true);
    // Recomputed from the italic font so that the text's size and eliding are measured with that
    // font.
    option->fontMetrics = QFontMetrics(option->font);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        option->palette.setColor(group, QPalette::Text, NullTextColor);
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // An untouched line edit writes nothing, so a NULL cell stays NULL.
    if (line && !line->isModified())
        return;
    auto* rows = qobject_cast<ResultModel*>(model);
    if (!line || !rows) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // A refusal with an empty lastError() shows no message.
    if (!rows->setData(index, line->text(), Qt::EditRole) && !rows->lastError().isEmpty())
        ui::prompter().error(rows->lastError());
}

} // namespace grid

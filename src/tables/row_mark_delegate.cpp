/*
 * Wraps another delegate so that a caller-supplied row predicate can turn row text red, while
 * every other delegate duty passes straight to the wrapped one. The constructor relays the wrapped
 * delegate's editor signals, so the view, which only talks to this wrapper, still sees commits and
 * closes. Only paint changes anything: it recolours a copy of the style option and hands that copy
 * on.
 */
#include "tables/row_mark_delegate.h"

#include <QPalette>
#include <QStyleOptionViewItem>

namespace tables {

RowMarkDelegate::RowMarkDelegate(QAbstractItemDelegate* inner, std::function<bool(int row)> marked,
                                 QObject* parent)
    : QAbstractItemDelegate(parent), inner_(inner), marked_(std::move(marked))
{
    // The view connects to this object, not to the wrapped delegate, so without these relays a
    // typed value would never be committed and its editor never closed.
    connect(inner, &QAbstractItemDelegate::commitData, this, &QAbstractItemDelegate::commitData);
    connect(inner, &QAbstractItemDelegate::closeEditor, this, &QAbstractItemDelegate::closeEditor);
    connect(inner, &QAbstractItemDelegate::sizeHintChanged, this, &QAbstractItemDelegate::sizeHintChanged);
}

void RowMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // An empty predicate marks nothing, so every row paints exactly as the wrapped delegate would
    // paint it.
    if (!marked_ || !marked_(index.row())) {
        inner_->paint(painter, option, index);
        return;
    }
    // Only a copy is recoloured, so the option the view passed in stays unchanged for other cells.
    QStyleOptionViewItem red = option;
    // Both Text and HighlightedText are set in all three groups, so a marked row stays red when it
    // is selected, when the view loses focus and when it is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        red.palette.setColor(group, QPalette::Text, Qt::red);
        red.palette.setColor(group, QPalette::HighlightedText, Qt::red);
    }
    inner_->paint(painter, red, index);
}

QSize RowMarkDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return inner_->sizeHint(option, index);
}

QWidget* RowMarkDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    return inner_->createEditor(parent, option, index);
}

void RowMarkDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    inner_->destroyEditor(editor, index);
}

void RowMarkDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    inner_->setEditorData(editor, index);
}

void RowMarkDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    inner_->setModelData(editor, model, index);
}

void RowMarkDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const
{
    inner_->updateEditorGeometry(editor, option, index);
}

bool RowMarkDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return inner_->editorEvent(event, model, option, index);
}

bool RowMarkDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    return inner_->helpEvent(event, view, option, index);
}

bool RowMarkDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The pointer becomes null once the wrapped delegate is destroyed, and events then go
    // unfiltered (false).
    QObject* inner = inner_.data();
    return inner && inner->eventFilter(watched, event);
}

} // namespace tables

#pragma once

#include <QStyledItemDelegate>

namespace grid {

// How the grid draws and edits a cell.
//  - A NULL cell shows "(NULL)" in grey italics, so it never looks like an
//    empty string.
//  - The inline editor takes a value of any length (a line edit would cut it
//    at 32,767 characters).
//  - An editor is committed only when the user changed its text, so opening
//    and leaving the editor of a NULL cell doesn't turn NULL into ''.
//  - A value the model refuses (a BIT cell given no number) is reported
//    through ui::prompter() with the model's reason.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString nullText();

    // Public so that the look of a cell can be read without drawing it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

} // namespace grid

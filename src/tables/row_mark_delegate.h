#pragma once

#include <QAbstractItemDelegate>
#include <QPointer>

#include <functional>

namespace tables {

// Draws the text of marked rows red and leaves everything else to the
// grid's own delegate, which it wraps: editing and sizes stay the grid's.
class RowMarkDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    // `marked` tells, for a view row, whether its text is drawn red.
    RowMarkDelegate(QAbstractItemDelegate* inner, std::function<bool(int row)> marked, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The view filters its editors' events through the delegate (Enter,
    // Escape, Tab, losing the focus): the grid's delegate handles them.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractItemDelegate> inner_;
    std::function<bool(int row)> marked_;
};

} // namespace tables

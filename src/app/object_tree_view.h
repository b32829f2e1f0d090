#pragma once

#include <QTreeView>

namespace app {

// The main window's tree view. It tells when the user starts dragging a node
// (the designer takes tables dragged from the tree).
class ObjectTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit ObjectTreeView(QWidget* parent = nullptr);

signals:
    void dragStarted();

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

} // namespace app

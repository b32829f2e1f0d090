#pragma once

#include "reports/design_model.h"
#include "reports/layout_document.h"

#include <QObject>
#include <QUndoStack>

#include <functional>
#include <vector>

class QMimeData;

namespace reports {

// The layout document a designer window edits, its undo stack and the
// selected objects. Every change is a DocumentEdit on the stack, so each can
// be undone and redone; the canvas and the property panel only show what is
// here. No widgets: tests drive it directly.
class DesignDocument : public QObject
{
    Q_OBJECT

public:
    explicit DesignDocument(LayoutDocument document, QObject* parent = nullptr);

    const LayoutDocument& document() const { return document_; }
    QUndoStack& undoStack() { return stack_; }
    bool isModified() const { return !stack_.isClean(); }
    // The document as saved: the stack's clean state.
    void markSaved() { stack_.setClean(); }

    Grid& grid() { return grid_; }
    const Grid& grid() const { return grid_; }

    const std::vector<ObjectRef>& selection() const { return selection_; }
    void select(std::vector<ObjectRef> refs);
    // Shift+click: adds `ref`, or takes it out when selected.
    void toggle(ObjectRef ref);
    bool isSelected(ObjectRef ref) const;

    // Pushes one undoable change; `edit` changes the document it is given and
    // may pick the selection after it. An edit that changes nothing is
    // dropped.
    void edit(const QString& text, const std::function<void(LayoutDocument&, std::vector<ObjectRef>&)>& edit);

    // The edits the designer offers.
    ObjectRef insertObject(BandId band, ObjectKind kind, QPointF pointInBand);
    ObjectRef dropField(BandId band, const QString& field, QPointF pointInBand);
    // Moves the selection by (dx, dy) mm; with the grid on, each object's
    // corner lands on the grid.
    void moveSelection(double dx, double dy);
    // Changes the selected objects' width and height by (dw, dh) mm.
    void resizeSelection(double dw, double dh);
    void alignSelection(Alignment alignment);
    void deleteSelection();
    void setBandHeight(BandId band, double height);
    bool addBand(BandKind kind, const QString& field = {});
    void removeBand(BandId band);
    // Sets a property on every selected object. A value the layout file
    // can't hold (a colour that is no "#rrggbb", an unknown display format,
    // a picture of a file and a field) changes nothing: the reason comes
    // back instead.
    QString setProperty(const QString& text, const std::function<void(ReportObject&)>& change);

    // The clipboard form of the selected objects, and pasting it onto
    // `band` (the selection's band, else master data, else the first band).
    QMimeData* copySelection() const;
    bool paste(const QMimeData* data);

signals:
    void changed();
    void selectionChanged();

private:
    friend class DocumentEdit;
    void restore(const LayoutDocument& document, const std::vector<ObjectRef>& selection);

    LayoutDocument document_;
    QUndoStack stack_;
    std::vector<ObjectRef> selection_;
    Grid grid_;
};

// One change of the document: the document and the selection before and
// after it.
class DocumentEdit : public QUndoCommand
{
public:
    DocumentEdit(DesignDocument& owner, const QString& text, LayoutDocument before,
                 std::vector<ObjectRef> selectionBefore, LayoutDocument after,
                 std::vector<ObjectRef> selectionAfter);

    void undo() override;
    void redo() override;

private:
    DesignDocument& owner_;
    LayoutDocument before_;
    LayoutDocument after_;
    std::vector<ObjectRef> selectionBefore_;
    std::vector<ObjectRef> selectionAfter_;
};

// The clipboard's format for report objects.
inline constexpr char kObjectsMimeType[] = "application/x-tornquil-report-objects";
// The drag format of a dataset field (the field's name as UTF-8).
inline constexpr char kFieldMimeType[] = "application/x-tornquil-report-field";

} // namespace reports

/*
 * Holds one layout document, its selected objects, the snapping grid and an undo stack, and routes
 * every change through `edit`. `edit` hands copies of the document and the selection to a
 * callback, then pushes a DocumentEdit holding full before and after snapshots. QUndoStack::push
 * runs the command's redo(), which calls `restore` to install the new state and emit `changed` and
 * `selectionChanged`; undo restores the old snapshot the same way. Selections are lists of
 * ObjectRef, dropped whenever they no longer resolve to an object. The clipboard carries objects
 * as a written layout whose master data band holds them, so `copySelection` and `paste` share the
 * layout file's writer and reader.
 */
#include "reports/design_document.h"

#include "reports/layout_xml.h"

#include <QMimeData>

#include <algorithm>

namespace reports {

DesignDocument::DesignDocument(LayoutDocument document, QObject* parent)
    : QObject(parent), document_(std::move(document))
{}

void DesignDocument::select(std::vector<ObjectRef> refs)
{
    // Refs that name no object are dropped first, so the comparison and the stored selection only
    // ever hold live objects. The comparison is order-sensitive, so reselecting the same objects
    // in the same order emits nothing.
    std::erase_if(refs, [this](const ObjectRef& ref) { return !findObject(document_, ref); });
    if (refs == selection_)
        return;
    selection_ = std::move(refs);
    emit selectionChanged();
}

void DesignDocument::toggle(ObjectRef ref)
{
    // Works on a copy and goes through `select`, so filtering and the signal apply as for any
    // selection. A newly added ref goes last, which keeps the first-selected object first, the
    // anchor `align` uses.
    std::vector<ObjectRef> refs = selection_;
    if (auto it = std::find(refs.begin(), refs.end(), ref); it != refs.end())
        refs.erase(it);
    else
        refs.push_back(ref);
    select(std::move(refs));
}

bool DesignDocument::isSelected(ObjectRef ref) const
{
    return std::find(selection_.begin(), selection_.end(), ref) != selection_.end();
}

void DesignDocument::edit(const QString& text,
                          const std::function<void(LayoutDocument&, std::vector<ObjectRef>&)>& change)
{
    LayoutDocument after = document_;
    std::vector<ObjectRef> selectionAfter = selection_;
    // The callback runs synchronously on the copies; callers capture locals by reference and read
    // them after `edit` returns.
    change(after, selectionAfter);
    // A change that leaves the document equal adds no undo step, but the selection it picked is
    // still applied, without undo.
    if (after == document_) {
        select(std::move(selectionAfter));
        return;
    }
    // The stack takes ownership of the command, and push calls its redo(), which is what installs
    // `after` and emits the signals.
    stack_.push(
        new DocumentEdit(*this, text, document_, selection_, std::move(after), std::move(selectionAfter)));
}

void DesignDocument::restore(const LayoutDocument& document, const std::vector<ObjectRef>& selection)
{
    // The snapshot replaces the whole document; both signals are emitted on every restore, even
    // when nothing differs.
    document_ = document;
    selection_ = selection;
    // An undone or redone snapshot may hold refs to objects that are gone, so they are filtered
    // here as in `select`.
    std::erase_if(selection_, [this](const ObjectRef& ref) { return !findObject(document_, ref); });
    emit changed();
    emit selectionChanged();
}

ObjectRef DesignDocument::insertObject(BandId band, ObjectKind kind, QPointF pointInBand)
{
    // Index -1 is what comes back when the band does not exist and the callback returns early,
    // leaving the document unchanged.
    ObjectRef ref{band, -1};
    edit(QStringLiteral("Insert object"), [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
        Band* target = findBand(doc, band);
        if (!target)
            return;
        ReportObject object = newObject(kind, {grid_.apply(pointInBand.x()), grid_.apply(pointInBand.y())});
        // An object that would pass the band's bottom is lifted to fit, and placed at 0 when
        // taller than the band. Example: band height 20, text height 5 dropped at top 18 gives top
        // 15.
        if (object.top + object.height > target->height)
            object.top = std::max(0.0, target->height - object.height);
        target->objects.push_back(object);
        // The new object is last in its band, so its index is the size minus one.
        ref.index = int(target->objects.size()) - 1;
        selection = {ref};
    });
    return ref;
}

ObjectRef DesignDocument::dropField(BandId band, const QString& field, QPointF pointInBand)
{
    ObjectRef ref{band, -1};
    edit(QStringLiteral("Insert field %1").arg(field),
         [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
             if (!findBand(doc, band))
                 return;
             // placeField may also add a caption to the page header; the ref returned is that of
             // the bound text.
             ref = placeField(doc, band, field, pointInBand, grid_);
             selection = {ref};
         });
    return ref;
}

void DesignDocument::moveSelection(double dx, double dy)
{
    edit(QStringLiteral("Move"), [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
        for (const ObjectRef& ref : selection) {
            ReportObject* object = findObject(doc, ref);
            const Band* band = findBand(doc, ref.band);
            // The new left is snapped and kept at 0 or more. The top is snapped, then clamped so
            // the object stays inside its band. Example: step 2.5, top 3, dy 1 snaps to 5; in a
            // band of height 20 an object of height 5 can go no lower than 15.
            object->left = std::max(0.0, grid_.apply(object->left + dx));
            // A negative height counts as 0 for the bottom limit.
            object->top = std::clamp(grid_.apply(object->top + dy), 0.0,
                                     std::max(0.0, band->height - std::max(0.0, object->height)));
        }
    });
}

void DesignDocument::resizeSelection(double dw, double dh)
{
    edit(QStringLiteral("Resize"), [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
        for (const ObjectRef& ref : selection) {
            ReportObject* object = findObject(doc, ref);
            // A line keeps a zero extent where it has one: it stays straight.
            const double minWidth = object->kind == ObjectKind::Line && object->width == 0 ? 0 : 1;
            const double minHeight = object->kind == ObjectKind::Line && object->height == 0 ? 0 : 1;
            // The right edge is snapped, not the width. Example: step 2.5, left 2, width 30, dw 1:
            // the edge 33 snaps to 32.5, giving width 30.5. A zero delta leaves that extent
            // untouched, so it is not resnapped.
            if (dw != 0)
                object->width =
                    std::max(minWidth, grid_.apply(object->left + object->width + dw) - object->left);
            if (dh != 0)
                object->height =
                    std::max(minHeight, grid_.apply(object->top + object->height + dh) - object->top);
        }
    });
}

void DesignDocument::alignSelection(Alignment alignment)
{
    // The selection's order decides the anchor: its first object.
    edit(QStringLiteral("Align"),
         [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) { align(doc, selection, alignment); });
}

void DesignDocument::deleteSelection()
{
    edit(QStringLiteral("Delete"), [](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
        // From the highest index down, so the indexes still to go stay right.
        std::vector<ObjectRef> refs = selection;
        std::sort(refs.begin(), refs.end(),
                  [](const ObjectRef& a, const ObjectRef& b) { return a.index > b.index; });
        for (const ObjectRef& ref : refs) {
            // Refs whose band is gone or whose index is past the band's end are skipped.
            if (Band* band = findBand(doc, ref.band); band && ref.index < int(band->objects.size()))
                band->objects.erase(band->objects.begin() + ref.index);
        }
        selection.clear();
    });
}

void DesignDocument::setBandHeight(BandId band, double height)
{
    edit(QStringLiteral("Band height"), [&](LayoutDocument& doc, std::vector<ObjectRef>&) {
        // The height is snapped and never negative; an unknown band leaves the document as it was,
        // so no undo step is made.
        if (Band* target = findBand(doc, band))
            target->height = std::max(0.0, grid_.apply(height));
    });
}

bool DesignDocument::addBand(BandKind kind, const QString& field)
{
    bool added = false;
    edit(QStringLiteral("Add band"),
         [&](LayoutDocument& doc, std::vector<ObjectRef>&) { added = reports::addBand(doc, kind, field); });
    return added;
}

void DesignDocument::removeBand(BandId band)
{
    edit(QStringLiteral("Remove band"), [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
        reports::removeBand(doc, band);
        // Removing a group renumbers the groups after it.
        selection.clear();
    });
}

// GCC 12 takes the vector inside a set std::optional<Band> for possibly
// uninitialized when a LayoutDocument made here is destroyed (a known false
// positive of -Wmaybe-uninitialized, seen with the sanitizers' -O2).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
QString DesignDocument::setProperty(const QString& text, const std::function<void(ReportObject&)>& change)
{
    // The file's reader is the judge of what a layout may hold.
    Band band;
    // The change is tried first on copies of the selected objects, collected into a throwaway
    // layout's master data band.
    for (const ObjectRef& ref : selection_) {
        if (const ReportObject* object = findObject(document_, ref)) {
            ReportObject copy = *object;
            change(copy);
            band.objects.push_back(copy);
        }
    }
    LayoutDocument changed;
    changed.masterData = std::move(band);
    // Writing that layout and reading it back makes the reader report any value it rejects; its
    // error text is returned, and the real document is not touched.
    const LayoutReadResult check = readLayout(writeLayout(changed));
    if (!check.document)
        return check.error;
    // Only a change the reader accepted is applied, to the same objects through the selection
    // copy. An empty return means success, including when nothing is selected.
    edit(text, [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
        for (const ObjectRef& ref : selection) {
            if (ReportObject* object = findObject(doc, ref))
                change(*object);
        }
    });
    return {};
}

QMimeData* DesignDocument::copySelection() const
{
    Band band;
    for (const ObjectRef& ref : selection_) {
        if (const ReportObject* object = findObject(document_, ref))
            band.objects.push_back(*object);
    }
    LayoutDocument clip;
    clip.masterData = std::move(band);
    // Made without a parent; the caller owns it, for example by passing it to
    // QClipboard::setMimeData.
    auto* data = new QMimeData;
    // The same form `paste` reads: a layout whose master data band holds copies of the selected
    // objects.
    data->setData(QString::fromLatin1(kObjectsMimeType), writeLayout(clip));
    return data;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool DesignDocument::paste(const QMimeData* data)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kObjectsMimeType)))
        return false;
    const LayoutReadResult clip = readLayout(data->data(QString::fromLatin1(kObjectsMimeType)));
    // Null data, another format, a layout the reader rejects, or one with no master data objects
    // pastes nothing and returns false.
    if (!clip.document || !clip.document->masterData || clip.document->masterData->objects.empty())
        return false;
    // The target band is the first selected object's band, else master data, else the first band
    // in print order; a document with no band at all takes no paste.
    std::optional<BandId> target;
    if (!selection_.empty())
        target = selection_.front().band;
    else if (document_.masterData)
        target = BandId{BandKind::MasterData, -1};
    else if (const std::vector<BandId> bands = bandsInOrder(document_); !bands.empty())
        target = bands.front();
    if (!target)
        return false;
    edit(QStringLiteral("Paste"), [&](LayoutDocument& doc, std::vector<ObjectRef>& selection) {
        Band* band = findBand(doc, *target);
        // The selection after the paste is exactly the pasted objects.
        selection.clear();
        for (ReportObject object : clip.document->masterData->objects) {
            // A copy pasted where its original lies is put a grid step aside,
            // so both can be seen.
            while (std::find(band->objects.begin(), band->objects.end(), object) != band->objects.end()) {
                object.left += grid_.step;
                object.top += grid_.step;
            }
            band->objects.push_back(object);
            selection.push_back({*target, int(band->objects.size()) - 1});
        }
    });
    return true;
}

// The command refers to its owner and restores into it, so it must not be used after the
// DesignDocument is destroyed.
DocumentEdit::DocumentEdit(DesignDocument& owner, const QString& text, LayoutDocument before,
                           std::vector<ObjectRef> selectionBefore, LayoutDocument after,
                           std::vector<ObjectRef> selectionAfter)
    : QUndoCommand(text), owner_(owner), before_(std::move(before)), after_(std::move(after)),
      selectionBefore_(std::move(selectionBefore)), selectionAfter_(std::move(selectionAfter))
{}

void DocumentEdit::undo()
{
    // Puts back the document and selection as they were before the change.
    owner_.restore(before_, selectionBefore_);
}

void DocumentEdit::redo()
{
    // Reinstalls the changed document; also run once by QUndoStack::push when the edit is made.
    owner_.restore(after_, selectionAfter_);
}

} // namespace reports

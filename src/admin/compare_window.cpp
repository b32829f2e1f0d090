/*
 * Compares two sides' CREATE TABLE texts and shows the result in a dialog of two trees.
 * MakeComparedTable cuts a definition into lines with DefinitionLines. MatchSides pairs tables by
 * name and lines by text, and sets the flags and markers on both sides. ShowComparison then builds
 * each tree from the matched sides, with one CompareItem per table and per line that owns a node
 * object carrying the exists flag. The trees' current-item signals drive auto select, guarded by
 * selecting_, and resizeEvent places every widget by hand from fixed pixel constants and
 * CompareTreeWidth.
 */
#include "admin/compare_window.h"

#include "tree/node_objects.h"
#include "ui/icons.h"

#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace admin {

namespace {

// Marker pictures: "remove" for what the other side lacks, "repair" for a
// table that differs, "visible" for what the other side has too.
constexpr int kAbsentImage = 14;
constexpr int kDifferentImage = 26;
constexpr int kIdenticalImage = 31;

// Geometry of the window's parts, in pixels.
constexpr int kMargin = 8;
constexpr int kLabelTop = 8;
constexpr int kTreeTop = 28;
constexpr int kRightEdge = 16;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kBottomBand = 44;

// An empty line list counts as not all existing, because std::all_of alone would be true on it;
// this is why a table without lines can't become Identical.
bool allLinesExist(const ComparedTable& table)
{
    return !table.lines.empty() && std::all_of(table.lines.begin(), table.lines.end(),
                                               [](const ComparedLine& l) { return l.exists; });
}

// A tree item that owns the node object telling what it stands for.
class CompareItem : public QTreeWidgetItem
{
public:
    // The marker goes both to the icon through CompareMarkerImage and to MarkerRole as an int, so
    // it can be read back from the item without the picture.
    CompareItem(QTreeWidgetItem* parent, const QString& text, CompareMarker marker,
                std::unique_ptr<tree::TNodeObject> object)
        : QTreeWidgetItem(parent, QStringList{text}), object_(std::move(object))
    {
        setIcon(0, ui::imageIcon(CompareMarkerImage(marker)));
        setData(0, TfrmCompare::MarkerRole, int(marker));
    }

    const tree::TNodeObject* object() const { return object_.get(); }

private:
    // Owned by the item and freed with it, for example when fill deletes the previous children
    // with qDeleteAll.
    std::unique_ptr<tree::TNodeObject> object_;
};

// Tables are told from lines by the node object's dynamic type: fill gives tables a
// TCompareTableNode and lines a TFieldNode. The root is a plain QTreeWidgetItem, so the first cast
// fails for it and it is not a table.
bool isTableItem(const QTreeWidgetItem* item)
{
    const auto* compared = dynamic_cast<const CompareItem*>(item);
    return compared && dynamic_cast<const tree::TCompareTableNode*>(compared->object());
}

// Each tree gets one plain top-level item at creation. fill relies on topLevelItem(0) existing,
// names it "TABLES" and replaces its children on every call.
QTreeWidget* makeTree(QWidget* parent, const char* name)
{
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1StringView(name));
    tree->setColumnCount(1);
    tree->setHeaderHidden(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    new QTreeWidgetItem(tree);
    return tree;
}

QLabel* makeLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1StringView(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

} // namespace

// The switch covers every enumerator. The return after it is reached only for a value outside
// them, and gives the absent picture.
int CompareMarkerImage(CompareMarker marker)
{
    switch (marker) {
    case CompareMarker::Absent:
        return kAbsentImage;
    case CompareMarker::Different:
        return kDifferentImage;
    case CompareMarker::Identical:
        return kIdenticalImage;
    }
    return kAbsentImage;
}

// Example: "CREATE TABLE t (\n  id int,\n  KEY k (id)\n) ENGINE=X\n" splits into five parts. The
// empty last one is dropped, and the middle two stay: "  id int" with its comma cut, and "  KEY k
// (id)". An empty or two-line text yields no lines.
QStringList DefinitionLines(const QString& definition)
{
    // The alternation is tried left to right, so "\r\n" matches as one break before "\r" or "\n"
    // could split it into two with an empty line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = definition.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 3)
        return {};
    lines = lines.mid(1, lines.size() - 2);
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char(',')))
            line.chop(1);
    }
    return lines;
}

ComparedTable MakeComparedTable(const QString& name, const QString& definition)
{
    ComparedTable table;
    table.name = name;
    for (const QString& line : DefinitionLines(definition))
        table.lines.push_back(ComparedLine{line});
    return table;
}

// Only left items drive the search. A right table or line with no left counterpart keeps its
// default exists false and Absent marker. Two left tables of one name both pair with the first
// right table of that name.
void MatchSides(ComparedSide& left, ComparedSide& right)
{
    for (ComparedTable& l : left) {
        const auto r = std::find_if(right.begin(), right.end(),
                                    [&l](const ComparedTable& t) { return t.name == l.name; });
        if (r == right.end())
            continue;
        l.exists = r->exists = true;
        // Both tables of a pair start as Different and are raised to Identical below. Each side is
        // checked on its own, since the right table may hold lines the left lacks.
        l.marker = r->marker = CompareMarker::Different;
        for (ComparedLine& f : l.lines) {
            const auto g = std::find_if(r->lines.begin(), r->lines.end(),
                                        [&f](const ComparedLine& line) { return line.text == f.text; });
            if (g == r->lines.end())
                continue;
            f.exists = g->exists = true;
            f.marker = g->marker = CompareMarker::Identical;
        }
        if (allLinesExist(l))
            l.marker = CompareMarker::Identical;
        if (allLinesExist(*r))
            r->marker = CompareMarker::Identical;
    }
}

// Example: width 641 gives room 611 and half 305; both are odd, so the result is 306. Width 643
// gives room 613 and half 306, which stays 306. Width 640 gives 305, and widths up to 30 give 0.
int CompareTreeWidth(int windowWidth)
{
    const int room = std::max(0, windowWidth - 30);
    const int half = room / 2;
    // An odd room leaves a half: round it to the even neighbour.
    return room % 2 != 0 && half % 2 != 0 ? half + 1 : half;
}

TfrmCompare::TfrmCompare(QWidget* parent)
    : QDialog(parent), cxLeft_(makeTree(this, "cxLeft")), cxRight_(makeTree(this, "cxRight")),
      txtLeft_(makeLabel(this, "txtLeft")), txtRight_(makeLabel(this, "txtRight")),
      cbAutoSelect_(new QCheckBox(QStringLiteral("auto select"), this)),
      btnOk_(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Table comparation"));
    setMinimumSize(400, 200);
    cbAutoSelect_->setObjectName(QStringLiteral("cbAutoSelect"));
    cbAutoSelect_->setChecked(false);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    // Only the new current item matters. A change in either tree asks autoSelect to look for the
    // same table in the opposite tree.
    connect(cxLeft_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { autoSelect(current, cxRight_); });
    connect(cxRight_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { autoSelect(current, cxLeft_); });
    // The initial size; from then on resizeEvent lays out the children.
    resize(640, 440);
}

TfrmCompare::~TfrmCompare() = default;

void TfrmCompare::ShowComparison(const QString& leftLabel, const ComparedSide& left,
                                 const QString& rightLabel, const ComparedSide& right)
{
    txtLeft_->setText(leftLabel);
    txtLeft_->adjustSize();
    txtRight_->setText(rightLabel);
    txtRight_->adjustSize();
    fill(cxLeft_, left);
    fill(cxRight_, right);
}

void TfrmCompare::fill(QTreeWidget* tree, const ComparedSide& side)
{
    // The root is reused. takeChildren detaches the old tables and lines, and qDeleteAll frees
    // them with their node objects, so calling ShowComparison again replaces the contents instead
    // of adding to them.
    QTreeWidgetItem* root = tree->topLevelItem(0);
    qDeleteAll(root->takeChildren());
    root->setText(0, QStringLiteral("TABLES"));
    for (const ComparedTable& table : side) {
        auto object = std::make_unique<tree::TCompareTableNode>();
        object->TableExist = table.exists;
        auto* tableItem = new CompareItem(root, table.name, table.marker, std::move(object));
        for (const ComparedLine& line : table.lines) {
            auto field = std::make_unique<tree::TFieldNode>();
            field->FieldExist = line.exists;
            new CompareItem(tableItem, line.text, line.marker, std::move(field));
        }
    }
    root->setExpanded(true);
}

// Only the root's direct children are searched, and the first table with the same text wins; with
// no match the other tree's selection stays as it was. selecting_ is set around setCurrentItem
// because that call emits the other tree's currentItemChanged, which would call back here for this
// tree.
void TfrmCompare::autoSelect(QTreeWidgetItem* current, QTreeWidget* other)
{
    if (selecting_ || !cbAutoSelect_->isChecked() || !isTableItem(current))
        return;
    QTreeWidgetItem* root = other->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* candidate = root->child(i);
        if (isTableItem(candidate) && candidate->text(0) == current->text(0)) {
            selecting_ = true;
            other->setCurrentItem(candidate);
            selecting_ = false;
            return;
        }
    }
}

// Example for 640 by 440: each tree is 305 wide and 440 - 28 - 44 = 368 high, and the right tree
// starts at x 640 - 305 - 16 = 319. The button row starts at y 440 - 44 + 9 = 405, and OK sits at
// x 640 - 16 - 75 = 549.
void TfrmCompare::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const int width = event->size().width();
    const int height = event->size().height();
    const int treeWidth = CompareTreeWidth(width);
    const int treeHeight = std::max(0, height - kTreeTop - kBottomBand);
    const int rightLeft = width - treeWidth - kRightEdge;
    cxLeft_->setGeometry(kMargin, kTreeTop, treeWidth, treeHeight);
    cxRight_->setGeometry(rightLeft, kTreeTop, treeWidth, treeHeight);
    txtLeft_->move(kMargin, kLabelTop);
    txtRight_->move(rightLeft, kLabelTop);
    const int buttonTop = height - kBottomBand + (kBottomBand - kButtonHeight) / 2;
    cbAutoSelect_->adjustSize();
    // The check box is sized first so that its own height can centre it on the button row.
    cbAutoSelect_->move(kMargin, buttonTop + (kButtonHeight - cbAutoSelect_->height()) / 2);
    btnOk_->setGeometry(width - kRightEdge - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight);
}

} // namespace admin

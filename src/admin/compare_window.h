#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QResizeEvent;
class QTreeWidget;
class QTreeWidgetItem;

namespace admin {

// ---- comparing definitions, without widgets ----------------------------------

// How a compared table or line stands against the other side.
enum class CompareMarker
{
    Absent,    // no counterpart on the other side
    Different, // a table whose counterpart lacks some of its lines
    Identical  // a line with a counterpart; a table all of whose lines have one
};

// The image number that shows a marker.
int CompareMarkerImage(CompareMarker marker);

// The field and key lines of a CREATE TABLE text: every line but the first
// (the head) and the last (the table options), leading blanks kept, one
// trailing comma removed. A final line break ends the last line.
QStringList DefinitionLines(const QString& definition);

struct ComparedLine
{
    QString text;
    bool exists = false;
    CompareMarker marker = CompareMarker::Absent;
};

struct ComparedTable
{
    QString name;
    bool exists = false;
    CompareMarker marker = CompareMarker::Absent;
    std::vector<ComparedLine> lines;
};

// One side's tables in the order they were listed.
using ComparedSide = std::vector<ComparedTable>;

// A table with the lines of its definition (none when the definition is empty).
ComparedTable MakeComparedTable(const QString& name, const QString& definition);

// Matches each left table with the first right table of the same name and,
// within such a pair, each left line with the first right line of the same
// text, and sets the flags and markers of both sides. A matched table is
// identical when all its lines are matched, and different otherwise; a table
// without lines (a definition that could not be read, or a view's) is never
// identical.
void MatchSides(ComparedSide& left, ComparedSide& right);

// The width of each of the window's two trees: (window width - 30) / 2,
// rounded to the nearest whole number, a half to the even one.
int CompareTreeWidth(int windowWidth);

// ---- the window ----------------------------------------------------------------------

// The modal window that shows two compared sides as trees: a root "TABLES",
// the tables under it and their lines under each table, every node with its
// marker. With "auto select" ticked, choosing a table in one tree chooses the
// table of the same name in the other.
class TfrmCompare : public QDialog
{
    Q_OBJECT
public:
    // The item data role that holds a table or line node's CompareMarker as an int.
    static constexpr int MarkerRole = Qt::UserRole;

    explicit TfrmCompare(QWidget* parent = nullptr);
    ~TfrmCompare() override;

    // Sets the labels and fills both trees from matched sides.
    void ShowComparison(const QString& leftLabel, const ComparedSide& left, const QString& rightLabel,
                        const ComparedSide& right);

    QTreeWidget* cxLeft() const { return cxLeft_; }
    QTreeWidget* cxRight() const { return cxRight_; }
    QLabel* txtLeft() const { return txtLeft_; }
    QLabel* txtRight() const { return txtRight_; }
    QCheckBox* cbAutoSelect() const { return cbAutoSelect_; }
    QPushButton* btnOk() const { return btnOk_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fill(QTreeWidget* tree, const ComparedSide& side);
    void autoSelect(QTreeWidgetItem* current, QTreeWidget* other);

    QTreeWidget* cxLeft_;
    QTreeWidget* cxRight_;
    QLabel* txtLeft_;
    QLabel* txtRight_;
    QCheckBox* cbAutoSelect_;
    QPushButton* btnOk_;
    // Set while auto select chooses a table, so that the other tree's answer
    // does not choose again.
    bool selecting_ = false;
};

} // namespace admin

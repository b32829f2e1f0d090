// The grid widget, offscreen: look, Best fit, incremental search, the header
// menu with column hiding and filters, sorting by header click, editing keys.
#include "grid/grid_view.h"

#include "grid/filter_dialog.h"
#include "grid/grid_delegate.h"
#include "grid/result_model.h"
#include "grid_fixtures.h"
#include "support/scripted_prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace gridtest;
using grid::FilterOp;
using grid::GridView;
using grid::ResultModel;

namespace {

class GridViewTest : public ::testing::Test
{
protected:
    void show(db::ResultSet rows)
    {
        model.setResult(std::move(rows));
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QAction* menuAction(QMenu& menu, const QString& name)
    {
        QAction* a = menu.findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name.toStdString();
        return a;
    }

    // Runs `action` once the next modal dialog is up.
    static void whenDialogOpens(std::function<void(grid::FilterDialog&)> action)
    {
        QTimer::singleShot(0, [action] {
            auto* dialog = qobject_cast<grid::FilterDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            action(*dialog);
        });
    }

    // Keys to the open cell editor; Enter closes it once events run.
    static void toEditor(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QCoreApplication::processEvents();
    }

    test::ScriptedPrompter prompter;
    ResultModel model;
    GridView view;
};

db::ResultSet fruits()
{
    return makeResult({{"id", Long, 63}, {"name"}, {"price", NewDecimal, 63}},
                      {{v("1"), v("apple"), v("1.50")},
                       {v("2"), v("banana"), v("0.25")},
                       {v("3"), v("Blueberry"), Null},
                       {v("4"), v("cherry"), v("12.00")}});
}

TEST_F(GridViewTest, Look)
{
    show(fruits());
    EXPECT_EQ(view.font().family(), "Tahoma");
    EXPECT_EQ(view.font().pointSize(), 8);
    EXPECT_TRUE(view.horizontalHeader()->font().bold());
    EXPECT_FALSE(view.font().bold());
    EXPECT_TRUE(view.alternatingRowColors());
    EXPECT_EQ(view.palette().color(QPalette::AlternateBase), QColor(0xF4, 0xF4, 0xFF));
    EXPECT_EQ(view.palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);

    view.selectionModel()->select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(model.index(1, 2), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{1, 3}));

    view.setFrozen(true);
    EXPECT_FALSE(view.updatesEnabled());
    view.setFrozen(false);
    EXPECT_TRUE(view.updatesEnabled());
}

// Best fit: the caption sets the least width (7 px a character + 25); texts
// of the sampled rows widen a column up to MaxFitWidth.
TEST_F(GridViewTest, BestFitFromCaptionsAndSampledRows)
{
    const QByteArray wide(20, 'W');
    const QByteArray huge(1000, 'W');
    show(makeResult({{"id", Long, 63}, {"a_long_caption"}, {"wide"}, {"huge"}, {"blob", Blob, 63}},
                    {{v("1"), v("x"), wide, huge, QByteArray(5, '\0')}}));
    EXPECT_EQ(view.bestFitRows(), 0); // the program's rule: captions only
    view.setBestFitRows(GridView::SampledBestFitRows);
    view.bestFit();
    const QFontMetrics fm(view.font());
    EXPECT_EQ(view.columnWidth(0), GridView::captionWidth("id"));
    EXPECT_EQ(view.columnWidth(0), 7 * 2 + 25);
    EXPECT_EQ(view.columnWidth(1), 7 * 14 + 25);
    EXPECT_GE(view.columnWidth(2), fm.horizontalAdvance(QString::fromLatin1(wide)));
    EXPECT_LE(view.columnWidth(2), GridView::MaxFitWidth);
    EXPECT_EQ(view.columnWidth(3), GridView::MaxFitWidth);
    EXPECT_GE(view.columnWidth(4), fm.horizontalAdvance("(BLOB 5 bytes)")); // the placeholder, not the bytes

    view.setColumnWidth(2, 40);
    view.setColumnWidth(3, 40);
    view.setColumnHidden(3, true);
    view.setBestFitRows(0);
    view.bestFit();
    EXPECT_EQ(view.columnWidth(2), GridView::captionWidth("wide")); // captions only
    view.setColumnHidden(3, false);
    EXPECT_EQ(view.columnWidth(3), 40); // hidden columns were left alone
}

TEST_F(GridViewTest, BestFitNeverReadsFarDownABigResult)
{
    constexpr int Rows = 1000000;
    db::ResultSet r = makeResult({{"name"}}, {});
    const QByteArray longValue(200, 'W');
    for (int i = 0; i < Rows; ++i) {
        const char* value = i == 900000 ? longValue.constData() : "ab";
        const unsigned long length = i == 900000 ? 200 : 2;
        r.appendRow(&value, &length);
    }
    show(std::move(r));
    view.setBestFitRows(GridView::SampledBestFitRows);
    view.bestFit();
    EXPECT_EQ(view.columnWidth(0), GridView::captionWidth("name"));

    // Rows on screen count too: scrolled down to it, the long value widens the column.
    view.scrollTo(model.index(900000, 0), QAbstractItemView::PositionAtTop);
    view.bestFit();
    EXPECT_GT(view.columnWidth(0), GridView::captionWidth("name"));
}

TEST_F(GridViewTest, TypingSearchesTheFocusedColumn)
{
    show(fruits());
    view.setSearchTimeout(300);
    view.setFocus();
    view.setCurrentIndex(model.index(0, 1));
    struct Step
    {
        const char* typed;
        int wait;
        int row;
        QString search;
    } steps[] = {
        {"b", 0, 1, "b"},   {"l", 0, 2, "bl"}, // case ignored: Blueberry
        {"x", 0, 2, "bl"},                     // nothing starts with "blx": stay, drop the x
        {"c", 400, 3, "c"},                    // after a pause a new search starts
        {"h", 0, 3, "ch"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed);
        if (s.wait)
            QTest::qWait(s.wait);
        QTest::keyClicks(&view, QString::fromLatin1(s.typed));
        EXPECT_EQ(view.currentIndex().row(), s.row);
        EXPECT_EQ(view.currentIndex().column(), 1);
        EXPECT_EQ(view.searchText(), s.search);
    }
    EXPECT_EQ(view.selectedRows(), (std::vector<int>{3}));

    // The search follows the focused column: prices.
    QTest::qWait(400);
    view.setCurrentIndex(model.index(0, 2));
    QTest::keyClicks(&view, "12");
    EXPECT_EQ(view.currentIndex().row(), 3);
}

TEST_F(GridViewTest, HeaderMenuHidesAndShowsColumns)
{
    show(fruits());
    std::unique_ptr<QMenu> menu(view.createHeaderMenu(1));
    for (int c = 0; c < 3; ++c) {
        QAction* a = menuAction(*menu, QStringLiteral("column:%1").arg(c));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isCheckable());
        EXPECT_TRUE(a->isChecked());
        EXPECT_EQ(a->text(), model.headerData(c, Qt::Horizontal).toString());
    }
    menuAction(*menu, "column:1")->setChecked(false);
    menuAction(*menu, "column:0")->setChecked(false);
    EXPECT_TRUE(view.isColumnHidden(0));
    EXPECT_TRUE(view.isColumnHidden(1));
    view.setColumnVisible(2, false); // the last visible column stays
    EXPECT_FALSE(view.isColumnHidden(2));

    menu.reset(view.createHeaderMenu(2));
    EXPECT_FALSE(menuAction(*menu, "column:1")->isChecked());
    menuAction(*menu, "showAllColumns")->trigger();
    EXPECT_FALSE(view.isColumnHidden(0));
    EXPECT_FALSE(view.isColumnHidden(1));
}

TEST_F(GridViewTest, HeaderMenuFiltersTheColumn)
{
    show(fruits());
    std::unique_ptr<QMenu> menu(view.createHeaderMenu(1));
    EXPECT_FALSE(menuAction(*menu, "clearFilter")->isEnabled());
    EXPECT_FALSE(menuAction(*menu, "clearAllFilters")->isEnabled());
    whenDialogOpens([](grid::FilterDialog& d) {
        d.setOp(FilterOp::BeginsWith);
        d.setValues("B");
        d.accept();
    });
    menuAction(*menu, "filter")->trigger();
    EXPECT_EQ(model.filteredRowCount(), 2);
    EXPECT_EQ(model.filter("name")->op, FilterOp::BeginsWith);

    // The dialog opens on the column's current condition; Cancel keeps it.
    whenDialogOpens([](grid::FilterDialog& d) {
        EXPECT_EQ(d.filter().op, FilterOp::BeginsWith);
        EXPECT_EQ(d.filter().value, "B");
        d.reject();
    });
    EXPECT_FALSE(view.editFilter(1));
    EXPECT_EQ(model.filteredRowCount(), 2);

    menu.reset(view.createHeaderMenu(1));
    EXPECT_TRUE(menuAction(*menu, "clearFilter")->isEnabled());
    menuAction(*menu, "clearFilter")->trigger();
    EXPECT_EQ(model.filteredRowCount(), 4);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(GridViewTest, FilterDialogWantsNumbersForNumericComparisons)
{
    show(fruits());
    whenDialogOpens([this](grid::FilterDialog& d) {
        d.setOp(FilterOp::Between);
        d.setValues("1", "ten");
        d.accept(); // refused: stays open
        EXPECT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(d.isVisible());
        d.setValues("1", " 10 ");
        d.accept();
    });
    EXPECT_TRUE(view.editFilter(2));
    EXPECT_EQ(model.filteredRowCount(), 1); // 1.50
    EXPECT_EQ(model.cellText(0, 1), "apple");
}

TEST_F(GridViewTest, HeaderClickSortsThenReverses)
{
    show(fruits());
    QHeaderView* header = view.horizontalHeader();
    const QPoint price(header->sectionViewportPosition(2) + 5, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, price);
    EXPECT_EQ(model.sortColumn(), 2);
    EXPECT_EQ(model.cellText(0, 1), "Blueberry"); // NULL first
    EXPECT_TRUE(header->isSortIndicatorShown());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, price);
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(model.cellText(0, 1), "cherry"); // 12.00 > 1.50 by value
    model.setResult(fruits());
    EXPECT_FALSE(header->isSortIndicatorShown());
}

TEST_F(GridViewTest, EditingKeys)
{
    show(fruits());
    model.setEditable(true);
    view.setFocus();

    // Opening and leaving the editor of a NULL cell leaves it NULL.
    view.setCurrentIndex(model.index(2, 2));
    QTest::keyClick(&view, Qt::Key_F2);
    ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    toEditor(Qt::Key_Return);
    EXPECT_TRUE(model.isNull(2, 2));
    EXPECT_FALSE(model.isPending(2));
    EXPECT_EQ(view.currentIndex(), model.index(3, 0)); // Enter went on, to the next row's first cell

    // Typing starts the editor; Enter keeps the text and moves to the next cell.
    QTest::keyClicks(&view, "7");
    toEditor(Qt::Key_Return);
    EXPECT_EQ(model.cellText(3, 0), "7");
    EXPECT_TRUE(model.isPending(3));
    EXPECT_EQ(view.currentIndex(), model.index(3, 1));
    QTest::keyClick(&view, Qt::Key_Return); // not editing: Enter still moves
    EXPECT_EQ(view.currentIndex(), model.index(3, 2));
    QTest::keyClick(&view, Qt::Key_Escape); // drops the row's edit
    EXPECT_EQ(model.cellText(3, 0), "4");
    EXPECT_FALSE(model.isPending(3));

    // Emptying a cell's text gives '', not NULL.
    view.setCurrentIndex(model.index(0, 1));
    QTest::keyClick(&view, Qt::Key_F2);
    toEditor(Qt::Key_A, Qt::ControlModifier);
    toEditor(Qt::Key_Delete);
    toEditor(Qt::Key_Return);
    EXPECT_EQ(model.cellValue(0, 1), v(""));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(GridViewTest, LeavingARowThatCantBeWrittenSaysWhyAndStays)
{
    show(fruits());
    model.setEditable(true); // no row writer: every write fails
    view.setCurrentIndex(model.index(1, 1));
    model.setData(model.index(1, 1), "plantain");
    view.setCurrentIndex(model.index(2, 1));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().front(), model.lastError());
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(model.cellText(1, 1), "plantain");
    EXPECT_TRUE(model.isPending(1));
}

// NULL shows as "(NULL)" in grey italics; an empty string shows nothing, in
// the grid's own look; both stay what they are to every reader of the model.
TEST_F(GridViewTest, NullLooksApartFromAnEmptyString)
{
    show(makeResult({{"id", Long, 63}, {"note"}}, {{v("1"), Null}, {v("2"), v("")}, {v("3"), v("x")}}));
    auto* delegate = qobject_cast<grid::GridDelegate*>(view.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const auto look = [&](int row) {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.font = view.font();
        delegate->initStyleOption(&option, model.index(row, 1));
        return option;
    };
    const QStyleOptionViewItem null = look(0);
    const QStyleOptionViewItem empty = look(1);
    const QStyleOptionViewItem text = look(2);
    EXPECT_EQ(null.text, "(NULL)");
    EXPECT_TRUE(null.font.italic());
    EXPECT_EQ(empty.text, "");
    EXPECT_FALSE(empty.font.italic());
    EXPECT_EQ(text.text, "x");
    EXPECT_NE(null.palette.color(QPalette::Text), text.palette.color(QPalette::Text));
    EXPECT_EQ(empty.palette.color(QPalette::Text), text.palette.color(QPalette::Text));

    // Drawn, the NULL cell holds ink and the empty one none.
    view.clearSelection();
    view.setCurrentIndex({});
    const QImage image = view.viewport()->grab().toImage();
    const auto inked = [&](int row) {
        const QRect cell = view.visualRect(model.index(row, 1)).adjusted(2, 2, -2, -2);
        const QColor background = image.pixelColor(cell.topLeft());
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x) {
                if (image.pixelColor(x, y) != background)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(inked(0));
    EXPECT_FALSE(inked(1));

    // The model still says NULL for one and '' for the other.
    EXPECT_TRUE(model.isNull(0, 1));
    EXPECT_EQ(model.cellValue(1, 1), v(""));
    EXPECT_EQ(model.index(0, 1).data().toString(), "");
}

} // namespace

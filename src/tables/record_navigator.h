#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <array>

class QAction;
class QIcon;

namespace tables {

class TableGrid;

// The record navigator of a table window: buttons that move through the
// grid's rows and, while editing is on, insert, delete, edit, post and cancel
// rows, plus Refresh, a bookmark and the current column's filter. The
// buttons' hints are their names.
class RecordNavigator : public QObject
{
    Q_OBJECT
public:
    enum Button
    {
        First,
        PriorPage,
        Prior,
        Next,
        NextPage,
        Last,
        Insert,
        Delete,
        Edit,
        Post,
        Cancel,
        Refresh,
        SaveBookmark,
        GotoBookmark,
        Filter,
        ButtonCount
    };

    RecordNavigator(TableGrid* grid, QObject* parent = nullptr);

    static QString hint(Button button);
    QAction* action(Button button) const { return actions_[size_t(button)]; }
    QList<QAction*> actions() const;

    // Enables the buttons that apply to the grid's rows and editing state.
    void updateButtons();

    // What the buttons do.
    void first();
    void priorPage();
    void prior();
    void next();
    void nextPage();
    void last();
    void insert();
    // Asks "Delete record?" (or "Delete N records?" for N selected rows) first.
    void deleteRows();
    void edit();
    void post();
    void cancel();
    void saveBookmark();
    void gotoBookmark();
    void filter();

signals:
    // Refresh was pressed.
    void refreshRequested();
    // A post or a delete reached the server.
    void rowsWritten();

private:
    static QIcon icon(Button button);
    int currentRow() const;
    int pageRows() const;
    void moveTo(int row);

    TableGrid* grid_;
    std::array<QAction*, ButtonCount> actions_{};
    qsizetype bookmark_ = -1; // the stored row marked by Save bookmark
};

} // namespace tables

#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPlainTextEdit;

namespace reports {

// The text of a text object, with a list of what it may show (the fields,
// page number and count, date, time, the aggregates); a double-click or
// "Insert" puts the chosen one at the cursor.
class ExpressionEditor : public QDialog
{
    Q_OBJECT

public:
    ExpressionEditor(const QString& text, const QString& dataset, const QStringList& fields,
                     QWidget* parent = nullptr);

    QString text() const;
    // Puts insertion `row` of the list at the cursor.
    void insert(int row);
    QListWidget* insertions() const { return list_; }
    QPlainTextEdit* editor() const { return edit_; }

private:
    QPlainTextEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace reports

/*
 * A dialog for editing a text object's expression: a plain text editor beside a list of insertion
 * texts built from the dataset and its field names. Pressing Insert or double-clicking an entry
 * puts that entry's text at the editor's cursor. The caller reads the result through text().
 */
#include "reports/expression_editor.h"

#include "reports/design_model.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace reports {

ExpressionEditor::ExpressionEditor(const QString& text, const QString& dataset, const QStringList& fields,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ExpressionEditor"));
    setWindowTitle(tr("Text"));
    resize(560, 320);
    edit_ = new QPlainTextEdit(text, this);
    edit_->setObjectName(QStringLiteral("expression"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("insertions"));
    list_->addItems(expressionInsertions(dataset, fields));
    auto* insertButton = new QPushButton(tr("Insert"), this);
    // currentRow() is -1 when nothing is selected; insert() then finds no item and does nothing.
    connect(insertButton, &QPushButton::clicked, this, [this] { insert(list_->currentRow()); });
    connect(list_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { insert(list_->row(item)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(tr("Fields, variables, totals"), this));
    right->addWidget(list_);
    right->addWidget(insertButton);
    auto* columns = new QHBoxLayout;
    columns->addWidget(edit_, 3);
    columns->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    edit_->setFocus();
    // With the cursor at the end, an insertion made before any click appends to the existing text
    // rather than landing at its start.
    QTextCursor end = edit_->textCursor();
    end.movePosition(QTextCursor::End);
    edit_->setTextCursor(end);
}

QString ExpressionEditor::text() const
{
    return edit_->toPlainText();
}

void ExpressionEditor::insert(int row)
{
    // QListWidget::item returns null for a row out of range, such as -1, so such a row is ignored.
    if (QListWidgetItem* item = list_->item(row)) {
        edit_->insertPlainText(item->text());
        // Focus returns to the editor so that typing can go on after clicking the button.
        edit_->setFocus();
    }
}

} // namespace reports

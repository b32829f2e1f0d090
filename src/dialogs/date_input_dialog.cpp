/*
 * Runs a modal date-and-time prompt: ask() builds the dialog on the stack, seeds the editor, runs
 * it and returns the chosen moment only on OK.
 */
#include "dialogs/date_input_dialog.h"

#include "dialogs/dialog_buttons.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

TfrmDateInput::TfrmDateInput(QWidget* parent) : QDialog(parent), edValue_(new QDateTimeEdit(this))
{
    setWindowTitle(QStringLiteral("Date input"));
    setModal(true);

    edValue_->setObjectName(QStringLiteral("edValue"));
    edValue_->setCalendarPopup(true);
    // Seconds are shown and editable, so the returned value keeps second precision.
    edValue_->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edValue_->setMinimumWidth(300);

    auto* buttons = okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edValue_);
    layout->addWidget(buttons);
    // The dialog fits its editor and buttons and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edValue_->setFocus();
}

std::optional<QDateTime> TfrmDateInput::ask(QWidget* parent, const QString& caption, const QDateTime& initial)
{
    TfrmDateInput dialog(parent);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    // An invalid initial, such as a default-constructed QDateTime, starts the editor at the
    // current local time.
    dialog.edValue()->setDateTime(initial.isValid() ? initial : QDateTime::currentDateTime());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.edValue()->dateTime();
}

} // namespace dialogs

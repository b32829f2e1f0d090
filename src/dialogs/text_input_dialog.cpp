/*
 * Runs a modal one-line text prompt: ask() builds the dialog on the stack, fills and selects the
 * initial text, sets masking, and returns the text only on OK.
 */
#include "dialogs/text_input_dialog.h"

#include "dialogs/dialog_buttons.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

TfrmTextInput::TfrmTextInput(QWidget* parent) : QDialog(parent), edValue_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Text input"));
    setModal(true);

    edValue_->setObjectName(QStringLiteral("edValue"));
    edValue_->setMinimumWidth(300);

    auto* buttons = okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edValue_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Focus starts in the field, so typing goes there at once.
    edValue_->setFocus();
}

void TfrmTextInput::setPassword(bool password)
{
    edValue_->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
}

std::optional<QString> TfrmTextInput::ask(QWidget* parent, const QString& caption, const QString& initial,
                                          bool password)
{
    TfrmTextInput dialog(parent);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.edValue()->setText(initial);
    // Selecting the initial text means the first keystroke replaces it, while Enter alone keeps
    // it.
    dialog.edValue()->selectAll();
    // Masking changes only how the text is shown, not the text returned.
    dialog.setPassword(password);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.edValue()->text();
}

} // namespace dialogs

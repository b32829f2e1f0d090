/*
 * Implements ui::Prompter with Qt: messages and questions go through one QMessageBox helper, text
 * and date input through the program's own dialogs, and file and folder choices through
 * QFileDialog's static functions. Every dialog is parented to the active window, and each answer
 * is mapped to the prompter's enums or to an optional that is empty on cancel.
 */
#include "dialogs/qt_prompter.h"

#include "dialogs/date_input_dialog.h"
#include "dialogs/text_input_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace dialogs {

namespace {

QString caption()
{
    const QString name = QApplication::applicationDisplayName();
    // Falls back to a fixed caption when no display name is set.
    return name.isEmpty() ? QStringLiteral("Tornquil") : name;
}

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    // Built on the stack and run with exec, so the box is freed when the call returns; the text
    // passes through ui::displayText first.
    QMessageBox box(icon, caption(), ui::displayText(text), buttons, QApplication::activeWindow());
    // Server messages may contain '<' and '>' (SQL, identifiers); never let Qt
    // guess that they are markup.
    box.setTextFormat(Qt::PlainText);
    // Application-modal: every window of the program is blocked until the box is answered, not
    // only its parent.
    box.setWindowModality(Qt::ApplicationModal);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec returns the standard button that closed the box; the cast turns the int back into that
    // enum.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

void QtPrompter::information(const QString& text)
{
    showBox(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::warning(const QString& text)
{
    showBox(QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::error(const QString& text)
{
    showBox(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

ui::YesNo QtPrompter::askYesNo(const QString& text)
{
    // Closing the box (Escape, window close) counts as No.
    return showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
                   QMessageBox::Yes
               ? ui::YesNo::Yes
               : ui::YesNo::No;
}

ui::OkCancel QtPrompter::askOkCancel(const QString& text)
{
    // Any answer but Ok, including closing the box, becomes Cancel.
    return showBox(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
                   QMessageBox::Ok
               ? ui::OkCancel::Ok
               : ui::OkCancel::Cancel;
}

ui::YesNoCancel QtPrompter::askYesNoCancel(const QString& text)
{
    // Closing the box (Escape, window close) counts as Cancel.
    switch (showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return ui::YesNoCancel::Yes;
    case QMessageBox::No:
        return ui::YesNoCancel::No;
    default:
        return ui::YesNoCancel::Cancel;
    }
}

std::optional<QString> QtPrompter::textInput(const QString& caption, const QString& initial, bool password)
{
    // The caption becomes the dialog's title; an empty caption keeps "Text input".
    return TfrmTextInput::ask(QApplication::activeWindow(), caption, initial, password);
}

std::optional<QDateTime> QtPrompter::dateInput(const QString& caption, const QDateTime& initial)
{
    return TfrmDateInput::ask(QApplication::activeWindow(), caption, initial);
}

std::optional<QString> QtPrompter::openFile(const QString& caption, const QString& folder,
                                            const QString& filter)
{
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
    // QFileDialog reports Cancel as an empty path, which becomes no answer.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtPrompter::saveFile(const QString& caption, const QString& suggestedPath,
                                            const QString& filter)
{
    // Whether an existing file may be replaced is the caller's question.
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggestedPath,
                                                      filter, nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtPrompter::chooseFolder(const QString& caption, const QString& folder)
{
    const QString path = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
    // An empty path means the folder choice was cancelled.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace dialogs

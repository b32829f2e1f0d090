/*
 * Implements the prompter with modal Qt widgets. Message boxes all go through showBox, which
 * titles them with caption() and makes them application modal. Text and date input wrap one editor
 * in ValueDialog and read it back only when the dialog is accepted. File and folder choices use
 * the static QFileDialog calls and turn the empty path they return on cancel into nullopt. Every
 * dialog is parented to QApplication::activeWindow(), which is null when no window of the
 * application is active, so the dialog is then top-level.
 */
#include "ui/qt_prompter.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

QString caption()
{
    // The display name set on the application wins; an empty one falls back to a fixed name, so
    // the title bar is never blank.
    const QString name = QApplication::applicationDisplayName();
    return name.isEmpty() ? QStringLiteral("Tornquil") : name;
}

QMessageBox::StandardButton showBox(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, caption(), displayText(text), buttons, QApplication::activeWindow());
    // Server messages may contain '<' and '>' (SQL, identifiers); never let Qt
    // guess that they are markup.
    box.setTextFormat(Qt::PlainText);
    // Application modality blocks input to every window, not only the parent, which matters
    // because the parent may be null.
    box.setWindowModality(Qt::ApplicationModal);
    // NoButton leaves the choice of default button to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // For a box built from standard buttons, exec() returns the value of the standard button that
    // ended it, so the cast maps the result straight back.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// A one-field modal dialog: the caption as window title, the editor, OK and
// Cancel. Enter accepts (OK is the default button), Escape rejects.
class ValueDialog : public QDialog
{
public:
    // Once the layout is set on the dialog, the editor becomes the dialog's child and is deleted
    // with it, so callers hand over the editor and must not delete it themselves.
    ValueDialog(const QString& title, QWidget* editor) : QDialog(QApplication::activeWindow())
    {
        setWindowTitle(title);
        setModal(true);

        // Every kind of editor gets the same object name.
        editor->setObjectName(QStringLiteral("edValue"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        // The button texts are set explicitly instead of being left to the platform's defaults.
        ok->setText(QStringLiteral("OK"));
        ok->setDefault(true);
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* layout = new QVBoxLayout(this);
        layout->addWidget(editor);
        layout->addWidget(buttons);
        setMinimumWidth(360);
        // Focus starts in the editor, so typing goes there at once.
        editor->setFocus();
    }
};

} // namespace

// The information, warning and error boxes differ only in their icon; each has a single OK button,
// which is also the default.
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

// Yes is the default button, so Enter answers Yes.
YesNo QtPrompter::askYesNo(const QString& text)
{
    // Closing the box (Escape, window close) counts as No.
    return showBox(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
                   QMessageBox::Yes
               ? YesNo::Yes
               : YesNo::No;
}

// Any result other than Ok, including Escape, maps to Cancel; Ok is the default button.
OkCancel QtPrompter::askOkCancel(const QString& text)
{
    return showBox(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
                   QMessageBox::Ok
               ? OkCancel::Ok
               : OkCancel::Cancel;
}

// ValueDialog takes ownership of the QLineEdit. The text is read after exec() returns while the
// dialog, and so the editor, is still alive on the stack.
std::optional<QString> QtPrompter::textInput(const QString& caption, const QString& initial, bool password)
{
    auto* edit = new QLineEdit(initial);
    edit->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    // Selecting the initial text lets the first keystroke replace it.
    edit->selectAll();
    ValueDialog dialog(caption, edit);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->text();
}

std::optional<QDateTime> QtPrompter::dateInput(const QString& caption, const QDateTime& initial)
{
    // An invalid initial value, such as a default-constructed QDateTime, is replaced by the
    // current time, so the editor opens on a usable date.
    auto* edit = new QDateTimeEdit(initial.isValid() ? initial : QDateTime::currentDateTime());
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ValueDialog dialog(caption, edit);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return edit->dateTime();
}

std::optional<QString> QtPrompter::openFile(const QString& caption, const QString& folder,
                                            const QString& filter)
{
    // QFileDialog returns an empty string on cancel, which becomes nullopt, so an empty path is
    // never returned as a choice.
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtPrompter::saveFile(const QString& caption, const QString& suggestedPath,
                                            const QString& filter)
{
    // Same cancel mapping as openFile.
    const QString path =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggestedPath, filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtPrompter::chooseFolder(const QString& caption, const QString& folder)
{
    // Same cancel mapping as openFile.
    const QString path = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace ui

#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace ui {

enum class YesNo
{
    Yes,
    No
};
enum class OkCancel
{
    Ok,
    Cancel
};
enum class YesNoCancel
{
    Yes,
    No,
    Cancel
};

// Every message and question the program puts to the user goes through a
// Prompter. The program installs dialogs::QtPrompter (real dialogs); tests
// install a ScriptedPrompter that records each text and answers from a queue.
//
// Texts are shown as given; "\r\n" in a text is shown as a line break.
class Prompter
{
public:
    virtual ~Prompter() = default;

    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    virtual YesNo askYesNo(const QString& text) = 0;
    virtual OkCancel askOkCancel(const QString& text) = 0;
    // Yes, No or Cancel, as before closing a window with unsaved changes.
    virtual YesNoCancel askYesNoCancel(const QString& text) = 0;

    // One-line text input; `caption` is the prompt. Empty optional on Cancel.
    virtual std::optional<QString> textInput(const QString& caption, const QString& initial = {},
                                             bool password = false) = 0;
    virtual std::optional<QDateTime> dateInput(const QString& caption, const QDateTime& initial) = 0;

    // `filter` uses Qt's form, e.g. "SQL files (*.sql);;All files (*)".
    virtual std::optional<QString> openFile(const QString& caption, const QString& folder,
                                            const QString& filter) = 0;
    // Asks nothing about an existing file: whether to replace it is the caller's question.
    virtual std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                            const QString& filter) = 0;
    virtual std::optional<QString> chooseFolder(const QString& caption, const QString& folder) = 0;
};

// The program-wide prompter. Until one is installed this writes each message,
// question and input caption to stderr as one line starting "tornquil: " and
// answers No, Cancel or nothing; the ui layer itself never opens a dialog.
Prompter& prompter();
// Installs `p` (not owned) and returns the one it replaces; nullptr restores the default.
Prompter* setPrompter(Prompter* p);

// Turns the "\r\n" line ends of message texts into the "\n" a dialog shows.
QString displayText(const QString& text);

} // namespace ui

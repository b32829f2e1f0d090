#pragma once

#include "ui/prompter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <vector>

namespace test {

enum class Kind
{
    Information,
    Warning,
    Error,
    YesNo,
    OkCancel,
    YesNoCancel,
    TextInput,
    DateInput,
    OpenFile,
    SaveFile,
    ChooseFolder
};

const char* kindName(Kind kind);

// One prompt as the program put it: the message or question text, or the
// caption of an input or file dialog.
struct Prompt
{
    using Kind = test::Kind;

    Kind kind;
    QString text;

    bool operator==(const Prompt&) const = default;
};

void PrintTo(const Prompt& prompt, std::ostream* os);

// A Prompter for headless tests. Constructing one installs it as the program's
// prompter; destroying it puts back the one it replaced.
//
// Every prompt is recorded in order. Questions and inputs take their answers
// from a queue filled with the answer*() methods, first in first out. A prompt
// whose next queued answer is missing or does not fit is a test failure; it
// gets a harmless answer (No, Cancel, nothing) and the queued answer stays for
// the following prompt. Answers still queued when the prompter is destroyed
// are a test failure too: the question they were meant for never came.
class ScriptedPrompter : public ui::Prompter
{
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    ScriptedPrompter(const ScriptedPrompter&) = delete;
    ScriptedPrompter& operator=(const ScriptedPrompter&) = delete;

    ScriptedPrompter& answerYes();
    ScriptedPrompter& answerNo();
    ScriptedPrompter& answerOk();
    ScriptedPrompter& answerCancel();
    ScriptedPrompter& answerText(const QString& text);
    // Cancels a text, date, file or folder input.
    ScriptedPrompter& answerCancelInput();
    ScriptedPrompter& answerDate(const QDateTime& value);
    // Answers openFile or saveFile.
    ScriptedPrompter& answerFile(const QString& path);
    ScriptedPrompter& answerFolder(const QString& path);

    const std::vector<Prompt>& prompts() const { return m_prompts; }
    QStringList texts() const;
    // Texts of the information, warning and error messages only.
    QStringList messages() const;
    // Forgets the recorded prompts; queued answers stay.
    void clear();
    int pendingAnswers() const { return static_cast<int>(m_answers.size()); }

    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    ui::YesNo askYesNo(const QString& text) override;
    ui::OkCancel askOkCancel(const QString& text) override;
    // Takes a queued answerYes, answerNo or answerCancel.
    ui::YesNoCancel askYesNoCancel(const QString& text) override;
    std::optional<QString> textInput(const QString& caption, const QString& initial = {},
                                     bool password = false) override;
    std::optional<QDateTime> dateInput(const QString& caption, const QDateTime& initial) override;
    std::optional<QString> openFile(const QString& caption, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                    const QString& filter) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& folder) override;

private:
    enum class AnswerKind
    {
        Yes,
        No,
        Ok,
        Cancel,
        Text,
        CancelInput,
        Date,
        File,
        Folder
    };
    struct Answer
    {
        AnswerKind kind;
        QString text;
        QDateTime date;
    };

    ScriptedPrompter& queue(Answer answer);
    // Records the prompt, then takes the next answer if it is one of `accepted`;
    // otherwise reports the prompt as unexpected and returns nothing.
    std::optional<Answer> take(Kind kind, const QString& text, std::initializer_list<AnswerKind> accepted);
    static QString describe(const Answer& answer);

    ui::Prompter* m_previous = nullptr;
    std::vector<Prompt> m_prompts;
    std::deque<Answer> m_answers;
};

} // namespace test

/*
 * Implements the scripted prompter. Messages are only recorded. Each question or input records its
 * prompt and then calls take, which removes the front of the answer queue only when that answer's
 * kind fits the question. On an empty queue or a misfit, take adds a gtest failure and returns
 * nothing. Each ask method then falls back to No, Cancel or nullopt, and the queue is left
 * untouched. The constructor installs the prompter through ui::setPrompter and keeps the one it
 * replaced. The destructor puts that one back and reports any answers still queued.
 */
#include "support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace test {

// Used by failure messages and by PrintTo. Returns "?" for a value outside the enum.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return "Information";
    case Kind::Warning:
        return "Warning";
    case Kind::Error:
        return "Error";
    case Kind::YesNo:
        return "YesNo";
    case Kind::OkCancel:
        return "OkCancel";
    case Kind::YesNoCancel:
        return "YesNoCancel";
    case Kind::TextInput:
        return "TextInput";
    case Kind::DateInput:
        return "DateInput";
    case Kind::OpenFile:
        return "OpenFile";
    case Kind::SaveFile:
        return "SaveFile";
    case Kind::ChooseFolder:
        return "ChooseFolder";
    }
    return "?";
}

// gtest finds PrintTo by argument-dependent lookup, so a failed comparison of prompts prints
// entries such as YesNo "Delete?".
void PrintTo(const Prompt& prompt, std::ostream* os)
{
    *os << kindName(prompt.kind) << " \"" << prompt.text.toStdString() << '"';
}

// setPrompter returns the prompter it replaces, which is kept so the destructor can restore it.
ScriptedPrompter::ScriptedPrompter() : m_previous(ui::setPrompter(this)) {}

ScriptedPrompter::~ScriptedPrompter()
{
    // Restoring returns whatever was installed. If that is not this prompter, another one was
    // installed later and is now displaced.
    ui::Prompter* current = ui::setPrompter(m_previous);
    if (current != this)
        ADD_FAILURE() << "ScriptedPrompter destroyed while another prompter was installed";
    // Leftover answers are listed through describe, for example: 2 queued answer(s) unused: Yes,
    // Text "x".
    if (!m_answers.empty()) {
        QStringList unused;
        for (const Answer& answer : m_answers)
            unused << describe(answer);
        ADD_FAILURE() << m_answers.size() << " queued answer(s) unused: " << unused.join(", ").toStdString();
    }
}

ScriptedPrompter& ScriptedPrompter::answerYes()
{
    // Each answer method returns *this, so a test can chain calls such as
    // answerYes().answerText("x").
    return queue({AnswerKind::Yes, {}, {}});
}

ScriptedPrompter& ScriptedPrompter::answerNo()
{
    return queue({AnswerKind::No, {}, {}});
}

ScriptedPrompter& ScriptedPrompter::answerOk()
{
    return queue({AnswerKind::Ok, {}, {}});
}

ScriptedPrompter& ScriptedPrompter::answerCancel()
{
    return queue({AnswerKind::Cancel, {}, {}});
}

ScriptedPrompter& ScriptedPrompter::answerText(const QString& text)
{
    return queue({AnswerKind::Text, text, {}});
}

ScriptedPrompter& ScriptedPrompter::answerCancelInput()
{
    return queue({AnswerKind::CancelInput, {}, {}});
}

ScriptedPrompter& ScriptedPrompter::answerDate(const QDateTime& value)
{
    return queue({AnswerKind::Date, {}, value});
}

ScriptedPrompter& ScriptedPrompter::answerFile(const QString& path)
{
    return queue({AnswerKind::File, path, {}});
}

ScriptedPrompter& ScriptedPrompter::answerFolder(const QString& path)
{
    return queue({AnswerKind::Folder, path, {}});
}

QStringList ScriptedPrompter::texts() const
{
    QStringList result;
    // Every prompt in order, messages and dialog captions alike.
    for (const Prompt& prompt : m_prompts)
        result << prompt.text;
    return result;
}

QStringList ScriptedPrompter::messages() const
{
    QStringList result;
    for (const Prompt& prompt : m_prompts) {
        if (prompt.kind == Kind::Information || prompt.kind == Kind::Warning || prompt.kind == Kind::Error)
            result << prompt.text;
    }
    return result;
}

void ScriptedPrompter::clear()
{
    // Queued answers survive, so the destructor's check for unused answers still applies.
    m_prompts.clear();
}

void ScriptedPrompter::information(const QString& text)
{
    // Messages need no answer and never consume the queue.
    m_prompts.push_back({Kind::Information, text});
}

void ScriptedPrompter::warning(const QString& text)
{
    m_prompts.push_back({Kind::Warning, text});
}

void ScriptedPrompter::error(const QString& text)
{
    m_prompts.push_back({Kind::Error, text});
}

ui::YesNo ScriptedPrompter::askYesNo(const QString& text)
{
    const std::optional<Answer> answer = take(Kind::YesNo, text, {AnswerKind::Yes, AnswerKind::No});
    // A missing or refused answer gives No.
    return answer && answer->kind == AnswerKind::Yes ? ui::YesNo::Yes : ui::YesNo::No;
}

ui::OkCancel ScriptedPrompter::askOkCancel(const QString& text)
{
    const std::optional<Answer> answer = take(Kind::OkCancel, text, {AnswerKind::Ok, AnswerKind::Cancel});
    return answer && answer->kind == AnswerKind::Ok ? ui::OkCancel::Ok : ui::OkCancel::Cancel;
}

ui::YesNoCancel ScriptedPrompter::askYesNoCancel(const QString& text)
{
    const std::optional<Answer> answer =
        take(Kind::YesNoCancel, text, {AnswerKind::Yes, AnswerKind::No, AnswerKind::Cancel});
    // A queued answerCancel and the fallback both give Cancel.
    if (!answer || answer->kind == AnswerKind::Cancel)
        return ui::YesNoCancel::Cancel;
    return answer->kind == AnswerKind::Yes ? ui::YesNoCancel::Yes : ui::YesNoCancel::No;
}

// The initial text and the password flag are ignored; only the caption is recorded. A queued
// answerCancelInput gives nullopt, the same as the fallback.
std::optional<QString> ScriptedPrompter::textInput(const QString& caption, const QString&, bool)
{
    const std::optional<Answer> answer =
        take(Kind::TextInput, caption, {AnswerKind::Text, AnswerKind::CancelInput});
    if (!answer || answer->kind != AnswerKind::Text)
        return std::nullopt;
    return answer->text;
}

std::optional<QDateTime> ScriptedPrompter::dateInput(const QString& caption, const QDateTime&)
{
    const std::optional<Answer> answer =
        take(Kind::DateInput, caption, {AnswerKind::Date, AnswerKind::CancelInput});
    if (!answer || answer->kind != AnswerKind::Date)
        return std::nullopt;
    return answer->date;
}

// openFile and saveFile both accept answerFile, so only the order of the queue decides which call
// gets which path.
std::optional<QString> ScriptedPrompter::openFile(const QString& caption, const QString&, const QString&)
{
    const std::optional<Answer> answer =
        take(Kind::OpenFile, caption, {AnswerKind::File, AnswerKind::CancelInput});
    if (!answer || answer->kind != AnswerKind::File)
        return std::nullopt;
    return answer->text;
}

std::optional<QString> ScriptedPrompter::saveFile(const QString& caption, const QString&, const QString&)
{
    const std::optional<Answer> answer =
        take(Kind::SaveFile, caption, {AnswerKind::File, AnswerKind::CancelInput});
    if (!answer || answer->kind != AnswerKind::File)
        return std::nullopt;
    return answer->text;
}

std::optional<QString> ScriptedPrompter::chooseFolder(const QString& caption, const QString&)
{
    const std::optional<Answer> answer =
        take(Kind::ChooseFolder, caption, {AnswerKind::Folder, AnswerKind::CancelInput});
    if (!answer || answer->kind != AnswerKind::Folder)
        return std::nullopt;
    return answer->text;
}

ScriptedPrompter& ScriptedPrompter::queue(Answer answer)
{
    m_answers.push_back(std::move(answer));
    return *this;
}

std::optional<ScriptedPrompter::Answer> ScriptedPrompter::take(Kind kind, const QString& text,
                                                               std::initializer_list<AnswerKind> accepted)
{
    // The prompt is recorded before the queue is checked, so even an unexpected prompt appears in
    // prompts() and texts().
    m_prompts.push_back({kind, text});
    if (m_answers.empty()) {
        ADD_FAILURE() << "Unexpected " << kindName(kind) << " prompt \"" << text.toStdString()
                      << "\": no answer queued";
        return std::nullopt;
    }
    // Only the front answer is compared. A misfit is never skipped over; it stays for the
    // following prompt.
    if (std::find(accepted.begin(), accepted.end(), m_answers.front().kind) == accepted.end()) {
        ADD_FAILURE() << "Unexpected " << kindName(kind) << " prompt \"" << text.toStdString()
                      << "\": next queued answer is " << describe(m_answers.front()).toStdString();
        return std::nullopt;
    }
    Answer answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

QString ScriptedPrompter::describe(const Answer& answer)
{
    switch (answer.kind) {
    case AnswerKind::Yes:
        return QStringLiteral("Yes");
    case AnswerKind::No:
        return QStringLiteral("No");
    case AnswerKind::Ok:
        return QStringLiteral("Ok");
    case AnswerKind::Cancel:
        return QStringLiteral("Cancel");
    case AnswerKind::Text:
        return QStringLiteral("Text \"%1\"").arg(answer.text);
    case AnswerKind::CancelInput:
        return QStringLiteral("CancelInput");
    case AnswerKind::Date:
        // Dates print in ISO form, and text, file and folder answers print in quotes, to match the
        // failure messages.
        return QStringLiteral("Date %1").arg(answer.date.toString(Qt::ISODate));
    case AnswerKind::File:
        return QStringLiteral("File \"%1\"").arg(answer.text);
    case AnswerKind::Folder:
        return QStringLiteral("Folder \"%1\"").arg(answer.text);
    }
    return QStringLiteral("?");
}

} // namespace test

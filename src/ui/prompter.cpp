/*
 * Holds the program-wide prompter as a plain pointer it does not own, falling back to a static
 * stderr prompter while none is installed. setPrompter swaps the pointer and returns the old one,
 * so a caller can put it back afterwards. displayText normalizes line ends, and the stderr
 * fallback uses it before printing.
 */
#include "ui/prompter.h"

#include <cstdio>

namespace ui {

namespace {

// Null means the default stderr prompter answers.
Prompter* installedPrompter = nullptr;

// What answers before the program has installed its dialogs (or where it never
// does): each message and question goes to stderr as one line, and every
// question is declined.
class StderrPrompter : public Prompter
{
public:
    void information(const QString& text) override { say(text); }
    void warning(const QString& text) override { say(text); }
    void error(const QString& text) override { say(text); }
    YesNo askYesNo(const QString& text) override
    {
        say(text);
        return YesNo::No;
    }
    OkCancel askOkCancel(const QString& text) override
    {
        say(text);
        return OkCancel::Cancel;
    }
    YesNoCancel askYesNoCancel(const QString& text) override
    {
        say(text);
        return YesNoCancel::Cancel;
    }

    std::optional<QString> textInput(const QString& caption, const QString&, bool) override
    {
        say(caption);
        return std::nullopt;
    }
    std::optional<QDateTime> dateInput(const QString& caption, const QDateTime&) override
    {
        say(caption);
        return std::nullopt;
    }

    std::optional<QString> openFile(const QString& caption, const QString&, const QString&) override
    {
        say(caption);
        return std::nullopt;
    }
    std::optional<QString> saveFile(const QString& caption, const QString&, const QString&) override
    {
        say(caption);
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString& caption, const QString&) override
    {
        say(caption);
        return std::nullopt;
    }

private:
    static void say(const QString& text)
    {
        // Line ends become "\n" first and then each "\n" a space, so "a\r\nb" prints as "a b" on
        // one line.
        QString line = displayText(text);
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Written in the local 8-bit encoding and flushed at once, so each line shows up
        // immediately.
        std::fprintf(stderr, "tornquil: %s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
};

Prompter& defaultPrompter()
{
    // Built on first use and kept for the rest of the program.
    static StderrPrompter prompter;
    return prompter;
}

} // namespace

Prompter& prompter()
{
    return installedPrompter ? *installedPrompter : defaultPrompter();
}

Prompter* setPrompter(Prompter* p)
{
    Prompter* previous = installedPrompter;
    installedPrompter = p;
    return previous;
}

QString displayText(const QString& text)
{
    QString result = text;
    // "\r\n" is replaced before a lone "\r", or it would become "\n\n"; a lone "\r" then also
    // becomes a break.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

} // namespace ui

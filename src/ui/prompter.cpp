#include "ui/prompter.h"

#include "ui/qt_prompter.h"

namespace ui {

namespace {

Prompter* installedPrompter = nullptr;

Prompter& defaultPrompter()
{
    static QtPrompter prompter;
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
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

} // namespace ui

#pragma once

#include "ui/prompter.h"

namespace dialogs {

// The Prompter the program runs with: modal Qt dialogs parented to the active
// window. Message boxes are captioned with the application's display name;
// text and date input use the program's own input dialogs.
class QtPrompter : public ui::Prompter
{
public:
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    ui::YesNo askYesNo(const QString& text) override;
    ui::OkCancel askOkCancel(const QString& text) override;
    ui::YesNoCancel askYesNoCancel(const QString& text) override;

    std::optional<QString> textInput(const QString& caption, const QString& initial = {},
                                     bool password = false) override;
    std::optional<QDateTime> dateInput(const QString& caption, const QDateTime& initial) override;

    std::optional<QString> openFile(const QString& caption, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                    const QString& filter) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& folder) override;
};

} // namespace dialogs

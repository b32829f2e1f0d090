#pragma once

#include "ui/prompter.h"

namespace ui {

// The Prompter the program runs with: modal Qt dialogs parented to the active
// window and captioned with the application's display name.
class QtPrompter : public Prompter
{
public:
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void error(const QString& text) override;
    YesNo askYesNo(const QString& text) override;
    OkCancel askOkCancel(const QString& text) override;

    std::optional<QString> textInput(const QString& caption, const QString& initial = {},
                                     bool password = false) override;
    std::optional<QDateTime> dateInput(const QString& caption, const QDateTime& initial) override;

    std::optional<QString> openFile(const QString& caption, const QString& folder,
                                    const QString& filter) override;
    std::optional<QString> saveFile(const QString& caption, const QString& suggestedPath,
                                    const QString& filter) override;
    std::optional<QString> chooseFolder(const QString& caption, const QString& folder) override;
};

} // namespace ui

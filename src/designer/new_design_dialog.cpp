/*
 * Shows a modal form of six line edits for a design's name, host, database, user, password and
 * port, and converts between those fields and DesignValues. values() and setValues() map the edits
 * in the same fixed order, and ask() builds the dialog on the stack, fills it, runs it and reads
 * it back only on OK.
 */
#include "designer/new_design_dialog.h"

#include "dialogs/dialog_buttons.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace designer {

// The port field starts at 3306; each edit is reparented to the dialog once the form layout takes
// it.
TfrmNewDBDesignInput::TfrmNewDBDesignInput(QWidget* parent)
    : QDialog(parent), edName(new QLineEdit), edIP(new QLineEdit), edDatabase(new QLineEdit),
      edUser(new QLineEdit), edPass(new QLineEdit), edPort(new QLineEdit(QStringLiteral("3306")))
{
    setObjectName(QStringLiteral("TfrmNewDBDesignInput"));
    setWindowTitle(QStringLiteral("New DBDesign"));
    edName->setObjectName(QStringLiteral("edName"));
    edIP->setObjectName(QStringLiteral("edIP"));
    edDatabase->setObjectName(QStringLiteral("edDatabase"));
    edUser->setObjectName(QStringLiteral("edUser"));
    edPass->setObjectName(QStringLiteral("edPass"));
    // The password is masked as it is typed.
    edPass->setEchoMode(QLineEdit::Password);
    edPort->setObjectName(QStringLiteral("edPort"));
    edPort->setAlignment(Qt::AlignRight);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Design name:"), edName);
    form->addRow(QStringLiteral("Host:"), edIP);
    form->addRow(QStringLiteral("Database:"), edDatabase);
    form->addRow(QStringLiteral("User:"), edUser);
    form->addRow(QStringLiteral("Password:"), edPass);
    form->addRow(QStringLiteral("Port:"), edPort);
    form->addRow(dialogs::okCancelButtons(this));
}

DesignValues TfrmNewDBDesignInput::values() const
{
    // Braced in DesignValues' member order, Name, Host, Database, User, Pass, Port, the same order
    // setValues uses.
    return {edName->text(), edIP->text(), edDatabase->text(), edUser->text(), edPass->text(), edPort->text()};
}

void TfrmNewDBDesignInput::setValues(const DesignValues& values)
{
    edName->setText(values.Name);
    edIP->setText(values.Host);
    edDatabase->setText(values.Database);
    edUser->setText(values.User);
    edPass->setText(values.Pass);
    edPort->setText(values.Port);
}

std::optional<DesignValues> TfrmNewDBDesignInput::ask(QWidget* parent, const QString& caption,
                                                      const DesignValues& initial)
{
    TfrmNewDBDesignInput dialog(parent);
    // The caption always replaces "New DBDesign", even when it is empty.
    dialog.setWindowTitle(caption);
    dialog.setValues(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values();
}

} // namespace designer

#include "dialogs/add_server_dialog.h"

#include "dialogs/dialog_buttons.h"
#include "ui/prompter.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

QLineEdit* addField(QFormLayout* form, const QString& label, const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    auto* caption = new QLabel(label);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

} // namespace

TfrmAddServer::TfrmAddServer(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add server"));
    setModal(true);

    auto* form = new QFormLayout;
    edName_ = addField(form, QStringLiteral("Name:"), QStringLiteral("edName"));
    edIP_ = addField(form, QStringLiteral("IP:"), QStringLiteral("edIP"));
    edPort_ = addField(form, QStringLiteral("Port:"), QStringLiteral("edPort"));
    edUser_ = addField(form, QStringLiteral("User:"), QStringLiteral("edUser"));
    edPass_ = addField(form, QStringLiteral("Password:"), QStringLiteral("edPass"));
    edName_->setMinimumWidth(220);
    edPort_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edPort_->setText(QStringLiteral("3306"));
    edPass_->setEchoMode(QLineEdit::Password);

    auto* buttons = okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edName_->setFocus();
}

tree::ServerFields TfrmAddServer::fields() const
{
    return {edName_->text(), edIP_->text(), edPort_->text(), edUser_->text(), edPass_->text()};
}

void TfrmAddServer::setFields(const tree::ServerFields& fields)
{
    edName_->setText(fields.name);
    edIP_->setText(fields.ip);
    edPort_->setText(fields.port);
    edUser_->setText(fields.user);
    edPass_->setText(fields.password);
}

void TfrmAddServer::accept()
{
    const QString port = edPort_->text();
    if (!port.isEmpty() && !tree::IsValidPort(port)) {
        ui::prompter().warning(tree::BadPortMessage(port));
        edPort_->setFocus();
        edPort_->selectAll();
        return;
    }
    QDialog::accept();
}

std::optional<tree::ServerFields> QtServerDialog::edit(const tree::ServerFields& initial, bool properties)
{
    TfrmAddServer dialog(parent_ ? parent_ : QApplication::activeWindow());
    dialog.setFields(initial);
    if (properties)
        dialog.setWindowTitle(QStringLiteral("Server Properties"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.fields();
}

} // namespace dialogs

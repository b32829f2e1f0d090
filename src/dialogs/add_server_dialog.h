#pragma once

#include "tree/server_registry.h"

#include <QDialog>

class QLineEdit;

namespace dialogs {

// The server dialog of Add server and Properties: name, address, port,
// login and password of one server.
class TfrmAddServer : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAddServer(QWidget* parent = nullptr);

    QLineEdit* edName() const { return edName_; }
    QLineEdit* edIP() const { return edIP_; }
    QLineEdit* edPort() const { return edPort_; }
    QLineEdit* edUser() const { return edUser_; }
    QLineEdit* edPass() const { return edPass_; }

    tree::ServerFields fields() const;
    void setFields(const tree::ServerFields& fields);

    // OK with a port that is no port says so and keeps the dialog open on
    // it; an empty port is taken (it stands for 3306).
    void accept() override;

private:
    QLineEdit* edName_;
    QLineEdit* edIP_;
    QLineEdit* edPort_;
    QLineEdit* edUser_;
    QLineEdit* edPass_;
};

// The server dialog the registry's commands show.
class QtServerDialog : public tree::ServerDialog
{
public:
    explicit QtServerDialog(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<tree::ServerFields> edit(const tree::ServerFields& initial, bool properties) override;

private:
    QWidget* parent_;
};

} // namespace dialogs

#pragma once

#include "tree/server_registry.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;

namespace dialogs {

// The server dialog of Add server and Properties: name, address, port,
// login and password of one server on its first page; on the second
// ("Connection"), how it is reached: TLS mode and files, an SSH tunnel, or a
// local socket instead of host and port.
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
    QTabWidget* pages() const { return pages_; }
    QComboBox* cbTlsMode() const { return cbTlsMode_; }
    QLineEdit* edTlsCa() const { return edTlsCa_; }
    QLineEdit* edTlsCert() const { return edTlsCert_; }
    QLineEdit* edTlsKey() const { return edTlsKey_; }
    QGroupBox* gbSsh() const { return gbSsh_; }
    QLineEdit* edSshHost() const { return edSshHost_; }
    QLineEdit* edSshPort() const { return edSshPort_; }
    QLineEdit* edSshUser() const { return edSshUser_; }
    QLineEdit* edSshPass() const { return edSshPass_; }
    QLineEdit* edSshKey() const { return edSshKey_; }
    QLineEdit* edSshPassphrase() const { return edSshPassphrase_; }
    QLineEdit* edSocket() const { return edSocket_; }

    tree::ServerFields fields() const;
    void setFields(const tree::ServerFields& fields);

    // OK with a port that is no port says so and keeps the dialog open on
    // it; an empty port is taken (it stands for 3306).
    void accept() override;

private:
    QWidget* connectionPage();
    // Updates which fields of the connection page are in use.
    void updateConnectionPage();

    QTabWidget* pages_;
    QComboBox* cbTlsMode_ = nullptr;
    QLineEdit* edTlsCa_ = nullptr;
    QLineEdit* edTlsCert_ = nullptr;
    QLineEdit* edTlsKey_ = nullptr;
    QGroupBox* gbSsh_ = nullptr;
    QLineEdit* edSshHost_ = nullptr;
    QLineEdit* edSshPort_ = nullptr;
    QLineEdit* edSshUser_ = nullptr;
    QLineEdit* edSshPass_ = nullptr;
    QLineEdit* edSshKey_ = nullptr;
    QLineEdit* edSshPassphrase_ = nullptr;
    QLineEdit* edSocket_ = nullptr;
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

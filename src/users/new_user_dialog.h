#pragma once

#include "users/account_statements.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace users {

// The new-user dialog: the account's name, password, host, grant scope,
// privileges and limits. Enter in a field moves on to the next one; Enter in
// the second password field first checks that both passwords agree.
class TfrmNewUser : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewUser(QWidget* parent = nullptr);

    // What the dialog holds now.
    NewUserRequest request() const;

    QLineEdit* edUser = nullptr;
    QLineEdit* edPass1 = nullptr;
    QLineEdit* edPass2 = nullptr;
    QCheckBox* cbOldPass = nullptr;
    QLineEdit* edHost = nullptr;
    QLineEdit* edDb = nullptr;
    QLineEdit* edTable = nullptr;
    QRadioButton* rbAll = nullptr;
    QRadioButton* rbUsage = nullptr;
    QCheckBox* cbGrant = nullptr;
    QLineEdit* edMaxQueries = nullptr;
    QLineEdit* edMaxUpdates = nullptr;
    QLineEdit* edMaxConnections = nullptr;
    QGroupBox* privilegePanel = nullptr;
    // The privilege panel's boxes in the order they are written.
    std::vector<QCheckBox*> privilegeBoxes;

    // Enables the privilege panel unless "All privileges" is selected.
    void UpdatePrivilegePanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* addField(QFormLayout* form, const QString& caption, const char* name);
};

} // namespace users

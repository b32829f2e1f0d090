#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

namespace tables {

// What the field dialog collected: the text of each field as typed, and the
// "Null value:" choice as shown ("Yes" or "No").
struct FieldDefinition
{
    QString name;
    QString type;
    QString nullValue;
    QString defaultValue;
    QString extra;

    bool operator==(const FieldDefinition&) const = default;
};

// The definition of a new column for the structure window, which shows the
// dialog modally and reads its values.
class TfrmField : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmField(QWidget* parent = nullptr);

    QLineEdit* edName() const { return edName_; }
    QLineEdit* edType() const { return edType_; }
    QComboBox* cmbNull() const { return cmbNull_; }
    QLineEdit* edDefault() const { return edDefault_; }
    QLineEdit* edExtra() const { return edExtra_; }

    FieldDefinition values() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edName_;
    QLineEdit* edType_;
    QComboBox* cmbNull_;
    QLineEdit* edDefault_;
    QLineEdit* edExtra_;
};

} // namespace tables

/*
 * Builds the modal field dialog as five labelled inputs in a form above the shared Ok/Cancel row,
 * and reads them back through values(). The layout's fixed size constraint sizes the dialog to its
 * content, and showEvent centres it on its screen each time it is shown.
 */
#include "tables/field_dialog.h"

#include "dialogs/dialog_buttons.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace tables {

namespace {

QLineEdit* lineEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(220);
    return edit;
}

} // namespace

TfrmField::TfrmField(QWidget* parent)
    : QDialog(parent), edName_(lineEdit(QStringLiteral("edName"), this)),
      edType_(lineEdit(QStringLiteral("edType"), this)), cmbNull_(new QComboBox(this)),
      edDefault_(lineEdit(QStringLiteral("edDefault"), this)),
      edExtra_(lineEdit(QStringLiteral("edExtra"), this))
{
    setWindowTitle(QStringLiteral("Field edit"));
    setModal(true);

    cmbNull_->setObjectName(QStringLiteral("cmbNull"));
    cmbNull_->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    // The combo starts on "Yes", so values() reports "Yes" unless the user picks "No".
    cmbNull_->setCurrentIndex(0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), edName_);
    form->addRow(QStringLiteral("Type:"), edType_);
    form->addRow(QStringLiteral("Null value:"), cmbNull_);
    form->addRow(QStringLiteral("Default value:"), edDefault_);
    form->addRow(QStringLiteral("Extra:"), edExtra_);

    auto* buttons = dialogs::okCancelButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // SetFixedSize makes the dialog exactly as large as its layout needs, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edName_->setFocus();
}

FieldDefinition TfrmField::values() const
{
    return {edName_->text(), edType_->text(), cmbNull_->currentText(), edDefault_->text(), edExtra_->text()};
}

void TfrmField::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base show runs first so the dialog has its shown geometry when centring; a dialog with
    // no screen keeps its position.
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

} // namespace tables

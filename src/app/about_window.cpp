/*
 * A fixed-size about box showing the logo, the version text and an Ok button that accepts it.
 */
#include "app/about_window.h"

#include "app/splash_window.h"
#include "app/version.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace app {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tornquil"));

    auto* logo = new QLabel(this);
    logo->setFixedSize(400, 100);
    // The label's size is fixed first, so the pixmap is requested for exactly 400 × 100.
    logo->setPixmap(productLogo(logo->size(), this));

    version_ = new QLabel(QStringLiteral("Version ") + QLatin1String(kVersion), this);
    version_->setObjectName(QStringLiteral("lblVersion"));

    btnOk_ = new QPushButton(QStringLiteral("Ok"), this);
    btnOk_->setDefault(true);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(16);
    layout->addWidget(logo, 0, Qt::AlignCenter);
    layout->addWidget(version_, 0, Qt::AlignCenter);
    layout->addWidget(btnOk_, 0, Qt::AlignCenter);
    // A fixed size constraint makes the dialog take its layout's size hint and keeps the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace app

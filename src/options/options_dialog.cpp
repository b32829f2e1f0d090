/*
 * Builds the options dialog: nine controls in a form, each paired in bindings_ with the
 * store::OptionSpec of the setting it edits. On each show that the program asks for, the dialog
 * centres itself and FormShow reads every bound setting from settings_ into its control. Apply and
 * OK run StoreOptions, which copies the controls into store::options() and writes each setting
 * through settings_. The variant in each Binding picks, through an Overloaded visitor, whether a
 * control maps to an int or a QString member of store::Options. The folder button only fills the
 * text box; nothing reaches the store until Apply or OK.
 */
#include "options/options_dialog.h"

#include "store/options.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace options {

namespace {

// Merges the lambdas given to it into one visitor whose call operators overload one another, so
// std::visit calls the one whose parameter matches the control type the variant holds; F is
// deduced from the lambdas by aggregate template argument deduction.
template <class... F> struct Overloaded : F...
{
    using F::operator()...;
};

// Looks a setting up by name in the store's table of options; the assert flags, in debug builds, a
// name the table does not have.
const store::OptionSpec* setting(const char* name)
{
    const store::OptionSpec* found = store::findOption(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

// Reaches the int member of `values` that the spec points at; std::get throws
// std::bad_variant_access when spec.field holds a QString member, so check boxes and spin boxes
// must be bound to int settings.
int& intField(store::Options& values, const store::OptionSpec& spec)
{
    return values.*std::get<int store::Options::*>(spec.field);
}

// The QString counterpart of intField, used for the line edits; it throws std::bad_variant_access
// if the spec's field is an int member.
QString& textField(store::Options& values, const store::OptionSpec& spec)
{
    return values.*std::get<QString store::Options::*>(spec.field);
}

// The settings file can be opened when it can be read, or when it is missing
// and the folder to write it in exists or can be made.
bool canOpenSettings(const QString& path)
{
    // Opening read-only only tests readability; the QFile closes the file when it goes out of
    // scope.
    QFile file(path);
    if (file.exists())
        return file.open(QIODevice::ReadOnly);
    // QDir::mkpath also returns true when the folder already exists, so a missing file in an
    // existing folder counts as openable.
    return QDir().mkpath(QFileInfo(path).absolutePath());
}

// The object names make the controls reachable by name through findChild.
QCheckBox* checkBox(const QString& caption, const QString& name)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    return box;
}

QLineEdit* lineEdit(const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

// The caption's buddy is the first widget of the row while the row's field is a whole layout, so
// the caption stays tied to that control.
void addLabelled(QFormLayout* form, const QString& label, QWidget* buddy, QLayout* field)
{
    auto* caption = new QLabel(label);
    caption->setBuddy(buddy);
    form->addRow(caption, field);
}

void addLabelled(QFormLayout* form, const QString& label, QWidget* field)
{
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    form->addRow(caption, field);
}

} // namespace

// settings_ is bound once to the default settings path; every read and write of this dialog goes
// to that file. The controls are made without a parent in the initializer list and are adopted
// when the layouts below are set on the dialog.
TfrmOptions::TfrmOptions(QWidget* parent)
    : QDialog(parent), settings_(store::SettingsStore::defaultPath()),
      cbIdioticMode_(
          checkBox(QStringLiteral("Enable \"Are you sure?\" mode"), QStringLiteral("cbIdioticMode"))),
      txtSQLPath_(lineEdit(QStringLiteral("txtSQLPath"))),
      btnSQLPath_(new QPushButton(QStringLiteral("..."))),
      cbSyntaxHighlight_(
          checkBox(QStringLiteral("Syntax highlighting"), QStringLiteral("cbSyntaxHighlight"))),
      cbExpand_(checkBox(QStringLiteral("Expand SQL nodes on initialization"), QStringLiteral("cbExpand"))),
      cbHide_(checkBox(QStringLiteral("Hide inactive SQL and Table nodes"), QStringLiteral("cbHide"))),
      edPeriod_(new QSpinBox), edKeyPrefix_(lineEdit(QStringLiteral("edKeyPrefix"))),
      edParamStart_(lineEdit(QStringLiteral("edParamStart"))),
      edParamEnd_(lineEdit(QStringLiteral("edParamEnd")))
{
    setWindowTitle(QStringLiteral("Tornquil Options"));

    txtSQLPath_->setMinimumWidth(280);
    btnSQLPath_->setObjectName(QStringLiteral("btnSQLPath"));
    btnSQLPath_->setToolTip(QStringLiteral("Choose the SQL objects folder"));
    // Without auto-default the folder button does not become the default button when it has focus,
    // so Enter keeps pressing OK.
    btnSQLPath_->setAutoDefault(false);
    // Just wide enough for its dots, instead of the width of a dialog button.
    btnSQLPath_->setMaximumWidth(btnSQLPath_->fontMetrics().horizontalAdvance(btnSQLPath_->text()) + 24);
    edPeriod_->setObjectName(QStringLiteral("edPeriod"));
    // Only positive periods can be entered: 1 up to the largest int.
    edPeriod_->setRange(1, std::numeric_limits<int>::max());
    edPeriod_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* sqlPath = new QHBoxLayout;
    sqlPath->addWidget(txtSQLPath_, 1);
    sqlPath->addWidget(btnSQLPath_);

    auto* period = new QHBoxLayout;
    period->addWidget(edPeriod_);
    period->addWidget(new QLabel(QStringLiteral("days")));
    period->addStretch(1);

    auto* form = new QFormLayout;
    // An empty label puts the check box in the field column, in line with the edits.
    form->addRow(QString(), cbIdioticMode_);
    addLabelled(form, QStringLiteral("SQL objects path:"), txtSQLPath_, sqlPath);
    form->addRow(QString(), cbSyntaxHighlight_);
    form->addRow(QString(), cbExpand_);
    form->addRow(QString(), cbHide_);
    addLabelled(form, QStringLiteral("Hide after"), edPeriod_, period);
    addLabelled(form, QStringLiteral("Key/index prefix"), edKeyPrefix_);
    addLabelled(form, QStringLiteral("Report SQL parameter start tag:"), edParamStart_);
    addLabelled(form, QStringLiteral("Report SQL parameter end tag:"), edParamEnd_);

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    ok->setText(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    cancel->setText(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    apply->setText(QStringLiteral("Apply"));
    apply->setObjectName(QStringLiteral("btnApply"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    // The dialog keeps its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Read and written in this order.
    bindings_ = {{
        {setting("Idiotic"), cbIdioticMode_},
        {setting("SQLFolder"), txtSQLPath_},
        {setting("SyntaxHighlight"), cbSyntaxHighlight_},
        {setting("ExpandSql"), cbExpand_},
        {setting("HideInactive"), cbHide_},
        {setting("HidePeriod"), edPeriod_},
        {setting("KeyPrefix"), edKeyPrefix_},
        {setting("ParamBegin"), edParamStart_},
        {setting("ParamEnd"), edParamEnd_},
    }};

    // Each button is connected through its own clicked signal, so OK stores the options before
    // accept() closes the dialog.
    connect(ok, &QPushButton::clicked, this, &TfrmOptions::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmOptions::btnCancelClick);
    connect(apply, &QPushButton::clicked, this, &TfrmOptions::btnApplyClick);
    connect(btnSQLPath_, &QPushButton::clicked, this, &TfrmOptions::btnSQLPathClick);
}

// The base handler runs first; then, on a show the program asked for, the dialog is centred and
// the controls reloaded from the file, so edits that were never applied are dropped on the next
// open.
void TfrmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show is the window system restoring a minimised dialog:
    // the user's unsaved edits stay.
    if (event->spontaneous())
        return;
    centreOnScreen();
    FormShow();
}

// Moves the whole frame, window decorations included, so its centre meets the centre of the
// screen's available area. For example, an available area of 1920×1040 at (0,0) and a 400×300
// frame give a top left corner of (760,370).
void TfrmOptions::centreOnScreen()
{
    // The window is not on screen yet, so this is where it first appears.
    const QScreen* area = screen();
    if (!area)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(area->availableGeometry().center());
    move(frame.topLeft());
}

void TfrmOptions::FormShow()
{
    // A missing or unreadable file reads as empty: every control keeps what it shows.
    store::Options stored;
    for (const Binding& binding : bindings_) {
        const store::OptionSpec& spec = *binding.spec;
        // Anything but OptionRead::Read skips the binding, so its control keeps what it showed
        // before.
        if (store::readOption(settings_, stored, spec) != store::OptionRead::Read)
            continue;
        std::visit(Overloaded{
                       [&](QCheckBox* box) { box->setChecked(intField(stored, spec) == 1); },
                       [&](QSpinBox* spin) { spin->setValue(intField(stored, spec)); },
                       [&](QLineEdit* edit) { edit->setText(textField(stored, spec)); },
                   },
                   binding.control);
    }
}

// Each control's value goes into the running options first and is then written from there, so the
// file and store::options() receive the same value for every binding.
void TfrmOptions::StoreOptions()
{
    // The check is made once, before the first setting; if it fails, neither the file nor
    // store::options() is touched.
    if (!canOpenSettings(settings_.filePath()))
        return;
    store::Options& running = store::options();
    for (const Binding& binding : bindings_) {
        const store::OptionSpec& spec = *binding.spec;
        std::visit(Overloaded{
                       [&](QCheckBox* box) { intField(running, spec) = box->isChecked() ? 1 : 0; },
                       [&](QSpinBox* spin) { intField(running, spec) = spin->value(); },
                       [&](QLineEdit* edit) { textField(running, spec) = edit->text(); },
                   },
                   binding.control);
        store::writeOption(settings_, running, spec);
    }
}

void TfrmOptions::btnApplyClick()
{
    StoreOptions();
}

void TfrmOptions::btnOkClick()
{
    StoreOptions();
    accept();
}

void TfrmOptions::btnCancelClick()
{
    reject();
}

// The chooser starts in the running SQL folder, not in the text box's unapplied value. On cancel
// (nullopt) the box stays unchanged; a chosen /data/sql is shown as /data/sql/.
void TfrmOptions::btnSQLPathClick()
{
    std::optional<QString> folder =
        ui::prompter().chooseFolder(QStringLiteral("SQL objects folder"), store::options().SQLFolder);
    if (!folder)
        return;
    if (!folder->endsWith(QLatin1Char('/')))
        *folder += QLatin1Char('/');
    txtSQLPath_->setText(*folder);
}

// show() returns at once; Qt's parent ownership keeps each dialog alive until mainWindow is
// destroyed, and closing one only hides it.
TfrmOptions* ShowOptions(QWidget* mainWindow)
{
    auto* dialog = new TfrmOptions(mainWindow);
    dialog->show();
    return dialog;
}

} // namespace options

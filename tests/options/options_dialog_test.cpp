// The options dialog on the offscreen platform, against the real settings file
// of the test program's private config folder.
#include "options/options_dialog.h"
#include "store/options.h"
#include "store/settings_store.h"
#include "support/scripted_prompter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

// Gives gtest a readable form for QString in failure messages: the text as UTF-8 in double quotes,
// for example "ix_", instead of raw bytes.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using options::TfrmOptions;
using store::Options;
using test::Kind;
using test::Prompt;
using Value = std::variant<int, QString>;
using Values = std::vector<std::pair<QString, Value>>;

// Every setting these tests write or read lives under this one group. storeValues, stored and the
// settings_ calls all pass it, so a different group would make reads miss what was written.
const QString kGroup = QStringLiteral("Options");

// What the nine controls show.
struct Shown
{
    // State of cbIdioticMode. Each member matches one control, and members are in the order
    // shownBy fills them.
    bool idiotic = false;
    QString sqlPath;
    bool syntax = false;
    bool expand = false;
    bool hide = false;
    // 1 is what the spin box shows when HidePeriod is not stored, as the "check boxes" and "no
    // settings file" cases expect.
    int period = 1;
    QString keyPrefix;
    QString paramStart;
    QString paramEnd;

    // The defaulted comparison checks all nine members, so EXPECT_EQ on two Shown values fails on
    // a difference in any control.
    bool operator==(const Shown&) const = default;

    // The nine settings as the dialog stores them.
    Values asStored() const
    {
        // Check boxes go back as the ints 1 and 0 only. For example, a stored Idiotic of 2 shows
        // unchecked, so after OK the file must hold 0.
        return {{QStringLiteral("Idiotic"), idiotic ? 1 : 0},
                {QStringLiteral("SQLFolder"), sqlPath},
                {QStringLiteral("SyntaxHighlight"), syntax ? 1 : 0},
                {QStringLiteral("ExpandSql"), expand ? 1 : 0},
                {QStringLiteral("HideInactive"), hide ? 1 : 0},
                {QStringLiteral("HidePeriod"), period},
                {QStringLiteral("KeyPrefix"), keyPrefix},
                {QStringLiteral("ParamBegin"), paramStart},
                {QStringLiteral("ParamEnd"), paramEnd}};
    }
};

// Prints every member, so a failed comparison of shownBy against the expected Shown names the
// control that differs.
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << "{idiotic " << s.idiotic << ", sqlPath \"" << s.sqlPath.toStdString() << "\", syntax " << s.syntax
        << ", expand " << s.expand << ", hide " << s.hide << ", period " << s.period << ", keyPrefix \""
        << s.keyPrefix.toStdString() << "\", paramStart \"" << s.paramStart.toStdString() << "\", paramEnd \""
        << s.paramEnd.toStdString() << "\"}";
}

// Linear search where the first entry with the name wins. It returns nullopt when the name is
// absent, which matches what stored() gives for a setting never written to the file.
std::optional<Value> lookup(const Values& values, const QString& name)
{
    for (const auto& [n, value] : values) {
        if (n == name)
            return value;
    }
    return std::nullopt;
}

// Finds the named control anywhere below the dialog. It throws instead of returning null, so a
// control missing from the form fails the test with its name rather than crashing on a null
// pointer.
template <class W> W* control(QWidget* dialog, const char* name)
{
    auto* widget = dialog->findChild<W*>(QLatin1StringView(name));
    if (!widget)
        throw std::runtime_error(std::string("the dialog has no control ") + name);
    return widget;
}

// The braces fill Shown by position, so the controls must be read in the order of Shown's members.
Shown shownBy(TfrmOptions* dialog)
{
    return {control<QCheckBox>(dialog, "cbIdioticMode")->isChecked(),
            control<QLineEdit>(dialog, "txtSQLPath")->text(),
            control<QCheckBox>(dialog, "cbSyntaxHighlight")->isChecked(),
            control<QCheckBox>(dialog, "cbExpand")->isChecked(),
            control<QCheckBox>(dialog, "cbHide")->isChecked(),
            control<QSpinBox>(dialog, "edPeriod")->value(),
            control<QLineEdit>(dialog, "edKeyPrefix")->text(),
            control<QLineEdit>(dialog, "edParamStart")->text(),
            control<QLineEdit>(dialog, "edParamEnd")->text()};
}

// QPushButton::click emits clicked synchronously, so whatever the handler stores or hides is
// already done when this returns.
void click(TfrmOptions* dialog, const char* button)
{
    control<QPushButton>(dialog, button)->click();
}

// Looks up the setting's spec by name and throws for a name it does not know. std::visit applies
// options.*field for whichever member pointer the spec holds, and wraps the result as an int or
// QString Value.
Value valueOf(const Options& options, const QString& name)
{
    const store::OptionSpec* spec = store::findOption(name);
    if (!spec)
        throw std::runtime_error("no setting " + name.toStdString());
    return std::visit([&](auto field) { return Value(options.*field); }, spec->field);
}

// Differs from every value the tests store, so that a dialog showing the
// running copies instead of the file gets caught.
Options runningCopies()
{
    Options o;
    o.Idiotic = 1;
    o.SQLFolder = QStringLiteral("/running/sql/");
    o.SyntaxHighlight = 1;
    o.ExpandSql = 1;
    o.HideInactive = 1;
    o.HidePeriod = 30;
    // SplashPeriod and FireReport are not on the dialog. The tests check that these running
    // values, 1500 and 1, survive OK and Cancel.
    o.SplashPeriod = 1500;
    o.KeyPrefix = QStringLiteral("run_");
    o.ParamBegin = QStringLiteral("<R>");
    o.ParamEnd = QStringLiteral("</R>");
    o.FireReport = 1;
    return o;
}

// All eleven settings, each different from runningCopies. SplashPeriod 250 and FireReport 3 must
// stay in the file untouched because the dialog neither shows nor writes them.
const Values kEveryValueStored = {
    {QStringLiteral("Idiotic"), 0},
    {QStringLiteral("SQLFolder"), QStringLiteral("/srv/stored sql/")},
    {QStringLiteral("SyntaxHighlight"), 0},
    {QStringLiteral("ExpandSql"), 0},
    {QStringLiteral("HideInactive"), 0},
    {QStringLiteral("HidePeriod"), 12},
    {QStringLiteral("SplashPeriod"), 250},
    {QStringLiteral("KeyPrefix"), QStringLiteral("ix_")},
    {QStringLiteral("ParamBegin"), QStringLiteral("{{")},
    {QStringLiteral("ParamEnd"), QStringLiteral("<\\P>")},
    {QStringLiteral("FireReport"), 3},
};
// What kEveryValueStored shows in the nine controls. The stored zeros appear as unchecked boxes.
const Shown kEveryValueShown{false,
                             QStringLiteral("/srv/stored sql/"),
                             false,
                             false,
                             false,
                             12,
                             QStringLiteral("ix_"),
                             QStringLiteral("{{"),
                             QStringLiteral("<\\P>")};

// A fresh settings file and running copies per test; the dialogs belong to
// the stand-in main window and go with it.
class OptionsDialogTest : public ::testing::Test
{
protected:
    // Removing the file and asserting it is gone makes each test start with no settings at all.
    // Resetting the running copies afterwards lets expectRunning tell a write from a leftover.
    void SetUp() override
    {
        QFile::remove(settings_.filePath());
        ASSERT_FALSE(QFile::exists(settings_.filePath()));
        store::options() = runningCopies();
    }

    // Puts back the program's defaults, so later tests in the same run don't inherit
    // runningCopies.
    void TearDown() override { store::options() = store::defaultOptions(store::programFolder()); }

    // Ints go through writeInt and strings through writeString, so the type in the file follows
    // the variant alternative. The "wrong type" case relies on this to store the string "1". A
    // failed ASSERT here only ends this helper, not the calling test.
    void storeValues(const Values& values)
    {
        for (const auto& [name, value] : values) {
            if (const int* i = std::get_if<int>(&value))
                ASSERT_TRUE(settings_.writeInt(kGroup, name, *i));
            else
                ASSERT_TRUE(settings_.writeString(kGroup, name, std::get<QString>(value)));
        }
    }

    // Read back through a store of its own: nothing the dialog holds in memory.
    std::optional<Value> stored(const QString& name) const
    {
        // A new store opened on the default path for each read, so the value comes from the file
        // and not from settings_ or the dialog.
        const store::SettingsStore file(store::SettingsStore::defaultPath());
        // Built in place, as in the settings loader test: moving the
        // variant into the optional trips GCC 12's -Wmaybe-uninitialized under
        // the sanitizers.
        if (std::optional<int> i = file.readInt(kGroup, name))
            return std::optional<Value>(std::in_place, *i);
        // A string is tried only when no int reads. nullopt means neither read, which the check
        // for untouched settings compares with an entry missing from the case.
        if (std::optional<QString> s = file.readString(kGroup, name))
            return std::optional<Value>(std::in_place, std::move(*s));
        return std::nullopt;
    }

    // Each wanted value is compared with a fresh read from the file, and the failure message names
    // the setting.
    void expectStored(const Values& values) const
    {
        for (const auto& [name, value] : values)
            EXPECT_EQ(stored(name), std::optional<Value>(value)) << "stored " << name.toStdString();
    }

    // Compares against store::options(), the running copies, so a write that reaches only the file
    // is caught.
    void expectRunning(const Values& values) const
    {
        for (const auto& [name, value] : values)
            EXPECT_EQ(valueOf(store::options(), name), value) << "running " << name.toStdString();
    }

    QWidget mainWindow_;
    // Answers are queued here before the dialog asks. prompts() lists what was asked, in order.
    test::ScriptedPrompter prompter_;
    // Opened on the same default path the dialog uses, so its writes and removals are what the
    // dialog reads.
    store::SettingsStore settings_{store::SettingsStore::defaultPath()};
};

TEST_F(OptionsDialogTest, ShowsWhatIsStoredAndOkWritesWhatIsShown)
{
    struct Case
    {
        const char* what;
        Values stored;
        Shown shown;
    };
    // In the second case only the value 1 checks a box: 2 and -1 show unchecked. In the third case
    // the string "1" for SyntaxHighlight leaves the box unchecked, while HidePeriod 5 and ParamEnd
    // "]]" do show.
    const std::vector<Case> cases = {
        {"every value stored", kEveryValueStored, kEveryValueShown},
        {"check boxes are checked by 1 only",
         {{QStringLiteral("Idiotic"), 2},
          {QStringLiteral("SyntaxHighlight"), -1},
          {QStringLiteral("ExpandSql"), 1},
          {QStringLiteral("HideInactive"), 0}},
         {false, {}, false, true, false, 1, {}, {}, {}}},
        {"missing values and one of the wrong type leave the form's own defaults",
         {{QStringLiteral("SyntaxHighlight"), QStringLiteral("1")},
          {QStringLiteral("HidePeriod"), 5},
          {QStringLiteral("ParamEnd"), QStringLiteral("]]")}},
         {false, {}, false, false, false, 5, {}, {}, QStringLiteral("]]")}},
        {"no settings file", {}, Shown{}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // storeValues only adds values, so without this a value from an earlier case would still
        // show.
        QFile::remove(settings_.filePath());
        storeValues(c.stored);
        store::options() = runningCopies();

        // Each call builds and shows a new dialog that reads the file at that moment.
        TfrmOptions* dialog = options::ShowOptions(&mainWindow_);
        EXPECT_EQ(shownBy(dialog), c.shown);

        click(dialog, "btnOk");
        EXPECT_FALSE(dialog->isVisible());
        // OK writes all nine values, including the form's defaults. In the "no settings file"
        // case, for example, Idiotic 0 and HidePeriod 1 end up in the file.
        expectStored(c.shown.asStored());
        expectRunning(c.shown.asStored());
        // The two settings the dialog does not offer are left alone.
        for (const char* name : {"SplashPeriod", "FireReport"})
            EXPECT_EQ(stored(QLatin1StringView(name)), lookup(c.stored, QLatin1StringView(name))) << name;
        // The running copies of the two settings not on the dialog keep the runningCopies values
        // 1500 and 1.
        expectRunning({{QStringLiteral("SplashPeriod"), 1500}, {QStringLiteral("FireReport"), 1}});
    }
    // None of these cases may ask the user anything.
    EXPECT_TRUE(prompter_.prompts().empty());
}

TEST_F(OptionsDialogTest, OkAfterChangingOnlyTheEndMarkerRewritesAllNine)
{
    storeValues(kEveryValueStored);
    TfrmOptions* dialog = options::ShowOptions(&mainWindow_);

    // Changed behind the dialog's back after it was shown: OK puts back what
    // the dialog shows, changed or not.
    storeValues({{QStringLiteral("Idiotic"), 1},
                 {QStringLiteral("SQLFolder"), QStringLiteral("/elsewhere/")},
                 {QStringLiteral("HidePeriod"), 99},
                 {QStringLiteral("KeyPrefix"), QStringLiteral("other_")}});
    // ParamBegin is now absent from the file. After OK it must be back as "{{", taken from the
    // control.
    ASSERT_TRUE(settings_.removeValue(kGroup, QStringLiteral("ParamBegin")));

    // An emptied field is still written: expected.paramEnd is empty, and expectStored wants an
    // empty string back, not an absent value.
    control<QLineEdit>(dialog, "edParamEnd")->clear();
    click(dialog, "btnOk");

    Shown expected = kEveryValueShown;
    expected.paramEnd.clear();
    expectStored(expected.asStored());
    expectRunning(expected.asStored());
    // OK does not load the file into the running copies. The file keeps 250 and 3 while the
    // running copies stay at 1500 and 1.
    expectStored({{QStringLiteral("SplashPeriod"), 250}, {QStringLiteral("FireReport"), 3}});
    expectRunning({{QStringLiteral("SplashPeriod"), 1500}, {QStringLiteral("FireReport"), 1}});
}

TEST_F(OptionsDialogTest, ChosenSqlFolderShowsWithSlashAndCancelStoresNothing)
{
    struct Case
    {
        const char* what;
        std::optional<QString> answer; // nothing: the chooser is cancelled
        QString shown;
    };
    // A slash is appended only when the chosen folder lacks one. A cancelled chooser leaves the
    // stored folder shown.
    const std::vector<Case> cases = {
        {"folder without a slash", QStringLiteral("/chosen/sql"), QStringLiteral("/chosen/sql/")},
        {"folder with a slash", QStringLiteral("/chosen/sql/"), QStringLiteral("/chosen/sql/")},
        {"chooser cancelled", std::nullopt, QStringLiteral("/srv/stored sql/")},
    };
    storeValues(kEveryValueStored);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing both the record and any queued answer, so prompts() holds only this case's
        // single question.
        prompter_.clear();
        if (c.answer)
            prompter_.answerFolder(*c.answer);
        else
            prompter_.answerCancelInput();

        TfrmOptions* dialog = options::ShowOptions(&mainWindow_);
        click(dialog, "btnSQLPath");
        EXPECT_EQ(prompter_.prompts(),
                  (std::vector<Prompt>{{Kind::ChooseFolder, QStringLiteral("SQL objects folder")}}));
        EXPECT_EQ(control<QLineEdit>(dialog, "txtSQLPath")->text(), c.shown);
        // Choosing a folder changes only the edit box. The file still holds the old folder until
        // OK or Apply.
        expectStored({{QStringLiteral("SQLFolder"), QStringLiteral("/srv/stored sql/")}});

        click(dialog, "btnCancel");
        EXPECT_FALSE(dialog->isVisible());
        expectStored(kEveryValueStored);
        // Comparing the whole Options, so even the two settings not on the dialog must match
        // runningCopies after Cancel.
        EXPECT_TRUE(store::options() == runningCopies());
    }
}

TEST_F(OptionsDialogTest, ApplyStoresAndKeepsTheDialogOpen)
{
    storeValues(kEveryValueStored);
    // Queued before the button is clicked, because the chooser takes its answer from the prompter
    // when it opens.
    prompter_.answerFolder(QStringLiteral("/applied/sql"));
    TfrmOptions* dialog = options::ShowOptions(&mainWindow_);

    click(dialog, "btnSQLPath");
    control<QCheckBox>(dialog, "cbHide")->setChecked(true);
    click(dialog, "btnApply");

    EXPECT_TRUE(dialog->isVisible());
    Shown applied = kEveryValueShown;
    applied.sqlPath = QStringLiteral("/applied/sql/");
    applied.hide = true;
    // The dialog keeps showing what it applied, including the slash that was added to
    // "/applied/sql".
    EXPECT_EQ(shownBy(dialog), applied);
    expectStored(applied.asStored());
    expectRunning(applied.asStored());

    // A later Cancel does not undo the Apply, nor store edits made since.
    control<QLineEdit>(dialog, "edKeyPrefix")->setText(QStringLiteral("idx_"));
    click(dialog, "btnCancel");
    EXPECT_FALSE(dialog->isVisible());
    expectStored(applied.asStored());
    expectRunning(applied.asStored());
}

TEST_F(OptionsDialogTest, EachCommandOpensAnotherNonModalDialogCentredOnTheScreen)
{
    // A small main window in a corner, so that centring over it would show.
    mainWindow_.setGeometry(0, 0, 200, 150);
    // Shown so that the window has a real position on the screen when the dialogs are centred.
    mainWindow_.show();

    // The file changes between the two ShowOptions calls, so each dialog must have read the file
    // when it was shown.
    storeValues({{QStringLiteral("Idiotic"), 1}});
    TfrmOptions* first = options::ShowOptions(&mainWindow_);
    storeValues({{QStringLiteral("Idiotic"), 0}});
    TfrmOptions* second = options::ShowOptions(&mainWindow_);

    ASSERT_NE(first, second);
    for (TfrmOptions* dialog : {first, second}) {
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->isModal());
        EXPECT_EQ(dialog->parentWidget(), &mainWindow_);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tornquil Options"));
        // Equal minimum and maximum sizes mean the dialog can't be resized.
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
        const QPoint screenCentre = dialog->screen()->availableGeometry().center();
        // A one-pixel tolerance absorbs integer rounding of the two centres when a size is odd.
        EXPECT_LE((dialog->frameGeometry().center() - screenCentre).manhattanLength(), 1);
    }
    // Each shows what was stored when it was shown.
    EXPECT_TRUE(control<QCheckBox>(first, "cbIdioticMode")->isChecked());
    EXPECT_FALSE(control<QCheckBox>(second, "cbIdioticMode")->isChecked());

    // OK only hides the dialog; the other one stays open.
    QPointer<TfrmOptions> closed = first;
    click(first, "btnOk");
    // Runs any pending deferred deletes. If OK had scheduled the dialog for deletion, the QPointer
    // would now be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(closed.isNull());
    EXPECT_FALSE(closed->isVisible());
    EXPECT_TRUE(second->isVisible());
}

} // namespace

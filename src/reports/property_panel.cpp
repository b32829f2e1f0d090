/*
 * Builds the designer's property form and keeps it in step with the DesignDocument. refresh fills
 * every editor from the first selected object whenever the selection or the document changes, and
 * it sets loading_ so that the widget signals this raises do nothing. User edits go through the
 * factories lengthBox, watchNumber, lineEdit and checkBox, each of which wraps a field setter in a
 * lambda and hands it to apply. apply passes the change to document_.setProperty under a label;
 * when an error comes back, it reports the error and refreshes so the stored values show again.
 */
#include "reports/property_panel.h"

#include "reports/design_document.h"
#include "ui/prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace reports {

namespace {

// The name tables follow enum order. A combo index is cast straight to HAlign or VAlign and back
// again, and kFrameNames[i] pairs with kFrameBits[i].
const char* const kHAlignNames[] = {"Left", "Center", "Right", "Justify"};
const char* const kVAlignNames[] = {"Top", "Center", "Bottom"};
const char* const kFrameNames[] = {"Left", "Top", "Right", "Bottom"};
constexpr unsigned kFrameBits[] = {FrameLeft, FrameTop, FrameRight, FrameBottom};

} // namespace

// Every editor gets an object name and its connection before the first refresh, which then fills
// and enables the editors for the current selection.
PropertyPanel::PropertyPanel(DesignDocument& document, QWidget* parent) : QWidget(parent), document_(document)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("selectionTitle"));
    form->addRow(title_);

    // Position and size share one range of -1000 to 10000 mm with two decimals and half-millimetre
    // steps.
    left_ = lengthBox(QStringLiteral("left"), -1000);
    top_ = lengthBox(QStringLiteral("top"), -1000);
    width_ = lengthBox(QStringLiteral("width"), -1000);
    height_ = lengthBox(QStringLiteral("height"), -1000);
    form->addRow(tr("Left (mm)"), left_);
    form->addRow(tr("Top (mm)"), top_);
    form->addRow(tr("Width (mm)"), width_);
    form->addRow(tr("Height (mm)"), height_);
    watchNumber(left_, tr("Left"), [](ReportObject& o) -> double& { return o.left; });
    watchNumber(top_, tr("Top"), [](ReportObject& o) -> double& { return o.top; });
    watchNumber(width_, tr("Width"), [](ReportObject& o) -> double& { return o.width; });
    watchNumber(height_, tr("Height"), [](ReportObject& o) -> double& { return o.height; });

    text_ = lineEdit(QStringLiteral("text"), tr("Text"),
                     [](ReportObject& o, QString v) { o.text = std::move(v); });
    form->addRow(tr("Text"), text_);

    family_ = new QFontComboBox(this);
    family_->setObjectName(QStringLiteral("fontFamily"));
    // activated fires only on a user choice, not on the setCurrentFont call in refresh. The family
    // is read when the signal arrives and is captured by value.
    connect(family_, &QFontComboBox::activated, this, [this] {
        apply(tr("Font"), [v = family_->currentFont().family()](ReportObject& o) { o.font.family = v; });
    });
    form->addRow(tr("Font"), family_);
    size_ = new QDoubleSpinBox(this);
    size_->setObjectName(QStringLiteral("fontSize"));
    // Font size runs from 1 to 500 pt with one decimal.
    size_->setRange(1, 500);
    size_->setDecimals(1);
    watchNumber(size_, tr("Font size"), [](ReportObject& o) -> double& { return o.font.size; });
    form->addRow(tr("Size (pt)"), size_);
    auto* styles = new QHBoxLayout;
    bold_ = checkBox(QStringLiteral("bold"), tr("Bold"), [](ReportObject& o, bool v) { o.font.bold = v; });
    italic_ =
        checkBox(QStringLiteral("italic"), tr("Italic"), [](ReportObject& o, bool v) { o.font.italic = v; });
    underline_ = checkBox(QStringLiteral("underline"), tr("Underline"),
                          [](ReportObject& o, bool v) { o.font.underline = v; });
    styles->addWidget(bold_);
    styles->addWidget(italic_);
    styles->addWidget(underline_);
    form->addRow(styles);

    hAlign_ = new QComboBox(this);
    hAlign_->setObjectName(QStringLiteral("hAlign"));
    for (const char* name : kHAlignNames)
        hAlign_->addItem(tr(name));
    // The chosen row is cast directly to HAlign, so the items added above must stay in the enum's
    // order.
    connect(hAlign_, &QComboBox::activated, this, [this](int index) {
        apply(tr("Alignment"), [index](ReportObject& o) { o.hAlign = HAlign(index); });
    });
    form->addRow(tr("Alignment"), hAlign_);
    vAlign_ = new QComboBox(this);
    vAlign_->setObjectName(QStringLiteral("vAlign"));
    for (const char* name : kVAlignNames)
        vAlign_->addItem(tr(name));
    connect(vAlign_, &QComboBox::activated, this, [this](int index) {
        apply(tr("Vertical alignment"), [index](ReportObject& o) { o.vAlign = VAlign(index); });
    });
    form->addRow(tr("Vertical"), vAlign_);
    wordWrap_ = checkBox(QStringLiteral("wordWrap"), tr("Word wrap"),
                         [](ReportObject& o, bool v) { o.wordWrap = v; });
    growToFit_ = checkBox(QStringLiteral("growToFit"), tr("Grow to fit"),
                          [](ReportObject& o, bool v) { o.growToFit = v; });
    form->addRow(wordWrap_);
    form->addRow(growToFit_);

    auto* frames = new QHBoxLayout;
    // Each box sets or clears only its own bit. For example, with frame = Left|Top, unticking Top
    // gives frame & ~Top = Left.
    for (int i = 0; i < 4; ++i) {
        const unsigned bit = kFrameBits[i];
        frame_[i] =
            checkBox(QStringLiteral("frame") + QLatin1String(kFrameNames[i]), tr(kFrameNames[i]),
                     [bit](ReportObject& o, bool v) { o.frame = v ? (o.frame | bit) : (o.frame & ~bit); });
        frames->addWidget(frame_[i]);
    }
    form->addRow(tr("Frame"), frames);
    lineWidth_ = new QDoubleSpinBox(this);
    lineWidth_->setObjectName(QStringLiteral("lineWidth"));
    // Line width runs from 0 to 100 mm in steps of 0.1.
    lineWidth_->setRange(0, 100);
    lineWidth_->setSingleStep(0.1);
    watchNumber(lineWidth_, tr("Line width"), [](ReportObject& o) -> double& { return o.lineWidth; });
    form->addRow(tr("Line width (mm)"), lineWidth_);
    color_ = lineEdit(QStringLiteral("color"), tr("Colour"),
                      [](ReportObject& o, QString v) { o.color = std::move(v); });
    fill_ = lineEdit(QStringLiteral("fill"), tr("Fill"),
                     [](ReportObject& o, QString v) { o.fill = std::move(v); });
    // The placeholder shows only while the field is empty.
    fill_->setPlaceholderText(tr("none"));
    format_ = lineEdit(QStringLiteral("format"), tr("Display format"),
                       [](ReportObject& o, QString v) { o.format = std::move(v); });
    format_->setPlaceholderText(tr("as sent; 0.00; #,##0.00; date:dd.MM.yyyy"));
    pictureFile_ = lineEdit(QStringLiteral("pictureFile"), tr("Picture file"),
                            [](ReportObject& o, QString v) { o.pictureFile = std::move(v); });
    pictureField_ = lineEdit(QStringLiteral("pictureField"), tr("Picture field"),
                             [](ReportObject& o, QString v) { o.pictureField = std::move(v); });
    form->addRow(tr("Colour"), color_);
    form->addRow(tr("Fill"), fill_);
    form->addRow(tr("Display format"), format_);
    form->addRow(tr("Picture file"), pictureFile_);
    form->addRow(tr("Picture field"), pictureField_);

    // Both signals lead to refresh, so an applied change also redraws the panel from the stored
    // object.
    connect(&document_, &DesignDocument::selectionChanged, this, &PropertyPanel::refresh);
    connect(&document_, &DesignDocument::changed, this, &PropertyPanel::refresh);
    refresh();
}

// With keyboard tracking off, the box does not signal a new value on each keystroke. The caller
// sets the name and minimum; the maximum is fixed at 10000.
QDoubleSpinBox* PropertyPanel::lengthBox(const QString& name, double minimum)
{
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    box->setRange(minimum, 10000);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setKeyboardTracking(false);
    return box;
}

void PropertyPanel::watchNumber(QDoubleSpinBox* box, const QString& label, double& (*field)(ReportObject&))
{
    // Leaving the box without a change changes nothing: with several
    // objects selected it would give them all the first one's value.
    connect(box, &QDoubleSpinBox::editingFinished, this, [this, box, label, field] {
        // With nothing selected, or the first selected id not found, leaving the box does nothing.
        const auto& selection = document_.selection();
        const ReportObject* first =
            selection.empty() ? nullptr : findObject(document_.document(), selection.front());
        if (!first)
            return;
        // A copy is needed because field takes a non-const reference and first is const.
        ReportObject shown = *first;
        // Compares the box value with the stored value after a round trip through the box's own
        // text form. For example, a stored 12.345 shows as 12.35 with two decimals, and leaving
        // the box untouched then counts as no change.
        if (box->value() == box->valueFromText(box->textFromValue(field(shown))))
            return;
        // The value is captured once and written through the same accessor into every selected
        // object.
        apply(label, [field, v = box->value()](ReportObject& o) { field(o) = v; });
    });
}

QLineEdit* PropertyPanel::lineEdit(const QString& name, const QString& label,
                                   std::function<void(ReportObject&, QString)> set)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit, label, set] {
        // isModified is true only after typing since the last setText. It is reset before apply,
        // so that a second editingFinished, such as Enter followed by focus loss, does not apply
        // the text twice.
        if (!edit->isModified())
            return;
        edit->setModified(false);
        apply(label, [set, value = edit->text()](ReportObject& o) { set(o, value); });
    });
    return edit;
}

QCheckBox* PropertyPanel::checkBox(const QString& name, const QString& label,
                                   std::function<void(ReportObject&, bool)> set)
{
    auto* box = new QCheckBox(label, this);
    box->setObjectName(name);
    // clicked comes from the user, not from setChecked in refresh, and it carries the new checked
    // state.
    connect(box, &QCheckBox::clicked, this, [this, label, set](bool checked) {
        apply(label, [set, checked](ReportObject& o) { set(o, checked); });
    });
    return box;
}

void PropertyPanel::apply(const QString& text, const std::function<void(ReportObject&)>& change)
{
    // Ignored while refresh fills the editors and when nothing is selected. Otherwise one
    // setProperty call covers the whole selection under the label text.
    if (loading_ || document_.selection().empty())
        return;
    const QString error = document_.setProperty(text, change);
    if (!error.isEmpty()) {
        ui::prompter().error(tr("%1: the value can't be used (%2).").arg(text, error));
        // Refreshing after an error puts the stored value back into the editor the user changed.
        refresh();
    }
}

void PropertyPanel::refresh()
{
    // loading_ stays true through the whole fill, so no setter's signal reaches apply; both exits
    // clear it.
    loading_ = true;
    const auto& selection = document_.selection();
    const ReportObject* object =
        selection.empty() ? nullptr : findObject(document_.document(), selection.front());
    // Every child except the title is first enabled or disabled by whether there is an object at
    // all. The kind-specific greying below then narrows this.
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget != title_)
            widget->setEnabled(object != nullptr);
    }
    if (!object) {
        title_->setText(tr("Nothing selected"));
        loading_ = false;
        return;
    }
    static const char* const kKindNames[] = {"Text", "Line", "Rectangle", "Picture"};
    // A single selection shows its kind name, indexed by the ObjectKind value, so kKindNames must
    // follow that enum. Several selected objects show a count such as "3 objects".
    title_->setText(selection.size() == 1 ? tr(kKindNames[int(object->kind)])
                                          : tr("%1 objects").arg(selection.size()));
    left_->setValue(object->left);
    top_->setValue(object->top);
    width_->setValue(object->width);
    height_->setValue(object->height);
    text_->setText(object->text);
    family_->setCurrentFont(QFont(object->font.family));
    size_->setValue(object->font.size);
    bold_->setChecked(object->font.bold);
    italic_->setChecked(object->font.italic);
    underline_->setChecked(object->font.underline);
    hAlign_->setCurrentIndex(int(object->hAlign));
    vAlign_->setCurrentIndex(int(object->vAlign));
    wordWrap_->setChecked(object->wordWrap);
    growToFit_->setChecked(object->growToFit);
    for (int i = 0; i < 4; ++i)
        frame_[i]->setChecked((object->frame & kFrameBits[i]) != 0);
    lineWidth_->setValue(object->lineWidth);
    color_->setText(object->color);
    fill_->setText(object->fill);
    format_->setText(object->format);
    pictureFile_->setText(object->pictureFile);
    pictureField_->setText(object->pictureField);
    // Only typing done after this fill counts as a change in lineEdit's handler.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setModified(false);
    // What does not apply to the kind stays greyed.
    const bool isText = object->kind == ObjectKind::Text;
    for (QWidget* widget : std::initializer_list<QWidget*>{text_, family_, size_, bold_, italic_, underline_,
                                                           hAlign_, vAlign_, wordWrap_, growToFit_, format_})
        widget->setEnabled(isText);
    // Frames and fill apply to Text and Rectangle objects, and the picture fields only to Picture
    // objects. Geometry, line width and colour stay enabled for every kind.
    for (QCheckBox* box : frame_)
        box->setEnabled(isText || object->kind == ObjectKind::Rectangle);
    fill_->setEnabled(isText || object->kind == ObjectKind::Rectangle);
    pictureFile_->setEnabled(object->kind == ObjectKind::Picture);
    pictureField_->setEnabled(object->kind == ObjectKind::Picture);
    loading_ = false;
}

} // namespace reports

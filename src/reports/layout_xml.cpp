/*
 * Reads and writes a LayoutDocument as XML under its own root element, which carries a format
 * version. Reading is strict: a Reader walks the stream once, element by element, and any unknown
 * element, attribute or value, any number out of range, or any stray text throws a Refusal. read()
 * turns that Refusal into an error naming the XML line instead of a document. One table of object
 * attributes serves both directions, listing which object kinds carry each attribute and how it is
 * parsed and printed. The writer leaves out attributes that hold their default, drops characters
 * XML 1.0 cannot hold and hands the bytes to store::writeFileAtomically.
 */
#include "reports/layout_xml.h"

#include "store/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <functional>

namespace reports {

namespace {

const QString kRoot = QStringLiteral("tornquil-report");
// Bounds every length that is read, and positions may also go down to -kMaxLength.
constexpr double kMaxLength = 10000; // mm: 10 m is more than any sheet

// Why a document was refused; thrown inside the reader only.
struct Refusal
{
    QString reason;
};

// Being [[noreturn]] lets callers such as toFlag and toEnum end right after the call, without a
// return statement.
[[noreturn]] void refuse(const QString& reason)
{
    throw Refusal{reason};
}

// Prints the shortest text that reads back as the same double, so lengths survive a write and read
// exactly; for example 0.2 prints as "0.2" and 10 as "10".
QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Refuses text that does not parse, NaN and infinity, and any value outside [min, max] with both
// ends included; toNumber("-5", 0, 100) refuses with "\"-5\" is not a number from 0 to 100".
double toNumber(QStringView text, double min, double max)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < min || value > max)
        refuse(QStringLiteral("\"%1\" is not a number from %2 to %3")
                   .arg(text.toString(), number(min), number(max)));
    return value;
}

// Only the exact texts "1" and "0" count; "true" and " 1" are refused.
bool toFlag(QStringView text)
{
    if (text == u"1")
        return true;
    if (text == u"0")
        return false;
    refuse(QStringLiteral("\"%1\" is neither 1 nor 0").arg(text.toString()));
}

bool isColor(QStringView text)
{
    // Needs exactly six hex digits after '#', so short forms such as #fff and colours with an
    // alpha channel are refused.
    static const QRegularExpression pattern(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    return pattern.match(text.toString()).hasMatch();
}

QString toColor(QStringView text)
{
    if (!isColor(text))
        refuse(QStringLiteral("\"%1\" is not a colour of the form #rrggbb").arg(text.toString()));
    // Colours are kept in lower case, so "#FF0000" reads back as "#ff0000".
    return text.toString().toLower();
}

// Empty text and anything after "date:" pass unchecked. A number pattern is any run of '#' and ','
// followed by at least one '0', then optionally '.' and one or more '0's: "#,##0.00" and "0" pass,
// while "0." and "#.##" do not.
bool isFormat(QStringView text)
{
    if (text.isEmpty() || text.startsWith(u"date:"))
        return true;
    static const QRegularExpression pattern(QStringLiteral("^[#,]*0+(\\.0+)?$"));
    return pattern.match(text.toString()).hasMatch();
}

// Pairs an enum value with its name in the file; each table of these serves both toEnum and
// nameOf.
template <class E> struct Names
{
    E value;
    const char16_t* name;
};

constexpr Names<HAlign> kHAligns[] = {{HAlign::Left, u"left"},
                                      {HAlign::Center, u"center"},
                                      {HAlign::Right, u"right"},
                                      {HAlign::Justify, u"justify"}};
constexpr Names<VAlign> kVAligns[] = {
    {VAlign::Top, u"top"}, {VAlign::Center, u"center"}, {VAlign::Bottom, u"bottom"}};
constexpr Names<FrameSide> kSides[] = {
    {FrameLeft, u"left"}, {FrameTop, u"top"}, {FrameRight, u"right"}, {FrameBottom, u"bottom"}};
constexpr Names<ObjectKind> kKinds[] = {{ObjectKind::Text, u"text"},
                                        {ObjectKind::Line, u"line"},
                                        {ObjectKind::Rectangle, u"rect"},
                                        {ObjectKind::Picture, u"picture"}};

// Names match exactly, case included, and the first matching entry wins.
template <class E, size_t N> E toEnum(const Names<E> (&names)[N], QStringView text)
{
    for (const auto& entry : names) {
        if (text == QStringView(entry.name))
            return entry.value;
    }
    refuse(QStringLiteral("\"%1\" is not a value this version knows").arg(text.toString()));
}

// A value missing from the table gives an empty string.
template <class E, size_t N> QString nameOf(const Names<E> (&names)[N], E value)
{
    for (const auto& entry : names) {
        if (entry.value == value)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

// Names are split on spaces and combined by OR, so repeated names, or "all" mixed with single
// sides, do no harm; "left top" gives 1|2 = 3. Blank text gives FrameNone.
unsigned toFrame(QStringView text)
{
    unsigned frame = FrameNone;
    for (QStringView part : text.split(u' ', Qt::SkipEmptyParts)) {
        if (part == u"all")
            frame |= FrameAll;
        else
            frame |= toEnum(kSides, part);
    }
    return frame;
}

// All four sides are written as "all"; otherwise the set sides are listed in table order, so 5
// gives "left right".
QString frameName(unsigned frame)
{
    if (frame == FrameAll)
        return QStringLiteral("all");
    QStringList parts;
    for (const auto& side : kSides) {
        if (frame & side.value)
            parts << QString::fromUtf16(side.name);
    }
    return parts.join(u' ');
}

// One attribute of an object: which kinds carry it, how it reads and how it
// writes (nothing when it holds its default value).
struct ObjectAttribute
{
    const char* name;
    // An attribute on an object of a kind not listed here is refused on reading and skipped on
    // writing.
    std::initializer_list<ObjectKind> kinds;
    std::function<void(ReportObject&, QStringView)> read;
    // Returning nullopt leaves the attribute out of the file.
    std::function<std::optional<QString>(const ReportObject&)> write;
};

constexpr auto kAll = {ObjectKind::Text, ObjectKind::Line, ObjectKind::Rectangle, ObjectKind::Picture};
constexpr auto kTextOnly = {ObjectKind::Text};
// Lines are not in this list, so a line carries no frame attribute.
constexpr auto kFramed = {ObjectKind::Text, ObjectKind::Rectangle, ObjectKind::Picture};
constexpr auto kPainted = {ObjectKind::Text, ObjectKind::Line, ObjectKind::Rectangle};
constexpr auto kFilled = {ObjectKind::Text, ObjectKind::Rectangle};
constexpr auto kPictureOnly = {ObjectKind::Picture};

// When value equals fallback the attribute is left out. Since left, top, width and height always
// return text, an object with all other values at their defaults writes only those four
// attributes.
template <class T>
std::optional<QString> unlessDefault(const T& value, const T& fallback, const QString& text)
{
    return value == fallback ? std::nullopt : std::optional<QString>(text);
}

const std::vector<ObjectAttribute>& objectAttributes()
{
    // Defaults come from a default-constructed object, so changing an initializer in ReportObject
    // also changes what the writer leaves out.
    static const ReportObject d; // the defaults
    // Built once, on first use; the order of entries is the order in which attributes are written.
    static const std::vector<ObjectAttribute> table = {
        {"left", kAll, [](ReportObject& o, QStringView v) { o.left = toNumber(v, -kMaxLength, kMaxLength); },
         [](const ReportObject& o) { return std::optional<QString>(number(o.left)); }},
        {"top", kAll, [](ReportObject& o, QStringView v) { o.top = toNumber(v, -kMaxLength, kMaxLength); },
         [](const ReportObject& o) { return std::optional<QString>(number(o.top)); }},
        {"width", kAll,
         [](ReportObject& o, QStringView v) {
             // Only a line may have a negative width or height, since it runs from (left, top) by
             // (width, height) in any direction; every other kind needs 0 up to kMaxLength.
             o.width = toNumber(v, o.kind == ObjectKind::Line ? -kMaxLength : 0, kMaxLength);
         },
         [](const ReportObject& o) { return std::optional<QString>(number(o.width)); }},
        {"height", kAll,
         [](ReportObject& o, QStringView v) {
             o.height = toNumber(v, o.kind == ObjectKind::Line ? -kMaxLength : 0, kMaxLength);
         },
         [](const ReportObject& o) { return std::optional<QString>(number(o.height)); }},
        {"font-family", kTextOnly,
         [](ReportObject& o, QStringView v) {
             // A family made only of blanks is refused, but a family that is accepted is stored
             // untrimmed.
             if (v.trimmed().isEmpty())
                 refuse(QStringLiteral("a font needs a family"));
             o.font.family = v.toString();
         },
         [](const ReportObject& o) { return unlessDefault(o.font.family, d.font.family, o.font.family); }},
        {"font-size", kTextOnly, [](ReportObject& o, QStringView v) { o.font.size = toNumber(v, 1, 500); },
         [](const ReportObject& o) { return unlessDefault(o.font.size, d.font.size, number(o.font.size)); }},
        {"bold", kTextOnly, [](ReportObject& o, QStringView v) { o.font.bold = toFlag(v); },
         [](const ReportObject& o) { return unlessDefault(o.font.bold, false, QStringLiteral("1")); }},
        {"italic", kTextOnly, [](ReportObject& o, QStringView v) { o.font.italic = toFlag(v); },
         [](const ReportObject& o) { return unlessDefault(o.font.italic, false, QStringLiteral("1")); }},
        {"underline", kTextOnly, [](ReportObject& o, QStringView v) { o.font.underline = toFlag(v); },
         [](const ReportObject& o) { return unlessDefault(o.font.underline, false, QStringLiteral("1")); }},
        {"align", kTextOnly, [](ReportObject& o, QStringView v) { o.hAlign = toEnum(kHAligns, v); },
         [](const ReportObject& o) { return unlessDefault(o.hAlign, d.hAlign, nameOf(kHAligns, o.hAlign)); }},
        {"valign", kTextOnly, [](ReportObject& o, QStringView v) { o.vAlign = toEnum(kVAligns, v); },
         [](const ReportObject& o) { return unlessDefault(o.vAlign, d.vAlign, nameOf(kVAligns, o.vAlign)); }},
        {"word-wrap", kTextOnly, [](ReportObject& o, QStringView v) { o.wordWrap = toFlag(v); },
         [](const ReportObject& o) { return unlessDefault(o.wordWrap, false, QStringLiteral("1")); }},
        {"grow", kTextOnly, [](ReportObject& o, QStringView v) { o.growToFit = toFlag(v); },
         [](const ReportObject& o) { return unlessDefault(o.growToFit, false, QStringLiteral("1")); }},
        {"format", kTextOnly,
         [](ReportObject& o, QStringView v) {
             // Checked here because the renderer relies on the patterns that isFormat accepts.
             if (!isFormat(v))
                 refuse(QStringLiteral("\"%1\" is not a display format").arg(v.toString()));
             o.format = v.toString();
         },
         [](const ReportObject& o) { return unlessDefault(o.format, QString(), o.format); }},
        {"frame", kFramed, [](ReportObject& o, QStringView v) { o.frame = toFrame(v); },
         [](const ReportObject& o) {
             // The cast gives both arguments the same type for the template; FrameNone is left
             // out.
             return unlessDefault(o.frame, unsigned(FrameNone), frameName(o.frame));
         }},
        {"line-width", kAll, [](ReportObject& o, QStringView v) { o.lineWidth = toNumber(v, 0, 100); },
         [](const ReportObject& o) { return unlessDefault(o.lineWidth, d.lineWidth, number(o.lineWidth)); }},
        {"color", kPainted, [](ReportObject& o, QStringView v) { o.color = toColor(v); },
         [](const ReportObject& o) { return unlessDefault(o.color, d.color, o.color); }},
        {"fill", kFilled, [](ReportObject& o, QStringView v) { o.fill = toColor(v); },
         [](const ReportObject& o) { return unlessDefault(o.fill, QString(), o.fill); }},
        {"file", kPictureOnly, [](ReportObject& o, QStringView v) { o.pictureFile = v.toString(); },
         [](const ReportObject& o) { return unlessDefault(o.pictureFile, QString(), o.pictureFile); }},
        {"field", kPictureOnly, [](ReportObject& o, QStringView v) { o.pictureField = v.toString(); },
         [](const ReportObject& o) { return unlessDefault(o.pictureField, QString(), o.pictureField); }},
    };
    return table;
}

// A linear search over a list of at most four kinds.
bool carries(const ObjectAttribute& attribute, ObjectKind kind)
{
    return std::find(attribute.kinds.begin(), attribute.kinds.end(), kind) != attribute.kinds.end();
}

// The value of a band's type attribute. The two group slots are valid only inside a group element.
enum class BandSlot
{
    ReportTitle,
    PageHeader,
    GroupHeader,
    GroupFooter,
    MasterData,
    PageFooter,
    ReportSummary
};

constexpr Names<BandSlot> kBandTypes[] = {
    {BandSlot::ReportTitle, u"reportTitle"},    {BandSlot::PageHeader, u"pageHeader"},
    {BandSlot::GroupHeader, u"groupHeader"},    {BandSlot::GroupFooter, u"groupFooter"},
    {BandSlot::MasterData, u"masterData"},      {BandSlot::PageFooter, u"pageFooter"},
    {BandSlot::ReportSummary, u"reportSummary"}};

// Holds the stream and the document it fills; one Reader reads its bytes once, through read().
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : xml_(bytes) {}

    // A refusal anywhere ends the whole read: the partly filled document is dropped, and the
    // message names the XML line the stream had reached.
    LayoutReadResult read()
    {
        try {
            readRoot();
            return {std::move(document_), {}};
        } catch (const Refusal& refusal) {
            return {std::nullopt, refusal.reason + QStringLiteral(" (line %1)").arg(xml_.lineNumber())};
        }
    }

private:
    // The next element, or false at the end of the current one. Text between
    // elements must be blank; comments and processing instructions pass.
    bool nextChild()
    {
        // Returning false consumes the EndElement, so a caller's loop ends exactly at the end of
        // its own element and the next call carries on in the parent.
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::Characters:
                if (!xml_.isWhitespace())
                    refuse(QStringLiteral("unexpected text \"%1\"").arg(xml_.text().left(40).toString()));
                break;
            // An entity reference that the stream reports is refused rather than passed over.
            case QXmlStreamReader::EntityReference:
                refuse(QStringLiteral("unknown entity \"%1\"").arg(xml_.name().toString()));
            // Start and end of document, DTD, comments and processing instructions fall through
            // here.
            default:
                break;
            }
        }
        // The stream ran out before the current element closed: a parse error is reported with the
        // parser's message, and otherwise the file is reported as cut short.
        checkXml();
        refuse(QStringLiteral("the file ends too early"));
    }

    void checkXml()
    {
        if (xml_.hasError())
            refuse(xml_.errorString());
    }

    [[noreturn]] void unknownElement()
    {
        refuse(QStringLiteral("unknown element <%1>").arg(xml_.name().toString()));
    }

    // Calls `take` for every attribute; `take` returns false for a name it
    // does not know.
    void readAttributes(const std::function<bool(QStringView name, QStringView value)>& take)
    {
        // A namespaced attribute is refused even when take would accept its local name.
        for (const QXmlStreamAttribute& attribute : xml_.attributes()) {
            if (!attribute.namespaceUri().isEmpty() || !take(attribute.qualifiedName(), attribute.value()))
                refuse(QStringLiteral("unknown attribute \"%1\" of <%2>")
                           .arg(attribute.qualifiedName().toString(), xml_.name().toString()));
        }
    }

    void readRoot()
    {
        // Skips to the first element. Non-blank text before it stops the loop, and the check below
        // then refuses the document.
        while (!xml_.atEnd() && xml_.readNext() != QXmlStreamReader::StartElement) {
            if (xml_.tokenType() == QXmlStreamReader::Characters && !xml_.isWhitespace())
                break;
        }
        if (xml_.hasError() || xml_.tokenType() != QXmlStreamReader::StartElement || xml_.name() != kRoot ||
            !xml_.namespaceUri().isEmpty())
            refuse(QStringLiteral("this is not a Tornquil report layout"));
        // The version is checked before the other attributes, so a file from a newer format gets
        // the version message rather than an unknown-attribute one.
        const QStringView version = xml_.attributes().value(QLatin1String("version"));
        bool ok = false;
        const int number = version.toInt(&ok);
        // A missing or empty version attribute fails toInt and is refused here.
        if (!ok || number < 1)
            refuse(QStringLiteral("the layout has no valid format version"));
        if (number > kLayoutFormatVersion)
            refuse(QStringLiteral(
                       "the layout was written in format version %1 by a newer Tornquil; this one reads "
                       "version %2")
                       .arg(number)
                       .arg(kLayoutFormatVersion));
        // Only version is allowed on the root.
        readAttributes([](QStringView name, QStringView) { return name == u"version"; });

        // Pages, bands and groups may come in any order; groups are kept in file order, which is
        // their nesting order.
        bool hadPage = false;
        while (nextChild()) {
            if (xml_.name() == u"page") {
                if (hadPage)
                    refuse(QStringLiteral("a second <page>"));
                hadPage = true;
                readPage();
            } else if (xml_.name() == u"band") {
                readTopBand();
            } else if (xml_.name() == u"group") {
                readGroup();
            } else {
                unknownElement();
            }
        }
        // Nothing but comments and blanks may follow the root.
        while (!xml_.atEnd()) {
            xml_.readNext();
            if (xml_.tokenType() == QXmlStreamReader::StartElement ||
                (xml_.tokenType() == QXmlStreamReader::Characters && !xml_.isWhitespace()))
                refuse(QStringLiteral("content after the end of the layout"));
        }
        checkXml();
        // The page element is required even though PageSpec has defaults.
        if (!hadPage)
            refuse(QStringLiteral("the layout has no <page>"));
    }

    // Attributes left out keep their PageSpec defaults.
    void readPage()
    {
        PageSpec& page = document_.page;
        readAttributes([&page](QStringView name, QStringView value) {
            if (name == u"paper") {
                if (value.trimmed().isEmpty())
                    refuse(QStringLiteral("the paper needs a name"));
                page.paper = value.toString();
            } else if (name == u"width") {
                page.paperWidth = toNumber(value, 10, kMaxLength);
            } else if (name == u"height") {
                page.paperHeight = toNumber(value, 10, kMaxLength);
            } else if (name == u"orientation") {
                if (value == u"portrait")
                    page.orientation = Orientation::Portrait;
                else if (value == u"landscape")
                    page.orientation = Orientation::Landscape;
                else
                    refuse(QStringLiteral("\"%1\" is not an orientation").arg(value.toString()));
            } else if (name == u"margin-left") {
                page.marginLeft = toNumber(value, 0, kMaxLength);
            } else if (name == u"margin-top") {
                page.marginTop = toNumber(value, 0, kMaxLength);
            } else if (name == u"margin-right") {
                page.marginRight = toNumber(value, 0, kMaxLength);
            } else if (name == u"margin-bottom") {
                page.marginBottom = toNumber(value, 0, kMaxLength);
            } else {
                return false;
            }
            return true;
        });
        // Checked once all attributes are read, against the sheet turned for its orientation: A4
        // landscape is 297 wide and 210 high, so margins of 100 at top and bottom (200) pass,
        // while 110 each (220) are refused.
        if (page.marginLeft + page.marginRight >= page.width() ||
            page.marginTop + page.marginBottom >= page.height())
            refuse(QStringLiteral("the margins leave no room on the page"));
        // A page element must have no child elements.
        if (nextChild())
            unknownElement();
    }

    // The group slots never reach here because readTopBand refuses them first, so the default case
    // serves ReportSummary only.
    std::optional<Band>& slot(BandSlot type)
    {
        switch (type) {
        case BandSlot::ReportTitle:
            return document_.reportTitle;
        case BandSlot::PageHeader:
            return document_.pageHeader;
        case BandSlot::MasterData:
            return document_.masterData;
        case BandSlot::PageFooter:
            return document_.pageFooter;
        default:
            return document_.reportSummary;
        }
    }

    // A missing and an empty type are both refused; an unknown one is refused by toEnum.
    BandSlot bandType()
    {
        const QStringView type = xml_.attributes().value(QLatin1String("type"));
        if (type.isEmpty())
            refuse(QStringLiteral("a <band> without a type"));
        return toEnum(kBandTypes, type);
    }

    void readTopBand()
    {
        const BandSlot type = bandType();
        if (type == BandSlot::GroupHeader || type == BandSlot::GroupFooter)
            refuse(QStringLiteral("a group band outside a <group>"));
        std::optional<Band>& target = slot(type);
        // Each top-level band may appear at most once.
        if (target)
            refuse(QStringLiteral("a second %1 band").arg(nameOf(kBandTypes, type)));
        // Only the master data band may carry a dataset attribute.
        target = readBand(type == BandSlot::MasterData);
    }

    void readGroup()
    {
        Group group;
        bool hasField = false;
        readAttributes([&](QStringView name, QStringView value) {
            if (name != u"field")
                return false;
            if (value.trimmed().isEmpty())
                refuse(QStringLiteral("a group needs a field"));
            group.field = value.toString();
            hasField = true;
            return true;
        });
        // A missing field is refused here; a blank one is refused inside the callback.
        if (!hasField)
            refuse(QStringLiteral("a group needs a field"));
        while (nextChild()) {
            if (xml_.name() != u"band")
                unknownElement();
            const BandSlot type = bandType();
            std::optional<Band>* target = type == BandSlot::GroupHeader   ? &group.header
                                          : type == BandSlot::GroupFooter ? &group.footer
                                                                          : nullptr;
            if (!target)
                refuse(QStringLiteral("a %1 band inside a <group>").arg(nameOf(kBandTypes, type)));
            if (*target)
                refuse(QStringLiteral("a second %1 band in one group").arg(nameOf(kBandTypes, type)));
            *target = readBand(false);
        }
        // A group with no bands is kept as it is, and its field still splits the rows.
        document_.groups.push_back(std::move(group));
    }

    Band readBand(bool master)
    {
        Band band;
        readAttributes([&](QStringView name, QStringView value) {
            // The type was already read by bandType and is accepted here only so that
            // readAttributes does not refuse it.
            if (name == u"type")
                return true;
            if (name == u"height") {
                band.height = toNumber(value, 0, kMaxLength);
                return true;
            }
            if (master && name == u"dataset") {
                if (value.trimmed().isEmpty())
                    refuse(QStringLiteral("the master data band needs a dataset"));
                // The dataset is stored on the document, not on the band.
                document_.dataset = value.toString();
                return true;
            }
            return false;
        });
        // Each child element is one object, and its element name gives the object's kind.
        while (nextChild())
            band.objects.push_back(readObject());
        return band;
    }

    ReportObject readObject()
    {
        ReportObject object;
        // An element name that is not an object kind is refused by toEnum.
        object.kind = toEnum(kKinds, xml_.name());
        readAttributes([&object](QStringView name, QStringView value) {
            for (const ObjectAttribute& attribute : objectAttributes()) {
                // A known attribute on the wrong kind, such as bold on a line, fails this test and
                // is refused as unknown.
                if (name == QLatin1StringView(attribute.name) && carries(attribute, object.kind)) {
                    attribute.read(object, value);
                    return true;
                }
            }
            return false;
        });
        if (object.kind == ObjectKind::Picture && !object.pictureFile.isEmpty() &&
            !object.pictureField.isEmpty())
            refuse(QStringLiteral("a picture shows a file or a field, not both"));
        if (object.kind == ObjectKind::Text) {
            // Reads all the text up to the end tag, with character references resolved; a child
            // element makes the stream fail, and checkXml reports that failure.
            object.text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            checkXml();
        } else if (nextChild()) {
            unknownElement();
        }
        return object;
    }

    QXmlStreamReader xml_;
    LayoutDocument document_;
};

// XML 1.0 has no form for most control characters: they are left out.
QString xmlSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid surrogate pair is kept whole, and a lone surrogate is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe += c;
            safe += text[++i];
        } else if ((c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') && !c.isSurrogate() &&
                   c.unicode() != 0xfffe && c.unicode() != 0xffff) {
            safe += c;
        }
    }
    return safe;
}

// Element text keeps its carriage returns as references: a reader turns a
// plain one into a line feed.
void writeText(QXmlStreamWriter& xml, const QString& text)
{
    // "a\r\nb" splits into "a" and "\nb" and is written as a&#13; followed by a line feed and b,
    // which reads back as the same text.
    const QStringList pieces = xmlSafe(text).split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            xml.writeEntityReference(QStringLiteral("#13"));
        // Empty pieces are skipped, while the reference written between pieces still keeps every
        // carriage return.
        if (!pieces[i].isEmpty())
            xml.writeCharacters(pieces[i]);
    }
}

// Type and height are written for every band. Each object becomes an element named by its kind,
// with the attributes its kind carries in table order and, for text objects, the text as content.
void writeBand(QXmlStreamWriter& xml, const char* type, const Band& band, const QString& dataset = {})
{
    xml.writeStartElement(QStringLiteral("band"));
    xml.writeAttribute(QStringLiteral("type"), QLatin1StringView(type));
    xml.writeAttribute(QStringLiteral("height"), number(band.height));
    // Only the master data band is passed a dataset.
    if (!dataset.isEmpty())
        xml.writeAttribute(QStringLiteral("dataset"), xmlSafe(dataset));
    for (const ReportObject& object : band.objects) {
        xml.writeStartElement(nameOf(kKinds, object.kind));
        for (const ObjectAttribute& attribute : objectAttributes()) {
            if (!carries(attribute, object.kind))
                continue;
            if (const std::optional<QString> value = attribute.write(object))
                xml.writeAttribute(QLatin1StringView(attribute.name), xmlSafe(*value));
        }
        if (object.kind == ObjectKind::Text)
            writeText(xml, object.text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

void writeOptionalBand(QXmlStreamWriter& xml, const char* type, const std::optional<Band>& band)
{
    if (band)
        writeBand(xml, type, *band);
}

} // namespace

LayoutReadResult readLayout(const QByteArray& bytes)
{
    return Reader(bytes).read();
}

// The writer uses one fixed order: page, report title, page header, groups in their order, master
// data, page footer, report summary.
QByteArray writeLayout(const LayoutDocument& document)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    // Nested elements are indented by one space each.
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(kLayoutFormatVersion));

    const PageSpec& page = document.page;
    xml.writeStartElement(QStringLiteral("page"));
    xml.writeAttribute(QStringLiteral("paper"), xmlSafe(page.paper));
    xml.writeAttribute(QStringLiteral("width"), number(page.paperWidth));
    xml.writeAttribute(QStringLiteral("height"), number(page.paperHeight));
    xml.writeAttribute(QStringLiteral("orientation"), page.orientation == Orientation::Portrait
                                                          ? QStringLiteral("portrait")
                                                          : QStringLiteral("landscape"));
    xml.writeAttribute(QStringLiteral("margin-left"), number(page.marginLeft));
    xml.writeAttribute(QStringLiteral("margin-top"), number(page.marginTop));
    xml.writeAttribute(QStringLiteral("margin-right"), number(page.marginRight));
    xml.writeAttribute(QStringLiteral("margin-bottom"), number(page.marginBottom));
    xml.writeEndElement();

    writeOptionalBand(xml, "reportTitle", document.reportTitle);
    writeOptionalBand(xml, "pageHeader", document.pageHeader);
    for (const Group& group : document.groups) {
        xml.writeStartElement(QStringLiteral("group"));
        xml.writeAttribute(QStringLiteral("field"), xmlSafe(group.field));
        writeOptionalBand(xml, "groupHeader", group.header);
        writeOptionalBand(xml, "groupFooter", group.footer);
        xml.writeEndElement();
    }
    // The dataset goes out only as an attribute of the master data band, so without that band it
    // is not written.
    if (document.masterData)
        writeBand(xml, "masterData", *document.masterData, document.dataset);
    writeOptionalBand(xml, "pageFooter", document.pageFooter);
    writeOptionalBand(xml, "reportSummary", document.reportSummary);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// A failure to open and a failure to parse both come back as one sentence that names the file by
// its file name alone.
LayoutReadResult loadLayoutFile(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {
            std::nullopt,
            QStringLiteral("The report layout \"%1\" can't be opened: %2.").arg(name, file.errorString())};
    LayoutReadResult result = readLayout(file.readAll());
    if (!result.document)
        result.error = QStringLiteral("The report layout \"%1\" can't be read: %2.").arg(name, result.error);
    return result;
}

bool saveLayoutFile(const QString& path, const LayoutDocument& document)
{
    // The result is whatever store::writeFileAtomically reports.
    return store::writeFileAtomically(path, writeLayout(document));
}

} // namespace reports

// The ".fr3" layout document: written and read back whole, the shipped
// template, and files the reader refuses (with the reason, the file left as
// it was). No server.
#include "reports/layout_xml.h"
#include "reports/report_host.h"

#include "db/result_set.h"
#include "store/options.h"
#include "support/scripted_prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace reports;

// Gives an empty array when the file can't be opened, so a missing file compares as empty bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate removes any longer earlier content, so the file holds exactly these bytes. A failed
// open ends only this helper.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Every band, every kind of object and every attribute away from its default.
LayoutDocument everything()
{
    LayoutDocument doc;
    doc.page = {QStringLiteral("Letter"), 215.9, 279.4, Orientation::Landscape, 12.5, 8, 7, 15};
    ReportObject text;
    text.left = 1.25;
    text.top = 0.1;
    text.width = 80;
    text.height = 5;
    // Markup characters, quotes, a double space, CR LF, a tab and a trailing space. All of them
    // must survive the round trip, so the writer has to escape them and keep whitespace.
    text.text = QStringLiteral("Total <&> \"quoted\"  [SUM(frxDBDataset.\"amount\")]\r\nsecond line\t tab ");
    text.font = {QStringLiteral("DejaVu Serif"), 11.5, true, true, true};
    text.hAlign = HAlign::Justify;
    text.vAlign = VAlign::Bottom;
    text.wordWrap = true;
    text.growToFit = true;
    text.format = QStringLiteral("#,##0.00");
    // frame is a bit mask. Here two sides are combined, and the rectangle below uses FrameAll.
    text.frame = FrameLeft | FrameBottom;
    text.lineWidth = 0.35;
    text.color = QStringLiteral("#102030");
    text.fill = QStringLiteral("#f0f0ff");
    ReportObject line;
    line.kind = ObjectKind::Line;
    line.left = 190;
    line.top = 4;
    line.width = -190; // drawn right to left
    line.height = 0;
    ReportObject rect;
    rect.kind = ObjectKind::Rectangle;
    rect.width = 30;
    rect.height = 20;
    rect.frame = FrameAll;
    rect.fill = QStringLiteral("#aabbcc");
    ReportObject fromFile;
    fromFile.kind = ObjectKind::Picture;
    fromFile.width = fromFile.height = 20;
    // A non-ASCII path checks that the file name's encoding survives writing and reading.
    fromFile.pictureFile = QStringLiteral("/tmp/logo é.png");
    // A copy whose picture comes from a field instead of a file. A picture with both is refused,
    // as the picture_file_and_field case shows.
    ReportObject fromField = fromFile;
    fromField.pictureFile.clear();
    fromField.pictureField = QStringLiteral("picture");

    doc.reportTitle = Band{20, {text, fromFile}};
    doc.pageHeader = Band{8, {line}};
    doc.groups.push_back({QStringLiteral("customer"), Band{7, {text}}, Band{6, {rect}}});
    // A group with no header and an empty footer band, which must read back as a band of height 0
    // and not as no band.
    doc.groups.push_back({QStringLiteral("status"), std::nullopt, Band{0, {}}});
    doc.masterData = Band{5, {text, fromField}};
    doc.dataset = QStringLiteral("frxDBDataset");
    doc.pageFooter = Band{9, {}};
    doc.reportSummary = Band{12, {rect, line}};
    return doc;
}

TEST(LayoutDocument, WrittenAndReadBackIsTheSameDocument)
{
    // The default document checks the smallest output. everything() checks each attribute away
    // from its default.
    for (const LayoutDocument& doc : {LayoutDocument(), everything()}) {
        const QByteArray bytes = writeLayout(doc);
        const LayoutReadResult back = readLayout(bytes);
        ASSERT_TRUE(back.document) << back.error.toStdString() << "\n" << bytes.toStdString();
        EXPECT_TRUE(*back.document == doc) << bytes.toStdString();
        // Writing the read-back document gives the same bytes, so the reader keeps everything and
        // the writer's output depends only on the document.
        EXPECT_EQ(writeLayout(*back.document), bytes);
    }
}

TEST(LayoutDocument, ShippedTemplateIsCopiedOnceAndReads)
{
    const QString path = QDir(store::programFolder()).filePath("myEmptyReport.fr3");
    // Removed first, so ReportTemplateFile has to make the copy itself.
    QFile::remove(path);
    ASSERT_EQ(ReportTemplateFile(), path);
    EXPECT_TRUE(QFileInfo(path).isWritable()) << "the user's copy must be theirs to change";

    const LayoutReadResult layout = loadLayoutFile(path);
    ASSERT_TRUE(layout.document) << layout.error.toStdString();
    const LayoutDocument& doc = *layout.document;
    EXPECT_EQ(doc.page.paper, "A4");
    EXPECT_EQ(doc.page.width(), 210);
    EXPECT_EQ(doc.page.height(), 297);
    ASSERT_TRUE(doc.pageHeader && doc.masterData && doc.pageFooter);
    EXPECT_EQ(doc.dataset, QString(kReportDataset));
    bool pageOfPages = false;
    // The footer must hold the page-of-pages text exactly, as one object's text.
    for (const ReportObject& object : doc.pageFooter->objects)
        pageOfPages = pageOfPages || object.text == "Page [Page#] of [TotalPages#]";
    EXPECT_TRUE(pageOfPages);

    // A template the user changed is theirs: it is not copied over again.
    writeAll(path, "changed by the user");
    // The second call finds the file present and leaves its content as the user left it.
    EXPECT_EQ(ReportTemplateFile(), path);
    EXPECT_EQ(readAll(path), "changed by the user");
    QFile::remove(path);
}

// One input the reader must refuse, and a fragment its error message must contain.
struct Refused
{
    const char* name;
    const char* bytes;
    const char* reason; // part of the message
};

// Names the parameter by its name in gtest output.
void PrintTo(const Refused& c, std::ostream* os)
{
    *os << c.name;
}

class LayoutRefused : public ::testing::TestWithParam<Refused>
{};

const char* const kHead = "<?xml version=\"1.0\"?>";

TEST_P(LayoutRefused, ReaderNamesTheReason)
{
    const LayoutReadResult result = readLayout(QByteArray(GetParam().bytes));
    EXPECT_FALSE(result.document);
    // Only a containment check, so the wording around the reason and the line suffix may vary.
    EXPECT_TRUE(result.error.contains(QString::fromUtf8(GetParam().reason))) << result.error.toStdString();
}

// A minimal valid page element, spliced into the cases by string literal concatenation.
#define PAGE "<page paper=\"A4\" width=\"210\" height=\"297\"/>"
INSTANTIATE_TEST_SUITE_P(
    Files, LayoutRefused,
    ::testing::Values(
        Refused{"empty", "", "not a Tornquil report layout"},
        Refused{"binary", "\x1f\x8b\x08\x00\x00\x00", "not a Tornquil report layout"},
        Refused{"foreign_xml", "<?xml version=\"1.0\"?><report><page/></report>",
                "not a Tornquil report layout"},
        Refused{"newer_version", "<tornquil-report version=\"2\">" PAGE "</tornquil-report>",
                "format version 2 by a newer Tornquil"},
        Refused{"no_version", "<tornquil-report>" PAGE "</tornquil-report>", "no valid format version"},
        Refused{"no_page", "<tornquil-report version=\"1\"></tornquil-report>", "no <page>"},
        Refused{"cut_short", "<tornquil-report version=\"1\">" PAGE "<band type=\"masterData\" height=\"5\">",
                "line 1"},
        Refused{"unknown_element", "<tornquil-report version=\"1\">" PAGE "<chart/></tornquil-report>",
                "unknown element <chart>"},
        Refused{"unknown_attribute",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"masterData\" height=\"5\"><line left=\"0\" top=\"0\" width=\"5\" height=\"0\" "
                "font-size=\"9\"/></band></tornquil-report>",
                "unknown attribute \"font-size\" of <line>"},
        Refused{"unknown_band",
                "<tornquil-report version=\"1\">" PAGE "<band type=\"columnHeader\"/></tornquil-report>",
                "\"columnHeader\" is not a value this version knows"},
        Refused{"second_master",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"masterData\"/><band type=\"masterData\"/></tornquil-report>",
                "a second masterData band"},
        Refused{"group_band_alone",
                "<tornquil-report version=\"1\">" PAGE "<band type=\"groupFooter\"/></tornquil-report>",
                "a group band outside a <group>"},
        Refused{"group_without_field",
                "<tornquil-report version=\"1\">" PAGE
                "<group><band type=\"groupHeader\"/></group></tornquil-report>",
                "a group needs a field"},
        Refused{"negative_height",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"pageHeader\" height=\"-3\"/></tornquil-report>",
                "\"-3\" is not a number"},
        Refused{"not_a_number",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"pageHeader\" height=\"nan\"/></tornquil-report>",
                "\"nan\" is not a number"},
        Refused{"margins_fill_page",
                "<tornquil-report version=\"1\"><page width=\"100\" height=\"100\" margin-left=\"60\" "
                "margin-right=\"40\"/></tornquil-report>",
                "the margins leave no room"},
        Refused{"bad_colour",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"pageHeader\"><text color=\"red\">x</text></band></tornquil-report>",
                "not a colour"},
        Refused{"bad_format",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"pageHeader\"><text format=\"%d\">x</text></band></tornquil-report>",
                "not a display format"},
        Refused{"element_in_text",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"pageHeader\"><text>a<b>bold</b></text></band></tornquil-report>",
                "line 1"},
        Refused{"picture_file_and_field",
                "<tornquil-report version=\"1\">" PAGE
                "<band type=\"masterData\"><picture file=\"a.png\" field=\"pic\"/></band></tornquil-report>",
                "a file or a field, not both"},
        Refused{"trailing_element", "<tornquil-report version=\"1\">" PAGE "</tornquil-report><more/>",
                "line 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the report commands see: PreviewReport on a file it can't read says so
// through the Prompter, opens no window and leaves the file byte for byte.
TEST(LayoutRefused, PreviewOfAnUnreadableFileSaysSoAndLeavesItAlone)
{
    const QString folder = store::programFolder() + "Reports/";
    // The folder must exist before writeAll can create files in it.
    QDir().mkpath(folder);
    const struct
    {
        const char* file;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"foreign.fr3",
         QByteArray("<?xml version=\"1.0\"?>\r\n<TfrxReport Version=\"6\"><TfrxReportPage/></TfrxReport>"),
         "The report layout \"foreign.fr3\" can't be read: this is not a Tornquil report layout (line 2)."},
        {"damaged.fr3",
         QByteArray("<tornquil-report version=\"1\">\n" PAGE "\n<band type=\"pageHeader\" height=\"x\"/>"),
         "The report layout \"damaged.fr3\" can't be read: \"x\" is not a number from 0 to 10000 (line 3)."},
        {"newer.fr3", QByteArray("<tornquil-report version=\"7\">" PAGE "</tornquil-report>"),
         "The report layout \"newer.fr3\" can't be read: the layout was written in format version 7 by a "
         "newer "
         "Tornquil; this one reads version 1 (line 1)."},
    };
    // No rows are needed, since a refused layout fails before any data is used.
    const db::ResultSet noRows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = folder + c.file;
        writeAll(path, c.bytes);
        const QDateTime modified = QFileInfo(path).lastModified();
        // A new prompter per case, so messages() holds only this case's message.
        test::ScriptedPrompter prompter;
        EXPECT_FALSE(PreviewReport(nullptr, path, noRows));
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(readAll(path), c.bytes);
        // An unchanged modification time shows the file was not rewritten, even with the same
        // bytes.
        EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    }
    const QString missing = folder + "missing.fr3";
    test::ScriptedPrompter prompter;
    // A missing file gets a different message, "can't be opened", and no empty file is created in
    // its place.
    EXPECT_FALSE(PreviewReport(nullptr, missing, noRows));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith("The report layout \"missing.fr3\" can't be opened"));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

} // namespace

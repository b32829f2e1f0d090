// The report designer: the document edits it makes (placing fields and their
// captions, alignment, paste, refused values), and the real window driven
// with mouse and keys on a small table of the sandbox server, saved and read
// back, laid out to PDF; closing with unsaved changes.
#include "reports/design_canvas.h"
#include "reports/design_document.h"
#include "reports/expression_editor.h"
#include "reports/layout_xml.h"
#include "reports/property_panel.h"
#include "reports/report_designer.h"
#include "reports/report_engine.h"
#include "reports/report_host.h"
#include "reports/report_painter.h"

#include "db/connection.h"
#include "db/result_set.h"
#include "support/sandbox.h"
#include "support/scripted_prompter.h"
#include "support/when_shown.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "layout_objects.h"

namespace {

using namespace reports;

// Bands outside any group use index -1; group bands use their group's index, as in
// {BandKind::GroupHeader, 0}.
constexpr BandId kMaster{BandKind::MasterData, -1};
constexpr BandId kHeader{BandKind::PageHeader, -1};

ReportObject text(const QString& content, double left, double top, double width = 30, double height = 5)
{
    return test::textObject(content, left, top, width, height);
}

// Gives an empty array when the file can't be opened.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// --- The document edits, without a window --------------------------------

TEST(DesignDocument, APlacedFieldGetsACaptionOnlyOnTheMasterBandUnderAPageHeader)
{
    struct Case
    {
        const char* name;
        bool pageHeader;
        BandId band;
        bool caption;
    };
    // Only a field placed on the master band while a page header exists gets a caption; a group
    // header band never does.
    const Case cases[] = {
        {"master band under a page header", true, kMaster, true},
        {"master band, no page header", false, kMaster, false},
        {"group header", true, {BandKind::GroupHeader, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutDocument doc;
        if (c.pageHeader)
            doc.pageHeader = Band{12, {text("Title", 0, 0)}};
        // A "city" group with an 8 mm header and no footer, so a group band is there to place on.
        doc.groups.push_back({"city", Band{8, {}}, std::nullopt});
        doc.masterData = Band{8, {}};
        // Kept so the cases without a caption can show the page header untouched.
        const LayoutDocument before = doc;
        // 41.3 mm snaps to 42.5 on the 2.5 mm grid; 6 mm would leave the
        // text hanging out of the 8 mm band, so it is lifted.
        const ObjectRef ref = placeField(doc, c.band, "amount", {41.3, 6}, Grid{});
        const ReportObject* placed = findObject(doc, ref);
        ASSERT_NE(placed, nullptr);
        // A placed field becomes a text bound to the dataset field by name.
        EXPECT_EQ(placed->text, "[frxDBDataset.\"amount\"]");
        EXPECT_DOUBLE_EQ(placed->left, 42.5);
        EXPECT_DOUBLE_EQ(placed->top, 3);
        if (c.caption) {
            // The caption is appended after the existing "Title".
            ASSERT_EQ(doc.pageHeader->objects.size(), 2u);
            const ReportObject& caption = doc.pageHeader->objects.back();
            EXPECT_EQ(caption.text, "amount");
            EXPECT_TRUE(caption.font.bold);
            EXPECT_DOUBLE_EQ(caption.left, placed->left);
            EXPECT_DOUBLE_EQ(caption.width, placed->width);
            // Caption top plus height equals the header's 12 mm height.
            EXPECT_DOUBLE_EQ(caption.top + caption.height, 12) << "at the foot of the header";
        } else {
            EXPECT_EQ(doc.pageHeader, before.pageHeader);
        }
    }
}

TEST(DesignDocument, AlignsTheSelectionToTheObjectSelectedFirst)
{
    struct Case
    {
        Alignment alignment;
        QRectF second; // left, top, width, height after aligning
    };
    // The first object is at (10, 2) 30 x 5, the second at (50, 6) 20 x 8.
    const Case cases[] = {
        {Alignment::Left, {10, 6, 20, 8}},      {Alignment::Right, {20, 6, 20, 8}},
        {Alignment::Top, {50, 2, 20, 8}},       {Alignment::Bottom, {50, 0, 20, 8}},
        {Alignment::SameWidth, {50, 6, 30, 8}}, {Alignment::SameHeight, {50, 6, 20, 5}},
    };
    // Right puts the second's right edge at the first's: 10 + 30 - 20 = 20. Bottom would put its
    // top at 2 + 5 - 8 = -1, which stays inside the band at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.alignment));
        LayoutDocument doc;
        doc.masterData = Band{20, {text("a", 10, 2), text("b", 50, 6, 20, 8)}};
        DesignDocument design(doc);
        // select replaces the selection and toggle adds to it; the object selected first is the
        // one the others are aligned to.
        design.select({{kMaster, 0}});
        design.toggle({kMaster, 1});
        design.alignSelection(c.alignment);
        const ReportObject& first = design.document().masterData->objects[0];
        const ReportObject& second = design.document().masterData->objects[1];
        EXPECT_EQ(first, doc.masterData->objects[0]);
        EXPECT_EQ(QRectF(second.left, second.top, second.width, second.height), c.second);
        // One undo restores the whole document, so each alignment is a single undo step.
        design.undoStack().undo();
        EXPECT_EQ(design.document(), doc);
    }
}

TEST(DesignDocument, MovesAndResizesOnTheGridOrExactlyWithoutIt)
{
    LayoutDocument doc;
    doc.masterData = Band{20, {text("a", 10, 2)}};
    for (bool snap : {true, false}) {
        SCOPED_TRACE(snap ? "grid on" : "grid off");
        // A fresh DesignDocument per pass, so the second pass starts from the unmoved object.
        DesignDocument design(doc);
        design.grid().snap = snap;
        design.select({{kMaster, 0}});
        design.moveSelection(3.4, 1.1);
        design.resizeSelection(1.1, 0);
        const ReportObject& moved = design.document().masterData->objects[0];
        // With the grid on, values round to the nearest 2.5 mm: left 13.4 becomes 12.5, top 3.1
        // becomes 2.5, width 31.1 becomes 30.
        EXPECT_DOUBLE_EQ(moved.left, snap ? 12.5 : 13.4);
        EXPECT_DOUBLE_EQ(moved.top, snap ? 2.5 : 3.1);
        EXPECT_DOUBLE_EQ(moved.width, snap ? 30 : 31.1);
        // Never out of its band: not above its top, not below its foot.
        design.moveSelection(-100, 100);
        // Left -100 is held at 0; top +100 is held at 20 - 5 = 15, so the object's foot stays at
        // the band's foot.
        EXPECT_DOUBLE_EQ(design.document().masterData->objects[0].left, 0);
        EXPECT_DOUBLE_EQ(design.document().masterData->objects[0].top, 15);
    }
}

TEST(DesignDocument, CopyAndPasteBesideTheOriginalThenUndo)
{
    LayoutDocument doc;
    doc.masterData = Band{20, {text("[frxDBDataset.\"name\"]", 10, 2), text("b", 50, 6)}};
    doc.masterData->objects[0].font.bold = true;
    doc.masterData->objects[0].format = "#,##0.00";
    DesignDocument design(doc);
    design.select({{kMaster, 0}});
    // The caller owns the returned clip data, so the same clip can be pasted twice.
    std::unique_ptr<QMimeData> clip(design.copySelection());
    ASSERT_TRUE(design.paste(clip.get()));
    ASSERT_EQ(design.document().masterData->objects.size(), 3u);
    // The pasted copy lands one grid step right and down and keeps text, bold font and format.
    ReportObject expected = doc.masterData->objects[0];
    expected.left += 2.5;
    expected.top += 2.5;
    EXPECT_EQ(design.document().masterData->objects[2], expected);
    EXPECT_EQ(design.selection(), (std::vector<ObjectRef>{{kMaster, 2}}));
    // Cut takes it out; pasting puts it where it was.
    design.deleteSelection();
    ASSERT_TRUE(design.paste(clip.get()));
    EXPECT_EQ(design.document().masterData->objects[2], expected);
    // Three undos: paste, delete, paste.
    for (int i = 0; i < 3; ++i)
        design.undoStack().undo();
    EXPECT_EQ(design.document(), doc);
    // Back at the opening state, the document reports no changes.
    EXPECT_FALSE(design.isModified());
}

TEST(DesignDocument, RefusesValuesTheLayoutFileCannotHold)
{
    LayoutDocument doc;
    doc.masterData = Band{20, {text("a", 10, 2)}};
    ReportObject picture = text({}, 40, 0);
    picture.kind = ObjectKind::Picture;
    picture.pictureFile = "logo.png";
    doc.masterData->objects.push_back(picture);
    DesignDocument design(doc);
    struct Case
    {
        int object;
        std::function<void(ReportObject&)> change;
    };
    // A colour name, a five-digit hex fill, a "date" format, and a picture field on an object that
    // already has a picture file are all refused.
    const Case refused[] = {
        {0, [](ReportObject& o) { o.color = "red"; }},
        {0, [](ReportObject& o) { o.fill = "#12345"; }},
        {0, [](ReportObject& o) { o.format = "date"; }},
        {1, [](ReportObject& o) { o.pictureField = "photo"; }}, // a file already
    };
    for (const Case& c : refused) {
        design.select({{kMaster, c.object}});
        // A refused change returns error text and leaves both the document and the undo stack
        // untouched.
        EXPECT_FALSE(design.setProperty("x", c.change).isEmpty());
    }
    EXPECT_EQ(design.document(), doc);
    EXPECT_EQ(design.undoStack().count(), 0);
    design.select({{kMaster, 0}});
    // A six-digit hex fill is accepted: empty error text and the value applied.
    EXPECT_EQ(design.setProperty("x", [](ReportObject& o) { o.fill = "#ffee00"; }), "");
    EXPECT_EQ(design.document().masterData->objects[0].fill, "#ffee00");
}

TEST(DesignDocument, RemovingAGroupBandKeepsTheGroupWhileItHasTheOther)
{
    LayoutDocument doc;
    doc.masterData = Band{};
    DesignDocument design(doc);
    // The first group header creates the "city" group; the footer for "city" joins it, and the
    // header for "name" starts a second group.
    ASSERT_TRUE(design.addBand(BandKind::GroupHeader, "city"));
    ASSERT_TRUE(design.addBand(BandKind::GroupFooter, "city"));
    ASSERT_TRUE(design.addBand(BandKind::GroupHeader, "name"));
    // A second master band is refused.
    EXPECT_FALSE(design.addBand(BandKind::MasterData));
    ASSERT_EQ(design.document().groups.size(), 2u);
    EXPECT_TRUE(design.document().groups[0].footer) << "the footer joined the city group";
    // Removing the city header keeps the group because it still has its footer; removing the
    // footer too drops it, leaving "name" at index 0.
    design.removeBand({BandKind::GroupHeader, 0});
    ASSERT_EQ(design.document().groups.size(), 2u);
    EXPECT_FALSE(design.document().groups[0].header);
    design.removeBand({BandKind::GroupFooter, 0});
    ASSERT_EQ(design.document().groups.size(), 1u);
    EXPECT_EQ(design.document().groups[0].field, "name");
}

// --- The window, on the sandbox server ------------------------------------

class ReportDesigner : public ::testing::Test
{
protected:
    // Every test gets a fresh sandbox database with four rows, read in city, then id order: Adam
    // and Bo (Lisbon), then Zoe and Mia (Porto). Later checks rely on that order.
    void SetUp() override
    {
        connection = test::connectSandbox();
        connection->execute("drop database if exists `report-designer`");
        connection->execute("create database `report-designer`");
        connection->execute("create table `report-designer`.people "
                            "(id int primary key, name varchar(20), city varchar(20), amount decimal(8,2))");
        connection->execute(
            "insert into `report-designer`.people values (1, 'Zoe', 'Porto', 10.50), "
            "(2, 'Adam', 'Lisbon', 7.25), (3, 'Mia', 'Porto', 3.00), (4, 'Bo', 'Lisbon', 1.75)");
        data = connection->select(
            "select id, name, city, amount from `report-designer`.people order by city, id");
        ASSERT_TRUE(dir.isValid());
        layoutFile = dir.filePath("people.fr3");
        // The starting layout has a 10 mm page header and an 8 mm master band and is saved first,
        // so every window opens from a real file.
        start.pageHeader = Band{10, {}};
        start.masterData = Band{8, {}};
        ASSERT_TRUE(saveLayoutFile(layoutFile, start));
    }

    void TearDown() override
    {
        // Skipped when SetUp never connected.
        if (connection)
            connection->execute("drop database if exists `report-designer`");
    }

    // Where a point of `band`, in mm from its top left corner, is on the canvas.
    static QPoint at(ReportDesignerWindow& window, BandId band, QPointF mm)
    {
        // placeBands gives each band's body rectangle in mm; viewportPoint maps a mm point to
        // viewport pixels at the current zoom.
        for (const BandPlace& place : placeBands(window.document().document())) {
            if (place.id == band)
                return window.canvas()->viewportPoint(place.body.topLeft() + mm);
        }
        // An unknown band fails the test and returns a null point.
        ADD_FAILURE() << "no such band";
        return {};
    }

    static void drag(QWidget* viewport, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(viewport, Qt::LeftButton, modifiers, from);
        // The halfway move gives the canvas a motion event before the final one, as a real drag
        // would.
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, to);
    }

    // Drops `field` from the data panel at `point` of the canvas, as a drag
    // from the panel does.
    static void dropField(ReportDesignerWindow& window, const QString& field, QPoint point)
    {
        // The panel's own mimeData is used, so the canvas receives the same format a real drag
        // from the panel carries; each event must be accepted for the drop to count.
        const QList<QTreeWidgetItem*> found =
            window.fieldPanel()->findItems(field, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        std::unique_ptr<QMimeData> mime(window.fieldPanel()->mimeData(found));
        ASSERT_TRUE(mime);
        QWidget* viewport = window.canvas()->viewport();
        QDragEnterEvent enter(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(point, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        ASSERT_TRUE(drop.isAccepted());
    }

    std::unique_ptr<db::Connection> connection;
    db::ResultSet data;
    QTemporaryDir dir;
    QString layoutFile;
    LayoutDocument start;
};

TEST_F(ReportDesigner, BuildsAReportWithMouseAndKeysUndoesEachStepAndSavesIt)
{
    test::ScriptedPrompter prompter;
    ReportDesignerWindow window(start, layoutFile, data);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle(), "Report design - people");
    QWidget* viewport = window.canvas()->viewport();
    // steps holds a snapshot after each edit, so undo and redo can be checked against every stage.
    std::vector<LayoutDocument> steps{window.document().document()};
    auto step = [&] { steps.push_back(window.document().document()); };
    auto master = [&]() -> const std::vector<ReportObject>& {
        return window.document().document().masterData->objects;
    };

    // A text from the toolbar, put where the click was, on the grid.
    window.action("insertText")->trigger();
    // The click at 60.3, 1.1 mm snaps to 60, 0 on the 2.5 mm grid.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(window, kMaster, {60.3, 1.1}));
    ASSERT_EQ(master().size(), 1u);
    EXPECT_EQ(master()[0].text, "Text");
    EXPECT_DOUBLE_EQ(master()[0].left, 60);
    EXPECT_DOUBLE_EQ(master()[0].top, 0);
    EXPECT_TRUE(window.action("select")->isChecked()) << "one object per tool click";
    step();

    // Two fields dragged from the data panel: each a bound text, and a
    // caption in the page header.
    dropField(window, "name", at(window, kMaster, {5.4, 1.9}));
    step();
    dropField(window, "amount", at(window, kMaster, {100.2, 0.4}));
    step();
    ASSERT_EQ(master().size(), 3u);
    EXPECT_EQ(master()[1].text, "[frxDBDataset.\"name\"]");
    EXPECT_EQ(QPointF(master()[1].left, master()[1].top), QPointF(5, 2.5));
    EXPECT_EQ(master()[2].text, "[frxDBDataset.\"amount\"]");
    const std::vector<ReportObject>& captions = window.document().document().pageHeader->objects;
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0].text, "name");
    EXPECT_EQ(captions[1].text, "amount");
    // The field dropped last is the one selected.
    EXPECT_EQ(window.document().selection(), (std::vector<ObjectRef>{{kMaster, 2}}));

    // The name's text moved 20 mm right with the mouse...
    const QPointF nameCentre(5 + 15, 2.5 + 2.5);
    drag(viewport, at(window, kMaster, nameCentre), at(window, kMaster, nameCentre + QPointF(20.2, 0)));
    EXPECT_EQ(window.document().selection(), (std::vector<ObjectRef>{{kMaster, 1}}));
    // 5 + 20.2 = 25.2 snaps to 25.
    EXPECT_DOUBLE_EQ(master()[1].left, 25);
    step();
    // ... a grid step more with the arrow key, and wider with Shift.
    QTest::keyClick(window.canvas(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(master()[1].left, 27.5);
    step();
    QTest::keyClick(window.canvas(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(master()[1].width, 32.5);
    EXPECT_DOUBLE_EQ(master()[1].left, 27.5);
    step();

    // The master band's lower edge dragged 10 mm down.
    drag(viewport, at(window, kMaster, {150, 8}), at(window, kMaster, {150, 18.1}));
    EXPECT_DOUBLE_EQ(window.document().document().masterData->height, 17.5);
    step();

    // Undo takes every step back in turn, redo brings each back; both by
    // their shortcuts.
    for (size_t i = steps.size() - 1; i > 0; --i) {
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(window.document().document(), steps[i - 1]) << "undo to step " << i - 1;
    }
    EXPECT_FALSE(window.document().isModified());
    for (size_t i = 1; i < steps.size(); ++i) {
        // Odd steps use Ctrl+Y and even ones Ctrl+Shift+Z, so both redo shortcuts are tried.
        if (i % 2)
            QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(window.document().document(), steps[i]) << "redo to step " << i;
    }

    // Ctrl+S writes the file; read back it is what was built.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window.document().isModified());
    const LayoutReadResult saved = loadLayoutFile(layoutFile);
    ASSERT_TRUE(saved.document) << saved.error.toStdString();
    // The file read back equals the last step: saving and loading lose nothing.
    EXPECT_EQ(*saved.document, steps.back());
    window.close();
    EXPECT_TRUE(prompter.prompts().empty());

    // Laid out, the PDF has a line per row, in the rows' order.
    const QString pdf = dir.filePath("people.pdf");
    ReportEngine engine(*saved.document, data);
    QString error;
    ASSERT_TRUE(exportPdf(engine, pdf, &error)) << error.toStdString();
    QProcess pdftotext;
    // pdftotext with "-layout" writes the PDF's text to standard output, keeping rows on their
    // lines.
    pdftotext.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString textOfPdf = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Each column's values in the rows' order, below its caption.
    for (const QStringList& column : {QStringList{"name", "Adam", "Bo", "Zoe", "Mia"},
                                      QStringList{"amount", "7.25", "1.75", "10.50", "3.00"}}) {
        qsizetype from = -1;
        for (const QString& value : column) {
            const qsizetype found = textOfPdf.indexOf(value, from + 1);
            EXPECT_GT(found, from) << value.toStdString() << " in " << textOfPdf.toStdString();
            // max keeps the search position from going back when a value is not found (-1).
            from = std::max(from, found);
        }
    }
}

TEST_F(ReportDesigner, EachToolPlacesItsKindOfObject)
{
    const std::pair<const char*, ObjectKind> tools[] = {{"insertText", ObjectKind::Text},
                                                        {"insertLine", ObjectKind::Line},
                                                        {"insertRectangle", ObjectKind::Rectangle},
                                                        {"insertPicture", ObjectKind::Picture}};
    // A taller band, so every object placed at 5 mm has room.
    start.masterData->height = 30;
    ReportDesignerWindow window(start, layoutFile, data);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    double left = 0;
    for (const auto& [tool, kind] : tools) {
        SCOPED_TRACE(tool);
        window.action(tool)->trigger();
        QTest::mouseClick(window.canvas()->viewport(), Qt::LeftButton, {}, at(window, kMaster, {left, 5}));
        const std::vector<ReportObject>& objects = window.document().document().masterData->objects;
        ASSERT_FALSE(objects.empty());
        EXPECT_EQ(objects.back().kind, kind);
        EXPECT_EQ(QPointF(objects.back().left, objects.back().top), QPointF(left, 5));
        left += 40;
    }
    // A click with Select on empty space places nothing.
    QTest::mouseClick(window.canvas()->viewport(), Qt::LeftButton, {}, at(window, kMaster, {170, 25}));
    EXPECT_EQ(window.document().document().masterData->objects.size(), std::size(tools));
    // Clears the modified state before the window goes away.
    window.document().markSaved();
}

TEST_F(ReportDesigner, SelectsWithRubberBandAndShiftClickAlignsCopiesAndDeletes)
{
    start.masterData = Band{30, {text("a", 10, 2), text("b", 50, 10, 20), text("c", 90, 20, 25)}};
    test::ScriptedPrompter prompter;
    ReportDesignerWindow window(start, layoutFile, data);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* viewport = window.canvas()->viewport();

    // A rubber band from empty space over a and b, then Shift+click on c.
    drag(viewport, at(window, kMaster, {5, 1}), at(window, kMaster, {55, 12}));
    EXPECT_EQ(window.document().selection(), (std::vector<ObjectRef>{{kMaster, 0}, {kMaster, 1}}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(window, kMaster, {100, 22}));
    ASSERT_EQ(window.document().selection().size(), 3u);
    // A Shift+click on b, already selected, removes it, leaving a and c.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(window, kMaster, {55, 12}));
    EXPECT_EQ(window.document().selection(), (std::vector<ObjectRef>{{kMaster, 0}, {kMaster, 2}}));

    window.action("alignLeft")->trigger();
    window.action("sameWidth")->trigger();
    const auto& objects = window.document().document().masterData->objects;
    EXPECT_EQ(QRectF(objects[2].left, objects[2].top, objects[2].width, objects[2].height),
              QRectF(10, 20, 30, 5));
    EXPECT_EQ(objects[1], start.masterData->objects[1]);

    // Copy and paste add the two beside themselves; Delete takes them away.
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(objects.size(), 5u);
    EXPECT_EQ(window.document().selection(), (std::vector<ObjectRef>{{kMaster, 3}, {kMaster, 4}}));
    // Both copies land 2.5 mm right of their originals, and both originals are at 10.
    EXPECT_DOUBLE_EQ(objects[3].left, 12.5);
    QTest::keyClick(window.canvas(), Qt::Key_Delete);
    // Delete has already emptied the selection, so the cut removes nothing.
    QTest::keyClick(&window, Qt::Key_X, Qt::ControlModifier); // nothing selected: nothing cut
    EXPECT_EQ(objects.size(), 3u);

    // The property panel with a and b selected: Return in a box left as it
    // was changes nothing; a new width goes to both, as one step.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at(window, kMaster, {12, 4}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(window, kMaster, {55, 12}));
    ASSERT_EQ(window.document().selection().size(), 2u);
    const LayoutDocument beforeProperties = window.document().document();
    auto* leftBox = window.propertyPanel()->findChild<QDoubleSpinBox*>("left");
    auto* widthBox = window.propertyPanel()->findChild<QDoubleSpinBox*>("width");
    leftBox->setFocus();
    // Return on an unchanged value makes no edit and no undo step.
    QTest::keyClick(leftBox, Qt::Key_Return);
    EXPECT_EQ(window.document().document(), beforeProperties);
    widthBox->setFocus();
    widthBox->selectAll();
    QTest::keyClicks(widthBox, "44");
    QTest::keyClick(widthBox, Qt::Key_Return);
    // The new width goes to both selected objects, and the single undo below reverts both.
    EXPECT_DOUBLE_EQ(objects[0].width, 44);
    EXPECT_DOUBLE_EQ(objects[1].width, 44);
    window.document().undoStack().undo();
    EXPECT_EQ(window.document().document(), beforeProperties);
    EXPECT_TRUE(prompter.prompts().empty());
    window.document().markSaved();
}

TEST_F(ReportDesigner, EditsATextInTheExpressionEditorAndAddsAGroupForAField)
{
    start.masterData = Band{8, {text("Total: ", 10, 2)}};
    test::ScriptedPrompter prompter;
    // The first answer names a field the data lacks, so the first group header is refused; the
    // second answer is valid.
    prompter.answerText("nope").answerText("city");
    ReportDesignerWindow window(start, layoutFile, data);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    bool shown = false;
    // Runs when the editor is shown, because the double click below opens it and waits for it.
    test::whenShown<ExpressionEditor>([&](ExpressionEditor* editor) {
        shown = true;
        const QStringList offered = [&] {
            QStringList all;
            for (int i = 0; i < editor->insertions()->count(); ++i)
                all << editor->insertions()->item(i)->text();
            return all;
        }();
        // The editor offers the bound fields, the page, date and time variables, and aggregates
        // over the fields.
        for (const char* wanted :
             {"[frxDBDataset.\"id\"]", "[frxDBDataset.\"amount\"]", "[Page#]", "[TotalPages#]", "[Date]",
              "[Time]", "[COUNT()]", "[SUM(frxDBDataset.\"amount\")]", "[MAX(frxDBDataset.\"name\")]"})
            EXPECT_TRUE(offered.contains(wanted)) << wanted;
        // The chosen insertion is added after the existing "Total: " text.
        editor->insert(int(offered.indexOf("[SUM(frxDBDataset.\"amount\")]")));
        editor->accept();
    });
    QTest::mouseDClick(window.canvas()->viewport(), Qt::LeftButton, {}, at(window, kMaster, {12, 4}));
    ASSERT_TRUE(shown);
    EXPECT_EQ(window.document().document().masterData->objects[0].text,
              "Total: [SUM(frxDBDataset.\"amount\")]");
    // The property panel shows the text it now has.
    EXPECT_EQ(window.propertyPanel()->findChild<QLineEdit*>("text")->text(),
              "Total: [SUM(frxDBDataset.\"amount\")]");

    // A group header asks for its field; one the data lacks is refused.
    window.action("addGroupHeader")->trigger();
    EXPECT_TRUE(window.document().document().groups.empty());
    window.action("addGroupHeader")->trigger();
    ASSERT_EQ(window.document().document().groups.size(), 1u);
    EXPECT_EQ(window.document().document().groups[0].field, "city");
    EXPECT_EQ(prompter.texts(),
              (QStringList{"Group by field", "The data has no field \"nope\".", "Group by field"}));
    // Two undos, for the group and for the text edit: the refused attempt left no undo step.
    window.document().undoStack().undo();
    window.document().undoStack().undo();
    EXPECT_EQ(window.document().document(), start);
}

TEST_F(ReportDesigner, LaysOutAGroupedReportBuiltFromTheDataPanel)
{
    test::ScriptedPrompter prompter;
    // The header and the footer each ask for a field; both name "city", so they form one group.
    prompter.answerText("city").answerText("city");
    ReportDesignerWindow window(start, layoutFile, data);
    window.resize(1280, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.action("addGroupHeader")->trigger();
    window.action("addGroupFooter")->trigger();
    ASSERT_EQ(window.document().document().groups.size(), 1u) << "header and footer of one group";
    const BandId header{BandKind::GroupHeader, 0};
    const BandId footer{BandKind::GroupFooter, 0};
    // A field in a group header gets no caption.
    dropField(window, "city", at(window, header, {0, 1}));
    double left = 0;
    for (const char* field : {"id", "name", "city", "amount"}) {
        dropField(window, field, at(window, kMaster, {left, 1}));
        left += 40;
    }
    // setProperty acts on the selection, which the insert leaves on the new footer text.
    window.document().insertObject(footer, ObjectKind::Text, {120, 1});
    window.document().setProperty("Text", [](ReportObject& o) {
        o.text = "[SUM(frxDBDataset.\"amount\")]";
        o.format = "0.00";
        o.font.bold = true;
        o.hAlign = HAlign::Right;
        o.frame = FrameTop;
    });
    const LayoutDocument& doc = window.document().document();
    EXPECT_EQ(doc.pageHeader->objects.size(), 4u) << "a caption per field of the master band only";
    EXPECT_EQ(doc.groups[0].header->objects.size(), 1u);
    // The name field was dropped at left 40, so a click at 42 mm selects it.
    QTest::mouseClick(window.canvas()->viewport(), Qt::LeftButton, {}, at(window, kMaster, {42, 3}));
    EXPECT_EQ(window.propertyPanel()->findChild<QLineEdit*>("text")->text(), "[frxDBDataset.\"name\"]");

    ReportEngine engine(doc, data);
    QStringList printed;
    for (LaidOutPage page; engine.nextPage(page);) {
        for (const PageItem& item : page.items)
            printed << item.text;
    }
    // The page header captions come first, then for each city its header, its rows and the
    // footer's sum: 7.25 + 1.75 = 9.00 and 10.50 + 3.00 = 13.50.
    EXPECT_EQ(printed,
              (QStringList{"id",   "name",  "city",  "amount", "Lisbon", "2",     "Adam",  "Lisbon",
                           "7.25", "4",     "Bo",    "Lisbon", "1.75",   "9.00",  "Porto", "1",
                           "Zoe",  "Porto", "10.50", "3",      "Mia",    "Porto", "3.00",  "13.50"}));

    // F5 shows the report as it stands, unsaved, on the open data; the
    // designer stays open.
    const QByteArray file = readAll(layoutFile);
    bool previewed = false;
    test::whenShown<ReportPreviewWindow>([&](ReportPreviewWindow* preview) {
        previewed = true;
        // The preview's layout is completed before its first page is read.
        preview->finishLayout();
        QStringList shown;
        for (const PageItem& item : preview->page(1)->items)
            shown << item.text;
        EXPECT_TRUE(shown.contains("13.50")) << shown.join('|').toStdString();
        preview->accept();
    });
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_TRUE(previewed);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(readAll(layoutFile), file);

    // Ctrl+wheel zooms a step, and the zoom box follows.
    QWidget* viewport = window.canvas()->viewport();
    // One wheel notch (120) with Ctrl held takes the zoom to 125%.
    QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_EQ(window.canvas()->zoomPercent(), 125);
    EXPECT_EQ(window.findChild<QComboBox*>("zoom")->currentText(), "125%");

    // The picture of the window for the documentation, when asked for.
    if (const QString shot = qEnvironmentVariable("TORNQUIL_DESIGNER_SCREENSHOT"); !shot.isEmpty()) {
        window.canvas()->setZoomPercent(100);
        EXPECT_TRUE(window.grab().save(shot));
    }
    window.document().markSaved();
}

TEST_F(ReportDesigner, ClosingWithUnsavedChangesAsks)
{
    const QByteArray before = readAll(layoutFile);
    struct Case
    {
        const char* name;
        std::function<void(test::ScriptedPrompter&)> answers;
        // A folder in the file's place makes the save fail.
        bool breakTheFile; // the layout file's place taken by a folder: saving fails
        bool closes;
        bool fileHoldsTheEdit;
    };
    // Cancel keeps the window and the second close, answered No, closes it. With a failed write
    // the window stays open after Yes, and the second close, answered No, closes it.
    const Case cases[] = {
        {"Cancel keeps the window", [](auto& p) { p.answerCancel().answerNo(); }, false, true, false},
        {"No leaves the file", [](auto& p) { p.answerNo(); }, false, true, false},
        {"Yes saves", [](auto& p) { p.answerYes(); }, false, true, true},
        {"Yes, the write fails: stays open", [](auto& p) { p.answerYes().answerNo(); }, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the saved starting layout, after removing the file or the folder a
        // previous case left.
        QFile::remove(layoutFile);
        QDir().rmdir(layoutFile);
        ASSERT_TRUE(saveLayoutFile(layoutFile, start));
        test::ScriptedPrompter prompter;
        c.answers(prompter);
        int asked = 0;
        // DesignReport shows the window modally and blocks, so the edit and the closing happen in
        // this callback.
        test::whenShown<ReportDesignerWindow>([&](ReportDesignerWindow* window) {
            EXPECT_TRUE(window->isModal());
            window->document().insertObject(kMaster, ObjectKind::Rectangle, {20, 1});
            if (c.breakTheFile) {
                QFile::remove(layoutFile);
                QDir().mkdir(layoutFile);
            }
            // At most two close attempts, stopping as soon as the window is gone.
            for (int attempt = 0; attempt < 2 && window->isVisible(); ++attempt) {
                window->close();
                ++asked;
            }
            EXPECT_EQ(window->isVisible(), !c.closes);
        });
        DesignReport(nullptr, layoutFile, data);
        QStringList expected;
        for (int i = 0; i < asked; ++i)
            expected << "Save changes to the report layout?";
        // The save error comes between the two questions.
        if (c.breakTheFile)
            expected.insert(1, QStringLiteral("Can't save the report layout to \"%1\"!").arg(layoutFile));
        EXPECT_EQ(prompter.texts(), expected);
        EXPECT_EQ(asked, c.breakTheFile || QString(c.name).startsWith("Cancel") ? 2 : 1);
        if (c.breakTheFile)
            continue;
        const LayoutReadResult after = loadLayoutFile(layoutFile);
        ASSERT_TRUE(after.document);
        // The rectangle is in the file only when Yes saved it; otherwise the file keeps its
        // original bytes.
        EXPECT_EQ(after.document->masterData->objects.size(), c.fileHoldsTheEdit ? 1u : 0u);
        if (!c.fileHoldsTheEdit) {
            EXPECT_EQ(readAll(layoutFile), before);
        }
    }
    // Removes the folder the last case left in place of the file.
    QDir().rmdir(layoutFile);
}

// A file the layout reader does not accept brings one message naming the file; no window is opened
// and the file is not written.
TEST_F(ReportDesigner, AnUnreadableLayoutIsToldAndNeverOpened)
{
    QFile file(layoutFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<somebody-elses-report/>");
    file.close();
    test::ScriptedPrompter prompter;
    DesignReport(nullptr, layoutFile, data);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains("people.fr3")) << prompter.messages()[0].toStdString();
    EXPECT_EQ(readAll(layoutFile), "<somebody-elses-report/>");
}

} // namespace

/*
 * Checks how ui::imageIcon and its companion lookups turn image numbers into pictures. With no
 * icon theme, each used number must render exactly its bundled SVG at 16 and 24 px. The numbers
 * from ui::imageNumbers must match kUsedNumbers, and the pictures the tree shows must differ
 * pairwise by a visible margin. Unknown numbers must give nothing. A second fixture installs a
 * temporary theme with one coloured square per theme name, so themed numbers show that colour and
 * unnamed ones stay bundled. Both fixtures overwrite the process-wide QIcon theme settings in
 * SetUp, so each test starts from its own fixture's setup.
 */
#include "ui/icons.h"

#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Every image number the program uses, and what for.
struct UsedNumber
{
    // The image number handed to ui::imageIcon, imageIconName, imageIconFallback and
    // imageIconDescription.
    int number;
    // Only printed in trace messages, to tell which use broke.
    const char* usedFor;
};

// TableHoldsExactlyTheUsedNumbers compares this table with ui::imageNumbers in both directions, so
// a new picture or a new use needs a row here as well.
const UsedNumber kUsedNumbers[] = {
    {0, "root node; tables, sql and reports folders"},
    {1, "Add server"},
    {2, "table node; table window entry"},
    {3, "database node; designer window entry"},
    {4, "saved-SQL node; New SQL; SQL window entry"},
    {6, "server node"},
    {7, "table node with its window open"},
    {9, "Best fit"},
    {10, "Refresh tables; Refresh databases; Reload"},
    {11, "saved-SQL node with its window open"},
    {13, "Clear (history)"},
    {14, "Remove server"},
    {15, "Options"},
    {16, "Exit"},
    {17, "Properties (server)"},
    {23, "Kill process"},
    {26, "Repair table(s)"},
    {31, "show all placeholder"},
    {35, "Save layout"},
    {36, "Load layout"},
    {37, "Cascade"},
    {38, "Close all"},
    {39, "Collapse all"},
    {40, "Expand all"},
    {42, "server node with a connected database"},
    {43, "database node, connected"},
    {44, "Disconnect"},
    {53, "report node; report window entry"},
};

// The pictures the tree shows; each must be told apart from the others.
const int kTreeNumbers[] = {0, 2, 3, 4, 6, 7, 11, 31, 42, 43, 53};

// Numbers with no picture: a negative, gaps between used numbers, and values past the largest used
// one; each must give a null icon and empty name, fallback and description.
const int kUnknownNumbers[] = {-1, 5, 8, 12, 18, 41, 45, 54, 1000};

// Asks for the pixmap at device pixel ratio 1.0 so a request for 16 gives exactly 16x16 pixels,
// and converts to the same format renderSvg produces so the two images can be compared pixel for
// pixel.
QImage render(const QIcon& icon, int size)
{
    return icon.pixmap(QSize(size, size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Draws the SVG file scaled over the whole image, giving the reference picture an icon must equal
// exactly.
QImage renderSvg(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill, pixels the SVG leaves untouched
    // would hold leftover data and equality checks would fail at random.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Counts pixels with any alpha; a blank or failed render gives 0.
int paintedPixels(const QImage& image)
{
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ++painted;
    return painted;
}

// Both images must be the same size, which callers ensure by rendering at one size; whole ARGB
// values are compared, so a change of colour alone counts.
int differingPixels(const QImage& a, const QImage& b)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++differing;
    return differing;
}

// At 16 pixels two pictures that differ in a handful of pixels cannot be
// told apart at a glance; demand a visible difference.
constexpr int kVisibleDifference = 12;

// Each unordered pair is compared once because j starts after i; the 11 tree numbers give 55 pairs
// per size.
void expectTreePicturesDistinct(int size)
{
    for (std::size_t i = 0; i < std::size(kTreeNumbers); ++i) {
        for (std::size_t j = i + 1; j < std::size(kTreeNumbers); ++j) {
            const int a = kTreeNumbers[i];
            const int b = kTreeNumbers[j];
            const QImage imageA = render(ui::imageIcon(a), size);
            const QImage imageB = render(ui::imageIcon(b), size);
            EXPECT_GE(differingPixels(imageA, imageB), kVisibleDifference)
                << "images " << a << " and " << b << " at " << size << " px";
        }
    }
}

// No icon theme at all: every picture must come from the bundled files.
class IconsWithoutTheme : public ::testing::Test
{
protected:
    // The theme search path is an empty directory and both theme names do not exist, so no theme
    // lookup can supply a picture and every icon has to come from the bundled files.
    void SetUp() override
    {
        ASSERT_TRUE(emptySearchPath_.isValid());
        QIcon::setThemeSearchPaths({emptySearchPath_.path()});
        QIcon::setFallbackSearchPaths({});
        QIcon::setFallbackThemeName(QStringLiteral("tornquil-no-such-fallback"));
        QIcon::setThemeName(QStringLiteral("tornquil-no-such-theme"));
    }

private:
    // Has to live as long as the fixture, since the theme search path points into it.
    QTemporaryDir emptySearchPath_;
};

// At each size the icon must not be blank and must match the bundled file exactly, so a themed or
// differently scaled picture fails.
TEST_F(IconsWithoutTheme, EveryUsedNumberShowsItsBundledPicture)
{
    for (const UsedNumber& used : kUsedNumbers) {
        SCOPED_TRACE(testing::Message() << "image " << used.number << " (" << used.usedFor << ")");
        const QIcon icon = ui::imageIcon(used.number);
        ASSERT_FALSE(icon.isNull());
        const QString fallback = ui::imageIconFallback(used.number);
        ASSERT_TRUE(QFile::exists(fallback)) << fallback.toStdString();
        EXPECT_FALSE(ui::imageIconDescription(used.number).isEmpty());
        for (const int size : {16, 24}) {
            const QImage image = render(icon, size);
            ASSERT_EQ(image.size(), QSize(size, size));
            EXPECT_GT(paintedPixels(image), 0) << size << " px";
            EXPECT_TRUE(image == renderSvg(fallback, size)) << size << " px: not the bundled picture";
        }
    }
}

// Checks three rules: no number without a use, no number listed twice, and no used number without
// a picture.
TEST_F(IconsWithoutTheme, TableHoldsExactlyTheUsedNumbers)
{
    QSet<int> used;
    for (const UsedNumber& u : kUsedNumbers)
        used.insert(u.number);
    QSet<int> seen;
    for (const int number : ui::imageNumbers()) {
        EXPECT_TRUE(used.contains(number)) << "image " << number << " has a picture but no use";
        EXPECT_FALSE(seen.contains(number)) << "image " << number << " listed twice";
        seen.insert(number);
    }
    for (const int number : used)
        EXPECT_TRUE(seen.contains(number)) << "image " << number << " is used but has no picture";
}

TEST_F(IconsWithoutTheme, TreePicturesAreDistinct)
{
    expectTreePicturesDistinct(16);
    expectTreePicturesDistinct(24);
}

// Every lookup for an unknown number must come back empty, not just the icon.
TEST_F(IconsWithoutTheme, UnknownNumbersGiveNothing)
{
    for (const int number : kUnknownNumbers) {
        SCOPED_TRACE(testing::Message() << "image " << number);
        EXPECT_TRUE(ui::imageIcon(number).isNull());
        EXPECT_TRUE(ui::imageIconName(number).isEmpty());
        EXPECT_TRUE(ui::imageIconFallback(number).isEmpty());
        EXPECT_TRUE(ui::imageIconDescription(number).isEmpty());
    }
}

// Needs no fixture: it reads only the :/icons resources. Paths are compared as strings, so each
// fallback must use the same ":/icons/..." form that QDirIterator yields. Every bundled file must
// be an SVG, parse, have a 16x16 view box, and be some number's fallback.
TEST(BundledIcons, EveryFileIsValidAndUsed)
{
    QSet<QString> referenced;
    for (const int number : ui::imageNumbers())
        referenced.insert(ui::imageIconFallback(number));

    QSet<QString> bundled;
    QDirIterator it(QStringLiteral(":/icons"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        bundled.insert(path);
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(path.endsWith(QLatin1String(".svg")));
        const QSvgRenderer renderer(path);
        EXPECT_TRUE(renderer.isValid());
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 16, 16));
        EXPECT_TRUE(referenced.contains(path)) << "bundled but no image number shows it";
    }
    for (const QString& path : referenced)
        EXPECT_TRUE(bundled.contains(path)) << path.toStdString() << " is not bundled";
}

// An icon theme that has a plain square of its own colour for every name the
// table asks for.
class IconsWithTheme : public ::testing::Test
{
protected:
    // Builds the theme inside the temporary directory: an index.theme naming one scalable
    // directory, and one single-colour SVG per distinct theme name. The search paths and theme
    // name are set only after the files exist.
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        const QString themeName = QStringLiteral("tornquil-test-theme");
        QDir dir(root_.path());
        ASSERT_TRUE(dir.mkpath(themeName + QStringLiteral("/scalable/actions")));
        dir.cd(themeName);

        QFile index(dir.filePath(QStringLiteral("index.theme")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // Scalable with MinSize 8 and MaxSize 256, so the 16 and 24 px requests both match this
        // one directory.
        index.write("[Icon Theme]\nName=Tornquil test\nDirectories=scalable/actions\n\n"
                    "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=256\nType=Scalable\n");
        index.close();

        // The hue moves 29 degrees per new name (0, 29, 58, ...). Since 29 and 360 share no
        // factor, the first 360 names all get different hues.
        int hue = 0;
        for (const int number : ui::imageNumbers()) {
            const QString name = ui::imageIconName(number);
            // Numbers with no theme name get no file. A name shared by several numbers is written
            // once and keeps its first colour.
            if (name.isEmpty() || colours_.contains(name))
                continue;
            const QColor colour = QColor::fromHsv(hue, 200, 200);
            hue = (hue + 29) % 360;
            colours_.insert(name, colour);
            QFile file(dir.filePath(QStringLiteral("scalable/actions/") + name + QStringLiteral(".svg")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
                                      "<rect width=\"16\" height=\"16\" fill=\"%1\"/></svg>")
                           .arg(colour.name())
                           .toUtf8());
        }

        QIcon::setThemeSearchPaths({root_.path()});
        QIcon::setFallbackSearchPaths({});
        QIcon::setFallbackThemeName(QStringLiteral("tornquil-no-such-fallback"));
        QIcon::setThemeName(themeName);
    }

    // Only the theme name is reset, to one that does not exist, so later tests cannot pick up this
    // theme.
    void TearDown() override { QIcon::setThemeName(QStringLiteral("tornquil-no-such-theme")); }

    // Maps each theme name to the colour written into its SVG; the test reads it to know which
    // corner colour to expect.
    QHash<QString, QColor> colours_;

private:
    QTemporaryDir root_;
};

// For numbers without a theme name, the bundled file must still be shown exactly. For named ones,
// only pixel (1,1) is checked, since a state mark may cover other pixels.
TEST_F(IconsWithTheme, NamedPicturesComeFromTheThemeOthersAreBundled)
{
    for (const UsedNumber& used : kUsedNumbers) {
        SCOPED_TRACE(testing::Message() << "image " << used.number << " (" << used.usedFor << ")");
        const QImage image = render(ui::imageIcon(used.number), 16);
        const QString name = ui::imageIconName(used.number);
        if (name.isEmpty()) {
            EXPECT_TRUE(image == renderSvg(ui::imageIconFallback(used.number), 16))
                << "not the bundled picture";
        } else {
            // The upper left corner is the theme's own; a state mark, if
            // any, sits in the lower right.
            EXPECT_EQ(image.pixelColor(1, 1).name().toStdString(), colours_.value(name).name().toStdString())
                << name.toStdString();
        }
    }
}

TEST_F(IconsWithTheme, TreePicturesStayDistinct)
{
    // The theme has one picture per name; the connected and open states
    // share their name with the plain state and must still show.
    expectTreePicturesDistinct(16);
    expectTreePicturesDistinct(24);
}

} // namespace

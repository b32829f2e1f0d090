/*
 * Adapts a QScintilla editor to the SQL window. The constructor sets the font, the gutter, the
 * markers and the text-colour indicators, and unbinds the keys the window handles itself.
 * Breakpoints and the paused line are markers, which move with their lines. paintLineColours lays
 * indicators over the marked lines again after each text change and after each marker change. The
 * window counts positions over the lines joined with CR LF, two characters per break. columnOf and
 * positionOf convert between Scintilla's UTF-8 byte positions and UTF-16 columns, so the selection
 * helpers can work in both directions.
 */
#include "sql/sql_editor.h"

#include "sql/sql_lexer.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QKeyEvent>
#include <QRegularExpression>

#include <algorithm>

namespace sql {

namespace {

// Markers: for a line's background the highest number wins, so a line that
// is both shows the breakpoint's.
constexpr int kExecutionBack = 0;
constexpr int kBreakpointBack = 1;
// Only the dot and the arrow are in the gutter's marker mask; the two Background markers colour
// the text area.
constexpr int kBreakpointDot = 2;
constexpr int kExecutionArrow = 3;
// Text colour indicators: likewise the higher number wins.
constexpr int kExecutionText = 8;
constexpr int kBreakpointText = 9;

constexpr int kGutterWidth = 35;

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);

// Keys that belong to the window's commands, not to the editor's own key
// map: Execute SQL (the editor's second copy key), and select all and undo,
// which the window's commands do on the editor.
void freeWindowKeys(QsciCommandSet* commands)
{
    // The keys are compared as combined ints, the form QsciCommand stores. Each command's primary
    // and alternate binding is checked against all four keys.
    const int reserved[] = {(Qt::CTRL | Qt::Key_Insert).toCombined(), (Qt::CTRL | Qt::Key_A).toCombined(),
                            (Qt::CTRL | Qt::Key_Z).toCombined(), (Qt::ALT | Qt::Key_Backspace).toCombined()};
    for (QsciCommand* command : commands->commands()) {
        for (int key : reserved) {
            if (command->key() == key)
                command->setKey(0);
            if (command->alternateKey() == key)
                command->setAlternateKey(0);
        }
    }
}

} // namespace

SqlEditor::SqlEditor(bool highlight, QWidget* parent) : QsciScintilla(parent)
{
    setUtf8(true);
    // New breaks are LF, but lines() still splits on every kind of break. Positions from
    // SendScintilla are UTF-8 byte offsets, so column arithmetic needs the conversion helpers
    // below.
    setEolMode(EolUnix);
    // Without highlighting, lexer_ stays null; applyFont and rehighlight check for that.
    if (highlight) {
        lexer_ = new SqlLexer(this);
        setLexer(lexer_);
    }
    font_ = QFont(QStringLiteral("Courier New"), 9);
    font_.setStyleHint(QFont::TypeWriter);
    // This runs after the lexer exists, so the font reaches every lexer style rather than only the
    // widget.
    applyFont();

    setAutoIndent(true);
    setTabWidth(4);
    setSelectionBackgroundColor(kNavy);
    setSelectionForegroundColor(Qt::white);

    // Margin 0 gets zero width. Margin 1 is the symbol gutter and the only margin that reports
    // clicks.
    setMarginWidth(0, 0);
    setMarginType(1, SymbolMargin);
    setMarginWidth(1, kGutterWidth);
    setMarginSensitivity(1, true);
    setMarginMarkerMask(1, (1 << kBreakpointDot) | (1 << kExecutionArrow));
    setMarginsBackgroundColor(palette().color(QPalette::Button));

    markerDefine(Background, kExecutionBack);
    setMarkerBackgroundColor(kNavy, kExecutionBack);
    markerDefine(Background, kBreakpointBack);
    setMarkerBackgroundColor(kRed, kBreakpointBack);
    markerDefine(Circle, kBreakpointDot);
    setMarkerBackgroundColor(kRed, kBreakpointDot);
    setMarkerForegroundColor(kRed, kBreakpointDot);
    markerDefine(RightArrow, kExecutionArrow);
    setMarkerBackgroundColor(kGreen, kExecutionArrow);
    setMarkerForegroundColor(kGreen, kExecutionArrow);
    indicatorDefine(TextColorIndicator, kExecutionText);
    setIndicatorForegroundColor(kYellow, kExecutionText);
    indicatorDefine(TextColorIndicator, kBreakpointText);
    setIndicatorForegroundColor(Qt::white, kBreakpointText);

    freeWindowKeys(standardCommands());

    // A gutter click only emits the request. The window decides and then calls setBreakpoint.
    connect(this, &QsciScintilla::marginClicked, this,
            [this](int, int line, Qt::KeyboardModifiers) { emit breakpointToggleRequested(line); });
    // Indicators cover fixed character ranges and do not follow edits the way markers do, so they
    // are laid again on each change.
    connect(this, &QsciScintilla::textChanged, this, &SqlEditor::paintLineColours);
}

SqlEditor::~SqlEditor() = default;

QStringList SqlEditor::lines() const
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // An empty document gives one empty line, and a text ending in a break gives a trailing empty
    // line.
    return text().split(lineEnd);
}

void SqlEditor::setLines(const QStringList& lines)
{
    const QStringList current = this->lines();
    // Both branches sit inside one undo action, so a single undo restores the whole previous text.
    beginUndoAction();
    if (current.size() != lines.size()) {
        replaceRange(0, int(SendScintilla(SCI_GETLENGTH)), lines.join(QLatin1Char('\n')));
    } else {
        // Line by line, so that breakpoints stay where they are.
        for (int i = 0; i < lines.size(); ++i) {
            // The replaced range ends before the line's break, so the breaks and the markers on
            // each line remain. Line indices stay valid because the line count cannot change here.
            if (current.at(i) != lines.at(i))
                replaceRange(int(SendScintilla(SCI_POSITIONFROMLINE, i)),
                             int(SendScintilla(SCI_GETLINEENDPOSITION, i)), lines.at(i));
        }
    }
    endUndoAction();
}

void SqlEditor::replaceRange(int start, int end, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    SendScintilla(SCI_SETTARGETRANGE, start, end);
    // The byte length is passed explicitly, so the replacement is measured in UTF-8 bytes, the
    // same unit as the target range.
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
}

QString SqlEditor::joinedText() const
{
    // Always CR LF, whatever breaks the document holds; joined offsets and FindNext depend on
    // this.
    return lines().join(QStringLiteral("\r\n"));
}

bool SqlEditor::hasBreakpoint(int line) const
{
    // Out-of-range lines give false. Only the background marker is tested, because the dot is
    // always added and removed with it.
    return line >= 0 && line < SendScintilla(SCI_GETLINECOUNT) &&
           (markersAtLine(line) & (1u << kBreakpointBack));
}

void SqlEditor::setBreakpoint(int line, bool on)
{
    // Returning early when the state already matches matters: Scintilla adds another marker on
    // each markerAdd and removes one on each markerDelete, so adding twice and deleting once would
    // leave a breakpoint behind.
    if (line < 0 || line >= SendScintilla(SCI_GETLINECOUNT) || hasBreakpoint(line) == on)
        return;
    if (on) {
        markerAdd(line, kBreakpointBack);
        markerAdd(line, kBreakpointDot);
    } else {
        markerDelete(line, kBreakpointBack);
        markerDelete(line, kBreakpointDot);
    }
    paintLineColours();
}

int SqlEditor::executionLine() const
{
    return int(SendScintilla(SCI_MARKERNEXT, 0, 1 << kExecutionBack));
}

void SqlEditor::setExecutionLine(int line)
{
    // Clearing first keeps at most one paused line. A line out of range, such as -1, only clears
    // the marks.
    markerDeleteAll(kExecutionBack);
    markerDeleteAll(kExecutionArrow);
    if (line >= 0 && line < SendScintilla(SCI_GETLINECOUNT)) {
        markerAdd(line, kExecutionBack);
        markerAdd(line, kExecutionArrow);
        ensureLineVisible(line);
    }
    paintLineColours();
}

void SqlEditor::setFontFamily(const QString& family)
{
    font_.setFamily(family);
    applyFont();
}

void SqlEditor::setFontPointSize(int points)
{
    // Sizes of zero or less are ignored.
    if (points <= 0)
        return;
    font_.setPointSize(points);
    applyFont();
}

void SqlEditor::applyFont()
{
    if (lexer_)
        lexer_->setBaseFont(font_);
    else
        setFont(font_);
}

// The text colours of the marked lines follow the lines' text, so they are
// laid again whenever the text changes.
void SqlEditor::paintLineColours()
{
    const long length = SendScintilla(SCI_GETLENGTH);
    const std::pair<int, int> kinds[] = {{kExecutionBack, kExecutionText},
                                         {kBreakpointBack, kBreakpointText}};
    for (const auto& [marker, indicator] : kinds) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
        for (long line = SendScintilla(SCI_MARKERNEXT, 0, 1 << marker); line >= 0;
             line = SendScintilla(SCI_MARKERNEXT, line + 1, 1 << marker)) {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
            const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
            // An empty line gives a zero-length range, so nothing is filled.
            if (end > start)
                SendScintilla(SCI_INDICATORFILLRANGE, start, end - start);
        }
    }
}

int SqlEditor::columnOf(int position, int* line) const
{
    *line = int(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int start = int(SendScintilla(SCI_POSITIONFROMLINE, *line));
    // Takes the UTF-8 bytes before the position and counts them again as UTF-16. Example: in the
    // line "é;x", the byte position start+2 covers "é", which is two bytes, so the column is 1.
    return int(QString::fromUtf8(text(*line).toUtf8().left(position - start)).size());
}

int SqlEditor::positionOf(int line, int column) const
{
    const int start = int(SendScintilla(SCI_POSITIONFROMLINE, line));
    // The reverse conversion: the UTF-16 prefix measured in UTF-8 bytes. Column 1 of "é;x" gives
    // start+2.
    return start + int(text(line).left(column).toUtf8().size());
}

int SqlEditor::joinedSelectionStart() const
{
    int line = 0;
    const int column = columnOf(int(SendScintilla(SCI_GETSELECTIONSTART)), &line);
    const QStringList all = lines();
    int offset = column;
    for (int i = 0; i < line && i < all.size(); ++i)
        offset += int(all.at(i).size()) + 2;
    return offset;
}

int SqlEditor::joinedSelectionLength() const
{
    int startLine = 0;
    int endLine = 0;
    const int startColumn = columnOf(int(SendScintilla(SCI_GETSELECTIONSTART)), &startLine);
    const int endColumn = columnOf(int(SendScintilla(SCI_GETSELECTIONEND)), &endLine);
    const QStringList all = lines();
    int length = endColumn - startColumn;
    for (int i = startLine; i < endLine && i < all.size(); ++i)
        length += int(all.at(i).size()) + 2;
    return length;
}

void SqlEditor::selectFrom(int line, int column, int length)
{
    // Where the selection ends, counting two characters for each line break.
    const QStringList all = lines();
    int endLine = line;
    int endColumn = column + length;
    while (endLine + 1 < all.size() && endColumn > all.at(endLine).size() + 1) {
        endColumn -= int(all.at(endLine).size()) + 2;
        ++endLine;
    }
    // A line past the end reads as an empty string here, so the column clamps to 0.
    endColumn = std::min(endColumn, int(all.value(endLine).size()));
    // The anchor is placed at the end and the caret at the start.
    SendScintilla(SCI_SETSEL, positionOf(endLine, endColumn), positionOf(line, column));
}

void SqlEditor::placeCaret(int line, int column)
{
    SendScintilla(SCI_GOTOPOS, positionOf(line, column));
}

void SqlEditor::rehighlight()
{
    if (lexer_)
        recolor();
}

void SqlEditor::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat releases are skipped, so holding F5 down toggles the line only once. The event
    // still reaches the base class.
    if (event->key() == Qt::Key_F5 && !event->isAutoRepeat()) {
        int line = 0;
        int index = 0;
        getCursorPosition(&line, &index);
        emit breakpointToggleRequested(line);
    }
    QsciScintilla::keyReleaseEvent(event);
}

} // namespace sql

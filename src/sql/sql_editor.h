#pragma once

#include <Qsci/qsciscintilla.h>

#include <QStringList>

namespace sql {

class SqlLexer;

// The SQL window's code editor: "Courier New" 9 pt, automatic indentation,
// tab size 4, selection white on navy, a 35-pixel gutter. Breakpoint lines
// are drawn white on red with a red dot in the gutter, the line where a run
// is paused yellow on navy with a green arrow; a line that is both keeps the
// breakpoint colours and shows both marks. A breakpoint is the line's marker,
// so it moves with the line as the text is edited.
//
// Positions that the window's commands use are counted in the editor's lines
// joined with CR LF, whatever line ends the document holds.
class SqlEditor : public QsciScintilla
{
    Q_OBJECT
public:
    // `highlight`: colour SQL syntax (fixed for the editor's life).
    explicit SqlEditor(bool highlight, QWidget* parent = nullptr);
    ~SqlEditor() override;

    SqlLexer* sqlLexer() const { return lexer_; }

    QStringList lines() const;
    // Replaces the text in one undo step. With as many lines as before, only
    // the lines that differ change, and breakpoints stay.
    void setLines(const QStringList& lines);
    QString joinedText() const;

    bool hasBreakpoint(int line) const;
    void setBreakpoint(int line, bool on);
    // -1: none.
    int executionLine() const;
    void setExecutionLine(int line);

    QString fontFamily() const { return font_.family(); }
    int fontPointSize() const { return font_.pointSize(); }
    void setFontFamily(const QString& family);
    void setFontPointSize(int points);

    // The selection over the CR LF-joined text.
    int joinedSelectionStart() const;
    int joinedSelectionLength() const;
    // Selects `length` characters from `column` of `line`, with the caret at
    // their start.
    void selectFrom(int line, int column, int length);
    // Puts the caret at `line`, `column` with nothing selected.
    void placeCaret(int line, int column);
    // Highlights the text again (after the text was replaced as a whole).
    void rehighlight();

signals:
    // The user clicked the gutter beside `line`, or released F5 on it.
    void breakpointToggleRequested(int line);

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void applyFont();
    // Replaces the bytes from `start` to `end` (document positions) by `text`.
    void replaceRange(int start, int end, const QString& text);
    void paintLineColours();
    // The UTF-16 column of a document position within its line.
    int columnOf(int position, int* line) const;
    int positionOf(int line, int column) const;

    SqlLexer* lexer_ = nullptr;
    QFont font_;
};

} // namespace sql

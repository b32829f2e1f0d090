/*
 * Loads a report's parameter rows, fills their tokens in the report SQL from user prompts,
 * collects new rows from the markers in the SQL, and keeps the rows in Order. All of them work on
 * one ParamRows vector passed by reference: LoadParams replaces it from the file, CollectParams
 * appends to it, and SubstituteParams reads it front to back to decide the prompt order.
 * SortParams and MoveParam reorder it in place and report where each row came from, so a caller
 * can rearrange its own per-row data to match.
 */
#include "reports/report_params.h"

#include "ui/prompter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace reports {

namespace {

// The moment a "Date" prompt starts at: the default value read in the user's
// short date format, else today; at midnight either way.
QDateTime initialDate(const QString& defaultValue)
{
    // QLocale::toDate gives an invalid date for empty or unparsable text, so a blank default falls
    // back to today.
    QDate date = QLocale::system().toDate(defaultValue, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::currentDate();
    return QDateTime(date, QTime(0, 0));
}

} // namespace

bool LoadParams(const QString& paramFile, ParamRows& params, QString* error)
{
    if (!QFileInfo::exists(paramFile))
        return true;
    std::optional<ParamRows> rows = ReadParamFile(paramFile, error);
    if (!rows)
        return false;
    params = std::move(*rows);
    return true;
}

QString DateParamValue(const QDateTime& value)
{
    QString text = value.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QTime time = value.time();
    // Only hours, minutes and seconds are checked. A time of 14:30:00 appends " 14:30:00", while
    // 00:00:00.500 counts as midnight and only the date is written.
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

QString SubstituteParams(const QStringList& sqlList, const ParamRows& params, const QString& begin,
                         const QString& end)
{
    QString text;
    // Every line gets CR LF, the last one included. The text is empty only when the list has no
    // lines: {""} gives "\r\n" and goes on to the prompts.
    for (const QString& line : sqlList)
        text += line + QStringLiteral("\r\n");
    if (text.isEmpty())
        return {};

    for (const ReportParam& param : params) {
        QString token = begin + param.name + end;
        if (!text.contains(token)) {
            // An empty name is skipped before the bare-name test, so only a named row can fall
            // back to matching its bare name.
            if (param.name.isEmpty() || !text.contains(param.name))
                continue;
            token = param.name;
        }

        QString value;
        // The type is compared exactly, so "text" or "date" in another case counts as an unknown
        // type.
        if (param.type == QLatin1String(kTextType) || param.type == QLatin1String(kNumberType)) {
            const std::optional<QString> answer =
                ui::prompter().textInput(param.inputText, param.defaultValue);
            if (!answer)
                return {};
            value = *answer;
        } else if (param.type == QLatin1String(kDateType)) {
            const std::optional<QDateTime> answer =
                ui::prompter().dateInput(param.inputText, initialDate(param.defaultValue));
            if (!answer)
                return {};
            value = DateParamValue(*answer);
        } else {
            continue; // a type nobody is asked for: its token stays in the SQL
        }
        // QString::replace works left to right and never looks at what it
        // put in.
        text.replace(token, value);
    }
    return text;
}

int CollectParams(const QString& sql, const QString& begin, const QString& end, ParamRows& rows)
{
    if (begin.isEmpty() || end.isEmpty())
        return 0;
    int added = 0;
    qsizetype from = sql.indexOf(begin);
    while (from >= 0) {
        const qsizetype nameStart = from + begin.size();
        // With begin "[" and end "]", the text "a [x] b [y" yields "x". The search for "]" after
        // "y" fails and the scan stops there.
        const qsizetype nameEnd = sql.indexOf(end, nameStart);
        if (nameEnd < 0)
            break;
        const QString name = sql.mid(nameStart, nameEnd - nameStart);
        // Rows added earlier in this same scan are included, so a name that occurs several times
        // in the SQL adds one row.
        const bool known =
            std::any_of(rows.begin(), rows.end(), [&](const ReportParam& p) { return p.name == name; });
        if (!name.isEmpty() && !known) {
            ReportParam param;
            // With 3 rows present, the first new row gets Order 4 and the next one 5.
            param.order = int(rows.size()) + 1;
            param.name = name;
            param.type = QLatin1String(kTextType);
            rows.push_back(std::move(param));
            ++added;
        }
        // The scan resumes after the end marker, so that marker is never reused as a begin. With
        // ":" as both markers, ":a:b:" yields "a" but not "b".
        from = sql.indexOf(begin, nameEnd + end.size());
    }
    return added;
}

std::vector<size_t> SortParams(ParamRows& rows)
{
    // from[i] ends up as the old index of the row that lands in place i.
    std::vector<size_t> from(rows.size());
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = i;
    // std::optional orders a missing value before every present one.
    std::stable_sort(from.begin(), from.end(),
                     [&](size_t a, size_t b) { return rows[a].order < rows[b].order; });
    ParamRows sorted;
    sorted.reserve(rows.size());
    for (size_t i : from)
        sorted.push_back(std::move(rows[i]));
    rows = std::move(sorted);
    return from;
}

int MoveParam(ParamRows& rows, int index, int step, std::vector<size_t>* permutation)
{
    if (index < 0 || index >= int(rows.size()) || (step < 0 && index == 0) ||
        (step > 0 && index == int(rows.size()) - 1))
        return -1;
    ReportParam& moving = rows[size_t(index)];
    // A row without an Order counts as 0, so moving it down gives it Order 1.
    const int k = moving.order.value_or(0);
    // The moving row holds -1 while the rows change, so that it is not
    // taken for the row it changes places with.
    moving.order = -1;
    const auto neighbour = std::find_if(
        rows.begin(), rows.end(), [&](const ReportParam& p) { return &p != &moving && p.order == k + step; });
    if (neighbour != rows.end())
        neighbour->order = k;
    moving.order = k + step;

    const std::vector<size_t> from = SortParams(rows);
    if (permutation)
        *permutation = from;
    // The new index is where the old index sits in the permutation. Take Orders 1,2,3 and move
    // index 0 down: it takes 2, its neighbour takes 1, from is [1,0,2], and the result is 1.
    return int(std::find(from.begin(), from.end(), size_t(index)) - from.begin());
}

} // namespace reports

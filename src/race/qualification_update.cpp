/*
 * Converts the four typed qualification texts and writes them into the matching rows of ergebnis.
 * updateQualification pairs each text with its column, looks up all four columns, then lets
 * typedValue turn each text into a value of that column's type. The values go to the patcher as
 * one request, so a mistake in the last text still stops the update before patch is called.
 */
#include "race/qualification_update.h"

#include "base/typed_text.h"
#include "jet/column_number.h"
#include "jetwrite/row_patcher.h"
#include "race/lock_file.h"
#include "race/schema.h"

#include <optional>

namespace korax::race {
namespace {

// Column and text are references: an entry must not outlive the caller's QualiTexts.
struct Field {
    const QString& column;
    QualiField field;
    const QString& text;
    bool real; // the time; the others are whole numbers
};

base::Value typedValue(const Field& f, const jet::ColumnDef& column, QChar decimalSeparator) {
    using Problem = QualiInputError::Problem;
    // Tested before parsing, so that a field of blanks clears the column instead of failing as no
    // number.
    if (f.text.trimmed().isEmpty())
        return base::Value::null();
    std::optional<base::Value> value;
    if (f.real) {
        const auto number = base::readRealText(f.text, decimalSeparator);
        if (!number)
            throw QualiInputError(f.field, Problem::NoNumber, f.text, column.name);
        value = jet::numberAsColumnValue(*number, column.type);
    } else {
        const auto number = base::readWholeText(f.text);
        if (!number)
            throw QualiInputError(f.field, Problem::NoWholeNumber, f.text, column.name);
        value = jet::numberAsColumnValue(*number, column.type);
    }
    // Still empty here means that the text was a number but the conversion to the column's type
    // gave no value.
    if (!value)
        throw QualiInputError(f.field, Problem::OutOfRange, f.text, column.name);
    return *value;
}

} // namespace

qint64 rowIdFromCaption(QStringView caption) {
    // 0 stands for both a caption without a whole number and the caption "0"; a caller cannot tell
    // them apart.
    return base::readWholeText(caption).value_or(0);
}

int updateQualification(const QString& databasePath, qint64 rowId, const QualiTexts& texts,
                        QChar decimalSeparator) {
    namespace e = schema::ergebnis;
    const Field fields[] = {
        {e::qualizeit, QualiField::Zeit, texts.zeit, true},
        {e::qualirunden, QualiField::Runden, texts.runden, false},
        {e::qualityp, QualiField::Typ, texts.typ, false},
        {e::qualiplazierung, QualiField::Pos, texts.pos, false},
    };

    jetwrite::RowPatcher patcher(databasePath);
    const jet::TableDef& table = patcher.table(e::table);
    // Every column first: a refused layout is told before any typing mistake.
    const jet::ColumnDef* columns[4];
    for (int i = 0; i < 4; ++i)
        columns[i] = &patcher.patchableColumn(table, fields[i].column);

    jetwrite::RowPatchRequest request;
    request.table = e::table;
    request.keyColumn = e::id;
    request.key = rowId;
    for (int i = 0; i < 4; ++i)
        request.assignments.push_back(
            {columns[i]->name, typedValue(fields[i], *columns[i], decimalSeparator)});

    // Every record in the lock file counts here, so a LockFileEntry held by this process on the
    // same database would also stop the update.
    return patcher.patch(request, [&] {
        // The race program may have opened the database since the window started.
        if (lockFileUsers(databasePath) > 0)
            throw base::DatabaseInUseError(QString());
    });
}

} // namespace korax::race

#include "race/qualification_update.h"

#include "jet/message_text.h"
#include "jet/typed_text.h"
#include "jetwrite/row_patcher.h"
#include "race/lock_file.h"
#include "race/schema.h"

#include <optional>

namespace korax::db {
namespace {

struct Field {
    const QString& column;
    const char* caption; // as the dialog names the field
    const QString& text;
    bool real; // the time; the others are whole numbers
};

Value typedValue(const Field& f, const ColumnDef& column, QChar decimalSeparator) {
    const QString caption = QString::fromUtf8(f.caption);
    if (f.text.trimmed().isEmpty())
        return Value::null();
    std::optional<Value> value;
    if (f.real) {
        const auto number = readRealText(f.text, decimalSeparator);
        if (!number)
            throw QualiInputError(
                QStringLiteral("Das Feld „%1“ enthält keine Zahl: „%2“.").arg(caption, forMessage(f.text)),
                caption);
        value = numberAsColumnValue(*number, column.type);
    } else {
        const auto number = readWholeText(f.text);
        if (!number)
            throw QualiInputError(QStringLiteral("Das Feld „%1“ enthält keine ganze Zahl: „%2“.")
                                      .arg(caption, forMessage(f.text)),
                                  caption);
        value = numberAsColumnValue(*number, column.type);
    }
    if (!value)
        throw QualiInputError(QStringLiteral("Die Zahl im Feld „%1“ passt nicht in die Spalte „%2“: „%3“.")
                                  .arg(caption, column.name, forMessage(f.text)),
                              caption);
    return *value;
}

} // namespace

qint64 rowIdFromCaption(QStringView caption) {
    return readWholeText(caption).value_or(0);
}

QString databaseInUseMessage() {
    return QStringLiteral("ACHTUNG: Datenbank noch geöffnet. Bitte KORAX Programm schließen.");
}

int updateQualification(const QString& databasePath, qint64 rowId, const QualiTexts& texts,
                        QChar decimalSeparator) {
    namespace e = schema::ergebnis;
    const Field fields[] = {
        {e::qualizeit, "Quali Zeit", texts.zeit, true},
        {e::qualirunden, "Quali Runden", texts.runden, false},
        {e::qualityp, "Quali Typ", texts.typ, false},
        {e::qualiplazierung, "Quali Position", texts.pos, false},
    };

    RowPatcher patcher(databasePath);
    const TableDef& table = patcher.table(e::table);
    // Every column first: a refused layout is told before any typing mistake.
    const ColumnDef* columns[4];
    for (int i = 0; i < 4; ++i)
        columns[i] = &patcher.patchableColumn(table, fields[i].column);

    RowPatchRequest request;
    request.table = e::table;
    request.keyColumn = e::id;
    request.key = rowId;
    for (int i = 0; i < 4; ++i)
        request.assignments.push_back(
            {columns[i]->name, typedValue(fields[i], *columns[i], decimalSeparator)});

    return patcher.patch(request, [&] {
        // The race program may have opened the database since the window started.
        if (lockFileUsers(databasePath) > 0)
            throw DatabaseInUseError(databaseInUseMessage());
    });
}

} // namespace korax::db

#pragma once

#include "base/db_error.h"
#include "text/html_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <memory>

class QFileDevice;
class QSaveFile;

namespace korax::text {

// The German message of a file that could not be written to `path` through `file` (a
// temporary one beside it), with the reason as the folder, the target and the device tell it.
base::DbError cannotWrite(const QFileDevice& file, const QString& path);

// The output folder with a final separator, as the report and the lap file put their files
// there: the platform's one is appended when the text ends with neither "/" nor "\".
QString completeOutputFolder(const QString& ausgabePfad);

// A text file of lines, as the report and the lap file are written: every line in Windows-1252
// and ended by CR LF. The lines go to a temporary file beside the target, which replaces the
// target only at commit(), so a run that fails half-way leaves the previous file as it was and
// no partial file behind. Without commit() nothing is kept.
//
// Failures throw db::DbError with a German message naming the file.
class LineFile {
public:
    LineFile(const QString& path, Unmappable mode);
    // The same lines into memory instead of a file: commit() ends them, bytes() gives them.
    explicit LineFile(Unmappable mode);
    ~LineFile();
    LineFile(LineFile&&) noexcept;
    LineFile& operator=(LineFile&&) noexcept;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;

    void writeLine(QStringView line);
    // Several lines at once, each already ended by CR LF: a writer that collects its lines
    // hands them over in one piece instead of one call per short line.
    void writeLines(QStringView linesWithEnds);
    // Lines already in Windows-1252 and ended by CR LF, for a writer that builds its bytes itself.
    void writeEncodedLines(QByteArrayView linesWithEnds);
    // Writes what is buffered and puts the file in place of the old one.
    void commit();

    const QString& path() const noexcept { return path_; }
    // The lines written into memory, after commit().
    const QByteArray& bytes() const noexcept { return memory_; }

private:
    void flush();
    [[noreturn]] void fail() const;

    QString path_;
    Unmappable mode_;
    std::unique_ptr<QSaveFile> file_;
    QByteArray buffer_;
    QByteArray memory_;
    bool inMemory_ = false;
    bool open_ = false;
};

} // namespace korax::text

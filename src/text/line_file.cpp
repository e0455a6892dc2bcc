#include "text/line_file.h"

#include "base/db_error.h"
#include "base/message_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace korax::text {
namespace {

// The report runs to some 200,000 lines: they are collected and handed to the file in blocks.
constexpr qsizetype kBlock = 64 * 1024;

QString reason(const QFileDevice& file, const QString& path) {
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return QStringLiteral("Der Ordner „%1“ existiert nicht.")
            .arg(base::forMessage(QDir::toNativeSeparators(info.absolutePath())));
    if (info.isDir())
        return QStringLiteral("Unter diesem Namen besteht ein Ordner.");
    // The temporary file needs the right to write in the folder, the target the right to be replaced.
    if (!QFileInfo(info.absolutePath()).isWritable() || (info.exists() && !info.isWritable()))
        return QStringLiteral("Keine Berechtigung.");
    switch (file.error()) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("Keine Berechtigung.");
    case QFileDevice::ResourceError:
        return QStringLiteral("Kein Platz auf dem Datenträger oder zu wenig Systemressourcen.");
    case QFileDevice::WriteError:
        return QStringLiteral("Schreibfehler.");
    case QFileDevice::RenameError:
        return QStringLiteral("Die fertige Datei kann nicht an die Stelle der alten gesetzt werden.");
    default:
        break;
    }
    // Anything rarer: the system's own description, in whatever language it gives it.
    const QString system = file.errorString();
    return system.isEmpty() ? QStringLiteral("Unbekannter Fehler.") : system;
}

} // namespace

base::DbError cannotWrite(const QFileDevice& file, const QString& path) {
    return base::DbError(QStringLiteral("Die Datei „%1“ kann nicht geschrieben werden: %2")
                             .arg(base::forMessage(QDir::toNativeSeparators(path)), reason(file, path)));
}

QString completeOutputFolder(const QString& ausgabePfad) {
    if (ausgabePfad.endsWith(u'/') || ausgabePfad.endsWith(u'\\'))
        return ausgabePfad;
    return ausgabePfad + QDir::separator();
}

LineFile::LineFile(const QString& path, Unmappable mode)
    : path_(path), mode_(mode), file_(std::make_unique<QSaveFile>(path)) {
    // Never fall back to writing the target in place: that would give up the old file.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly))
        fail();
    buffer_.reserve(kBlock + 1024);
    open_ = true;
}

LineFile::LineFile(Unmappable mode) : mode_(mode), inMemory_(true), open_(true) {
    buffer_.reserve(kBlock + 1024);
}

LineFile::~LineFile() = default; // an uncommitted QSaveFile removes its temporary file
LineFile::LineFile(LineFile&&) noexcept = default;
LineFile& LineFile::operator=(LineFile&&) noexcept = default;

void LineFile::writeLine(QStringView line) {
    if (!open_)
        throw std::logic_error("LineFile::writeLine after commit");
    appendWindows1252(buffer_, line, mode_);
    const qsizetype at = buffer_.size();
    buffer_.resize(at + 2);
    char* const end = buffer_.data() + at;
    end[0] = '\r';
    end[1] = '\n';
    if (buffer_.size() >= kBlock)
        flush();
}

void LineFile::writeLines(QStringView linesWithEnds) {
    if (!open_)
        throw std::logic_error("LineFile::writeLines after commit");
    appendWindows1252(buffer_, linesWithEnds, mode_);
    if (buffer_.size() >= kBlock)
        flush();
}

void LineFile::writeEncodedLines(QByteArrayView linesWithEnds) {
    if (!open_)
        throw std::logic_error("LineFile::writeEncodedLines after commit");
    buffer_.append(linesWithEnds);
    if (buffer_.size() >= kBlock)
        flush();
}

void LineFile::commit() {
    if (!open_)
        throw std::logic_error("LineFile::commit twice");
    flush();
    open_ = false;
    if (!inMemory_ && !file_->commit())
        fail();
}

void LineFile::flush() {
    if (buffer_.isEmpty())
        return;
    if (inMemory_) {
        memory_.append(buffer_);
    } else if (file_->write(buffer_) != buffer_.size()) {
        file_->cancelWriting();
        open_ = false;
        fail();
    }
    buffer_.resize(0); // keeps its capacity, unlike clear()
}

void LineFile::fail() const {
    throw cannotWrite(*file_, path_);
}

} // namespace korax::text

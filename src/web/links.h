#pragma once

#include <QString>
#include <QStringView>

namespace korax::web {

// Where a page links to. The server answers addresses from its root ("/rennen/17"); the static
// export writes files ("rennen/17.html") that link to each other relative to the page, so that
// they work from file:// and from any web host. Paths are given without the leading slash, as
// the server knows them: "" for the archive, "fahrer", "rennen/17", "rennen/17/bericht.htm".
class Links {
public:
    // The server's addresses.
    static Links server() { return Links(false, 0); }
    // Files of the export, for a page `depth` folders below the export's root.
    static Links files(int depth) { return Links(true, depth); }

    // A page: "/rennen/17", or "../rennen/17.html" from a page one folder down.
    QString page(QStringView path) const;
    // Any other file (a download, the style sheet): the same path with nothing added.
    QString file(QStringView path) const;
    // The spreadsheet form of a CSV download at this address (as file() or with a query gave
    // it): "?format=excel" added on the server, "-excel.csv" for the ".csv" in an export.
    QString spreadsheet(const QString& csvHref) const;
    // A name as one segment of a path: the name percent-encoded as UTF-8 for the server; for the
    // export a file name made from its key (the text that the engine's equality compares), so
    // that names equal as the engine compares texts share one file.
    QString segment(QStringView name) const;

    // The server has the live page; an export has none.
    bool live() const noexcept { return !files_; }
    bool isExport() const noexcept { return files_; }

private:
    Links(bool files, int depth);
    bool files_;
    QString up_; // from the page to the root
};

// Whether a driver or track of this name has a page: not where its key is empty (no name, or
// blanks only), as the archive keeps no such driver or track.
bool hasPage(QStringView name);
// The file of a CSV download's spreadsheet form: "wertung.csv" → "wertung-excel.csv".
QString spreadsheetFile(const QString& csvFile);
// A name percent-encoded as UTF-8, every byte but letters, digits and "-._~" escaped.
QString percentEncoded(QStringView name);
// A name's key as a file name: lower-case letters, digits and "-" kept, every other byte of its
// UTF-8 as "_xx"; "_" for an empty key. Longer than kSegmentLimit, it is cut there and ends in
// "-" and 12 digits of a digest of the whole (a name of 50 letters outside ASCII takes 300
// bytes; every common file system takes 255, some folders on a network less).
inline constexpr qsizetype kSegmentLimit = 120;
QString fileSegment(QStringView key);

} // namespace korax::web

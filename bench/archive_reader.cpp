// The long-running reader on a club's archive, as the window reads it: its first paint (the
// race list and the newest race's detail view, from a fresh open), a click on an older race
// and the same click again, and a refresh of the race list and the detail view on the
// unchanged file, on a file whose times changed but whose bytes did not (as a network share
// shows it, where the times say nothing), and after one lap was appended. Each step's median
// stands beside reading the file once as cat does, measured alternately in the same run, with
// the process's peak memory after the step and its ratio to the file's size.
//
//   archive_reader FILE [RUNS]
//
// Targets: the first paint within a second, and at no step more memory than a quarter of the
// file; the exit code is 1 when one is missed.
// The appended laps are written into FILE in place: give it a copy.
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "jet/byte_view.h"
#include "jet/data_page.h"
#include "db/data_source.h"
#include "db/database.h"
#include "jet/db_error.h"
#include "jet/jet_format.h"
#include "jet/jet_table.h"
#include "race/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace korax;

namespace {

double millisecondsOf(const std::function<void()>& step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The file read once into a buffer of 128 KB, as cat reads it.
void readOnce(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        throw db::DbError(QStringLiteral("cannot open ") + path);
    std::vector<char> buffer(std::size_t(128) << 10);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

// One more lap of the newest race, written in place as the race program appends a row: into
// the free space of the newest page of its laps that has room (or of a new page at the end of
// the file, marked in the table's usage map), then the table definition's row count, one
// whole-page write each.
void appendLap(const QString& path, qint32 newestRace) {
    const db::JetFormat& f = db::JetFormat::jet4();
    std::uint32_t tdefPage = 0;
    std::vector<std::uint32_t> pages; // of the newest laps, the last first
    QByteArray row;
    int rundeAt = -1;
    int rundeSize = 0;
    {
        db::Database db(path);
        if (db.jetVersion() != 4)
            throw db::DbError(QStringLiteral("the archive is no Jet 4 file"));
        const db::ReadScope scope(db, db::ReadScope::Reading::AsAsked);
        const db::Filter race{QStringLiteral("RennenID"), db::Filter::Op::Equal,
                              db::Value::int32(newestRace)};
        const auto laps =
            std::dynamic_pointer_cast<const db::JetTableSnapshot>(db.snapshot(u"zeittab", &race));
        const db::TableDef& def = laps->def();
        tdefPage = def.tdefPage;
        const db::ColumnDef& runde = def.columns[def.columnIndex(u"Runde")];
        rundeAt = 2 + runde.fixedOffset;
        rundeSize = runde.size;
        const qsizetype last = laps->rowCount() - 1;
        const db::ByteView bytes = laps->rowBytes(last);
        row = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        for (qsizetype r = last; r >= 0 && r > last - 20000; --r)
            if (pages.empty() || pages.back() != laps->rowLocation(r).page)
                pages.push_back(laps->rowLocation(r).page);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        throw db::DbError(QStringLiteral("cannot write ") + path);
    const qint64 ps = f.pageSize;
    const auto readAt = [&](std::uint32_t number) {
        file.seek(qint64(number) * ps);
        return file.read(ps);
    };
    const auto writeAt = [&](std::uint32_t number, const QByteArray& bytes) {
        file.seek(qint64(number) * ps);
        if (file.write(bytes) != ps)
            throw db::DbError(QStringLiteral("cannot write ") + path);
    };
    std::uint32_t page = 0;
    QByteArray bytes;
    for (const std::uint32_t candidate : pages) {
        bytes = readAt(candidate);
        if (bytes.size() == ps &&
            db::loadU16(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + 2) >= row.size() + 2) {
            page = candidate;
            break;
        }
    }
    if (page == 0) {
        // Every page is full: a new one at the end of the file, marked in the table's usage map.
        page = std::uint32_t(file.size() / ps);
        bytes = QByteArray(ps, '\0');
        auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
        p[0] = db::kPageData;
        p[1] = 0x01;
        const std::uint16_t free = std::uint16_t(ps - f.dataRowCountOffset - 2);
        std::memcpy(p + 2, &free, 2);
        std::memcpy(p + 4, &tdefPage, 4);
        const QByteArray tdef = readAt(tdefPage);
        const db::RowPointer mapAt = db::RowPointer::decode(
            db::loadU32(reinterpret_cast<const std::uint8_t*>(tdef.constData()) + f.tdefUsedPages));
        QByteArray holder = readAt(mapAt.page);
        auto* h = reinterpret_cast<std::uint8_t*>(holder.data());
        const std::uint16_t mapStart = db::loadU16(h + f.dataRowCountOffset + 2 + 2 * mapAt.row) & 0x1FFF;
        std::uint8_t* map = h + mapStart;
        if (map[0] == 0) {
            const std::uint32_t first = db::loadU32(map + 1);
            const std::uint32_t bit = page - first;
            map[5 + bit / 8] |=
                std::uint8_t(1u << (bit % 8)); // within the map's row: the generator leaves room
            writeAt(page, bytes);
            writeAt(mapAt.page, holder);
        } else {
            const std::uint32_t perPage = std::uint32_t(ps - 4) * 8;
            const std::uint32_t mapPage = db::loadU32(map + 1 + 4 * (page / perPage));
            if (mapPage == 0)
                throw db::DbError(QStringLiteral("the usage map has no page for the new page"));
            QByteArray bits = readAt(mapPage);
            const std::uint32_t bit = page % perPage;
            bits[qsizetype(4 + bit / 8)] =
                char(std::uint8_t(bits[qsizetype(4 + bit / 8)]) | (1u << (bit % 8)));
            writeAt(page, bytes);
            writeAt(mapPage, bits);
        }
    }
    auto* p = reinterpret_cast<std::uint8_t*>(bytes.data());
    const std::uint16_t free = db::loadU16(p + 2);
    const std::uint16_t count = db::loadU16(p + f.dataRowCountOffset);
    std::uint16_t lowest = std::uint16_t(ps);
    for (std::uint16_t i = 0; i < count; ++i)
        lowest = std::min<std::uint16_t>(lowest, db::loadU16(p + f.dataRowCountOffset + 2 + 2 * i) & 0x1FFF);
    const std::uint16_t start = std::uint16_t(lowest - row.size());
    std::memcpy(p + start, row.constData(), std::size_t(row.size()));
    // The next lap number.
    if (rundeSize == 4) {
        const std::uint32_t next = db::loadU32(p + start + rundeAt) + 1;
        std::memcpy(p + start + rundeAt, &next, 4);
    } else if (rundeSize == 2) {
        const std::uint16_t next = std::uint16_t(db::loadU16(p + start + rundeAt) + 1);
        std::memcpy(p + start + rundeAt, &next, 2);
    }
    const std::uint16_t entry = start;
    std::memcpy(p + f.dataRowCountOffset + 2 + 2 * count, &entry, 2);
    const std::uint16_t counted = std::uint16_t(count + 1);
    std::memcpy(p + f.dataRowCountOffset, &counted, 2);
    const std::uint16_t left = std::uint16_t(free - row.size() - 2);
    std::memcpy(p + 2, &left, 2);
    writeAt(page, bytes);

    QByteArray tdef = readAt(tdefPage);
    auto* t = reinterpret_cast<std::uint8_t*>(tdef.data());
    const std::uint32_t rows = db::loadU32(t + f.tdefRowCount) + 1;
    std::memcpy(t + f.tdefRowCount, &rows, 4);
    writeAt(tdefPage, tdef);
}

// The window's two data sources on the file, its race list and detail view.
struct Window {
    db::DataSource dataKorax;
    db::DataSource dataKorax1;
    browser::RaceList list;
    browser::RaceDetail view;
    browser::DetailInputs in;

    explicit Window(const QString& path) {
        dataKorax.setDatabaseName(path);
        dataKorax1.setDatabaseName(path);
        in.koraxVers = db::detectKoraxVers(dataKorax.database());
        in.txtSpuren = QStringLiteral("8");
    }
    void fillList() {
        browser::RennenFuellen(list, dataKorax);
        if (!list.selected())
            throw db::DbError(QStringLiteral("no race in the archive"));
    }
    void click(qint32 raceId) {
        in.raceId = raceId;
        browser::lbRennen_FelderFuellen(view, in, dataKorax, dataKorax1);
    }
    void paint() {
        fillList();
        click(list.selected()->id);
    }
    // The race list and the selected race's view again, on the file as it is now.
    void refresh() {
        fillList();
        click(in.raceId);
    }
};

struct Step {
    const char* name;
    std::vector<double> ms;
    std::vector<double> cat;
    long peak = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: archive_reader FILE [RUNS]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 5;
    const double size = double(QFileInfo(path).size());
    std::vector<Step> steps;
    const auto measure = [&](const char* name, int times, const std::function<void(int)>& step,
                             const std::function<void()>& before = {}) {
        Step s{name, {}, {}, 0};
        for (int i = 0; i < times; ++i) {
            s.cat.push_back(millisecondsOf([&] { readOnce(path); }));
            if (before)
                before();
            s.ms.push_back(millisecondsOf([&] { step(i); }));
        }
        s.peak = peakKb();
        steps.push_back(std::move(s));
    };
    try {
        readOnce(path); // the page cache warm, as for every command of the benchmark
        measure("first paint (fresh open)", runs, [&](int) {
            Window w(path);
            w.paint();
        });
        Window w(path);
        w.paint();
        const auto& entries = w.list.entries();
        measure("click on an older race", runs,
                [&](int i) { w.click(entries[std::size_t(entries.size() / 2 + std::size_t(i))].id); });
        const qint32 older = entries[entries.size() / 2].id;
        measure("the same click again", runs, [&](int) { w.click(older); });
        w.click(w.list.selected()->id);
        measure("refresh, file unchanged", runs, [&](int) { w.refresh(); });
        measure(
            "refresh, times changed, bytes not", runs, [&](int) { w.refresh(); },
            [&] { ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), nullptr, 0); });
        measure(
            "refresh after one appended lap", runs, [&](int) { w.refresh(); },
            [&] { appendLap(path, w.list.selected()->id); });
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "archive_reader: %s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    std::printf("archive %s: %.0f MB; medians of %d runs, each beside reading the file once (cat)\n\n",
                argv[1], size / 1e6, runs);
    std::printf("| step | median | cat | x cat | peak memory | x file | target |\n"
                "|---|---:|---:|---:|---:|---:|---|\n");
    bool met = true;
    for (const Step& s : steps) {
        const double m = median(s.ms);
        const double c = median(s.cat);
        const double share = double(s.peak) * 1024 / size;
        const bool first = &s == &steps.front();
        const bool ok = share <= 0.25 && (!first || m <= 1000);
        met = met && ok;
        std::printf("| %s | %.1f ms | %.1f ms | %.2f | %ld MB | %.2f | %s%s |\n", s.name, m, c, m / c,
                    s.peak / 1024, share, first ? "<= 1 s, " : "",
                    ok ? "<= 0.25 x file: met" : "<= 0.25 x file: MISSED");
    }
    return met ? 0 : 1;
}

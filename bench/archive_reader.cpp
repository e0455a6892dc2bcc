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
#include "base/db_error.h"
#include "browser/race_detail.h"
#include "browser/race_list.h"
#include "db/data_source.h"
#include "db/database.h"
#include "jetwrite/jet_appender.h"
#include "race/race_file.h"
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
#include <sys/wait.h>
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
        throw base::DbError(QStringLiteral("cannot open ") + path);
    std::vector<char> buffer(std::size_t(128) << 10);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

// One more lap of the newest race, appended in place as the race program appends it: a copy
// of its last lap with the next lap number.
void appendLap(const QString& path, qint32 newestRace) {
    jetwrite::AppendRow lap;
    {
        db::Database db(path);
        const db::ReadScope scope(db, db::ReadScope::Reading::AsAsked);
        const db::Filter race{QStringLiteral("RennenID"), db::Filter::Op::Equal,
                              base::Value::int32(newestRace)};
        const auto laps = db.snapshot(u"zeittab", &race);
        if (laps->rowCount() == 0)
            throw base::DbError(QStringLiteral("the newest race has no laps"));
        const int runde = laps->def().columnIndex(u"Runde");
        for (int c = 0; c < int(laps->def().columns.size()); ++c)
            lap.push_back(laps->value(laps->rowCount() - 1, c));
        lap[std::size_t(runde)] = base::Value::int32(std::int32_t(lap[std::size_t(runde)].integer() + 1));
    }
    jetwrite::appendRows(path, u"zeittab", std::span(&lap, 1));
}

// The same in a process of its own, as the race program appends beside the window: the
// appender's memory is not the reader's.
void appendLapBeside(const QString& path, qint32 newestRace) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            appendLap(path, newestRace);
            ::_exit(0);
        } catch (const base::DbError& e) {
            std::fprintf(stderr, "archive_reader: %s\n", e.message().toLocal8Bit().constData());
        }
        ::_exit(1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw base::DbError(QStringLiteral("the lap could not be appended"));
}

// The window's two data sources on the file, its race list and detail view.
struct Window {
    race::RaceFile file;
    db::DataSource& dataKorax = file.dataKorax;
    browser::RaceList list;
    browser::RaceDetail view;
    browser::DetailInputs in;

    explicit Window(const QString& path) {
        file.setDatabaseName(path);
        file.detectKoraxVers();
        in.txtSpuren = QStringLiteral("8");
    }
    void fillList() {
        browser::RennenFuellen(list, dataKorax);
        if (!list.selected())
            throw base::DbError(QStringLiteral("no race in the archive"));
    }
    void click(qint32 raceId) {
        in.raceId = raceId;
        browser::lbRennen_FelderFuellen(view, in, file);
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
            [&] { appendLapBeside(path, w.list.selected()->id); });
    } catch (const base::DbError& e) {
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

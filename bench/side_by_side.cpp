// Times whole commands side by side: every round runs each command once, in turn, so that a
// change in the machine's load falls on all of them alike. Prints the median wall time of
// each, its ratio to every anchor, and its peak memory (the largest resident set of all its
// runs); checks the targets given as ratios and exits 1 when one fails.
//
//   side_by_side --runs N --file DB COMMANDS [--target NAME/ANCHOR<=RATIO]... [--max-rss FACTOR]
//                [--less NAME=START]...
//
// COMMANDS holds one command a line: "name<TAB>anchor|command<TAB>program<TAB>argument...". Each
// command runs with its standard output on /dev/null; a command that fails stops the run.
// --max-rss checks every non-anchor command's peak memory against FACTOR times the size of DB.
// --less takes NAME's median less START's in the targets: the start of a program (under wine,
// which starts a Windows program in a tenth of a second) apart from the work it does.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Command {
    std::string name;
    bool anchor = false;
    std::vector<std::string> argv;
    std::vector<double> seconds;
    long peakKb = 0;
};

struct Target {
    std::string name;
    std::string anchor;
    double ratio = 0;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "side_by_side: %s\n", message.c_str());
    std::exit(2);
}

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double parseNumber(const std::string& s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        fail("not a number: " + s);
    return v;
}

std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = line.find(sep, at);
        out.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos)
            return out;
        at = next + 1;
    }
}

// One run of the command; its wall time and peak resident set come back.
void runOnce(Command& c) {
    std::vector<char*> argv;
    for (std::string& a : c.argv)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const double start = now();
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork failed");
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR)
            fail("wait failed");
    const double elapsed = now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(c.name + " failed (exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    c.seconds.push_back(elapsed);
    c.peakKb = std::max(c.peakKb, long(usage.ru_maxrss));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    std::string file;
    std::string commandFile;
    std::vector<Target> targets;
    double maxRssFactor = 0;
    std::map<std::string, std::string> less;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("missing value after " + a);
            return argv[++i];
        };
        if (a == "--runs") {
            runs = int(parseNumber(value()));
        } else if (a == "--file") {
            file = value();
        } else if (a == "--target") {
            const std::string t = value();
            const auto slash = t.find('/');
            const auto le = t.find("<=");
            if (slash == std::string::npos || le == std::string::npos || le < slash)
                fail("target is NAME/ANCHOR<=RATIO: " + t);
            targets.push_back(
                {t.substr(0, slash), t.substr(slash + 1, le - slash - 1), parseNumber(t.substr(le + 2))});
        } else if (a == "--less") {
            const std::string l = value();
            const auto eq = l.find('=');
            if (eq == std::string::npos)
                fail("less is NAME=START: " + l);
            less[l.substr(0, eq)] = l.substr(eq + 1);
        } else if (a == "--max-rss") {
            maxRssFactor = parseNumber(value());
        } else if (commandFile.empty()) {
            commandFile = a;
        } else {
            fail("unexpected argument " + a);
        }
    }
    if (commandFile.empty() || runs < 1)
        fail("usage: side_by_side --runs N --file DB COMMANDS [--target NAME/ANCHOR<=RATIO]... [--max-rss "
             "FACTOR] [--less NAME=START]...");

    std::vector<Command> commands;
    std::ifstream in(commandFile);
    if (!in)
        fail("cannot read " + commandFile);
    for (std::string line; std::getline(in, line);) {
        if (line.empty())
            continue;
        const auto parts = split(line, '\t');
        if (parts.size() < 3)
            fail("commands line needs a name, a kind and a program: " + line);
        Command c;
        c.name = parts[0];
        c.anchor = parts[1] == "anchor";
        c.argv.assign(parts.begin() + 2, parts.end());
        commands.push_back(std::move(c));
    }

    // One run each first, so that every command finds the file and the programs in the cache.
    for (Command& c : commands) {
        runOnce(c);
        c.seconds.clear();
    }
    for (int r = 0; r < runs; ++r)
        for (Command& c : commands)
            runOnce(c);

    std::map<std::string, double> medians;
    for (const Command& c : commands)
        medians[c.name] = median(c.seconds);

    long long fileBytes = 0;
    if (!file.empty()) {
        struct stat st {};
        if (stat(file.c_str(), &st) != 0)
            fail("cannot stat " + file);
        fileBytes = st.st_size;
        std::printf("file: %s, %.1f MB\n", file.c_str(), double(fileBytes) / 1e6);
    }
    std::printf("%d runs each, alternating; medians\n\n", runs);
    std::printf("%-12s %10s", "command", "median ms");
    for (const Command& a : commands)
        if (a.anchor)
            std::printf(" %12s", ("x " + a.name).c_str());
    std::printf(" %12s\n", "peak MB");
    for (const Command& c : commands) {
        std::printf("%-12s %10.1f", c.name.c_str(), medians[c.name] * 1e3);
        for (const Command& a : commands)
            if (a.anchor)
                std::printf(" %12.3f", medians[c.name] / medians[a.name]);
        std::printf(" %12.1f\n", double(c.peakKb) * 1024 / 1e6);
    }

    bool ok = true;
    std::printf("\ntargets\n");
    const auto net = [&](const std::string& name) {
        const auto start = less.find(name);
        if (start == less.end())
            return medians[name];
        if (!medians.count(start->second))
            fail("less names an unknown command: " + start->second);
        return medians[name] - medians[start->second];
    };
    const auto shown = [&](const std::string& name) {
        return less.count(name) ? name + " less " + less[name] : name;
    };
    for (const Target& t : targets) {
        if (!medians.count(t.name) || !medians.count(t.anchor))
            fail("target names an unknown command: " + t.name + "/" + t.anchor);
        const double ratio = net(t.name) / net(t.anchor);
        const bool met = ratio <= t.ratio;
        ok = ok && met;
        std::printf("  %-4s %-8s %6.3f x %-12s (at most %g)\n", met ? "ok" : "MISS", shown(t.name).c_str(),
                    ratio, shown(t.anchor).c_str(), t.ratio);
    }
    if (maxRssFactor > 0 && fileBytes > 0) {
        for (const Command& c : commands) {
            if (c.anchor)
                continue;
            const double factor = double(c.peakKb) * 1024 / double(fileBytes);
            const bool met = factor <= maxRssFactor;
            ok = ok && met;
            std::printf("  %-4s %-8s peak memory %6.2f x file size (at most %g)\n", met ? "ok" : "MISS",
                        c.name.c_str(), factor, maxRssFactor);
        }
    }
    std::printf("\n%s\n", ok ? "all targets met" : "some targets missed");
    return ok ? 0 : 1;
}

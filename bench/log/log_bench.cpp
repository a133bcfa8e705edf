// Log lines per second of the panel's logger (file output, flush after every line, default
// style) against spdlog's basic file sink flushing every line, with an equivalent pattern and
// the same line length; and the cost of a call whose level is disabled. Both run in the same
// process, one after the other, and the summary prints ours/spdlog ratios.
#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Lumo_Log.h"

namespace {

// Temporary directory from setUp that holds log.conf, lumo.log and spdlog.log; main deletes it and
// everything in it at exit.
std::string g_dir;
std::shared_ptr<spdlog::logger> g_spdlog;
// Spaces appended to each logger's line. equalizeLineLength fills at most one of the two, before
// any benchmark runs, so both loggers write lines of the same byte length.
std::string g_oursPad;
std::string g_spdlogPad;

const char kWord[] = "\xe5\x80\x99\xe9\x80\x89";  // two Chinese characters

// A failed stat counts as size 0, so a log file that does not exist yet reads as empty.
off_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// The page field is i & 7, so it cycles through 0..7 and keeps a single digit. For example, i =
// 1000 gives page 0.
void logOurs(int i) {
    LUMO_INFO("MainController::selectCandidate | index:%d word:%s page:%d%s", i, kWord, i & 7,
              g_oursPad.c_str());
}

void logSpdlog(int i) {
    g_spdlog->info("MainController::selectCandidate | index:{} word:{} page:{}{}", i, kWord, i & 7,
                   g_spdlogPad);
}

// Pads the shorter of the two lines so that both loggers write the same number of bytes.
void equalizeLineLength() {
    std::string ours = g_dir + "/lumo.log";
    std::string theirs = g_dir + "/spdlog.log";
    // Measures how much each file grows around one line from each logger. This only works because
    // both loggers flush every line (flush=1 and flush_on), so the bytes are on disk when stat
    // runs.
    off_t a0 = fileSize(ours), b0 = fileSize(theirs);
    logOurs(1000);
    logSpdlog(1000);
    off_t oursLen = fileSize(ours) - a0;
    off_t spdlogLen = fileSize(theirs) - b0;
    // For example, if ours writes 120 bytes and spdlog writes 112, spdlog gets 8 spaces. With
    // equal lengths the else branch assigns an empty pad.
    if (oursLen < spdlogLen) {
        g_oursPad.assign(static_cast<size_t>(spdlogLen - oursLen), ' ');
    } else {
        g_spdlogPad.assign(static_cast<size_t>(oursLen - spdlogLen), ' ');
    }
    printf("line length: %ld bytes (ours %ld, spdlog %ld before padding)\n",
           static_cast<long>(std::max(oursLen, spdlogLen)), static_cast<long>(oursLen),
           static_cast<long>(spdlogLen));
}

void setUp() {
    char templ[] = "/tmp/lumo-bench-log-XXXXXX";
    g_dir = mkdtemp(templ);
    std::string cfgFile = g_dir + "/log.conf";
    FILE* cfg = fopen(cfgFile.c_str(), "w");
    // BM_Disabled_Ours relies on this level leaving LUMO_DEBUG off while LUMO_INFO still writes.
    fprintf(cfg, "[logger]\nfile=%s/lumo.log\nlevel=normal\nflush=1\n", g_dir.c_str());
    fclose(cfg);
    // Exits on failure, because every benchmark assumes the logger is open.
    if (DeraraRad_Singleton::open(cfgFile.c_str(), "logger") != 0) {
        fprintf(stderr, "cannot open the logger in %s\n", g_dir.c_str());
        exit(1);
    }
    g_spdlog = spdlog::basic_logger_mt("bench", g_dir + "/spdlog.log");
    g_spdlog->set_pattern("[%y/%m/%d-%H:%M:%S %e][%l][Px%P][Tx%t] %v");
    // Filters at info, so the debug calls in BM_Disabled_Spdlog are rejected before any
    // formatting.
    g_spdlog->set_level(spdlog::level::info);
    // Flushes at trace and above, which means every line, to match flush=1 on our side.
    g_spdlog->flush_on(spdlog::level::trace);
    equalizeLineLength();
}

void BM_Lines_Ours(benchmark::State& state) {
    // The counter is local to each thread, so with Threads(2) each thread logs its own sequence
    // into the same file.
    int i = 0;
    for (auto _ : state) {
        logOurs(++i);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Lines_Spdlog(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        logSpdlog(++i);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Disabled_Ours(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        LUMO_DEBUG("MainController::selectCandidate | index:%d word:%s", ++i, kWord);
        // Keeps the compiler from treating the disabled call's loop as dead.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Disabled_Spdlog(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        g_spdlog->debug("MainController::selectCandidate | index:{} word:{}", ++i, kWord);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Each benchmark runs with one and with two threads. Real time is used so the rate reflects
// wall-clock time while the threads share one file.
BENCHMARK(BM_Lines_Ours)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BM_Lines_Spdlog)->Threads(1)->Threads(2)->UseRealTime();
BENCHMARK(BM_Disabled_Ours);
BENCHMARK(BM_Disabled_Spdlog);

// Console output as usual, plus the rates kept for the summary.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("items_per_second");
            // Only iteration runs are stored; aggregate rows are skipped. The key is the full
            // benchmark name, including its thread and real-time suffixes.
            if (run.run_type == Run::RT_Iteration && it != run.counters.end()) {
                rates_[run.benchmark_name()] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        printf("\nours/spdlog, rate ratio (above 1: ours is faster)\n");
        for (const auto& [name, rate] : rates_) {
            std::string other = name;
            size_t pos = other.find("_Ours");
            if (pos == std::string::npos) {
                continue;
            }
            // Replacing the five characters "_Ours" with "_Spdlog" keeps the suffix, so each of
            // our runs pairs with the spdlog run of the same thread count. Unpaired names and zero
            // rates are skipped.
            other.replace(pos, 5, "_Spdlog");
            auto it = rates_.find(other);
            if (it != rates_.end() && it->second > 0) {
                printf("  %-40s %8.3f  (%.0f vs %.0f per second)\n", name.c_str(),
                       rate / it->second, rate, it->second);
            }
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    setUp();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    // Flushes and releases spdlog's loggers before the directory holding their file is removed.
    spdlog::shutdown();
    std::string cleanup = "rm -rf '" + g_dir + "'";
    // The exit status is 1 when removing the directory fails.
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}

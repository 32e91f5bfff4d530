// The KPX interpreter side by side with Lua 5.4 and Debian's Python 3 running the same
// algorithms (bench/peers/): (a) an integer loop of 10^6 iterations with arithmetic and an IF,
// (b) a 100 KB string built by concatenation, (c) ReadDocument/WriteDocument over every line of
// a 10,000-line Document, (d) 10^5 iterations that call the built-in routines Copy, Length,
// IntToStr and Pos, (e) a Real loop of 10^6 iterations with arithmetic and an IF. The peers time
// themselves, so their start-up is not counted there. Then whole processes, start-up counted for
// all: `tovi script run` of the loop beside `lua5.4`, and of a filter over a 2,000-line mail beside
// `lua5.4` and `python3` doing the same work, in turns, each output checked against Lua's, and of
// an empty script for the start-up alone. The last line gives every ratio to Lua.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/tovi.h"
#include "cli/script_host_parts.h"
#include "host/script_host.h"
#include "platform/headless_ui.h"
#include "platform/log_sink.h"
#include "platform/manual_event_loop.h"
#include "platform/secret_store.h"
#include "script/poor_pascal.h"
#include "support/child_process.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Debian's interpreter, not whatever `python3` a user's PATH puts first.
const std::string kPython = "/usr/bin/python3";

const std::vector<std::string> kLoop = {"var i, s: Integer;",
                                        "begin",
                                        "  s := 0;",
                                        "  for i := 1 to 1000000 do",
                                        "  begin",
                                        "    s := s + i * 3;",
                                        "    if s mod 7 = 0 then s := s - 1;",
                                        "  end;",
                                        "end."};

const std::vector<std::string> kRealLoop = {"var i: Integer; x, y: Real;",
                                            "begin",
                                            "  x := 0.0; y := 1.5;",
                                            "  for i := 1 to 1000000 do",
                                            "  begin",
                                            "    x := x + y * 0.5 - i / 4000000.0;",
                                            "    if x > 1000.0 then x := x - 999.5;",
                                            "  end;",
                                            "end."};

const std::vector<std::string> kConcat = {
    "var s: String;", "begin", "  while Length(s) < 102400 do s := s + 'abcdefghij';", "end."};

const std::vector<std::string> kCalls = {
    "var i, n: Integer;",
    "begin",
    "  n := 0;",
    "  for i := 1 to 100000 do",
    "    n := n + Length(Copy(IntToStr(i), 2, 3)) + Pos('5', IntToStr(i));",
    "end."};

const std::vector<std::string> kDocument = {"var i: Integer;", "begin",
                                            "  for i := 0 to DocumentCount - 1 do",
                                            "    WriteDocument(ReadDocument(i) + '!', i);", "end."};

void RunKpx(benchmark::State& state, const std::vector<std::string>& source, bool caches) {
  tovi::script::TPoorPascal pp;
  pp.set_caches_enabled(caches);
  pp.Source = source;
  for (auto _ : state) pp.Run();
}

void BM_KpxIntegerLoop(benchmark::State& state) { RunKpx(state, kLoop, true); }
void BM_KpxIntegerLoopNoCache(benchmark::State& state) { RunKpx(state, kLoop, false); }
void BM_KpxRealLoop(benchmark::State& state) { RunKpx(state, kRealLoop, true); }
void BM_KpxConcat(benchmark::State& state) { RunKpx(state, kConcat, true); }
void BM_KpxBuiltInCalls(benchmark::State& state) { RunKpx(state, kCalls, true); }

// The host library on a Tovi object with virtual time, as the relay runs scripts.
void BM_KpxDocumentLines(benchmark::State& state) {
  tovi::MemoryLogSink log;
  tovi::HeadlessUi ui(log);
  tovi::ManualEventLoop loop;
  tovi::SodiumSecretStore secrets(std::filesystem::temp_directory_path() / "tovi-bench.key");
  tovi::Tovi tovi(tovi::ProgramFolder(std::filesystem::temp_directory_path() / "tovi-bench"), loop,
                  ui, secrets);
  tovi::Document document;
  tovi::ScriptContext context;
  tovi::DebugOutput debug;
  tovi::ForcedDeletionRecord forced;
  tovi::script::TPoorPascal pp;
  tovi::ScriptHost host(pp, tovi::cli::ScriptHostPartsOf(tovi, document, context, debug, forced));
  pp.Source = kDocument;
  for (auto _ : state) {
    state.PauseTiming();
    document.lines().assign(10000, "a line of the document");
    state.ResumeTiming();
    pp.Run();
  }
}

// Runs a peer, no shell in between, and reports the time it measured itself.
void RunPeer(benchmark::State& state, const std::vector<std::string>& argv) {
  for (auto _ : state) {
    tovi::testing::ChildProcess peer(argv, "/dev/null", tovi::testing::Piped::kStdout);
    const std::optional<std::string> line = peer.ReadLine(std::chrono::minutes(2));
    const std::optional<int> status = peer.WaitForExit(std::chrono::minutes(2));
    double seconds = -1;
    if (!line || std::sscanf(line->c_str(), "%lf", &seconds) != 1) seconds = -1;
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || seconds < 0) {
      state.SkipWithError(("peer failed: " + argv[0]).c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
}

const std::string kPeers = fs::path(__FILE__).parent_path().append("peers").string();

void BM_LuaIntegerLoop(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "loop"});
}
void BM_LuaRealLoop(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "real"});
}
void BM_PythonRealLoop(benchmark::State& s) {
  RunPeer(s, {kPython, kPeers + "/script_loop.py", "real"});
}
void BM_LuaConcat(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "concat"});
}
void BM_PythonIntegerLoop(benchmark::State& s) {
  RunPeer(s, {kPython, kPeers + "/script_loop.py", "loop"});
}
void BM_PythonConcat(benchmark::State& s) {
  RunPeer(s, {kPython, kPeers + "/script_loop.py", "concat"});
}
void BM_LuaBuiltInCalls(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "calls"});
}
void BM_PythonBuiltInCalls(benchmark::State& s) {
  RunPeer(s, {kPython, kPeers + "/script_loop.py", "calls"});
}
void BM_LuaDocumentLines(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "lines"});
}
void BM_PythonDocumentLines(benchmark::State& s) {
  RunPeer(s, {kPython, kPeers + "/script_loop.py", "lines"});
}

// --- Whole processes ---------------------------------------------------------------------

constexpr int kWholeProcessRounds = 7;

// A mail of 2,000 lines as the filter meets them: paragraphs, quoted lines, blanks left at line
// ends, the replaced word inside others, and a signature whose lines must go.
std::string MakeMail() {
  const std::vector<std::string> words = {"the",  "colour", "of",   "mail",     "relay", "phone",
                                          "text", "line",   "word", "quick",    "brown", "fox",
                                          "over", "lazy",   "dog",  "colourful"};
  std::mt19937 random(19);
  const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const auto sentence = [&](int count) {
    std::string text;
    for (int n = 0; n < count; ++n) text += (n > 0 ? " " : "") + words[below(16)];
    return text;
  };
  std::vector<std::string> lines;
  while (lines.size() < 1994) {
    for (int n = 2 + below(5); n > 0; --n) {
      lines.push_back(below(7) == 0 ? "> " + sentence(8) : sentence(6 + below(7)));
      if (below(3) == 0) lines.back() += "  ";
    }
    lines.emplace_back();
  }
  lines.resize(1994);
  for (const char* line : {"-- ", "A. Sender", "sender@example.com", "+81 3 0000 0000",
                           "colour me gone", "> nor this"}) {
    lines.emplace_back(line);
  }
  std::string mail;
  for (const std::string& line : lines) mail += line + "\n";
  return mail;
}

struct WholeRun {
  double wall = -1;  // seconds
  double processor = -1;
  std::string out;
};

WholeRun TimeProcess(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  const tovi::testing::ProcessResult result = tovi::testing::RunProcess(argv);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (result.exit_code != 0) return {};
  // A KPX print goes to stderr: the loop's value is there.
  return {took.count(), std::chrono::duration<double>(result.processor_time).count(),
          result.out.empty() ? result.err : result.out};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Contest {
  std::string name;
  std::vector<std::vector<std::string>> commands;  // Tovi first, Lua second
};

// Each command's median wall and processor time over rounds taken in turns; an empty result
// when a run failed or printed other than Lua's run.
std::optional<std::vector<WholeRun>> RunContest(const Contest& contest) {
  std::vector<std::vector<double>> walls(contest.commands.size());
  std::vector<std::vector<double>> processors(contest.commands.size());
  std::vector<std::string> outs(contest.commands.size());
  for (int round = 0; round < kWholeProcessRounds; ++round) {
    for (std::size_t c = 0; c < contest.commands.size(); ++c) {
      const WholeRun run = TimeProcess(contest.commands[c]);
      if (run.wall < 0) return std::nullopt;
      walls[c].push_back(run.wall);
      processors[c].push_back(run.processor);
      outs[c] = run.out;
    }
  }
  std::vector<WholeRun> medians;
  for (std::size_t c = 0; c < contest.commands.size(); ++c) {
    // Lines end in CR LF from Tovi and the filter peers, in LF from the loop peer.
    std::string out = outs[c];
    std::erase(out, '\r');
    std::string lua = outs[1];
    std::erase(lua, '\r');
    if (out != lua) return std::nullopt;
    medians.push_back({Median(walls[c]), Median(processors[c]), {}});
    std::printf("whole process, %s, median of %d: %s %.1f ms wall, %.1f ms processor\n",
                contest.name.c_str(), kWholeProcessRounds,
                fs::path(contest.commands[c][0]).filename().c_str(), medians.back().wall * 1e3,
                medians.back().processor * 1e3);
  }
  return medians;
}

// What the in-process runs took: the interpreter's processor time, the peers' own clocks.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median stands for the benchmark.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const bool manual = !run.run_name.time_type.empty();
      times_[run.run_name.function_name] =
          manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
    }
  }
  // Tovi's time over Lua's for one pair; negative when one of them did not run.
  double Ratio(const std::string& kpx, const std::string& lua) const {
    const auto a = times_.find(kpx);
    const auto b = times_.find(lua);
    if (a == times_.end() || b == times_.end() || b->second <= 0) return -1;
    return a->second / b->second;
  }

 private:
  std::map<std::string, double> times_;
};

int CompareWholeProcess(const CollectingReporter& in_process) {
  tovi::testing::TempDir dir;
  const std::string mail = (dir / "mail.txt").string();
  tovi::testing::WriteFile(mail, MakeMail());
  const std::string home = (dir / "home").string();
  const auto tovi_run = [&](const std::string& script, std::vector<std::string> more) {
    std::vector<std::string> argv = {TOVI_EXECUTABLE,       "--home",  home, "script", "run",
                                     kPeers + "/" + script, "--no-web"};
    argv.insert(argv.end(), more.begin(), more.end());
    return argv;
  };
  const Contest loop{
      "10^6 loop",
      {tovi_run("script_loop.kpx", {}), {"lua5.4", kPeers + "/script_loop.lua", "loop", "value"}}};
  const Contest filter{"2,000-line mail filter",
                       {tovi_run("mail_filter.kpx", {"--document", mail}),
                        {"lua5.4", kPeers + "/mail_filter.lua", mail},
                        {kPython, kPeers + "/mail_filter.py", mail}}};
  const Contest start{"empty script",
                      {tovi_run("script_empty.kpx", {}), {"lua5.4", kPeers + "/script_empty.lua"}}};
  if (!RunContest(start)) return 1;
  const std::optional<std::vector<WholeRun>> loop_runs = RunContest(loop);
  const std::optional<std::vector<WholeRun>> filter_runs = RunContest(filter);
  if (!loop_runs || !filter_runs) {
    std::printf("a whole-process run failed or printed other than Lua's\n");
    return 1;
  }
  const auto over_lua = [](const std::vector<WholeRun>& runs) {
    return runs[0].wall / runs[1].wall;
  };
  std::printf(
      "KPX time / Lua 5.4 time: in process loop %.2f, Document lines %.2f, built-in calls %.2f, "
      "Real loop %.2f; whole process (wall) loop %.2f, 2,000-line mail filter %.2f\n",
      in_process.Ratio("BM_KpxIntegerLoop", "BM_LuaIntegerLoop"),
      in_process.Ratio("BM_KpxDocumentLines", "BM_LuaDocumentLines"),
      in_process.Ratio("BM_KpxBuiltInCalls", "BM_LuaBuiltInCalls"),
      in_process.Ratio("BM_KpxRealLoop", "BM_LuaRealLoop"), over_lua(*loop_runs),
      over_lua(*filter_runs));
  return 0;
}

}  // namespace

BENCHMARK(BM_KpxIntegerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxIntegerLoopNoCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaIntegerLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonIntegerLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxRealLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaRealLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonRealLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxConcat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaConcat)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonConcat)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxBuiltInCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaBuiltInCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonBuiltInCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxDocumentLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaDocumentLines)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonDocumentLines)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  return CompareWholeProcess(reporter);
}

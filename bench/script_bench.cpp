// The KPX interpreter side by side with Lua 5.4 and Python 3 running the same algorithms
// (bench/peers/): (a) an integer loop of 10^6 iterations with arithmetic and an IF, (b) a
// 100 KB string built by concatenation, (c) ReadDocument/WriteDocument over every line of a
// 10,000-line Document, (d) 10^5 iterations that call the built-in routines Copy, Length,
// IntToStr and Pos. The peers time themselves, so their start-up is not counted.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <optional>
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

namespace {

const std::vector<std::string> kLoop = {"var i, s: Integer;",
                                        "begin",
                                        "  s := 0;",
                                        "  for i := 1 to 1000000 do",
                                        "  begin",
                                        "    s := s + i * 3;",
                                        "    if s mod 7 = 0 then s := s - 1;",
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

const std::string kPeers = std::filesystem::path(__FILE__).parent_path().append("peers").string();

void BM_LuaIntegerLoop(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "loop"});
}
void BM_LuaConcat(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "concat"});
}
void BM_PythonIntegerLoop(benchmark::State& s) {
  RunPeer(s, {"python3", kPeers + "/script_loop.py", "loop"});
}
void BM_PythonConcat(benchmark::State& s) {
  RunPeer(s, {"python3", kPeers + "/script_loop.py", "concat"});
}
void BM_LuaBuiltInCalls(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "calls"});
}
void BM_PythonBuiltInCalls(benchmark::State& s) {
  RunPeer(s, {"python3", kPeers + "/script_loop.py", "calls"});
}
void BM_LuaDocumentLines(benchmark::State& s) {
  RunPeer(s, {"lua5.4", kPeers + "/script_loop.lua", "lines"});
}
void BM_PythonDocumentLines(benchmark::State& s) {
  RunPeer(s, {"python3", kPeers + "/script_loop.py", "lines"});
}

}  // namespace

BENCHMARK(BM_KpxIntegerLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxIntegerLoopNoCache)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaIntegerLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonIntegerLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxConcat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaConcat)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonConcat)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxBuiltInCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaBuiltInCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonBuiltInCalls)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KpxDocumentLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaDocumentLines)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PythonDocumentLines)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

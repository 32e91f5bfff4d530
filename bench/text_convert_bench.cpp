// DetectCode + ConvertCode on a 20 MB Japanese corpus, side by side with glibc iconv doing the
// same conversion on the same bytes and with the nkf command (which includes starting it, so
// every figure is wall-clock time). Then the whole process: `tovi text convert --to sjis` on the
// EUC-JP file against the iconv command, taken in turns; the last line is Tovi's throughput as a
// multiple of iconv's. Tovi's outputs and iconv's command output are checked against the
// corpus, and the corpus folder is removed at the end.

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/iconv_reference.h"
#include "text/jconvert.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCorpusBytes = 20 << 20;
constexpr int kWholeProcessRounds = 7;

std::string Iconv(const char* from, const char* to, const std::string& in) {
  auto out = tovi::testing::IconvReference(from, to, in, 2);
  if (!out) throw std::runtime_error("iconv");
  return *out;
}

// Mail-like Shift_JIS text: lines of kanji and kana from every row of JIS X 0208, with ASCII
// words between them (no half-width kana, which ISO-2022-JP cannot carry).
std::string MakeSjisCorpus() {
  std::string sjis_chars;
  auto add = [&sjis_chars](int row, int cell) {
    try {
      sjis_chars += Iconv("EUC-JP", "SHIFT_JIS",
                          {static_cast<char>(row | 0x80), static_cast<char>(cell | 0x80)});
    } catch (const std::runtime_error&) {
      // an unassigned cell
    }
  };
  for (int row = 0x30; row <= 0x4F; ++row) {  // the first-level kanji
    for (int cell = 0x21; cell <= 0x7E; cell += 3) add(row, cell);
  }
  for (int cell = 0x21; cell <= 0x73; ++cell) add(0x24, cell);  // hiragana
  std::string text;
  text.reserve(kCorpusBytes + 256);
  std::size_t at = 0;
  while (text.size() < kCorpusBytes) {
    text += "Subject: item 42 (see http://example.jp/) ";
    for (int k = 0; k < 30; ++k) {
      text += sjis_chars.substr(at, 2);
      at = (at + 2) % sjis_chars.size();
    }
    text += "\r\n";
  }
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The three encodings of one text, also as files in a folder of this run's own.
struct Corpus {
  std::string sjis = MakeSjisCorpus();
  std::string euc = Iconv("SHIFT_JIS", "EUC-JP", sjis);
  std::string jis = Iconv("SHIFT_JIS", "ISO-2022-JP", sjis);
  fs::path dir;

  Corpus() {
    std::string pattern = (fs::temp_directory_path() / "tovi_text_bench.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no corpus folder");
    dir = pattern;
    Write("sjis", sjis);
    Write("euc", euc);
    Write("jis", jis);
  }
  ~Corpus() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void Write(const char* name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  const std::string& Text(const std::string& code) const {
    return code == "jis" ? jis : code == "euc" ? euc : sjis;
  }
};

Corpus* the_corpus = nullptr;

const Corpus& TheCorpus() { return *the_corpus; }

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void CheckOutput(benchmark::State& state, const std::string& out, const std::string& expected) {
  if (out != expected) state.SkipWithError("the output differs from iconv's conversion");
}

void Tovi(benchmark::State& state, const std::string& from, int target) {
  const std::string& in = TheCorpus().Text(from);
  std::string out;
  for (auto _ : state) {
    out = tovi::ConvertCode(in, target);  // includes DetectCode
    benchmark::DoNotOptimize(out.data());
  }
  CheckOutput(state, out, TheCorpus().Text(target == tovi::kcEuc ? "euc" : "sjis"));
  SetBytes(state, in.size());
}

void GlibcIconv(benchmark::State& state, const std::string& from, const char* from_name,
                const char* to_name) {
  const std::string& in = TheCorpus().Text(from);
  for (auto _ : state) {
    std::string out = Iconv(from_name, to_name, in);
    benchmark::DoNotOptimize(out.data());
  }
  SetBytes(state, in.size());
}

// nkf reads the file itself and its output is discarded; no shell in between.
void Nkf(benchmark::State& state, const std::string& from, std::vector<std::string> argv) {
  const Corpus& corpus = TheCorpus();
  argv.insert(argv.begin(), "nkf");
  argv.push_back((corpus.dir / from).string());
  for (auto _ : state) {
    tovi::testing::ChildProcess nkf(argv);
    const std::optional<int> status = nkf.WaitForExit(tovi::testing::kChildStartLimit);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
      state.SkipWithError("nkf failed");
    }
  }
  SetBytes(state, corpus.Text(from).size());
}

// Seconds one run of `command` takes, its output going to `out`; negative when it fails.
double TimeCommand(const std::string& command, const fs::path& out) {
  const std::string line = command + " > " + out.string();
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(line.c_str());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return status == 0 ? took.count() : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The whole-process pair, in turns so that a change in the machine's load hits both.
int CompareWholeProcess(const Corpus& corpus) {
  const fs::path input = corpus.dir / "euc";
  const std::string tovi =
      std::string(TOVI_EXECUTABLE) + " text convert --to sjis " + input.string();
  const std::string iconv = "iconv -f EUC-JP -t SHIFT_JIS " + input.string();
  std::vector<double> tovi_times, iconv_times;
  for (int round = 0; round < kWholeProcessRounds; ++round) {
    tovi_times.push_back(TimeCommand(tovi, corpus.dir / "tovi.out"));
    iconv_times.push_back(TimeCommand(iconv, corpus.dir / "iconv.out"));
  }
  if (*std::min_element(tovi_times.begin(), tovi_times.end()) < 0 ||
      *std::min_element(iconv_times.begin(), iconv_times.end()) < 0) {
    std::printf("a whole-process run failed\n");
    return 1;
  }
  if (ReadFile(corpus.dir / "tovi.out") != corpus.sjis ||
      ReadFile(corpus.dir / "iconv.out") != corpus.sjis) {
    std::printf("a whole-process output differs from the Shift_JIS corpus\n");
    return 1;
  }
  const double megabytes = static_cast<double>(corpus.euc.size()) / (1 << 20);
  const double tovi_median = Median(tovi_times);
  const double iconv_median = Median(iconv_times);
  std::printf(
      "whole process, %.1f MB EUC-JP to Shift_JIS, median of %d: tovi %.1f ms "
      "(%.0f MB/s), iconv %.1f ms (%.0f MB/s)\n",
      megabytes, kWholeProcessRounds, tovi_median * 1e3, megabytes / tovi_median,
      iconv_median * 1e3, megabytes / iconv_median);
  std::printf("tovi text convert throughput / iconv's: %.2f\n", iconv_median / tovi_median);
  return 0;
}

}  // namespace

BENCHMARK_CAPTURE(Tovi, JisToSjis, std::string("jis"), tovi::kcSjis)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(GlibcIconv, JisToSjis, std::string("jis"), "ISO-2022-JP", "SHIFT_JIS")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Nkf, JisToSjis, std::string("jis"), std::vector<std::string>{"-J", "-s", "-x"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_CAPTURE(Tovi, EucToSjis, std::string("euc"), tovi::kcSjis)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(GlibcIconv, EucToSjis, std::string("euc"), "EUC-JP", "SHIFT_JIS")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Nkf, EucToSjis, std::string("euc"), std::vector<std::string>{"-E", "-s", "-x"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_CAPTURE(Tovi, SjisToEuc, std::string("sjis"), tovi::kcEuc)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(GlibcIconv, SjisToEuc, std::string("sjis"), "SHIFT_JIS", "EUC-JP")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(Nkf, SjisToEuc, std::string("sjis"), std::vector<std::string>{"-S", "-e", "-x"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Corpus corpus;
  the_corpus = &corpus;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  return CompareWholeProcess(corpus);
}

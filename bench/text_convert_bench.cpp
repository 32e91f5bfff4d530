// DetectCode + ConvertCode on a 12 MB Japanese corpus, side by side with glibc iconv doing the
// same conversion on the same bytes and with the nkf command (which includes starting it and
// piping the bytes through it, so every figure is wall-clock time).

#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/iconv_reference.h"
#include "text/jconvert.h"

namespace {

constexpr std::size_t kCorpusBytes = 12 << 20;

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

struct Corpus {
  std::string sjis = MakeSjisCorpus();
  std::string euc = Iconv("SHIFT_JIS", "EUC-JP", sjis);
  std::string jis = Iconv("SHIFT_JIS", "ISO-2022-JP", sjis);
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "tovi_text_bench";

  Corpus() {
    std::filesystem::create_directories(dir);
    Write("sjis", sjis);
    Write("euc", euc);
    Write("jis", jis);
  }
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  const std::string& Text(const std::string& code) const {
    return code == "jis" ? jis : code == "euc" ? euc : sjis;
  }
};

const Corpus& TheCorpus() {
  static const Corpus corpus;
  return corpus;
}

void SetBytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void Tovi(benchmark::State& state, const std::string& from, int target) {
  const std::string& in = TheCorpus().Text(from);
  for (auto _ : state) {
    std::string out = tovi::ConvertCode(in, target);  // includes DetectCode
    benchmark::DoNotOptimize(out.data());
  }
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

BENCHMARK_MAIN();

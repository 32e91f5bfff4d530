// HTML to phone text on real pages (the HTML documentation Debian packages install) and on
// single-body pages made of their text, beside `w3m -dump` and `html2text` on the very same
// files. The peers are whole programs, so Tovi is measured beside them as one too
// (`tovi web convert`): every peer figure counts a process start on both sides. The in-process
// figures show the conversion itself, and whether twice the page takes about twice the time.
// The last line is w3m's whole-process time as a multiple of Tovi's, on a 40 KB and a 5 MB page:
// the median of the ratios of runs taken in pairs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/page_fetcher.h"
#include "quiet_run.h"
#include "support/temp_dir.h"
#include "web/html_to_text.h"
#include "web/page_code.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWholeProcessRounds = 9;
constexpr int kSmallPageRounds = 31;
// html2text, for one, gives up on some pages: its time would then not be a conversion's.
constexpr const char* kRunFailed = "a run ended with an error";

struct Page {
  fs::path path;
  std::string bytes;
};

// The pages, the made pages' files and Tovi's home: removed when the program ends.
tovi::testing::TempDir* the_dir = nullptr;

const std::vector<Page>& DocPages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator("/usr/share/doc", error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file() && it->path().extension() == ".html") {
        found.push_back({it->path(), tovi::testing::ReadFile(it->path())});
      }
    }
    std::sort(found.begin(), found.end(),
              [](const Page& a, const Page& b) { return a.path < b.path; });
    return found;
  }();
  return pages;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// What lies between a page's <body ...> and its last </body>; empty without a body.
std::string BodyOf(const std::string& html) {
  const std::string lower = Lowered(html);
  const std::size_t open = lower.find("<body");
  const std::size_t start = open == std::string::npos ? open : lower.find('>', open);
  if (start == std::string::npos) return "";
  const std::size_t end = lower.rfind("</body");
  if (end == std::string::npos || end <= start) return html.substr(start + 1);
  return html.substr(start + 1, end - start - 1);
}

// A page of about `kilobytes` KB: the documentation pages' bodies in one body of its own, so
// that every converter sees one document, in a file the peers can read.
const Page& MadePage(int kilobytes) {
  static std::vector<std::pair<int, Page>> made;
  for (const auto& [size, page] : made) {
    if (size == kilobytes) return page;
  }
  std::vector<std::string> bodies;
  for (const Page& page : DocPages()) bodies.push_back(BodyOf(page.bytes));
  std::string html = "<html><head><title>made</title></head><body>\n";
  const std::size_t target = static_cast<std::size_t>(kilobytes) << 10;
  while (html.size() < target) {
    for (const std::string& body : bodies) {
      html.append(body.substr(0, target - html.size()));
      if (html.size() >= target) break;
    }
  }
  html += "</body></html>\n";
  Page page{the_dir->path() / ("made_" + std::to_string(kilobytes) + "kb.html"), html};
  tovi::testing::WriteFile(page.path, html);
  made.emplace_back(kilobytes, page);
  return made.back().second;
}

std::size_t Convert(const std::string& raw) {
  tovi::web::PageText page;
  const std::string source = tovi::PageSourceAtEdge("", raw);
  tovi::web::HtmlToText(tovi::web::PageToShiftJis(source, tovi::DeclaredCharset("", raw)),
                        {"http://localhost/doc/", "\x81\x98"}, page);
  return page.text.size() + page.links.size();
}

bool ToviProcess(const fs::path& file) {
  return tovi::bench::RunQuietly({TOVI_EXECUTABLE, "--home", (the_dir->path() / "home").string(),
                                  "web", "convert", file.string(), "--url",
                                  "http://localhost/doc/"});
}
bool W3m(const fs::path& file) {
  return tovi::bench::RunQuietly({"w3m", "-dump", "-T", "text/html", file.string()});
}
bool Html2text(const fs::path& file) {
  return tovi::bench::RunQuietly({"html2text", file.string()});
}

void SetBytes(benchmark::State& state, std::size_t bytes_per_iteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_per_iteration));
}

std::size_t DocBytes() {
  std::size_t bytes = 0;
  for (const Page& page : DocPages()) bytes += page.bytes.size();
  return bytes;
}

void BM_DocPages_Tovi_InProcess(benchmark::State& state) {
  for (auto _ : state) {
    for (const Page& page : DocPages()) benchmark::DoNotOptimize(Convert(page.bytes));
  }
  state.counters["pages"] = static_cast<double>(DocPages().size());
  SetBytes(state, DocBytes());
}

void DocPagesByProgram(benchmark::State& state, bool (*program)(const fs::path&)) {
  for (auto _ : state) {
    for (const Page& page : DocPages()) {
      if (!program(page.path)) state.SkipWithError(kRunFailed);
    }
  }
  SetBytes(state, DocBytes());
}

void BM_MadePage_Tovi_InProcess(benchmark::State& state) {
  const Page& page = MadePage(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Convert(page.bytes));
  SetBytes(state, page.bytes.size());
}

void MadePageByProgram(benchmark::State& state, bool (*program)(const fs::path&)) {
  const Page& page = MadePage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!program(page.path)) state.SkipWithError(kRunFailed);
  }
  SetBytes(state, page.bytes.size());
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double SecondsOf(bool (*program)(const fs::path&), const fs::path& file) {
  const auto start = std::chrono::steady_clock::now();
  const bool ran = program(file);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return ran ? took.count() : -1;
}

// w3m's whole-process time over Tovi's on one made page: the two run in pairs, one right after
// the other, so that a change in the machine's load hits both, and the ratio is the median of the
// pairs' ratios; nullopt when a run fails. A small page takes a few milliseconds, which one
// scheduler delay doubles, so it is given more pairs.
std::optional<double> WholeProcessRatio(int kilobytes, int rounds) {
  const Page& page = MadePage(kilobytes);
  std::vector<double> tovi_times, w3m_times, ratios;
  for (int round = 0; round < rounds; ++round) {
    tovi_times.push_back(SecondsOf(ToviProcess, page.path));
    w3m_times.push_back(SecondsOf(W3m, page.path));
    if (tovi_times.back() < 0 || w3m_times.back() < 0) return std::nullopt;
    ratios.push_back(w3m_times.back() / tovi_times.back());
  }
  std::printf(
      "whole process, %d KB page, median of %d: tovi web convert %.1f ms, w3m -dump %.1f ms\n",
      kilobytes, rounds, Median(tovi_times) * 1e3, Median(w3m_times) * 1e3);
  return Median(ratios);
}

int CompareWholeProcess() {
  const std::optional<double> small = WholeProcessRatio(40, kSmallPageRounds);
  const std::optional<double> large = WholeProcessRatio(5 << 10, kWholeProcessRounds);
  if (!small || !large) {
    std::printf("a whole-process run failed\n");
    return 1;
  }
  std::printf(
      "w3m -dump time / tovi web convert time, whole process, median of the pairs: 40 KB %.2f, 5 "
      "MB %.2f\n",
      *small, *large);
  return 0;
}

using Benchmark = benchmark::internal::Benchmark;

void InMilliseconds(Benchmark* bench) { bench->Unit(benchmark::kMillisecond)->UseRealTime(); }

// A whole program is slow enough on these pages for two runs to tell.
void ProgramRuns(Benchmark* bench) { InMilliseconds(bench->Iterations(2)); }

void OnMadePages(Benchmark* bench) { bench->Arg(40)->Arg(5 << 10)->Arg(10 << 10); }

BENCHMARK(BM_DocPages_Tovi_InProcess)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(DocPagesByProgram, Tovi, ToviProcess)->Apply(ProgramRuns);
BENCHMARK_CAPTURE(DocPagesByProgram, W3m, W3m)->Apply(ProgramRuns);
BENCHMARK_CAPTURE(DocPagesByProgram, Html2text, Html2text)->Apply(ProgramRuns);
BENCHMARK(BM_MadePage_Tovi_InProcess)->Apply(OnMadePages)->Apply(InMilliseconds);
BENCHMARK_CAPTURE(MadePageByProgram, Tovi, ToviProcess)->Apply(OnMadePages)->Apply(ProgramRuns);
BENCHMARK_CAPTURE(MadePageByProgram, W3m, W3m)->Apply(OnMadePages)->Apply(ProgramRuns);
BENCHMARK_CAPTURE(MadePageByProgram, Html2text, Html2text)->Apply(OnMadePages)->Apply(ProgramRuns);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tovi::testing::TempDir dir;
  the_dir = &dir;
  fs::create_directories(dir / "home");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  return CompareWholeProcess();
}

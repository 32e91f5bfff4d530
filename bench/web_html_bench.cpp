// HtmlToText on real pages (the HTML documentation Debian packages install) and on large
// pages, side by side with `w3m -dump` and `html2text` on the very same files. The peers are
// whole programs, so their figures include starting a process; the large pages show the
// conversion itself, and whether twice the page takes about twice the time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/page_fetcher.h"
#include "support/child_process.h"
#include "web/html_to_text.h"
#include "web/page_code.h"

namespace {

namespace fs = std::filesystem;

struct Page {
  fs::path path;
  std::string bytes;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

const std::vector<Page>& DocPages() {
  static const std::vector<Page> pages = [] {
    std::vector<Page> found;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator("/usr/share/doc", error);
         it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file() && it->path().extension() == ".html") {
        found.push_back({it->path(), ReadAll(it->path())});
      }
    }
    std::sort(found.begin(), found.end(),
              [](const Page& a, const Page& b) { return a.path < b.path; });
    return found;
  }();
  return pages;
}

// A page of about `megabytes` MB made of the documentation pages' text, one body, in a file
// the peers can read.
const Page& LargePage(int megabytes) {
  static std::vector<std::pair<int, Page>> made;
  for (const auto& [size, page] : made) {
    if (size == megabytes) return page;
  }
  std::string html = "<html><head><title>large</title></head><body>\n";
  const std::size_t target = static_cast<std::size_t>(megabytes) << 20;
  while (html.size() < target) {
    for (const Page& page : DocPages()) {
      html.append(page.bytes.substr(0, target - html.size()));
      if (html.size() >= target) break;
    }
  }
  html += "</body></html>\n";
  Page page{fs::temp_directory_path() / ("tovi_web_bench_" + std::to_string(megabytes) + "mb_" +
                                         std::to_string(getpid()) + ".html"),
            html};
  std::ofstream(page.path, std::ios::binary) << html;
  made.emplace_back(megabytes, page);
  return made.back().second;
}

std::size_t Convert(const std::string& raw) {
  tovi::web::PageText page;
  const std::string source = tovi::PageSourceAtEdge("", raw);
  tovi::web::HtmlToText(tovi::web::PageToShiftJis(source, tovi::DeclaredCharset("", raw)),
                        {"http://localhost/doc/", "\x81\x98"}, page);
  return page.text.size() + page.links.size();
}

// Runs a peer on one file, its output discarded.
void RunPeer(const std::vector<std::string>& argv) {
  tovi::testing::ChildProcess peer(argv);
  peer.WaitForExit(tovi::testing::kChildStartLimit);
}

void W3m(const fs::path& file) { RunPeer({"w3m", "-dump", "-T", "text/html", file.string()}); }
void Html2text(const fs::path& file) { RunPeer({"html2text", file.string()}); }

void SetBytes(benchmark::State& state, std::size_t bytes_per_iteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_per_iteration));
}

std::size_t DocBytes() {
  std::size_t bytes = 0;
  for (const Page& page : DocPages()) bytes += page.bytes.size();
  return bytes;
}

void BM_DocPages_Tovi(benchmark::State& state) {
  for (auto _ : state) {
    for (const Page& page : DocPages()) benchmark::DoNotOptimize(Convert(page.bytes));
  }
  state.counters["pages"] = static_cast<double>(DocPages().size());
  SetBytes(state, DocBytes());
}

void BM_DocPages_W3m(benchmark::State& state) {
  for (auto _ : state) {
    for (const Page& page : DocPages()) W3m(page.path);
  }
  SetBytes(state, DocBytes());
}

void BM_DocPages_Html2text(benchmark::State& state) {
  for (auto _ : state) {
    for (const Page& page : DocPages()) Html2text(page.path);
  }
  SetBytes(state, DocBytes());
}

void BM_LargePage_Tovi(benchmark::State& state) {
  const Page& page = LargePage(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Convert(page.bytes));
  SetBytes(state, page.bytes.size());
}

void BM_LargePage_W3m(benchmark::State& state) {
  const Page& page = LargePage(static_cast<int>(state.range(0)));
  for (auto _ : state) W3m(page.path);
  SetBytes(state, page.bytes.size());
}

void BM_LargePage_Html2text(benchmark::State& state) {
  const Page& page = LargePage(static_cast<int>(state.range(0)));
  for (auto _ : state) Html2text(page.path);
  SetBytes(state, page.bytes.size());
}

BENCHMARK(BM_DocPages_Tovi)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DocPages_W3m)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_DocPages_Html2text)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_LargePage_Tovi)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePage_W3m)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(BM_LargePage_Html2text)
    ->Arg(5)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int megabytes : {5, 10}) fs::remove(LargePage(megabytes).path);
  return 0;
}

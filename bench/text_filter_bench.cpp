// BuiltInFilter with every step on, on a 50 KB mail and on a text 100 times that size: the
// second must take no more than about 100 times as long (no step may be quadratic).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "text/builtin_filter.h"
#include "text/code_page.h"
#include "text/sjis_literal.h"

namespace {

constexpr std::size_t kMailBytes = 50 * 1024;

// A mail with something for every step: quotes, tabs, runs, listed strings, box drawing,
// special characters, URLs, spaces, punctuation, full-width letters and line breaks.
std::string MakeText(std::size_t bytes) {
  const std::string block = tovi::Utf8ToSjis(
      "> 前回のメールの引用です。\r\n"
      "お世話になっております。\t本日の会議、ＡＢＣ社の件です。\r\n"
      "==========\r\n"
      "┌───┐ 資料は http://example.jp/docs/a?b=1 をご覧ください。 ■■ ☆☆\r\n"
      "∀ユーザー向けの　ＮＥＷＳＬＥＴＴＥＲ　第１２３号（２００２年）\r\n"
      "よろしくお願いいたします。 -- 山田\r\n");
  std::string text;
  while (text.size() < bytes) text += block;
  text.resize(bytes);
  return text;
}

tovi::BuiltInFilterOptions EveryStep() {
  tovi::BuiltInFilterOptions options;
  options.delete_quoted_lines = true;
  options.delete_tabs = true;
  options.delete_repeats = true;
  options.merge_repeats = true;
  for (const char* entry : {"--", "##", "((", "))", "**", "//", "^^", "||", "~~", "++", "==",
                            "■■", "※※", "■□", "□□", "◆◆", "◇◆", "◇◇", "……", "☆☆", "★★"}) {
    options.repeated_strings.push_back(tovi::Sjis(entry));
  }
  options.delete_box_drawing = true;
  options.delete_special = true;
  options.delete_urls = true;
  options.delete_spaces = true;
  options.delete_full_stops = true;
  options.convert_punctuation = true;
  options.half_width = true;
  options.keep_short_full_width = true;
  options.convert_line_breaks = true;
  options.line_break_choice = tovi::Sjis("■に置換え");
  return options;
}

void BuiltInFilter(benchmark::State& state) {
  const std::string text = MakeText(kMailBytes * static_cast<std::size_t>(state.range(0)));
  const tovi::BuiltInFilterOptions options = EveryStep();
  for (auto _ : state) {
    std::string out = tovi::BuiltInFilter(text, options);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// Processor time of the calling thread: the machine is shared, and the filter runs on one thread.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The median processor time of one filter run over `text`.
double MedianSeconds(const std::string& text, const tovi::BuiltInFilterOptions& options,
                     int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const double start = ThreadSeconds();
    std::string out = tovi::BuiltInFilter(text, options);
    benchmark::DoNotOptimize(out.data());
    times.push_back(ThreadSeconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

BENCHMARK(BuiltInFilter)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const tovi::BuiltInFilterOptions options = EveryStep();
  const std::string mail = MakeText(kMailBytes);
  const std::string large = MakeText(kMailBytes * 100);
  const double mail_seconds = MedianSeconds(mail, options, 201);
  const double large_seconds = MedianSeconds(large, options, 11);
  std::printf("5 MB time / 100 x 50 KB time (1 is linear): %.2f\n",
              large_seconds / (100 * mail_seconds));
  std::printf("built-in filter, every step on, 5 MB, processor time: %.0f MB/s (target 200)\n",
              static_cast<double>(large.size()) / (1 << 20) / large_seconds);
  return 0;
}

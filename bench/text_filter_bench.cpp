// BuiltInFilter with every step on, on a 50 KB mail and on a text 100 times that size: the
// second must take no more than about 100 times as long (no step may be quadratic).

#include <benchmark/benchmark.h>

#include <string>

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
                            "■■", "■■", "■□", "□□", "◆◆", "◇◆", "◇◇", "……", "☆☆", "★★"}) {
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

}  // namespace

BENCHMARK(BuiltInFilter)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// `tovi web convert FILE --url URL [--links] [--fields]` and `tovi web fetch URL`: the web
// reader's conversion of a saved page, and a page loaded as the relay loads it.

#include "assembly/platform_parts.h"
#include "cli/commands.h"
#include "cli/headless_runtime.h"
#include "web/html_to_text.h"
#include "web/page_code.h"
#include "web/web_reader.h"

namespace tovi::cli {
namespace {

constexpr const char* kUsage =
    "usage: tovi web convert FILE --url URL [--links] [--fields] | tovi web fetch URL";

void PrintText(const CommandLine& command_line, const std::string& text) {
  command_line.Print(text);
  // Adds a line break when the text lacks one, so that the link and field rows start on a line of
  // their own. An empty text gets none.
  if (!text.empty() && text.back() != '\n') command_line.PrintLine("");
}

int Convert(CommandLine& command_line, HeadlessRuntime& runtime) {
  const auto& words = command_line.words();
  const std::optional<std::string> url = command_line.option("url");
  // --url is required because a saved file does not tell where it came from, and the addresses of
  // its links are worked out from the page's own.
  if (words.size() != 3 || !url) throw UsageError(kUsage);
  // The page's own bytes, as a browser hands them over: no conversion from the terminal's code.
  const std::string raw = command_line.ReadTextFile(words[2], true);
  runtime.tovi().OpenSettingsForTool(false);
  const std::string source = PageSourceAtEdge("", raw);
  const std::string web_url = command_line.Internal(*url);
  const std::string mark = runtime.tovi().settings().GetText("リンクを表す文字");
  web::PageText page;
  web::HtmlToText(web::PageToShiftJis(source, DeclaredCharset("", raw)), {web_url, mark}, page);
  PrintText(command_line, page.text);
  if (command_line.flag("links")) {
    // Counts from 1 up to and including the size, the numbering that Link takes: three links give
    // the rows 1, 2 and 3.
    for (std::size_t n = 1; n <= page.links.size(); ++n) {
      command_line.PrintLine(std::to_string(n) + "\t" + page.Link(n));
    }
  }
  if (command_line.flag("fields")) {
    for (std::size_t n = 1; n <= page.form.fields.size(); ++n) {
      // FieldLetter counts from 1 but the vector from 0, hence `n - 1`.
      const web::FormField& field = page.form.fields[n - 1];
      command_line.PrintLine(web::FieldLetter(n) + "\t" + field.type + "\t" + field.name + "\t" +
                             field.value);
    }
  }
  return 0;
}

int Fetch(CommandLine& command_line, HeadlessRuntime& runtime) {
  const auto& words = command_line.words();
  if (words.size() != 3) throw UsageError(kUsage);
  Tovi& tovi = runtime.tovi();
  tovi.OpenSettingsForTool(false);
  web::WebReader reader(tovi.settings(), tovi.monitor(), tovi.loop(), tovi.state(), tovi.current(),
                        tovi.folder(), RealPlatformParts().page_fetcher);
  // After a failed load the current page title is used as the error message, so it has to be read
  // before anything else changes it.
  if (!reader.FetchPage(command_line.Internal(words[2]))) {
    throw WorkError(tovi.current().web_title);
  }
  PrintText(command_line, reader.source_text());
  // Checked after the page is printed, so the body of an error page still reaches stdout: a 404
  // prints its text and then fails with "the server answered HTTP 404", while a 200 returns 0.
  if (reader.last_status() >= 400) {
    throw WorkError("the server answered HTTP " + std::to_string(reader.last_status()));
  }
  return 0;
}

constexpr OptionInfo kWebOptions[] = {
    {.name = "url", .value_name = "URL", .help = "convert: the page's own address, for its links"},
    {.name = "links", .help = "convert: then one line per link: number, tab, absolute address"},
    {.name = "fields", .help = "convert: then the form fields: letter, type, name, value"},
};

}  // namespace

OptionTable WebOptions() { return kWebOptions; }

int RunWebCommand(CommandLine& command_line) {
  command_line.Parse(WebOptions());
  const auto& words = command_line.words();
  // Tested before the runtime is created, and before words[1] is read below.
  if (words.size() < 2) throw UsageError(kUsage);
  HeadlessRuntime runtime(command_line);
  runtime.Create();
  if (words[1] == "convert") return Convert(command_line, runtime);
  if (words[1] == "fetch") return Fetch(command_line, runtime);
  throw UsageError(kUsage);
}

}  // namespace tovi::cli

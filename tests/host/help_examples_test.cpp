// Every example of the help files is run on the host library, and what the help says it
// prints, leaves in the Document or ends with must be what it does:
//   <div class="example" data-workshop data-without-web data-menu="..." data-mail-address="..."
//        data-person-name="..." data-subject="..." data-url="..." data-title="...">
//   <pre class="document">the Document before the run</pre>
//   <pre class="kpx">the script</pre>
//   <pre class="output">the debug output (print, ip, traces)</pre>
//   <pre class="result">the Document after the run</pre>
//   <pre class="error">the message that ends the run (empty: an empty message)</pre>
//   <pre class="monitor">the monitor's last lines</pre>
//   </div>
// Without an output block the run must print nothing; without a result block the Document is
// not checked; without an error block the run must end normally.

#include <gtest/gtest.h>

#include "help_book.h"
#include "host_case.h"

namespace tovi {
namespace {

using testing::HelpExample;

std::vector<std::string> Lines(const std::string& text) {
  return text.empty() ? std::vector<std::string>{} : SplitLines(text);
}

testing::HostCase CaseOf(const HelpExample& example) {
  testing::HostCase c;
  std::string ignored;
  c.workshop = testing::Attribute(example.tag, "data-workshop", ignored);
  c.without_web = testing::Attribute(example.tag, "data-without-web", ignored);
  const std::pair<const char*, std::string*> kInputs[] = {{"data-menu", &c.menu},
                                                          {"data-mail-address", &c.sender_address},
                                                          {"data-person-name", &c.sender_name},
                                                          {"data-subject", &c.subject},
                                                          {"data-url", &c.url},
                                                          {"data-title", &c.title}};
  for (auto [name, field] : kInputs) testing::Attribute(example.tag, name, *field);
  const auto& blocks = example.blocks;
  if (blocks.contains("document")) c.document = Lines(blocks.at("document"));
  if (blocks.contains("output")) c.debug = Lines(blocks.at("output"));
  if (blocks.contains("result")) {
    c.final_document = Lines(blocks.at("result"));
    c.check_document = true;
  }
  if (blocks.contains("monitor")) c.monitor = Lines(blocks.at("monitor"));
  if (blocks.contains("error")) c.error = blocks.at("error");
  return c;
}

std::vector<HelpExample> AllExamples() {
  std::vector<HelpExample> all;
  for (HelpBook book : HelpBooks()) {
    for (HelpExample& example : testing::ExamplesOf(std::string(HelpFileName(book))))
      all.push_back(std::move(example));
  }
  return all;
}

class HelpExampleRun : public ::testing::TestWithParam<HelpExample> {};

TEST_P(HelpExampleRun, DoesWhatTheHelpShows) {
  const HelpExample& example = GetParam();
  ASSERT_TRUE(example.blocks.contains("kpx")) << "an example without its script";
  for (const std::string& cls : example.classes) {
    EXPECT_TRUE(cls == "document" || cls == "kpx" || cls == "output" || cls == "result" ||
                cls == "error" || cls == "monitor")
        << "a block the test does not know: " << cls;
  }
  SCOPED_TRACE(example.blocks.at("kpx"));
  testing::CheckRuns(Lines(example.blocks.at("kpx")), CaseOf(example));
}

INSTANTIATE_TEST_SUITE_P(Help, HelpExampleRun, ::testing::ValuesIn(AllExamples()),
                         [](const auto& info) { return info.param.name; });

// A script shown outside an example would not be run, and could drift.
TEST(HelpExamples, EveryScriptOfTheHelpIsInAnExample) {
  for (HelpBook book : HelpBooks()) {
    const std::string file(HelpFileName(book));
    const std::string html = testing::HelpText(file);
    std::size_t scripts = 0;
    for (std::size_t at = html.find("<pre class=\"kpx\""); at != std::string::npos;
         at = html.find("<pre class=\"kpx\"", at + 1))
      ++scripts;
    std::size_t in_examples = 0;
    for (const HelpExample& example : testing::ExamplesOf(file)) {
      in_examples += static_cast<std::size_t>(
          std::count(example.classes.begin(), example.classes.end(), "kpx"));
      EXPECT_EQ(std::count(example.classes.begin(), example.classes.end(), "kpx"), 1)
          << example.name;
    }
    EXPECT_EQ(in_examples, scripts) << file;
  }
}

}  // namespace
}  // namespace tovi

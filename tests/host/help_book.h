#pragma once
// The help files read as the tests need them: their examples (each a <div class="example">
// holding <pre> blocks of known classes) and their sections (a heading with an id, up to the
// next heading of that level or above). Only the plain HTML the help files are written in.

#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "settings/help_files.h"
#include "support/temp_dir.h"

namespace tovi::testing {

inline std::string HelpText(const std::string& file) {
  return ReadFile(std::filesystem::path(TOVI_HELP_DIR) / file);
}

// &lt; &gt; &quot; &#39; and &amp;, the only references the help files use.
inline std::string DecodeEntities(const std::string& html) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  std::string text;
  for (std::size_t i = 0; i < html.size();) {
    bool replaced = false;
    for (auto [entity, plain] : kEntities) {
      if (html.compare(i, std::char_traits<char>::length(entity), entity) == 0) {
        text += plain;
        i += std::char_traits<char>::length(entity);
        replaced = true;
        break;
      }
    }
    if (!replaced) text += html[i++];
  }
  return text;
}

// The value of attribute `name` in a start tag; nullopt-like "absent" when missing.
inline bool Attribute(const std::string& tag, const std::string& name, std::string& value) {
  const std::string mark = " " + name;
  std::size_t at = tag.find(mark);
  while (at != std::string::npos) {
    const std::size_t end = at + mark.size();
    if (end < tag.size() && (tag[end] == '=' || tag[end] == ' ' || tag[end] == '>')) break;
    at = tag.find(mark, end);
  }
  if (at == std::string::npos) return false;
  value.clear();
  const std::size_t eq = at + mark.size();
  if (tag[eq] == '=' && tag[eq + 1] == '"') {
    value = DecodeEntities(tag.substr(eq + 2, tag.find('"', eq + 2) - eq - 2));
  }
  return true;
}

struct HelpExample {
  std::string name;                           // file stem and number: "kpx_3"
  std::string tag;                            // the <div ...> start tag
  std::map<std::string, std::string> blocks;  // <pre> class -> its decoded text
  std::vector<std::string> classes;           // the <pre> classes in order, repeats included
};

inline void PrintTo(const HelpExample& example, std::ostream* os) { *os << example.name; }

inline std::vector<HelpExample> ExamplesOf(const std::string& file) {
  const std::string html = HelpText(file);
  const std::string stem = std::filesystem::path(file).stem().string();
  std::vector<HelpExample> examples;
  const std::string open = "<div class=\"example\"";
  for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
    HelpExample example;
    // Named by the section it stands in, so that a failure says where to look.
    const std::size_t id_at = html.rfind(" id=\"", at);
    const std::size_t id_start = id_at + 5;
    std::string section = id_at == std::string::npos
                              ? "top"
                              : html.substr(id_start, html.find('"', id_start) - id_start);
    for (char& c : section) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    example.name = stem + "_" + std::to_string(examples.size() + 1) + "_" + section;
    const std::size_t tag_end = html.find('>', at);
    example.tag = html.substr(at, tag_end + 1 - at);
    const std::size_t end = html.find("</div>", tag_end);
    const std::string body = html.substr(tag_end + 1, end - tag_end - 1);
    const std::string pre = "<pre class=\"";
    for (std::size_t p = body.find(pre); p != std::string::npos; p = body.find(pre, p + 1)) {
      const std::size_t class_end = body.find('"', p + pre.size());
      const std::string cls = body.substr(p + pre.size(), class_end - p - pre.size());
      const std::size_t text_start = body.find('>', class_end) + 1;
      const std::size_t text_end = body.find("</pre>", text_start);
      example.blocks[cls] = DecodeEntities(body.substr(text_start, text_end - text_start));
      example.classes.push_back(cls);
    }
    examples.push_back(example);
  }
  return examples;
}

// The HTML of the section whose heading carries id="`id`": from the heading to the next
// heading of the same level or above; empty when there is no such heading.
inline std::string SectionOf(const std::string& html, const std::string& id) {
  const std::size_t id_at = html.find(" id=\"" + id + "\"");
  if (id_at == std::string::npos) return {};
  const std::size_t start = html.rfind('<', id_at);
  if (html.compare(start, 2, "<h") != 0) return {};
  const char level = html[start + 2];
  std::size_t end = start + 1;
  while ((end = html.find("<h", end + 1)) != std::string::npos) {
    const char next = html[end + 2];
    if (next >= '1' && next <= level) break;
  }
  return html.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace tovi::testing

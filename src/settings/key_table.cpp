/*
 * Finds settings by key name through a hash index of the rows, built at the first lookup.
 */
#include "settings/key_table.h"

#include <string>
#include <unordered_map>

#include "settings/key_table_rows.h"

namespace tovi {

std::span<const KeyItem> KeyTable() { return key_table_rows::kTable; }

const KeyItem* FindKey(std::string_view key_name) {
  // Never freed, so lookups stay valid during program exit.
  static const auto* index = [] {
    auto* map = new std::unordered_map<std::string_view, const KeyItem*>;
    for (const auto& item : KeyTable()) map->emplace(item.key_name, &item);
    return map;
  }();
  auto it = index->find(key_name);
  return it == index->end() ? nullptr : it->second;
}

}  // namespace tovi

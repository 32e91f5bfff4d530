#pragma once
// Whole-file reading and writing. Writes go to a temporary file that is renamed over the target,
// so a crash or a full disk never leaves a half-written settings or list file behind.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tovi {

// nullopt when the file does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// False when the file could not be written; the old content is then untouched.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view content);

// Appends `content` to the file, creating it when missing, in one write: a file that is mostly
// appended to need not be rewritten for each change. False when it could not be written.
bool AppendToFile(const std::filesystem::path& path, std::string_view content);

// WriteWholeFile, skipped when the file already holds exactly `content`: saving everything at
// exit then costs a read for each file that did not change instead of a write to the disk.
bool UpdateWholeFile(const std::filesystem::path& path, std::string_view content);

}  // namespace tovi

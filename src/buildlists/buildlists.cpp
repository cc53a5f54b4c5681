/*
 * Turns build-list text into operations and fetches that text for a file of the fixed table.
 * Fetching resolves the name against the table, searches the folder for a matching entry, and
 * otherwise falls back to the built-in default, which it also tries to store. The reader returns
 * text without parsing it, so an unknown word surfaces only when the caller parses.
 */
#include "buildlists/buildlists.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "base/files.h"
#include "base/log.h"

namespace starmantle::buildlists {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The op of a lower-cased word, nullopt for an unknown word. "stop" is
// handled by the caller.
std::optional<blOp> lookUp(std::string_view w) {
  // The position in the table is the mode's number, so kModeWords must keep the order of blMode:
  // "merge" at index 2 is kMerge.
  for (std::size_t i = 0; i < kModeWords.size(); ++i) {
    if (w == kModeWords[i]) return blOp{.mode = static_cast<int>(i), .isMode = true};
  }
  for (std::string_view c : kCommandWords) {
    if (w == c) return blOp{.cmd = std::string(c)};
  }
  for (const productWord& p : kProductWords) {
    if (w == p.word) return blOp{.product = p.code};
  }
  // Entry 0 is the empty placeholder and is skipped. The index itself becomes the product code, so
  // "colony_base" gives 11; the codes in kProductWords are negative and cannot collide with it.
  for (std::size_t b = 1; b < kBuildingWords.size(); ++b) {
    if (w == kBuildingWords[b]) return blOp{.product = static_cast<std::int16_t>(b)};
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> fileIndex(std::string_view name) {
  for (std::size_t i = 0; i < kFileNames.size(); ++i) {
    if (equalFold(kFileNames[i], name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

Result<std::vector<blOp>> parseBuildList(std::string_view text) {
  std::vector<blOp> ops;
  std::size_t lineStart = 0;
  // With <=, empty text or text ending in a newline gets one last empty line, which adds nothing.
  // After the last line lineStart is size + 1, which ends the loop.
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    // Without a "#", find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && space(line[i])) ++i;
      std::size_t start = i;
      while (i < line.size() && !space(line[i])) ++i;
      if (start == i) break;
      std::string word(line.substr(start, i - start));
      std::transform(word.begin(), word.end(), word.begin(), lower);
      // Nothing after "stop" is looked at, so an unknown word there is no error.
      if (word == "stop") return ops;
      std::optional<blOp> op = lookUp(word);
      if (!op) {
        if (word.size() > kMaxErrorWord) word.resize(kMaxErrorWord);
        return fail(Error(word));
      }
      ops.push_back(std::move(*op));
    }
    lineStart = lineEnd + 1;
  }
  return ops;
}

Result<std::string> readBuildList(const fs::path& gameDir, std::string_view name) {
  const std::optional<int> index = fileIndex(name);
  if (!index) return failf("build list {}: not a build-list file", name);
  // From here on the table's spelling is used: a list asked for as "build5.cfg" is created as
  // "BUILD5.CFG".
  const std::optional<std::string_view> known = kFileNames[static_cast<std::size_t>(*index)];
  const fs::path folder = gameDir / std::string(kFolder);

  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path());
  }
  // The order of a directory listing is unspecified, so sorting makes the choice between names
  // differing only in case repeatable. After a listing error the entries gathered so far are
  // ignored.
  if (!ec) {
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const fs::path& p : entries) {
      if (!equalFold(p.filename().string(), name)) continue;
      auto data = base::readFile(p, kMaxFileSize);
      // A matching entry that cannot be read ends the call; going on to the default could replace
      // the player's own file.
      if (!data) return fail(data.error());
      return std::string(data->begin(), data->end());
    }
  }

  std::optional<std::string_view> text = defaultBuildList(*known);
  if (!text) return failf("build list {}: no built-in default", *known);
  ec.clear();
  const bool made = fs::create_directories(folder, ec);
  if (ec) return std::string(*text);
  // Only a folder made by this call gets its permissions set; one that already existed keeps its
  // own.
  if (made) {
    // The permission the folder gets whatever the process's umask.
    ::chmod(folder.c_str(), 0755);
  }
  auto written = base::writeFileAtomic(
      folder / std::string(*known),
      base::ByteSpan(reinterpret_cast<const std::uint8_t*>(text->data()), text->size()), 0644);
  if (!written) logf("build list: {}", written.error().text());
  return std::string(*text);
}

}  // namespace starmantle::buildlists

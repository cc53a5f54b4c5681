/*
 * Loads a saved game of fixed size and finds its parts by block name. Open reads the bytes and
 * Parse checks their size and version before a File takes them. Block then cuts out a named part
 * using an index built from kBlocks, and U32, Settings and GameType read through Block.
 */
#include "save/file.h"

#include <algorithm>
#include <cstring>

namespace starmantle::save {

// The order is the layout: a block starts where the sizes before it add up to, so moving or
// resizing an entry shifts all later ones. "version" takes 4 bytes and "save_game_description" 37,
// which puts "stardate" at offset 41.
const std::array<BlockSpec, 53> kBlocks = {{
    {"version", 4, 1},
    {"save_game_description", 37, 1},
    {"stardate", 4, 1},
    {"game_type", 1, 1},
    {"settings", 553, 1},
    {"random_seed", 4, 1},
    {"NUM_COLONIES", 2, 1},
    {"colony", 361, 250},
    {"planet_count", 2, 1},
    {"planet", 17, 360},
    {"NUM_STARS", 2, 1},
    {"star", 113, 72},
    {"leaders", 59, 67},
    {"NUM_PLAYERS", 2, 1},
    {"player", 3753, 8},
    {"NUM_SHIPS", 2, 1},
    {"ship", 129, 500},
    {"moveable_box", 28, 5},
    {"moveable_box_order", 2, 5},
    {"PLAYER_NUM", 2, 1},
    {"max_map_scale", 2, 1},
    {"max_zoom_count", 2, 1},
    {"star_bg_index", 1, 1},
    {"MAP_MAX_X", 2, 1},
    {"MAP_MAX_Y", 2, 1},
    {"fleet_icon_button_count", 2, 1},
    {"nebula", 20, 1},
    {"NUM_NEBULAS", 1, 1},
    {"vosk_savegame", 12, 1},
    {"n_reports", 2, 1},
    {"reports", 950, 1},
    {"done_player_reports", 1, 1},
    {"something_interesting_happened", 8, 1},
    {"done_colonize_check", 9, 1},
    {"event_data", 9, 36},
    {"msgs", 18, 100},
    {"first_msg", 1, 8},
    {"max_msgs", 1, 8},
    {"n_msgs", 1, 8},
    {"displayed_msgs", 1, 1},
    {"displayed_gnn", 1, 1},
    {"COUNCIL_FLAG", 2, 1},
    {"next_council_meeting_turn", 2, 1},
    {"veydran_resource_level", 2, 1},
    {"chance_for_veydran_invasion", 2, 1},
    {"disallow_saves_code", 2, 1},
    {"last_event_year", 4, 1},
    {"event_delay_count", 2, 1},
    {"veydrans", 66, 1},
    {"cur_map_scale", 2, 1},
    {"cur_map_x", 2, 1},
    {"cur_map_y", 2, 1},
    {"padding", 1000, 1},
}};

namespace {

struct BlockIndex {
  std::unordered_map<std::string_view, std::pair<const BlockSpec*, BlockRange>> byName;
  BlockIndex() {
    std::size_t off = 0;
    for (const auto& b : kBlocks) {
      // Names must be unique: emplace would keep the first of two equal ones and the second could
      // not be found.
      byName.emplace(b.name, std::pair{&b, BlockRange{off, b.size()}});
      off += b.size();
    }
    // Catches a table edit that changes the total size; two mistakes that cancel out, or swapped
    // entries, would still pass.
    if (off != kSaveSize) throw Fatal("save: block table does not add up");
  }
};

const BlockIndex& blockIndex() {
  // Built on the first lookup, once even with several threads. If the constructor throws, the next
  // call tries again.
  static const BlockIndex index;
  return index;
}

}  // namespace

// range may be null, and it is left untouched when the name is unknown.
const BlockSpec* findBlock(std::string_view name, BlockRange* range) {
  const auto& m = blockIndex().byName;
  const auto it = m.find(name);
  if (it == m.end()) return nullptr;
  if (range) *range = it->second.second;
  return it->second.first;
}

// Stops at the first zero byte, or takes the whole span if there is none.
std::string CString(ByteSpan b) {
  const auto end = std::find(b.begin(), b.end(), std::uint8_t{0});
  return std::string(b.begin(), end);
}

// Copies byte 2 and the 11 bytes 211 to 221, as the end index 222 is exclusive; the other bytes
// stay as they were.
void Settings::ApplyUniverse(const Settings& from) {
  Data[2] = from.Data[2];
  std::copy(from.Data.begin() + 211, from.Data.begin() + 222, Data.begin() + 211);
}

Result<File> File::Parse(ByteSpan bytes) {
  // The size comes first so that the version can be read from bytes known to be there.
  if (bytes.size() != kSaveSize) return failf("save is {} bytes, want {}", bytes.size(), kSaveSize);
  const std::uint32_t version = base::loadU32(bytes.data());
  if (version != kSaveVersion) return failf("save format {:#x}, want {:#x}", version, kSaveVersion);
  File f;
  f.data_.assign(bytes.begin(), bytes.end());
  return f;
}

Result<File> File::Open(const base::fs::path& path) {
  auto bytes = base::readFile(path, std::size_t{1} << 24);
  if (!bytes) return fail(bytes.error());
  auto f = Parse(*bytes);
  // Parse knows nothing of the path, so its errors get it here.
  if (!f) return failWrap(path.string(), f.error());
  return f;
}

ByteSpan File::Block(std::string_view name) const {
  BlockRange r;
  // A File that did not come from Parse may hold no bytes; the size test gives an empty span then,
  // as for an unknown name. The span points into data_ and must not outlive it.
  if (!findBlock(name, &r) || data_.size() != kSaveSize) return {};
  return ByteSpan(data_).subspan(r.offset, r.size);
}

std::uint32_t File::U32(std::string_view name) const {
  const ByteSpan b = Block(name);
  // 0 can mean a stored zero, an unknown name or a block under 4 bytes, so a two-byte block such
  // as "NUM_COLONIES" gives 0 whatever it holds.
  return b.size() >= 4 ? base::loadU32(b.data()) : 0;
}

save::Settings File::Settings() const {
  save::Settings s;
  const ByteSpan b = Block("settings");
  std::copy_n(b.begin(), std::min(b.size(), s.Data.size()), s.Data.begin());
  return s;
}

int File::GameType() const {
  const ByteSpan b = Block("game_type");
  return b.empty() ? 0 : b[0];
}

}  // namespace starmantle::save

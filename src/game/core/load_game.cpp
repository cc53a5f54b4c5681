// Reading a saved game into a State.

#include <algorithm>

#include "engine/paragraphs.h"
#include "game/core/saved_game.h"

namespace starmantle::game {

std::string saveFileName(int slot) { return fmt::format("SAVE{}.GAM", slot + 1); }

std::string_view leaderTitleArchive(int language) {
  switch (language) {
    case 1:
      return "HERODATG.LBX";
    case 2:
      return "HERODATF.LBX";
    case 3:
      return "HERODATS.LBX";
    case 4:
      return "HERODATI.LBX";
    default:
      return "HERODATA.LBX";
  }
}

Result<void> applyLeaderTitles(State& s, const lbx::Table& table, std::string_view archive) {
  constexpr int kRecord = 59;
  constexpr std::size_t kTitleAt = 15;
  if (table.Size != kRecord) return failf("{}: record size {}", archive, table.Size);
  if (table.Count < kMaxLeaders || table.Data.size() < std::size_t{kMaxLeaders} * kRecord) {
    return failf("{}: {} leaders, want {}", archive, table.Count, kMaxLeaders);
  }
  // Check every title before writing any, so a bad table changes nothing.
  std::array<std::size_t, kMaxLeaders> lengths{};
  for (int i = 0; i < kMaxLeaders; ++i) {
    const ByteSpan rec =
        table.Data.subspan(std::size_t{static_cast<std::size_t>(i)} * kRecord, kRecord);
    const auto zero = std::find(rec.begin() + kTitleAt, rec.end(), std::uint8_t{0});
    if (zero == rec.end()) return failf("leader {} title has no terminator", i);
    lengths[static_cast<std::size_t>(i)] = static_cast<std::size_t>(zero - rec.begin()) + 1;
  }
  for (int i = 0; i < kMaxLeaders; ++i) {
    const ByteSpan rec =
        table.Data.subspan(std::size_t{static_cast<std::size_t>(i)} * kRecord, kRecord);
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    Bytes image = save::encodePacked(l);
    const std::size_t end = lengths[static_cast<std::size_t>(i)];
    std::copy(rec.begin() + kTitleAt, rec.begin() + static_cast<std::ptrdiff_t>(end),
              image.begin() + kTitleAt);
    if (auto r = save::decodePacked(image, l); !r) return r;
  }
  return {};
}

Result<std::unique_ptr<State>> stateFromSave(const save::File& file, int slot) {
  auto s = std::make_unique<State>();
  if (auto r = s->readBlocks(file, slot); !r) return fail(r.error());
  s->Random.Set(file.RandomSeed());
  for (Player& p : s->Players) {
    if (p.LegacyResearch != 0) {
      p.ResearchPoints = p.LegacyResearch;
      p.LegacyResearch = 0;
    }
  }
  for (int i = 0; i < s->NumPlayers; ++i) {
    for (int j = 0; j < s->NumPlayers; ++j) {
      s->Players[static_cast<std::size_t>(i)].DelayedOrder[static_cast<std::size_t>(j)] = -1;
    }
  }
  return s;
}

void voskDefault(engine::Paragraphs& para, State& s, const save::Settings& settings) {
  para.InitializeFormatted();
  if (settings.Difficulty() <= 1) {
    if (Player* p = s.playerAt(s.PlayerNum)) {
      p->InfoButtons = static_cast<std::uint8_t>((p->InfoButtons & ~0x70u) | 0x40u);
    }
  }
}

}  // namespace starmantle::game

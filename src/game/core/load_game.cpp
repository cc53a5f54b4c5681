// Reading a saved game into a State.

#include <algorithm>

#include "engine/engine.h"
#include "engine/paragraphs.h"
#include "game/core/game.h"
#include "game/core/saved_game.h"
#include "game/core/state_check.h"
#include "game/design/services.h"
#include "game/galaxy/services.h"

namespace starmantle::game {

// Slots count from 0 in the code and from 1 in file names, so slot 0 is SAVE1.GAM and slot 9 is
// SAVE10.GAM.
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

// Works in two passes over the same records: the first finds where each title ends, the second
// patches the titles into the leaders of s.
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
    // The search starts at byte 15, so a zero earlier in the record does not count. The stored
    // length runs from the start of the record to just past the terminator: a five-letter title
    // has its zero at 20 and stores 21.
    const auto zero = std::find(rec.begin() + kTitleAt, rec.end(), std::uint8_t{0});
    if (zero == rec.end()) return failf("leader {} title has no terminator", i);
    lengths[static_cast<std::size_t>(i)] = static_cast<std::size_t>(zero - rec.begin()) + 1;
  }
  for (int i = 0; i < kMaxLeaders; ++i) {
    const ByteSpan rec =
        table.Data.subspan(std::size_t{static_cast<std::size_t>(i)} * kRecord, kRecord);
    Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    // The title goes in by way of the leader's packed image: encode, overwrite from byte 15 up to
    // and including the terminator, decode. The other packed bytes keep the values the leader
    // already had.
    Bytes image = save::encodePacked(l);
    const std::size_t end = lengths[static_cast<std::size_t>(i)];
    std::copy(rec.begin() + kTitleAt, rec.begin() + static_cast<std::ptrdiff_t>(end),
              image.begin() + kTitleAt);
    if (auto r = save::decodePacked(image, l); !r) return r;
  }
  return {};
}

// Fills a State of its own and leaves the running game alone, so a caller can drop the result when
// a check fails.
Result<std::unique_ptr<State>> stateFromSave(const save::File& file, int slot) {
  auto s = std::make_unique<State>();
  if (auto r = s->readBlocks(file, slot); !r) return fail(r.error());
  s->Random.Set(file.RandomSeed());
  // A nonzero LegacyResearch replaces ResearchPoints and is then cleared. Zero leaves
  // ResearchPoints as it was read.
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

void voskDefault(engine::Paragraphs* para, State& s, const save::Settings& settings) {
  if (para) para->InitializeFormatted();
  // At difficulty 0 or 1, bits 4 to 6 of InfoButtons are replaced by bit 6 alone and the rest
  // stay: 0x35 becomes 0x45.
  if (settings.Difficulty() <= 1) {
    if (Player* p = s.playerAt(s.PlayerNum)) {
      p->InfoButtons = static_cast<std::uint8_t>((p->InfoButtons & ~0x70u) | 0x40u);
    }
  }
}

void setDefaults(Game& g) {
  State& s = *g.state;
  s.CurMapX = 0;
  s.CurMapY = 0;
  g.currentScreen = kScreenReports;
  s.CouncilWinner = -1;
  dorvinDefaults(g);
  voskDefault(g.e ? &g.e->para : nullptr, s, g.settings);
}

// The archive follows the language in g.settings, so a game loaded under another language gets the
// titles of the current one.
Result<void> loadLeaderTitles(Game& g, State& s) {
  const std::string name(leaderTitleArchive(g.settings.Language()));
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(0);
  if (!table) return failWrap(name, table.error());
  return applyLeaderTitles(s, *table, name);
}

namespace {

// The rest of a load once the save's blocks have passed their checks.
Result<void> install(Game& g, std::unique_ptr<State> fresh, const save::File& file) {
  // Everything that can fail works on the fresh State first.
  if (auto r = loadLeaderTitles(g, *fresh); !r) return r;
  if (fresh->NumNebulas != 0) {
    if (auto r = loadNebulaPictures(g, *fresh); !r) return r;
  }
  const save::Settings saved = file.Settings();

  // The steps that can return an error are behind us. The reference is taken from g.state after
  // the move, because fresh is empty by then.
  g.state = std::move(fresh);
  State& s = *g.state;
  g.gameType = s.GameType;
  g.disallowSavesCode = s.DisallowSavesCode != 0;
  setDefaults(g);
  // stateFromSave already set this seed. Setting it again makes play go on from the saved seed
  // even if a step in between drew a number.
  s.Random.Set(file.RandomSeed());
  s.updateStarOwners();
  // The icons are placed with the settings held before this load.
  buildShipIcons(g);
  setShipIconXYs(g);
  if (0 < s.MoveableBoxes[2].Content) reloadFleetBoxData(g);
  g.settings.ApplyUniverse(saved);
  s.updateStarOwners();
  return {};
}

}  // namespace

Result<void> loadSaveFile(Game& g, const save::File& file, int slot) {
  auto fresh = stateFromSave(file, slot);
  if (!fresh) return fail(fresh.error());
  return install(g, std::move(*fresh), file);
}

// There are three outcomes: true for a loaded game, false with the reason in why when the slot or
// its file is refused, and an error when install fails.
Result<bool> loadGame(Game& g, int slot, std::string* why) {
  if (g.e) engine::ZelUpdate(*g.e);
  const auto refuse = [&](std::string text) {
    Logf(g, "Load_Game_: {}", text);
    if (why) *why = std::move(text);
    return false;
  };
  if (slot < 0 || slot >= kSaveSlots) return refuse(fmt::format("no save slot {}", slot + 1));
  auto path = findFile(g, saveFileName(slot));
  Result<save::File> file = path ? save::File::Open(*path) : fail(path.error());
  // Each step hands on the first error, so the block below reports a missing file, one that does
  // not open and a failed check alike.
  Result<std::unique_ptr<State>> checked = file ? stateFromSave(*file, slot) : fail(file.error());
  if (checked) {
    if (auto r = checkMessages(g, **checked); !r) checked = fail(r.error());
  }
  if (!checked) {
    const std::string where = path ? path->string() : saveFileName(slot);
    std::string text = checked.error().text();
    // Open names the path itself; the checks of the blocks do not.
    if (text.starts_with(where + ": ")) text.erase(0, where.size() + 2);
    // The log names the path, the player the file.
    Logf(g, "Load_Game_: {}: {}", where, text);
    // The player's text drops the prefix: for slot 2, "save: bad size" becomes "SAVE3.GAM: bad
    // size".
    if (text.starts_with("save: ")) text.erase(0, 6);
    if (why) *why = saveFileName(slot) + ": " + text;
    return false;
  }
  if (auto r = install(g, std::move(*checked), *file); !r) return fail(r.error());
  fixSpareDesigns(g);
  return true;
}

}  // namespace starmantle::game

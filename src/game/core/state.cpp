/*
 * Turns the world record into a save image and back, and works out which empire holds each star.
 * Reading decodes the blocks, then tests the counts, PlayerNum and the record indexes, the last of
 * these looping up to counts already tested. Writing walks the same block list, so both directions
 * share one order. Ownership runs in three steps: a bit mask of the empires that count, a tally of
 * a star's colonies under that mask, and the choice of one owner from the tally.
 */
#include "game/core/state.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "base/log.h"
#include "game/core/saved_game.h"
#include "game/core/state_check.h"
#include "save/pack_into.h"

namespace starmantle::game {
namespace {

int slotIndex(int slot) {
  // Callers pass 0..9; a negative slot is a fault of the caller.
  if (slot < 0) throw Fatal(fmt::format("save slot {}", slot));
  // Slots past the table share the last description: 12 becomes 9.
  return std::min(slot, kSaveSlots - 1);
}

// The upper bound is inclusive because a count may equal its table's size: 250 colonies fill the
// table and pass, 251 fail.
Result<void> checkCount(std::string_view block, int value, int max) {
  if (value < 0 || value > max) {
    return failf("save: {} is {}, outside 0..{}", block, value, max);
  }
  return {};
}

}  // namespace

Result<void> State::readBlocks(const save::File& file, int slot) {
  if (auto r = decodeStateBlocks(*this, file, slot); !r) return r;
  // Must come before checkIndices, which indexes the tables directly in loops that run up to these
  // counts.
  if (auto r = checkCounts(); !r) return r;
  // The player of this machine; a received state does not carry it.
  if (PlayerNum < 0 || PlayerNum >= kMaxPlayers) {
    return failf("save: PLAYER_NUM is {}, outside 0..{}", PlayerNum, kMaxPlayers - 1);
  }
  // The table has eight player slots, but only those below NumPlayers are in play, so 7 passes the
  // range test above and still fails here in a game of two.
  if (PlayerNum >= NumPlayers) {
    return failf("save: PLAYER_NUM is {} of {} players", PlayerNum, NumPlayers);
  }
  return checkIndices(*this);
}

Result<void> decodeStateBlocks(State& s, const save::File& file, int slot) {
  const ByteSpan desc = file.Block("save_game_description");
  auto& d = s.Descriptions[static_cast<std::size_t>(slotIndex(slot))];
  // Cleared first so that a block shorter than the field leaves zeros behind it, not the tail of
  // an earlier description.
  d.fill(0);
  std::copy_n(desc.begin(), std::min(desc.size(), d.size()), d.begin());

  if (auto r = file.DecodeBlock("stardate", s.Stardate); !r) return r;
  if (auto r = file.DecodeBlock("game_type", s.GameType); !r) return r;
  Result<void> err;
  // The walk over the block list cannot be left early, so the first failure is kept in err and the
  // remaining calls do nothing.
  State::stateBlocks(s, [&](std::string_view name, auto& field) {
    if (err) err = file.DecodeBlock(name, field);
  });
  return err;
}

// Tests the six counts in file order and stops at the first bad one; readBlocks tests PlayerNum
// itself.
Result<void> State::checkCounts() const {
  if (auto r = checkCount("NUM_COLONIES", NumColonies, kMaxColonies); !r) return r;
  if (auto r = checkCount("planet_count", PlanetCount, kMaxPlanets); !r) return r;
  if (auto r = checkCount("NUM_STARS", NumStars, kMaxStars); !r) return r;
  if (auto r = checkCount("NUM_PLAYERS", NumPlayers, kMaxPlayers); !r) return r;
  if (auto r = checkCount("NUM_SHIPS", NumShips, kMaxShips); !r) return r;
  return checkCount("NUM_NEBULAS", NumNebulas, kMaxNebulas);
}

template <class T>
const T& State::outsideRead(int i, std::size_t n, std::string_view what) {
  // One shared record per type, living as long as the program, so the returned reference stays
  // valid after the call.
  static const T zero{};
  outsideWrite(i, n, what);
  return zero;
}

void State::outsideWrite(int i, std::size_t n, std::string_view what) {
  base::logOnce(fmt::format("state: {} {} is outside the table of {}", what, i, n));
}

// The template's body is visible only in this file, so a further record type read through
// checkedRead needs its own line here or the program will not link.
template const Colony& State::outsideRead<Colony>(int, std::size_t, std::string_view);
template const Planet& State::outsideRead<Planet>(int, std::size_t, std::string_view);
template const Star& State::outsideRead<Star>(int, std::size_t, std::string_view);
template const Leader& State::outsideRead<Leader>(int, std::size_t, std::string_view);
template const Player& State::outsideRead<Player>(int, std::size_t, std::string_view);
template const Ship& State::outsideRead<Ship>(int, std::size_t, std::string_view);

// Bit o stands for empire o. Unrestricted gives 0xFF; restricted, with PlayerNum 2 in contact with
// empire 0 alone, gives bits 0 and 2, which is 5. Contact marks for slots at or past NumPlayers
// are ignored.
unsigned State::countedOwners(bool restricted) const {
  const Player& me = player(PlayerNum);
  unsigned counted = 0;
  for (int o = 0; o < kMaxPlayers; ++o) {
    if (!restricted || o == PlayerNum ||
        (o < NumPlayers && me.Contact[static_cast<std::size_t>(o)] != 0))
      counted |= 1u << o;
  }
  return counted;
}

State::Owners State::colonyOwners(int starIndex, bool restricted) const {
  return colonyOwnersCounted(starIndex, countedOwners(restricted));
}

State::Owners State::colonyOwnersCounted(int starIndex, unsigned counted) const {
  Owners out;
  const Star& s = star(starIndex);
  for (const std::int16_t p : s.Planets) {
    if (p < 0) continue;
    // Skipped instead of read through planet(), whose zeroed record would name colony 0 and so
    // credit that colony's owner here.
    if (p >= kMaxPlanets) {
      base::logOnce(fmt::format("state: star {} lists planet {}", starIndex, p));
      continue;
    }
    const int c = Planets[static_cast<std::size_t>(p)].Colony;
    if (c < 0) continue;
    if (c >= kMaxColonies) {
      base::logOnce(fmt::format("state: planet {} lists colony {}", p, c));
      continue;
    }
    const int owner = Colonies[static_cast<std::size_t>(c)].Owner;
    if (owner < 0) continue;
    if (owner >= kMaxPlayers) {
      // The classic count would land outside its eight cells.
      base::logOnce(fmt::format("state: colony {} has owner {}", c, owner));
      continue;
    }
    if (((counted >> owner) & 1) == 0) continue;
    // The old count is compared, so distinct grows only at an owner's first colony: owners 2, 2
    // and 5 give counts of 2 and 1 and distinct 2.
    if (out.counts[static_cast<std::size_t>(owner)]++ == 0) ++out.distinct;
  }
  return out;
}

int State::ownerOf(const Owners& o) const {
  if (o.distinct == 0) return -1;
  // One colony of PlayerNum outweighs larger holdings of others, so this comes before the search
  // for the most.
  if (PlayerNum >= 0 && PlayerNum < kMaxPlayers &&
      o.counts[static_cast<std::size_t>(PlayerNum)] > 0) {
    return PlayerNum;
  }
  int best = -1;
  int bestCount = 0;
  for (int p = 0; p < std::min<int>(NumPlayers, kMaxPlayers); ++p) {
    // Strictly greater, so a tie stays with the lower number: empires 1 and 3 with two colonies
    // each give 1.
    if (o.counts[static_cast<std::size_t>(p)] > bestCount) {
      best = p;
      bestCount = o.counts[static_cast<std::size_t>(p)];
    }
  }
  return best;
}

namespace {
// Either field being nonzero lifts the restriction to empires in contact.
bool restrictedView(const Player& v) { return !(v.GalacticLore != 0 || v.Picks[27] != 0); }
}  // namespace

// The viewer settles only whether the count is restricted; the contacts and the first claim on a
// star are PlayerNum's.
int State::starOwner(int starIndex, int viewer) const {
  return ownerOf(colonyOwnersCounted(starIndex, countedOwners(restrictedView(player(viewer)))));
}

void State::updateStarOwners() {
  // Stars is indexed directly below, so the count is held to the table even if it was changed
  // after loading.
  const int n = std::clamp<int>(NumStars, 0, kMaxStars);
  // Whose colonies count is the same at every star.
  const unsigned counted = countedOwners(restrictedView(player(PlayerNum)));
  for (int i = 0; i < n; ++i)
    Stars[static_cast<std::size_t>(i)].Owner =
        static_cast<std::int8_t>(ownerOf(colonyOwnersCounted(i, counted)));
}

void encodeSaveInto(Bytes& out, const State& s, int slot, std::uint8_t gameType,
                    const save::Settings& settings) {
  // Every byte is written below, so an image of the right size is used as
  // it is: a kept buffer needs no clearing.
  if (out.size() != save::kSaveSize) out.assign(save::kSaveSize, 0);
  // Taken after the resize above, which may move the buffer.
  std::uint8_t* const begin = out.data();
  std::uint8_t* p = begin;
  save::packInto(p, save::kSaveVersion);
  save::packInto(p, s.Descriptions[static_cast<std::size_t>(slotIndex(slot))]);
  save::packInto(p, s.Stardate);
  // The caller's game type is written, not the one held in s.
  save::packInto(p, gameType);
  save::packInto(p, settings);
  save::packInto(p, s.Random.Get());
  // The blocks go straight into their places.
  State::stateBlocks(s, [&](std::string_view name, const auto& field) {
    // The types and places are fixed, so a mismatch is a fault of this program.
    auto r = save::blockFor<std::remove_cvref_t<decltype(field)>>(name);
    if (!r) throw Fatal(r.error().text());
    const auto at = static_cast<std::size_t>(p - begin);
    // Tested before the field is packed, so a wrong place or size stops the program before it
    // writes past the image. A slip in the leading fields shows up here too, at the first block.
    if (r->offset != at || at + r->size > out.size()) {
      throw Fatal(fmt::format("save: block {} at {}, want {}", name, at, r->offset));
    }
    save::packInto(p, field);
  });
  // The last block is zeros.
  const auto at = static_cast<std::size_t>(p - begin);
  if (at + save::kBlocks.back().size() != save::kSaveSize) {
    throw Fatal(fmt::format("save: image is {} bytes, want {}", at + save::kBlocks.back().size(),
                            save::kSaveSize));
  }
  // A reused buffer still holds the earlier image's bytes here, so the padding has to be written
  // as well.
  std::fill(p, begin + save::kSaveSize, std::uint8_t{0});
}

Bytes encodeSave(const State& s, int slot, std::uint8_t gameType, const save::Settings& settings) {
  Bytes out(save::kSaveSize, 0);
  encodeSaveInto(out, s, slot, gameType, settings);
  return out;
}

}  // namespace starmantle::game

// The indexes that a loaded or received world holds in its records, checked
// once against their tables, so that nothing read later picks a record,
// picture or text past its table.

#include "game/core/state_check.h"

#include <algorithm>
#include <string>

#include "game/core/msg_text.h"

namespace starmantle::game {
namespace {

// The sizes of the classic tables that these fields pick from.
constexpr int kRaces = 13;           // race pictures and texts
constexpr int kColors = 8;           // banner colours
constexpr int kSpectralClasses = 7;  // 6 is the black hole
constexpr int kStarSizes = 3;
constexpr int kStarPictures = 3;
constexpr int kOrbits = 5;
constexpr int kClimates = 10;
constexpr int kPlanetPictures = 3;
constexpr int kNebulaPictures = 12;
constexpr int kHullSizes = 6;       // 5 is the doom star
constexpr int kShipPictures = 50;   // per banner colour
constexpr int kColonistRaces = 10;  // eight empires' races, androids, the special class
constexpr int kMaxColonists = 42;
constexpr int kFreeShip = 5;
constexpr int kOfficer = 0;    // a leader on a ship; the others stay at a star
constexpr int kFirstSide = 8;  // ship owners from here on are the non-player sides

// The first fault found, worded for the player: "colony 12 names planet 400
// of 360".
class Faults {
 public:
  bool ok() const { return text_.empty(); }
  // index must be below n, or negative when none may be.
  void check(bool allowNone, int index, int n, std::string_view who, int whoIndex,
             std::string_view what) {
    if (!ok() || (allowNone && index < 0) || (index >= 0 && index < n)) return;
    text_ = fmt::format("{} {} names {} {} of {}", who, whoIndex, what, index, n);
  }
  void fault(std::string text) {
    if (ok()) text_ = std::move(text);
  }
  Result<void> result() const {
    if (ok()) return {};
    return fail(text_);
  }

 private:
  std::string text_;
};

constexpr bool kNone = true, kRequired = false;

void checkDesign(Faults& f, const save::Design& d, std::string_view who, int index) {
  f.check(kRequired, d.Size, kHullSizes, who, index, "hull size");
  f.check(kRequired, d.Picture, kShipPictures, who, index, "ship picture");
}

}  // namespace

Result<void> checkIndices(const State& s) {
  Faults f;
  const int players = s.NumPlayers, planets = s.PlanetCount, stars = s.NumStars;
  for (int i = 0; i < players; ++i) {
    const Player& p = s.Players[static_cast<std::size_t>(i)];
    f.check(kRequired, p.Race, kRaces, "player", i, "race");
    f.check(kRequired, p.Color, kColors, "player", i, "colour");
    f.check(kNone, p.HomePlanet, planets, "player", i, "home planet");
    for (const save::Design& d : p.Designs) checkDesign(f, d, "player", i);
  }
  for (int i = 0; i < stars; ++i) {
    const Star& st = s.Stars[static_cast<std::size_t>(i)];
    f.check(kRequired, st.SpectralClass, kSpectralClasses, "star", i, "class");
    f.check(kRequired, st.Size, kStarSizes, "star", i, "size");
    f.check(kRequired, st.Picture, kStarPictures, "star", i, "picture");
    for (const std::int16_t p : st.Planets) f.check(kNone, p, planets, "star", i, "planet");
    f.check(kNone, st.WormholeTo, stars, "star", i, "wormhole star");
    for (const std::int8_t l : st.Officer) f.check(kNone, l, kMaxLeaders, "star", i, "leader");
    for (const std::int16_t r : st.Relocation) f.check(kNone, r, stars, "star", i, "star");
  }
  for (int i = 0; i < planets; ++i) {
    const Planet& p = s.Planets[static_cast<std::size_t>(i)];
    f.check(kRequired, p.Star, stars, "planet", i, "star");
    f.check(kNone, p.Colony, s.NumColonies, "planet", i, "colony");
    f.check(kRequired, p.Orbit, kOrbits, "planet", i, "orbit");
    f.check(kRequired, p.Climate, kClimates, "planet", i, "climate");
    f.check(kRequired, p.Picture, kPlanetPictures, "planet", i, "picture");
  }
  for (int i = 0; i < s.NumColonies; ++i) {
    const Colony& c = s.Colonies[static_cast<std::size_t>(i)];
    if (c.Owner < 0) continue;  // a free slot
    f.check(kRequired, c.Owner, players, "colony", i, "owner");
    f.check(kRequired, c.Planet, planets, "colony", i, "planet");
    if (c.PopCount > kMaxColonists) {
      f.fault(fmt::format("colony {} holds {} colonists of {}", i, c.PopCount, kMaxColonists));
    }
    for (int k = 0; k < std::min<int>(c.PopCount, kMaxColonists); ++k) {
      const int race = c.Colonists[static_cast<std::size_t>(k)].RaceSlot();
      f.check(kRequired, race, kColonistRaces, "colony", i, "colonist race");
    }
  }
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Status == kFreeShip) continue;
    if (sh.Owner < 0 || (sh.Owner >= players && sh.Owner < kFirstSide)) {
      f.fault(fmt::format("ship {} names owner {} of {} players", i, sh.Owner, players));
    }
    const int base = sh.Status == 1 ? 500 : sh.Status == 2 ? 1000 : 0;
    if (sh.Status <= 2) f.check(kRequired, sh.Location - base, stars, "ship", i, "star");
    f.check(kNone, sh.Officer, kMaxLeaders, "ship", i, "leader");
    if (sh.Owner < kFirstSide) checkDesign(f, sh.Design, "ship", i);
  }
  for (int i = 0; i < kMaxLeaders; ++i) {
    const Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    if (l.Location < 0) continue;
    f.check(kRequired, l.Location, l.Type == kOfficer ? kMaxShips : stars, "leader", i,
            l.Type == kOfficer ? "ship" : "star");
    f.check(kNone, l.Owner, players, "leader", i, "owner");  // none: a leader for hire
  }
  for (int i = 0; i < s.NumNebulas; ++i) {
    f.check(kRequired, s.Nebulas[static_cast<std::size_t>(i)].Picture, kNebulaPictures, "nebula", i,
            "picture");
  }
  return f.result();
}

Result<void> checkMessages(Game& g, const State& s) {
  constexpr int kSlots = 100;
  auto src = msgTextSources(g);
  if (!src) return fail(src.error());
  for (int p = 0; p < std::min<int>(s.NumPlayers, kMaxPlayers); ++p) {
    const int first = s.FirstMsg[static_cast<std::size_t>(p)];
    const int n = s.NMsgs[static_cast<std::size_t>(p)];
    if (n == 0) continue;
    if (first + n > kSlots) {
      return failf("player {} has messages {}..{} of {}", p, first, first + n - 1, kSlots);
    }
    for (int k = first; k < first + n; ++k) {
      auto text = sprintfMsg(*src, s, s.Msgs[static_cast<std::size_t>(k)]);
      if (text) continue;
      std::string why = text.error().text();
      if (why.starts_with("message: ")) why.erase(0, 9);
      return failf("message {}: {}", k, why);
    }
  }
  return {};
}

}  // namespace starmantle::game

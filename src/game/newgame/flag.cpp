// The two popups that close the choice of a race: the emperor's name
// (suggested from the race's eight, one draw each time it opens) and the
// banner colour, among those no other empire has taken.
#include <algorithm>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/input_box.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/fleet/services.h"
#include "game/netgame/services.h"
#include "game/newgame/empires.h"
#include "game/newgame/generation.h"
#include "game/newgame/race_select.h"
#include "game/newgame/racesel.h"
#include "gfx/picture.h"
#include "lbx/archive.h"

namespace starmantle::game {

namespace {

// Runs two modal screens, both of which register a draw function with the engine and then wait for
// input. namingPopup leaves the waiting to inputBoxPopup, while flagScreen loops on getInput
// itself. Both return true when the player accepts and false when the player backs out. The banner
// screen works on the record of raceSelect: colorFlag marks which of the eight colours are gone,
// and oldRace picks the set of banner pictures.
constexpr std::uint32_t kNameArchive = 0x178F97;
constexpr std::uint32_t kBackgroundArchive = 0x182A87;
constexpr std::uint32_t kEscape = 0x178F88;
constexpr std::uint32_t kChosenPointer = 0x17CF82;
constexpr int kFramePicture = 32, kFirstBanner = 34;

std::string raceSelArchive(Game& g) { return archiveName(g, kRaceSelArchive); }

}  // namespace

// Two rows of four: colour 5 is column 1 of the lower row, at x 96 + 124 = 220 and y 280. The last
// column stands at 467, one less than the formula would give.
bannerPlace bannerAt(int c) {
  const int column = c % 4;
  return {column == 3 ? 467 : 96 + 124 * column, c < 4 ? 144 : 280};
}

Result<std::string> suggestedEmperorName(Game& g, int race, int k) {
  const std::string name = archiveName(g, kNameArchive);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(0);
  if (!t) return fail(wrap(name, t.error()));
  // k counts from 1 and a race has eight records in a row, so race 2 with k 3 reads record 18. The
  // range test must come before the subspan, which does not check its bounds.
  const int r = 8 * race + k - 1;
  if (race < 0 || race >= kRaces || r >= t->Count)
    return failf("{} has no emperor name {} of race {}", name, k, race);
  const auto rec = t->Data.subspan(static_cast<std::size_t>(r) * t->Size, t->Size);
  return std::string(rec.begin(), std::find(rec.begin(), rec.end(), 0));
}

// While fullDrawScreen is off the page is left as it is, and that counts as success.
Result<void> drawNamingPopup(Game& g) {
  if (!g.fullDrawScreen) return {};
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  e.V.Fill(0, 0, 639, 479, 0);
  auto bg = cached(g, archiveName(g, kBackgroundArchive), 0);
  if (!bg) return fail(bg.error());
  return engine::Draw(e, 0, 0, **bg);
}

Result<bool> namingPopup(Game& g, std::array<std::uint8_t, 20>& name, int race) {
  engine::Engine& e = *g.e;
  engine::ClearFields(e);
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  e.f.AssignAutoFunction([&g] { return drawNamingPopup(g); }, 1);
  const int k = genDraw(g, 8);
  auto suggestion = suggestedEmperorName(g, race, k);
  if (!suggestion) return fail(suggestion.error());
  auto title = rulTextMax(g, 106, 80);
  if (!title) return fail(title.error());
  std::string text = *suggestion;
  auto accepted = inputBoxPopup(g, text, 20, 102, *title, 177, 125, true);
  if (!accepted) return fail(accepted.error());
  // An emptied box falls back to the suggestion. The name is written whether or not the box was
  // accepted, so the caller has to look at the returned bool before using it.
  const std::string& kept = text.empty() ? *suggestion : text;
  name.fill(0);
  // The array is zeroed first so that no tail of a longer old name survives; text past its 20
  // bytes is cut.
  std::copy_n(kept.begin(), std::min(kept.size(), name.size()), name.begin());
  engine::ClearFields(e);
  return *accepted == 1;
}

Result<void> drawFlagScreen(Game& g) {
  engine::Engine& e = *g.e;
  const raceSelectState& rs = raceSelect(g);
  const std::string sel = raceSelArchive(g);
  auto frame = cached(g, sel, kFramePicture);
  if (!frame) return fail(frame.error());
  if (auto r = engine::Draw(e, 55, 67, **frame); !r) return r;
  for (int c = 0; c < 8; ++c) {
    if (rs.colorFlag[static_cast<std::size_t>(c)] != 0) continue;
    // Banner pictures come in eights by race: race 2 and colour 3 give 34 + 16 + 3 = 53.
    auto banner = cached(g, sel, kFirstBanner + 8 * rs.oldRace + c);
    if (!banner) return fail(banner.error());
    const bannerPlace p = bannerAt(c);
    if (auto r = engine::Draw(e, p.x, p.y + 1, **banner); !r) return r;
  }
  return {};
}

Result<bool> flagScreen(Game& g, std::uint8_t& colour) {
  engine::Engine& e = *g.e;
  raceSelectState& rs = raceSelect(g);
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  auto frame = cached(g, raceSelArchive(g), kFramePicture);
  if (!frame) return fail(frame.error());
  engine::setAnimationPalette(e, **frame);
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  e.f.AssignAutoFunction([&g] { return drawFlagScreen(g); }, 2);
  e.f.SetHelpList({{676, 0, 0, 639, 479}});
  for (;;) {
    // The fields are made anew on every pass, from colorFlag as it stands then, so a taken colour
    // has nothing to click.
    engine::ClearFields(e);
    std::array<std::int64_t, 8> fields;
    // A taken colour keeps -1000, which the test for *in > 0 below keeps from passing as a choice.
    fields.fill(-1000);
    for (int c = 0; c < 8; ++c) {
      if (rs.colorFlag[static_cast<std::size_t>(c)] != 0) continue;
      const bannerPlace p = bannerAt(c);
      auto f =
          engine::AddHiddenField(e, p.x, p.y, p.x + 83, p.y + 98, g.newGameKeys ? "1" : "", 41);
      if (!f) return fail(f.error());
      fields[static_cast<std::size_t>(c)] = *f;
    }
    auto cancel = engine::AddHotKey(e, g.exe->cstring(kEscape));
    if (!cancel) return fail(cancel.error());
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    const auto chosen = std::find(fields.begin(), fields.end(), *in);
    if (*in > 0 && chosen != fields.end()) {
      const int c = static_cast<int>(chosen - fields.begin());
      bool granted = true;
      // For game types above 1 requestBannerColor has to grant the colour; for the others the
      // choice stands at once.
      if (g.gameType > 1) {
        auto got = requestBannerColor(g, c);
        if (!got) return fail(got.error());
        granted = *got;
      }
      if (granted) {
        colour = static_cast<std::uint8_t>(c);
        rs.colorFlag[static_cast<std::size_t>(c)] = 1;
        break;
      }
      // Refused: nothing has been stored yet, so after the message the player picks again.
      auto taken = rulTextMax(g, 105, 80);
      if (!taken) return fail(taken.error());
      if (auto r = doTextBox(g, std::nullopt, *taken, 0); !r) return fail(r.error());
      continue;
    }
    // Leaving here changes neither colour nor colorFlag.
    if (*in == *cancel) {
      engine::ClearFields(e);
      e.f.DeactivateAutoFunction();
      return false;
    }
    e.V.SetPageOff();
    if (auto r = drawFlagScreen(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  std::vector<engine::MouseRegion> pointer = exeMouseList(g, kChosenPointer, 1);
  for (engine::MouseRegion& m : pointer) m.Image = 7;
  engine::SetMouseList(e, std::move(pointer));
  engine::checkMouseShape(e);
  // The chosen colour is flagged by now, so this last draw shows the frame without its banner.
  e.V.SetPageOff();
  if (auto r = drawFlagScreen(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  return true;
}

}  // namespace starmantle::game

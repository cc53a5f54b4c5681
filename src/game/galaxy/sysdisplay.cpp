/*
 * Runs the star system popup: it loads a star's pictures and palette, places its planets on their
 * orbits, registers the input fields and turns a scanned or chosen field into an action.
 * initSystemDisplay reloads the shared display record when the star's tag changes, and the field
 * builders then store field numbers in that record and in moveable box 0. The scan functions
 * compare input with those numbers, so fields have to be rebuilt whenever the engine's field list
 * is cleared. The same build and scan loops also serve the galaxy map and fleet boxes. The text of
 * the potential colony popup is put together at the end.
 */
#include "game/galaxy/sysdisplay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>

#include "clib/qsort.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/palette.h"
#include "engine/remap.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/angle.h"
#include "game/galaxy/boxmove.h"
#include "game/galaxy/classic_table.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/mainscreen_draw.h"
#include "game/galaxy/mapview.h"
#include "game/galaxy/poplimits.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/services.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/stars.h"
#include "game/galaxy/system_display.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kOrbitRadii = 0xEB4C1;
// Stands for an absent field. Matching code tests for it before comparing with a scan or choice,
// so that an absent field can't count as a hit.
constexpr int kSysdisplayNoField = -1000;
const std::string kSysdisplayBuffer0 = "BUFFER0.LBX";

// A box is open while its content is strictly above its off flag. Storing the flag itself as the
// content therefore closes it.
bool open(Game& g, int box) {
  return g.state->MoveableBoxes[static_cast<std::size_t>(box)].Content >
         g.ms->boxOffFlag[static_cast<std::size_t>(box)];
}

bool validStar(const State& s, int star) { return star >= 0 && star < s.NumStars; }

// The planet of a display slot, or nullptr for an empty or damaged slot.
const Planet* slotPlanet(const State& s, const sysDispRec& r) {
  if (r.planet < 0 || r.planet >= kMaxPlanets) return nullptr;
  return &s.Planets[static_cast<std::size_t>(r.planet)];
}

std::pair<int, int> interiorOffset(const systemDisplay& sd) {
  return sd.offscreen ? std::pair{3, 3} : std::pair{13, 47};
}

// The planet slot whose asteroid belt lies on the orbit under the mouse.
int asteroidSlotAt(Game& g, int mouseX, int mouseY) {
  const systemDisplay& sd = *g.sd;
  // The offsets are centre minus mouse, half a turn from the mouse's real direction. An ellipse
  // around that centre is symmetric, so the nearest orbit is the same.
  const int o = orbitFromXY(g, sd.baseX + 171 - mouseX, sd.baseY + 134 - mouseY);
  if (o < 0) return -1;
  for (const sysDispRec& r : sd.disp) {
    const Planet* p = slotPlanet(*g.state, r);
    // Returns the stored slot and not the array index, because the display records are sorted by
    // height after loading.
    if (p && p->Type == kAsteroidBelt && p->Orbit == o) return r.slot;
  }
  return -1;
}

}  // namespace

// Rounds halves away from zero: 14 gives 1, 15 gives 2 and -15 gives -2.
int tenthsToPixels(int v) {
  const int w = (std::abs(v) + 5) / 10;
  return v < 0 ? -w : w;
}

// Reads one of seven four-byte records, with the horizontal radius at offset 0 and the vertical
// one at 2. Both are in tenths of a pixel. Orbit 0 uses record 1, which leaves records 0 and 6
// outside the real orbits.
std::pair<int, int> orbitRadius(Game& g, int n) {
  return {recordI16(g, kOrbitRadii, 4, 7, n, 0, "Orbit_Radius_"),
          recordI16(g, kOrbitRadii, 4, 7, n, 2, "Orbit_Radius_")};
}

orbitPoint orbitDisplayXY(Game& g, int star, int orbit) {
  const State& s = *g.state;
  // The classic sum wraps in 32 bits.
  const auto product =
      static_cast<std::int32_t>((static_cast<std::uint32_t>(7 * star) + s.Stardate) * 5311u);
  // The divisor grows with the orbit, so outer planets move more slowly. For star 0 on stardate
  // 100, orbit 0 gives 531100 / 150 = 3540, which is 300 degrees. Star and orbit must not be
  // negative, which keeps the divisor at 150 or more.
  const std::int32_t d = product / (star + 100 * orbit + 150);
  const int a = d % 360;
  const auto [rx, ry] = orbitRadius(g, orbit + 1);
  const int f = sin(g, static_cast<std::int16_t>(a + 90), rx);
  const int h = sin(g, static_cast<std::int16_t>(a), ry);
  // Splits the circle into 32 classes. 300 degrees gives 9792 / 360 = 27. From 354 degrees the
  // quotient reaches 32, which is the same direction as class 0.
  int c = (a * 32 + 192) / 360;
  if (c == 32) c = 0;
  // The cosine comes from the sine of a + 90. The vertical part is negated because screen y grows
  // downwards.
  return {tenthsToPixels(f + 5), -tenthsToPixels(h - 5), c};
}

// For each of the seven ellipses, takes the point lying in the direction of x,y and keeps the
// ellipse whose point is nearest. The centre has no direction and is rejected at once.
int orbitFromXY(Game& g, int x, int y) {
  if (x == 0 && y == 0) return -1;
  std::uint32_t best = 0xFFFFFFFFu;
  int bestN = -1;
  // Going inwards with a strict comparison lets the outer orbit win a tie.
  for (int n = 6; n >= 0; --n) {
    const auto [rx, ry] = orbitRadius(g, n);
    // Cross-multiplying by the radii gives the ellipse's own parameter angle, which differs from
    // the plain angle wherever the two radii differ.
    const int a = getAngle(g, x * ry, -y * rx);
    const int px = tenthsToPixels(sin(g, static_cast<std::int16_t>(a + 90), rx) + 5);
    const int py = tenthsToPixels(sin(g, static_cast<std::int16_t>(a), ry) - 5);
    // Negative differences wrap as unsigned values, but their squares still come out right: -3
    // squares to 9.
    const auto dy = static_cast<std::uint32_t>(py + y), dx = static_cast<std::uint32_t>(px - x);
    const std::uint32_t d = dy * dy + dx * dx;
    if (d < best) {
      best = d;
      bestN = n;
    }
  }
  // Records 0 and 6 catch points well inside the first orbit or beyond the last, and these count
  // as no orbit. Records 1 to 5 become orbits 0 to 4.
  return bestN >= 1 && bestN <= 5 ? bestN - 1 : -1;
}

int planetDisplaySize(int type, int size) {
  static constexpr int kSize[5] = {19, 20, 22, 22, 24};
  // The double remainder keeps the index within 0 to 4 for negative sizes as well: -1 becomes 4.
  return type == kGasGiant ? 24 : kSize[((size % 5) + 5) % 5];
}

// Identifies the loaded system by number and name, such as "3> Vessa". Renaming a star changes its
// tag and so causes a reload, as long as the change falls within the first 20 characters.
std::string systemTag(Game& g, int star) {
  std::string tag = fmt::format("{}> {}", star, save::CString(g.state->star(star).Name));
  if (tag.size() > 20) tag.resize(20);
  return tag;
}

Result<void> initSystemDisplay(Game& g, int star) {
  systemDisplay& sd = *g.sd;
  const State& s = *g.state;
  // An unknown star is logged and reported as success, leaving the previous display in place.
  if (!validStar(s, star)) {
    logOnce(g, fmt::format("Init_System_Display_: star {} is out of range", star));
    return {};
  }
  const std::string tag = systemTag(g, star);
  // A caller can force a reload by clearing the loaded tag, since an empty string never starts
  // with this one.
  if (sd.hasLoaded && sd.loaded.starts_with(tag)) return {};
  sd.starID = static_cast<std::int16_t>(star);
  sd.loaded = tag;
  sd.hasLoaded = true;
  sd.skipPlanets = true;
  if (s.MoveableBoxes[0].Content < g.ms->boxOffFlag[0]) sd.skipDisplay = true;
  if (auto r = loadNewSystemDisplay(g, star); !r) return r;
  // The scanned icon referred to the previous star's slots or ships.
  sd.iconScanned = -1;
  // The sighted monster's box shares the popups' special cache, which a
  // discovery or colonisation popup may have filled for another star.
  const Star& st = s.star(star);
  if (st.Special == 9 && s.PlayerNum >= 0 && s.PlayerNum < 8 && (st.Visited >> s.PlayerNum & 1) &&
      g.mp) {
    g.mp->specialAnim.reset();
    g.mp->specialFrame.reset();
    g.mp->specialDesc.clear();
  }
  return {};
}

Result<std::shared_ptr<gfx::Picture>> rotatingPlanet(Game& g, int planet) {
  const State& s = *g.state;
  const Planet& p = s.planet(planet);
  if (p.Type == kGasGiant) return cached(g, kSysdisplayBuffer0, 142);
  int k = p.Climate;
  // An inhabited colony shows its own climate, while an outpost keeps the planet's.
  if (p.Colony >= 0 && p.Colony < s.NumColonies) {
    const Colony& c = s.colony(p.Colony);
    if (!c.IsOutpost) k = c.Climate;
  }
  if (k > 9) {
    logOnce(g, "Rotating_Planet_: climate out of range");
    k %= 10;
  }
  // Each climate has five pictures, one per size. Climate 3 and size 2 give 92 + 15 + 2 = 109. The
  // highest result is 141, just below the gas giant's 142, so climate and size must stay within
  // their limits.
  return cached(g, kSysdisplayBuffer0, 92 + 5 * k + std::min<int>(p.Size, 4));
}

Result<void> loadNewSystemDisplay(Game& g, int star) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  systemDisplay& sd = *g.sd;
  const Star& st = s.star(star);
  engine::SetPaletteChanges(e, 0, 255);
  // The old star's palette groups have to go before the planets below add theirs, or both sets
  // would be compressed together.
  engine::ClearReducedPaletteGroups(e);
  engine::ZelUpdate(e);
  auto frame = cached(g, kSysdisplayBuffer0, 73);
  if (!frame) return fail(frame.error());
  // The popup takes its size from the frame picture. doSystemPopup relies on this when it picks a
  // corner after loading.
  s.MoveableBoxes[0].Width = static_cast<std::int16_t>((*frame)->Width);
  s.MoveableBoxes[0].Height = static_cast<std::int16_t>((*frame)->Height);
  // The picture itself isn't kept here; the call brings a load failure to light before any planet
  // is placed.
  if (auto sun = cached(g, kSysdisplayBuffer0, 83 + st.SpectralClass); !sun)
    return fail(sun.error());
  engine::ZelUpdate(e);

  sd.sunBeforePlanet = true;
  bool found = false;
  for (std::size_t i = 0; i < 5; ++i) {
    sysDispRec& r = sd.disp[i];
    const int p = st.Planets[i];
    if (p < 0 || p >= kMaxPlanets) {
      r.planet = -1;
      // The large y sorts empty slots behind the planets. Their slot number and picture are left
      // as they were, so test planet before using a record.
      r.x = r.y = 999;
      continue;
    }
    found = true;
    const Planet& pl = s.planet(p);
    const int size = planetDisplaySize(pl.Type, pl.Size);
    const orbitPoint at = orbitDisplayXY(g, star, pl.Orbit);
    const int c = at.angleClass;
    // Only the first planet slot can clear the flag, when its angle class is 2 or lower or lies
    // between 12 and 15.
    if (i == 0 && (c <= 2 || (c >= 12 && c <= 15))) sd.sunBeforePlanet = false;
    auto pict = rotatingPlanet(g, p);
    if (!pict) return fail(pict.error());
    r.planet = static_cast<std::int16_t>(p);
    // Stores the top left corner, relative to the centre of the system.
    r.x = static_cast<std::int16_t>(at.x - size / 2);
    r.y = static_cast<std::int16_t>(at.y - size / 2);
    r.pos = static_cast<std::uint8_t>(c);
    // Remembers the index into the star's planet list, which the sort below would otherwise lose.
    r.slot = static_cast<std::uint8_t>(i);
    r.pict = *pict;
    // Staggers the spin so that the planets don't turn in step. With 12 frames the slots start at
    // 0, 5, 10, 3 and 8. The lower bound of 1 avoids a remainder by zero.
    r.frame = static_cast<std::int16_t>(static_cast<int>(i) * 5 % std::max((*pict)->Frames, 1));
    if ((*pict)->Palette) {
      if (auto a = engine::AddReducedPaletteGroup(e, **pict); !a) return a;
    }
  }
  engine::ZelUpdate(e);
  if (found) {
    // This must wait until all the planets have added their palettes. The glass and grey tables
    // depend on the colours, so they are recalculated afterwards.
    if (auto r = engine::CompressReducedPaletteGroups(e, 192, 64); !r) return r;
    engine::UpdateGlassRemapColors(e);
    std::array<std::int64_t, 10> grey{};
    std::copy(g.ms->remapGrayPercentages.begin(), g.ms->remapGrayPercentages.end(), grey.begin());
    engine::CalculateRemapGrayPalettes(e, grey);
  }
  g.ms->mainscrPalette = 0;
  engine::ZelUpdate(e);

  // Orders the planets from top to bottom. From here on the array index is no longer the planet
  // slot, and planetButtons follows this sorted order.
  clib::Qsort(std::span<sysDispRec>(sd.disp), 14,
              [](const sysDispRec& a, const sysDispRec& b) { return a.y - b.y; });

  const Player& me = s.player(s.PlayerNum);
  const bool visited = s.PlayerNum >= 0 && s.PlayerNum < 8 && ((st.Visited >> s.PlayerNum) & 1);
  // The message replaces the description for class 6, or when the player has neither visited the
  // star nor holds one of the two abilities tested here. Class 6 gives message 21.
  if (st.SpectralClass == 6 || (!visited && me.GalacticLore == 0 && me.Picks[27] == 0))
    sd.description = hMessage(g, 15 + st.SpectralClass);
  return {};
}

// Puts the popup in the quadrant opposite the star so that it doesn't cover it. A box 300 wide and
// 250 high goes to 227,171 for a star at 100,100. A star exactly on x 253 or y 200 gets 22,22.
std::pair<int, int> systemPopupCorner(int sx, int sy, int w, int h) {
  if (sx < 253 && sy < 200) return {527 - w, 421 - h};
  if (sx < 253 && sy > 200) return {527 - w, 22};
  if (sx > 253 && sy < 200) return {22, 421 - h};
  return {22, 22};
}

void bringMoveableBoxToFront(Game& g, int box) { moveableBoxToFront(g, box); }

Result<void> doSystemPopup(Game& g, int star) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  if (!validStar(s, star)) {
    logOnce(g, fmt::format("Do_System_Popup_: star {} is out of range", star));
    return {};
  }
  setFleetMovementIconSelections(g, false, false);
  MoveableBox& box = s.MoveableBoxes[0];
  // The content has to be set before loading, because initSystemDisplay compares it with the off
  // flag.
  box.Content = static_cast<std::int16_t>(star);
  // Read before the fleet box is closed, since the redraw below still needs to know. Clearing the
  // tag then forces a full reload even for the same star.
  const bool fleetBoxWasOpen = open(g, 2);
  if (fleetBoxWasOpen) {
    vanishFleetMovementBox(g);
    if (g.sd->hasLoaded) g.sd->loaded.clear();
  }
  if (auto r = initSystemDisplay(g, star); !r) return r;
  const Star& st = s.star(star);
  // Comes after loading, which is what sets the box's width and height.
  const auto [x, y] =
      systemPopupCorner(mapScreenX(s, st.X), mapScreenY(s, st.Y), box.Width, box.Height);
  box.X = static_cast<std::int16_t>(x);
  box.Y = static_cast<std::int16_t>(y);
  if (g.settings.Data[4] != 0) {
    // The classic game animated the opening here.
    Log(g, "Draw_Exploding_Plasma_Box_ is not ported");
  } else if (fleetBoxWasOpen) {
    // Redraws the main screen without the fleet box. Clearing the engine's fields makes the stored
    // numbers meaningless, so they are reset too, and field drawing stays off until the pages have
    // been swapped.
    engine::ClearFields(e);
    setMainScreenFieldsToNull(g);
    e.f.DisableDrawAllFields();
    e.V.SetPageOff();
    if (auto r = drawMiniMainScreen(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    e.f.EnableDrawAllFields();
  }
  bringMoveableBoxToFront(g, 0);
  return {};
}

// Players get a picture by colour, 273 to 280, and owners 8 to 14 get 281 to 287. Other owners
// yield a null picture without an error, so callers must check both the result and the pointer.
Result<std::shared_ptr<gfx::Picture>> systemShipPicture(Game& g, int owner) {
  if (owner >= 0 && owner < 8)
    return cached(g, kSysdisplayBuffer0, 273 + g.state->player(owner).Color % 8);
  if (owner >= 8 && owner <= 14) return cached(g, kSysdisplayBuffer0, 273 + owner);
  return std::shared_ptr<gfx::Picture>();
}

// Fills one entry per owner from the ship icons, laying them out from left to right. Entries are
// indexed by owner, and an entry without a ship keeps its default node. The picture is set later,
// when the field is added.
Result<void> buildSystemPopupShips(Game& g, int star) {
  State& s = *g.state;
  systemDisplay& sd = *g.sd;
  const shipStacks& k = *g.stacks;
  sd.ships.fill(sysDisplayShip{});
  sd.playerHasShip = false;
  int u = 0;
  for (int i = 0; i < k.iconCount && i < kMaxIcons; ++i) {
    const int node = k.icon[static_cast<std::size_t>(i)].node;
    if (node < 0 || node >= static_cast<int>(k.node.size())) continue;
    const int ship = k.node[static_cast<std::size_t>(node)].ship;
    if (ship < 0 || ship >= kMaxShips) continue;
    const Ship& sh = s.Ships[static_cast<std::size_t>(ship)];
    // Keeps ships at this star with a status below 3 and an owner that has an entry.
    if (sh.Location != star || sh.Status >= 3 || sh.Owner < 0 || sh.Owner > 14) continue;
    sysDisplayShip& o = sd.ships[static_cast<std::size_t>(sh.Owner)];
    o.node = static_cast<std::int16_t>(node);
    if (sh.Owner == s.PlayerNum) sd.playerHasShip = true;
    auto q = systemShipPicture(g, sh.Owner);
    if (!q) return fail(q.error());
    if (!*q) continue;
    // Screen 29 lines the ships up on their bottom edge at 177. Elsewhere they are centred in a
    // strip 25 high: a picture 15 high lands at 236 + 5 = 241.
    if (g.currentScreen == 29) {
      o.x = static_cast<std::int16_t>(u + 5);
      o.y = static_cast<std::int16_t>(177 - (*q)->Height);
    } else {
      o.x = static_cast<std::int16_t>(u + 18);
      o.y = static_cast<std::int16_t>(236 + (25 - (*q)->Height) / 2);
    }
    // The next ship starts three pixels after this one. Two pictures 20 wide stand at x 18 and 41
    // in the normal layout.
    u += (*q)->Width + 3;
  }
  return {};
}

// Registers the popup's fields at its dragged position and hands their numbers back through the
// slots. A null closeSlot means a popup that can be neither closed nor dragged. The field covering
// the whole box is added last, after the ones inside it.
Result<void> addSystemDisplayPopupFields(Game& g, int star, int x, int y, int dx, int dy,
                                         std::int16_t& dragSlot, std::int16_t* closeSlot,
                                         std::int16_t& boxSlot) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  systemDisplay& sd = *g.sd;
  if (!validStar(s, star) || sd.skipDisplay) return {};
  const int X = x + dx, Y = y + dy;
  const int W = s.MoveableBoxes[0].Width, H = s.MoveableBoxes[0].Height;
  const auto [ox, oy] = interiorOffset(sd);
  if (auto r = buildSystemPopupShips(g, star); !r) return r;
  // Dereferences the result, so the error check must come first.
  const auto slot = [](Result<std::int64_t> n) { return static_cast<std::int16_t>(*n); };

  if (closeSlot) {
    auto button = cached(g, kSysdisplayBuffer0, 82);
    if (!button) return fail(button.error());
    // A close button outside the clip window is left out.
    auto close = engine::AddClippedButtonField(e, X + 263, Y + 236, "", button->get(), "\x1b", 40);
    if (!close) return fail(close.error());
    *closeSlot = slot(close);
    auto drag = engine::AddHiddenField(e, X, Y, X + W, Y + 47, "", -1);
    if (!drag) return fail(drag.error());
    dragSlot = slot(drag);
  } else {
    dragSlot = kSysdisplayNoField;
  }

  const Star& st = s.star(star);
  for (int k = 4; k >= 0; --k) {
    sysDispRec& r = sd.disp[static_cast<std::size_t>(k)];
    std::int64_t& button = sd.planetButtons[static_cast<std::size_t>(k)];
    const Planet* p = slotPlanet(s, r);
    // Asteroid belts get no button. They are found by the orbit under the mouse instead.
    if (!p || p->Type == kAsteroidBelt) {
      button = kSysdisplayNoField;
      continue;
    }
    const int size = planetDisplaySize(p->Type, p->Size);
    const orbitPoint at = orbitDisplayXY(g, star, p->Orbit);
    // The system's centre lies 161,90 inside the interior. With the box at x 22 and an offset of
    // 13, that is screen x 196. The size and rounding match those used when loading, so the field
    // covers the planet's picture.
    const int left = X + at.x + ox - size / 2 + 161, top = Y + oy + at.y - size / 2 + 90;
    auto n = engine::AddHiddenField(e, left, top, left + size, top + size, "", 41);
    if (!n) return fail(n.error());
    button = *n;
  }

  for (sysDisplayShip& o : sd.ships) {
    if (o.node < 0) continue;
    // The position in the array is the owner number.
    const int owner = static_cast<int>(&o - sd.ships.data());
    auto q = systemShipPicture(g, owner);
    if (!q || !*q) continue;
    o.pict = *q;
    auto n = engine::AddHiddenField(e, X + o.x, Y + o.y, X + o.x + (*q)->Width,
                                    Y + o.y + (*q)->Height, "", 41);
    if (!n) return fail(n.error());
    o.field = slot(n);
  }

  sd.gateFields.fill(kSysdisplayNoField);
  const int me = s.PlayerNum;
  const bool mine = me >= 0 && me < 8;
  // The portal's field normally takes the place at the right. When the other gate is there, it
  // moves 12 pixels to the left.
  int portal = X + 233;
  if (mine && ((st.ArtemisNet >> me) & 1)) {
    auto n = engine::AddHiddenField(e, X + 221, Y + 243, X + 236, Y + 258, "", -1);
    if (!n) return fail(n.error());
    sd.gateFields[3] = *n;
    portal = X + 221;
  }
  if (mine && ((st.DimensionalPortal >> me) & 1)) {
    auto n = engine::AddHiddenField(e, portal - 12, Y + 243, portal + 3, Y + 258, "", -1);
    if (!n) return fail(n.error());
    sd.gateFields[0] = *n;
  }

  if (g.currentScreen == 0) {
    // Cells of one pixel cover the interior. Choosing this field is how a click on an asteroid
    // belt reaches scanSystemDisplayFields.
    auto n = engine::AddGridField(e, X + ox, Y + oy, 1, 1, 320, 183, &sd.gridX, &sd.gridY, -1);
    if (!n) return fail(n.error());
    sd.gridField = *n;
  }
  if (sd.offscreen) {
    boxSlot = kSysdisplayNoField;
  } else {
    auto n = engine::AddHiddenField(e, X, Y, X + W, Y + H, "", -1);
    if (!n) return fail(n.error());
    boxSlot = slot(n);
  }
  return {};
}

Result<void> addSystemDisplayFields(Game& g) {
  MoveableBox& box = g.state->MoveableBoxes[0];
  if (auto r = initSystemDisplay(g, box.Content); !r) return r;
  return addSystemDisplayPopupFields(g, box.Content, box.X, box.Y, box.DragDX, box.DragDY,
                                     box.DragField, &box.Field2, box.Field3);
}

// Looks for a match in order of priority: a chosen ship, a scanned ship, a planet, an asteroid
// belt, then a gate. Kind 0 means something was chosen, 4 means it was only scanned, and -1 is
// tested for as nothing found yet.
systemDisplayScan scanSystemDisplayFields(Game& g, std::int64_t scan, std::int64_t chosen) {
  systemDisplay& sd = *g.sd;
  const State& s = *g.state;
  systemDisplayScan out;
  int gate = -1;
  const auto shipWith = [&sd](std::int64_t field, bool shown) -> const sysDisplayShip* {
    for (const sysDisplayShip& o : sd.ships) {
      // A choice needs a ship whose picture has been set; a scan accepts any ship with a matching
      // field.
      if ((!shown || o.pict) && o.field != kSysdisplayNoField && o.field == field) return &o;
    }
    return nullptr;
  };
  if (const sysDisplayShip* o = shipWith(chosen, true)) {
    out.chosenNode = o->node;
    out.chosenOwner = static_cast<int>(o - sd.ships.data());
    out.kind = 0;
  } else if (const sysDisplayShip* o2 = shipWith(scan, false)) {
    out.scannedNode = o2->node;
    out.kind = 4;
  } else {
    for (std::size_t k = 0; k < 5; ++k) {
      const std::int64_t b = sd.planetButtons[k];
      if (b == kSysdisplayNoField) continue;
      if (chosen == b) {
        out.chosenSlot = sd.disp[k].slot;
        out.kind = 0;
        break;
      }
      // The negated field number asks for information on the planet instead of selecting it. The
      // popup is handled here and an empty result is returned, so the caller takes no further
      // action. A failure is only logged.
      if (chosen == -b) {
        const Planet* p = slotPlanet(s, sd.disp[k]);
        if (p && p->Type != kGasGiant) {
          if (auto r = potentialColonyInfoPopup(g, sd.disp[k].planet); !r)
            Logf(g, "Potential_Colony_Info_Popup_: {}", r.error().text());
          g.fullDrawScreen = true;
        }
        return {};
      }
      // There is no break here, so a choice on a later planet can still override the scan.
      if (scan == b) {
        out.scannedSlot = sd.disp[k].slot;
        out.kind = 4;
      }
    }
    const engine::Point at = engine::Pointer(*g.e);
    if (out.kind == -1 && chosen == sd.gridField && sd.gridField != kSysdisplayNoField) {
      const int slot = asteroidSlotAt(g, static_cast<int>(at.X), static_cast<int>(at.Y));
      if (slot >= 0) {
        out.chosenSlot = slot;
        out.kind = 0;
      }
    }
    const MoveableBox& box = s.MoveableBoxes[0];
    if (out.kind == -1 && sd.baseX < at.X && at.X < sd.baseX + box.Width && sd.baseY < at.Y &&
        at.Y < sd.baseY + box.Height) {
      const int slot = asteroidSlotAt(g, static_cast<int>(at.X), static_cast<int>(at.Y));
      if (slot >= 0) {
        out.scannedSlot = slot;
        out.kind = 4;
      }
    }
    if (out.kind == -1) {
      for (int k = 0; k < 4; ++k) {
        if (sd.gateFields[static_cast<std::size_t>(k)] != kSysdisplayNoField &&
            sd.gateFields[static_cast<std::size_t>(k)] == scan) {
          gate = k;
          out.kind = 4;
          break;
        }
      }
    }
  }
  // Packs the scanned thing into one number: planet slots as they are, ship nodes from 1000 and
  // gates from 2000. Gate 3 becomes 2003.
  if (out.scannedSlot >= 0) {
    out.icon = out.scannedSlot;
  } else if (out.scannedNode >= 0) {
    out.icon = out.scannedNode + 1000;
  } else if (gate >= 0) {
    out.icon = gate + 2000;
  }
  return out;
}

Result<void> systemDisplayInput(Game& g, std::int64_t scan, std::int64_t chosen, bool& leave) {
  State& s = *g.state;
  systemDisplay& sd = *g.sd;
  const MoveableBox& box = s.MoveableBoxes[0];
  // A click on the close button is left to scanMoveableBoxFields.
  if (!open(g, 0) || g.ms->skipFields || !validStar(s, sd.starID) ||
      (chosen == box.Field2 && box.Field2 != kSysdisplayNoField))
    return {};
  const systemDisplayScan in = scanSystemDisplayFields(g, scan, chosen);
  sd.shipScanned = static_cast<std::int16_t>(in.scannedNode);
  // A scanned icon stays current after the mouse moves off it, until another is scanned or the
  // mouse leaves the box. Values 2001 to 2003 are dropped as soon as nothing is scanned.
  if (in.icon == -1 && sd.iconScanned >= 2001 && sd.iconScanned <= 2003) {
    sd.iconScanned = -1;
  } else if (in.icon >= 0) {
    sd.iconScanned = static_cast<std::int16_t>(in.icon);
  }
  const engine::Point at = engine::Pointer(*g.e);
  const auto right = static_cast<std::int16_t>(box.X + box.Width);
  const auto bottom = static_cast<std::int16_t>(box.Y + box.Height);
  if (at.X < box.X || at.X > right || at.Y < box.Y || at.Y > bottom) sd.iconScanned = -1;
  if (in.kind != 0) return {};
  if (in.chosenNode >= 0) return doFleetPopup(g, shipIconIDFromNodePtr(g, in.chosenNode), 0);
  // The remainders keep the index within the five planet slots.
  const int p = s.star(sd.starID).Planets[static_cast<std::size_t>((in.chosenSlot % 8) % 5)];
  if (p < 0 || p >= kMaxPlanets) return {};
  const int c = s.planet(p).Colony;
  // Only a colony of the current player opens its screen; choosing another planet does nothing.
  if (c >= 0 && c < s.NumColonies && s.colony(c).Owner == s.PlayerNum)
    return doColonyScreen(g, c, leave);
  return {};
}

// Forgets the stored field numbers without removing anything from the engine. For the map box it
// also resizes the star list to the current number of stars.
void clearMoveableBoxFields(Game& g, int box) {
  if (box < 0 || box > 4) return;
  MoveableBox& b = g.state->MoveableBoxes[static_cast<std::size_t>(box)];
  b.DragField = b.Field2 = b.Field3 = kSysdisplayNoField;
  if (box == 0) g.sd->planetButtons.fill(kSysdisplayNoField);
  if (box == 1) {
    galaxyMapState& m = g.ms->galaxyMap;
    m.gridField = kSysdisplayNoField;
    m.starField.assign(static_cast<std::size_t>(std::max<int>(g.state->NumStars, 0)),
                       kSysdisplayNoField);
  }
  if (box == 2) clearFleetMovementBoxFields(g);
}

void closeSystemDisplayFields(Game& g) {
  g.state->MoveableBoxes[0].Content = g.ms->boxOffFlag[0];
  g.sd->planetButtons.fill(kSysdisplayNoField);
  for (std::size_t o = 0; o < 8; ++o) g.sd->ships[o].field = kSysdisplayNoField;
}

// Rebuilds the fields in box order. Each box is cleared before the test for being open, so a
// closed box doesn't keep old numbers.
Result<void> addMoveableBoxFields(Game& g) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  Result<void> out;
  {
    clipScope clip(e.V, kMapX1, kMapY1, kMapX2, kMapY2);
    for (std::int16_t b : s.MoveableBoxOrder) {
      clearMoveableBoxFields(g, b);
      if (b < 0 || b > 4 || !open(g, b)) continue;
      if (b == 0) {
        out = addSystemDisplayFields(g);
      } else if (b == 2) {
        // If the fleet's stack no longer exists, the box is closed instead of being given fields.
        if (nodePtrFromShipStack(g, g.fb->stack) == -1) {
          vanishFleetMovementBox(g);
        } else {
          out = addFleetMovementBoxFields(g, s.MoveableBoxes[2].Dragging == 0);
        }
      }
      // Leaves the loop instead of returning, so that the window and clipping are reset on failure
      // as well.
      if (!out) break;
    }
  }
  e.V.ResetWindow();
  e.V.ClipOff();
  return out;
}

// Goes through the open boxes, handling a close first, then bringing a clicked box to the front,
// then passing input on. Planet and ship input for the system popup goes through
// systemDisplayInput instead.
Result<void> scanMoveableBoxFields(Game& g, std::int64_t scan, std::int64_t chosen, bool& leave) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  mainScreenState& ms = *g.ms;
  for (int i = 0; i < 5; ++i) {
    if (!open(g, i)) continue;
    MoveableBox& b = s.MoveableBoxes[static_cast<std::size_t>(i)];
    if (chosen == b.Field2 && b.Field2 != kSysdisplayNoField && !ms.skipFields) {
      if (i == 2) {
        closeFleetMovementBox(g);
      } else if (i == 0) {
        e.V.SetPageOff();
        if (auto r = drawMainScreen(g); !r) return r;
        if (auto r = engine::TogglePages(e); !r) return r;
        closeSystemDisplayFields(g);
        // closeSystemDisplayFields doesn't touch these two, so they are reset here.
        b.DragField = b.Field2 = kSysdisplayNoField;
      } else {
        b.Content = ms.boxOffFlag[static_cast<std::size_t>(i)];
      }
      continue;
    }
    // The box already in front needs no move. Absent fields hold the sentinel, so a choice equal
    // to it must not raise a box.
    if (!ms.skipFields && s.MoveableBoxOrder[0] != i && chosen != kSysdisplayNoField) {
      const bool front = chosen == b.DragField || chosen == b.Field3 ||
                         (i == 1 && chosen == ms.galaxyMap.gridField) ||
                         (i == 2 && fleetBoxBringsToFront(g, chosen));
      if (front) bringMoveableBoxToFront(g, i);
    }
    if (i == 1) scanGalaxyMapBox(g, scan, chosen);
    if (i == 2 && !ms.skipFields) {
      if (auto r = fleetBoxInput(g, scan, chosen, leave); !r) return r;
    }
  }
  return {};
}

Result<std::pair<std::string, std::string>> potentialColonyInfoText(Game& g, int planet) {
  const State& s = *g.state;
  exeImage& x = *g.exe;
  const int me = s.PlayerNum;
  const std::array<std::int16_t, 7> v = computePotentialColonyInfo(g, me, planet);
  const int G = v[1], V = v[3], F = v[4], I = v[5], R = v[6];
  // A message number at or beyond the limit falls back to message 0.
  const auto h = [&g](int n, int limit = kHStringsMax) {
    return n < limit ? hMessage(g, n) : hMessage(g, 0);
  };
  std::string body = cSprintf(x.cstring(0x179C4D), {h(368)}) +
                     cSprintf(x.cstring(0x179C5A) + x.cstring(0x179C5D),
                              {planetMaxPopulationForPlayer(g, planet, me)});
  if (F == 0) {
    body += cSprintf(x.cstring(0x179C61), {h(369)});
  } else {
    // The value counts halves and is cut down to a whole number: 3 prints as 1. Zero has its own
    // line without a number.
    body += cSprintf(x.cstring(0x179C6A), {h(369), F / 2});
  }
  body += cSprintf(x.cstring(0x179C6A), {h(370), I});
  body += cSprintf(x.cstring(0x179C6A), {h(371), R});
  // Zero prints a neutral message. Otherwise the name, a word for the sign and the absolute value
  // follow, so -1 for the first modifier uses messages 373 and 393 and the number 1.
  const auto modifier = [&](int m, int z, int n, int pos, int neg) {
    if (m == 0) {
      body += x.cstring(0x179C74) + cSprintf(x.cstring(0x179C7D), {h(z, 397)});
      return;
    }
    body += x.cstring(0x179C87);
    body += cSprintf(x.cstring(0x179C90), {h(n, 397)});
    body += cSprintf(x.cstring(0x179C95), {h(m > 0 ? pos : neg, 397)});
    body += cSprintf(x.cstring(0x179C9C), {std::abs(m)});
  };
  modifier(G, 372, 373, 394, 393);
  modifier(V, 374, 375, 395, 396);
  return std::pair{cSprintf(h(376), {planetNameNoPrime(g, planet)}), body};
}

Result<void> potentialColonyInfoPopup(Game& g, int planet) {
  auto text = potentialColonyInfoText(g, planet);
  if (!text) return fail(text.error());
  return doTextBox(g, text->first, text->second, 0);
}

}  // namespace starmantle::game

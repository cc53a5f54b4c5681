/*
 * Runs the colony screen from the request to open it until control passes to another screen.
 * doColonyScreen checks the colony and leaves its star and orbit in screenData, from which
 * runColonyScreen finds the planet and colony again. That function loads the pictures, registers
 * the input fields and then repeats colonyPass, which draws, polls and hands the input to
 * colonyEvaluateInput. The handles of the fields live in colonyScreenState, where the loop and the
 * input handling compare them with the input. Pictures must be loaded before colonyAddFields,
 * since it takes button sizes and pictures from them.
 */
#include "game/colony/colony_screen.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/colony/colony_bldg.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_input.h"
#include "game/colony/colony_pop.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/colsum_buy.h"
#include "game/colony/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/fleet/leader_popups.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/system_display.h"
#include "game/report/services.h"
#include "game/turn/turn_production.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kHelpList = 0x1831F0;
constexpr int kHelpRecords = 17;
constexpr std::uint32_t kPlotFieldOrder = 0xBA784;  // 36 (c, r) pairs, farthest first
constexpr std::uint32_t kBuilderColours = 0xBA6FB;
constexpr std::uint32_t kViewerColours = 0xBA71A;
constexpr int kColonyScreenColonyScreen = 1;
constexpr int kColonyScreenProductionPopup = 25;
constexpr int kColonyScreenLandingScreen = 33;

// A hot key's text: E-string n, whose first letter is the key.
std::string key(Game& g, int n) { return eStr(g, n); }

// The State's Random and PlayerNum as they were on entry, put back on every
// way out of the screen.
struct keptOnEntry {
  Game& g;
  std::uint32_t random;
  std::int16_t player;
  explicit keptOnEntry(Game& game)
      : g(game), random(game.state->Random.Get()), player(game.state->PlayerNum) {}
  ~keptOnEntry() {
    g.state->Random.Set(random);
    g.state->PlayerNum = player;
  }
};

// On failure the slot keeps its old value and the error goes to the caller.
Result<void> set(int& slot, Result<std::int64_t> r) {
  if (!r) return fail(r.error());
  slot = static_cast<int>(*r);
  return {};
}

// A colonist is lifted when not InPlace. The count is capped at kMaxColonists so that a larger
// PopCount cannot run past the array. The answer decides whether the transport button exists.
bool someoneLifted(Game& g) {
  const Colony& c = g.state->colony(g.colonyHandle);
  for (int i = 0; i < std::min<int>(c.PopCount, kMaxColonists); ++i) {
    if (!c.Colonists[static_cast<std::size_t>(i)].InPlace()) return true;
  }
  return false;
}

}  // namespace

// An index out of range or a colony of another player is ignored without an error, and leave stays
// as the caller set it. An outpost gets a message box instead of the screen, also without touching
// leave.
Result<void> doColonyScreen(Game& g, int colony, bool& leave) {
  State& s = *g.state;
  if (colony < 0 || colony >= kMaxColonies) return {};
  const Colony& c = s.colony(colony);
  if (c.Owner != s.PlayerNum) return {};
  const Planet& p = s.planet(c.Planet);
  if (c.IsOutpost != 0) {
    bool redraw = false;
    const std::string text = cSprintf(cFormat(hMessage(g, 217)), {planetName(g, c.Planet)});
    auto r = userBox(g, redraw, text, 0);
    if (!r) return fail(r.error());
    return {};
  }
  g.currentScreen = kColonyScreenColonyScreen;
  g.returnScreen = 0;
  // runColonyScreen reads these two back as star and orbit, so they must be set before the screen
  // starts.
  g.screenData[0] = p.Star;
  g.screenData[1] = p.Orbit;
  leave = true;
  return {};
}

// Codes 19 to 32 listed here come from cs.buttons and are null until loadButtonAnims or
// loadOfficerAnim has filled the slot; the rest are fetched by entry number. Code 0 needs a valid
// colonyHandle: climate 4 with planet Picture 2 gives entry 3 * 4 + 2 = 14.
Result<std::shared_ptr<gfx::Picture>> cAnimsColony(Game& g, int code) {
  colonyScreenState& cs = *g.cscr;
  switch (code) {
    case 0: {
      const Colony& c = g.state->colony(g.colonyHandle);
      return cached(g, "PLANETS.LBX", 3 * c.Climate + g.state->planet(c.Planet).Picture);
    }
    case 1:
      return cached(g, "COLONY2.LBX", 49);
    case 3:
      return cached(g, "COLPUPS.LBX", 5);
    case 4:
      return cached(g, "COLPUPS.LBX", 6);
    case 19:
    case 20:
    case 21:
    case 24:
    case 30:
    case 32:
      return cs.buttons[static_cast<std::size_t>(code)];
    case 33:
      return cached(g, "COLPUPS.LBX", 22);
    case 34:
      return cached(g, "COLONY.LBX", 17);
    case 35:
      return cached(g, "COLONY.LBX", 18);
    default:
      return std::shared_ptr<gfx::Picture>();
  }
}

int satelliteKind(int id) {
  switch (id) {
    case 41:
      return 0;
    case 8:
      return 1;
    case 40:
      return 2;
    case 14:
      return 3;
    case 3:
      return 7;
    default:
      return -1;
  }
}

// Kinds follow each other from entry 9 on, so kind 3, building id 14, is entry 12.
Result<std::shared_ptr<gfx::Picture>> satelliteAnims(Game& g, int kind) {
  return cached(g, "COLONY.LBX", kind + 9);
}

Result<void> loadButtonAnims(Game& g) {
  // Each pair is a COLPUPS.LBX entry and the slot it fills. The slot doubles as the code given to
  // cAnimsColony, so entry 1 answers code 19.
  static constexpr std::array<std::pair<int, int>, 7> kButtons{
      {{1, 19}, {2, 20}, {4, 21}, {7, 22}, {8, 23}, {9, 24}, {21, 32}}};
  for (auto [entry, slot] : kButtons) {
    auto pic = picture(g, "COLPUPS.LBX", entry);
    if (!pic) return fail(pic.error());
    g.cscr->buttons[static_cast<std::size_t>(slot)] = *pic;
  }
  return {};
}

// Reads the officer that the current PlayerNum has at the star, so PlayerNum must already be the
// colony's owner. Without a leader, slot 30 is left as it is and the result is still a success.
Result<void> loadOfficerAnim(Game& g) {
  const State& s = *g.state;
  const int me = s.PlayerNum;
  if (me < 0 || me >= kMaxPlayers) return {};
  const int leader = s.star(g.cscr->starHandle).Officer[static_cast<std::size_t>(me)];
  if (leader < 0) return {};
  auto portrait = loadOfficerPicture(g, leader, 1);
  if (!portrait) return fail(portrait.error());
  g.cscr->buttons[30] = std::move(*portrait);
  return {};
}

Result<void> loadColonyScreenSeg(Game& g) {
  colonyScreenState& cs = *g.cscr;
  // These pictures are not stored here; fetching them now makes a load error end the screen before
  // anything is drawn.
  for (int i = 0; i <= 6; ++i) {
    if (auto r = cached(g, "COLBLDG.LBX", i); !r) return fail(r.error());
  }
  if (auto r = cached(g, "COLSUM.LBX", 21); !r) return fail(r.error());
  static constexpr std::array<int, 3> kTransport{17, 19, 20};
  for (std::size_t i = 0; i < kTransport.size(); ++i) {
    auto pic = picture(g, "COLPUPS.LBX", kTransport[i]);
    if (!pic) return fail(pic.error());
    cs.xportAnims[i] = *pic;
  }
  // The -1 markers match no real ship, so the first remapShipBitm call builds a bitmap instead of
  // reusing this 1 by 1 blank.
  cs.shipBitm = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(1, 1));
  cs.shipBitmN = -1;
  cs.shipPlayerN = -1;
  if (auto r = loadOfficerAnim(g); !r) return r;
  loadRoadListAnims(g);
  for (int i = 23; i <= 32; ++i) {
    auto star = cached(g, "GSTAR.LBX", i);
    if (!star) return fail(star.error());
    // Entries 23 to 32 go to slots 1 to 10, and slot 0 is not touched. The pictures are still
    // fetched when there is no main screen state to keep them.
    if (g.ms) g.ms->galaxyMap.colsumStarSeg[static_cast<std::size_t>(i - 22)] = *star;
  }
  return loadButtonAnims(g);
}

// Forgets handles from an earlier visit so that none of them can match new input. The satellite
// and building handles are missing here because colonyAddFields clears those itself.
void resetFieldArrays(Game& g) {
  colonyScreenState& cs = *g.cscr;
  cs.fields.fill(kNoColonyField);
  cs.sysPlanetF.fill(kNoColonyField);
  cs.sysSummF.fill(kNoColonyField);
  cs.militaryF.fill(kNoColonyField);
  cs.jobF.fill(kNoColonyField);
  if (g.sd) {
    g.sd->planetButtons.fill(kNoColonyField);
    g.sd->gateFields.fill(kNoColonyField);
  }
}

void setColonyScreenHelpList(Game& g) {
  g.e->f.SetHelpList(helpListAt(g, kHelpList, kHelpRecords));
}

// Gives control back to the colony screen: the same auto function and help list that
// runColonyScreen installs, plus a full redraw. The function holds g by reference, so the Game
// must outlive it.
void restoreColonyControl(Game& g) {
  g.fullDrawScreen = false;
  g.col->fullDraw = true;
  g.e->f.AssignAutoFunction([&g] { return drawColonyScreen(g); }, 1);
  setColonyScreenHelpList(g);
}

// Expects the engine's field list to be cleared first, because it adds the whole set again and
// overwrites the old handles. Fields that do not apply are set to kNoColonyField. It stops at the
// first error, leaving the set incomplete.
Result<void> colonyAddFields(Game& g) {
  engine::Engine& e = *g.e;
  colonyScreenState& cs = *g.cscr;
  State& s = *g.state;
  if (g.sd) {
    g.sd->planetButtons.fill(kNoColonyField);
    g.sd->gateFields.fill(kNoColonyField);
  }
  if (g.ms) {
    galaxyMapState& map = g.ms->galaxyMap;
    map.gridField = kNoMainField;
    // Resets the map's star handles as well; the list grows to at least kMaxStars entries and does
    // not shrink.
    map.starField.assign(std::max<std::size_t>(map.starField.size(), kMaxStars), kNoMainField);
  }
  const std::string none = eStr(g, 12);
  const Colony& c = s.colony(g.colonyHandle);
  if (cs.valid) {
    for (int job = 0; job < 3; ++job) {
      const auto j = static_cast<std::size_t>(job);
      // In field mode 0 the helper fills one job's part of the colonist arrays, 42 references per
      // job, and the job's field. In other modes each job is a single wide box: job 1 covers rows
      // 90 to 118.
      if (cs.fieldMode == 0) {
        const popRowRef row{&cs.popRef[42 * j], &cs.popCount[j], &cs.popCoord[j], &cs.jobF[j]};
        if (auto r = doColonyInfoPopStuffForPop(g, g.colonyHandle, job, kPopField, 310,
                                                62 + 30 * job, 510, true, row);
            !r)
          return fail(r.error());
      } else if (auto r = set(cs.jobF[j], engine::AddHiddenField(e, 310, 60 + 30 * job, 510,
                                                                 88 + 30 * job, none, -1));
                 !r) {
        return r;
      }
    }
    // The troops along the bottom edge: a kind takes a slot per unit, or
    // three slots with its count from nine units on.
    const int m = c.Marines, a = c.Armor;
    // With 2 marines and 3 armour the boxes span x 0 to 59 and 60 to 149. With 5 and 4 the total
    // is 9, so each kind takes three slots: 0 to 89 and 90 to 179.
    const bool squeezed = m + a >= 9;
    int slot = 0;
    for (int kind = 0; kind < 2; ++kind) {
      const int n = kind == 0 ? m : a;
      if (n <= 0) continue;
      const int slots = squeezed ? 3 : n;
      auto pic = cached(g, "RACEICON.LBX", 13 * s.player(c.Owner).Race + (kind == 0 ? 7 : 9));
      // A picture that fails to load is no error here; the height falls to 0 and the box to the
      // single row 479.
      const int h = pic ? (*pic)->Height : 0;
      if (auto r = set(cs.militaryF[static_cast<std::size_t>(kind)],
                       engine::AddHiddenField(e, 30 * slot, 479 - h, 30 * (slot + slots) - 1, 479,
                                              none, -1));
          !r)
        return r;
      slot += slots;
    }
  }
  if (cs.display == 0) {
    const Star& st = s.star(cs.sysStar);
    for (int i = 0; i < 5; ++i) {
      const int pl = st.Planets[static_cast<std::size_t>(i)];
      if (pl < 0) continue;
      const Planet& p = s.planet(pl);
      // A settled planet is shown with its colony's climate, which picks the picture: climate 3
      // and size 2 give entry 15 + 2 + 11 = 28.
      const int climate = p.Colony >= 0 ? s.colony(p.Colony).Climate : p.Climate;
      auto pic = cached(g, "COLSYSDI.LBX", 5 * climate + p.Size + 11);
      if (!pic) return fail(pic.error());
      // Planets are centred on x 22 and stand 24 rows apart. A picture 20 wide covers x 12 to 31,
      // and its summary field runs from 34 to 113, so the two do not overlap.
      const int w = (*pic)->Width, h = (*pic)->Height, y = 38 + 24 * i;
      if (auto r = set(cs.sysPlanetF[static_cast<std::size_t>(i)],
                       engine::AddHiddenField(e, 22 - w / 2, y - h / 2, 22 - w / 2 + w - 1,
                                              y + h / 2, none, -1));
          !r)
        return r;
      if (auto r = set(
              cs.sysSummF[static_cast<std::size_t>(i)],
              engine::AddHiddenField(e, 22 - w / 2 + w + 2, y - h / 2, 113, y + h / 2, none, -1));
          !r)
        return r;
    }
  }
  auto& f = cs.fields;
  f[9] = f[10] = kNoColonyField;
  // The field receives a bare pointer. The codes used below all come from cs.buttons, which keeps
  // the pictures alive after the local shared pointer is gone; replacing a button picture
  // therefore calls for new fields.
  auto button = [&](int slot, int x, int y, int code, const std::string& k,
                    int sound) -> Result<void> {
    auto pic = cAnimsColony(g, code);
    if (!pic) return fail(pic.error());
    return set(f[static_cast<std::size_t>(slot)],
               engine::AddButtonField(e, x, y, none, pic->get(), k, sound));
  };
  if (auto r = set(f[kCfReturnKey], engine::AddHotKey(e, key(g, 135))); !r) return r;
  if (auto r = set(f[kCfNextColony], engine::AddHotKey(e, key(g, 139))); !r) return r;
  if (auto r = set(f[kCfPreviousColony], engine::AddHotKey(e, key(g, 140))); !r) return r;
  if (auto r = set(f[kCfComplete], engine::AddMultiHotKeyField(e, eStr(g, 245))); !r) return r;
  if (auto r = set(f[kCfCheatMode], engine::AddMultiHotKeyField(e, eStr(g, 536))); !r) return r;
  if (auto r = button(kCfReturn, 556, 459, 21, none, 40); !r) return r;
  // Uses the same key text as the production button, which is added further down for a valid
  // colony.
  if (auto r = set(f[kCfCheatsOrRecalc], engine::AddHotKey(e, key(g, 213))); !r) return r;
  // With no leader the slot is a visible button, otherwise a hidden box where the portrait stands.
  // Both share slot and key, and the clamp keeps a PlayerNum out of range from indexing past the
  // eight officers.
  if (s.star(cs.starHandle).Officer[static_cast<std::size_t>(std::clamp<int>(s.PlayerNum, 0, 7))] ==
      -1) {
    if (auto r = button(kCfLeader, 556, 427, 32, key(g, 344), 40); !r) return r;
  } else if (auto r =
                 set(f[kCfLeader], engine::AddHiddenField(e, 550, 357, 623, 445, key(g, 344), -1));
             !r) {
    return r;
  }
  // Each row is a slot followed by left, top, right and bottom.
  static constexpr std::array<std::array<int, 5>, 5> kBoxes{{{kCfMorale, 310, 32, 510, 61},
                                                             {kCfBC, 128, 32, 301, 61},
                                                             {kCfFood, 128, 62, 301, 91},
                                                             {kCfIndustry, 128, 92, 301, 121},
                                                             {kCfResearch, 128, 122, 301, 151}}};
  for (const auto& b : kBoxes) {
    if (auto r = set(f[static_cast<std::size_t>(b[0])],
                     engine::AddHiddenField(e, b[1], b[2], b[3], b[4], none, -1));
        !r)
      return r;
  }
  if (cs.valid) {
    if (auto r = button(kCfProduction, 519, 123, 19, key(g, 213), 40); !r) return r;
    if (auto r = set(f[kCfAutoBuild], engine::AddHiddenField(e, 525, 26, 630, 37, key(g, 166), 41));
        !r)
      return r;
    // When the product cannot be bought, a hidden field of the button's size takes its place with
    // the same key and sound. The slot thus still reports the click or key, but no button picture
    // is attached.
    if (colonyCanBuyProduct0(g, g.colonyHandle)) {
      if (auto r = button(kCfBuy, 590, 123, 20, key(g, 193), 40); !r) return r;
    } else {
      const gfx::Picture* buy = cs.buttons[20].get();
      const int w = buy ? buy->Width : 1, h = buy ? buy->Height : 1;
      if (auto r = set(f[kCfBuy], engine::AddHiddenField(e, 590, 123, 590 + w - 1, 123 + h - 1,
                                                         key(g, 193), 40));
          !r)
        return r;
    }
  }
  if (c.Occupation == 0) {
    if (auto r = set(f[kCfOccupation], engine::AddHiddenField(e, 0, 0, 639, 19, none, 40)); !r)
      return r;
  } else {
    f[kCfOccupation] = kNoColonyField;
  }
  if (cs.valid && someoneLifted(g)) {
    if (auto r = button(kCfTransport, 307, 159, 24, none, 40); !r) return r;
  } else {
    f[kCfTransport] = kNoColonyField;
  }
  for (int i = 0; i < 10; ++i) {
    const auto k = static_cast<std::size_t>(i);
    cs.satelliteF[k] = kNoColonyField;
    const int id = cs.surf.satellites[k];
    if (id == -1) continue;
    auto pic = satelliteAnims(g, satelliteKind(id));
    if (!pic) return fail(pic.error());
    // Satellites spread outwards on alternate sides: indexes 0, 1, 2 and 3 stand at x 295, 245,
    // 395 and 145.
    const int x = i % 2 == 0 ? 295 + 50 * i : 295 - 50 * i;
    if (auto r = set(cs.satelliteF[k], engine::AddHiddenField(e, x, 162, x + (*pic)->Width - 1,
                                                              162 + (*pic)->Height - 1, none, -1));
        !r)
      return r;
  }
  cs.bldgF.fill(kNoColonyField);
  // The order table starts with the farthest plot, so walking it backwards adds the nearest plots
  // first. Pairs beyond column or row 5 and empty plots are skipped.
  for (int k = 35; k >= 0; --k) {
    const auto a = kPlotFieldOrder + static_cast<std::uint32_t>(2 * k);
    const int col = g.exe->u8(a), row = g.exe->u8(a + 1);
    if (col > 5 || row > 5 || cs.surf.bldgs[static_cast<std::size_t>(col * 6 + row)] == 0) continue;
    const int x = bldgCoordsToCenteredScreenCoord(g, col, row, 0);
    const int y = bldgCoordsToCenteredScreenCoord(g, col, row, 1);
    // The box reaches 30 above the plot's centre and 10 below it, so neighbouring boxes may
    // overlap and the order of adding counts.
    if (auto r = set(cs.bldgF[static_cast<std::size_t>(col * 6 + row)],
                     engine::AddHiddenField(e, x - 20, y - 30, x + 20, y + 10, none, -1));
        !r)
      return r;
  }
  // Covers the full screen and therefore goes in last, after all the smaller fields it lies under
  // or over.
  return set(f[kCfWholeScreen], engine::AddHiddenField(e, 0, 0, 639, 479, none, -1));
}

// Each colour has a block of 50 entries: colour 2 and picture 5 give entry 105. A player outside 0
// to 7 takes block 8.
Result<std::shared_ptr<gfx::Picture>> shipPictureSeg(Game& g, int player, int n) {
  const int colour = player >= 0 && player < 8 ? g.state->player(player).Color : 8;
  return cached(g, "SHIPS.LBX", 50 * colour + n);
}

// Holds one recoloured ship at a time and returns at once when picture number and player match the
// last call. The kept bitmap is replaced only after the new one is complete, so a load error
// leaves the old one usable.
Result<void> remapShipBitm(Game& g, int player, int n, std::uint32_t table) {
  colonyScreenState& cs = *g.cscr;
  if (cs.shipBitm && cs.shipBitmN == n && cs.shipPlayerN == player) return {};
  auto pic = shipPictureSeg(g, player, n);
  if (!pic) return fail(pic.error());
  auto bm = std::make_shared<gfx::Picture>(gfx::NewBlankBitmap(1, 1));
  bm->DrawPictureToBitmap(**pic);
  // The 31 bytes are the new values of colours 1 to 31; colour 0 is not changed.
  auto t = g.exe->bytes(table, 31);
  // One pass through a whole map, so that a recoloured pixel is not
  // recoloured again.
  Bytes map(256);
  for (int c = 0; c < 256; ++c) map[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  for (int c = 1; c <= 31; ++c)
    map[static_cast<std::size_t>(c)] = t[static_cast<std::size_t>(c - 1)];
  // Two further ranges of 16 take every second byte. Colours 195 and 211 both become t[6], the
  // same as colour 7, and i = 15 reads t[30], the last byte.
  for (int i = 0; i < 16; ++i) {
    map[static_cast<std::size_t>(192 + i)] = map[static_cast<std::size_t>(208 + i)] =
        t[static_cast<std::size_t>(2 * i)];
  }
  bm->ReplaceColorRange(map, 0, 256);
  cs.shipBitm = std::move(bm);
  cs.shipBitmN = static_cast<std::int16_t>(n);
  cs.shipPlayerN = player;
  return {};
}

// Halves are rounded down: a picture 31 wide centred on x 100 starts at 85.
Result<void> drawCentered(Game& g, int x, int y, gfx::Picture& pic) {
  return engine::Draw(*g.e, x - pic.Width / 2, y - pic.Height / 2, pic);
}

// The last row lies just above y: a picture 40 high at y 200 covers rows 160 to 199.
Result<void> drawBottomCentered(Game& g, int x, int y, gfx::Picture& pic) {
  return engine::Draw(*g.e, x - pic.Width / 2, y - pic.Height, pic);
}

// Colours follow the ship's builder, while remapDrawShipSegNCentered uses the current PlayerNum.
// Both draw from the one shared bitmap, so each ship must be drawn before the next is remapped.
Result<void> remapDrawShipCentered(Game& g, int x, int y, int ship) {
  const Ship& sh = g.state->ship(ship);
  if (auto r = remapShipBitm(g, sh.Design.Builder, sh.Design.Picture, kBuilderColours); !r)
    return r;
  return drawCentered(g, x, y, *g.cscr->shipBitm);
}

Result<void> remapDrawShipSegNCentered(Game& g, int x, int y, int n) {
  if (auto r = remapShipBitm(g, g.state->PlayerNum, n, kViewerColours); !r) return r;
  return drawCentered(g, x, y, *g.cscr->shipBitm);
}

namespace {

// One turn of the loop; false means the screen is to end. The input stays in the caller's
// variable, both to trigger the rebuild in the next pass and to tell how the screen ended.
Result<bool> colonyPass(Game& g, std::int64_t& input) {
  engine::Engine& e = *g.e;
  engine::MarkTime(e);
  ++g.col->count;
  // Fields are rebuilt only after a pass that had input, since that input may have changed the
  // colony. The first pass starts with 0 and keeps the fields runColonyScreen added.
  if (input != 0) {
    engine::ClearFields(e);
    if (auto r = colonyAddFields(g); !r) return fail(r.error());
    input = 0;
  }
  e.V.SetPageOff();
  if (auto r = drawColonyScreen(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  auto polled = engine::getInput(e);
  if (!polled) return fail(polled.error());
  input = *polled;
  auto scanned = engine::ScanInput(e);
  if (!scanned) return fail(scanned.error());
  auto go = colonyEvaluateInput(g, input, *scanned);
  if (!go) return go;
  if (auto r = engine::ReleaseTime(e, 1); !r) return fail(r.error());
  // colonyEvaluateInput may have rewritten the input, so the Return field is compared after that
  // call. Return ends the loop even when the evaluation said to go on.
  return *go && input != g.cscr->fields[kCfReturn];
}

// Player is the PlayerNum to put back at the end, because the screen works under the colony
// owner's number.
Result<void> runColonyScreen(Game& g, std::int16_t player) {
  engine::Engine& e = *g.e;
  State& s = *g.state;
  colonyScreenState& cs = *g.cscr;
  e.V.ClipOff();
  cs.starHandle = g.screenData[0];
  cs.orbitN = g.screenData[1];
  if (g.ms) g.ms->galaxyMap.colonyPalette = true;
  // The clamp keeps the orbit within the star's five planet slots.
  cs.planet = s.star(cs.starHandle).Planets[static_cast<std::size_t>(std::clamp(cs.orbitN, 0, 4))];
  const int colony = s.planet(cs.planet).Colony;
  g.colonyHandle = colony;
  cs.sysStar = cs.starHandle;
  cs.valid = colony != -1;
  cs.display = cs.valid ? 0 : 2;
  if (!cs.valid) cs.planetDisp = static_cast<std::int16_t>(cs.planet);
  clearMouseBuffer(g);
  engine::SetInputDelay(e, 3);
  setColonyScreenHelpList(g);
  // Must come before loading, as loadOfficerAnim looks up the leader by PlayerNum.
  if (cs.valid) s.PlayerNum = s.colony(colony).Owner;
  if (auto r = loadColonyScreenSeg(g); !r) return r;
  // A planet without a colony goes straight back to returnScreen; the loop and the field set are
  // not started.
  if (!cs.valid) {
    g.currentScreen = g.returnScreen;
    return {};
  }
  if (auto r = makeBldgArrayForColony(g, colony, false); !r) return r;
  // Remembers where to go back to. Entering from screen 0 stores 0; coming in again with
  // returnScreen equal to this screen keeps that 0, so Return does not lead back here.
  if (g.returnScreen != g.currentScreen) cs.savedScr = g.returnScreen;
  engine::ClearFields(e);
  setColonyFontTo(g, 3);
  engine::SetMouseList(e, {engine::MouseRegion{0, 0, 0, 0, 639, 479}});
  e.V.SetPageOff();
  e.V.SetRefreshStencil();
  // Coming from the production popup or the landing screen, the fade to black and the darkening
  // are left out.
  const bool quiet = g.previousScreen == kColonyScreenProductionPopup ||
                     g.previousScreen == kColonyScreenLandingScreen;
  if (!quiet) {
    if (auto r = engine::FastFadeOut(e); !r) return r;
  }
  if (auto r = engine::LoadPalette(e, 1, 0, 255); !r) return r;
  // The surface picture brings its own colours, laid over the loaded palette. An error or a
  // picture without a palette is passed over here, and the glass colours are updated after both
  // steps.
  if (auto surface = cAnimsColony(g, 0); surface && *surface && (*surface)->Palette)
    engine::setAnimationPalette(e, **surface);
  engine::UpdateGlassRemapColors(e);
  if (!quiet) {
    if (auto r = engine::darken(e, 100); !r) return r;
    engine::ClearPaletteChanges(e, 0, 255);
  }
  resetFieldArrays(g);
  engine::ClearFields(e);
  if (auto r = colonyAddFields(g); !r) return r;
  g.col->fullDraw = true;
  e.f.AssignAutoFunction([&g] { return drawColonyScreen(g); }, 1);
  e.V.Fill(0, 0, 639, 479, 0);
  // The first frame is drawn before the fade in, so that the finished screen appears; the popups
  // then open over it.
  if (auto r = drawColonyScreen(g); !r) return r;
  if (auto r = engine::FastFadeIn(e); !r) return r;
  e.V.SetRefreshStencil();
  engine::SetMouseList(e, engine::defaultPointerList());
  if (auto r = doInformationalAndDecisionPopups(g); !r) return r;

  std::int64_t input = 0;
  bool byReturn = false;
  for (;;) {
    auto go = colonyPass(g, input);
    if (!go) return fail(go.error());
    if (!*go) {
      // Tells the Return button from the other ways to end, which leave currentScreen as it
      // stands.
      byReturn = input == cs.fields[kCfReturn];
      break;
    }
  }
  // The field mode is reset while the screen's fields still exist, and the auto function is
  // stopped before the screen is given up.
  if (auto r = resetFieldMode(g); !r) return r;
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  if (g.ms) g.ms->galaxyMap.colonyPalette = false;
  s.PlayerNum = player;
  if (byReturn) {
    fixColonyQueue(s, colony);
    if (Colony* c = s.colonyAt(colony); c != nullptr && c->Queue[0] == -1) c->Queue[0] = -2;
    // Equal values mean the screen was entered from itself, so the saved screen is the way out.
    // Both variables are set, since leaving returnScreen alone would still name this screen.
    if (g.returnScreen == g.currentScreen) {
      g.currentScreen = g.returnScreen = cs.savedScr;
    } else {
      g.currentScreen = g.returnScreen;
    }
  }
  return {};
}

}  // namespace

// The keeper comes first so that its destructor restores Random and PlayerNum after everything
// else, on errors too. The result is held in r so that the help list is switched off whether or
// not the screen failed.
Result<void> colonyScreen(Game& g) {
  keptOnEntry kept(g);
  bindColonyBoxes(g);
  // Seeding with the handle makes the screen's random draws repeat for the same handle, and the
  // game's own sequence goes on unchanged afterwards.
  g.state->Random.Set(static_cast<std::uint32_t>(g.colonyHandle));
  auto r = runColonyScreen(g, kept.player);
  if (g.e) g.e->f.DeactivateHelpList();
  return r;
}

}  // namespace starmantle::game

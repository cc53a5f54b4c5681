// The combat screen: loading, remaps and closing.
#include "game/combatview/screen.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <numeric>

#include "base/index.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "game/combat/record.h"
#include "game/combat/services.h"
#include "game/combat/tactical.h"
#include "game/combatview/anim.h"
#include "game/combatview/beampics.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/log.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/turn/turn_move.h"

namespace starmantle::game {
namespace {

// Settings bytes of the screen's switches.
constexpr int kLegalBoxesSetting = 181, kGridSetting = 184;
constexpr int kCombatPalette = 3;
// The first CMBTSHP entry of a colour and the palette picture after the
// ship pictures.
constexpr int kShipsPerColour = 45, kShipPalette = 44;
// Picture 44 comes from MONSTER whoever built the ship, since the 45th entry of each CMBTSHP
// colour block holds that colour's palette.
constexpr int kMonsterPicture = 44, kMonsterPictureEntry = 25;
// Side kVeydranSide takes its 16 fighter pictures from this entry on; the other fighter sides take
// entries 0..63.
constexpr int kVeydranFighters = 64;
// Ship specials and weapons that need their effects' remaps.
constexpr int kCloakingDevice = 6, kCloak23 = 23, kBeamSpecial = 26;
constexpr int kScreenTractorBeam = 39, kBlackHoleGen = 37, kPlasmaWeb1 = 35, kPlasmaWeb2 = 45,
              kConverter = 38;
constexpr int kConverterBuilding = 42;

// Dereferences scr unchecked, so combatScreenLoad must have made the record first. Code that may
// run without a screen asks combatScreenOf and tests for null.
combatScreen& screenScrOf(Game& g) { return *tacticalOf(g).scr; }

// Only sides 0..7 have a player record to ask; every other side gets colour 0.
int colourOf(Game& g, int side) { return side >= 0 && side < 8 ? g.state->player(side).Color : 0; }

// A table sending colours first..first+n-1 to to..to+n-1.
Bytes shiftTable(int to, int n) {
  // The entries are bytes and would wrap past 255, so to + n may not exceed 256. For to 96 and n
  // 16 the table holds 96..111.
  Bytes t(u(n));
  std::iota(t.begin(), t.end(), static_cast<std::uint8_t>(to));
  return t;
}

// Changes the picture in place, so every holder of the same pointer sees the new colours.
void recolour(gfx::Picture& p, int from, int to, int n) {
  const Bytes t = shiftTable(to, n);
  p.ReplaceColorRange(t, from, n);
}

Result<picturePtr> load(Game& g, std::uint32_t archive, int entry) {
  auto name = cmbtLBX(g, archive);
  if (!name) return fail(name.error());
  return picture(g, *name, entry);
}

// Serves paletteFrom, which takes only the palette from the picture. Pictures that get recoloured
// come through load instead.
Result<picturePtr> loadCached(Game& g, std::uint32_t archive, int entry) {
  auto name = cmbtLBX(g, archive);
  if (!name) return fail(name.error());
  return cached(g, *name, entry);
}

// A ship picture by number as a builder's: MONSTER for monsters and for
// picture 44, else the builder colour's CMBTSHP entry.
Result<picturePtr> shipPictureOf(Game& g, int builder, int number, int colour) {
  // A builder above 7 uses its number directly as the MONSTER entry. For the others, colour 2 and
  // number 10 give CMBTSHP entry 2 * 45 + 10 = 100.
  if (builder > 7 || number == kMonsterPicture)
    return load(g, kMonsterLBX, number == kMonsterPicture ? kMonsterPictureEntry : number);
  return load(g, kCmbtShpLBX, colour * kShipsPerColour + number);
}

struct tint {
  int r = 0, gr = 0, b = 0, percent = 0;
};

// One remap: entries first..15 of the glass table from the tint, the beam
// colours blacked out when asked, the tables rebuilt and kept.
engine::GlassBlock buildRemap(Game& g, const std::function<tint(int)>& f, int first,
                              bool blackout) {
  // Works on the engine's live glass table and returns a saved copy, so each call overwrites what
  // the one before left there. With first = 1, entry 0 keeps its earlier value.
  engine::Engine& e = *g.e;
  for (int k = first; k < 16; ++k) {
    const tint t = f(k);
    engine::SetGlassRemapColor(e, k, t.percent, t.r, t.gr, t.b);
  }
  // Must follow the tint loop, because a tint may read these very colours, as the black hole's
  // does. They stay zeroed until another palette is loaded over them.
  if (blackout) {
    for (int c = 144; c <= 175; ++c) e.V.Palette[u(c)] = engine::Color{1, 0, 0, 0};
  }
  engine::SetPaletteChanges(e, 0, 255);
  engine::UpdateGlassRemapColors(e);
  return engine::SaveGlassRemapBlock(e);
}

// A tint from palette colour c at a percentage.
tint paletteTint(Game& g, int c, int percent) {
  // Reads the palette as it stands at the call, so the wanted effect palette has to be loaded
  // before the remap is built.
  const engine::Color& p = g.e->V.Palette[u(std::clamp(c, 0, 255))];
  return {p.R, p.G, p.B, percent};
}

// Takes the palette chunk of an effects picture into the palette.
Result<void> paletteFrom(Game& g, std::uint32_t archive, int entry) {
  auto pic = loadCached(g, archive, entry);
  if (!pic) return fail(pic.error());
  engine::setAnimationPalette(*g.e, **pic);
  return {};
}

std::vector<engine::MouseRegion> buildMouseGrid() {
  // The missile regions 577..876 keep their default values here. A cell is 20 pixels square:
  // column 3, row 2 is region 1 + 18 * 3 + 2 = 57 and covers x 60..79, y 40..59.
  std::vector<engine::MouseRegion> grid(kMouseRegions);
  grid[0] = {2, 12, 0, 0, 639, 350};
  for (int j = 0; j < kViewColumns; ++j)
    for (int k = 0; k < kViewRows; ++k)
      grid[u(kCellRegion0 + kViewRows * j + k)] = {0, 0, 20 * j, 20 * k, 20 * j + 19, 20 * k + 19};
  grid[kPanelRegion] = {1, 0, 0, 351, 639, 479};
  return grid;
}

}  // namespace

// Null both without a battle and for a battle that has no screen, so callers need only one test.
combatScreen* combatScreenOf(Game& g) { return g.tc ? g.tc->scr.get() : nullptr; }

Result<std::string> cmbtLBX(Game& g, std::uint32_t address) {
  std::string name = g.exe->cstring(address);
  if (name.empty()) return failf("no archive name at {:#x}", address);
  // The lambda takes unsigned char because toupper is undefined for negative values, which a plain
  // char may hold.
  std::ranges::transform(name, name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return name;
}

Result<void> combatScreenLoad(Game& g) {
  engine::Engine& e = *g.e;
  tactical& tc = tacticalOf(g);
  // A new record drops all pictures, field ids and remaps of an earlier screen. It is installed
  // before loading starts, so combatScreenOf already finds it while the pictures come in.
  tc.scr = std::make_shared<combatScreen>();
  combatScreen& sc = *tc.scr;
  sc.gridFlag = g.settings.Data[kGridSetting];
  sc.legalBoxes = g.settings.Data[kLegalBoxesSetting];
  // Both arrays start as zeros, and 0 is not the mark for a missing field, so they are filled
  // explicitly.
  sc.missileField.fill(kNoCombatField);
  sc.weaponBtn.fill(kNoCombatField);
  // Has to be read before DeactivateAutoFunction below; combatScreenClose puts it back.
  sc.savedAuto = e.f.GetAutoFunction();

  e.V.ResetWindow();
  playCombatMusic(g);
  engine::ZelUpdate(e);
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  engine::SetMouseList(e, engine::hiddenPointerList());
  engine::checkMouseShape(e);
  // The old screen fades out before the palette is exchanged, so it is not seen in the combat
  // colours.
  if (auto r = engine::FastFadeOut(e); !r) return r;
  if (auto r = engine::LoadPalette(e, kCombatPalette, 0, 255); !r) return r;
  engine::SetFadePercent(e, 0);
  engine::SetMouseList(e, engine::defaultPointerList());

  // The pictures in their classic order; the first failure is returned
  // once the work bitmaps are made.
  std::optional<Error> failed;
  // Once one load has failed, further calls do nothing, so the first error is kept and the loading
  // lists need no checks of their own.
  const auto take = [&](picturePtr& to, std::uint32_t archive, int entry) {
    if (failed) return;
    auto p = load(g, archive, entry);
    if (!p) {
      failed = p.error();
      return;
    }
    to = *p;
  };
  for (const auto& [to, n] : {std::pair{&sc.levelSymbol, 42},
                              {&sc.scanBtn, 1},
                              {&sc.boardBtn, 51},
                              {&sc.autoBtn, 50},
                              {&sc.fleeBtn, 53},
                              {&sc.doneBtn, 54},
                              {&sc.waitBtn, 52},
                              {&sc.infoBtn, 10},
                              {&sc.option, 2},
                              {&sc.selfDestruct, 3},
                              {&sc.weaponsBtn, 7}})
    take(*to, kCombatLBX, n);
  for (int i = 0; i < kMissilePics; ++i) take(sc.msl[u(i)], kCmbtMislLBX, i);
  for (const auto& [to, n] : {std::pair{&sc.specialsBtn, 8},
                              {&sc.mslWarningOn, 4},
                              {&sc.warningMissile, 37},
                              {&sc.warningFighter, 38},
                              {&sc.shipCursor[0], 32},
                              {&sc.shipCursor[1], 33},
                              {&sc.shipCursor[2], 34}})
    take(*to, kCombatLBX, n);
  sc.shipBitmap = gfx::NewBlankBitmap(kWorkBitmap, kWorkBitmap);
  sc.drawShipBitmap = gfx::NewBlankBitmap(kWorkBitmap, kWorkBitmap);
  sc.combatBitmap = gfx::NewBlankBitmap(kWorkBitmap, kWorkBitmap);
  for (const auto& [i, n] : {std::pair{0, 14}, {1, 15}, {2, 12}, {3, 13}})
    take(sc.shieldDiv[u(i)], kCombatLBX, n);
  // Row i holds four consecutive entries: i = 2, j = 3 is COMBAT 16 + 8 + 3 = 27.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) take(sc.shieldMask[u(i)][u(j)], kCombatLBX, 16 + 4 * i + j);
  if (failed) return fail(*failed);
  sc.mouseGrid = buildMouseGrid();
  return {};
}

combatEffects combatEffectFlags(Game& g) {
  combatEffects fx;
  const tactical& tc = tacticalOf(g);
  // Flags only ever turn on, so one ship of either side is enough. Records with a negative ship
  // index are passed over.
  for (int i = 1; i < tc.n; ++i) {
    const tship t = tsp(g, i);
    if (t.i16(tsShipIndex) < 0) continue;
    fx.darkening = fx.darkening || combatShipHasSpecial(g, i, kCloakingDevice) ||
                   combatShipHasSpecial(g, i, kCloak23);
    fx.beamPalette = fx.beamPalette || combatShipHasSpecial(g, i, kBeamSpecial);
    // Only the weapon number of each of the eight mounts is compared, not the mount's condition.
    for (int k = 0; k < 8; ++k) {
      const int w = t.i16(tw(k) + mountWeapon);
      fx.tractor = fx.tractor || w == kScreenTractorBeam;
      fx.blackHole = fx.blackHole || w == kBlackHoleGen;
      fx.plasmaWeb = fx.plasmaWeb || w == kPlasmaWeb1 || w == kPlasmaWeb2;
      fx.converter = fx.converter || w == kConverter;
    }
  }
  return fx;
}

Result<void> combatScreenRemaps(Game& g, const combatEffects& fx) {
  engine::Engine& e = *g.e;
  tactical& tc = tacticalOf(g);
  combatScreen& sc = screenScrOf(g);
  // Taken before the first buildRemap, which overwrites the live table; combatScreenClose restores
  // it.
  sc.savedGlass = engine::SaveGlassRemapBlock(e);
  // A negative colony means none is defended. The building calls for the converter remap even when
  // no ship carries weapon 38.
  const bool converterBuilding =
      tc.colony >= 0 && g.state->colony(tc.colony).Buildings[kConverterBuilding] != 0;
  if (auto r = combatShipPalette(g, tc.att); !r) return r;
  if (auto r = combatShipPalette(g, tc.def); !r) return r;
  if (fx.darkening) {
    auto p = load(g, kCombatLBX, 49);
    if (!p) return fail(p.error());
    sc.darkenPlasma = *p;
    createShipDarkenMap(g);
  }
  if (auto r = loadCombatBeamStuff(g); !r) return r;
  if (fx.beamPalette) {
    if (auto r = paletteFrom(g, kBeamsLBX, 89); !r) return r;
    e.V.refreshPalette();
  }

  // The tint runs from (15, 32, 63) at 23 percent for k = 1 to (43, 60, 63) at 65 percent for k =
  // 15. It blacks out 144..175, so the remaps below that read those colours load a palette first.
  sc.shieldRemap = buildRemap(
      g,
      [](int k) {
        return tint{2 * k + 13, 2 * k + 30, 63, 3 * k + 20};
      },
      1, true);
  if (auto r = paletteFrom(g, kCmbtSfxLBX, 52); !r) return r;
  sc.pulsarRemap = buildRemap(
      g, [&g](int k) { return paletteTint(g, 144 + k, 50 + 3 * k); }, 1, false);
  // The same formula as for the pulsar gives other tints, because the palette it reads has just
  // been replaced. Swapping these steps would mix up the two effects.
  if (auto r = paletteFrom(g, kSpherSfxLBX, 0); !r) return r;
  sc.warpCoreRemap = buildRemap(
      g, [&g](int k) { return paletteTint(g, 144 + k, 50 + 3 * k); }, 1, false);
  if (fx.tractor) {
    auto p = load(g, kCmbtSfxLBX, 2);
    if (!p) return fail(p.error());
    sc.tractorPic = *p;
    // k / 2 gives neighbouring entries one colour: 2 and 3 both read 81, 14 and 15 both read 87.
    sc.tractorRemap = buildRemap(
        g, [&g](int k) { return paletteTint(g, 80 + k / 2, 3 * k + 20); }, 1, false);
  }
  if (fx.blackHole) {
    if (auto r = paletteFrom(g, kCmbtSfxLBX, 46); !r) return r;
    // Starts at entry 0, unlike the other remaps, so colours 144..159 are used at 60 to 90
    // percent.
    sc.bhgRemap = buildRemap(
        g, [&g](int k) { return paletteTint(g, 144 + k, 2 * k + 60); }, 0, true);
  }
  // The cap sets in at k = 12, where 6 * 12 + 30 would be 102 percent.
  if (fx.plasmaWeb)
    sc.plasmaWebRemap = buildRemap(
        g, [&g](int k) { return paletteTint(g, 176 + k, std::min(6 * k + 30, 100)); }, 1, false);
  if (fx.converter || converterBuilding) {
    if (auto r = paletteFrom(g, kCmbtSfxLBX, 40); !r) return r;
    // Steps by two, so the fifteen entries spread over colours 146..174.
    sc.converterRemap = buildRemap(
        g, [&g](int k) { return paletteTint(g, 144 + 2 * k, 50 + 3 * k); }, 1, false);
  }
  // Clears what the last effect palette left in the beam colours.
  for (int c = 144; c <= 175; ++c) e.V.Palette[u(c)] = engine::Color{1, 0, 0, 0};
  return {};
}

Result<void> combatShipPalette(Game& g, int side) {
  engine::Engine& e = *g.e;
  tactical& tc = tacticalOf(g);
  combatScreen& sc = screenScrOf(g);
  // Sides above 7 find their palette in MONSTER, side 8 at entry 13. Colour 3 finds it at CMBTSHP
  // 3 * 45 + 44 = 179.
  auto pal = side > 7 ? load(g, kMonsterLBX, side + 5)
                      : load(g, kCmbtShpLBX, colourOf(g, side) * kShipsPerColour + kShipPalette);
  if (!pal) return fail(pal.error());
  gfx::Picture& p = **pal;
  if (side == tc.def && side < 9) {
    // Size 0 doubles as "no planet": without a colony, or with one of size 0, mapPlanet stays
    // null.
    int size = 0, colour = 0;
    if (side == kVeydranSide) {
      size = colour = 2;
    } else if (tc.colony >= 0) {
      size = g.state->planet(g.state->colony(tc.colony).Planet).Size;
      colour = colourOf(g, side);
    }
    if (size != 0) {
      // Colour 3 and size 4 give entry 12 + 4 + 54 = 70; side kVeydranSide, with 2 for both, gives
      // 64.
      auto map = load(g, kCombatLBX, colour * 4 + size + 54);
      if (!map) return fail(map.error());
      sc.mapPlanet = *map;
      p.ShiftPaletteRange(96);
      engine::setAnimationPalette(e, p);
      // Moves the planet's colours 80..95 to 96..111, inside the defender's range.
      recolour(*sc.mapPlanet, 80, 96, 16);
    }
  }
  p.ShiftPaletteRange(side == tc.att ? 32 : 96);
  engine::setAnimationPalette(e, p);
  return {};
}

Result<void> combatShipPictures(Game& g) {
  tactical& tc = tacticalOf(g);
  combatScreen& sc = screenScrOf(g);
  for (const int side : {static_cast<int>(tc.att), static_cast<int>(tc.def)}) {
    const bool attacker = side == tc.att;
    if (side >= 0 && side <= kVeydranSide) {
      const int first = side == kVeydranSide ? kVeydranFighters : 0;
      const int count = side == kVeydranSide ? 16 : kFighterPics;
      for (int i = 0; i < count; ++i) {
        auto p = load(g, kCmbtFgtrLBX, first + i);
        if (!p) return fail(p.error());
        recolour(**p, 80, attacker ? 32 : 96, 16);
        sc.fighter[u(side)][u(i)] = *p;
      }
    }
    // Records of one side with the same picture number share one picture. The map starts afresh
    // for each side, as the two sides need different colours.
    std::map<int, picturePtr> byNumber;
    for (int i = 1; i < tc.n; ++i) {
      const tship t = tsp(g, i);
      if (t.u8(tsOwner) != side) continue;
      const int number = t.i16(tsPicture);
      auto it = byNumber.find(number);
      if (it == byNumber.end()) {
        auto p = shipPictureOf(g, t.u8(tsBuilder), number, colourOf(g, side));
        if (!p) return fail(p.error());
        // Ship pictures use the attacker's range 32..63 as loaded, so only the defender's are
        // moved, to 96..127.
        if (!attacker) recolour(**p, 32, 96, 32);
        it = byNumber.emplace(number, *p).first;
      }
      setRecordPicture(g, i, it->second);
    }
  }
  // Makes the shield remap the live one; it is empty if combatScreenRemaps has not run.
  if (sc.shieldRemap) engine::RestoreGlassRemapBlock(*g.e, *sc.shieldRemap);
  return {};
}

Result<picturePtr> combatShipPicture(Game& g, int record) {
  tactical& tc = tacticalOf(g);
  const tship t = tsp(g, record);
  const int owner = t.u8(tsOwner), builder = t.u8(tsBuilder);
  // The stored picture serves only while owner and builder agree. Otherwise one is loaded in the
  // builder's colour at each call, moved to the owner's range and not stored.
  if (picturePtr p = recordPicture(g, record); p && owner == builder) return p;
  auto p = shipPictureOf(g, builder, t.i16(tsPicture), colourOf(g, builder));
  if (!p) return fail(p.error());
  if (owner == tc.att)
    recolour(**p, 96, 32, 32);
  else
    recolour(**p, 32, 96, 32);
  return *p;
}

void setRecordPicture(Game& g, int record, picturePtr pic) {
  combatScreen& sc = screenScrOf(g);
  sc.shipPics.push_back(std::move(pic));
  // The size after the push is the slot counted from 1, which leaves 0 for "no picture". Setting a
  // record again appends another entry, so slots already given out stay valid.
  tsp(g, record).set32(tsPictureSlot, static_cast<std::int64_t>(sc.shipPics.size()));
}

picturePtr recordPicture(Game& g, int record) {
  combatScreen* sc = combatScreenOf(g);
  if (sc == nullptr) return {};
  const std::int32_t slot = tsp(g, record).i32(tsPictureSlot);
  // Slots of 0 or below and slots past the end give null instead of reading outside the list.
  if (slot <= 0 || static_cast<std::size_t>(slot) > sc->shipPics.size()) return {};
  return sc->shipPics[u(slot - 1)];
}

Result<void> loadCombatColonyPicture(Game& g, int colony) {
  combatScreen* sc = combatScreenOf(g);
  // Without a screen there is nothing to load, and that counts as success.
  if (sc == nullptr) return {};
  const Planet& pl = g.state->planet(g.state->colony(colony).Planet);
  const int c = pl.Climate, s = pl.Size;
  // Each climate has six entries: the pictures by size, then the palette. Climate 3 and size 2 use
  // palette 23, picture 20 and, for planet2, the size 0 picture 18.
  if (auto r = paletteFrom(g, kCmbtPlntLBX, 6 * c + 5); !r) return r;
  auto planet = load(g, kCmbtPlntLBX, 6 * c + s);
  if (!planet) return fail(planet.error());
  sc->planet = *planet;
  // The size 0 picture is already the second one, so both pointers share it.
  if (s == 0) {
    sc->planet2 = sc->planet;
    return {};
  }
  auto second = load(g, kCmbtPlntLBX, 6 * c);
  if (!second) return fail(second.error());
  sc->planet2 = *second;
  return {};
}

Result<void> combatScreenClose(Game& g) {
  engine::Engine& e = *g.e;
  combatScreen& sc = screenScrOf(g);
  engine::ClearFields(e);
  e.f.DeactivateAutoFunction();
  e.f.SetHelpList({});
  e.f.DeactivateHelpList();
  engine::SetMouseList(e, engine::hiddenPointerList());
  engine::checkMouseShape(e);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  for (int c = 160; c <= 254; ++c) e.V.Palette[u(c)] = engine::Color{1, 0, 0, 0};
  // Put back only after the fade, so the former screen's redraw function does not run while this
  // one goes dark.
  e.f.PutAutoFunction(sc.savedAuto);
  playBackgroundMusic(g);
  updateShipIconsInBetweenTurns(g);
  engine::RestoreGlassRemapBlock(e, sc.savedGlass);
  if (g.ms) g.ms->drawToBack = true;
  return fadeIntoScreen(
      g, [&g] { return drawMiniMainScreen(g); }, 0);
}

std::optional<std::int64_t> humanTacticalAutoField(Game& g) {
  const combatScreen* sc = combatScreenOf(g);
  // A missing field is -1000, so testing for a negative id covers it; the id counts only while a
  // human's input is awaited.
  if (sc == nullptr || !sc->humanInput || sc->autoField < 0) return std::nullopt;
  return sc->autoField;
}

}  // namespace starmantle::game

// The ship view popup: its record filled from a ship of the State or from a
// tactical record, and its modal loop with the rename field.
#include "game/design/shipview.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/field_draw.h"
#include "engine/input_scan.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/design/equipment.h"
#include "game/design/services.h"
#include "game/design/ship_bonuses.h"
#include "game/galaxy/shipstats.h"
#include "game/galaxy/system_display.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Fills a view record from a ship of the State or from the bytes of a tactical record, and runs
// the modal popup that shows one. Both ways in meet in runView: a ship index loads the record,
// offers the rename field and writes the name back at the end, while index -1 with a given record
// only shows it. The redraw callback and the input loop draw from the same shipView, which lives
// on runView's stack. A guard object therefore puts the old callback back before that view is
// gone, on errors as well.
constexpr const char* kCombatArchive = "COMBAT.LBX";
constexpr int kRemapSource = 11;
constexpr const char* kFleetIcons = "FLTICONS.LBX";
// The flat address of the leader picture archive's name.
constexpr std::uint32_t kLeaderArchiveName = 0x182278;
// Bases to which the leader's Picture is added: for Picture 3, a State ship loads 24 and a
// tactical record 280.
constexpr int kPortraitSmall = 21, kPortraitLarge = 277;

// A special counts only while its bit is set in specials and clear in damaged. For s = 27 that is
// byte 3, bit value 8; s must stay within 0..39, the five bytes held.
bool fitted(const viewShip& v, int s) {
  const auto byte = static_cast<std::size_t>(s / 8);
  const int bit = 1 << (s % 8);
  return (v.specials[byte] & bit) != 0 && (v.damaged[byte] & bit) == 0;
}

// Low byte first, with the sign kept: bytes FF FF give -1, the value loadIcon tests for no
// officer. The caller must make sure that at + 1 lies inside the span.
std::int16_t le16(std::span<const std::uint8_t> t, std::size_t at) {
  return static_cast<std::int16_t>(t[at] | t[at + 1] << 8);
}

// What the popup puts back on every way out: the redraw function, the help
// switch and, once it was saved, the field table of the screen under it.
class keptScreen {
 public:
  // Must be built before the popup installs its own redraw function, since the values to put back
  // are read here.
  explicit keptScreen(engine::Engine& e)
      : e_(e),
        fn_(e.f.GetAutoFunction()),
        active_(e.f.autoActive),
        delay_(e.f.autoDelay),
        help_(e.f.HelpActive()) {}
  ~keptScreen() {
    // Empty when the popup failed before saveFields, in which case the field table is left alone.
    if (fields_) engine::RestoreFieldStats(e_, *fields_);
    if (help_) {
      e_.f.SetHelpActive(true);
    } else {
      e_.f.DeactivateHelpList();
    }
    e_.f.PutAutoFunction(fn_);
    e_.f.autoActive = active_;
    e_.f.autoDelay = delay_;
  }
  keptScreen(const keptScreen&) = delete;
  keptScreen& operator=(const keptScreen&) = delete;
  void saveFields() { fields_ = engine::SaveFieldStats(e_); }

 private:
  engine::Engine& e_;
  engine::AutoFunction fn_;
  bool active_;
  std::int64_t delay_;
  bool help_;
  std::optional<engine::FieldStats> fields_;
};

// The address holds a pointer to the name, not the name itself, hence the two reads.
Result<std::string> leaderArchiveName(Game& g) {
  return g.exe->cstring(g.exe->u32(kLeaderArchiveName));
}

// Needs the record's owner and officer already filled in. Without an officer the icon follows the
// owner's race, and owners above 7 borrow player 0's; otherwise officer is used as a leader index.
Result<void> loadIcon(Game& g, shipView& view, bool ofState) {
  const State& s = *g.state;
  const viewShip& r = view.rec;
  if (r.officer == -1) {
    const int owner = r.owner > 7 ? 0 : r.owner;
    auto p = picture(g, kFleetIcons, s.player(owner).Race);
    if (!p) return fail(p.error());
    view.icon = *p;
    return {};
  }
  auto name = leaderArchiveName(g);
  if (!name) return fail(name.error());
  const int first = ofState ? kPortraitSmall : kPortraitLarge;
  auto p = picture(g, *name, first + s.leader(r.officer).Picture);
  if (!p) return fail(p.error());
  view.icon = *p;
  return {};
}

// The name as typed: up to its first zero, spaces trimmed at both ends.
std::string typedName(const std::array<char, 16>& buffer) {
  std::string t(buffer.data(), std::find(buffer.begin(), buffer.end(), '\0'));
  // A name of nothing but spaces comes back empty, which runView takes as no change.
  const auto first = t.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return t.substr(first, t.find_last_not_of(' ') - first + 1);
}

Result<void> runView(Game& g, int ship, const viewShip* given) {
  engine::Engine& e = *g.e;
  shipView view;
  if (given) view.rec = *given;
  // Declared after view so that it is destroyed first: the old redraw function is back before the
  // view captured by the popup's callback disappears.
  keptScreen kept(e);
  e.V.SetPageBack();
  --g.sd->shipFrame;
  // The screen underneath is drawn once more to the back page and copied to the off page, so its
  // redraw function has to run before the popup's replaces it.
  if (e.f.GetAutoFunction()) {
    if (auto r = e.f.GetAutoFunction().Run(); !r) return r;
  }
  if (auto r = drawVisibleFieldsBack(g); !r) return r;
  e.V.CopyBackToOff();
  if (auto r = engine::TogglePages(e); !r) return r;
  e.f.AssignAutoFunction([&g, &view] { return combatDrawViewShip(g, view); }, 1);
  e.f.ActivateAutoFunction();

  std::array<char, 16> name{};
  const bool ofState = ship != -1;
  if (ofState) {
    if (auto r = loadDisplayCombatShip(g, view, ship); !r) return r;
    // The input field edits this copy; the ship's stored name changes only after the loop has
    // ended normally.
    std::copy_n(view.rec.name.begin(), name.size(), name.begin());
    // The loader does not set these three. They are asked for after it because it resets the
    // record and may first change the ship's equipment.
    const combatBonuses b = getShipCombatBonuses(g, ship);
    view.rec.defense = b.defense;
    view.rec.evasion = b.evasion;
    view.rec.attack = b.attack;
    auto pic = cached(g, kCombatArchive, kRemapSource);
    if (!pic) return fail(pic.error());
    if (auto r = engine::CalculatePictureRemapColors(e, **pic); !r) return r;
    const engine::ColorTable& remap = e.remapS.picture;
    view.colorRul = {remap[132], remap[140], remap[138], remap[140],
                     remap[140], remap[140], remap[140], remap[140]};
  }
  if (auto r = loadIcon(g, view, ofState); !r) return r;

  // Has to precede the first field added below, or the popup's fields would be saved along with
  // the screen's.
  kept.saveFields();
  if (ofState && e.text) {
    e.text->P.SetStyleShadow(4, view.colorRul, 0);
    auto f =
        engine::AddContinuousStringInputField(e, 262, 50, 103, 12, name, 15, 0, nullptr, -1, 0);
    if (!f) return fail(f.error());
    // The loop does not compare against this field, so input reported for it redraws the popup
    // without closing it.
    auto h = engine::AddHiddenField(e, 268, 50, 383, 64, "", -1);
    if (!h) return fail(h.error());
  }
  auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, "", -1);
  if (!whole) return fail(whole.error());

  // Only the whole-screen field ends the loop, after one last redraw. An error returns directly
  // and so skips the rename.
  for (;;) {
    auto input = engine::getInput(e);
    if (!input) return fail(input.error());
    e.V.SetPageOff();
    if (auto r = combatDrawViewShip(g, view); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (*input == *whole) break;
  }

  if (ofState) {
    const std::string text = typedName(name);
    if (!text.empty()) {
      auto& stored = g.state->Ships[static_cast<std::size_t>(ship)].Design.Name;
      // Cleared first so a shorter name leaves no tail: Nova written over Avenger would otherwise
      // read Novager.
      stored.fill(0);
      std::copy_n(text.begin(), std::min(text.size(), stored.size()), stored.begin());
    }
  }
  return {};
}

}  // namespace

// Unpacks fixed byte offsets. The last byte read is 312, so a span shorter than 313 yields a
// default record instead of a partial one.
viewShip viewShipFromRecord(std::span<const std::uint8_t> t) {
  viewShip v;
  if (t.size() < 313) return v;
  std::copy_n(t.begin(), 16, v.name.begin());
  v.id = le16(t, 30);
  v.owner = t[32];
  v.cloaked = t[36];
  v.size = t[37];
  v.shield = t[38];
  v.shieldBlock = le16(t, 39);
  for (std::size_t i = 0; i < 4; ++i) v.arcShields[i] = le16(t, 41 + 2 * i);
  v.drive = t[49];
  v.computer = t[50];
  v.armor = t[51];
  v.attack = le16(t, 52);
  v.defense = le16(t, 54);
  v.evasion = le16(t, 56);
  v.speed = le16(t, 59);
  v.flag4b = t[75];
  std::copy_n(t.begin() + 76, 5, v.specials.begin());
  for (std::size_t i = 0; i < 8; ++i) {
    // Eight slots of 11 bytes: the last starts at 159 and ends at 169, just before structure at
    // 170.
    const std::size_t m = 82 + 11 * i;
    viewWeapon& w = v.weapons[i];
    w.weapon = le16(t, m);
    w.count = t[m + 2];
    w.arc = t[m + 3];
    w.mods = static_cast<std::uint16_t>(le16(t, m + 4));
    w.ammo = le16(t, m + 6);
    w.ready = t[m + 8];
    w.count2 = t[m + 9];
    w.used = t[m + 10];
  }
  v.structure = le16(t, 170);
  v.crew = t[172];
  v.officer = le16(t, 173);
  v.marines = t[175];
  v.captured = t[176];
  std::copy_n(t.begin() + 178, 5, v.damaged.begin());
  std::copy_n(t.begin() + 184, 8, v.weaponOK.begin());
  v.structDamage = le16(t, 192);
  v.armorHits = le16(t, 194);
  v.picture = le16(t, 196);
  v.driveMax = le16(t, 202);
  v.computerMax = le16(t, 204);
  v.shieldMax = le16(t, 254);
  v.driveCur = le16(t, 256);
  v.computerCur = le16(t, 258);
  v.shieldCur = le16(t, 308);
  v.builder = t[312];
  return v;
}

// Sets full hits from the hull table, so size, drive, shield and both special arrays must be
// filled in beforehand. The current shield hits are left to the caller.
void initInternalSpace(Game& g, shipView& view) {
  viewShip& r = view.rec;
  r.driveMax = r.drive != 0 ? equipI16(g, kHullsTable, r.size, 12) : 0;
  if (fitted(r, 27)) r.driveMax = static_cast<std::int16_t>(r.driveMax * 3);
  r.computerMax = equipI16(g, kHullsTable, r.size, 10);
  r.shieldMax = r.shield != 0 ? equipI16(g, kHullsTable, r.size, 14) : 0;
  r.driveCur = r.driveMax;
  r.computerCur = r.computerMax;
}

Result<void> loadDisplayCombatShip(Game& g, shipView& view, int ship) {
  if (ship < 0 || ship >= kMaxShips) return failf("Load_Display_Combat_Ship_: no ship {}", ship);
  // Comes before the design is read, so the record shows the updated equipment.
  if (g.settings.Data[216] == 1) updateStrategicShip(g, ship);
  const Ship& sh = g.state->Ships[static_cast<std::size_t>(ship)];
  const save::Design& d = sh.Design;
  viewShip& r = view.rec;
  r = viewShip{};
  const auto end = std::find(d.Name.begin(), d.Name.end(), 0);
  std::copy(d.Name.begin(), end, r.name.begin());
  r.owner = static_cast<std::uint8_t>(sh.Owner);
  r.builder = d.Builder;
  r.cloaked = 0;
  r.shield = d.Shield;
  r.computer = d.Computer;
  r.drive = d.Drive;
  r.size = d.Size;
  r.id = static_cast<std::int16_t>(ship);
  r.specials = d.Specials;
  r.damaged = sh.DamagedSpecials;
  for (std::size_t i = 0; i < 8; ++i) {
    viewWeapon& w = r.weapons[i];
    if (d.Type != 0) {
      w.weapon = 0;
      continue;
    }
    const save::WeaponSlot& slot = d.Weapons[i];
    w.weapon = slot.Weapon;
    w.count = slot.Working;
    w.arc = slot.Arc == 16 ? 15 : slot.Arc;
    w.mods = slot.Mods;
    w.ammo = slot.Ammo;
    w.ready = 1;
    w.count2 = w.count;
    w.used = 0;
    // Kind 1 keeps the slot's own ammo, kind 2 has none, and the others take the weapon table's
    // figure in place of the slot's.
    switch (wpnU8(g, w.weapon, kWpnKind)) {
      case 1:
        break;
      case 2:
        w.ammo = 0;
        break;
      default:
        w.ammo = wpnU8(g, w.weapon, kWpnAmmo);
        break;
    }
    // Weapon 33 holds one total for the whole slot: 3 mounts with 4 each give 12. The switch must
    // have settled the ammo per mount first.
    if (w.weapon == 33) w.ammo = static_cast<std::int16_t>(w.ammo * w.count);
  }
  r.weaponOK.fill(1);
  r.crew = sh.CrewLevel;
  r.officer = sh.Officer;
  if (d.Type != 0 || sh.Owner >= 9) {
    r.marines = 255;
  } else {
    r.marines = equipU8(g, kHullsTable, r.size, 4);
    if (fitted(r, 36)) r.marines = static_cast<std::uint8_t>(r.marines * 2);
  }
  // Structure stays at its full value with the damage kept apart in structDamage, whereas
  // armorHits already has the damage taken off.
  r.structure = static_cast<std::int16_t>(shipStructure(g, ship));
  r.armorHits = static_cast<std::int16_t>(shipArmorHits(g, ship) - sh.ArmorDamage);
  r.armor = d.Armor;
  r.structDamage = sh.StructureDamage;
  r.picture = r.size == 5 ? 43 : static_cast<std::int8_t>(d.Picture);
  r.flag4b = 0;
  // Resets current drive and computer hits to full, so the damage has to be applied after it.
  initInternalSpace(g, view);
  // Shield and drive damage are percentages, rounded down: 15 hits at 30 damage leave 10. Computer
  // damage is subtracted as plain hits.
  r.shieldCur = static_cast<std::int16_t>(r.shieldMax * (100 - sh.ShieldDamage) / 100);
  r.driveCur = static_cast<std::int16_t>(r.driveMax * (100 - sh.DriveDamage) / 100);
  r.computerCur = static_cast<std::int16_t>(r.computerMax - sh.ComputerDamage);
  if (r.shield == 0) {
    r.shieldBlock = 0;
  } else {
    // The factor runs 1 to 5 for sizes 0 to 4, then skips to 7 for size 5.
    const int f = r.size < 5 ? r.size + 1 : r.size + 2;
    int b = f * equipI16(g, kShieldsTable, r.shield, 28) * 5;
    if (fitted(r, 20)) b = b * 3 / 2;
    if (r.shieldMax == 0) return fail("Load_Display_Combat_Ship_: shield hits 0 (divide by zero)");
    // Scales by the shield hits left and rounds up: with b = 25 and 3 of 10 hits, 7.5 becomes 8,
    // so a positive b never falls to 0 while a hit remains.
    r.shieldBlock = static_cast<std::int16_t>((r.shieldCur * b + r.shieldMax - 1) / r.shieldMax);
  }
  r.arcShields.fill(r.shieldBlock);
  int speed = d.CombatSpeed + (fitted(r, 2) ? 5 : 0);
  if (r.drive == 0) {
    speed = 0;
  } else {
    const int h = r.driveMax / 2;
    // Equal only when driveMax is 0, the one case where the divisor below would be zero.
    if (r.driveMax == h) return fail("Load_Display_Combat_Ship_: no drive hits (divide by zero)");
    // Speed falls in a straight line to 0 at half the drive's hits: speed 10 with 15 of 20 hits
    // gives 5, and 8 hits would go negative but for the clamp.
    speed = std::max(0, speed * (r.driveCur - h) / (r.driveMax - h));
  }
  // Added after the scaling, so drive damage does not reduce this bonus.
  if (sh.Owner >= 0 && sh.Owner < kMaxPlayers &&
      g.state->Players[static_cast<std::size_t>(sh.Owner)].Picks[29] != 0)
    speed += 4;
  r.speed = static_cast<std::int16_t>(speed);
  return {};
}

Result<void> drawVisibleFieldsBack(Game& g) { return engine::drawVisibleFieldsOn(*g.e, true); }

Result<void> detailedViewShipRec(Game& g, int ship) {
  // Index -1 is what runView reads as the tactical path, which without a record would show an
  // empty one.
  if (ship == -1) return fail("ship view: no record given");
  return runView(g, ship, nullptr);
}

Result<void> detailedViewShipRec(Game& g, const viewShip& given) { return runView(g, -1, &given); }

}  // namespace starmantle::game

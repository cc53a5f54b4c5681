// The rescue of Vorevu after the guardian of Kyrse is beaten: the Avenger
// and its captain, the technologies that come with them, and the popup
// that lists those technologies.
#include "game/galaxy/vorevu.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "game/ai/services.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/services.h"
#include "game/turn/tech.h"

namespace starmantle::game {
namespace {

// Combat speed by drive and hull size: byte 26 + size of a drive's record.
constexpr std::uint32_t kCombatSpeeds = 0x17FE90;
// The distance in bytes between two drives' records. The base address above already includes the
// 26, so a lookup adds only the record offset and the hull size.
constexpr std::uint32_t kDriveRecord = 46;
constexpr std::uint32_t kListIndent = 0x179B1D;
constexpr std::uint32_t kListMark = 0x179B20;
constexpr std::uint32_t kLineBreak = 0x179B23;
constexpr int kHeadingAlone = 37;   // Vorevu did not join
constexpr int kHeadingJoined = 38;  // Vorevu captains the ship
constexpr int kMaxCaptains = 3;     // Vorevu joins only an empire with at most this many

// Plain ints keep the weapon table short; the values are narrowed to the record's types when they
// are copied into the design.
struct slotSpec {
  int weapon, count, arc, mods, ammo;
};

// Status 2, 5 and 6 do not count, and 6 is what Vorevu himself gets when he does not join.
bool captain(const Leader& l, int player) {
  return l.Owner == player && l.Type == 0 &&
         (l.Status == 0 || l.Status == 1 || l.Status == 3 || l.Status == 4);
}

}  // namespace

save::Design vorevuShipDesign(Game& g) {
  save::Design d;
  constexpr std::string_view kName = "Avenger";
  // Seven characters are copied without a terminator; the name ends at the zero already in the
  // fresh record.
  std::copy(kName.begin(), kName.end(), d.Name.begin());
  d.Size = 3;
  d.Type = 0;
  d.Shield = 0;
  d.Drive = 6;
  d.FTLSpeed = 8;
  d.Computer = 5;
  d.Armor = 6;
  // Each number is a bit index into the byte array: 7 sets 0x80 in byte 0, 24 sets 0x01 in byte 3
  // and 33 sets 0x02 in byte 4.
  for (int n : {7, 24, 33})
    d.Specials[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1 << (n % 8));
  constexpr slotSpec kWeapons[] = {
      {4, 4, 1, 2, 0},   {11, 2, 1, 2, 0}, {4, 10, 1, 0, 0},
      {13, 2, 15, 0, 0}, {4, 10, 1, 4, 0}, {24, 15, 1, 0, 10},
  };
  for (std::size_t i = 0; i < std::size(kWeapons); ++i) {
    save::WeaponSlot& w = d.Weapons[i];
    w.Weapon = static_cast<std::int16_t>(kWeapons[i].weapon);
    w.Count = w.Working = static_cast<std::uint8_t>(kWeapons[i].count);
    w.Arc = static_cast<std::uint8_t>(kWeapons[i].arc);
    w.Mods = static_cast<std::uint16_t>(kWeapons[i].mods);
    w.Ammo = static_cast<std::uint8_t>(kWeapons[i].ammo);
  }
  d.Picture = 44;
  // Stays only in the bare design; the assignment to a player overwrites it with that player.
  d.Builder = 8;
  d.Cost = 500;
  // Drive 6 and size 3 read the byte at offset 46 * 6 + 3 = 279 from the table's base, and 2 is
  // added to it.
  d.CombatSpeed =
      static_cast<std::uint8_t>(g.exe->u8(kCombatSpeeds + kDriveRecord * d.Drive + d.Size) + 2);
  d.BuildDate = 0;
  return d;
}

// The ship is replaced in its own slot, so the ship count and the other ships' indexes stay as
// they are.
int assignVorevuShipToPlayer(Game& g, int player) {
  State& s = *g.state;
  const int ships = std::clamp<int>(s.NumShips, 0, kMaxShips);
  for (int i = 0; i < ships; ++i) {
    Ship& sh = s.Ships[static_cast<std::size_t>(i)];
    if (sh.Owner != kGuardianOwner) continue;
    // Starting from a fresh record drops the old ship's experience, damage and other leftovers.
    Ship rescued;
    rescued.Design = vorevuShipDesign(g);
    rescued.Design.Builder = static_cast<std::uint8_t>(player);
    rescued.Owner = static_cast<std::int8_t>(player);
    rescued.Status = 0;
    rescued.Location = 0;
    rescued.X = s.Stars[0].X;
    rescued.Y = s.Stars[0].Y;
    // Provisional: the caller sets it to -1 when Vorevu does not join.
    rescued.Officer = kVorevu;
    sh = rescued;
    return i;
  }
  return -1;
}

void getRandomVeydranTech(Game& g, int player, int n) {
  std::vector<int> candidates;
  for (int app = 0; app < kTechApps; ++app) {
    if (techAppFieldOf(g, app) == kVeydranField && playerMayGetTechApp(g, player, app))
      candidates.push_back(app);
  }
  // k is the number of candidates still in play. The loop count is fixed before k shrinks: with
  // five candidates and n = 3 the draws are out of 5, 4 and 3.
  int k = static_cast<int>(candidates.size());
  for (int i = std::min(k, n); i > 0; --i) {
    // The generator returns 1 to k, hence the minus one for an index.
    const int r = static_cast<int>(g.state->Random.Random(static_cast<std::uint32_t>(k))) - 1;
    const int app = candidates[static_cast<std::size_t>(r)];
    playerGetsTechApp(g, player, app);
    g.vorevuTechs.push_back(static_cast<std::int16_t>(app));
    // The last live candidate moves into the drawn slot and k drops, so nothing is granted twice.
    candidates[static_cast<std::size_t>(r)] = candidates[static_cast<std::size_t>(k - 1)];
    --k;
  }
}

// The ship comes first because its index becomes Vorevu's location.
void giveVorevuSpecial(Game& g, int player) {
  State& s = *g.state;
  const int ship = assignVorevuShipToPlayer(g, player);
  int captains = 0;
  // Counted before Vorevu's record changes, so he takes no place himself unless he already serves
  // this player.
  for (const Leader& l : s.Leaders) captains += captain(l, player) ? 1 : 0;
  Leader& vorevu = s.Leaders[kVorevu];
  if (ship >= 0 && captains <= kMaxCaptains) {
    vorevu.Status = 1;
    vorevu.Location = static_cast<std::int16_t>(ship);
    vorevu.Owner = static_cast<std::int8_t>(player);
    giveLeaderSpecialsToPlayer(g, kVorevu, player);
  } else {
    // Status 6 also tells the popup to use the heading for a rescue without him.
    vorevu.Location = -1;
    vorevu.Status = 6;
    vorevu.Owner = -1;
    if (ship >= 0) {
      s.Ships[static_cast<std::size_t>(ship)].Officer = -1;
    } else {
      logOnce(g, "Give_Player_Vorevu_Special_ writes ship -1's officer; skipped");
    }
  }
  // Emptied first so that the popup lists this rescue's gains only; application 47 then leads the
  // list when it is granted.
  g.vorevuTechs.clear();
  if (playerMayGetTechApp(g, player, kVorevuTechApp)) {
    playerGetsTechApp(g, player, kVorevuTechApp);
    g.vorevuTechs.push_back(kVorevuTechApp);
  }
  getRandomVeydranTech(g, player, 3);
  updateShipIconsInBetweenTurns(g);
}

Result<void> rescuedVorevuPopup(Game& g) {
  if (g.vorevuTechs.empty()) return {};
  const bool alone = g.state->Leaders[kVorevu].Status == 6;
  std::string text = hMessage(g, alone ? kHeadingAlone : kHeadingJoined);
  for (const std::int16_t app : g.vorevuTechs) {
    auto name = techAppName(g, app);
    if (!name) return fail(name.error());
    text += g.exe->cstring(kListIndent);
    text += g.exe->cstring(kListMark);
    text += *name;
    text += g.exe->cstring(kLineBreak);
  }
  // Without an engine there is no box to show, so the same text goes to the log.
  if (!g.e) {
    Log(g, text);
    return {};
  }
  if (auto r = userBox(g, g.ms->drawToBack, text, 0); !r) return fail(r.error());
  g.fullDrawScreen = true;
  return {};
}

}  // namespace starmantle::game

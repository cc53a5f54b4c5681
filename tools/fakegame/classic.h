#pragma once

// The synthetic classic data of the fake KYRSE2.EXE: one row per classic
// address that the program reads, with invented values.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace starmantle::fakegame {

// How the program reaches a row: read by its address (a line "ADDR LEN" of
// tools/exedata/reads.txt), string pointers read as E strings (a line
// "slots ADDR COUNT"), or a text that only such pointers reach.
enum class Role { Read, Slots, Text };

struct ClassicValue {
  std::uint32_t address;
  Bytes bytes;
  std::string_view meaning;
  Role role = Role::Read;
};

// Every synthetic value by address. Later work that reads new addresses
// adds rows here, so that runs on a fakegame directory keep reaching its
// screens.
const std::vector<ClassicValue>& classicTable();

// The rows of the technology and equipment tables (tech.cpp), part of
// classicTable().
std::vector<ClassicValue> techValues();

// The rows of the game rules' tables (rules.cpp), part of classicTable().
std::vector<ClassicValue> rulesValues();

// The rows of the galaxy map (mapview.cpp), part of classicTable().
std::vector<ClassicValue> mapValues();

// The rows of a new galaxy's tables (galaxy.cpp), part of classicTable().
std::vector<ClassicValue> galaxyValues();

// The rows of the turn driver, the Veydran raids and the rescue of Vorevu
// (turn.cpp), part of classicTable().
std::vector<ClassicValue> turnValues();

// The rows of the system display (sysdisplay.cpp), part of classicTable().
std::vector<ClassicValue> systemDisplayValues();
// The rows of the main screen's popups (mainpups.cpp), part of
// classicTable().
std::vector<ClassicValue> mainPupsValues();
// The rows of the special popups (specialpopups.cpp), part of
// classicTable().
std::vector<ClassicValue> specialPopupsValues();
// The rows of the audiences (diplomacy.cpp), part of classicTable().
std::vector<ClassicValue> diplomacyValues();
// The rows of the races screen and the race report (races.cpp), part of
// classicTable().
std::vector<ClassicValue> raceValues();
// The rows of the start-of-turn reports, the news, the council and the
// turn summary (reports.cpp), part of classicTable().
std::vector<ClassicValue> reportsValues();

// The rows of the information screen and its pages (info.cpp), part of
// classicTable().
std::vector<ClassicValue> infoValues();
// The information screen's 17-byte panel records: the rectangle, then
// three colour triples; areas puts several one after another.
Bytes area(int x1, int y1, int x2, int y2);
Bytes areas(std::initializer_list<std::array<int, 4>> boxes);
// A list layout at address with n item places, firstRow + rowStep * k
// apart, each place a field of rowStep rows; its tables and six colour sets
// lie from tables on, reached only through its pointers (reports.cpp).
std::vector<ClassicValue> listLayoutRows(std::uint32_t address, std::uint32_t tables, int x, int y,
                                         int width, int maxY, int n, int firstRow, int rowStep,
                                         std::string_view meaning);

// The rows of the score screen, the hall of fame and the reference pages
// (score.cpp), part of classicTable().
std::vector<ClassicValue> scoreValues();

// The rows of the leaders screen (leaders.cpp), part of classicTable().
std::vector<ClassicValue> leaderScreenValues();

// The rows of the ship design screen (design.cpp), part of classicTable().
std::vector<ClassicValue> designValues();

// The rows of the automatic ship designer (designer.cpp), part of
// classicTable().
std::vector<ClassicValue> designerValues();

// The rows of the race selection and the custom-race screen (racesel.cpp),
// part of classicTable().
std::vector<ClassicValue> raceSelValues();
// The rows of a new game's empires and home worlds (empires.cpp), part of
// classicTable().
std::vector<ClassicValue> empireValues();

// The rows of the colony screens (colony.cpp), part of classicTable().
std::vector<ClassicValue> colonyValues();
// The colony combat popup's and the ground replay's (colonycombat.cpp).
std::vector<ClassicValue> colonyCombatValues();
std::vector<ClassicValue> planetSummaryValues();

// The rows of the new-game settings screen and the new game's closing
// grants (newgame.cpp), part of classicTable().
std::vector<ClassicValue> newGameValues();

// The rows of the network set-up screens (netsetup.cpp), part of
// classicTable().
std::vector<ClassicValue> netSetupValues();

// The rows of the research screens (research.cpp), part of classicTable().
std::vector<ClassicValue> researchValues();

// The rows of the tactical battle (combat.cpp), part of classicTable().
std::vector<ClassicValue> combatValues();
// The rows of the weapon-fire effects (beams.cpp), part of classicTable().
std::vector<ClassicValue> beamValues();

// The rows of the combat screen's inputs and panels (combatpanel.cpp),
// part of classicTable().
std::vector<ClassicValue> combatPanelValues();

// The rows of the battle popups (combatpopups.cpp), part of classicTable().
std::vector<ClassicValue> combatPopupsValues();

// The rows of the combat screen (combatscreen.cpp), part of classicTable().
std::vector<ClassicValue> combatScreenValues();

// The rows of the ship view and the leader popups (shipview.cpp), part of
// classicTable().
std::vector<ClassicValue> shipViewValues();
// The rows of the fleet screen (fleetscreen.cpp), part of classicTable().
std::vector<ClassicValue> fleetScreenValues();

// The fake executable: one data object over the classic data addresses,
// zero except where the table puts its values.
// A text with its terminating zero, as the classic tables store it.
inline Bytes text(std::string_view s) {
  Bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// Little-endian 16-bit words.
inline Bytes le16s(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return b;
}

Bytes fakeExecutable();

}  // namespace starmantle::fakegame

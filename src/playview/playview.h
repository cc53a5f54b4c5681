#pragma once

// The records of the remote control's player view and orders: what a
// program that plays a whole empire reads (View) and hands in (Orders).
// The view holds the game's own indices, codes and raw field values; the
// game fills it and applies the orders.

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace starmantle::playview {

struct Setup {
  int Difficulty = 0, GalaxySize = 0, GalaxyAge = 0, Players = 0, TechLevel = 0;
};

struct Me {
  int Player = 0;
  std::int64_t Stardate = 0;
  int Race = 0;
  std::int64_t BC = 0;
  int Tax = 0;
  std::int64_t ResearchPoints = 0;
  int ResearchField = 0, ResearchApp = 0;
  int Food = 0, Income = 0;
  int Industry = 0, Research = 0;
  int Population = 0;
  int CommandTotal = 0, CommandUsed = 0;
  int FreightersTotal = 0, FreightersFree = 0;
  int FTLSpeed = 0, FuelRange = 0;
  int HomePlanet = 0;
  std::vector<int> FieldStatus;
  std::vector<int> ResearchOptions;
  bool ResearchDue = false;
};

struct Design {
  int Size = 0, Type = 0, Shield = 0, Drive = 0, Computer = 0, Armor = 0;
  int Weapons = 0;
  int CombatSpeed = 0, Cost = 0;
};

struct Player {
  bool Eliminated = false;
  int Contact = 0;
  int Race = -1;
  int Relations = 0, Treaty = 0;
};

struct Star {
  int X = 0, Y = 0;
  int Size = 0, Class = 0, Special = 0;
  int Wormhole = -1;
  int Nebula = 0;
  bool Visited = false, Mine = false, Others = false, Blockaded = false;
  int OwnShips = 0, OwnWeapons = 0;
  int OtherShips = 0, OtherWeapons = 0;
  int Monsters = 0;
};

struct Planet {
  int Star = 0, Orbit = 0, Type = 0, Size = 0, Gravity = 0, Minerals = 0, Special = 0;
  bool Known = false;
  int Owner = -1;
  int Pop = 0;
  bool Outpost = false;
  int Climate = 0, MaxFarms = 0;
};

struct Colony {
  int ID = 0;
  int Planet = 0;
  int Pop = 0;
  int Farmers = 0, Workers = 0, Scientists = 0;
  std::array<int, 4> Output{};
  int Morale = 0;
  int Pollution = 0;
  bool Outpost = false;
  int Production = 0, Marines = 0, Armor = 0;
  std::vector<int> Queue;
  std::vector<int> Buildings;
  std::vector<int> CanBuild;
};

struct Ship {
  int ID = 0;
  int Status = 0;
  int X = 0, Y = 0;
  int At = -1, Dest = -1;
  bool CanOrder = false;
  int Experience = 0;
  playview::Design Design;
  int ETA = 0;
};

struct View {
  playview::Setup Setup;
  playview::Me Me;
  std::vector<playview::Design> Designs;
  std::vector<playview::Player> Players;
  std::vector<playview::Star> Stars;
  std::vector<playview::Planet> Planets;
  std::vector<playview::Colony> Colonies;
  std::vector<playview::Ship> Ships;
};

// The view as JSON: every record's keys in their fixed order; an empty
// list is null, except "research_options", "buildings" and "can_build",
// which are [].
nlohmann::ordered_json toJson(const View& v);

// The orders of a batch. The keyed parts keep their keys' text as given
// (an object holds each key once); their order of application is the
// game's.
struct Orders {
  std::vector<int> Research;  // applications in order of preference
  std::vector<std::pair<std::string, std::vector<int>>> Queue;   // colony → product codes
  std::vector<std::pair<std::string, std::array<int, 2>>> Jobs;  // colony → farmers, workers
  bool Feed = false;
  std::vector<std::pair<std::string, int>> Dest;  // ship → star
};

// Whether a key of the orders names a field; the default ignores ASCII
// letter case.
using KeyMatch = std::function<bool(std::string_view key, std::string_view name)>;

// The orders of a JSON value, read leniently: keys match their names
// through same, unknown keys are ignored and a null leaves a part (or a
// colony's or ship's entry) unset; a null inside a list counts 0. A value of the wrong type, or a
// number that is not a whole number in the 32-bit range, is the error.
Result<Orders> readOrders(const nlohmann::ordered_json& v, const KeyMatch& same = {});

}  // namespace starmantle::playview

#pragma once

// Small text services many screens share: the report strings of the
// language, the wording of a stored espionage report, and the special a
// star's discovery shows to a player. planetName and rStrings are declared
// in services.h.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::game {

struct Game;
struct gnnState;          // news.h
struct turnSummaryState;  // turn_summary.h
struct councilState;      // diplomacy/council.h
struct infoState;         // report/info.h
struct hofState;          // report/hof.h

// The report strings, loaded on first use and kept for the run, and the
// state of the start-of-turn reports.
struct reportRecord {
  std::vector<std::string> rstrings;
  // A harness's stand-in for the popups and screens the report checks open
  // (given the routine's name and arguments, its result); absent in play.
  std::function<Result<int>(std::string_view what, std::span<const int> args)> opens;
  bool showing = false;  // screen 39 runs
  // The stardate whose research choice the reports opened: the choice is
  // offered once a turn even when it leaves no field chosen.
  std::uint32_t researchAskedAt = 0;
  // The news screen's and the turn summary's records, and the galactic
  // council's, which the news screen's parked redraw serves too; made on
  // first use.
  std::shared_ptr<gnnState> gnn;
  std::shared_ptr<turnSummaryState> tsum;
  std::shared_ptr<councilState> council;
  std::shared_ptr<infoState> info;  // the information screen's, kept for the run
  std::shared_ptr<hofState> hof;    // the hall of fame's and the score screen's
};
reportRecord& reportRec(Game& g);

// The report strings split at every zero byte: an empty piece between two
// zero bytes counts, the piece after the last one only when not empty.
std::vector<std::string> splitReportStrings(std::span<const std::uint8_t> bytes);

// The eight espionage report formats (report strings 169..176).
Result<std::vector<std::string>> reportStrings(Game& g);

// The text of a 19-byte espionage report of the State's report block.
Result<std::string> sprintfReport(Game& g, std::span<const std::uint8_t, 19> report);

// The special the star shows to player: a star's own special (4, 5, 6, 10,
// 11) or one found for that player (or for all, kind 10); 0 otherwise.
std::int8_t drawSpecial(Game& g, int star, int player);

}  // namespace starmantle::game

#pragma once

// Build lists: small text files of production orders that the player keeps
// in the folder "buildlists" of the game directory and applies to a colony's
// build queue with one key. Here: the eleven files and their keys, the
// vocabulary (modes, commands, products, buildings), the parser and the
// reading of a file, which writes the built-in default into the folder the
// first time a file is missing. Applying a parsed list belongs to the game.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace starmantle::buildlists {

namespace fs = std::filesystem;

// The build-list file table: index 0 "BUILD.CFG" on the key q, index 1 + d
// "BUILD<d>.CFG" on the digit d.
inline constexpr int kFiles = 11;
inline constexpr std::array<std::string_view, kFiles> kFileNames = {
    "BUILD.CFG",  "BUILD0.CFG", "BUILD1.CFG", "BUILD2.CFG", "BUILD3.CFG", "BUILD4.CFG",
    "BUILD5.CFG", "BUILD6.CFG", "BUILD7.CFG", "BUILD8.CFG", "BUILD9.CFG"};
// The plain key and the shifted key of each file (a US keyboard's shifted
// digits).
inline constexpr std::string_view kKeys = "q0123456789";
inline constexpr std::string_view kShiftedKeys = "Q)!@#$%^&*(";

// The folder in the game directory.
inline constexpr std::string_view kFolder = "buildlists";
// A longer file is refused whole.
inline constexpr std::size_t kMaxFileSize = 64 * 1024;
// An unknown word is reported cut to this many bytes.
inline constexpr std::size_t kMaxErrorWord = 40;

enum blMode : int { kAppend = 0, kPrepend = 1, kMerge = 2 };

// One word of a list: a mode word (isMode), a command word (cmd not empty)
// or a product (its product code).
struct blOp {
  int mode = kAppend;
  std::int16_t product = 0;
  std::string cmd;
  bool isMode = false;
  bool operator==(const blOp&) const = default;
};

struct productWord {
  std::string_view word;
  std::int16_t code;
};

inline constexpr std::array<std::string_view, 3> kModeWords = {"append", "prepend", "merge"};
inline constexpr std::array<std::string_view, 7> kCommandWords = {
    "buy", "buy10%", "buy50%", "buy75%", "unbuy", "clear", "clear_refits"};
inline constexpr std::array<productWord, 17> kProductWords = {{
    {"colony_ship", -12},
    {"outpost_ship", -17},
    {"transport", -11},
    {"design1", -50},
    {"design2", -51},
    {"design3", -52},
    {"design4", -53},
    {"design5", -54},
    {"design6", -55},
    {"android_farmer", -4},
    {"android_worker", -5},
    {"android_scientist", -6},
    {"spy", -7},
    {"freighter_fleet", -15},
    {"trade_goods", -2},
    {"housing", -3},
    {"repeat", -10},
}};
// The building words by building number; entry 0 is no word.
inline constexpr std::array<std::string_view, 49> kBuildingWords = {
    "",
    "alien_control_center",
    "armor_barracks",
    "artemis_system_net",
    "astro_university",
    "atmosphere_renewer",
    "autolab",
    "automated_factory",
    "battlestation",
    "capitol",
    "cloning_center",
    "colony_base",
    "deep_core_mine",
    "core_waste_dump",
    "dimensional_portal",
    "biospheres",
    "food_replicators",
    "gaia_transformation",
    "currency_exchange",
    "galactic_cybernet",
    "holo_simulator",
    "hydroponic_farm",
    "marine_barracks",
    "barrier_shield",
    "flux_shield",
    "gravity_generator",
    "missile_base",
    "ground_batteries",
    "radiation_shield",
    "stock_exchange",
    "supercomputer",
    "pleasure_dome",
    "pollution_processor",
    "recyclotron",
    "robotic_factory",
    "research_lab",
    "robo_miner_plant",
    "soil_enrichment",
    "space_academy",
    "spaceport",
    "star_base",
    "star_fortress",
    "stellar_converter",
    "subterranean_farms",
    "terraforming",
    "warp_interdictor",
    "weather_controller",
    "fighter_garrison",
    "artificial_planet",
};

// The list's words in file order. Comments run from "#" to the end of the
// line, words are split at white space and lower-cased, and "stop" ends the
// list. An unknown word gives an error whose text is that word, lower-cased
// (cut to kMaxErrorWord bytes), and no ops.
Result<std::vector<blOp>> parseBuildList(std::string_view text);

// The index in the file table of a name in any letter case, or nullopt.
std::optional<int> fileIndex(std::string_view name);

// The built-in default of a file of the table; nullopt for any other name.
std::optional<std::string_view> defaultBuildList(std::string_view name);

// The text of a file of the table (name in any letter case) from the folder
// "buildlists" of the game directory: the first entry in name order whose
// name equals it ignoring case. When the folder cannot be listed or holds no
// such entry, the built-in default is returned and written there (folder
// 0755, file 0644, whole or not at all); a failed write is logged and
// changes nothing else. A file above kMaxFileSize is a read error.
Result<std::string> readBuildList(const fs::path& gameDir, std::string_view name);

}  // namespace starmantle::buildlists

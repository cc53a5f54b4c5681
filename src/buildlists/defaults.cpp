// The built-in build lists, written into the game directory's folder
// "buildlists" the first time each is asked for.
#include "buildlists/buildlists.h"

namespace starmantle::buildlists {
namespace {

// All that stands between the raw string's delimiters goes into the list as it is, so a C++
// comment put there would become list text. The four colony_base lines are four separate words,
// and folding them into one would change the list.
constexpr std::string_view kBuild =
    R"(# BUILD.CFG: press q in the production popup to load this list.
# The words are loaded in the order they are written here, so the
# order of the words is the order of the queue they make.
# Several words may stand on one line.
# Everything from a "#" to the end of its line is a comment,
# and blank lines are allowed.
# This list merges: it fills free slots and sorts what is queued.

merge
alien_control_center
marine_barracks
automated_factory
robo_miner_plant
robotic_factory
recyclotron
deep_core_mine
pollution_processor
atmosphere_renewer
gravity_generator
hydroponic_farm
subterranean_farms
soil_enrichment
weather_controller
biospheres
holo_simulator
pleasure_dome
research_lab
supercomputer
autolab
astro_university
galactic_cybernet
spaceport
stock_exchange
currency_exchange
terraforming
gaia_transformation
stellar_converter
missile_base
ground_batteries
fighter_garrison
star_base
battlestation
star_fortress
radiation_shield
flux_shield
barrier_shield
artemis_system_net
armor_barracks
colony_base
colony_base
colony_base
colony_base
artificial_planet
space_academy
# capitol
# cloning_center
# dimensional_portal
# food_replicators
# warp_interdictor
)";

// The head of the short lists: the key and the rules of the format.
#define STARMANTLE_BUILD_LIST_HEAD(file, key, what)                     \
  "# " file ": press " key                                              \
  " in the production popup to load this list.\n"                       \
  "# The words are loaded in the order they are written here, so the\n" \
  "# order of the words is the order of the queue they make.\n"         \
  "# Several words may stand on one line.\n"                            \
  "# Everything from a \"#\" to the end of its line is a comment,\n"    \
  "# and blank lines are allowed.\n"                                    \
  "# " what                                                             \
  "\n"                                                                  \
  "\n"

// The macro joins its arguments to the head by literal concatenation, so each must be a string
// literal. The last one becomes a single "#" line and must hold no line break, or its rest would
// fall outside the comment. Only the text after the macro is a working word, here clear.
constexpr std::string_view kBuild0 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD0.CFG", "0",
    "This list empties the queue but a bought first entry and refits.") "clear\n";
constexpr std::string_view kBuild1 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD1.CFG", "1", "This list puts a ship of the first design first.") "prepend design1\n";
constexpr std::string_view kBuild2 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD2.CFG", "2", "This list puts a ship of the second design first.") "prepend design2\n";
constexpr std::string_view kBuild3 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD3.CFG", "3", "This list puts a ship of the third design first.") "prepend design3\n";
constexpr std::string_view kBuild4 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD4.CFG", "4", "This list puts a ship of the fourth design first.") "prepend design4\n";
constexpr std::string_view kBuild5 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD5.CFG", "5", "This list puts a ship of the fifth design first.") "prepend design5\n";
constexpr std::string_view kBuild6 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD6.CFG", "6", "This list puts a ship of the sixth design first.") "prepend design6\n";
constexpr std::string_view kBuild7 = STARMANTLE_BUILD_LIST_HEAD(
    "BUILD7.CFG", "7", "This list puts a freighter fleet first.") "prepend freighter_fleet\n";
constexpr std::string_view kBuild8 =
    STARMANTLE_BUILD_LIST_HEAD("BUILD8.CFG", "8", "This list puts a spy first.") "prepend spy\n";
// Unlike lists 1 to 8, this one has no prepend before its word, in line with its head: housing
// goes to the end.
constexpr std::string_view kBuild9 =
    STARMANTLE_BUILD_LIST_HEAD("BUILD9.CFG", "9", "This list adds housing at the end.") "housing\n";

#undef STARMANTLE_BUILD_LIST_HEAD

// The position is what the lookup below uses: kBuild is at 0 and the list of digit d at d + 1, so
// kBuild7 is at 8. The order must keep step with the numbers fileIndex gives. More entries than
// kFiles do not compile, but fewer would silently leave empty views at the end.
constexpr std::array<std::string_view, kFiles> kDefaults = {kBuild,  kBuild0, kBuild1, kBuild2,
                                                            kBuild3, kBuild4, kBuild5, kBuild6,
                                                            kBuild7, kBuild8, kBuild9};

}  // namespace

// Gives nullopt when fileIndex does not know the name. The view points into a string literal, so
// it stays valid for the whole run.
std::optional<std::string_view> defaultBuildList(std::string_view name) {
  const std::optional<int> i = fileIndex(name);
  if (!i) return std::nullopt;
  // Nothing checks the bounds here: fileIndex must stay within 0 to kFiles - 1.
  return kDefaults[static_cast<std::size_t>(*i)];
}

}  // namespace starmantle::buildlists

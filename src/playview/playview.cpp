/*
 * Writes a View as ordered JSON and reads Orders back from JSON. toJson builds the output from one
 * small function per record, with list and numbers turning vectors into arrays. readOrders looks
 * up each field by name and hands its value to a reader, which converts it and remembers the first
 * error. Reading goes on after an error, so success is decided once at the end, and an error there
 * discards everything read.
 */
#include "playview/playview.h"

#include <limits>
#include <optional>

namespace starmantle::playview {

namespace {

using json = nlohmann::ordered_json;

// T is deduced from both the vector and the function pointer, so an element function must take
// exactly a const T&. The choice between null and [] for an empty vector is part of the output
// format, which makes emptyIsArray more than a convenience.
template <class T>
json list(const std::vector<T>& items, json (*one)(const T&), bool emptyIsArray = false) {
  if (items.empty()) return emptyIsArray ? json::array() : json(nullptr);
  json out = json::array();
  for (const T& item : items) out.push_back(one(item));
  return out;
}

// Takes a reference because list wants a function of const T&; with a plain int parameter the call
// in numbers would not compile.
json number(const int& n) { return n; }

json numbers(const std::vector<int>& items, bool emptyIsArray = false) {
  return list(items, number, emptyIsArray);
}

// Serves both the "designs" list and the object nested in each ship, so a key changed here changes
// in both places.
json design(const Design& d) {
  return json{{"size", d.Size},         {"type", d.Type},
              {"shield", d.Shield},     {"drive", d.Drive},
              {"computer", d.Computer}, {"armor", d.Armor},
              {"weapons", d.Weapons},   {"combat_speed", d.CombatSpeed},
              {"cost", d.Cost}};
}

json setup(const Setup& s) {
  return json{{"difficulty", s.Difficulty},
              {"galaxy_size", s.GalaxySize},
              {"galaxy_age", s.GalaxyAge},
              {"players", s.Players},
              {"tech_level", s.TechLevel}};
}

json me(const Me& m) {
  return json{{"player", m.Player},
              {"stardate", m.Stardate},
              {"race", m.Race},
              {"bc", m.BC},
              {"tax", m.Tax},
              {"research_points", m.ResearchPoints},
              {"research_field", m.ResearchField},
              {"research_app", m.ResearchApp},
              {"food", m.Food},
              {"income", m.Income},
              {"industry", m.Industry},
              {"research", m.Research},
              {"population", m.Population},
              {"command_total", m.CommandTotal},
              {"command_used", m.CommandUsed},
              {"freighters_total", m.FreightersTotal},
              {"freighters_free", m.FreightersFree},
              {"ftl_speed", m.FTLSpeed},
              {"fuel_range", m.FuelRange},
              {"home_planet", m.HomePlanet},
              {"field_status", numbers(m.FieldStatus)},
              {"research_options", numbers(m.ResearchOptions, true)},
              {"research_due", m.ResearchDue}};
}

json player(const Player& p) {
  return json{{"eliminated", p.Eliminated},
              {"contact", p.Contact},
              {"race", p.Race},
              {"relations", p.Relations},
              {"treaty", p.Treaty}};
}

json star(const Star& s) {
  return json{{"x", s.X},
              {"y", s.Y},
              {"size", s.Size},
              {"class", s.Class},
              {"special", s.Special},
              {"wormhole", s.Wormhole},
              {"nebula", s.Nebula},
              {"visited", s.Visited},
              {"mine", s.Mine},
              {"others", s.Others},
              {"blockaded", s.Blockaded},
              {"own_ships", s.OwnShips},
              {"own_weapons", s.OwnWeapons},
              {"other_ships", s.OtherShips},
              {"other_weapons", s.OtherWeapons},
              {"monsters", s.Monsters}};
}

json planet(const Planet& p) {
  return json{{"star", p.Star},         {"orbit", p.Orbit},     {"type", p.Type},
              {"size", p.Size},         {"gravity", p.Gravity}, {"minerals", p.Minerals},
              {"special", p.Special},   {"known", p.Known},     {"owner", p.Owner},
              {"pop", p.Pop},           {"outpost", p.Outpost}, {"climate", p.Climate},
              {"max_farms", p.MaxFarms}};
}

// Output is a fixed array and always gives four numbers. The vectors go through numbers, where the
// flag decides what an empty one becomes.
json colony(const Colony& c) {
  return json{{"id", c.ID},
              {"planet", c.Planet},
              {"pop", c.Pop},
              {"farmers", c.Farmers},
              {"workers", c.Workers},
              {"scientists", c.Scientists},
              {"output", c.Output},
              {"morale", c.Morale},
              {"pollution", c.Pollution},
              {"outpost", c.Outpost},
              {"production", c.Production},
              {"marines", c.Marines},
              {"armor", c.Armor},
              {"queue", numbers(c.Queue)},
              {"buildings", numbers(c.Buildings, true)},
              {"can_build", numbers(c.CanBuild, true)}};
}

json ship(const Ship& s) {
  return json{{"id", s.ID},
              {"status", s.Status},
              {"x", s.X},
              {"y", s.Y},
              {"at", s.At},
              {"dest", s.Dest},
              {"can_order", s.CanOrder},
              {"experience", s.Experience},
              {"design", design(s.Design)},
              {"eta", s.ETA}};
}

// Folds only A to Z, so the result does not depend on the locale and bytes outside ASCII must be
// equal. "Queue" matches "queue", while "queues" already fails on its length.
bool sameAscii(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(key[i]) != lower(name[i])) return false;
  }
  return true;
}

// Reads the orders' fields; the first wrong value is kept as the error.
struct reader {
  // Only a reference: the KeyMatch must outlive the reader.
  const KeyMatch& same;
  // Set by wrong and never cleared. Callers of wholes must look here, because its return value
  // alone does not show a failure.
  std::optional<std::string> error;

  // The last key that names the field; a null counts as absent.
  const json* find(const json& object, std::string_view name) const {
    const json* found = nullptr;
    for (const auto& [key, value] : object.items()) {
      // A later match replaces an earlier one even when it is null: with letter case ignored,
      // {"feed": true, "FEED": null} leaves the field unset. The pointer leads into object and is
      // good only while that lives.
      if (same(key, name)) found = value.is_null() ? nullptr : &value;
    }
    return found;
  }
  void wrong(std::string_view what) {
    if (!error) error = fmt::format("orders: {}", what);
  }
  // A null gives 0 here, which is how a null inside a list comes to count. Nulls directly under a
  // field or a key never get this far, since find and keyed drop them first. A number written as
  // 3.0 is stored as floating point and is refused.
  std::optional<int> whole(const json& v, std::string_view what) {
    if (v.is_null()) return 0;
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    // The unsigned test has to come first, because is_number_integer is true for unsigned values
    // too. Read as int64, 18446744073709551615 would turn into -1 and pass the range check. Values
    // out of range fall through both branches to wrong.
    if (v.is_number_unsigned()) {
      if (const auto n = v.get<std::uint64_t>(); n <= static_cast<std::uint64_t>(kMax))
        return static_cast<int>(n);
    } else if (v.is_number_integer()) {
      if (const auto n = v.get<std::int64_t>(); n >= kMin && n <= kMax) return static_cast<int>(n);
    }
    wrong(what);
    return std::nullopt;
  }
  std::vector<int> wholes(const json& v, std::string_view what) {
    std::vector<int> out;
    if (!v.is_array()) {
      wrong(what);
      return out;
    }
    for (const json& item : v) {
      const std::optional<int> n = whole(item, what);
      // Drops the numbers already read, so a failed list looks the same as an empty one.
      if (!n) return {};
      out.push_back(*n);
    }
    return out;
  }
  // Each key of an object with its value read by one.
  template <class T, class F>
  std::vector<std::pair<std::string, T>> keyed(const json& v, std::string_view what, F one) {
    std::vector<std::pair<std::string, T>> out;
    if (!v.is_object()) {
      wrong(what);
      return out;
    }
    for (const auto& [key, value] : v.items()) {
      if (value.is_null()) continue;  // as if the key were not there
      std::optional<T> item = one(value);
      // Nothing is reported here: one must have called wrong itself before it returns no value, or
      // the failure would pass for an empty object.
      if (!item) return {};
      // The key is not checked to be a number; it stays text for whoever applies the orders.
      out.emplace_back(key, std::move(*item));
    }
    return out;
  }
};

}  // namespace

// ordered_json keeps insertion order, so the order of the pairs here and in the record functions
// is the order of the output. The braces make an object because every element is a pair that
// starts with a string.
json toJson(const View& v) {
  return json{{"setup", setup(v.Setup)},
              {"me", me(v.Me)},
              {"designs", list(v.Designs, design)},
              {"players", list(v.Players, player)},
              {"stars", list(v.Stars, star)},
              {"planets", list(v.Planets, planet)},
              {"colonies", list(v.Colonies, colony)},
              {"ships", list(v.Ships, ship)}};
}

Result<Orders> readOrders(const json& v, const KeyMatch& same) {
  // Calling an empty std::function throws, so the default takes its place. The local copy also
  // gives the reader's reference something that lives as long as it does.
  const KeyMatch match = same ? same : KeyMatch(sameAscii);
  reader r{match, std::nullopt};
  Orders out;
  // A null as the whole value is an error too, unlike a null under one of the fields.
  if (!v.is_object()) return fail("orders: must be an object");
  if (const json* research = r.find(v, "research"))
    out.Research = r.wholes(*research, "\"research\" must be a list of whole numbers");
  if (const json* queue = r.find(v, "queue")) {
    constexpr std::string_view what = "\"queue\" must map colonies to lists of whole numbers";
    out.Queue = r.keyed<std::vector<int>>(*queue, what, [&](const json& codes) {
      std::optional<std::vector<int>> list;
      std::vector<int> read = r.wholes(codes, what);
      // An empty list is a valid queue, so only the error tells failure apart. An error from an
      // earlier field also stops this one, which changes nothing, as the call then fails anyway.
      if (!r.error) list = std::move(read);
      return list;
    });
  }
  if (const json* jobs = r.find(v, "jobs")) {
    constexpr std::string_view what = "\"jobs\" must map colonies to [farmers, workers]";
    out.Jobs = r.keyed<std::array<int, 2>>(*jobs, what, [&](const json& pair) {
      std::optional<std::array<int, 2>> two;
      // The whole list is converted before the first two numbers are taken, so [1, 2, "x"] is an
      // error although its third item would not be used.
      const std::vector<int> read = r.wholes(pair, what);
      if (r.error) return two;
      // Missing numbers count 0 and numbers past the second are ignored.
      two = std::array<int, 2>{read.size() > 0 ? read[0] : 0, read.size() > 1 ? read[1] : 0};
      return two;
    });
  }
  if (const json* feed = r.find(v, "feed")) {
    if (feed->is_boolean()) {
      out.Feed = feed->get<bool>();
    } else {
      // Numbers are not taken for truth values: 1 is an error. A null does not get here, since
      // find treats it as absent.
      r.wrong("\"feed\" must be true or false");
    }
  }
  if (const json* dest = r.find(v, "dest")) {
    constexpr std::string_view what = "\"dest\" must map ships to star numbers";
    out.Dest = r.keyed<int>(*dest, what, [&](const json& star) { return r.whole(star, what); });
  }
  // The message is the first in the order of the checks above, not in the order of the input:
  // {"dest": 1, "research": 2} reports "research".
  if (r.error) return fail(*r.error);
  return out;
}

}  // namespace starmantle::playview

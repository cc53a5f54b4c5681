// The actions another program takes through the remote control: moving the
// ships of a kind between named stars and setting a colony's jobs toward a
// focus. Every check comes before any change, so a refused act leaves the
// game as it was.
#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "game/colony/colony_pop.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/galaxy/moveorders.h"
#include "game/remote/player_view.h"
#include "game/remote/remote.h"
#include "game/remote/services.h"
#include "game/report/services.h"
#include "game/turn/turn_buildings.h"
#include "save/file.h"

namespace starmantle::game {

namespace {

using json = nlohmann::ordered_json;

constexpr std::string_view kBadRequest = "bad request: ";
// A colony holds at most this many colonists, which bounds every run of
// moves.
constexpr int kMoveLimit = 42;

struct moveAct {
  std::string from, to, kind;
};

struct jobsAct {
  std::string colony, focus;
};

struct actObject {
  std::optional<moveAct> move;
  std::optional<jobsAct> jobs;
  bool view = false;
  std::optional<playview::Orders> orders;
};

// The next code point of a UTF-8 text, folded; a byte that starts no valid
// sequence stands for itself, so bad input compares only with itself.
UChar32 nextFolded(std::string_view s, std::size_t& i) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  auto at = static_cast<std::int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(p, at, n, c);
  if (c < 0) {
    c = 0x110000 + p[i];  // outside Unicode: never equal to a real character
    at = static_cast<std::int32_t>(i + 1);
  } else {
    c = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  }
  i = static_cast<std::size_t>(at);
  return c;
}

// Reads the object's keys without regard to letter case; the last key that
// matches wins, and a null is as if the key were absent. A value of the
// wrong type is the error.
struct lenient {
  const json& object;
  std::optional<std::string> error;

  const json* find(std::string_view name) const {
    const json* found = nullptr;
    for (const auto& [key, value] : object.items()) {
      if (sameFolded(key, name)) found = value.is_null() ? nullptr : &value;
    }
    return found;
  }
  std::string string(std::string_view name) {
    const json* v = find(name);
    if (v == nullptr) return {};
    if (!v->is_string()) {
      wrongType(name, "a string");
      return {};
    }
    return v->get<std::string>();
  }
  const json* child(std::string_view name) {
    const json* v = find(name);
    if (v != nullptr && !v->is_object()) {
      wrongType(name, "an object");
      return nullptr;
    }
    return v;
  }
  void wrongType(std::string_view name, std::string_view want) {
    if (!error) error = fmt::format("\"{}\" must be {}", name, want);
  }
};

// The act object of a body, or the reader's error text.
std::optional<actObject> readAct(const std::string& body, std::string& error) {
  json doc;
  try {
    doc = json::parse(body);
  } catch (const json::exception& e) {
    error = e.what();
    return std::nullopt;
  }
  actObject act;
  if (doc.is_null()) return act;
  if (!doc.is_object()) {
    error = "the act must be a JSON object";
    return std::nullopt;
  }
  lenient top{doc, std::nullopt};
  if (const json* m = top.child("move")) {
    lenient r{*m, std::nullopt};
    act.move = moveAct{r.string("From"), r.string("To"), r.string("Kind")};
    if (r.error) top.error = r.error;
  }
  if (const json* j = top.child("jobs")) {
    lenient r{*j, std::nullopt};
    act.jobs = jobsAct{r.string("Colony"), r.string("Focus")};
    if (r.error && !top.error) top.error = r.error;
  }
  act.view = top.child("view") != nullptr;
  if (const json* o = top.child("orders")) {
    auto orders = playview::readOrders(*o, sameFolded);
    if (!orders && !top.error) top.error = orders.error().text();
    if (orders) act.orders = std::move(*orders);
  }
  if (top.error) {
    error = *top.error;
    return std::nullopt;
  }
  return act;
}

bool nameHasScout(const save::Design& d) {
  std::string name = save::CString(d.Name);
  for (char& ch : name) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return name.find("scout") != std::string::npos;
}

// Whether a ship's design is of the kind a move names; an unknown kind
// takes every ship.
bool kindTakes(std::string_view kind, const save::Design& d) {
  if (sameFolded(kind, "colony")) return d.Type == 1;
  if (sameFolded(kind, "outposts")) return d.Type == 4;
  if (sameFolded(kind, "scouts")) return d.Type == 0 && nameHasScout(d);
  if (sameFolded(kind, "warships")) return d.Type == 0 && !nameHasScout(d);
  return true;
}

int findStar(const State& s, std::string_view name) {
  for (int i = 0; i < s.NumStars; ++i) {
    if (sameFolded(classicUtf8(save::CString(s.star(i).Name)), name)) return i;
  }
  return -1;
}

std::string moveShips(Game& g, const moveAct& m) {
  State& s = *g.state;
  const int from = findStar(s, m.from);
  const int to = findStar(s, m.to);
  if (from < 0 || to < 0) return "no such star";
  std::vector<std::int16_t> ships;
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.ship(i);
    if (sh.Owner == s.PlayerNum && sh.Status == 0 && sh.Location == from &&
        kindTakes(m.kind, sh.Design))
      ships.push_back(static_cast<std::int16_t>(i));
  }
  if (ships.empty()) return "no such ships there";
  const shipMoveInfo info = shipsTryToMoveTo(g, ships, to);
  if (info.canMove == 0) return "out of range";
  makeShipsMoveTo(g, ships, to, info);
  return fmt::format("ok: {} ship(s) to {} in {} turn(s)", ships.size(), m.to, info.turns);
}

int focusJob(std::string_view focus) {
  if (sameFolded(focus, "industry")) return save::Colonist::Worker;
  if (sameFolded(focus, "research")) return save::Colonist::Scientist;
  return save::Colonist::Farmer;
}

}  // namespace

bool moveColonistJob(Game& g, int colony, int a, int b) {
  if (g.state->colonyAt(colony) == nullptr) return false;
  Colony& c = *g.state->colonyAt(colony);
  if (b == save::Colonist::Farmer && sumColonists(g, colony, 0, -1, -1, -1) >= c.CanFarm)
    return false;
  for (int k = 0; k < c.PopCount && k < kMoveLimit; ++k) {
    save::Colonist& w = c.Colonists[static_cast<std::size_t>(k)];
    if (w.Job() != a || !w.InPlace() || w.RaceSlot() == save::Colonist::Android ||
        w.RaceSlot() == save::Colonist::SpecialClass)
      continue;
    w.SetJob(b);
    w.SetInPlace(true);
    colonyCalculation(g, colony);
    return true;
  }
  return false;
}

bool sameFolded(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (nextFolded(a, i) != nextFolded(b, j)) return false;
  }
  return i == a.size() && j == b.size();
}

int agentActStatus(std::string_view answer) {
  if (answer.starts_with("ok")) return 200;
  if (answer.starts_with(kBadRequest) || answer == "nothing to do") return 400;
  if (answer.starts_with("no such")) return 404;
  if (answer == "not on the main screen" || answer == "out of range" || answer == "no empire")
    return 409;
  if (answer.starts_with("error: ")) return 500;
  return 200;
}

std::string agentJobs(Game& g, std::string_view colonyName, std::string_view focus) {
  State& s = *g.state;
  const int p = s.PlayerNum;
  int colony = -1;
  for (int c = 0; c < s.NumColonies; ++c) {
    if (s.colony(c).Owner == p &&
        sameFolded(classicUtf8(planetName(g, s.colony(c).Planet)), colonyName))
      colony = c;
  }
  if (colony < 0) return "no such colony";
  const int f = focusJob(focus);
  auto food = [&] { return s.player(p).FoodSurplus; };
  int moved = 0;
  if (f != save::Colonist::Farmer) {
    while (moved < kMoveLimit && food() < 0) {
      if (!moveColonistJob(g, colony, 3 - f, save::Colonist::Farmer) &&
          !moveColonistJob(g, colony, f, save::Colonist::Farmer))
        break;
      ++moved;
    }
  }
  for (int j = 0; j < 3; ++j) {
    if (j == f) continue;
    for (int n = 0; n < kMoveLimit && moveColonistJob(g, colony, j, f); ++n) {
      if (j == save::Colonist::Farmer && food() < 0) {
        // That farmer was needed: back to the fields, and no more of them.
        moveColonistJob(g, colony, f, save::Colonist::Farmer);
        break;
      }
      ++moved;
    }
  }
  return fmt::format("ok: {} moved; farmers {}, workers {}, scientists {}; the empire's food {:+d}",
                     moved, sumColonists(g, colony, 0, -1, -1, -1),
                     sumColonists(g, colony, 1, -1, -1, -1), sumColonists(g, colony, 2, -1, -1, -1),
                     food());
}

std::string agentAct(Game& g, const std::string& request) {
  std::string error;
  const std::optional<actObject> act = readAct(request, error);
  if (!act) return std::string(kBadRequest) + error;
  if (g.currentScreen != kScreenMain || boxOpen(g)) return "not on the main screen";
  if (act->view || act->orders)
    return agentViewAct(g, act->view, act->orders ? &*act->orders : nullptr);
  if (act->jobs) return agentJobs(g, act->jobs->colony, act->jobs->focus);
  if (!act->move) return "nothing to do";
  return moveShips(g, *act->move);
}

}  // namespace starmantle::game

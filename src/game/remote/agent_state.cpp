// The remote control's description of the current screen: its name, the
// open box, the stardate, the current player's empire, colonies, fleets and
// stars, and the options a program may click.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "engine/engine.h"
#include "game/colony/buildq_queue.h"
#include "game/colony/buildq_state.h"
#include "game/colony/colony_helpers.h"
#include "game/colony/colony_screen.h"
#include "game/colony/colony_screen_state.h"
#include "game/colony/colsum_state.h"
#include "game/combat/services.h"
#include "game/combatview/board_popup.h"
#include "game/combatview/colony_popup.h"
#include "game/combatview/ground_replay.h"
#include "game/combatview/screen.h"
#include "game/core/game.h"
#include "game/core/msg_text.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/design/services.h"
#include "game/diplomacy/council.h"
#include "game/diplomacy/services.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/popup_frame.h"
#include "game/galaxy/ships.h"
#include "game/galaxy/system_display.h"
#include "game/online/services.h"
#include "game/remote/json_text.h"
#include "game/remote/player_view.h"
#include "game/remote/remote.h"
#include "game/remote/services.h"
#include "game/report/reports.h"
#include "game/report/services.h"
#include "save/file.h"

namespace starmantle::game {

namespace {

constexpr int kBuildQueueScreen = 25;
constexpr int kColonyScreen = 1;
constexpr int kColonySummary = 20;

using json = nlohmann::ordered_json;

std::string text(std::string_view classic) { return classicUtf8(classic); }

template <std::size_t N>
std::string text(const std::array<std::uint8_t, N>& field) {
  return classicUtf8(save::CString(field));
}

std::string starName(const State& s, int star) { return text(s.star(star).Name); }

// An object with room for its keys: the ordered object is a vector of
// key-value pairs whose growth copies every value (the key is const), and a
// colony's or a star's record grows a dozen times.
json object(std::size_t keys) {
  json out = json::object();
  out.get_ref<json::object_t&>().reserve(keys);
  return out;
}

// Production names through one set of text sources for a whole answer,
// where selectionName gathers them anew, report strings and all, for each
// name: an answer names hundreds, most of them many times (every colony
// can build the same ships), so each code is named once. The designs
// -50..-55 are the handled colony's owner's, which changes as the answer
// goes from colony to colony: those are named each time. The answer's
// names are in UTF-8; the raw ones are the classic bytes.
class productNamer {
 public:
  enum form { raw, utf8 };
  productNamer(Game& g, form f) : g_(g), f_(f), src_(msgTextSources(g)) {}
  const std::string& operator()(int code) {
    const bool kept = code < -55 || code > -50;
    if (kept) {
      if (auto it = named_.find(code); it != named_.end()) return it->second;
    }
    std::string name = make(code);
    if (f_ == utf8) name = text(name);
    if (!kept) return last_ = std::move(name);
    return named_.emplace(code, std::move(name)).first->second;
  }

 private:
  std::string make(int code) {
    if (!src_) {
      logOnce(g_, src_.error().text());
      return {};
    }
    src_->colonyHandle = g_.colonyHandle;
    auto name = productName(*src_, *g_.state, code);
    if (!name) {
      logOnce(g_, name.error().text());
      return {};
    }
    return std::move(*name);
  }

  Game& g_;
  form f_;
  Result<MsgTextSources> src_;
  std::unordered_map<int, std::string> named_;
  std::string last_;
};

// The production popup's lists (buildings, then military) of any colony,
// worked out in the popup's own lists and handle: whatever happens, they
// are put back when this goes, for the popup may be open under the request.
class buildLists {
 public:
  explicit buildLists(Game& g)
      : g_(g), bldg_(std::move(g.bq->bldg)), mil_(std::move(g.bq->mil)), handle_(g.colonyHandle) {}
  buildLists(const buildLists&) = delete;
  buildLists& operator=(const buildLists&) = delete;
  ~buildLists() {
    g_.bq->bldg = std::move(bldg_);
    g_.bq->mil = std::move(mil_);
    g_.colonyHandle = handle_;
  }
  // f(code) for each product of colony c's lists, the colony handled
  // meanwhile (its designs are the ones named); then the handle is back.
  template <class F>
  void each(int c, F&& f) {
    buildQueueState& q = *g_.bq;
    g_.colonyHandle = c;
    calculateBuildingArray(g_);
    calculateMilitaryArray(g_);
    for (const auto* list : {&q.bldg, &q.mil}) {
      for (std::int16_t code : *list) f(code);
    }
    g_.colonyHandle = handle_;
  }

 private:
  Game& g_;
  std::vector<std::int16_t> bldg_, mil_;
  int handle_;
};

// A list member of the open record whose key is written with its first
// item: without items it is null, or left out.
class listOnFirst {
 public:
  enum none { nullIfNone, leftOutIfNone };
  listOnFirst(jsonText& w, const char* key) : w_(w), key_(key) {}
  // The writer, with the list open for the next item.
  jsonText& next() {
    if (!open_) w_.beginArray(key_);
    open_ = true;
    return w_;
  }
  void end(none n) {
    if (open_) {
      w_.endArray();
    } else if (n == nullIfNone) {
      w_.member(key_, nullptr);
    }
  }

 private:
  jsonText& w_;
  const char* key_;
  bool open_ = false;
};

// A field that may be offered: a real slot of the table that starts on the
// screen.
const engine::Field* offerable(const Game& g, std::int64_t f) {
  if (!g.e || f <= 0 || f >= g.e->f.FieldsCount()) return nullptr;
  const engine::Field* field = g.e->f.slot(f);
  if (field == nullptr || field->X1 < 0 || field->X1 > 639 || field->Y1 < 0 || field->Y1 > 479)
    return nullptr;
  return field;
}

void offer(const Game& g, json& out, const std::string& label, std::int64_t f) {
  const engine::Field* field = offerable(g, f);
  if (field == nullptr || label.empty()) return;
  out.push_back(json{
      {"label", label}, {"x", (field->X1 + field->X2) / 2}, {"y", (field->Y1 + field->Y2) / 2}});
}

// The main screen's own fields are in the table when its turn button is,
// down in the bottom right corner where only it stands.
bool mainFieldsUp(const Game& g) {
  if (!g.e || !g.ms) return false;
  const std::int64_t next = g.ms->fields.next;
  if (next < 1 || next >= g.e->f.FieldsCount()) return false;
  const engine::Field* f = g.e->f.slot(next);
  return f != nullptr && f->X1 > 500 && f->Y1 > 400;
}

json planetPickerOptions(Game& g) {
  json out = json::array();
  const State& s = *g.state;
  for (std::size_t k = 0; k < g.sd->disp.size(); ++k) {
    const int p = g.sd->disp[k].planet;
    if (p < 0 || p >= kMaxPlanets) continue;
    std::string label = text(planetName(g, p));
    if (s.planet(p).Colony >= 0) label += " (taken)";
    offer(g, out, label, g.sd->planetButtons[k]);
  }
  offer(g, out, "CLOSE", g.mp->closeField);
  return out;
}

// The defence selection popup: the star's planets (a colony with its
// owner), the other empires' and monsters' fleets, and CLOSE.
json defenseOptions(Game& g) {
  json out = json::array();
  State& s = *g.state;
  for (std::size_t k = 0; k < g.sd->disp.size(); ++k) {
    const int p = g.sd->disp[k].planet;
    if (p < 0 || p >= kMaxPlanets) continue;
    std::string label = text(planetName(g, p));
    const int colony = s.planet(p).Colony;  // -1 for a planet without one
    if (const Colony* c = colony >= 0 ? s.colonyAt(colony) : nullptr; c != nullptr && c->Owner >= 0)
      label += " (" + agentRace(g, c->Owner) + ")";
    offer(g, out, label, g.sd->planetButtons[k]);
  }
  for (std::size_t owner = 0; owner < g.sd->ships.size(); ++owner) {
    const sysDisplayShip& o = g.sd->ships[owner];
    if (o.node < 0 || !o.pict) continue;
    std::string name = agentRace(g, static_cast<int>(owner));
    offer(g, out, "fleet: " + (name.empty() ? "side " + std::to_string(owner) : name), o.field);
  }
  offer(g, out, "CLOSE", g.mp->closeField);
  return out;
}

// The boarding popup's buttons.
json boardingOptions(Game& g, const boardPopupState& b) {
  json out = json::array();
  offer(g, out, "RAID", b.raidF);
  offer(g, out, "CAPTURE", b.captF);
  offer(g, out, "FEWER", b.minusF);
  offer(g, out, "MORE", b.plusF);
  return out;
}

const boardPopupState* boardingShowing(Game& g) {
  const combatScreen* cs = combatScreenOf(g);
  return cs != nullptr ? cs->board.get() : nullptr;
}

bool defenseShowing(const Game& g) { return g.mp && g.mp->showing == "defense"; }

json buildQueueOptions(Game& g) {
  json out = json::array();
  const buildQueueState& q = *g.bq;
  productNamer names(g, productNamer::utf8);
  auto list = [&](const std::vector<std::int16_t>& codes, const std::vector<std::int64_t>& fields) {
    for (std::size_t i = 0; i < codes.size() && i < fields.size(); ++i)
      offer(g, out, names(codes[i]), fields[i]);
  };
  list(q.bldg, q.bldgF);
  list(q.mil, q.milF);
  for (std::size_t k = 0; k < q.cur.size(); ++k) {
    if (q.cur[k] == -1) continue;
    offer(g, out, fmt::format("queue {}: {}", k + 1, names(q.cur[k])), q.qF[k]);
  }
  offer(g, out, "OK", q.fOK);
  offer(g, out, "CANCEL", q.fCancel);
  return out;
}

json colonySummaryOptions(Game& g) {
  json out = json::array();
  if (!g.cs) return out;
  const colonySummaryState& cs = *g.cs;
  static constexpr std::array<const char*, 3> kJobs = {" farmers", " workers", " scientists"};
  for (int r = 0; r < kColsumRows; ++r) {
    const int c = cs.listCol[static_cast<std::size_t>(r)];
    if (c < 0 || c >= g.state->NumColonies) continue;
    const std::string name = text(planetName(g, g.state->colony(c).Planet));
    offer(g, out, name, cs.listF[static_cast<std::size_t>(r)]);
    for (std::size_t j = 0; j < kJobs.size(); ++j)
      offer(g, out, name + kJobs[j], cs.jobF[static_cast<std::size_t>(3 * r) + j]);
  }
  offer(g, out, "RETURN", cs.ret);
  return out;
}

json mainOptions(Game& g) {
  json out = json::array();
  const mainScreenFields& f = g.ms->fields;
  const std::array<std::pair<const char*, std::int64_t>, 7> kButtons = {{
      {"COLONIES", f.colonies},
      {"PLANETS", f.planets},
      {"FLEETS", f.fleets},
      {"LEADERS", f.leaders},
      {"RACES", f.races},
      {"INFO", f.info},
      {"TURN", f.next},
  }};
  for (const auto& [label, field] : kButtons) offer(g, out, label, field);
  return out;
}

json rivals(const State& s, int p) {
  json out = json::array();
  const Player& me = s.player(p);
  for (int i = 0; i < s.NumPlayers; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (i == p || me.Contact[u] == 0 || s.player(i).Eliminated != 0) continue;
    static constexpr std::array<const char*, 7> kTreaties = {
        "none", "non-aggression pact", "alliance", "peace", "war", "war", "war"};
    const int t = me.TreatyStatus[u];
    json r = object(6);
    r["race"] = text(s.player(i).RaceName);
    r["human"] = s.player(i).Objective == 100;
    r["relations"] = me.Relations[u];
    r["treaty"] =
        t < static_cast<int>(kTreaties.size()) ? kTreaties[static_cast<std::size_t>(t)] : "?";
    if (me.TradeTreaty[u] != 0) r["trade_treaty"] = true;
    if (me.ResearchTreaty[u] != 0) r["research_treaty"] = true;
    out.push_back(std::move(r));
  }
  return out;
}

json player(Game& g, int p) {
  const State& s = *g.state;
  const Player& me = s.player(p);
  json out = object(7);
  out["race"] = text(me.RaceName);
  out["bc"] = me.BC;
  if (auto field = technologyFieldsName(g, me.ResearchField); field && !field->empty())
    out["research"] = text(*field);
  out["research_rp"] = me.ResearchProduced;
  out["food"] = me.FoodSurplus;
  json designs = json::array();
  for (const save::Design& d : me.Designs) {
    if (const std::string name = text(d.Name); !name.empty()) designs.push_back(name);
  }
  out["designs"] = designs.empty() ? json(nullptr) : std::move(designs);
  if (json others = rivals(s, p); !others.empty()) out["others"] = std::move(others);
  return out;
}

void colony(jsonText& w, Game& g, int c, productNamer& names, buildLists& lists) {
  const State& s = *g.state;
  const Colony& col = s.colony(c);
  const std::array<int, 4> jobs = colonyJobs(col);
  w.beginObject();
  w.member("name", text(planetName(g, col.Planet)));
  w.member("star", starName(s, s.planet(col.Planet).Star));
  if (col.IsOutpost != 0) w.member("outpost", true);
  w.member("pop", col.PopCount);
  w.member("farmers", jobs[0]);
  w.member("workers", jobs[1]);
  w.member("scientists", jobs[2]);
  w.beginArray("output");
  for (std::int16_t n : col.Output) w.value(n);
  w.endArray();
  listOnFirst queue(w, "queue");
  for (std::int16_t code : col.Queue) {
    if (code != -1 && code != 0) queue.next().value(names(code));
  }
  queue.end(listOnFirst::nullIfNone);
  listOnFirst buildable(w, "can_build");
  lists.each(c, [&](int code) {
    if (const std::string& name = names(code); !name.empty()) buildable.next().value(name);
  });
  buildable.end(listOnFirst::nullIfNone);
  w.endObject();
}

std::string shipKind(const save::Design& d) {
  switch (d.Type) {
    case 0: {
      std::string name = save::CString(d.Name);
      std::ranges::transform(name, name.begin(), [](char ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
      });
      return name.find("scout") != std::string::npos ? "scout" : "warship";
    }
    case 1:
      return "colony";
    case 2:
      return "transport";
    case 4:
      return "outpost";
    default:
      return "other";
  }
}

// The player's ships that are not gone, grouped by status, place and
// arrival in the order of each group's first ship.
void fleets(jsonText& w, const State& s, int p) {
  struct group {
    std::tuple<int, int, int> key;
    std::vector<int> ships;
  };
  std::vector<group> groups;
  for (int i = 0; i < s.NumShips; ++i) {
    const Ship& sh = s.ship(i);
    if (sh.Owner != p || (sh.Status >= 5 && sh.Status <= 8)) continue;
    const std::tuple<int, int, int> key{sh.Status, sh.Location, sh.ETA};
    auto it = std::ranges::find(groups, key, &group::key);
    if (it == groups.end()) {
      groups.push_back({key, {}});
      it = groups.end() - 1;
    }
    it->ships.push_back(i);
  }
  if (groups.empty()) return;
  w.beginArray("fleets");
  for (const group& gr : groups) {
    const Ship& first = s.ship(gr.ships.front());
    w.beginObject();
    const int l = first.Location;
    if (l < 500) {
      if (l >= 0 && l < s.NumStars) w.member("at", starName(s, l));
    } else {
      const int to = l < 1000 ? l - 500 : l - 1000;
      if (to < s.NumStars) {
        w.member("to", starName(s, to));
        if (first.ETA != 0) w.member("eta", first.ETA);
      }
    }
    w.beginArray("ships");
    for (int i : gr.ships) {
      const Ship& sh = s.ship(i);
      w.value(fmt::format("{} ({})", text(sh.Design.Name), shipKind(sh.Design)));
    }
    w.endArray();
    w.endObject();
  }
  w.endArray();
}

void stars(jsonText& w, Game& g, int p) {
  const State& s = *g.state;
  if (s.NumStars <= 0) return;
  w.beginArray("stars");
  for (int i = 0; i < s.NumStars; ++i) {
    const Star& st = s.star(i);
    w.beginObject();
    w.member("name", starName(s, i));
    w.member("x", st.X);
    w.member("y", st.Y);
    if (std::string owner = agentRace(g, st.Owner); !owner.empty()) w.member("owner", owner);
    listOnFirst planets(w, "planets");
    if ((st.Visited >> p & 1) != 0) {
      for (std::int16_t n : st.Planets) {
        if (n < 0 || n >= s.PlanetCount) continue;
        const Planet& pl = s.planet(n);
        static constexpr std::array<const char*, 4> kKinds = {"", "asteroids", "gas giant",
                                                              "planet"};
        planets.next().beginObject();
        w.member("name", text(planetName(g, n)));
        w.member("kind", pl.Type < kKinds.size() ? kKinds[pl.Type] : "");
        w.member("size", pl.Size);
        w.member("climate", pl.Climate);
        w.member("minerals", pl.Minerals);
        if (pl.Colony >= 0) {
          if (std::string owner = agentRace(g, s.colony(pl.Colony).Owner); !owner.empty())
            w.member("owner", owner);
        }
        w.endObject();
      }
    }
    planets.end(listOnFirst::leftOutIfNone);
    w.endObject();
  }
  w.endArray();
}

}  // namespace

std::string agentRace(Game& g, int player) {
  const State& s = *g.state;
  if (player < 0 || player >= s.NumPlayers) return {};
  return text(s.player(player).RaceName);
}

std::string agentScreenName(Game& g) {
  // The end of a game shows them inside the end of turn.
  if (std::string hof = hallOfFameShowing(g); !hof.empty()) return hof;
  if (g.currentScreen == kBuildQueueScreen) return "build queue";
  if (researchChoiceShowing(g)) return "research choice";
  if (boardingShowing(g)) return "boarding";
  if (humanTacticalAutoField(g)) return "tactical combat";
  if (g.ccp && g.ccp->showing) return "colony combat";
  if (groundCombatShowing(g)) return "ground combat";
  if (lobbyHomeShowing(g)) return "lobby";
  if (g.mp && g.mp->agentSelecting) return "choose planet";
  if (defenseShowing(g)) return "choose target";
  // The landing that the main screen's colonisation shows.
  if (g.cscr && g.cscr->usingPal) return "landing";
  if (scienceRoomShowing(g)) return "science room";
  if (turnSummaryShowing(g)) return "turn summary";
  if (newsShowing(g)) return "news";
  // The map shows between the reports, which are not over until screen 39
  // ends; a colony screen a report opens names itself.
  if (reportsShowing(g) && g.currentScreen == kScreenMain) return "reports";
  if (g.currentScreen == kScreenMain && !mainFieldsUp(g)) return "over main";
  return screenName(g.currentScreen);
}

json agentOptions(Game& g) {
  if (boxOpen(g)) return json::array();
  if (auto research = researchChoiceShowing(g)) {
    json out = json::array();
    for (const researchChoiceEntry& e : *research)
      offer(g, out, text(e.group) + ": " + text(e.application), e.field);
    return out;
  }
  if (const boardPopupState* b = boardingShowing(g)) return boardingOptions(g, *b);
  if (auto autoField = humanTacticalAutoField(g)) {
    json out = json::array();
    offer(g, out, "AUTO", *autoField);
    return out;
  }
  if (g.ccp && g.ccp->showing) {
    json out = json::array();
    for (const auto& [label, field] : colonyCombatOptions(g)) offer(g, out, label, field);
    return out;
  }
  if (g.mp && g.mp->agentSelecting) return planetPickerOptions(g);
  if (defenseShowing(g)) return defenseOptions(g);
  switch (g.currentScreen) {
    case kBuildQueueScreen:
      return buildQueueOptions(g);
    case kColonyScreen: {
      json out = json::array();
      const auto& f = g.cscr->fields;
      offer(g, out, "CHANGE", f[kCfProduction]);
      offer(g, out, "BUY", f[kCfBuy]);
      offer(g, out, "RETURN", f[kCfReturn]);
      return out;
    }
    case kColonySummary:
      return colonySummaryOptions(g);
    case kScreenMain:
      return mainOptions(g);
    default:
      return json::array();
  }
}

std::vector<std::string> agentCanBuild(Game& g, int colony) {
  productNamer names(g, productNamer::raw);
  buildLists lists(g);
  std::vector<std::string> out;
  lists.each(colony, [&](int code) {
    if (const std::string& name = names(code); !name.empty()) out.push_back(name);
  });
  return out;
}

std::string agentStateText(Game& g) {
  const State& s = *g.state;
  // The head as a document: the audience and the council may rename the
  // screen and add their lines.
  json head = object(8);
  head["screen"] = agentScreenName(g);
  agentAudience(g, head);  // an audience on screen names itself and its lines
  agentCouncil(g, head);   // so does the council's meeting
  json box = json::object();
  agentBox(g, box);
  if (box.contains("box_kind")) {
    head["box"] = box["box"];
    head["box_kind"] = box["box_kind"];
  }
  // Each item of the news is a state of its own for an agent waiting on it.
  if (std::string news = newsText(g); !news.empty()) head["news"] = text(news);
  const bool inGame = s.NumPlayers != 0 && g.currentScreen != kScreenMainMenu &&
                      g.currentScreen != kScreenMultiplayer;
  head["stardate"] = inGame ? stardateString(g) : std::string();

  std::string out;
  out.reserve(1 << 16);  // a late game's answer is over 32 KB
  jsonText w(out);
  w.beginObject();
  w.members(head);
  if (inGame) {
    const int p = s.PlayerNum;
    if (p >= 0 && p < s.NumPlayers) {
      w.member("player", player(g, p));
      listOnFirst colonies(w, "colonies");
      productNamer names(g, productNamer::utf8);
      buildLists lists(g);
      for (int c = 0; c < s.NumColonies; ++c) {
        if (s.colony(c).Owner != p) continue;
        colony(colonies.next(), g, c, names, lists);
      }
      colonies.end(listOnFirst::leftOutIfNone);
      fleets(w, s, p);
      stars(w, g, p);
    }
    if (json options = agentOptions(g); !options.empty()) w.member("options", options);
  }
  w.endObject();
  return out;
}

json agentState(Game& g) { return json::parse(agentStateText(g)); }

}  // namespace starmantle::game

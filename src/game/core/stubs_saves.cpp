// Stand-ins for the services of areas still to come that loading, saving,
// message texts and the main-screen keys call. Each does the least its
// callers here need.
#include <fmt/format.h>

#include "engine/engine.h"
#include "engine/text_input.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/msg_text.h"
#include "game/core/screens.h"
#include "game/core/standins.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "host/system.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace standin {

// Stand-in: nebulas are drawn by the main screen, which is not here yet.
Result<void> loadNebulaPictures(Game&, const State&) { return {}; }
// Stand-in: the main screen keeps no working values yet.
void dorvinDefaults(Game&) {}
// Stand-in: there are no ship-stack icons without the galaxy map.
void buildShipIcons(Game&) {}
void setShipIconXYs(Game&) {}
void reloadFleetBoxData(Game&) {}
int shipIconCount(Game&) { return 0; }
std::vector<std::int16_t> shipStacks(Game&) { return {}; }
int iconOfStack(Game&, int) { return -1; }
void setRelocationPointer(Game&, bool) {}
// Stand-in: the popups of the main screen are logged.
Result<void> doSystemPopup(Game& g, int star) {
  Logf(g, "system display of star {} is not ported", star);
  return {};
}
Result<void> doFleetPopup(Game& g, int icon, int) {
  Logf(g, "fleet box of icon {} is not ported", icon);
  return {};
}
// Stand-in: the auto-select rule comes with the colony screens.
int lastColonySelected(Game&, int, int) { return -1; }
Result<void> doColonyScreen(Game& g, int colony) {
  Logf(g, "colony screen of colony {} is not ported", colony);
  return {};
}
Result<void> drawMiniMainScreen(Game&) { return {}; }
// Stand-in: spare designs and technology grants come with the research area.
void fixSpareDesigns(Game&) {}
void giveMeAllTechAdvances(Game& g, int player) {
  Logf(g, "all technology for player {} is not ported", player);
}
// Stand-in: the score comes with the information screens.
Result<void> scoreCheat(Game& g) {
  Log(g, "the score is not ported");
  return {};
}
// Stand-in: there are no lobby games yet, so no link to keep.
void saveLobbyLink(Game&, int) {}
// Stand-in: boxes are logged, and answered as if closed at once.
Result<void> userBox(Game& g, std::string_view text) {
  Logf(g, "user box: {}", text);
  return {};
}
Result<void> doTextBox(Game& g, std::string_view text) {
  Logf(g, "text box: {}", text);
  return {};
}

// Stand-in: the reports of the turn come with the information area; with
// nothing to show, the main screen follows as it does after the last one.
Result<void> reportsScreen(Game& g) {
  g.currentScreen = kScreenMain;
  return {};
}

// Stand-in for the main screen: says which game it would show, then keeps
// the window going until Escape leads back to the main menu or G opens the
// game popup.
Result<void> mainScreen(Game& g) {
  const State& s = *g.state;
  const Player& me = s.player(s.PlayerNum);
  Logf(g, "main screen is not ported yet: stardate {}, {} of {} empires, {} stars", s.Stardate,
       save::CString(me.RaceName), s.NumPlayers, s.NumStars);
  engine::Engine& e = *g.e;
  host::System& sys = *g.sys;
  for (;;) {
    engine::MarkTime(e);
    if (sys.Controlled()) {
      sys.PublishFields({});
      if (sys.StateWanted()) sys.PublishState(e.ControlState ? e.ControlState() : agentState(g));
      if (auto act = sys.TakeAct())
        sys.ActDone(e.ControlAct ? e.ControlAct(*act) : agentAct(g, *act));
    }
    while (auto key = sys.PopKey()) {
      if (engine::biosWord(*key) == 0x011B) {  // Escape
        g.currentScreen = kScreenMainMenu;
        return {};
      }
      // G, the game button's key, opens the game popup on its main page.
      if (key->Code == 'g' || key->Code == 'G') {
        g.screenData[0] = 0;
        g.currentScreen = kScreenGamePopup;
        g.returnScreen = kScreenMain;
        return {};
      }
    }
    e.V.SetPageOff();
    e.V.Fill(0, 0, 639, 479, 0);
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 3); !r) return r;
  }
}

}  // namespace standin

// The sources of message texts. The report strings are read here until the
// reports area keeps them; planet names, the rules' texts and the trade
// goods' name are stand-ins as noted.
Result<MsgTextSources> msgTextSources(Game& g) {
  MsgTextSources t;
  t.language = g.settings.Language();
  t.colonyHandle = g.colonyHandle;
  const std::string name = fmt::format("rstring{}.lbx", t.language);
  auto arc = archive(g, name);
  if (!arc) return fail(arc.error());
  auto table = (*arc)->Table(0);
  if (!table) return failWrap(name, table.error());
  std::string cur;
  for (const std::uint8_t b : table->Data) {
    if (b == 0) {
      t.report.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(b));
    }
  }
  if (!cur.empty()) t.report.push_back(std::move(cur));
  t.techName = [&g](int n) { return techName(g, n); };
  t.hullName = [&g](int size) { return hullName(g, size, false); };
  t.techAppName = [&g](int n) { return techAppName(g, n); };
  t.eStr = [&g](int n) { return eStr(g, n); };
  // Stand-in: a planet is named by its star and its place among the star's
  // planets until the reports area names planets.
  t.planetName = [&g](int p) {
    const State& s = *g.state;
    const Planet& pl = s.planet(p);
    static constexpr std::array<const char*, 5> kRoman = {"I", "II", "III", "IV", "V"};
    return save::CString(s.star(pl.Star).Name) + " " + kRoman[pl.Orbit % 5];
  };
  // Stand-in: the rules' texts come with the design area.
  t.rulText = [&g](int n) -> Result<std::string> {
    logOnce(g, fmt::format("rule text {} is not ported", n));
    return std::string();
  };
  t.tradeGoods = [&g] { return g.exe->cstring(0x179F48); };
  return t;
}

}  // namespace starmantle::game

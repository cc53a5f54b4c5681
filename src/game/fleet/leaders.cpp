// Screen 29, the leaders screen.
#include "game/fleet/leaders.h"

#include "engine/engine.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/fleet/fleet_icons.h"
#include "game/fleet/leaders_draw.h"
#include "game/fleet/leaders_state.h"
#include "game/galaxy/main_screen_state.h"

namespace starmantle::game {

void makeRecord(recordPtr<offScreen>& r) { r = newRecord<offScreen>(); }

Result<void> officersScreen(Game&) { return {}; }
Result<void> reloadOfficerScreenPictures(Game&) { return {}; }
void buildCaptainIDList(Game& g) {
  offScreen& o = *g.off;
  fltScreen& f = *g.flt;
  const State& s = *g.state;
  const int type = g.ms->officerScrnType == 1 ? 1 : 0;
  o.nOfficers = 0;
  f.officerIDs.fill(-1);
  for (int i = 0; i < 67 && o.nOfficers < kOfficerSlots; ++i) {
    const save::Leader& l = s.Leaders[static_cast<std::size_t>(i)];
    if (l.Status < 0 || l.Owner != s.PlayerNum || l.Type != type) continue;
    f.officerIDs[static_cast<std::size_t>(o.nOfficers++)] = static_cast<std::int16_t>(i);
  }
}
Result<void> addOfficerScreenFields(Game&) { return {}; }
Result<void> changeScreenType(Game&, bool& changed) {
  changed = true;
  return {};
}
Result<std::int16_t> officerScreenUserBox(Game& g, const std::string& text, int kind) {
  offScreen& o = *g.off;
  if (o.box) return o.box(text, kind);
  bool redraw = false;
  auto answer = userBox(g, redraw, text, kind);
  if (!answer) return answer;
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  o.drawToBack = 1;
  if (auto r = drawOfficerScreen(g); !r) return fail(r.error());
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  return answer;
}

}  // namespace starmantle::game

// What the game calls of the lobby outside the lobby screens: the link
// between a save slot and the lobby game it was played under, and sending
// a crash report.
#include <memory>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/netgame/record.h"
#include "game/online/services.h"
#include "lobby/conn.h"
#include "lobby/network.h"

namespace starmantle::game {

void saveLobbyLink(Game& g, int slot) {
  // Outside a lobby game the slot's link is removed, so that a save of
  // another game never claims an old lobby game.
  std::string id;
  if (auto n = std::dynamic_pointer_cast<lobby::Network>(g.net->network)) id = n->GameID();
  if (auto r = lobby::SaveLink(g.dir, slot, id); !r)
    Log(g, "lobby: save link: " + r.error().text());
}

Result<void> sendCrashReport(const std::filesystem::path& dir, const crash::CrashReport& report) {
  lobby::v1::CrashReport r;
  r.set_build(report.build);
  r.set_os(report.os);
  r.set_crash(std::string(report.crash.begin(), report.crash.end()));
  if (report.save) r.set_save(std::string(report.save->begin(), report.save->end()));
  return lobby::SendCrash(dir, std::nullopt, r);
}

}  // namespace starmantle::game

// Stand-ins for the network game's routines that later issues build (the
// battles and diplomacy). Each issue deletes its stand-ins here; the last
// deletes the file.
#include <fmt/format.h>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/services.h"
#include "game/netgame/ai_audience.h"
#include "game/netgame/desync_check.h"
#include "game/netgame/net_message.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/newgame/race_select.h"
#include "game/online/record.h"
#include "game/turn/turn_move.h"
#include "save/records.h"

namespace starmantle::game {

// Stand-in: diplomacy's messages are not carried out yet.
bool netDiploCase(Game& g, int number, int, std::uint16_t, ByteSpan) {
  if (number < 5 || (number > 10 && number != 27 && number != 28 && number != 29 && number != 31 &&
                     number != 34 && number != 38 && number != 68 && number != 100))
    return false;
  logOnce(g, fmt::format("netgame: diplomacy message {} is not ported", number));
  return true;
}
void diplomacyReceiveMessage(Game& g, int, std::uint16_t, int number, ByteSpan) {
  logOnce(g, fmt::format("netgame: diplomacy talk message {} is not ported", number));
}

// Stand-in: the talk record in its layout (computer empire, its record and
// surrender bytes, the last talker and his record) without the surrender
// entries.
Bytes netTalkRecord(Game& g, int c, std::vector<netSpan>& stale) {
  const int h = net(g).aiLastTalker(c);
  Bytes out;
  auto put32 = [&out](std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(c);
  const Bytes rc = playerRecord(g, c);
  out.insert(out.end(), rc.begin(), rc.end());
  stale.push_back({static_cast<int>(out.size()), static_cast<int>(out.size()) + 72});
  out.resize(out.size() + 72, 0);
  put32(h);
  const Bytes rh = playerRecord(g, h);
  out.insert(out.end(), rh.begin(), rh.end());
  return out;
}

// Stand-in: no other human asks for an audience.
Result<void> mainScreenDiplomacyRequests(Game&) { return {}; }

// Stand-ins: the network talk of two humans is logged; the other side
// answers 0 (refused).
Result<int> netAsk(Game& g, int, int, int code, int, int) {
  logOnce(g, fmt::format("netgame: the network audience question {} is not ported", code));
  return 0;
}
void netDipPost(Game& g, int) { logOnce(g, "netgame: the network audience packet is not ported"); }
// Stand-in: the packet is filled but not sent.
void netTell(Game& g, int talker, int listener, int code, int argument) {
  diplomacyScreenState& d = dipScreen(g);
  d.net.setPacket(talker, listener, argument, code, d.response);
  logOnce(g, fmt::format("netgame: the network audience packet {} is not ported", code));
}
// Stand-ins: a talk between two human machines ends at once.
Result<void> getNetDiplomacyChoices(Game& g) {
  logOnce(g, "netgame: the network talk between humans is not ported");
  return {};
}
Result<void> diplomacyMainNetChat(Game& g, int, int) {
  logOnce(g, "netgame: the network audience chat is not ported");
  dipScreen(g).net.escPressed = 1;
  return {};
}
Result<void> netTechExchange(Game& g, int, int, int) {
  logOnce(g, "netgame: the network technology exchange is not ported");
  return {};
}
// Stand-ins: leave to talk with a computer empire is given at once and the
// outcome stays on this machine.
void netRequestAIDiplomacy(Game& g, int) {
  logOnce(g, "netgame: asking leave for a computer empire's audience is not ported");
  net(g).netState() = 40;
}
void netEndAIDiplomacy(Game& g) {
  logOnce(g, "netgame: sending a computer empire's audience is not ported");
  net(g).netState() = 4;
}
Result<bool> netHumanNeedBetterOffer(Game& g, int, int, int, int, int, int,
                                     std::span<const std::uint8_t>) {
  logOnce(g, "netgame: the network better offer is not ported");
  return false;
}

}  // namespace starmantle::game

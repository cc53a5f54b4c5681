// Arbitrary bytes as a received transfer and as received messages: as a
// difference code decoded against a fixed previous image (every copy stays
// inside the image, the code and the space, and what decodes encodes to a
// code that decodes the same), as a broadcast image loaded into a State,
// and as a message (16-bit number, 16-bit sender, the payload) carried out
// by the receive switch on the game in progress of tools/fakegame as a
// network game (the diplomacy requests in each state of a request, the
// talk's packets with and without a talk running); the same bytes as a
// control frame 0xFE00..0xFE03 (a drop-out, an ending, hashes, a restart)
// or 0xFE04, 0xFE05 (a resume announced, going on without the lost
// players), as the orders image the turn host decodes, and as the battle
// records (results, pick-target and you-are-target info) on the turn host
// and on a client. An ending of the network game and the start of a resume
// are clean ends.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "fake_rules_game.h"
#include "game/combat/battle.h"
#include "game/combat/record.h"
#include "game/core/game.h"
#include "game/core/state.h"
#include "game/diplomacy/audience_record.h"
#include "game/netgame/battle_records.h"
#include "game/netgame/broadcast_image.h"
#include "game/netgame/net_message.h"
#include "game/netgame/net_turn.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "game/netgame/state_transfer.h"
#include "game/newgame/race_select.h"
#include "game/online/record.h"
#include "testkit/game_in_progress.h"

using namespace starmantle;

namespace {

struct netFixture {
  std::unique_ptr<game::Game> g;
  std::unique_ptr<game::State> state;
  std::array<std::uint8_t, game::kNetBlockSize> mem{};
};

// The game in progress as machine 1 of three, set aside to start each run
// from.
netFixture& fixture() {
  static netFixture f = [] {
    netFixture out;
    out.g = fakeRulesGame("starmantle_netgame_recv_fuzz", 1, testkit::gameInProgress());
    game::Game& g = *out.g;
    g.gameType = 2;
    game::netGame& n = game::net(g);
    n.ownID() = 1;
    n.netLive() = 1;
    n.receive = game::receiveMessage;
    for (int p = 0; p < 4; ++p) {
      g.state->Players[p].NetID = static_cast<std::int16_t>(p < 3 ? p + 1 : -1);
      g.state->Players[p].Objective = p < 3 ? 100 : 1;
    }
    out.state = std::make_unique<game::State>(*g.state);
    out.mem = n.mem;
    return out;
  }();
  return f;
}

// Every run starts from the fixture's state.
game::Game& fresh() {
  netFixture& f = fixture();
  game::Game& g = *f.g;
  game::netGame& n = game::net(g);
  *g.state = *f.state;
  n.mem = f.mem;
  game::raceSelect(g).colorFlag = {};
  game::raceSelect(g).raceFlag = {};
  n.reset = false;
  n.recv.clear();
  n.dropped = {};
  n.restart = false;
  n.upDropped = false;
  n.resume = {};
  n.offered = 0;
  n.resBuf.clear();
  n.inBattle = false;
  game::online(g).netNotices.clear();
  game::dipScreen(g).net = {};
  return g;
}

void check(game::Game& g) {
  game::netGame& n = game::net(g);
  if (n.inReceive() != 0 || n.recvBytes() > game::kNetBufferSize || n.dropping != 0) std::abort();
}

void receive(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const auto number = static_cast<std::uint16_t>(data[0] | data[1] << 8);
  const auto from = static_cast<std::uint16_t>(data[2] | data[3] << 8);
  const ByteSpan payload{data + 4, size - 4};
  game::Game& g = fresh();
  // The diplomacy cases by state: a request under way with the sender's
  // player or another, this machine the state sender or not, and a talk
  // running or not.
  {
    static constexpr std::uint8_t kStates[] = {4, 37, 38, 39, 40, 41, 42, 43, 46};
    game::netGame& n = game::net(g);
    const std::uint8_t pick = data[size - 1];
    n.netState() = kStates[pick % std::size(kStates)];
    n.dipPartner() = static_cast<std::uint8_t>((pick >> 4) & 3);
    n.dipAccepted() = (pick >> 6) & 1;
    n.stateSenderID() = static_cast<std::int16_t>((pick & 0x80) ? 1 : 2);
    game::dipScreen(g).net.inTalk = (pick & 0x08) != 0;
    game::dipScreen(g).net.talker = 0;
    game::dipScreen(g).net.listener = static_cast<std::uint8_t>((pick >> 4) & 3);
  }
  try {
    game::receiveMessage(g, from, number, payload);
  } catch (const game::ExitError&) {
    return;
  }
  check(g);
  game::Game& h = fresh();
  try {
    game::netPortFrame(h, static_cast<std::uint16_t>(0xFE00 + (number & 3)), from, payload);
  } catch (const game::ExitError&) {
  }
  check(h);
  for (bool active : {false, true}) {
    game::Game& r = fresh();
    game::net(r).resume.active = active;
    try {
      game::netResumeFrame(r, static_cast<std::uint16_t>(0xFE04 + (number & 1)), from, payload);
    } catch (const game::netResume&) {
    }
    check(r);
  }
  // The battle records as the turn host (with its battle search) and a
  // client apply them.
  for (int host = 0; host < 2; ++host) {
    game::Game& b = fresh();
    if (host) {
      game::net(b).turnHostID() = 1;
      game::newBattleSearch(b);
    }
    try {
      game::decodeBattleResults(b, number & 7, payload);
      game::decodePickTargetInfo(b, payload);
      game::decodeYouAreTargetInfo(b, payload);
    } catch (const game::ExitError&) {
    }
    check(b);
    b.cf.reset();
  }
  game::Game& o = fresh();
  game::net(o).ordersFrom() = static_cast<std::uint8_t>(number & 7);
  game::decodeGameOrders(o, {data, size});
}

}  // namespace

// Writing the fake game takes seconds under a sanitizer: done before the
// first unit so that it never counts against a unit's timeout.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fixture();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > game::kNetBufferSize / 2) return 0;
  receive(data, size);
  static const Bytes prev = [] {
    Bytes p(4096);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = static_cast<std::uint8_t>(i * 7);
    return p;
  }();
  {
    static auto s = std::make_unique<game::State>();
    save::Settings set;
    (void)game::loadBroadcastData({data, size}, *s, set);
  }
  Bytes buf(data, data + size);
  buf.resize(game::kNetBufferSize);
  auto d = game::decodeDifferenceBuffer(prev, buf, 0, size, size, game::kNetBufferSize - size);
  if (!d || *d != prev.size()) return 0;
  Bytes img(buf.begin() + size, buf.begin() + size + *d);
  Bytes enc = img;
  enc.resize(game::kNetBufferSize);
  auto n = game::makeDifferenceBuffer(prev, enc, img.size(), game::kNetBufferSize - img.size());
  if (!n) std::abort();
  Bytes again(enc.begin() + img.size(), enc.begin() + img.size() + *n);
  const std::size_t codeLen = again.size();
  again.resize(game::kNetBufferSize);
  auto d2 = game::decodeDifferenceBuffer(prev, again, 0, codeLen, codeLen,
                                         game::kNetBufferSize - codeLen);
  if (!d2 || !std::equal(img.begin(), img.end(), again.begin() + codeLen)) std::abort();
  return 0;
}

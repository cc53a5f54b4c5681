// Arbitrary bytes as the lobby server's frames after its welcome: the
// client's reader queues what decodes, and the session applies it to its
// State and hands the own game's room to an endpoint. Then the same bytes
// as one envelope straight into a State and an endpoint.
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "lobby/network.h"
#include "testkit/memory_conn.h"

namespace {

using namespace starmantle;
namespace v1 = ::lobby::v1;
namespace sl = starmantle::lobby;

v1::GameJoined ownGame() {
  v1::GameJoined j;
  j.mutable_game()->set_id("g1");
  j.mutable_game()->set_state(v1::GAME_STATE_OPEN);
  auto* p = j.mutable_game()->add_players();
  p->set_name("Ama");
  p->set_net_id(1);
  j.set_net_id(1);
  j.set_generation(1);
  j.add_members(1);
  return j;
}

Bytes framed(const v1::Envelope& e) {
  const std::string body = e.SerializeAsString();
  Bytes out = {0, 0, 0, static_cast<std::uint8_t>(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

void drain(netplay::Endpoint& ep) {
  while (ep.Recv()) {
  }
  (void)ep.Users();
  (void)ep.Dropped();
  (void)ep.Err();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  v1::Envelope welcome;
  welcome.mutable_welcome()->set_protocol(1);
  Bytes input = framed(welcome);
  input.insert(input.end(), data, data + size);
  auto c = lobbynet::client::Client::over(std::make_unique<testkit::MemoryConn>(input, 13),
                                          "starmantle");
  if (!c) std::abort();
  auto conn = std::make_shared<sl::Conn>(*c);
  conn->State.Me = "Ama";
  const auto j = ownGame();
  conn->State.joined(j);
  sl::Network net(conn, j);
  auto ep = net.Create("", "");
  if (!ep) std::abort();
  while (!(*c)->Err()) std::this_thread::yield();
  drain(**ep);
  if (conn->State.Chat.size() > sl::kMaxLines) std::abort();
  (void)(*ep)->Close();

  v1::Envelope whole;
  if (whole.ParseFromArray(data, static_cast<int>(size))) {
    sl::State s;
    s.Me = "ama";
    s.joined(j);
    s.apply(whole);
    sl::endpoint alone(std::make_shared<sl::Conn>(nullptr), j);
    alone.handle(whole);
    (void)alone.Users();
  }
  return 0;
}

#pragma once

// The lobby screens driven as a player would (the popup fixture's script)
// against the scripted lobby server, whose address and certificate the
// game directory's lobby.yaml names. Accounts: ann (pw1), bob (pw2), cid
// (pw3).

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "game/core/popup_fixture_test.h"
#include "game/core/user_box.h"
#include "game/online/lobby.h"
#include "lobby/conn.h"
#include "netplay/testpeer.h"
#include "test_lobby.h"

namespace starmantle::game {

class LobbyScreens : public testing::PopupTest {
 protected:
  void SetUp() override {
    PopupTest::SetUp();
    ASSERT_TRUE(server.running());
    settings(server.addr());
  }
  void settings(const std::string& address) {
    std::ofstream(dir / "lobby.yaml")
        << "server: " << address << "\nca: " << server.keys().caFile().string() << "\n";
  }
  // A session of the account, logged in, with the server's snapshot in; its
  // token in token. The snapshot follows the login's answer and replaces the
  // session's lists, so a test that fills them itself must not start before.
  std::shared_ptr<lobby::Conn> login(const std::string& user, std::string* token = nullptr) {
    auto c = lobby::Conn::Dial({server.addr(), server.tls(), ""});
    EXPECT_TRUE(c) << c.error().text();
    if (!c) return nullptr;
    auto t = (*c)->Login(user, passwords.at(user));
    EXPECT_TRUE(t) << t.error().text();
    if (token && t) *token = *t;
    EXPECT_TRUE(seen(**c,
                     [&](const lobby::State& s) {
                       return std::find(s.Online.begin(), s.Online.end(), user) != s.Online.end();
                     }))
        << user << "'s snapshot never came";
    return *c;
  }
  nlohmann::json session() {
    auto b = base::readFile(dir / "lobby.session");
    if (!b) return nullptr;
    return nlohmann::json::parse(std::string(b->begin(), b->end()), nullptr, false);
  }
  // Polls the session until the test holds.
  static bool seen(lobby::Conn& c, const std::function<bool(const lobby::State&)>& test) {
    return netplay::testing::eventually([&] {
      (void)c.Poll();
      return test(c.State);
    });
  }

  const std::map<std::string, std::string> passwords{
      {"ann", "pw1"}, {"bob", "pw2"}, {"cid", "pw3"}};
  starmantle::testing::TestLobby server{{{"ann", starmantle::testing::account("pw1")},
                                         {"bob", starmantle::testing::account("pw2")},
                                         {"cid", starmantle::testing::account("pw3")}}};
};

}  // namespace starmantle::game

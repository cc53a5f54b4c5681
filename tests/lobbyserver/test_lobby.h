#pragma once

// The scripted lobby server of server.py, started by a test on 127.0.0.1
// and ended with it; its certificate is made at start by the test keys.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "lobby/v1/lobby.pb.h"
#include "netplay/tls.h"
#include "testkit/https_server.h"
#include "testkit/temp_dir.h"

namespace starmantle::testing {

class TestLobby {
 public:
  // accounts as server.py reads them.
  explicit TestLobby(nlohmann::json accounts);
  ~TestLobby();
  TestLobby(const TestLobby&) = delete;
  TestLobby& operator=(const TestLobby&) = delete;

  bool running() const { return port_ > 0; }
  std::string addr() const;
  // Trusts the test CA only.
  netplay::TlsConfig tls() const;
  const testkit::TestKeys& keys() const { return keys_; }
  // The reports received so far, in arrival order.
  std::vector<lobby::v1::Envelope> reports() const;

 private:
  testkit::TestKeys keys_;
  testkit::TempDir dir_;
  int pid_ = -1;
  int port_ = 0;
};

// An account of the quick key derivation.
nlohmann::json account(const std::string& password);

// The text of a say that makes the server push e back.
std::string pushScript(const lobby::v1::Envelope& e);

}  // namespace starmantle::testing

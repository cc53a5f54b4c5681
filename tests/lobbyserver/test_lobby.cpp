/*
 * Runs a Python lobby server as a child process for tests. The constructor hands it keys, accounts
 * and the SRP group through config.json, then reads its port from the child's first output line.
 * Reports come back as numbered files in the same temporary directory, and the destructor ends the
 * child.
 */
#include "test_lobby.h"

#include <openssl/bn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "base/files.h"
#include "lobbynet/srp/srp.h"

namespace starmantle::testing {

namespace fs = std::filesystem;

namespace {

std::string pem(const fs::path& p) {
  auto b = base::readFile(p);
  return b ? std::string(b->begin(), b->end()) : "";
}

}  // namespace

TestLobby::TestLobby(nlohmann::json accounts) : dir_("lobbyserver") {
  char* n = BN_bn2hex(lobbynet::srp::lobbyGroup().N());
  nlohmann::json cfg = {
      {"cert", keys_.certFile().string()}, {"key", keys_.keyFile().string()},
      {"python_out", LOBBY_PYTHON_OUT},    {"N", n},
      {"record", dir_.path().string()},    {"accounts", std::move(accounts)},
  };
  OPENSSL_free(n);
  const fs::path file = dir_.path() / "config.json";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // fork.
  std::ofstream(file) << cfg.dump();

  int out[2];
  if (pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execl("/usr/bin/python3", "/usr/bin/python3", LOBBY_SERVER_PY, file.c_str(), nullptr);
    _exit(127);
  }
  // With the parent's write end closed, fgets sees end of file if the child exits without
  // printing, instead of blocking forever.
  close(out[1]);
  FILE* f = fdopen(out[0], "r");
  char line[64];
  if (f && fgets(line, sizeof line, f)) port_ = std::atoi(line);
  if (f) fclose(f);
}

TestLobby::~TestLobby() {
  // kill with 0 or -1 would signal a whole group or every permitted process.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string TestLobby::addr() const { return "127.0.0.1:" + std::to_string(port_); }

netplay::TlsConfig TestLobby::tls() const {
  netplay::TlsConfig t;
  t.rootsPEM = pem(keys_.caFile());
  return t;
}

std::vector<lobby::v1::Envelope> TestLobby::reports() const {
  std::vector<lobby::v1::Envelope> out;
  for (int i = 1;; ++i) {
    const fs::path p = dir_.path() / ("report-" + std::to_string(i) + ".bin");
    // Numbering starts at 1 and the first gap ends the list.
    if (!fs::exists(p)) break;
    lobby::v1::Envelope e;
    auto b = base::readFile(p);
    if (b) e.ParseFromArray(b->data(), static_cast<int>(b->size()));
    out.push_back(std::move(e));
  }
  return out;
}

nlohmann::json account(const std::string& password) {
  return {
      {"password", password}, {"salt", "5a17a11e5a17a11e5a17a11e5a17a11e"}, {"kdf", {1, 64, 1}}};
}

std::string pushScript(const lobby::v1::Envelope& e) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "!push ";
  for (unsigned char c : e.SerializeAsString()) {
    // High nibble first: byte 0x1f becomes "1f".
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

}  // namespace starmantle::testing

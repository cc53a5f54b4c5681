#pragma once

// The run options of the game, filled by the command line.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace starmantle::netplay {
class Network;
}
namespace starmantle::update {
struct Client;
}
namespace starmantle::announce {
class Feed;
}

namespace starmantle::game {

struct Game;
struct NetRecord;

struct Options {
  int Load = 0;  // 1..10: continue SAVE<Load>.GAM at start; other values load nothing
  std::optional<std::pair<int, int>> Mouse;  // warp the pointer here at start
  bool ListKey = false;
  bool DiploKeys = false;
  bool NewGameKeys = false;
  bool Autopilot = false;
  bool AutopilotNoCouncil = false;
  bool Logos = false;
  std::uint32_t Seed = 0;  // 0: seed from the clock
  // The network way: the "-host" listening address (empty: the default
  // port), the "-join" address, the player's name and the flags.
  std::string NetListen;
  std::string NetAddr;
  std::string NetName;
  bool NetSkipBoxes = false;
  bool NetDropEnd = false;
  bool NetCheck = false;
  std::string NetCheckDir;
  // Told of every network message sent or received; the command sets none.
  std::function<void(const NetRecord&)> NetLog;
  // The transport of direct network games: a TCP network whose Listen and
  // Addr the command fills from "-host" and "-join".
  std::shared_ptr<netplay::Network> Net;
  bool Update = false;                                 // look for a newer version
  std::shared_ptr<const update::Client> UpdateClient;  // none: the defaults
  std::string Announce;                  // the announcement feed's address; empty: none
  std::shared_ptr<announce::Feed> Feed;  // the running feed of that address
  bool CrashReports = false;
  std::function<void(Game&)> NewGameHook;
  std::function<void(Game&)> NewGameSavedHook;
  // Called once, after the hooks are installed and before a save is
  // continued (tests).
  std::function<void(Game&)> testHook;
};

}  // namespace starmantle::game

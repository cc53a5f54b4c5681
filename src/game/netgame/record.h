#pragma once

// The network record (net of Game): the configured network and the joined
// endpoint, the 540-byte net state block in which the classic game kept its
// network variables, the buffers of the state transfer, the desync check's
// hashes and the set-up's texts. Every network-game routine reads and sets
// bytes of the block through the named accessors below.

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "game/netgame/desync_hash.h"
#include "netplay/endpoint.h"

namespace starmantle::game {

struct Game;

// A [from, to) range of a message's payload that holds no meaningful value.
struct netSpan {
  int from = 0;
  int to = 0;
  bool operator==(const netSpan&) const = default;
};

// What the network log hook is given for each message sent or received.
struct NetRecord {
  std::uint16_t ID = 0;
  std::uint16_t Dir = 0;  // 'S' sent, 'R' received
  std::uint16_t Peer = 0;
  std::uint16_t Len = 0;
  std::uint16_t Me = 0;
  std::uint8_t GameType = 0;
  std::uint32_t Stardate = 0;
  Bytes Payload;
  std::vector<netSpan> Stale;
};

// The network state value (block byte 379).
enum netStateValue : std::uint8_t {
  kNetNone = 0,
  kNetHostWaiting = 1,
  kNetHostClosed = 2,
  kNetHostRaces = 3,
  kNetMainPhase = 4,
  kNetJoined = 5,
  kNetGotHeader = 6,
  kNetAwaitState = 7,
  kNetVoting = 8,
  kNetAwaitOrders = 9,
  kNetTakingOrders = 10,
  kNetOrdersIn = 11,
  kNetOrdersAsked = 13,
  kNetBattleFirst = 14,
  kNetBattleLast = 35,
  kNetHostSetup = 36,
  kNetPicking = 44,
  kNetNoPlayer = 45,
};

// Ends the network game and the run: raised where the game cannot go on
// (a failed send, a peer of another build) and turned into the run's result
// by recoverRunExit. It unwinds through the screen that is running, as the
// classic game's exit did.
struct ExitError : std::exception {
  ExitError(std::string msg, bool notice) : Msg(std::move(msg)), Notice(notice) {}
  const char* what() const noexcept override { return Msg.c_str(); }
  std::string Msg;
  bool Notice = false;  // shown in the end box before the run ends
};

// A little-endian value of the block, read and set in place.
template <class T>
class blockValue {
 public:
  explicit blockValue(std::uint8_t* p) : p_(p) {}
  operator T() const {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      u |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(p_[i])
                                                << (8 * i));
    return static_cast<T>(u);
  }
  blockValue& operator=(T v) {
    const auto u = static_cast<std::make_unsigned_t<T>>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) p_[i] = static_cast<std::uint8_t>(u >> (8 * i));
    return *this;
  }
  blockValue& operator=(const blockValue& o) { return *this = static_cast<T>(o); }

 private:
  std::uint8_t* p_;
};

// The desync check's hashes of the last stardates.
struct netCheckHashes {
  std::map<std::uint32_t, stateHash> own;
  std::map<std::uint32_t, std::map<std::uint16_t, stateHash>> theirs;
  std::map<std::uint32_t, Bytes> saves;
  int reported = 0;   // reports sent to the lobby in this run
  bool told = false;  // the player was told of a desync in this run
};

// The resume after a lost player (net_resume.h).
struct netResumeState {
  Bytes start;                       // the image of the current turn's start
  std::array<std::string, 8> owner;  // the user name that held a freed player
  bool active = false;               // a resume screen runs here
  std::uint16_t from = 0;            // the machine that announced the resume; 0 none
  bool goOn = false;                 // acting machine: a waiting one asked to go on
  std::vector<std::string> lost;     // the lost players' names
};

// Raised where a resume starts: unwinds the running screen to
// netResumable, which runs the resume screen.
struct netResume {};

// The next-turn screen's chat, made while that screen runs.
struct netChat;
// The set-up's screens and entry boxes (net_setup.h).
struct mpSetup;
struct netScreen;
struct netAddressBox;

// The network tactical battle's receive record (netTac of net): the last
// action the opponent sent, its code while it waits to be carried out, the
// opponent's barrier messages not yet used, and an initiative order asked
// for before this machine's battle record was made.
struct netTacState {
  std::array<std::uint8_t, 16> msg{};
  std::int16_t choice = 0;
  int done = 0;
  bool initPending = false;
  // Between the battle's set-up and the end of its start barrier: an
  // initiative order received then is this battle's.
  bool live = false;
};

inline constexpr std::size_t kNetBlockSize = 540;
inline constexpr std::uint16_t kNetEveryone = 32766;

struct netGame {
  std::array<std::uint8_t, kNetBlockSize> mem{};

  // The net state block by name; i is a player 0..7, masked so that a
  // value from a payload never leaves the block.
  std::uint8_t& linkKind() { return mem[148]; }
  blockValue<std::int32_t> pickingJoiner() { return at<std::int32_t>(149); }
  std::uint8_t& netPlayerCount() { return mem[153]; }
  blockValue<std::int16_t> ownID() { return at<std::int16_t>(154); }
  std::uint8_t& recordIn(int i) { return mem[156 + (i & 7)]; }
  blockValue<std::int16_t> gameHostID() { return at<std::int16_t>(164); }
  blockValue<std::uint32_t> recvBytes() { return at<std::uint32_t>(166); }
  blockValue<std::int16_t> chunksIn() { return at<std::int16_t>(170); }
  blockValue<std::int16_t> chunksDue() { return at<std::int16_t>(172); }
  std::uint8_t& vote(int i) { return mem[178 + (i & 7)]; }
  std::uint8_t& turnEnded(int i) { return mem[186 + (i & 7)]; }
  blockValue<std::int16_t> turnHostID() { return at<std::int16_t>(194); }
  std::uint8_t& ordersFrom() { return mem[196]; }
  std::uint8_t& ordersIn() { return mem[197]; }
  // The 12-byte record of battle side p (0..14).
  std::uint8_t* sideRecord(int p) { return &mem[199 + 12 * (p % 15)]; }
  std::uint8_t& sideState(int p) { return sideRecord(p)[0]; }
  std::uint8_t& sideOpponent(int p) { return sideRecord(p)[9]; }
  std::uint8_t& aiTarget(int p) { return sideRecord(p)[11]; }
  std::uint8_t& netState() { return mem[379]; }
  std::uint8_t& dipPartner() { return mem[390]; }
  // 1 when this machine's player speaks first in the audience with a human.
  std::uint8_t& dipTalkFirst() { return mem[418]; }
  std::uint8_t& dipLater() { return mem[419]; }
  std::uint8_t& requestsOpen() { return mem[400]; }
  std::uint8_t& requestsNew() { return mem[421]; }
  std::uint8_t& aiWaitDue() { return mem[396]; }
  std::uint8_t& aiGrantDue() { return mem[397]; }
  std::uint8_t& aiDoneDue() { return mem[398]; }
  std::uint8_t& refuseDue() { return mem[399]; }
  std::uint8_t& aiRecordDue(int c) { return mem[401 + (c & 7)]; }
  std::uint8_t& aiLastTalker(int c) { return mem[409 + (c & 7)]; }
  std::uint8_t& ordersTaken(int i) { return mem[422 + (i & 7)]; }
  std::uint8_t& ordersReady(int i) { return mem[430 + (i & 7)]; }
  std::uint8_t& voteSent(int i) { return mem[438 + (i & 7)]; }
  std::uint8_t& colorDue(int i) { return mem[455 + (i & 7)]; }
  std::uint8_t& announced(int i) { return mem[464 + (i & 7)]; }
  blockValue<std::int16_t> stateSenderID() { return at<std::int16_t>(472); }
  std::uint8_t& netLive() { return mem[474]; }
  std::uint8_t& announceSent(int i) { return mem[475 + (i & 7)]; }
  std::uint8_t& raceDue(int i) { return mem[483 + (i & 7)]; }
  std::uint8_t& releaseDue(int i) { return mem[491 + (i & 7)]; }
  std::uint8_t& releaseAckDue(int i) { return mem[499 + (i & 7)]; }
  std::uint8_t& releasePending() { return mem[507]; }
  std::uint8_t& nebulasAllowed() { return mem[509]; }
  std::uint8_t& recordDue() { return mem[519]; }
  std::uint8_t& dipAccepted() { return mem[520]; }
  std::uint8_t& inReceive() { return mem[539]; }

  std::shared_ptr<netplay::Network> network;
  std::shared_ptr<netplay::Endpoint> ep;
  // The endpoint wakes a sleeping run on arrivals, so the run may sleep
  // once all that came is taken.
  bool arrivalWake = false;
  bool inited = false;
  std::uint8_t connType = 0;
  // The receive hook, installed by the set-up screens.
  std::function<void(Game&, std::uint16_t from, std::uint16_t number, ByteSpan payload)> receive;
  bool reentrant = false;
  bool inUpdate = false;
  std::uint8_t turn = 0;
  bool reset = false;
  std::vector<netplay::GameInfo> games;

  // Set-up.
  std::string name;
  std::string player;
  int numNetPlayers = 0;
  bool noLobbyBoxes = false;
  netAddressBox* box = nullptr;  // the open entry box
  bool fadeIn = false;
  std::string tempString;
  std::shared_ptr<mpSetup> mp;
  std::shared_ptr<netScreen> netScr;

  // The network and player name kept aside while a lobby game runs.
  std::shared_ptr<netplay::Network> lobbySaved;
  std::string lobbySavedPlayer;
  bool lobbyPlaying = false;

  Bytes prev;  // the last broadcast image sent or received
  Bytes recv;  // the reception buffer of a chunked transfer
  // The battle phase: a received result record (1,742 bytes) while this
  // machine's participant loop runs.
  Bytes resBuf;

  std::shared_ptr<netChat> chat;
  std::array<char, 96> chatString{};
  std::array<std::uint8_t, 67> dismissed{};
  bool inBattle = false;
  netTacState netTac;
  bool combatBusy = false;  // the turn host's battle driver runs

  // Lost players.
  bool dropEnd = false;
  bool inGame = false;
  std::array<std::uint8_t, 8> dropped{};
  bool restart = false;
  bool upDropped = false;
  std::int16_t dropping = 0;  // the member id of the lost machine whose drop-out is applied
  std::string creator;        // who relays the game, as notices name him
  // Drop-out frames (sender, payload) of a machine this one still sees.
  std::vector<std::pair<std::uint16_t, Bytes>> pendingDropOuts;

  bool check = false;
  std::string checkDir;
  netCheckHashes checks;
  netResumeState resume;
  // Game host of a loaded game: the players offered in the last message 32.
  std::uint8_t offered = 0;
  std::function<void(const NetRecord&)> log;
  // The frame each banner colour's request light shows next.
  std::array<std::uint8_t, 8> lightFrame{};

 private:
  template <class T>
  blockValue<T> at(std::size_t off) {
    return blockValue<T>(&mem[off]);
  }
};

netGame& net(Game& g);

}  // namespace starmantle::game

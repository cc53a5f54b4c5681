#pragma once

// The working record of every audience (dip of Game): the ambassador on
// screen, the statement shown, the texts of the menus and headings, the
// star-system chooser and the network talk's fields.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The menu texts of the audience, loaded once by loadDiplomacyTexts. An
// array ends at its first empty text.
struct diplomacyTexts {
  std::string mainTitle;
  std::array<std::string, 9> main;
  std::array<std::string, 5> repulsive;
  std::array<std::string, 6> repulsiveNet;
  std::array<std::string, 11> netList;
  std::string listenOption;
  std::string listenGoodBye;
  std::string enterMessage;
  std::string proposeTitle;
  std::array<std::string, 7> propose;
  std::string breakTitle;
  std::array<std::string, 7> breakList;
  std::string demandTitle;
  std::array<std::string, 11> demand;
  std::string offerTitle;
  std::array<std::string, 7> offer;
  std::array<std::string, 3> agree;
  std::string chooseSystem;
  std::string systemCancel;
  std::string millionColon;
  std::string homeworld;
  std::string xStarSystem;
  std::string unsurrenderabl;
};

// The star-system chooser (sys of the audience record).
struct diplomacySystem {
  std::shared_ptr<gfx::Picture> starBg;
  int giver = 0;
  int receiver = 0;
  // -1 nothing described, 1000 the cancel line, else the field under the
  // pointer (the chooser) or the star (the one-system list).
  std::int16_t scanFlag = -1;
  std::vector<std::int64_t> fields;
  std::array<std::int16_t, 5> planets{};
  std::int16_t planetN = 0;
  std::int16_t homeworld = -1;
  std::int16_t population = 0;
  // The map's scanned star, highlighted in the box; -1 none.
  std::int16_t scannedStar = -1;
};

// The network talk's part of the audience (the network game fills it).
struct diplomacyNet {
  bool chatMode = false;
  std::uint8_t escPressed = 0;
  std::uint8_t synchUp = 0;
  // A statement of the partner came after his entry into the talk (both
  // may come in one receipt, before this machine's wait for him ends).
  bool spokeSinceSynch = false;
  std::string recvChat;
  std::string netChat;
  std::uint8_t talker = 0;
  std::uint8_t listener = 0;
  // In a technology exchange: the application the talker asked for.
  std::int16_t techOffered = 0;
  // The treaty kind of the last proposal received.
  std::int16_t treatyType = 0;
  // The chat entry's field (-1000 none) and the whole-screen field that
  // closes it; the chat area.
  std::int64_t chatField = -1000;
  std::int64_t quitChatField = -1000;
  std::int16_t chatX = 10, chatY = 141, chatW = 300, chatH = 50;
  std::array<char, 100> chatMsg{};
  // A talk between two human machines runs.
  bool inTalk = false;
  // The partner's statement in pkt waits for this machine, his listener,
  // to act on it; what else of his comes meanwhile (statements told without
  // waiting for an answer can come together, in one receipt) waits in
  // held, oldest first.
  bool statementDue = false;
  std::deque<std::array<std::uint8_t, 8>> held;
  // talker, listener, argument, code, response
  std::array<std::uint8_t, 8> pkt{};
  void setPacket(int talker, int listener, int argument, int code, int response) {
    auto lo = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
    auto hi = [](int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); };
    pkt = {lo(talker), lo(listener), lo(argument), hi(argument),
           lo(code),   hi(code),     lo(response), hi(response)};
  }
  std::int16_t word(int at) const {
    return static_cast<std::int16_t>(pkt[static_cast<std::size_t>(at)] |
                                     pkt[static_cast<std::size_t>(at + 1)] << 8);
  }
  std::int16_t argument() const { return word(2); }
  std::int16_t code() const { return word(4); }
  std::int16_t response() const { return word(6); }
  void setResponse(int v) {
    pkt[6] = static_cast<std::uint8_t>(v & 0xFF);
    pkt[7] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  }
};

// The audience record. Named apart from diplomacyScreen, the human's
// audience routine.
struct diplomacyScreenState {
  int ambassador = 0;
  std::int16_t response = 0;
  std::int16_t oldResponse = -1;
  // 0 a greeting or refusal only (no fade-in, a still ambassador), 1 a
  // statement or the menus, 2 a statement that asks for an answer.
  int option = 1;
  std::string message;
  int goodMusic = 0;
  int badMusic = 0;
  int currentMusic = -1;
  std::array<std::string, 2> listChoice;
  std::array<std::int16_t, 4> listVar{};
  std::vector<std::uint8_t> targetTech;
  std::vector<std::uint8_t> exchangeTech;

  std::string playerNumName;
  std::string playerNameAmb;
  std::string framed;
  std::string percentTribute;
  std::string statementTrade;
  std::string statementResrch;
  diplomacyTexts texts;
  diplomacySystem sys;
  diplomacyNet net;

  std::shared_ptr<gfx::Picture> pointer;
  std::shared_ptr<gfx::Picture> chamber;
  std::shared_ptr<gfx::Picture> envoy;

  // An audience is on screen (for the remote control), and the lines of
  // the list open in it.
  bool showing = false;
  std::vector<std::string> listLines;
};

// The Game's audience record, made on first use.
diplomacyScreenState& dipScreen(Game& g);

}  // namespace starmantle::game

#pragma once

// The texts of the State's turn messages (Msgs: 18-byte records, a kind
// byte and packed arguments): the report string of each kind filled with
// names looked up in the State, the colony messages of kind 0, and the names
// of colony products.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "game/core/state.h"

namespace starmantle::game {

struct Game;

using MsgRecord = std::array<std::uint8_t, 18>;

// Where the message texts come from: the report strings of the language and
// the name services of other areas.
struct MsgTextSources {
  // rStrings, as the game keeps them: the sources live no longer than the
  // call that gathered them.
  std::span<const std::string> report;
  std::function<Result<std::string>(int)> techName;
  std::function<Result<std::string>(int size)> hullName;  // singular
  std::function<Result<std::string>(int)> techAppName;
  std::function<std::string(int)> planetName;
  std::function<std::string(int)> eStr;
  std::function<Result<std::string>(int)> rulText;  // text n, at most 80 characters
  std::function<std::string()> tradeGoods;          // the computer players' trade goods
  int language = 0;                                 // settings byte 210
  int colonyHandle = 0;                             // the colony whose designs -50..-55 name
};

// The sources of the running game.
Result<MsgTextSources> msgTextSources(Game& g);

Result<std::string> sprintfMsg(const MsgTextSources& t, const State& s, const MsgRecord& m);
Result<std::string> sprintfColonyMsg(const MsgTextSources& t, const State& s, const MsgRecord& m);
Result<std::string> productName(const MsgTextSources& t, const State& s, int code);
Result<std::string> optionString(const MsgTextSources& t, const State& s, int code);

}  // namespace starmantle::game

#pragma once

// Setting a network game up: the multiplayer screen (screen 15), the game
// list, the entry boxes and the relabelled buttons, and the start (screen
// 21) and join (screen 22) of a new network game with the race and banner
// claims.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct uniLine;
struct netSpan;
struct netGame;

inline constexpr std::int64_t kNetNoField = -1000;
inline constexpr const char* kNetArchive = "MULTIGM.LBX";
inline constexpr const char* kLobbyHeading = "KESSARIN ONLINE LOBBY";

// Classic data of the multiplayer screen.
inline constexpr std::uint32_t kMpKeyStart = 0x17A062;
inline constexpr std::uint32_t kMpKeyEscape = 0x17A06D;
inline constexpr std::uint32_t kMpKeyNetwork = 0x17A06F;
inline constexpr std::uint32_t kMpKeyHotSeat = 0x17A075;
inline constexpr std::uint32_t kMpKeyLobby = 0x17A077;
inline constexpr std::uint32_t kMpKeyLoad = 0x17A079;
inline constexpr std::uint32_t kMpKeyJoin = 0x17A07B;
inline constexpr std::uint32_t kMpDefaultName = 0x17A0E7;
inline constexpr std::uint32_t kMpHelp = 0x181EA2;
inline constexpr std::uint32_t kNetListGreens = 0x183580;

// The multiplayer screen's record.
struct mpSetup {
  std::shared_ptr<gfx::Picture> back, box;
  std::array<std::shared_ptr<gfx::Picture>, 4> radio;
  std::shared_ptr<gfx::Picture> cancel, start, load, join, setup, name;
  std::array<std::int64_t, 4> radioField{kNetNoField, kNetNoField, kNetNoField, kNetNoField};
  std::int64_t cancelF = kNetNoField, startF = kNetNoField, loadF = kNetNoField,
               joinF = kNetNoField, setupF = kNetNoField, nameF = kNetNoField;
  std::array<std::int16_t, 4> radioOn{};
  int x = 0, y = 0;
};

// The working record of the network screens (the game list and the set-up
// screens), one at a time.
struct netScreen {
  std::shared_ptr<gfx::Picture> back, listBox, cancelPic, anim, startPic;
  int entry = 0;
  int x = 0, y = 0, height = 0;
  int style = 4;
  bool first = true;
  int frame = 0;  // the animation's frame counter
  bool getting = false;
  std::array<std::int64_t, 10> rows{};
  std::int64_t cancelF = kNetNoField, addrF = kNetNoField, startF = kNetNoField;
  std::int64_t scanned = 0;
  std::int8_t hl = 0, hlStep = 1;
  int listRefresh = 0;
  std::array<std::uint8_t, 10> valid{};  // the saved-game list: each slot's multiplayer type, 0 none
};

// One entry box.
struct netAddressBox {
  std::string heading;
  std::string label;
  std::array<char, 66> value{};
  bool masked = false;
  uniLine* uni = nullptr;
  std::uint8_t uniBack = 0;
  std::int64_t ok = kNetNoField, cancel = kNetNoField;

  std::string text() const;
  void set(std::string_view s);
};

// How a classic button picture is relabelled.
struct netButtonStyle {
  const char* archive;
  int entry;
  bool remap;
  std::array<int, 2> frame;
  std::array<std::array<int, 2>, 2> columns;
  std::array<std::array<int, 2>, 2> rows;
  bool (*label)(int state, std::uint8_t colour);
  int fontStyle;
  std::array<std::uint8_t, 2> colour;
  std::array<std::uint8_t, 2> shadow;
};
extern const netButtonStyle kBoxCancelStyle;
extern const netButtonStyle kListButtonStyle;

// The multiplayer screen.
Result<void> multiPlayerScreen(Game& g);
Result<void> loadMPSetupPictures(Game& g);
void setMultiPlayerGameType(Game& g);
Result<void> addMPSetupScreenFields(Game& g);
Result<void> drawMPSetupScreen(Game& g);
void drawLobbyEntry(Game& g);
// The classic default name into settings bytes 23..30, its seventh letter
// from the clock's hundredths.
void setDefaultNetGameName(Game& g, std::int64_t hundredths);

// The game list: afterwards the network record's name holds the chosen
// game, or is empty when the player cancelled.
Result<void> chooseMultiNetworkGameScreen(Game& g);
Result<void> drawChooseMultiNetGameScreen(Game& g);
// The rows and buttons of the list as they stand.
Result<void> addChooseMultiNetGameFields(Game& g);

// The entry boxes.
Result<bool> netAddressScreen(Game& g, netAddressBox& box);
// The same box with the line editor box.uni in place of the engine's field;
// the text stays in the editor.
Result<bool> uniAddressScreen(Game& g, netAddressBox& box);
Result<void> setupNetAddressBox(Game& g, netAddressBox& box,
                                const std::function<Result<void>()>& backdrop);
Result<void> drawNetAddressBack(Game& g, const std::string& heading);
Result<void> drawNetBoxSockets(Game& g);
void drawLobbyBoxButtons(Game& g, int pressed);
Result<bool> netCreateGameScreen(Game& g);
Result<bool> netJoinAddressBox(Game& g);
Result<void> drawNetListAddress(Game& g, int state);
Result<void> drawNetJoinersList(Game& g);
Result<void> drawNetButton(Game& g, const netButtonStyle& style, int x, int y, int state,
                           const std::string& label);

// Ends a set-up screen without a game: back to the multiplayer screen
// (closing the network when asked), with a text when there is one.
Result<bool> abandon(Game& g, const std::string& text, bool closeNetwork);
// abandon with "Comm failure".
Result<bool> commFailure(Game& g, bool closeNetwork);
// Makes the configured network the game's; false when there is none.
Result<bool> prepareNetwork(Game& g);
// The player name a game is created or joined under.
std::string playerName(Game& g);
// A waiting loop's pass: input polled, the screen drawn, pages toggled.
Result<std::int64_t> netPass(Game& g, const std::function<Result<void>()>& draw);

// Drops a pending fade-in when a set-up screen ends, however it ends.
struct netFadeOff {
  netGame& n;
  ~netFadeOff();
};

// The host's opening of a game in the network state: the network
// prepared, the create box and the game created. Empty when created, else
// the screen's result.
Result<std::optional<bool>> netHostOpen(Game& g, std::uint8_t state);
// The network backdrop on the back page, copied to the off page and shown.
Result<void> netBackdropToPages(Game& g);

// The start and join.
Result<bool> startNetScreen(Game& g);
Result<bool> joinNetScreen(Game& g);
Result<bool> netSelectRace(Game& g);
Result<void> netWait(Game& g);
Result<void> netEnterMainScreen(Game& g);
bool feskNetCreateGame(Game& g, const std::string& name, const std::string& player);
Result<void> netFadeInto(Game& g, const std::function<Result<void>()>& draw);
// The 96-byte game header of a host whose members are given in the
// endpoint's order; sets the players' NetID and PlayerNum.
std::array<std::uint8_t, 96> netGameHeader(Game& g, std::span<const std::uint16_t> members,
                                           int count);
// Banner colours for players without one (8), drawn in player order.
void netDrawBannerColors(Game& g);

// Loading a saved multiplayer game (screen 41) and the joiner's part.
// A net id that keeps a place from being offered while a lost player's own
// place is offered to him.
inline constexpr std::int16_t kNetReserved = 32765;
inline constexpr std::uint32_t kLoadDefaultName = 0x17A0E0;
// Fills each slot's multiplayer game type (1..3, else 0); whether any slot
// holds one.
bool getValidMPSaveGames(Game& g, std::array<std::uint8_t, 10>& valid);
// The saved-game list: the slot loaded, or -1.
Result<int> loadMultiPlayerGameScreen(Game& g);
Result<void> changeMPGameName(Game& g);
// The loaded network game's name when none was given: the classic default
// with its sixth letter from the clock's hundredths.
std::string loadedGameName(Game& g, std::int64_t hundredths);
// The list box's picture for a game type; -1 none.
int loadMPGameBox(int gameType);
Result<void> loadLoadMPGameScreen(Game& g);
Result<bool> addLoadMPGameScreenFields(Game& g);
Result<void> drawLoadMPGameScreen(Game& g);
void setGreenPalColors(Game& g);
// One step of the list's pulse: the highlight offset moves within -2..4.
void loadListPulse(std::int8_t& hl, std::int8_t& step);
// The choice among a saved game's empires; the player picked.
Result<int> chooseNetworkPlyrsScreen(Game& g, const std::array<bool, 8>& taken);
Result<void> loadChooseNetPlyrsScreen(Game& g);
Result<void> addChooseNetPlyrsFields(Game& g);
Result<void> drawChooseNetPlyrsScreen(Game& g);
Result<bool> loadNetScreen(Game& g);
// Message 32 to the member: the players and their records; the players it
// offers (human, no machine) are noted.
void sendPickYourPosition(Game& g, std::uint16_t member);
// Message 33 from a member: taken only from the member picking, for a
// place offered to it.
void takePickedPosition(Game& g, std::uint16_t from, std::int32_t picked);
Result<void> netStartLoadedGame(Game& g);
Result<bool> netPickPosition(Game& g);
Result<void> netTakeLoadedGame(Game& g);
// The loaded game's header (message 42) and its stale spans.
std::array<std::uint8_t, 96> loadedGameHeader(Game& g, std::vector<netSpan>& stale);

// The set-up screens.
Result<void> reloadGenericNetInfo(Game& g, int entry);
// The waiting-for-joiners screen with its Start button as the auto-draw
// screen.
Result<void> reloadWaitingForJoinersScreen(Game& g);
Result<void> drawNetBack(Game& g);
Result<void> drawNetFrame(Game& g);
Result<void> drawNetAnimation(Game& g);
Result<void> drawJoinNetScreen(Game& g);
void netTextColors(Game& g);
Result<void> drawWaitForNewJoinersScreen(Game& g);
Result<void> drawWaitForRaceInfoScreen(Game& g);
Result<void> drawSendGetNetInfoScreen(Game& g);

}  // namespace starmantle::game

#pragma once

// The audience screen: the race's chamber, the ambassador's animation, the
// statement and its heading, the race's music; the audience a computer
// empire asks of the human and what follows the human's answer; and the
// option lists drawn at the left of the audience.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::game {

struct Game;

// The statement codes that ask the human for an answer.
bool isProposalCode(int code);

Result<void> npcDiplomacyScreenEnd(Game& g, const engine::AutoFunction& saved, bool savedOn);
Result<void> diplomacyFadeIn(Game& g);
Result<void> diplomacyMouseInit(Game& g, int empire);
Result<void> setupBackPage(Game& g);
Result<void> setupAmbassadorPic(Game& g, bool interrupted);
Result<void> drawDiplomacyFadeInScreen(Game& g);
// Shows the current statement until the human clicks.
Result<void> diplomacyDisplayResponse(Game& g);
// One audience frame; the automatic drawing of every audience list.
Result<void> drawDiplomacySynchMode(Game& g);
// The human's answer to the ambassador's proposal: 0 accepted.
Result<int> getNonPlayerProposals(Game& g);
void acceptedNpcDemandResolution(Game& g, int giver, int receiver);
void npcGiveGift(Game& g, int giver, int receiver);
void npcProposalRejectionAccept(Game& g, int computer, int human, bool accepted);

// The option lists (at x 10 of the audience).
void diplomacyListStyle(Game& g, bool outlined);
// A titled list; enables may be empty (every line enabled). The chosen
// line, -1 for none.
Result<int> diplomacyList(Game& g, const std::string& title, std::span<const std::string> lines,
                          std::span<const std::uint8_t> enables);
// The same at row y with the highlighted line kept in *highlighted, under
// the automatic drawing the caller set.
Result<int> diplomacyListAt(Game& g, int y, const std::string& title,
                            std::span<const std::string> lines,
                            std::span<const std::uint8_t> enables, std::int16_t* highlighted);
// Help entries for the first count - 1 lines of a list, and the screen's.
void setupDiplomacyHelp(Game& g, int count, std::span<const std::int16_t> ids);
std::vector<std::int16_t> helpIDs(Game& g, std::uint32_t address, int count);
// Up to 8 lines, with the closing line when closing; -1 for the closing
// line or none.
Result<int> diplomacyGenericList(Game& g, std::vector<std::string> lines, bool closing,
                                 const std::string& title);
// The paged list of applications named for player; 11 a page, 8 in the
// short form. The chosen index or -1.
Result<int> diplomacyGenericExchangeTechList(Game& g, int player, const std::string& title,
                                             std::span<const std::uint8_t> apps, bool shortForm);

}  // namespace starmantle::game

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

namespace starmantle::testkit {
struct HelpSpec;
}

namespace starmantle::fakegame {

class Typeface;

// The leaders screen (leaders.cpp): the skill text archives, its texts over
// the HESTRNGS texts and its help records. The captains' portraits of
// FLEET.LBX (45 + picture) are the fleet screen's (fleetscreen.cpp).
Result<void> writeLeaderScreenFiles(const std::filesystem::path& dir);
void leaderScreenTexts(std::vector<std::string>& hStrings);
void leaderScreenHelp(std::vector<testkit::HelpSpec>& records);
// The leaders screen's pictures in the leader picture archive: entries 0 to
// 20 (frame, titles, buttons, boxes), 115 to 142 (stack icons, star dots,
// windows) and 143 + picture (the away portraits).
void leaderScreenPictures(std::vector<Bytes>& entries);
// SAVE1.GAM's game with the leaders screen's leaders (50 offered, 51
// governing the home, 52 to 54 unposted colony leaders, captains 55 and
// 56) and a second colony of the human at star 3.
Bytes firstSaveWithLeaders();

// Colours 0..15 of every palette, in 6 bits: the boxes' pictures carry
// them too, so that a box drawn over a screen leaves its colours as they
// were. Colour 0, the map's ground, is navy; 1 is the dark violet of the
// boxes' button names; 2 to 4 are pale, the boxes' grounds; the rest a
// grey-blue ramp up to near white, in which the screens' small texts read.
std::array<std::array<std::uint8_t, 3>, 16> lowColours();

// Colours of the synthetic palette 5, under which the menus and the popup
// show: a pale mint for labels and a dark violet for faces and shadows.
inline constexpr std::uint8_t kMint = 152, kViolet = 160;

// Writes a synthetic game directory into dir (made when missing): FONTS.LBX
// with a font, palettes and pointer images, the text archives HESTRNGS.LBX,
// ESTRINGS.LBX and TECHNAME.LBX, the pictures of MAINMENU.LBX, the sounds
// of SOUND.LBX, two music archives and a KYRSE2.EXE holding the values of classicTable()
// (classic.h). Shapes, colours and texts are invented; nothing comes from the classic game.
// A process makes the directory once and copies it on later calls; when
// STARMANTLE_FAKEGAME_TEMPLATE names a directory that fakegame wrote (the test
// build's fixture fakegame_template), it copies that one instead, unless
// FAKEGAME_FONT_DIR asks for other fonts.
Result<void> write(const std::filesystem::path& dir);

// The name of a file in dir that belongs to a game (FONTS.LBX, KYRSE2.EXE,
// ZEL.SET, any *.LBX or SAVE*.GAM, in any case), the first by name; nullopt
// when there is none or dir does not exist yet. A directory that cannot be
// listed fails.
Result<std::optional<std::string>> gameFileIn(const std::filesystem::path& dir);

// The box archives (TEXTBOX, WARNING, CONFIRM, INBOX and HELP) into dir.
Result<void> writeBoxes(const std::filesystem::path& dir, const Typeface& face);

// SAVE1.GAM, a small synthetic game, and HERODATA.LBX, the leaders' titles
// its load reads.
Result<void> writeSaves(const std::filesystem::path& dir);
// SAVE1.GAM's game with star 0's second planet free and habitable and the
// human due to colonise there, so its colony ship can found a colony; the
// colonisation tests write it where they need it.
Bytes firstSaveWithAFreeHomePlanet();
// SAVE1.GAM's game with star 2 visited by the human: its habitable second
// planet is the planet summary's one row.
Bytes firstSaveWithAVisitedNeighbour();
// SAVE1.GAM's game with star 3 explored by the human, so that its new
// ships may be sent there.
Bytes firstSaveWithStarThreeVisited();
// SAVE1.GAM's game with an outpost ship at the human's home and two of its
// ships in flight, to stars 2 and 3 in 1 and 2 turns; the remote-control
// tests write it where they need it.
Bytes firstSaveWithFleetsInFlight();
// The game popup's archives GAME.LBX and MAINPUPS.LBX into dir.
Result<void> writePopup(const std::filesystem::path& dir, const Typeface& face);
// The popup's texts over the invented HESTRNGS texts.
void popupTexts(std::vector<std::string>& hStrings);

// The main screen popups' pictures into MAINPUPS.LBX's entries (0, 4..20,
// 62..69), their texts over the HESTRNGS texts, the report strings
// (RSTRING0.LBX) and the special descriptions (FAKEFILE.LBX).
void mainPupsPictures(const Typeface& face, std::vector<Bytes>& entries);
void mainPupsTexts(std::vector<std::string>& hStrings);
Bytes reportStrings();
Bytes specialDescriptions();

// The special popups (specialpopups.cpp): the dragon popup's pictures into
// MAINPUPS.LBX's entries 70..72, their E strings, and VEYDROOM.LBX and
// VEYDRMSG.LBX.
void specialPopupsPictures(const Typeface& face, std::vector<Bytes>& entries);
void specialPopupsEStrings(std::vector<std::string>& eStrings);
Result<void> writeSpecialPopups(const std::filesystem::path& dir);
// The audiences' archives: statements, ambassadors, star pictures and the
// message archives zavtext.lbx and zavtext2.lbx.
Result<void> writeDiplomacy(const std::filesystem::path& dir);
// The start-of-turn reports' archives: the news (EVENTS.LBX, GNNTEXT0..5.LBX),
// the council (council.LBX, councmsg.lbx) and the turn summary (turnsum.lbx);
// the automatic turn's text over the HESTRNGS texts.
Result<void> writeReports(const std::filesystem::path& dir);
void reportsTexts(std::vector<std::string>& hStrings);
// A message archive of six languages (entry 6n + language): messages
// 0..82, the given texts in every language and "name n" for the others.
Bytes messages(const char* name, const std::map<int, std::string>& texts);
// The score screen's and the hall of fame's archive SCORE.LBX; their texts
// over the HESTRNGS texts and the difficulty names over the E strings; the
// reference pages' messages of vosktext.lbx, their help records (from
// kReferenceRecords on) and the help archive's entries 1..16, the category
// indexes (15 the how-to index).
inline constexpr int kReferenceRecords = 701;
inline constexpr int kReferenceTopics = 20;
Result<void> writeScoreFiles(const std::filesystem::path& dir);
void scoreTexts(std::vector<std::string>& hStrings);
void scoreEStrings(std::vector<std::string>& eStrings);
std::map<int, std::string> referenceMessages();
void referenceHelpRecords(std::vector<testkit::HelpSpec>& records);
std::vector<Bytes> referenceIndexes();
// The information screen's archives INFO.LBX and APP_PICS.LBX; its
// messages of vosktext.lbx and its headings of vosktex2.lbx.
Result<void> writeInfo(const std::filesystem::path& dir);
const std::map<int, std::string>& infoMessages();
std::map<int, std::string> infoHeadings();
// The races screen's and the race report's pictures (races.lbx,
// racerprt.lbx) and their messages of vosktext.lbx and vosktex2.lbx.
Result<void> writeRaceFiles(const std::filesystem::path& dir, const Typeface& face);
std::map<int, std::string> raceVoskTexts();
std::map<int, std::string> raceVoskTex2Texts();
// The message archives vosktext.lbx and vosktex2.lbx from each screen's texts.
Result<void> writeVoskTexts(const std::filesystem::path& dir);
// The treaty labels and the hyper-advanced fields' name among the E strings.
void diplomacyEStrings(std::vector<std::string>& e);

// STARBG.LBX: backgrounds, and nebula pictures p = 0..11 at entries 4p + 6
// to 4p + 9 by zoom level, the last (the widest) also the nebula's shape.
Bytes starBackgrounds();
// STARNAME.LBX: entry 1 a table of 829 star names of 15 bytes.
Bytes starNameArchive();
// RACESTUF.LBX: entry 7 the 13 race records, with raceStuffTexts' entries
// around them. RACENAME.LBX: entry 0 eight
// emperor names a race. The home star names of STARNAME.LBX entry 0.
Bytes raceStuff();
Bytes emperorNames();
Bytes homeStarNames();
// RACEOPT.LBX: entry 0 the race selection's background, 1..6 the
// custom-race screen's pictures (racesel.cpp).
Bytes raceOptions(const Typeface& face);
void raceOptPictures(const Typeface& face, std::vector<Bytes>& entries);
// RACESEL.LBX: the race selection's and the banner screen's pictures;
// PATCH13.LBX: the custom-race screen's name plate and the last-race
// button (racesel.cpp).
Bytes raceSelPictures(const Typeface& face);
Bytes patch13(const Typeface& face);
// RACESTUF.LBX's entries beside the race records: 0..5 the custom-race
// screen's texts by language, 6 the pick costs, 8..13 the specials' names
// by language.
void raceStuffTexts(std::vector<Bytes>& entries);
const std::array<std::int8_t, 53>& pickCosts();

// Each text followed by a zero byte.
Bytes zeroSeparated(const std::vector<std::string>& texts);
// NEWGAME.LBX: entries 1..29, the new-game settings screen's pictures.
Bytes newGamePictures(const Typeface& face);
// MULTIGM.LBX: the network set-up screens' pictures, and their texts.
Bytes multiGmPictures(const Typeface& face);
void netSetupTexts(std::vector<std::string>& hStrings);

// A rule text archive: messages first..first+count-1 (RULTEXT.LBX from 0,
// RULTEXT1.LBX from 80), entry 6n + language each (designer.cpp).
Bytes ruleTexts(int first, int count);
// SHIPNAME.LBX: entry 0 a table of 48 design names for each of 14 races,
// 8 for each hull size.
Bytes shipNames();

// The galaxy map's pictures (BUFFER0.LBX), the small map's dots
// (GSTAR.LBX), a parallax star field (STARBG.LBX 0..2) and the map's texts
// (mapview.cpp).
class Typeface;
Bytes mapPictures(const Typeface& face);
Bytes mapDots();
Bytes parallaxField(int layer);
void mapTexts(std::vector<std::string>& hStrings);
// The system display's pictures written into BUFFER0.LBX's entries (grown
// to 288) and its texts (sysdisplay.cpp).
void systemDisplayPictures(std::vector<Bytes>& buffer0);
void systemDisplayTexts(std::vector<std::string>& hStrings);

// The fleet box's pictures written over BUFFER0.LBX's entries, the ship
// pictures and palettes (SHIPS.LBX) and the box's texts (fleetbox.cpp).
void fleetBoxPictures(std::vector<Bytes>& entries);
// The reply popup of a network diplomacy request over BUFFER0.LBX's
// entries 15 to 18 (netsetup.cpp).
void diplomacyRequestPictures(std::vector<Bytes>& entries, const Typeface& face);
Bytes shipPictures();
void fleetBoxTexts(std::vector<std::string>& hStrings);

// The colony screens' E strings and archives (colony.cpp).
void colonyEStrings(std::vector<std::string>& eStrings);
Result<void> writeColonyFiles(const std::filesystem::path& dir);
// The colony combat popup's pictures in MAINPUPS.LBX (53..55, 60, 61, 73,
// 78..82), the ground replay's figures (COLGCBT.LBX) and explosion (entry
// 7 of COLONY.LBX), their E strings, and the planet globes (GLOBES.LBX).
void colonyCombatPopupPictures(const Typeface& face, std::vector<Bytes>& entries);
Bytes groundCombatFigures();
Bytes groundCombatExplosion();
void colonyCombatEStrings(std::vector<std::string>& eStrings);
Result<void> writeColonyCombatFiles(const std::filesystem::path& dir);
// The planet summary's archive and its texts in hStrings.
Result<void> writePlanetSummaryFiles(const std::filesystem::path& dir);
void planetSummaryTexts(std::vector<std::string>& hStrings);

// The tactical battle's effects archives (combat.cpp).
Result<void> writeCombatFiles(const std::filesystem::path& dir);
// The weapon-fire effects' archives BEAMS.LBX and FIREPTS.LBX (beams.cpp).
Result<void> writeBeamFiles(const std::filesystem::path& dir);

// The main menu's credits (CREDITS.LBX), the start-up logos (LOGO.LBX) and
// the intro video (INTRO.LBX, a Smacker video) into dir.
// The design screen's archive and the technology descriptions (design.cpp).
Result<void> writeDesignFiles(const std::filesystem::path& dir);
// The design screen's texts among the hStrings (design.cpp).
void designTexts(std::vector<std::string>& h);

// The ship view's and the leader popups' archives (COMBAT.LBX, FLTICONS.LBX,
// the leader pictures), their pictures in MAINPUPS.LBX (48..51, 57..59) and
// their texts over the HESTRNGS texts (shipview.cpp); the classic addresses
// of the skills' names and bonus format.
Result<void> writeShipViewFiles(const std::filesystem::path& dir, const Typeface& face);
// The combat screen's pictures of COMBAT.LBX (entries 0..90; 5 and 11, the
// ship view's, are kept) and its other archives (combatscreen.cpp).
void combatScreenPictures(const Typeface& face, std::vector<Bytes>& entries);
// The boarding popup's pictures over COMBAT.LBX's entries 6, 36, 39..41,
// the battle popups' E strings and rule texts (combatpopups.cpp).
void boardPopupPictures(const Typeface& face, std::vector<Bytes>& entries);
void combatPopupsEStrings(std::vector<std::string>& eStrings);
std::optional<std::string> combatPopupRuleText(int n);
Result<void> writeCombatScreenFiles(const std::filesystem::path& dir);
// E string 224: the archive of the monsters' death strips.
void combatScreenEStrings(std::vector<std::string>& eStrings);
void leaderPopupPictures(const Typeface& face, std::vector<Bytes>& entries);
void leaderPopupTexts(std::vector<std::string>& hStrings);
std::uint32_t skillNameAddress(int skill);
std::uint32_t skillFormatAddress();

// The fleet screen's archive FLEET.LBX and its texts over the HESTRNGS
// texts (fleetscreen.cpp).
Result<void> writeFleetScreenFiles(const std::filesystem::path& dir);
void fleetScreenTexts(std::vector<std::string>& hStrings);

Result<void> writeMenuFiles(const std::filesystem::path& dir, const Typeface& face);

// The research screens' archives (research.cpp): TECHSEL.LBX, SCIENCE.LBX,
// the rooms of races 0 and 1 and the animations of researchApplications(),
// the applications of fields 1..16, the hyper applications and 179 (which
// SAVE3.GAM's computer empire knows), which also have help records; their
// messages of vosktext.lbx.
Result<void> writeResearchFiles(const std::filesystem::path& dir, const Typeface& face);
std::map<int, std::string> researchMessages();
std::vector<int> researchApplications();

// The texts of TECHNAME.LBX (technames.cpp): the 83 research fields, then
// the 600 applications, the parts the screens name among them.
const std::vector<std::string>& techNames();
// Application a's name; empty past the table.
std::string applicationName(int a);

}  // namespace starmantle::fakegame

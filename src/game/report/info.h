#pragma once

// Screen 9, the information screen: the stardate, the empire's income and
// maintenance chart and five page buttons on the left, and one page on the
// right (0 history, 1 technology review, 2 race statistics, 3 turn summary,
// 4 reference). The page last shown is kept per player in InfoButtons.
//
// Every page runs as one call that takes the base field number B (the
// number the next field gets once the screen's own exit and page buttons
// are in place) and returns a field number: the exit field closes the
// screen; anything else (a page button, 0 for a redraw, an engine code)
// draws the screen again and runs the page that `page` names. Pages add
// their fields from B on and never remove those below it.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "engine/fields.h"
#include "game/core/paged_list.h"
#include "game/report/services.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;

// The paged list a page is showing.
struct infoListState {
  std::int64_t firstField = 0, lastField = 0;  // the current list page's entry fields
  std::int64_t prior = 0;                      // the list field under the mouse when last looked at
  bool updateNeeded = false;                   // the selected entry's description is stale
  listEntry* sel = nullptr;                    // the selected entry of the current page
  listHeader* header = nullptr;                // the list being shown
};

inline constexpr int kInfoPictures = 26;

// The screen's record (info of the report area, kept for the run).
struct infoState {
  std::array<std::shared_ptr<gfx::Picture>, kInfoPictures> pics;  // INFO.LBX 0..25
  std::array<std::shared_ptr<gfx::Picture>, 7> bars;  // the chart's bars; none below 1 percent
  std::array<std::shared_ptr<gfx::Picture>, 7> rows;  // the chart's legend rows
  std::array<std::int32_t, 7> maint{};                // the chart's values in percent
  std::int16_t page = 0;
  std::int64_t exitField = 0;  // also set by the race report
  std::uint8_t refType = 0;
  std::int16_t refIx = 0;
  std::uint8_t msgIx = 0;     // the turn message slot the turn summary page selects
  std::int16_t racePage = 1;  // 1 the first four race panels, 0 the next four
  std::array<engine::ColorSet, 8> histPal{};
  std::array<std::int16_t, 4> series{};     // the history page's toggles, bound to its buttons
  std::vector<engine::HelpEntry> specials;  // the race statistics page's help areas
  infoListState list;
  listHeader turnHead;
  listHeader catHead;                    // the reference category's topics
  std::vector<std::int32_t> catRecords;  // their help records, in the list's order
  playerList active;                     // the player lists' result
  std::string stardate;                  // made once per visit
};
infoState& infoRec(Game& g);

// The screen's page numbers and the base field number of its pages.
inline constexpr int kInfoPages = 5;

Result<void> infoScreen(Game& g);
// A stardate in tenths as text in the language's format: 35001 gives "3500.1".
std::string stardateText(Game& g, std::int32_t date);
// The right-click help of a page: the two records over the left part, then
// the page's record at the classic address.
void infoHelp(Game& g, std::uint32_t address);
Result<void> introduceSubscreen(Game& g);
Result<void> drawDropArea(Game& g, std::uint32_t address);
void setUpPlayerColors(Game& g);

// The chart. The values are filled from the current player's figures; the
// count is that of the non-zero values.
int initializeMaintenanceValues(Game& g);
// The seven chart values of income and parts, in percent of the largest.
std::array<std::int32_t, 7> maintenanceValues(std::int32_t income,
                                              std::span<const std::int16_t, 6> parts);
// The x of each maintenance bar i (1..6) that stands, for n the number of
// non-zero values less one; 0 for a bar that is not drawn.
std::array<int, 7> maintenanceBarX(const std::array<std::int32_t, 7>& maint, int n);
void colorizeBitmap(gfx::Picture& pic, std::span<const std::uint8_t> table, int low, int high);
Result<void> buildMaintChartBitmaps(Game& g);
Result<void> drawMaintIncomeChart(Game& g, int n);

// The pages.
Result<std::int64_t> historySubscreen(Game& g, std::int64_t base);
Result<std::int64_t> techReviewSubscreen(Game& g, std::int64_t base);
Result<std::int64_t> raceStatsSubscreen(Game& g, std::int64_t base);
Result<std::int64_t> turnSummarySubscreen(Game& g, std::int64_t base);
Result<std::int64_t> referenceSubscreen(Game& g, std::int64_t base);

// The history page's pieces.
Result<void> displayGraphedPlayersNames(Game& g);
Result<int> drawTheHistoryGraph(Game& g);
Result<void> drawHistories(Game& g, int pixelsPerTurn);
// The time scale of the graph for a turn count: pixels per turn and label step.
struct historyScale {
  int pixels = 0, step = 0, first = 0;
};
historyScale historyTimeScale(std::uint32_t stardate);
// Label k of the time axis (stardates in tenths) in the language's format.
std::string historyLabel(Game& g, std::uint32_t value);
// The plotted totals of the listed players: the selected series summed and
// scaled back, smoothed ten times; one row of count values per listed player.
std::vector<std::vector<std::uint32_t>> historyTotals(Game& g,
                                                      std::span<const std::uint8_t> players,
                                                      int count, int firstSlot, unsigned series);
void smoothHistory(std::vector<std::uint32_t>& total);
// The value scale that covers top: 25, 50, 100, 250, 500, 1000, 2000, then
// steps of 2000.
std::uint32_t historyValueScale(std::uint32_t top);

// The race statistics page's pieces.
struct pickLine {
  std::string text;
  int help = 0;
};
Result<std::vector<pickLine>> playerPickLines(Game& g, int player);
Result<void> printPlayerSpecialsToBitmap(Game& g, int x, int y, int player, gfx::Picture& bitmap);
Result<void> raceStatisticsSpecialsHelp(Game& g, int x, int y, int player);

// The technology review's pieces.
Result<void> initTechReviewList(Game& g, listHeader& h, int tab, int player);
Result<void> printTechReviewItem(Game& g, int x, int y, int app);
Result<std::shared_ptr<gfx::Picture>> techReviewText(Game& g, int app, int player,
                                                     gfx::Picture& description, gfx::Picture& name);

// The selected entry of the list's current page, or none.
listEntry* selectedOnPage(listHeader& h);
// One idle step of a list page whose description follows the mouse:
// true when the description is to be drawn as it is (a button held, a
// rebuild pending, which is then cleared, or the mouse off the list or on
// the entry it was on); otherwise the entry under the mouse becomes the
// selected one and a rebuild is asked for.
Result<bool> followListMouse(Game& g, listHeader& h);

// The reference pages' pieces. A reader of one record table of the help
// archive: record i for 0 <= i < count; any other i is logged once and
// read as zeros. Records shorter than what the pages read are zero-padded.
struct helpTableReader {
  int entry = 0;
  int count = 0;
  int size = 0;
  ByteSpan data;
  Bytes record(Game& g, int i) const;
};
Result<helpTableReader> helpTable(Game& g, int entry);
// A topic of an index record: its title and its help record in entry 0.
struct referenceTopic {
  std::string title;
  std::int32_t record = 0;
};
referenceTopic referenceIndexRecord(ByteSpan record);
// The topics of an index table, at most 255 (a list entry's id is a
// byte); more are logged once and left out.
std::vector<referenceTopic> referenceTopics(Game& g, const helpTableReader& index);
// The topics in byte order of their titles, by the classic bubble sort.
void sortReferenceTopics(std::vector<referenceTopic>& topics);
// Whether category j's name is offered on the main list.
bool referenceCategoryOffered(std::string_view name);
Result<std::int64_t> referenceMainSubscreen(Game& g, std::int64_t base);
Result<std::int64_t> referenceCategorySubscreen(Game& g, std::int64_t base);
Result<std::int64_t> referenceHowToSubscreen(Game& g, std::int64_t base);
Result<void> print1OrMoreLinesCenteredToBitmap(Game& g, int x, int y, int width,
                                               std::string_view text, gfx::Picture& bitmap);

// The turn summary page's pieces.
Result<void> drawInfoTurnSummary(Game& g);
Result<void> printTurnSummaryMessage(Game& g, int x, int y, int slot);

}  // namespace starmantle::game

// Pages 2 and 3 of the game popup, the ten save slots for loading and
// saving, and the main menu's load screen, which shows the same load page
// centred over the menu's own background.
#include <sys/stat.h>

#include <fmt/format.h>
#include <algorithm>
#include <ctime>

#include "base/files.h"
#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/text.h"
#include "engine/text_input.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/game_popup.h"
#include "game/core/saved_game.h"
#include "game/core/screens.h"
#include "game/core/state.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "gfx/picture.h"

namespace starmantle::game {
namespace {

// Compared with the first four bytes of a save. A file with another number is listed as an empty
// slot and gets the status kSlotInvalid.
constexpr std::uint32_t kSaveVersion = 224;
// The head holds the version at byte 0, the description from byte 4 and the stardate at 41 to 44.
// The game type is the byte after it, at 45, which is why readers ask for kHeadSize + 1 bytes.
constexpr std::size_t kHeadSize = 45;
constexpr std::size_t kDescriptionMax = 36;  // bytes before the terminator
// Index into the settings bytes of the slot last loaded or saved. Values below 10 name a slot; 255
// stands for none, and users of the setting must test for that before indexing with it.
constexpr int kLoadSavePageLastSlot = 21;
constexpr int kLoadSavePageAnimations = 6;
constexpr std::uint32_t kLoadHelp = 0x1819FC;
constexpr std::uint32_t kSaveHelp = 0x181A42;
constexpr std::uint32_t kAutoSaveText = 0x17886B;
constexpr std::uint32_t kNoDescriptionText = 0x178877;
constexpr std::uint32_t kInvalidText = 0x1795A4;
constexpr std::uint32_t kDefaultDescriptionFormat = 0x1795BE;
constexpr std::uint32_t kDateFormat = 0x1795CE;
constexpr std::uint8_t kSpecialCode = 3;
constexpr std::uint8_t kNormalCode = 1;

// Returns a reference, so the same call serves to read a setting and to assign it.
std::uint8_t& loadSavePageSetting(Game& g, int n) {
  return g.settings.Data[static_cast<std::size_t>(n)];
}

bool onMainMenu(const Game& g) { return g.currentScreen == kScreenMainMenu; }

using Description = std::array<std::uint8_t, kDescriptionSize>;

// The descriptions live in the State itself, so this refers to another array once a load has
// replaced g.state.
Description& description(Game& g, int slot) {
  return g.state->Descriptions[static_cast<std::size_t>(slot)];
}

// Ends at the first zero, or at the end of the array when there is none. The view points into d
// and changes with it, so copy it before writing to d.
std::string_view text(const Description& d) {
  const auto* p = reinterpret_cast<const char*>(d.data());
  return std::string_view(p, std::find(d.begin(), d.end(), 0) - d.begin());
}

// A text cut to 36 bytes, zero-terminated.
void setDescription(Description& d, std::string_view s) {
  d.fill(0);
  copyCString(std::span(d.data(), kDescriptionMax + 1), s.substr(0, kDescriptionMax));
}

// The head of a slot's file, padded with zeros to 46 bytes; size is the
// number of bytes the file holds of them.
struct Head {
  Bytes bytes;
  std::size_t size = 0;
  std::uint32_t version() const { return base::loadU32(bytes.data()); }
  std::int32_t stardate() const {
    return static_cast<std::int32_t>(base::loadU32(bytes.data() + 41));
  }
};

std::optional<fs::path> slotPath(Game& g, int slot) {
  auto p = findFile(g, saveFileName(slot));
  if (!p) return std::nullopt;
  return *p;
}

// Only the head: a page lists ten slots, and a save is 208,000 bytes.
std::optional<Bytes> readHead(Game& g, int slot) {
  auto path = slotPath(g, slot);
  if (!path) return std::nullopt;
  auto file = base::readFileHead(*path, kHeadSize + 1);
  if (!file) return std::nullopt;
  return std::move(*file);
}

// Fills the cache that head() reads from, so the status, game type and description of a slot come
// from one read of its file. A slot that cannot be read holds nullopt.
void readSlotHeads(Game& g) {
  gamePopupState& gp = popupState(g);
  for (int s = 0; s < kSlots; ++s) gp.heads[static_cast<std::size_t>(s)] = readHead(g, s);
  gp.headsRead = true;
}

// Slot s's head as setUpLoadSavePopup read it; nullopt when it could not.
std::optional<Head> head(Game& g, int slot) {
  gamePopupState& gp = popupState(g);
  if (slot < 0 || slot >= kSlots) return std::nullopt;
  if (!gp.headsRead) readSlotHeads(g);
  const auto& b = gp.heads[static_cast<std::size_t>(slot)];
  if (!b) return std::nullopt;
  Head h;
  h.size = b->size();
  h.bytes = *b;
  // The padding keeps the reads at fixed offsets inside the buffer even for a file of a few bytes.
  // h.size was taken before it and still tells how much was really there.
  h.bytes.resize(kHeadSize + 1, 0);
  return h;
}

std::string exeText(Game& g, std::uint32_t address) { return g.exe ? g.exe->cstring(address) : ""; }

}  // namespace

// Copies up to the first zero in source or until one byte of destination is left, then terminates:
// "abcdefg" into five bytes gives "abcd". Bytes after the terminator are not touched, and an empty
// destination is left alone.
void copyCString(std::span<std::uint8_t> destination, std::string_view source) {
  if (destination.empty()) return;
  const std::size_t end = std::min(source.find('\0'), source.size());
  const std::size_t n = std::min(end, destination.size() - 1);
  std::copy_n(source.begin(), n, destination.begin());
  destination[n] = 0;
}

// Wraps the text in the codes that make the current slot stand out: "AB" becomes 3, A, B, 1, 0.
// removeEmbeddedSpecialCodes undoes it.
void embedSpecialColorCodes(std::span<std::uint8_t> buffer) {
  const auto zero = std::find(buffer.begin(), buffer.end(), 0);
  const auto len = static_cast<std::size_t>(zero - buffer.begin());
  // A text of 34 bytes grows to 37, the full size of a description, so one of 35 or 36 stays
  // unmarked. A text that already starts with the code is left as it is, which makes a second call
  // harmless.
  if (len >= 35 || buffer.empty() || buffer[0] == kSpecialCode) return;
  // len + 3 bytes fit: the code, the text, the closing code and its zero.
  std::copy_backward(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(len),
                     buffer.begin() + static_cast<std::ptrdiff_t>(len) + 1);
  buffer[0] = kSpecialCode;
  buffer[len + 1] = kNormalCode;
  buffer[len + 2] = 0;
}

// Shifts the text left over the leading code and then cuts it at the first closing code: 3, A, B,
// 1, 0 becomes A, B, 1, 0 and then A, B, 0. A buffer without the leading code is not changed.
void removeEmbeddedSpecialCodes(std::span<std::uint8_t> buffer) {
  if (buffer.empty() || buffer[0] != kSpecialCode) return;
  const auto zero = std::find(buffer.begin(), buffer.end(), 0);
  // With no terminator the whole buffer moves down by one, and the freed last byte becomes the
  // zero.
  if (zero == buffer.end()) {
    std::copy(buffer.begin() + 1, buffer.end(), buffer.begin());
    buffer.back() = 0;
  } else {
    std::copy(buffer.begin() + 1, zero + 1, buffer.begin());
  }
  for (std::uint8_t& b : buffer) {
    if (b == 0) break;
    if (b == kNormalCode) {
      b = 0;
      break;
    }
  }
}

// Brings the marks in line with the last-slot setting: the selected slot gets the codes if they
// fit, and the others lose theirs. With 255 no slot matches, so all marks go.
void embedSelectedSlot(Game& g) {
  const int selected = loadSavePageSetting(g, kLoadSavePageLastSlot);
  for (int s = 0; s < kSlots; ++s) {
    Description& d = description(g, s);
    if (s == selected) {
      embedSpecialColorCodes(d);
    } else if (d[0] == kSpecialCode) {
      removeEmbeddedSpecialCodes(d);
    }
  }
}

void loadMonthNames(Game& g) {
  gamePopupState& gp = popupState(g);
  // Messages 190 to 201 are the twelve months in the order of tm_mon, which counts from 0.
  for (int m = 0; m < 12; ++m) gp.months[static_cast<std::size_t>(m)] = hMessage(g, 190 + m);
}

// The format receives month, day, year, hour and minute in that order, with the month cut to five
// bytes and the whole result to 24.
std::string saveDateString(std::string_view format, const std::array<std::string, 12>& months,
                           const std::tm& t) {
  const int m = std::clamp(t.tm_mon, 0, 11);
  const std::string month = months[static_cast<std::size_t>(m)].substr(0, 5);
  std::string s =
      cSprintf(cFormat(format), {month, std::int64_t{t.tm_mday}, std::int64_t{t.tm_year + 1900},
                                 std::int64_t{t.tm_hour}, std::int64_t{t.tm_min}});
  // A space at offset 14 or 17 becomes a zero digit. These are fixed positions in the finished
  // string, so a change to the format or to the month's length moves what they hit.
  for (std::size_t i : {14u, 17u}) {
    if (i < s.size() && s[i] == ' ') s[i] = '0';
  }
  return s.substr(0, 24);
}

// A stardate counts tenths: 35012 prints as 3501.2 after the prefix. Zero gives an empty string,
// which callers take as no date to show.
std::string starDateString(const std::string& prefix, std::int32_t stardate) {
  if (stardate < 0) return "* INVALID *";
  if (stardate == 0) return "";
  // The digits before the last one: none for 1..9, which print as ".5".
  const std::string whole = stardate >= 10 ? std::to_string(stardate / 10) : "";
  return fmt::format("{}{}.{}", prefix, whole, stardate % 10);
}

// Lists each slot by overwriting its description in the current State and its entry in
// gp.stardates. gp.emptySlot must be set first, because it becomes the text of a slot whose file
// is missing or has another version.
void getSavedGameDescriptions(Game& g) {
  gamePopupState& gp = popupState(g);
  // Reads the files again even when the cache is filled, so a page set up anew shows what is on
  // disk now.
  readSlotHeads(g);
  for (int s = 0; s < kSlots; ++s) {
    Description& d = description(g, s);
    auto& stardate = gp.stardates[static_cast<std::size_t>(s)];
    const auto head = game::head(g, s);
    if (!head || head->version() != kSaveVersion) {
      setDescription(d, gp.emptySlot);
      stardate = -1;
      continue;
    }
    std::copy_n(head->bytes.begin() + 4, kDescriptionSize, d.begin());
    stardate = head->stardate();
    // The last slot shows a fixed label whatever its file says. The label has 12 bytes, so at most
    // 11 characters and the zero; what the file held after them stays until setUpLoadSavePopup
    // clears it.
    if (s == kSlots - 1) {
      const std::string autoSave = exeText(g, kAutoSaveText);
      std::fill_n(d.begin(), 12, 0);
      copyCString(std::span(d.data(), 12), autoSave);
    } else if (d[0] == 0) {
      setDescription(d, exeText(g, kNoDescriptionText));
    }
  }
}

void getSaveGameDateStrings(Game& g) {
  gamePopupState& gp = popupState(g);
  const std::string format = exeText(g, kDateFormat);
  for (int s = 0; s < kSlots; ++s) {
    std::string& date = gp.dates[static_cast<std::size_t>(s)];
    // Clearing first leaves the date blank for a slot whose file is missing or whose time cannot
    // be read.
    date.clear();
    auto path = slotPath(g, s);
    struct stat st {};
    if (!path || ::stat(path->c_str(), &st) != 0) continue;
    std::tm t{};
    if (::localtime_r(&st.st_mtime, &t) == nullptr) continue;
    date = saveDateString(format, gp.months, t);
  }
}

// Turns gp.stardates into text, so getSavedGameDescriptions has to run before it. Its -1 for an
// unusable slot shows as the invalid text.
void getStarDateStrings(Game& g) {
  gamePopupState& gp = popupState(g);
  const std::string prefix = hMessage(g, 202);
  for (int s = 0; s < kSlots; ++s) {
    const auto k = static_cast<std::size_t>(s);
    gp.stardateStr[k] =
        gp.stardates[k] < 0 ? exeText(g, kInvalidText) : starDateString(prefix, gp.stardates[k]);
  }
}

void setUpLoadSavePopup(Game& g) {
  gamePopupState& gp = popupState(g);
  // The texts the slots are listed with are needed before the slots are
  // read, so that a missing file reads as an empty slot.
  loadMonthNames(g);
  gp.emptySlot = hMessage(g, 388).substr(0, kDescriptionMax);
  getSavedGameDescriptions(g);
  for (int s = 0; s < kSlots; ++s) {
    Description& d = description(g, s);
    // Zeroes what follows the terminator, so that leftovers of a longer text do not stay in the
    // State. A description without a terminator is left alone.
    std::fill(std::find(d.begin(), d.end(), 0), d.end(), 0);
  }
  getSaveGameDateStrings(g);
  getStarDateStrings(g);
  for (int s = 0; s < kSlots; ++s) {
    Description& d = description(g, s);
    // A slot that has a stardate text but still no description, as when the standard texts come
    // back empty, gets one built from message 203 and its slot index.
    if (d[0] == 0 && !gp.stardateStr[static_cast<std::size_t>(s)].empty()) {
      setDescription(d, cSprintf(cFormat(hMessage(g, 203)), {std::int64_t{s}}));
    }
  }
  const int last = loadSavePageSetting(g, kLoadSavePageLastSlot);
  // The range test must come first, since a setting of 255 would index past the ten stardates. A
  // remembered slot that no longer holds a game with a stardate of 1 or more is forgotten.
  if (last > 9 || gp.stardates[static_cast<std::size_t>(last)] < 1)
    loadSavePageSetting(g, kLoadSavePageLastSlot) = 255;
}

// Needs at least 46 bytes in the file. With 45 or fewer the byte would be padding and read as type
// 0, so 255 is returned instead, as it is for a slot that cannot be read.
std::uint8_t gameTypeFromSavedGame(Game& g, int slot) {
  const auto head = game::head(g, slot);
  if (!head || head->size <= kHeadSize) return 255;
  return head->bytes[kHeadSize];
}

// Sorts the slots by the first test that applies: no file, a head that is unusable or has a
// stardate of 0 or less, a network game, and else valid. doLoadGamePopup goes on to load just the
// valid ones.
void checkForSavedGames(Game& g) {
  gamePopupState& gp = popupState(g);
  for (int s = 0; s < kSlots; ++s) {
    std::uint8_t& status = gp.status[static_cast<std::size_t>(s)];
    if (!dirMatch(g, fmt::format("SAVE{}.GAM", s + 1))) {
      status = kSlotMissing;
      continue;
    }
    const auto head = game::head(g, s);
    if (!head || head->version() != kSaveVersion || head->stardate() <= 0) {
      status = kSlotInvalid;
      continue;
    }
    const std::uint8_t type = gameTypeFromSavedGame(g, s);
    status = type == 2 || type == 3 ? kSlotNetwork : kSlotValid;
  }
}

// Builds a description from the player's names and the number of colonies owned, outposts left
// out. Message 188 is used for a count of exactly one and 189 for others, 0 included, and the
// result is cut to 36 bytes.
std::string defaultSaveDescription(Game& g) {
  const State& s = *g.state;
  int n = 0;
  for (int i = 0; i < s.NumColonies; ++i) {
    const Colony& c = s.colony(i);
    if (c.Owner == s.PlayerNum && c.IsOutpost == 0) ++n;
  }
  const Player& me = s.player(s.PlayerNum);
  auto name = [](const auto& field) {
    const auto* p = reinterpret_cast<const char*>(field.data());
    return std::string(p, std::find(field.begin(), field.end(), 0) - field.begin());
  };
  const std::string out = cSprintf(
      cFormat(exeText(g, kDefaultDescriptionFormat)),
      {name(me.EmperorName), name(me.RaceName), std::int64_t{n}, hMessage(g, n == 1 ? 188 : 189)});
  return out.substr(0, kDescriptionMax);
}

// The main menu uses fixed colours. In the game zelFontColorsOffset is shared state that has to be
// set before each fontColors2 call, and it is left at 91 on return.
PopupColors gamePopupColors(Game& g, int style) {
  const auto k = static_cast<std::int16_t>(style);
  if (onMainMenu(g)) return {fontColors2(g, k, 254, 255), fontColors2(g, k, 251, 252)};
  PopupColors c;
  g.zelFontColorsOffset = 89;
  c.normal = fontColors2(g, k, 86, 91);
  g.zelFontColorsOffset = 91;
  c.highlight = fontColors2(g, k, 89, 126);
  return c;
}

// Shows the message for a refused slot, numbered from 1 as the player sees it. A status without a
// message, kSlotValid among them, is returned as an error and opens no box.
Result<void> badGameFileMessage(Game& g, int status, int slot) {
  int text = 0;
  switch (status) {
    case kSlotMissing:
      text = 178;
      break;
    case kSlotInvalid:
      text = 179;
      break;
    case kSlotNetwork:
      text = 180;
      break;
    default:
      return failf("Bad_Game_File_Message_ with status {} prints stale stack", status);
  }
  const std::string msg = cSprintf(cFormat(hMessage(g, text)), {std::int64_t{slot + 1}});
  auto r = gamePopupUserBox(g, msg, kWarningBox);
  if (!r) return fail(r.error());
  return {};
}

// Works out the page's origin, refreshes statuses and colours, marks the current slot and only
// then adds the fields. The pictures must be loaded by now, since their sizes and the buttons are
// taken from gp.anims.
Result<void> addLoadSavePageFields(Game& g, int page) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  const bool load = page == kLoadPage;
  const gfx::Picture& p = *gp.anims[load ? 11 : 14];
  if (onMainMenu(g)) {
    // Centres the page on a 640 by 480 screen: a picture 300 wide starts at x = 170.
    gp.baseX = (640 - p.Width) / 2;
    gp.baseY = (480 - p.Height) / 2;
  } else {
    gp.baseX = 144;
    gp.baseY = 25;
  }
  const std::int64_t bx = gp.baseX, by = gp.baseY;
  checkForSavedGames(g);
  const PopupColors colors = gamePopupColors(g, 2);
  gp.normal = colors.normal;
  gp.highlight = colors.highlight;
  if (e.text) e.text->SetSpecialColors(gp.highlight);
  embedSelectedSlot(g);
  for (int k = 0; k < kSlots; ++k) {
    if (gp.status[static_cast<std::size_t>(k)] == kSlotInvalid)
      setDescription(description(g, k), exeText(g, kInvalidText));
    gp.gameTypes[static_cast<std::size_t>(k)] = gameTypeFromSavedGame(g, k);
  }
  if (load) {
    for (int k = 0; k < kSlots; ++k) {
      // Rows are 31 pixels apart. With the page at y = 25, slot 3 takes 25 + 24 + 93 = 142 down to
      // 166.
      auto f =
          engine::AddHiddenField(e, bx + 29, by + 24 + 31 * k, bx + 226, by + 48 + 31 * k, "", 41);
      if (!f) return fail(f.error());
      gp.slotFields[static_cast<std::size_t>(k)] = *f;
    }
    auto debug = engine::AddHiddenField(e, 629, 469, 639, 479, "D", 51);
    if (!debug) return fail(debug.error());
    gp.debugField = *debug;
    auto ok = engine::AddButtonField(e, bx + 37, by + 337, "", gp.anims[12].get(), "L", 40);
    if (!ok) return fail(ok.error());
    gp.loadOK = *ok;
  } else {
    // The height of the description font sizes the input fields and places the line fields below
    // them. It stays 0 when the engine has no text.
    std::int64_t h = 0;
    if (e.text) {
      e.text->P.SetStyleShadow(2, gp.normal, 0);
      h = e.text->P.Height();
    }
    for (int k = 0; k < kSlots; ++k) {
      Description& d = description(g, k);
      // The span refers to the description inside the State and not to a copy, so the State must
      // not be replaced while these fields are in use.
      auto f = engine::AddContinuousStringInputField(
          e, bx + 26, by + 24 + 31 * k, 200, h,
          std::span(reinterpret_cast<char*>(d.data()), d.size()), 30, 0, nullptr, 41, 0);
      if (!f) return fail(f.error());
      gp.slotFields[static_cast<std::size_t>(k)] = *f;
    }
    // A second loop, so that the slot fields are added one after another with no line field
    // between them. doSaveGamePopup tests for a range from the first slot field to the last.
    for (int k = 0; k < kSlots; ++k) {
      auto f = engine::AddHiddenField(e, bx + 29, by + 25 + 31 * k + h, bx + 244,
                                      by + 24 + 31 * k + 2 * h, "", 41);
      if (!f) return fail(f.error());
      gp.slotLines[static_cast<std::size_t>(k)] = *f;
    }
    gp.debugField = kAbsentField;
    auto ok = engine::AddButtonField(e, bx + 37, by + 338, "", gp.anims[15].get(), "S", 40);
    if (!ok) return fail(ok.error());
    gp.saveOK = *ok;
  }
  auto cancel = engine::AddButtonField(e, bx + 171, by + 338, "", gp.anims[13].get(), "C", 40);
  if (!cancel) return fail(cancel.error());
  gp.cancelBtn = *cancel;
  return {};
}

namespace {

// Takes the marks off all ten descriptions in the State that g holds now, which after a load is
// the new one.
void stripAll(Game& g) {
  for (int s = 0; s < kSlots; ++s) removeEmbeddedSpecialCodes(description(g, s));
}

// A description as typed, without the colour codes of the current slot.
std::string plainText(std::string_view t) {
  std::string out(t);
  std::erase(out, static_cast<char>(kSpecialCode));
  std::erase(out, static_cast<char>(kNormalCode));
  return out;
}

// The edit of a slot starts from its text as the user reads it; an empty
// slot's placeholder is replaced by what is typed, not added to.
void startSlotEdit(Game& g, int slot) {
  std::string t = plainText(text(description(g, slot)));
  if (t == popupState(g).emptySlot) t.clear();
  engine::setCont(g.e->f, t);
}

}  // namespace

// Polls until a slot, Cancel or Esc ends the page. Picking a slot checks its status, slides the
// page away if that is turned on, loads, and sets the next screen; otherwise the page is redrawn
// and polled again.
Result<LoadResult> doLoadGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  loadMonthNames(g);
  gp.emptySlot = hMessage(g, 388).substr(0, kDescriptionMax);
  if (!onMainMenu(g)) setGamePopupHelpList(g, kLoadHelp, 7);
  e.f.AssignAutoFunction([&g] { return drawLoadSaveGamePopup(g); }, 1);
  engine::ClearFields(e);
  if (auto r = addGamePopupFields(g); !r) return fail(r.error());
  LoadResult out;
  for (;;) {
    auto polled = engine::GetInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t c = *polled;
    int s = -1;
    for (int k = 0; k < kSlots; ++k) {
      if (c != 0 && c == gp.slotFields[static_cast<std::size_t>(k)]) s = k;
    }
    // The Load button names no slot itself and falls back on the one last used. With 255 stored it
    // does nothing.
    if (s < 0 && c != 0 && c == gp.loadOK && loadSavePageSetting(g, kLoadSavePageLastSlot) < 10)
      s = loadSavePageSetting(g, kLoadSavePageLastSlot);
    // A slot that is missing, invalid or a network game ends the page after its message, before
    // out has been changed.
    if (s >= 0 && gp.status[static_cast<std::size_t>(s)] != kSlotValid) {
      if (auto r = badGameFileMessage(g, gp.status[static_cast<std::size_t>(s)], s); !r)
        return fail(r.error());
      break;
    }
    if (s >= 0) {
      // The slide runs before the load, and the fields are cleared first so that none stays active
      // under a page that is moving away.
      if (g.previousScreen == kScreenMain && loadSavePageSetting(g, kLoadSavePageAnimations) != 0) {
        engine::ClearFields(e);
        gp.pushedUp = true;
        e.V.SetPageOff();
        if (auto r = animateGamePopup(g, *gp.anims[11], gp.anims[11]->Height, -1, kLoadPage); !r)
          return fail(r.error());
      }
      std::string why;
      auto loaded = loadGame(g, s, &why);
      if (!loaded) return fail(loaded.error());
      // Set after loadGame, which applies saved settings to g.settings. The slot is remembered
      // even when its load was refused.
      loadSavePageSetting(g, kLoadSavePageLastSlot) = static_cast<std::uint8_t>(s);
      if (auto r = saveSessionRelatedSettings(g); !r) return fail(r.error());
      out.loaded = *loaded;
      if (*loaded) {
        g.loadedNewGame = true;
        g.returnScreen = g.gameType == 1 ? kScreenHotseatPlayer : kScreenReports;
      } else {
        // The slot as the user counts it, as in the other refusals, and what
        // is wrong with its file.
        std::string msg = cSprintf(cFormat(hMessage(g, 184)), {std::int64_t{s + 1}});
        if (!why.empty()) msg += " " + why;
        if (auto r = gamePopupUserBox(g, msg, kWarningBox); !r) return fail(r.error());
        g.returnScreen = g.previousScreen;
      }
      if (!onMainMenu(g) && g.ms->stardateAtBegOfTurn != 0) {
        if (auto r = fadeIntoScreen(
                g, [&g] { return drawMiniMainScreen(g); }, 0);
            !r)
          return fail(r.error());
        g.ms->drawToBack = true;
      }
      out.close = true;
      break;
    }
    // Cancel goes back to the popup's main page. The main menu has no such page behind this one,
    // so there it closes the screen.
    if (c != 0 && c == gp.cancelBtn) {
      g.screenData[0] = kMainPage;
      out.close = onMainMenu(g);
      break;
    }
    if (c != 0 && c == gp.escField) {
      out.close = true;
      break;
    }
    e.V.SetPageOff();
    if (auto r = engine::InvokeAutoFunction(e); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  stripAll(g);
  return out;
}

// Returns whether the whole popup should close: true after a save or Esc, false after Cancel. A
// slot is first chosen and then saved by a second pick or by the Save button.
Result<bool> doSaveGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  gp.emptySlot = hMessage(g, 388).substr(0, kDescriptionMax);
  loadMonthNames(g);
  setGamePopupHelpList(g, kSaveHelp, 7);
  engine::ClearFields(e);
  e.f.AssignAutoFunction([&g] { return drawLoadSaveGamePopup(g); }, 1);
  if (auto r = addGamePopupFields(g); !r) return fail(r.error());
  int chosen = -1;
  bool confirmed = false, save = false, saved = false, close = false;
  std::int64_t editing = -1;  // the slot field whose edit was last started
  for (;;) {
    auto polled = engine::GetInput(e);
    if (!polled) return fail(polled.error());
    const std::int64_t c = *polled;
    // A click on a slot's text starts its edit inside the engine, from the
    // text as shown.
    if (e.f.inputActive == 0) {
      editing = -1;
    } else if (e.f.activeInput != editing) {
      editing = e.f.activeInput;
      for (int i = 0; i < kSlots; ++i) {
        if (gp.slotFields[static_cast<std::size_t>(i)] == editing) startSlotEdit(g, i);
      }
    }
    if (c != 0) {
      for (int i = 0; i < kSlots; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (gp.slotFields[k] == c) {
          // The first report of a slot's field chooses it, the second asks for the save. confirmed
          // also tells the save below to take the text from the edit buffer.
          if (i == chosen) confirmed = save = true;
          chosen = i;
          break;
        }
        if (gp.slotLines[k] == c) {
          if (i == chosen) {
            save = true;
          } else {
            // A pick on the line under a slot does not start the edit by itself, so it is started
            // here. Setting editing as well keeps the check at the top of the loop from starting
            // it a second time.
            engine::ActivateInputField(e.f, gp.slotFields[k]);
            startSlotEdit(g, i);
            editing = gp.slotFields[k];
            chosen = i;
          }
          break;
        }
      }
    }
    if (c != 0 && c == gp.saveOK) {
      // A slot chosen on this page goes before the remembered one. With neither, the button does
      // nothing.
      if (chosen >= 0) {
        save = true;
      } else if (loadSavePageSetting(g, kLoadSavePageLastSlot) < 10) {
        chosen = loadSavePageSetting(g, kLoadSavePageLastSlot);
        save = true;
      }
    }
    if (save && chosen >= 0) {
      // Kept so that a save that fails can put the old current slot back.
      const std::uint8_t lastSlot = loadSavePageSetting(g, kLoadSavePageLastSlot);
      loadSavePageSetting(g, kLoadSavePageLastSlot) = static_cast<std::uint8_t>(chosen);
      // The colour codes that mark the current slot are for the list only;
      // every description is written with the saved game.
      stripAll(g);
      Description& d = description(g, chosen);
      if (confirmed) {
        // The edit buffer holds the blinking cursor's mark at its end while
        // the mark shows, also right after an edit ended; it is no part of
        // the description.
        std::string typed = plainText(engine::ContinuousString(e.f));
        if (e.f.cursorOn != 0 && typed.ends_with('_')) typed.pop_back();
        copyCString(std::span(d.data(), d.size()), typed);
      }
      // Runs after the typed text is in place, so a blank entry or an untouched placeholder is
      // replaced by the default and not saved as it stands.
      if (d[0] == 0 || text(d) == gp.emptySlot) setDescription(d, defaultSaveDescription(g));
      if (auto r = saveGame(g, chosen); !r) {
        // Its box said why; the page stays for another slot or Cancel.
        if (!r.error().is(ErrNotSaved)) return fail(r.error());
        // Undoes the attempt: the old slot is current again, the marks removed by stripAll return,
        // and both flags are cleared so the next pass does not save by itself. chosen is kept, so
        // one more pick of that slot tries again.
        loadSavePageSetting(g, kLoadSavePageLastSlot) = lastSlot;
        embedSelectedSlot(g);
        save = confirmed = false;
        continue;
      }
      if (auto r = saveSessionRelatedSettings(g); !r) return fail(r.error());
      // The write changed the file's time, which is where the date column comes from.
      getSaveGameDateStrings(g);
      getStarDateStrings(g);
      save = false;
      close = saved = true;
      break;
    }
    // A negative code whose size lies between the first and last slot field counts as Cancel: with
    // slot fields 5 to 14, -7 leaves the page.
    if (c != 0 && (c == gp.cancelBtn ||
                   (c < 0 && -c >= gp.slotFields[0] && -c <= gp.slotFields[kSlots - 1]))) {
      g.screenData[0] = kMainPage;
      break;
    }
    if (c != 0 && c == gp.escField) {
      close = true;
      break;
    }
    e.V.SetPageOff();
    if (auto r = drawLoadSaveGamePopup(g); !r) return fail(r.error());
    if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  }
  stripAll(g);
  // The page slides away only after a real save and with animations on. pushedUp records that it
  // has already moved.
  if (saved && loadSavePageSetting(g, kLoadSavePageAnimations) != 0) {
    engine::ClearFields(e);
    if (auto r = animateGamePopup(g, *gp.anims[14], gp.anims[14]->Height, -1, kSavePage); !r)
      return fail(r.error());
    gp.pushedUp = true;
  }
  return close;
}

// Draws in one of two modes. Normally it paints the background and page at baseX, baseY; while
// gp.toBitmap is set it skips both and places the rows relative to 0, 0.
Result<void> drawLoadSaveGamePopup(Game& g) {
  engine::Engine& e = *g.e;
  gamePopupState& gp = popupState(g);
  const bool load = g.screenData[0] == kLoadPage;
  const bool slide = gp.toBitmap != nullptr;
  gfx::Picture& p = *gp.anims[load ? 11 : 14];
  if (onMainMenu(g)) {
    if (!slide) {
      auto first = cached(g, "MAINMENU.LBX", 21);
      if (!first) return fail(first.error());
      if (auto r = engine::Draw(e, 0, 0, **first); !r) return r;
      if (auto r = engine::Draw(e, gp.baseX, gp.baseY, p); !r) return r;
    }
    g.fullDrawScreen = false;
  } else if (!slide) {
    if (g.fullDrawScreen) {
      if (auto r = gamePopupBackdrop(g); !r) return r;
    }
    if (auto r = engine::Draw(e, gp.baseX, gp.baseY, p); !r) return r;
  }
  const int selected = loadSavePageSetting(g, kLoadSavePageLastSlot);
  for (int i = 0; i < kSlots; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::int64_t x = slide ? 0 : gp.baseX;
    const std::int64_t y = (slide ? 0 : gp.baseY) + 31 * i;
    // Types 2 and 3 share picture 18, types 0 and 1 use 16 and 17. The 255 of an unreadable slot
    // fails the test and gets no mark.
    if (gp.gameTypes[k] <= 3) {
      const int mark = 16 + std::min<int>(gp.gameTypes[k], 2);
      if (gfx::Picture* m = gp.anims[static_cast<std::size_t>(mark)].get()) {
        if (auto r = drawPic(g, x + 228, y + 36, *m); !r) return r;
      }
    }
    const Description& d = description(g, i);
    const std::string t =
        gp.status[k] == kSlotInvalid ? exeText(g, kInvalidText) : std::string(text(d));
    const bool lit = i == selected;
    if (e.text) e.text->P.SetStyleShadow(2, lit ? gp.highlight : gp.normal, 0);
    // On the save page at rest no description is printed, because the input fields hold it. During
    // a slide the text is printed here for both pages.
    if (!slide) {
      if (load) {
        if (auto r = printText(g, x + 32, y + 24, t); !r) return r;
      }
    } else if (!load && (gp.status[k] == kSlotInvalid || !t.empty())) {
      if (auto r = printText(g, x + 36, y + 24, t); !r) return r;
    } else if (load && !t.empty()) {
      if (auto r = printText(g, x + 32, y + 24, t); !r) return r;
    }
    const PopupColors small = gamePopupColors(g, 1);
    if (e.text) e.text->P.SetStyleShadow(1, lit ? small.highlight : small.normal, 0);
    const std::int64_t x2 = load ? x + 32 : x + 34;
    // An empty slot has the stardate -1, which would print as invalid, so the text is held back
    // while the placeholder shows. A slide prints it regardless.
    if (slide || text(d) != gp.emptySlot) {
      if (auto r = printText(g, x2, y + 38, gp.stardateStr[k]); !r) return r;
    }
    if (auto r = printText(g, x2 + 100, y + 38, gp.dates[k]); !r) return r;
  }
  return {};
}

// Paints the menu background once and then runs the popup until it asks to close. A refused slot
// or one of its messages brings the player back to a freshly built list.
Result<bool> doMainmenuLoadScreen(Game& g) {
  engine::Engine& e = *g.e;
  auto bg = cached(g, "MAINMENU.LBX", 21);
  if (!bg) return fail(bg.error());
  e.V.SetRefreshStencil();
  e.V.SetPageBack();
  e.V.Fill(0, 0, 639, 479, 0);
  if (auto r = engine::Draw(e, 0, 0, **bg); !r) return fail(r.error());
  // Copies the finished background to the off page too, so both pages start from the same picture
  // before they are toggled.
  e.V.CopyBackToOff();
  if (auto r = engine::TogglePages(e); !r) return fail(r.error());
  e.f.DeactivateHelpList();
  g.previousScreen = kScreenMainMenu;
  for (;;) {
    auto r = mainmenuLoadGamePopup(g);
    if (!r) return fail(r.error());
    if (r->close) return r->loaded;
  }
}

// Builds a new popup record on each call, so nothing carries over from the last round. The
// pictures are loaded before doLoadGamePopup, which measures the page by them.
Result<LoadResult> mainmenuLoadGamePopup(Game& g) {
  // Set on each round, since Cancel changes this entry to kMainPage and the drawing code reads it
  // to tell the load page from the save page.
  g.screenData[0] = kLoadPage;
  g.gp = newRecord<gamePopupState>();
  resetGamePopupFields(g);
  loadMonthNames(g);
  if (auto r = loadMainmenuLoadGamePopup(g); !r) return fail(r.error());
  setUpLoadSavePopup(g);
  auto r = doLoadGamePopup(g);
  // The result is held in r so that the fields are cleared on failure as well as on success.
  engine::ClearFields(*g.e);
  return r;
}

Result<void> loadMainmenuLoadGamePopup(Game& g) {
  gamePopupState& gp = popupState(g);
  // Gives the place in gp.anims for pictures 20 to 26: picture 23, the fourth, goes to 16. Places
  // 14 and 15 belong to the save page, which the main menu does not show.
  constexpr std::array<int, 7> kInto{11, 12, 13, 16, 17, 18, 19};
  for (int i = 0; i < 7; ++i) {
    auto p = picture(g, "GAME.LBX", 20 + i);
    if (!p) return fail(p.error());
    gp.anims[static_cast<std::size_t>(kInto[static_cast<std::size_t>(i)])] = std::move(*p);
  }
  return {};
}

}  // namespace starmantle::game

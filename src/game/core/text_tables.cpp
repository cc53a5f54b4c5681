/*
 * Finds game texts by number in archive tables and builds small font colour sets. Each lookup gets
 * its archive through the game, takes a view of the bytes it holds and cuts out the zero-ended
 * text wanted. Views are not copies, so the E strings and the text starts are kept per thread and
 * reused only while the archive's owner, address and size still match. The E strings also depend
 * on a file name in the writable data image, which is compared again on every lookup. The H
 * strings live in the game itself and must be loaded before messages are asked for.
 */
#include "game/core/text_tables.h"

#include <algorithm>
#include <memory>

#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "lbx/archive.h"

namespace starmantle::game {
namespace {

constexpr std::size_t kEStringBytes = 21000;
constexpr std::uint32_t kEStringFileName = 0x179EFF;  // 13 bytes over text 368
constexpr std::size_t kEStringFileNameLen = 13;
constexpr std::size_t kEStringFileNameText = 368;

// An archive's bytes never change while it lives; a weak pointer to their
// owner tells whether a view is still of the same archive (a new archive
// at the same address has another owner).
bool sameOwner(const std::weak_ptr<const Bytes>& kept, const std::shared_ptr<const Bytes>& now) {
  // The null check matters because an empty weak pointer and a null owner compare as equivalent,
  // so a cache that was never filled would otherwise match.
  return now && !kept.owner_before(now) && !now.owner_before(kept);
}

// The E strings as last built: rebuilt when the archive or the file name
// patched over text 368 (writable data) is another.
struct eStringCache {
  std::weak_ptr<const Bytes> owner;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t nameAt = 0;  // where text 368 starts in the table
  std::array<std::uint8_t, kEStringFileNameLen> name{};
  std::vector<std::string> texts;
};

// The start of every text of a zero-separated block, as nthText skips.
struct textStarts {
  // One record is kept per archive entry, so technology names and application names of different
  // languages each have their own starts.
  std::weak_ptr<const Bytes> owner;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::vector<std::size_t> starts;
};

// The first record of entry 0 of an archive read as a record table.
Result<ByteSpan> firstRecord(Game& g, const std::string& name) {
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(0);
  if (!t) return fail(t.error());
  if (t->Count < 1) return failf("{}: no records in entry 0", name);
  // The result is a view into the archive's bytes, not a copy.
  return t->Data.first(static_cast<std::size_t>(t->Size));
}

Result<ByteSpan> techEntry(Game& g, int entry) {
  auto a = archive(g, "TECHNAME.LBX");
  if (!a) return fail(a.error());
  return (*a)->Entry(entry);
}

// Text n of an entry of the archive, as nthText finds it, through the
// entry's kept text starts.
std::optional<std::string> nthEntryText(Game& g, const std::string& name, int entry, int n) {
  auto a = archive(g, name);
  if (!a) return std::nullopt;
  auto e = (*a)->Entry(entry);
  if (!e) return std::nullopt;
  const std::shared_ptr<const Bytes> owner = (*a)->owner();
  thread_local std::vector<textStarts> kept;
  textStarts* t = nullptr;
  for (textStarts& k : kept) {
    if (k.data == e->data() && k.size == e->size() && sameOwner(k.owner, owner)) t = &k;
  }
  if (t == nullptr) {
    // Records of archives that are gone are dropped before a new one is added, so replacing
    // archives does not make the list grow.
    std::erase_if(kept, [](const textStarts& k) { return k.owner.expired(); });
    t = &kept.emplace_back();
    t->owner = owner;
    t->data = e->data();
    t->size = e->size();
    const ByteSpan b = *e;
    std::size_t at = 0;
    // Text 0 starts at byte 0 even when that byte is zero, and is then empty. The bytes 0 0 Alpha
    // 0 0 Beta 0 give the starts 0, 2 and 9.
    t->starts.push_back(0);
    for (;;) {
      while (at < b.size() && b[at] != 0) ++at;
      while (at < b.size() && b[at] == 0) ++at;
      if (at >= b.size()) break;
      t->starts.push_back(at);
    }
  }
  if (n < 0 || static_cast<std::size_t>(n) >= t->starts.size()) return std::nullopt;
  const auto begin =
      e->begin() + static_cast<std::ptrdiff_t>(t->starts[static_cast<std::size_t>(n)]);
  return std::string(begin, std::find(begin, e->end(), 0));
}

// The 812 E strings from the archive, the file name patched over text 368.
Result<std::vector<std::string>> buildEStrings(Game& g);

// The E strings, built once per archive and patched name.
Result<const std::vector<std::string>*> cachedEStrings(Game& g) {
  auto a = archive(g, "ESTRINGS.LBX");
  if (!a) return fail(a.error());
  auto rec = firstRecord(g, "ESTRINGS.LBX");
  if (!rec) return fail(rec.error());
  const std::shared_ptr<const Bytes> owner = (*a)->owner();
  thread_local eStringCache c;
  // The pointer returned is to this thread's cache, and a later rebuild replaces the texts behind
  // it, so callers use or copy it before the next lookup.
  if (c.data == rec->data() && c.size == rec->size() && sameOwner(c.owner, owner)) {
    if (c.nameAt >= kEStringBytes) return &c.texts;
    const auto name = g.exe->bytes(kEStringFileName, kEStringFileNameLen);
    if (std::equal(name.begin(), name.end(), c.name.begin())) return &c.texts;
  }
  // The cache is changed only after the build succeeds, so a failure leaves the previous texts and
  // their key in place.
  auto built = buildEStrings(g);
  if (!built) return fail(built.error());
  c.owner = owner;
  c.data = rec->data();
  c.size = rec->size();
  c.texts = std::move(*built);
  c.nameAt = 0;
  // Each earlier text takes its length plus one zero, so texts of 2 and 3 characters would put the
  // next one at 7. The patch begins at text 368 and cannot alter this sum.
  for (std::size_t k = 0; k < kEStringFileNameText; ++k) c.nameAt += c.texts[k].size() + 1;
  if (c.nameAt < kEStringBytes) {
    const auto name = g.exe->bytes(kEStringFileName, kEStringFileNameLen);
    std::copy(name.begin(), name.end(), c.name.begin());
  }
  return &c.texts;
}

}  // namespace

std::optional<std::string> nthText(ByteSpan b, int n) {
  std::size_t at = 0;
  // A count of zero or less skips nothing and gives the first text, unlike nthEntryText, which
  // refuses negative numbers.
  for (int k = 0; k < n; ++k) {
    while (at < b.size() && b[at] != 0) ++at;
    while (at < b.size() && b[at] == 0) ++at;
    if (at >= b.size()) return std::nullopt;
  }
  const auto end = std::find(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), 0);
  return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), end);
}

Result<void> loadHStrings(Game& g) {
  auto rec = firstRecord(g, "HESTRNGS.LBX");
  if (!rec) return fail(rec.error());
  g.hStrings.clear();
  std::size_t at = 0;
  while (static_cast<int>(g.hStrings.size()) < kHStringsMax && at < rec->size()) {
    const auto start = rec->begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = std::find(start, rec->end(), 0);
    const auto len = static_cast<std::size_t>(end - start);
    // A text of 385 bytes passes and one of 386 fails. The texts read before it stay in hStrings,
    // whose size is therefore the number reported.
    if (len > kHStringLen) return failf("HESTRNGS.LBX: String {} Too Long", g.hStrings.size());
    g.hStrings.emplace_back(start, end);
    // Only one zero is passed, so empty texts keep their numbers: a 0 0 b gives "a", "" and "b". A
    // last text without a zero moves the position past the end and stops the loop.
    at += len + 1;
  }
  return {};
}

const std::string& hMessage(const Game& g, int n) {
  static const std::string kEmpty;
  if (g.hStrings.empty()) return kEmpty;
  if (n < 0 || static_cast<std::size_t>(n) >= g.hStrings.size()) return g.hStrings[0];
  return g.hStrings[static_cast<std::size_t>(n)];
}

namespace {

Result<std::vector<std::string>> buildEStrings(Game& g) {
  auto rec = firstRecord(g, "ESTRINGS.LBX");
  if (!rec) return fail(rec.error());
  // The zero fill turns the texts missing from a short record into empty ones, each using up one
  // zero byte. Bytes beyond 21000 are ignored.
  Bytes buf(kEStringBytes, 0);
  std::copy_n(rec->begin(), std::min(rec->size(), kEStringBytes), buf.begin());
  std::vector<std::size_t> starts{0};
  while (starts.size() < kEStrings) {
    const auto zero =
        std::find(buf.begin() + static_cast<std::ptrdiff_t>(starts.back()), buf.end(), 0);
    if (zero == buf.end()) return fail("you blew the array Orvek");
    // All starts are fixed before the name is patched in, so a name of another length does not
    // renumber the texts after it.
    starts.push_back(static_cast<std::size_t>(zero - buf.begin()) + 1);
  }
  // Text 368 names a file that the classic data holds.
  const std::size_t at = starts[kEStringFileNameText];
  if (at < buf.size()) {
    const auto name = g.exe->bytes(kEStringFileName, kEStringFileNameLen);
    std::copy_n(name.begin(), std::min(kEStringFileNameLen, buf.size() - at),
                buf.begin() + static_cast<std::ptrdiff_t>(at));
  }
  std::vector<std::string> texts;
  texts.reserve(kEStrings);
  for (std::size_t s : starts) {
    const auto begin = buf.begin() + static_cast<std::ptrdiff_t>(std::min(s, buf.size()));
    texts.emplace_back(begin, std::find(begin, buf.end(), 0));
  }
  return texts;
}

}  // namespace

Result<std::vector<std::string>> eStrings(Game& g) {
  auto texts = cachedEStrings(g);
  if (!texts) return fail(texts.error());
  return **texts;
}

std::string eStr(Game& g, int n) {
  if (n >= 0 && n < kEStrings) {
    // A failed load is not passed on here; it ends in the same log line and empty text as a number
    // out of range.
    if (auto texts = cachedEStrings(g)) return (**texts)[static_cast<std::size_t>(n)];
  }
  logOnce(g, fmt::format("E string {:#x} unavailable", n));
  return {};
}

std::string fmtE(Game& g, int n, std::initializer_list<CArg> args) {
  return cSprintf(cFormat(eStr(g, n)), args);
}

Result<std::string> eStringAt(Game& g, std::uint32_t address) {
  auto texts = cachedEStrings(g);
  if (!texts) return fail(texts.error());
  return g.exe->slotText(address, **texts);
}

Result<std::string> techName(Game& g, int n) {
  // Opening the entry first lets an archive failure return as an error, since nthEntryText reports
  // it just like a missing text.
  auto e = techEntry(g, 0);
  if (!e) return fail(e.error());
  return nthEntryText(g, "TECHNAME.LBX", 0, std::max(n, 0)).value_or(std::string());
}

Result<std::string> hullName(Game& g, int size, bool plural) {
  // Singular names start at 542 and plural ones at 551, so size 1 reads name 543 or 552. Only
  // sizes 0 to 8 stay within the singular block.
  return techName(g, size + (plural ? 551 : 542));
}

Result<std::string> techAppName(Game& g, int n) {
  auto e = techEntry(g, g.settings.Language());
  if (!e) return fail(e.error());
  std::optional<std::string> text;
  // Application 0 is text 83 of the language's entry. A negative number is refused first, as it
  // could otherwise reach one of the 83 texts before.
  if (n >= 0) text = nthEntryText(g, "TECHNAME.LBX", g.settings.Language(), n + 83);
  if (!text) return failf("TECHNAME.LBX has no application {}", n);
  return *text;
}

std::array<std::uint8_t, 8> fontColors2(Game& g, std::int16_t kind, std::uint8_t a,
                                        std::uint8_t b) {
  const std::uint8_t o = g.zelFontColorsOffset;
  // The offset is cleared before the kind is looked at, so even kinds that ignore it use it up.
  g.zelFontColorsOffset = 0;
  const auto below = static_cast<std::uint8_t>(b - 1);
  switch (static_cast<std::uint16_t>(kind)) {
    case 0:
    case 1:
      return {a, b, b, b, b, b, b, b};
    case 2:
    case 3: {
      const auto next = static_cast<std::uint8_t>(a + 1);
      // Without an offset the third colour is one above a but never above b: 10 and 20 give 11, 20
      // and 20 give 20. The sum wraps as a byte, so 255 gives 0.
      return {a, b, o ? o : (next < b ? next : b), b, b, b, b, b};
    }
    case 4:
      return {a, b, o ? o : below, b, b, b, b, b};
    case 5:
      return {0, a, below, below, below, b, b, b};
    default:
      return {};
  }
}

}  // namespace starmantle::game

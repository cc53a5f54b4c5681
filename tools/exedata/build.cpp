/*
 * Turns the text of a reads list and the flat image of the classic executable into an encoded
 * extract. parseReads sorts the lines into three lists of spans, eStringTable cuts the numbered
 * texts out of an archive, and buildExtract takes both results. Each span carries its line number
 * along, so that a failure in buildExtract can still name the line it came from. A failure ends
 * the step with an error, but a slot pointer that cannot be paired with an E string becomes a
 * warning and the build goes on.
 */
#include "build.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "exedata/extract.h"
#include "exedata/slots.h"
#include "lbx/archive.h"

namespace starmantle::exedatatool {

namespace {

constexpr int kEStrings = 812;
constexpr std::size_t kEStringBytes = 21000;

// Takes the whole word or nothing: trailing characters, a sign or a value past 32 bits make it
// false, so 18002g is refused and not read as 0x18002. The 0x prefix is dropped by hand because
// from_chars does not accept one.
bool number(std::string_view s, int base, std::uint32_t& out) {
  if (base == 16 && (s.starts_with("0x") || s.starts_with("0X"))) s.remove_prefix(2);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

}  // namespace

Result<Reads> parseReads(std::string_view text) {
  Reads r;
  std::istringstream in{std::string(text)};
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    // Cut before the split into words, so that a line holding just a comment counts as empty; n
    // advances for it all the same.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string s; words >> s;) w.push_back(s);
    if (w.empty()) continue;
    Reads::Span sp{0, 0, n};
    if (w[0] == "text") {
      if (w.size() != 2 || !number(w[1], 16, sp.address)) {
        return failf("reads.txt line {}: want \"text ADDR\"", n);
      }
      sp.length = 4;
      r.pointedTexts.push_back(sp);
      continue;
    }
    const bool slots = w[0] == "slots";
    const std::size_t at = slots ? 1 : 0;
    // The word count is tested first, so w[at] and w[at + 1] exist by the time they are read.
    // Addresses are hexadecimal, lengths and counts decimal.
    if (w.size() != at + 2 || !number(w[at], 16, sp.address) || !number(w[at + 1], 10, sp.length) ||
        sp.length == 0) {
      return failf("reads.txt line {}: want \"ADDR LEN\" or \"slots ADDR COUNT\"", n);
    }
    (slots ? r.slotTables : r.ranges).push_back(sp);
  }
  return r;
}

Result<std::vector<std::string>> eStringTable(ByteSpan estringsLbx) {
  auto archive = lbx::Parse(Bytes(estringsLbx.begin(), estringsLbx.end()));
  if (!archive) return failWrap("ESTRINGS.LBX", archive.error());
  auto table = archive->Table(0);
  if (!table) return failWrap("ESTRINGS.LBX", table.error());
  // The zeros behind a table shorter than buf read as empty texts, one per byte, so a short table
  // yields fewer real texts and no error. The error comes when buf runs out before the last text
  // has ended.
  Bytes buf(kEStringBytes, 0);
  const ByteSpan first = table->Data.first(std::min<std::size_t>(table->Size, table->Data.size()));
  std::copy_n(first.begin(), std::min(first.size(), buf.size()), buf.begin());
  std::vector<std::string> texts;
  std::size_t pos = 0;
  for (int i = 0; i < kEStrings; ++i) {
    const auto zero = std::find(buf.begin() + static_cast<std::ptrdiff_t>(pos), buf.end(), 0);
    if (zero == buf.end()) return failf("ESTRINGS.LBX: text {} has no end", i);
    texts.emplace_back(buf.begin() + static_cast<std::ptrdiff_t>(pos), zero);
    pos = static_cast<std::size_t>(zero - buf.begin()) + 1;
  }
  return texts;
}

Result<Built> buildExtract(const le::Flat& image, const Reads& reads,
                           const std::vector<std::string>& eStrings) {
  auto inImage = [&](const Reads::Span& s, std::uint64_t n) {
    const auto at = image.At(s.address);
    return at && at->size() >= n;
  };
  std::vector<Reads::Span> spans = reads.ranges;
  // A pointed text is the pointer's 4 bytes and the text with its zero.
  for (const auto& t : reads.pointedTexts) {
    // No E strings are passed, as just the pointer's target and its text are wanted. Unlike in a
    // slot table, a failure here ends the build.
    auto paired = exedata::pairSlot(image, t.address, {});
    if (!paired) return failf("reads.txt line {}: {}", t.line, paired.error().text());
    spans.push_back(t);
    spans.push_back(Reads::Span{paired->pointer,
                                static_cast<std::uint32_t>(paired->text.size() + 1), t.line});
  }
  for (const auto& s : spans) {
    if (!inImage(s, s.length)) {
      return failf("reads.txt line {}: {} bytes at {:#x} are not in the executable's image", s.line,
                   s.length, s.address);
    }
  }
  // The merge below looks at the last range alone, which is enough only when the spans come in
  // address order.
  std::sort(spans.begin(), spans.end(),
            [](const auto& a, const auto& b) { return a.address < b.address; });
  exedata::Extract e;
  for (const auto& s : spans) {
    const std::uint64_t end = std::uint64_t{s.address} + s.length;
    if (!e.ranges.empty()) {
      auto& last = e.ranges.back();
      const std::uint64_t lastEnd = std::uint64_t{last.start} + last.data.size();
      // Equality counts too, so touching spans join. With 0x180020 and 0x180024, 8 bytes each,
      // lastEnd is 0x180028 and end 0x18002c, so the 4 bytes from 0x180028 on are appended; a span
      // that ends inside the last range adds nothing.
      if (s.address <= lastEnd) {
        if (end > lastEnd) {
          const auto more = image.At(static_cast<std::uint32_t>(lastEnd))->first(end - lastEnd);
          last.data.insert(last.data.end(), more.begin(), more.end());
        }
        continue;
      }
    }
    const auto bytes = image.At(s.address)->first(s.length);
    e.ranges.push_back(exedata::Range{s.address, Bytes(bytes.begin(), bytes.end())});
  }

  Built out;
  if (!reads.slotTables.empty() && eStrings.empty()) {
    return fail("reads.txt names string slots: give the E strings (-estrings ESTRINGS.LBX)");
  }
  for (const auto& t : reads.slotTables) {
    // Widened before multiplying: a count of 0x40000000 would give 0 bytes in 32 bits and pass the
    // check.
    if (!inImage(t, std::uint64_t{t.length} * 4)) {
      return failf("reads.txt line {}: {} pointers at {:#x} are not in the executable's image",
                   t.line, t.length, t.address);
    }
    for (std::uint32_t k = 0; k < t.length; ++k) {
      const std::uint32_t slot = t.address + 4 * k;
      const auto paired = exedata::pairSlot(image, slot, eStrings);
      if (!paired) {
        out.warnings.push_back(paired.error().text());
        continue;
      }
      if (!paired->number) {
        out.warnings.push_back(fmt::format("no E string holds the text at {:#x} (pointer at {:#x})",
                                           paired->pointer, slot));
        continue;
      }
      e.slots.push_back(exedata::Slot{slot, *paired->number});
    }
  }
  // The counts are taken before e is moved into the encoder.
  out.ranges = e.ranges.size();
  for (const auto& r : e.ranges) out.dataBytes += r.data.size();
  out.slots = e.slots.size();
  out.extract = exedata::encodeExtract(std::move(e));
  return out;
}

}  // namespace starmantle::exedatatool

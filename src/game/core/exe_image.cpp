/*
 * Serves the executable's bytes, strings and string numbers by address. Lookups go first to the
 * ranges and slots of the extract, then to a relocated copy of the executable if one could be
 * loaded. What only the executable could supply is logged once per address, so that it can be
 * added to the extract. An address neither source holds is a fatal error for bytes and strings,
 * and an error result for string numbers.
 */
#include "game/core/exe_image.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/files.h"
#include "exedata/extract.h"
#include "exedata/slots.h"

namespace starmantle::game {

Result<le::Flat> relocated(Bytes file) {
  auto img = le::Image::Parse(std::move(file));
  if (!img) return fail(img.error());
  if (auto line = img->SettleDataPage(); !line) return fail(line.error());
  auto flat = img->BuildFlat();
  if (!flat) return fail(flat.error());
  if (auto st = img->Relocate(*flat); !st) return fail(st.error());
  return flat;
}

Result<exeImage> newExeImage(const std::filesystem::path& exePath,
                             std::function<void(std::string_view)> log) {
  return newExeImage(exedata::builtinExtract(), exePath, std::move(log));
}

Result<exeImage> newExeImage(ByteSpan extract, const std::filesystem::path& exePath,
                             std::function<void(std::string_view)> log) {
  auto e = exedata::parseExtract(extract);
  if (!e) return fail(e.error());
  exeImage img;
  img.log = std::move(log);
  // starts and ranges are parallel, and at() does a binary search on starts, so the ranges have to
  // come in ascending order.
  for (auto& r : e->ranges) {
    img.starts.push_back(r.start);
    img.ranges.push_back(std::move(r.data));
  }
  for (const auto& s : e->slots) img.slots[s.address] = static_cast<int>(s.number);
  const char* noExe = std::getenv("STARMANTLE_NO_EXE");
  if (noExe == nullptr || *noExe == 0) {
    // A file that cannot be read or relocated is no error here; orig stays empty and only the
    // extract serves.
    if (auto file = base::readFile(exePath)) {
      if (auto flat = relocated(std::move(*file))) img.orig = std::move(*flat);
    }
  }
  return img;
}

std::span<std::uint8_t> exeImage::at(std::uint32_t a) {
  // The range that served an address's neighbourhood last is tried before
  // the search. A hint is taken only where the search would find the same
  // range.
  std::uint32_t& hint = hints[hintOf(a)];
  std::size_t i = hint;
  // The same range as the search finds: the last one starting at or below the address.
  if (!(i < starts.size() && starts[i] <= a && (i + 1 == starts.size() || starts[i + 1] > a))) {
    auto it = std::upper_bound(starts.begin(), starts.end(), a);
    if (it == starts.begin()) return {};
    i = static_cast<std::size_t>(it - starts.begin() - 1);
    hint = static_cast<std::uint32_t>(i);
  }
  const std::uint32_t off = a - starts[i];
  // The address may lie in the gap after the range: 0x30 into a range of 0x20 bytes gives nothing.
  if (off >= ranges[i].size()) return {};
  return std::span<std::uint8_t>(ranges[i]).subspan(off);
}

// One range must hold all n bytes; a partly covered read goes to the executable instead. The span
// points into the image's own storage, not at a copy.
std::span<std::uint8_t> exeImage::fetch(std::uint32_t a, std::size_t n) {
  if (auto s = at(a); s.size() >= n) return s.first(n);
  if (orig) {
    if (auto s = orig->At(a); s && s->size() >= n) {
      miss(a, n);
      return s->first(n);
    }
  }
  throw Fatal(
      fmt::format("exe data: {} bytes at {:#x} are not in exedata.bin (tools/exedata)", n, a));
}

std::span<std::uint8_t> exeImage::keep(std::uint32_t a, std::size_t n) {
  // The kept entries are raw pointers into this storage, so they are dropped as soon as either
  // base pointer differs.
  if (kept.orig != origData() || kept.ranges != ranges.data()) {
    kept = {};
    kept.orig = origData();
    kept.ranges = ranges.data();
  }
  const auto b = bytes(a, n);
  // A later table with the same slot replaces the earlier one.
  kept.slots[KeptTables::slot(a)] = {KeptTables::key(a, n), b.data()};
  return b;
}

std::string exeImage::cstring(std::uint32_t a) {
  if (auto s = at(a); !s.empty()) {
    const auto zero = std::find(s.begin(), s.end(), std::uint8_t{0});
    // Text with no zero before the range's end is not served from the extract.
    if (zero != s.end()) return std::string(s.begin(), zero);
  }
  if (orig) {
    if (auto s = orig->At(a)) {
      // At most 256 bytes are read; without a zero among them the text is cut there.
      const auto text = s->first(std::min<std::size_t>(s->size(), 256));
      const auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
      std::string out(text.begin(), zero);
      // One more byte for the closing zero, which the extract path needs to find.
      miss(a, out.size() + 1);
      return out;
    }
  }
  throw Fatal(
      fmt::format("exe data: the string at {:#x} is not in exedata.bin (tools/exedata)", a));
}

void exeImage::miss(std::uint32_t a, std::size_t n) {
  // Only addresses the executable's image holds come here.
  if (!orig || a < orig->Base) return;
  const std::size_t k = a - orig->Base;
  if (missed.size() <= k) missed.resize(std::max(orig->Data.size(), k + 1));
  // Later misses at the same address stay silent, even for another length.
  if (missed[k]) return;
  missed[k] = true;
  if (!log) return;
  log(
      fmt::format("exe data: {} bytes at {:#x} read from KYRSE2.EXE; add them to "
                  "tools/exedata/reads.txt: {:x} {}",
                  n, a, a, n));
}

Result<std::string> exeImage::slotText(std::uint32_t a, std::span<const std::string> eStrings) {
  auto numbered = [&](int n) -> Result<std::string> {
    if (n < 0 || static_cast<std::size_t>(n) >= eStrings.size()) {
      return failf("E string {} out of range at {:#x}", n, a);
    }
    return eStrings[static_cast<std::size_t>(n)];
  };
  if (auto n = slot(a)) return numbered(*n);
  if (!orig) return failf("no E string is stored at {:#x}", a);
  auto paired = exedata::pairSlot(*orig, a, eStrings);
  if (!paired) return failf("no E string is stored at {:#x}: {}", a, paired.error().text());
  // A text paired without a number is not stored in slots, so it comes here on every call; the set
  // keeps the log to one entry.
  if (missedSlots.insert(a).second && log) {
    log(
        fmt::format("exe data: the string pointer at {:#x} read from KYRSE2.EXE; add it to "
                    "tools/exedata/reads.txt: slots {:x} 1",
                    a, a));
  }
  if (!paired->number) return std::move(paired->text);
  // Remembered, so the next call ends at the slot lookup.
  slots[a] = static_cast<int>(*paired->number);
  return numbered(slots[a]);
}

Result<int> exeImage::slot(std::uint32_t a) const {
  const auto it = slots.find(a);
  if (it == slots.end()) return failf("no E string is stored at {:#x}", a);
  return it->second;
}

}  // namespace starmantle::game

#pragma once

// The classic executable's data image: the game's tables and texts read by
// classic flat address. Reads are served from the extract built into the
// program and fall back to KYRSE2.EXE of the game directory, read and
// relocated at start; each address that only the executable served is
// logged once, naming the line to add to tools/exedata/reads.txt.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/bytes.h"
#include "le/image.h"

namespace starmantle::game {

// Runs a set-up once per run: the technology tables patch the image in
// place and must not do so twice.
struct RunOnce {
  bool done = false;
  template <class F>
  void operator()(F&& f) {
    if (!done) {
      done = true;
      f();
    }
  }
};

// Tables read whole once, by address, direct-mapped. The entries hold for
// the sources they were read from (the extract's ranges and the
// executable's image); an image whose sources are replaced drops them all
// at its next read, and a copied or moved image starts empty.
struct KeptTables {
  struct Entry {
    std::uint64_t key = ~std::uint64_t{0};  // address and size; none matches
    std::uint8_t* data = nullptr;
  };
  static constexpr std::size_t kSlots = 64;
  std::array<Entry, kSlots> slots{};
  const void* orig = nullptr;
  const void* ranges = nullptr;

  KeptTables() = default;
  KeptTables(const KeptTables&) {}
  KeptTables& operator=(const KeptTables&) {
    slots = {};
    orig = ranges = nullptr;
    return *this;
  }
  static std::size_t slot(std::uint32_t a) { return (a >> 2) % kSlots; }
  static std::uint64_t key(std::uint32_t a, std::size_t n) {
    return a | static_cast<std::uint64_t>(n) << 32;
  }
};

struct exeImage {
  std::vector<std::uint32_t> starts;  // ascending
  std::vector<Bytes> ranges;          // parallel to starts
  std::unordered_map<std::uint32_t, int> slots;
  std::optional<le::Flat> orig;
  std::function<void(std::string_view)> log;
  // A bit per address of the executable's image: reported already. Reads
  // that the fallback serves come in hot loops, so the test must be cheap.
  std::vector<bool> missed;
  std::unordered_set<std::uint32_t> missedSlots;
  RunOnce techOnce;
  KeptTables kept;
  // The range that served each neighbourhood of addresses last (an index
  // into starts, taken only where the search would find the same range).
  std::array<std::uint32_t, 16> hints{};
  static std::size_t hintOf(std::uint32_t a) { return (a >> 8) & 15; }

  // The extract's bytes from a to the end of the range that holds it;
  // empty when no range holds a.
  std::span<std::uint8_t> at(std::uint32_t a);
  // Exactly n bytes at a, writable: writes are seen by later reads that the
  // same source serves. A read neither source holds ends the run (Fatal).
  std::span<std::uint8_t> bytes(std::uint32_t a, std::size_t n) {
    // Table reads come in loops over a few tables: the extract's range
    // that served an address's neighbourhood last is tried without a call;
    // without an extract, an address the executable served and reported
    // before needs no search.
    if (!starts.empty()) {
      const std::size_t i = hints[hintOf(a)];
      if (i < starts.size() && starts[i] <= a && (i + 1 == starts.size() || starts[i + 1] > a)) {
        const std::uint32_t off = a - starts[i];
        Bytes& r = ranges[i];
        if (off < r.size() && r.size() - off >= n) return {r.data() + off, n};
      }
    } else if (orig) {
      const std::uint32_t k = a - orig->Base;
      if (k < missed.size() && k < orig->Data.size() && orig->Data.size() - k >= n && missed[k])
        return {orig->Data.data() + k, n};
    }
    return fetch(a, n);
  }
  // Exactly n bytes at a as bytes() serves them (and logs them, once),
  // read once and kept: for tables that rules scan in their loops. Writes
  // through either are seen by both.
  std::span<std::uint8_t> table(std::uint32_t a, std::size_t n) {
    if (std::uint8_t* k = kepts(a, n)) return {k, n};
    return keep(a, n);
  }
  // The bytes of table() if it has kept them for the present sources,
  // else null: for loops that must not call.
  std::uint8_t* kepts(std::uint32_t a, std::size_t n) const {
    const KeptTables::Entry& k = kept.slots[KeptTables::slot(a)];
    return k.key == KeptTables::key(a, n) && kept.orig == origData() &&
                   kept.ranges == ranges.data()
               ? k.data
               : nullptr;
  }
  // The zero-terminated text at a, without its terminator; Fatal when
  // neither source holds it.
  std::string cstring(std::uint32_t a);
  // Reports, once per address, a read that the extract did not serve.
  void miss(std::uint32_t a, std::size_t n);
  // The E-string number recorded for the classic string pointer at a.
  Result<int> slot(std::uint32_t a) const;
  // The text that the classic string pointer at a stands for among the E
  // strings: the extract's slot, else, from KYRSE2.EXE, the pointed text
  // paired as tools/exedata pairs it with the first E string of equal text
  // (else the text itself), reported once.
  Result<std::string> slotText(std::uint32_t a, std::span<const std::string> eStrings);

  // bytes() past its hint.
  std::span<std::uint8_t> fetch(std::uint32_t a, std::size_t n);
  // table()'s read on a miss.
  std::span<std::uint8_t> keep(std::uint32_t a, std::size_t n);
  const void* origData() const { return orig ? orig->Data.data() : nullptr; }

  // Little-endian numbers at a, through bytes().
  std::uint8_t u8(std::uint32_t a) { return bytes(a, 1)[0]; }
  std::int8_t i8(std::uint32_t a) { return static_cast<std::int8_t>(u8(a)); }
  std::uint16_t u16(std::uint32_t a) { return base::loadU16(bytes(a, 2).data()); }
  std::int16_t i16(std::uint32_t a) { return static_cast<std::int16_t>(u16(a)); }
  std::uint32_t u32(std::uint32_t a) { return base::loadU32(bytes(a, 4).data()); }
  std::int32_t i32(std::uint32_t a) { return static_cast<std::int32_t>(u32(a)); }
};

// The relocated flat image of a classic executable: parse, settle the data
// pages, lay out and relocate; the first error is returned.
Result<le::Flat> relocated(Bytes file);

// Builds the image over the built-in extract and, unless STARMANTLE_NO_EXE
// is set, the executable at exePath as fallback (silently none when it
// cannot be read or relocated).
Result<exeImage> newExeImage(const std::filesystem::path& exePath,
                             std::function<void(std::string_view)> log);
// The same over a given extract.
Result<exeImage> newExeImage(ByteSpan extract, const std::filesystem::path& exePath,
                             std::function<void(std::string_view)> log);

}  // namespace starmantle::game

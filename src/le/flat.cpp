/*
 * Lays the pages out as one flat image, checks where the page data starts in the file, and applies
 * the fixups. SettleDataPage should come first: it builds a trial image, counts the sites that
 * already hold their target offset and, if too few do, derives another data page offset by
 * searching the file. BuildFlat then gives an image for Relocate to patch. Validation needs an
 * unrelocated image, since Relocate overwrites the very values it compares.
 */
#include <algorithm>
#include <cstring>

#include "le/image.h"

namespace starmantle::le {

std::optional<ByteSpan> Flat::At(std::uint32_t a) const {
  // The lower bound is tested first because a - Base is unsigned and wraps for an address below
  // Base.
  if (a < Base || a - Base >= Data.size()) return std::nullopt;
  return ByteSpan(Data).subspan(a - Base);
}

std::optional<std::span<std::uint8_t>> Flat::At(std::uint32_t a) {
  if (a < Base || a - Base >= Data.size()) return std::nullopt;
  return std::span<std::uint8_t>(Data).subspan(a - Base);
}

Result<Flat> Image::BuildFlat() const {
  if (Objects.empty()) return fail("image has no objects");
  const le::Header& h = Header;
  Flat flat;
  flat.Base = Objects.front().Base;
  std::uint64_t end = 0;
  for (const Object& o : Objects) {
    flat.Base = std::min(flat.Base, o.Base);
    const std::uint64_t top = std::uint64_t{o.Base} + o.VSize;
    // Rounds the object's end up to a whole page, as pages are copied whole: with 4096-byte pages,
    // 0x12345 becomes 0x13000. The 64-bit sum keeps an object near the top of the address space
    // from wrapping.
    end = std::max(end, (top + h.PageSize - 1) / h.PageSize * h.PageSize);
  }
  if (end - flat.Base > kMaxFlatSize) {
    return failf("flat image of {} bytes is larger than {}", end - flat.Base, kMaxFlatSize);
  }
  flat.Data.assign(end - flat.Base, 0);
  for (std::size_t i = 0; i < Pages.size(); ++i) {
    const Page& pg = Pages[i];
    // Such pages stay zero in the image. Skipping number 0 also keeps Number - 1 below from
    // wrapping.
    if (pg.Flags != 0 || pg.Number == 0) continue;
    const std::uint32_t pos = h.FileOff + h.DataPage + (pg.Number - 1) * h.PageSize;
    if (std::uint64_t{pos} + h.PageSize > Raw.size()) {
      return failf("page {} data at {:#x} runs past end of file", i, pos);
    }
    const std::uint32_t va = PageVA[i];
    // A page that no object claims has PageVA 0, so it is refused here whenever Base is above 0.
    if (va < flat.Base || std::uint64_t{va} - flat.Base + h.PageSize > flat.Data.size()) {
      return failf("page {} maps outside the flat image", i);
    }
    std::memcpy(flat.Data.data() + (va - flat.Base), Raw.data() + pos, h.PageSize);
  }
  return flat;
}

Validation Image::ValidateDataPage(const Flat& flat) const {
  Validation v;
  (void)EachFixup([&](const Fixup& f) {
    // Only 32-bit offsets to internal targets can be compared with the stored dword; other sites
    // count neither as hits nor as sites.
    if (f.SrcType != 7 || f.TargetKind() != 0) return true;
    const auto at = flat.At(f.VA);
    if (!at || at->size() < 4) return true;
    ++v.sites;
    if (base::loadU32(at->data()) == f.TargetOff) ++v.hits;
    return true;
  });
  return v;
}

Result<cand> Image::DeriveDataPage(int limit) const {
  const le::Header& h = Header;
  std::map<std::uint32_t, int> votes;
  int samples = 0;
  auto walked = EachFixup([&](const Fixup& f) {
    if (samples >= limit) return false;
    // Small target values are passed over because their bytes, mostly zeros, turn up in too many
    // places to tell one offset from another.
    if (f.SrcType != 7 || f.TargetKind() != 0 || f.TargetOff < 4096) return true;
    std::size_t j = 0;
    while (j < PageVA.size() && !(f.VA >= PageVA[j] && f.VA - PageVA[j] < h.PageSize)) ++j;
    if (j == PageVA.size() || Pages[j].Flags != 0 || Pages[j].Number == 0) return true;
    ++samples;
    // The site's distance from the start of the page data. Offset 0x10 in page number 3, with
    // 4096-byte pages, gives 0x2010.
    const std::uint32_t e = f.VA - PageVA[j] + h.PageSize * (Pages[j].Number - 1);
    std::uint8_t key[4];
    for (int k = 0; k < 4; ++k) key[k] = static_cast<std::uint8_t>(f.TargetOff >> (8 * k));
    const std::uint64_t least = std::uint64_t{h.FileOff} + e;
    // Each search resumes one byte after the last match, so overlapping matches count as well.
    for (auto it = Raw.begin();; ++it) {
      it = std::search(it, Raw.end(), key, key + 4);
      if (it == Raw.end()) break;
      const auto p = static_cast<std::uint64_t>(it - Raw.begin());
      // Each match votes for the data page offset that would put the site there. With the header
      // at 0x100 and e = 0x2010, a match at 0x5110 votes for 0x3000. Chance matches scatter while
      // true ones agree; matches before least would give a negative offset.
      if (p >= least) ++votes[static_cast<std::uint32_t>(p - h.FileOff - e)];
    }
    return true;
  });
  if (!walked) return fail(walked.error());
  if (votes.empty()) return fail("no fixup target values found in the file");
  // Ties go to the lowest offset, so the result does not depend on hashing.
  cand best;
  for (const auto& [dp, n] : votes) {
    // The map runs in ascending order and the comparison is strict, so the first of equal counts
    // stays.
    if (n > best.n) best = cand{dp, n};
  }
  return best;
}

Result<std::string> Image::SettleDataPage() {
  auto flat = BuildFlat();
  if (!flat) return fail(flat.error());
  const Validation first = ValidateDataPage(*flat);
  if (first.sites == 0)
    return std::string("no 32-bit fixups to check the data page offset against");
  auto percent = [](const Validation& v) { return v.hits * 100.0 / v.sites; };
  // Nine hits in ten sites pass, eight do not.
  if (first.hits * 100 >= first.sites * 90) {
    return fmt::format(
        "from the header field, {:.1f}% of {} fixup sites hold their own target offset",
        percent(first), first.sites);
  }
  const std::uint32_t header = Header.DataPage;
  auto derived = DeriveDataPage(64);
  if (!derived) {
    return failf(
        "data page offset {:#x} fails validation ({} of {} sites) and could not be derived: {}",
        header, first.hits, first.sites, derived.error().text());
  }
  // Must be stored before the rebuild, because BuildFlat places the pages by Header.DataPage.
  Header.DataPage = derived->dp;
  flat = BuildFlat();
  if (!flat) return fail(flat.error());
  const Validation second = ValidateDataPage(*flat);
  if (second.sites > 0 && second.hits * 100 >= second.sites * 90) {
    const std::int64_t off = std::int64_t{header} - std::int64_t{derived->dp};
    return fmt::format(
        "derived from file contents on {} agreeing samples; the header said {:#x}, off by {:+#x}. "
        "{:.1f}% of {} fixup sites hold their own target offset",
        derived->n, header, off, percent(second), second.sites);
  }
  return failf(
      "neither the header's data page offset {:#x} nor the derived {:#x} validates ({} of {} "
      "sites)",
      header, derived->dp, second.hits, second.sites);
}

Result<FixupStats> Image::Relocate(Flat& flat) const {
  std::unordered_map<int, std::uint32_t> bases;
  for (const Object& o : Objects) bases[o.Index] = o.Base;
  FixupStats st;
  auto walked = EachFixup([&](const Fixup& f) {
    // Counts visited sites, so a record with a list of five sources adds five.
    ++st.Records;
    ++st.BySrcType[f.SrcType];
    switch (f.TargetKind()) {
      case 1:
        ++st.Skipped["import by ordinal"];
        return true;
      case 2:
        ++st.Skipped["import by name"];
        return true;
      case 3:
        ++st.Skipped["internal entry table"];
        return true;
    }
    const auto obj = bases.find(f.Obj);
    if (obj == bases.end()) {
      ++st.Skipped["unknown target object"];
      return true;
    }
    const std::uint32_t target = obj->second + f.TargetOff + f.Additive;
    ++st.Targets[target];
    st.Sources.push_back(FixupSite{f.VA, f.Obj, f.SrcType});
    std::uint32_t value = target;
    int width = 0;
    switch (f.SrcType) {
      case 0:
        width = 1;
        break;
      case 2:
        ++st.Skipped["selector-only"];
        return true;
      case 3:
        // The offset half is still written below, so such a site is counted both as skipped and,
        // if it lies in the image, as applied.
        ++st.Skipped["16:16 selector half"];
        width = 2;
        break;
      case 5:
        width = 2;
        break;
      case 6:
        ++st.Skipped["16:32 selector half"];
        width = 4;
        break;
      case 7:
        width = 4;
        break;
      case 8:
        // Self-relative: the value counts from the end of the 4-byte field. Target 0x11000 from a
        // site at 0x10010 stores 0x11000 - 0x10014 = 0xFEC.
        value = target - (f.VA + 4);
        width = 4;
        break;
      default:
        ++st.Skipped[fmt::format("src type 0x{:02x}", f.SrcType)];
        return true;
    }
    const auto at = flat.At(f.VA);
    // The whole field must fit, so a site that begins inside the image but runs over its end is
    // left unpatched.
    if (!at || at->size() < static_cast<std::size_t>(width)) {
      ++st.OutOfRange;
      return true;
    }
    for (int k = 0; k < width; ++k) (*at)[k] = static_cast<std::uint8_t>(value >> (8 * k));
    ++st.Applied;
    return true;
  });
  if (!walked) return fail(walked.error());
  return st;
}

}  // namespace starmantle::le

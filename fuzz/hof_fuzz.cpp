// HOF.Q7 is the player's file and the help archive's indexes come from the
// installation: any bytes give an ordered table that a score enters, and
// index records with a title and a record number.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/report/hof.h"
#include "game/report/info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace g = starmantle::game;
  const starmantle::ByteSpan in(data, size);

  g::hofImage f{};
  g::readHOFImage(f, in);
  for (int k = 0; k + 1 < g::kHofEntries; ++k) {
    if (g::hofScore(f, k) > g::hofScore(f, k + 1)) std::abort();
  }
  if (size >= 2 && g::hofVersion(f) != static_cast<std::int16_t>(data[0] | data[1] << 8))
    std::abort();
  // Reading what a read left changes nothing.
  g::hofImage again{};
  g::readHOFImage(again, f);
  if (again != f) std::abort();
  const auto score = static_cast<std::int16_t>(size >= 4 ? data[2] | data[3] << 8 : 0);
  const int place = g::hofPlace(f, score);
  if (place < -1 || place >= g::kHofEntries) std::abort();
  g::enterHOFScore(f, place, in.first(std::min<std::size_t>(size, 40)), score, 1, 2,
                   in.first(std::min<std::size_t>(size, 15)));
  if (place >= 0 && g::hofScore(f, place) != score) std::abort();
  for (int k = 0; k < g::kHofEntries; ++k) {
    if (g::hofNameText(f, k).size() > g::kHofNameLen) std::abort();
  }
  (void)g::hallOfFameRows(f);

  // An index table: 16-bit count and record size, then the records.
  if (size < 4) return 0;
  const std::size_t count = data[0] | data[1] << 8, rec = data[2] | data[3] << 8;
  std::vector<g::referenceTopic> topics;
  const starmantle::ByteSpan records = in.subspan(4);
  for (std::size_t i = 0; rec > 0 && i < count && (i + 1) * rec <= records.size(); ++i) {
    g::referenceTopic t = g::referenceIndexRecord(records.subspan(i * rec, rec));
    if (t.title.size() > 80 || t.title.find('\0') != std::string::npos) std::abort();
    topics.push_back(std::move(t));
  }
  g::sortReferenceTopics(topics);
  for (std::size_t i = 0; i + 1 < topics.size(); ++i) {
    if (topics[i].title > topics[i + 1].title) std::abort();
  }
  return 0;
}

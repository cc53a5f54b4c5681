// The saved-game reader on arbitrary bytes, and every record block of an
// image tiled from the input: decoding must stay in bounds and encoding the
// records again must give back the block's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "save/file.h"

using namespace starmantle;
using namespace starmantle::save;

namespace {

template <class T>
void roundTrip(const File& f, std::string_view name) {
  auto v = std::make_unique<T>();
  if (!f.DecodeBlock(name, *v)) std::abort();
  const Bytes again = encodePacked(*v);
  const ByteSpan orig = f.Block(name);
  if (!std::equal(orig.begin(), orig.end(), again.begin(), again.end())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)File::Parse(ByteSpan(data, size));
  if (size == 0) return 0;
  Bytes image(kSaveSize);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = data[i % size];
  image[0] = 0xE0, image[1] = image[2] = image[3] = 0;
  auto f = File::Parse(image);
  if (!f) std::abort();
  roundTrip<std::array<Colony, 250>>(*f, "colony");
  roundTrip<std::array<Planet, 360>>(*f, "planet");
  roundTrip<std::array<Star, 72>>(*f, "star");
  roundTrip<std::array<Leader, 67>>(*f, "leaders");
  roundTrip<std::array<Player, 8>>(*f, "player");
  roundTrip<std::array<Ship, 500>>(*f, "ship");
  roundTrip<std::array<Nebula, 4>>(*f, "nebula");
  roundTrip<std::array<MoveableBox, 5>>(*f, "moveable_box");
  roundTrip<Settings>(*f, "settings");
  (void)f->Settings().UniverseSeed();
  (void)f->Description();
  return 0;
}

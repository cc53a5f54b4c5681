#pragma once

#include <cstdint>

namespace starmantle::save {

// One 32-bit word of an empire's settlers in transit: bits 0-7 the colony
// it left (250 once under way), bits 8-15 the low 8 bits of the destination
// planet, bits 16-19 the race slot, bits 20-23 the turns still to travel,
// bits 24-25 the job. Bit 26, 0 in classic words, holds the planet's bit 8 so
// that planets 256 and up are reached; classic words read the same. Setters
// change their own bits and keep every other one. Player.Settlers holds the
// raw words: read one as Settler{word}, store it back as its Word.
struct Settler {
  static constexpr int kUnderWay = 250;

  std::uint32_t Word = 0;

  int From() const { return static_cast<int>(Word & 0xFF); }
  void SetFrom(int colony) { put(0, 0xFF, colony); }
  int Planet() const { return static_cast<int>(((Word >> 8) & 0xFF) | (((Word >> 26) & 1) << 8)); }
  void SetPlanet(int planet) {
    put(8, 0xFF, planet);
    put(26, 1, planet >> 8);
  }
  int RaceSlot() const { return static_cast<int>((Word >> 16) & 0xF); }
  void SetRaceSlot(int slot) { put(16, 0xF, slot); }
  int Turns() const { return static_cast<int>((Word >> 20) & 0xF); }
  void SetTurns(int turns) { put(20, 0xF, turns); }
  int Job() const { return static_cast<int>((Word >> 24) & 3); }
  void SetJob(int job) { put(24, 3, job); }

 private:
  void put(int shift, std::uint32_t mask, int v) {
    Word = (Word & ~(mask << shift)) | ((static_cast<std::uint32_t>(v) & mask) << shift);
  }

 public:
  bool operator==(const Settler&) const = default;
};

}  // namespace starmantle::save

#pragma once

// The galaxy of a new game: its layout, the bodies and specials of every
// star, the nebulas and black holes, and the progress message shown while
// it is made. Every rule draws from State.Random in the classic order, so a
// seed always gives the same galaxy. Without an engine the progress
// message does nothing; everything else runs on a Game built from the
// classic data alone.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "engine/fields.h"

namespace starmantle::gfx {
class Picture;
}

namespace starmantle::game {

struct Game;
struct genState;
struct genProgress;

// A draw 1..n of State.Random; 1 without a draw for n of 0 or less.
int genDraw(Game& g, int n);
// An archive name held in the classic data, upper-cased for the lookup.
std::string archiveName(Game& g, std::uint32_t address);

// The generation's records, made on first use.
genState& genRecord(Game& g);
genProgress& genProgressRecord(Game& g);

// The classic patch option n: the value the new-game screen set, else the
// classic patch byte.
std::uint8_t patchByte(Game& g, int n);

// Galaxy layout.
Result<void> generateUniverse(Game& g, std::int16_t galaxySize, std::int16_t galaxyAge,
                              std::int16_t difficulty);
void randomizeStarNames(Game& g);
void initMainScreenMap(Game& g);
Result<bool> setStarXYs(Game& g, int columns, int rows, int galaxyAge, bool drawClasses,
                        bool takeNames);
bool starXYInvalid(Game& g, int i, int w, int d, int xs);
Result<std::int16_t> starNameWidth(Game& g, std::string_view name);
std::uint8_t generateSpectralClass(Game& g, int galaxyAge);
std::uint8_t patchedSpectralClass(Game& g, int galaxyAge);
bool mapIsConnected(Game& g);
bool unionFind(Game& g, std::span<std::int16_t> parent, int a, int b, bool randomLink);
void randomizeList(Game& g, std::span<std::int16_t> list);

// Planets of a star.
std::uint8_t generateNumberOfSatellites(Game& g, int star);
void planetGeneration(Game& g, int star);
int generateOrbit(Game& g, int star);
int generateSatelliteType(Game& g, int star, int orbit);
void generateSatellite(Game& g, int star, int orbit, int type);
std::uint8_t generateSize(Game& g);
std::uint8_t generateMineralClass(Game& g, int star);
std::uint8_t generateGravityClass(Game& g, int planet);
std::uint8_t getPlanetGroup(Game& g, int planet);
std::uint8_t generateClimate(Game& g, int group);
void setSecondaryPlanetData(Game& g, int star, int planet);
std::uint8_t generateMaxFarms(Game& g, int star, int planet);
std::uint8_t generateFoodPerFarmer(Game& g, int star, int planet);
void generateStarSpecial(Game& g, int star, bool& wormhole);
void getPlanetOrStarSpecial(Game& g, int star, bool& wormhole, std::uint8_t& special, bool apply,
                            std::uint32_t exclude, bool sevenToFour);

// Nebulas and black holes.
struct point16 {
  std::int16_t x = 0, y = 0;
  bool operator==(const point16&) const = default;
};
void generateNumberOfNebulas(Game& g, int size);
Result<std::pair<std::int16_t, std::int16_t>> nebulaPictureSize(Game& g, int entry);
Result<void> generateNebulas(Game& g);
std::vector<point16> buildMinPointDistances(Game& g, int x, int y, int xmin, int ymin, int xmax,
                                            int ymax, std::int32_t minSq, std::size_t maxCount);
void blackHoleFix(Game& g, int galaxyAge);
void initializeBlackHoleBlocks(Game& g, int d);
void initializeStarInNebulaInfo(Game& g);

// The progress message.
Result<void> universeProgressSetup(Game& g);
Result<void> setUpHomeGenMsg(Game& g);
Result<void> genProgressSetup(Game& g, int n);
Result<void> genProgressStep(Game& g, int total, bool last);
std::pair<engine::ColorSet, engine::ColorSet> genColors(Game& g);
struct bitmapRange {
  int first = 0, end = 0, height = 0;
  bool operator==(const bitmapRange&) const = default;
};
bitmapRange advancingBitmapStringRange(int s, int n, bool last, int w, int h);
void replaceBitmapColors(gfx::Picture& p, int x0, int y0, int x1, int y1,
                         const engine::ColorSet& from, const engine::ColorSet& to);

}  // namespace starmantle::game

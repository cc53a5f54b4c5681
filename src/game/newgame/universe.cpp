// The galaxy of a new game: star count and grid by size, names, map
// extents, nebulas, star positions with their spacing rules, each star's
// class, size, picture, bodies and special, black-hole blocks, and the
// connectivity pass that moves stars until every star is reachable.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "base/bytes.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/text.h"
#include "font/font.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/moveorders.h"
#include "game/newgame/gen_state.h"
#include "game/newgame/generation.h"
#include "game/turn/random_helpers.h"
#include "lbx/archive.h"
#include "save/file.h"

namespace starmantle::game {
namespace {

constexpr std::uint32_t kStarNameArchive = 0x1798D1;  // "starname.lbx"
constexpr std::uint32_t kNameFormat = 0x1798C0;       // "(%s)"
constexpr std::uint32_t kShortNameTail = 0x1798C5;    // "w"
constexpr std::uint32_t kClassWeights = 0x17D83E;     // 7 classes x 3 ages
constexpr std::uint32_t kPatchNoBlackHoles = 0x1783DA;
constexpr std::uint32_t kPatchNoNebulas = 0x178749;
constexpr std::uint32_t kPatchBytes = 0x1784DD;

constexpr int kUniverseSettingsSize = 214;
constexpr int kUniverseSeedByte = 218;
// Bounds real data never meets: a layout that never succeeds, a galaxy
// that never connects.
constexpr int kMaxAttempts = 1000;

struct Grid {
  int stars, columns, rows;
};

std::optional<Grid> gridOf(int size) {
  switch (size) {
    case 0:
      return Grid{20, 5, 4};
    case 1:
      return Grid{36, 6, 6};
    case 2:
      return Grid{54, 9, 6};
    case 3:
      return Grid{71, 9, 8};
    default:
      return std::nullopt;
  }
}

// The screen coordinate of a map value at the current scale.
int screen(const State& s, int v) { return s.CurMapScale ? v * 10 / s.CurMapScale : 0; }

int randomWidth(Game& g) { return genDraw(g, 8) - 1 + genDraw(g, 8) - 1 + genDraw(g, 8) - 1 + 35; }

Result<void> readStarNames(Game& g) {
  const std::string name = archiveName(g, kStarNameArchive);
  auto a = archive(g, name);
  if (!a) return fail(a.error());
  auto t = (*a)->Table(1);
  if (!t) return fail(wrap(name + " entry 1", t.error()));
  if (t->Count < kStarNames)
    return failf("new game: {} entry 1 holds {} star names, fewer than {}", name, t->Count,
                 kStarNames);
  genState& gen = genRecord(g);
  for (int j = 0; j < kStarNames; ++j) {
    auto& slot = gen.names[static_cast<std::size_t>(j)];
    slot.fill(0);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(t->Size), kStarNameSize);
    std::copy_n(t->Data.begin() + static_cast<std::ptrdiff_t>(j) * t->Size, n, slot.begin());
  }
  return {};
}

// The game's font for measuring names, read from the game directory when
// the Game was built without an engine.
Result<std::shared_ptr<const font::Font>> measuringFont(Game& g) {
  if (g.font) return g.font;
  auto fonts = archive(g, "FONTS.LBX");
  if (!fonts) return fail(fonts.error());
  auto entry = (*fonts)->Entry(0);
  if (!entry) return fail(wrap("FONTS.LBX entry 0", entry.error()));
  auto font = font::Parse(*entry, (*fonts)->owner());
  if (!font) return fail(wrap("FONTS.LBX entry 0", font.error()));
  g.font = std::make_shared<const font::Font>(std::move(*font));
  return g.font;
}

void progressStep(Game& g, int total) {
  if (auto r = genProgressStep(g, total, false); !r)
    Logf(g, "generation progress: {}", r.error().text());
}

}  // namespace

int genDraw(Game& g, int n) {
  if (n <= 0) return 1;
  return static_cast<int>(g.state->Random.Random(static_cast<std::uint32_t>(n)));
}

std::string archiveName(Game& g, std::uint32_t address) {
  std::string s = g.exe->cstring(address);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

genState& genRecord(Game& g) {
  if (!g.gen) g.gen = newRecord<genState>();
  return *g.gen;
}

std::uint8_t patchByte(Game& g, int n) {
  const auto it = g.patchFlags.find(n);
  if (it != g.patchFlags.end()) return it->second;
  return g.exe->u8(kPatchBytes + static_cast<std::uint32_t>(n));
}

void randomizeStarNames(Game& g) {
  genState& gen = genRecord(g);
  for (int k = 0; k < kStarNames; ++k)
    gen.nameIndex[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(k);
  for (int round = 0; round < kStarNames; ++round) {
    const int a = genDraw(g, kStarNames) - 1;
    const int b = genDraw(g, kStarNames) - 1;
    if (a != b)
      std::swap(gen.nameIndex[static_cast<std::size_t>(a)],
                gen.nameIndex[static_cast<std::size_t>(b)]);
  }
}

void initMainScreenMap(Game& g) {
  State& s = *g.state;
  struct Extents {
    std::int16_t maxX, maxY, scale, maxScale, maxZoom, zoom;
  };
  static constexpr std::array<Extents, 4> kClasses{{{506, 400, 10, 10, 0, 0},
                                                    {759, 600, 15, 15, 1, 1},
                                                    {1012, 800, 20, 20, 2, 2},
                                                    {1518, 1200, 30, 30, 3, 3}}};
  static constexpr Extents kCluster{1011, 800, 15, 20, 3, 3};
  const Extents* e = nullptr;
  if (patchByte(g, 2) & 1) {
    e = &kCluster;
  } else {
    int cls = s.NumStars <= 20   ? 0
              : s.NumStars <= 36 ? 1
              : s.NumStars <= 54 ? 2
              : s.NumStars <= 72 ? 3
                                 : g.settings.Data[kUniverseSettingsSize];
    if (cls >= 0 && cls < 4) e = &kClasses[static_cast<std::size_t>(cls)];
  }
  if (!e) return;
  s.MapMaxX = e->maxX;
  s.MapMaxY = e->maxY;
  s.CurMapScale = e->scale;
  s.MaxMapScale = e->maxScale;
  s.MaxZoomCount = e->maxZoom;
  if (g.ms) g.ms->zoomCount = e->zoom;
}

std::uint8_t generateSpectralClass(Game& g, int galaxyAge) {
  std::array<std::uint8_t, 7> weights{};
  for (int k = 0; k < 7; ++k)
    weights[static_cast<std::size_t>(k)] =
        galaxyAge >= 0 && galaxyAge <= 2
            ? g.exe->u8(kClassWeights + static_cast<std::uint32_t>(3 * k + galaxyAge))
            : 0;
  const int c = getWeightedChoiceChar(g.state->Random, weights);
  return static_cast<std::uint8_t>(c < 0 ? 0 : c);
}

std::uint8_t patchedSpectralClass(Game& g, int galaxyAge) {
  const std::uint8_t c = generateSpectralClass(g, galaxyAge);
  if (c == 6 && g.exe->u8(kPatchNoBlackHoles) == 0xFF)
    return static_cast<std::uint8_t>(genDraw(g, 6) - 1);
  return c;
}

Result<std::int16_t> starNameWidth(Game& g, std::string_view name) {
  std::string text = cSprintf(g.exe->cstring(kNameFormat), {std::string(name)});
  if (name.size() <= 6) text += g.exe->cstring(kShortNameTail);
  // The star-name style of the map's scale (colours do not change a width).
  const int scale = g.state->CurMapScale;
  const int style = scale == 10 ? 3 : (scale == 15 || scale == 20) ? 2 : 1;
  if (g.e && g.e->text) {
    g.e->text->P.SetStyle(style, g.e->text->P.Normal);
    return static_cast<std::int16_t>(g.e->text->P.Width(text));
  }
  auto font = measuringFont(g);
  if (!font) return fail(font.error());
  font::Printer p(*font);
  p.SetStyle(style, font::Colors{});
  return static_cast<std::int16_t>(p.Width(text));
}

bool starXYInvalid(Game& g, int i, int w, int d, int xs) {
  const State& s = *g.state;
  if (i <= 0) return false;
  const Star& a = s.Stars[static_cast<std::size_t>(i)];
  const int ax = screen(s, a.X), ay = screen(s, a.Y);
  const int maxXs = screen(s, s.MapMaxX);
  for (int j = 0; j < i; ++j) {
    const Star& b = s.Stars[static_cast<std::size_t>(j)];
    if (a.SpectralClass != 6 && b.SpectralClass != 6) {
      const int dx = ax - screen(s, b.X), dy = ay - screen(s, b.Y);
      if (dx * dx + dy * dy <= 800) return true;
      if (std::abs(dy) < d && std::abs(dx) < w) return true;
      if (std::abs(dy) < 15 && std::abs(dx) < 600 / s.CurMapScale) return true;
      if (xs + (2 * w) / 3 > maxXs) return true;
    } else if (parsecsBetweenStars(g, j, i) < 5) {
      return true;
    }
  }
  return false;
}

Result<bool> setStarXYs(Game& g, int columns, int rows, int galaxyAge, bool drawClasses,
                        bool takeNames) {
  State& s = *g.state;
  genState& gen = genRecord(g);
  const int cellW = s.MapMaxX / columns, cellH = s.MapMaxY / rows;
  const int maxXs = screen(s, s.MapMaxX), maxYs = screen(s, s.MapMaxY);
  int d = 0, e = 0;
  switch (s.CurMapScale) {
    case 10:
    case 15:
      d = 50, e = 8;
      break;
    case 20:
      d = 36, e = 6;
      break;
    case 30:
      d = 30, e = 4;
      break;
    default:
      break;
  }
  for (int i = 0; i < s.NumStars; ++i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    progressStep(g, s.NumStars * 2);
    const int col = i % columns;
    const int rowBase = (i * cellH) / columns;
    if (drawClasses) st.SpectralClass = patchedSpectralClass(g, galaxyAge);
    int w = 0;
    if (takeNames) {
      const auto& slot =
          gen.names[static_cast<std::size_t>(gen.nameIndex[static_cast<std::size_t>(i)])];
      st.Name.fill(0);
      const auto end = std::find(slot.begin(), slot.end(), std::uint8_t{0});
      std::copy(slot.begin(), end, st.Name.begin());
      auto width = starNameWidth(g, save::CString(st.Name));
      if (!width) return fail(width.error());
      w = *width;
      if (gen.nMapsGenerated >= 3) w = randomWidth(g);
    } else {
      w = randomWidth(g);
    }
    bool placed = false;
    for (int attempt = 0; attempt < 151 && !placed; ++attempt) {
      int xs = 0;
      do {
        const int r = genDraw(g, 2 * cellW);
        st.X = static_cast<std::int16_t>((col * cellW + r) % s.MapMaxX);
        xs = screen(s, st.X);
      } while (!(xs >= 24 && xs <= maxXs - g.mapMarginX / 2));
      int ys = 0;
      do {
        const int r = genDraw(g, 2 * cellH);
        st.Y = static_cast<std::int16_t>((r + rowBase) % s.MapMaxY);
        ys = screen(s, st.Y);
      } while (!(ys >= 22 && ys <= maxYs - (g.mapMarginY / 2 + e)));
      placed = !starXYInvalid(g, i, w, d, xs);
    }
    for (int attempt = 0; attempt < 151 && !placed; ++attempt) {
      const int a = genDraw(g, 393) + 20;
      const int b = genDraw(g, 341) + 20;
      st.X = static_cast<std::int16_t>(a * s.CurMapScale / 10);
      st.Y = static_cast<std::int16_t>(b * s.CurMapScale / 10);
      placed = !starXYInvalid(g, i, w, d, a);
    }
    if (!placed) return false;
  }
  return true;
}

bool unionFind(Game& g, std::span<std::int16_t> parent, int a, int b, bool randomLink) {
  auto root = [&](int x) {
    while (parent[static_cast<std::size_t>(x)] >= 0) x = parent[static_cast<std::size_t>(x)];
    return x;
  };
  const int ra = root(a), rb = root(b);
  auto compress = [&](int x, int r) {
    while (parent[static_cast<std::size_t>(x)] >= 0) {
      const int next = parent[static_cast<std::size_t>(x)];
      parent[static_cast<std::size_t>(x)] = static_cast<std::int16_t>(r);
      x = next;
    }
  };
  compress(a, ra);
  compress(b, rb);
  if (ra == rb) return true;
  if (randomLink) {
    if (genDraw(g, 2) == 1)
      parent[static_cast<std::size_t>(ra)] = static_cast<std::int16_t>(rb);
    else
      parent[static_cast<std::size_t>(rb)] = static_cast<std::int16_t>(ra);
  }
  return false;
}

bool mapIsConnected(Game& g) {
  State& s = *g.state;
  const int n = std::min<int>(s.NumStars, kMaxStars);
  std::vector<std::int16_t> parent(static_cast<std::size_t>(n), -1);
  for (int i = 0; i < n; ++i) {
    const Star& a = s.Stars[static_cast<std::size_t>(i)];
    if (a.SpectralClass == 6) continue;
    for (int j = i + 1; j < n; ++j) {
      if (s.Stars[static_cast<std::size_t>(j)].SpectralClass == 6) continue;
      if (a.BlackHoleBlocked[static_cast<std::size_t>(j / 8)] >> (j % 8) & 1) continue;
      if (parsecsBetweenStars(g, i, j) <= 8) unionFind(g, parent, i, j, true);
    }
  }
  int roots = 0;
  for (int i = 0; i < n; ++i)
    if (s.Stars[static_cast<std::size_t>(i)].SpectralClass != 6 &&
        parent[static_cast<std::size_t>(i)] == -1)
      ++roots;
  return roots == 1;
}

void randomizeList(Game& g, std::span<std::int16_t> list) {
  const int n = static_cast<int>(list.size());
  for (int round = 0; round < n * 3 / 2; ++round) {
    const int a = genDraw(g, n), b = genDraw(g, n);
    if (a != b)
      std::swap(list[static_cast<std::size_t>(a - 1)], list[static_cast<std::size_t>(b - 1)]);
  }
}

Result<void> generateUniverse(Game& g, std::int16_t galaxySize, std::int16_t galaxyAge,
                              std::int16_t /*difficulty*/) {
  const auto grid = gridOf(galaxySize);
  if (!grid) return failf("new game: galaxy size {} is not 0 to 3", galaxySize);
  State& s = *g.state;
  genState& gen = genRecord(g);
  gen.galaxySize = galaxySize;
  gen.galaxyAge = galaxyAge;
  gen.nMapsGenerated = 0;
  gen.placementsGivenUp = 0;
  for (int attempt = 1;; ++attempt) {
    if (attempt > kMaxAttempts)
      return failf("new game: no galaxy layout after {} attempts", kMaxAttempts);
    gen.makeFoodPlanet = 0;
    ++gen.nMapsGenerated;
    g.mapMarginX = g.mapMarginY = 37;
    s.Planets.fill(Planet{});
    gen.companionStar = 0;
    if (auto r = readStarNames(g); !r) return r;
    randomizeStarNames(g);
    if (auto r = universeProgressSetup(g); !r) return r;
    if (!g.firstMapDone) {
      s.Random.Set(base::loadU32(g.settings.Data.data() + kUniverseSeedByte));
      g.firstMapDone = true;
    }
    s.NumStars = static_cast<std::int16_t>(grid->stars);
    initMainScreenMap(g);
    s.PlanetCount = 0;
    generateNumberOfNebulas(g, galaxySize);
    if (g.exe->u8(kPatchNoNebulas) != 0) s.NumNebulas = 0;
    if (s.NumNebulas > 0) {
      if (auto r = generateNebulas(g); !r) return r;
    }
    gen.nSpaceMonsters = 0;
    gen.specialCount.fill(0);
    s.NumColonies = 0;
    s.PlanetCount = 0;
    gen.nMarooned = 0;
    gen.nWormholes = 0;
    s.Planets.fill(Planet{});
    s.Stars.fill(Star{});
    auto placed = setStarXYs(g, grid->columns, grid->rows, galaxyAge, true, true);
    if (!placed) return fail(placed.error());
    if (*placed) break;
    if (auto r = genProgressStep(g, s.NumStars * 2, true); !r) return r;
  }
  for (int i = 0; i < s.NumStars; ++i) {
    Star& st = s.Stars[static_cast<std::size_t>(i)];
    st.Relocation.fill(-1);
    st.Officer.fill(-1);
    st.WormholeTo = -1;
    if (auto r = genProgressStep(g, s.NumStars * 2, false); !r) return r;
    st.Owner = -1;
    const int size = genDraw(g, 10);
    st.Size = static_cast<std::uint8_t>(size <= 3 ? 0 : size <= 7 ? 1 : 2);
    st.Picture = static_cast<std::uint8_t>(genDraw(g, 3) - 1);
    st.Planets.fill(-1);
    gen.companionStar = 0;
    int bodies = 0;
    if (st.SpectralClass < 6) {
      bodies = generateNumberOfSatellites(g, i);
      for (int k = 0; k < bodies; ++k) planetGeneration(g, i);
    }
    if (st.SpectralClass != 6 && bodies > 0 && i > 0) {
      bool wormhole = false;
      generateStarSpecial(g, i, wormhole);
    }
    st.WormholeTo = -1;
  }
  for (int pass = 1;; ++pass) {
    if (pass > kMaxAttempts)
      return failf("new game: the galaxy is not connected after {} passes", kMaxAttempts);
    if (s.NumNebulas > 0) blackHoleFix(g, galaxyAge);
    initializeBlackHoleBlocks(g, 45);
    if (mapIsConnected(g)) return {};
    auto placed = setStarXYs(g, grid->columns, grid->rows, galaxyAge, false, false);
    if (!placed) return fail(placed.error());
    if (!*placed) ++gen.placementsGivenUp;
  }
}

}  // namespace starmantle::game

/*
 * Keeps the settings image in g.settings.Data and ZEL.SET in step. At load, a missing or
 * unreadable file leads to the defaults, and a readable one is copied over the image and rewritten
 * if its version differs. Writes go through one save function that compares with the file first.
 * The language byte is cleared last, in the image only, so what the file holds there survives an
 * upgrade.
 */
#include "game/core/settings.h"

#include <algorithm>
#include <chrono>

#include "base/files.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "host/system.h"

namespace starmantle::game {
namespace {

constexpr const char* kFile = "ZEL.SET";

// Low byte first on any host: 130 at offset 226 gives the bytes 130, 0.
void put16(save::Settings& s, std::size_t at, std::uint16_t v) {
  s.Data[at] = static_cast<std::uint8_t>(v);
  s.Data[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(save::Settings& s, std::size_t at, std::uint32_t v) {
  for (std::size_t k = 0; k < 4; ++k) s.Data[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The caller keeps at + n within Data; nothing is checked here.
void copyClassic(Game& g, std::uint32_t address, std::size_t n, std::size_t at) {
  const auto b = g.exe->bytes(address, n);
  std::copy(b.begin(), b.end(), g.settings.Data.begin() + static_cast<std::ptrdiff_t>(at));
}

Result<Bytes> readSettingsFile(Game& g) {
  auto path = findFile(g, kFile);
  if (!path) return fail(path.error());
  // The 1 MiB limit makes an absurdly large file a read error, which loadSettings answers with the
  // defaults.
  return base::readFile(*path, std::size_t{1} << 20);
}

}  // namespace

void loadSettings(Game& g) {
  if (!dirMatch(g, kFile)) {
    setDefaultGameSettings(g);
  } else if (auto bytes = readSettingsFile(g); !bytes) {
    // The user's options are lost here, so say why.
    Logf(g, "{} cannot be read ({}); the default settings replace it", kFile, bytes.error().text());
    setDefaultGameSettings(g);
  } else if (loadGameSettings(g) && g.settings.Version() != save::Settings::kVersion) {
    updateGameSettingsVersionNumber(g);
  }
  setZelLanguage(g);
}

bool loadGameSettings(Game& g) {
  auto bytes = readSettingsFile(g);
  if (!bytes) return false;
  // A longer file is cut to the image's size, so the copy cannot run past it.
  const std::size_t n = std::min(bytes->size(), save::Settings::kSize);
  std::copy_n(bytes->begin(), n, g.settings.Data.begin());
  setSoundVolumeToSettings(g);  // nothing before the engine exists
  return true;
}

void updateGameSettingsVersionNumber(Game& g) {
  if (!dirMatch(g, kFile)) {
    setDefaultGameSettings(g);
    return;
  }
  // Fresh from the file, so that the version is the only difference written back.
  loadGameSettings(g);
  put16(g.settings, 226, save::Settings::kVersion);
  if (auto r = saveGameSettings(g); !r) Logf(g, "Save_Game_Settings_: {}", r.error().text());
}

void setDefaultGameSettings(Game& g) {
  save::Settings& s = g.settings;
  s.Data.fill(0);
  constexpr std::array<std::uint8_t, 16> kOptions{1, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0};
  std::copy(kOptions.begin(), kOptions.end(), s.Data.begin());
  s.Data[17] = 1;
  // Byte 21, the last save slot, names no slot until one is used.
  constexpr std::pair<int, int> kBytes[] = {
      {18, 50}, {19, 1},  {20, 50}, {21, 255}, {211, 1}, {212, 0}, {213, 5}, {214, 1},
      {215, 1}, {216, 1}, {217, 1}, {180, 0},  {181, 0}, {182, 1}, {183, 0}, {184, 0}};
  for (auto [at, v] : kBytes) {
    s.Data[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
  }
  put16(s, 222, 2);
  put16(s, 224, 1);
  put16(s, 226, save::Settings::kVersion);
  for (auto& d : g.state->Descriptions) d[0] = 0;
  // The network name: the classic "ZEL-%d" pattern with a digit from the
  // host's clock.
  const auto elapsed = g.sys ? g.sys->Elapsed() : std::chrono::nanoseconds(0);
  // The digit changes every 10 ms: 1234 ms gives 123, then 3.
  const auto digit =
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10 % 10;
  std::string name = cSprintf(g.exe->cstring(0x17894D), {static_cast<std::int64_t>(digit)});
  // The terminator is counted in n and so copied with the name.
  name.push_back('\0');
  const std::size_t n = std::min<std::size_t>(name.size(), save::Settings::kSize - 23);
  std::copy_n(name.begin(), n, s.Data.begin() + 23);
  // Order matters: the modem settings start at offset 32, behind the name at 23, and must be in
  // place before the write below.
  setDefaultModemSettings(g);
  writeGameSettings(g);
}

void setDefaultModemSettings(Game& g) {
  save::Settings& s = g.settings;
  put32(s, 32, 0);
  s.Data[36] = 0;
  // Stored as 4B 00 00 45, lowest byte first.
  put32(s, 37, 0x4500004B);
  put32(s, 41, 7);
  put32(s, 45, 0);
  copyClassic(g, 0x17A0BB, 4, 49);
  copyClassic(g, 0x17A0BF, 14, 79);
  copyClassic(g, 0x17A0CD, 11, 109);
  copyClassic(g, 0x17A0D8, 8, 139);
  s.Data[179] = 1;
}

Result<void> saveGameSettings(Game& g) {
  auto path = findFile(g, kFile);
  if (!path) return fail(path.error());
  // Every save (the autosave each turn) rewrites the settings; a file that
  // already holds them, byte for byte, is left as it is.
  const std::size_t size = g.settings.Data.size();
  // Reading up to one byte more than the image keeps a longer file from passing as equal. A failed
  // read, as with no file yet, goes on to the write.
  if (auto old = base::readFile(*path, size + 1); old && std::ranges::equal(*old, g.settings.Data))
    return {};
  return base::writeFileAtomic(*path, g.settings.Data);
}

void writeGameSettings(Game& g) {
  if (auto r = saveGameSettings(g); !r) Logf(g, "Unable to open zel.set: {}", r.error().text());
}

void setZelLanguage(Game& g) { g.settings.Data[210] = 0; }

}  // namespace starmantle::game

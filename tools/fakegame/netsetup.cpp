// The network set-up screens: their pictures (MULTIGM.LBX), the classic
// values they read and their texts, all invented.
#include <string>

#include "fakegame/classic.h"
#include "fakegame/fakegame.h"
#include "fakegame/typeface.h"
#include "testkit/lbx_writer.h"
#include "testkit/picture_writer.h"

namespace starmantle::fakegame {
namespace {

// A w x h plate of ground colour c (per frame: c, c + 2, c + 4) with an
// edge and a label in ink. A hollow plate has only its edge and label, so
// that the large ones cost little to write: every fuzzer's first unit
// writes a whole fake game.
Bytes plate(const Typeface& face, int w, int h, int c, const std::string& label, int frames,
            bool hollow = false, std::uint8_t ink = kMint) {
  std::vector<Bytes> grids;
  for (int f = 0; f < frames; ++f) {
    Bytes px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
        if (edge || !hollow)
          px[static_cast<std::size_t>(y * w + x)] =
              static_cast<std::uint8_t>(edge ? c + 6 + (hollow ? 2 * f : 0) : c + 8 * f);
      }
    }
    if (!label.empty()) face.label(px, w, h, label, 10, true, ink, 0, w / 2, h / 2);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

// The list button: its normal frame on ground 0xC0 with an old label in
// 0x20, its pressed frame on 0xD6 with the label in 0xF8, as the relabelling
// tells them apart.
Bytes listButton(const Typeface& face) {
  constexpr int w = 90, h = 22;
  std::vector<Bytes> grids;
  for (int f = 0; f < 2; ++f) {
    Bytes px(static_cast<std::size_t>(w * h), f == 0 ? 0xC0 : 0xD6);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)
          px[static_cast<std::size_t>(y * w + x)] = 0xE9;
      }
    }
    face.label(px, w, h, "OLD", 10, true, f == 0 ? 0x20 : 0xF8, 0, w / 2, h / 2);
    grids.push_back(std::move(px));
  }
  return testkit::spritePicture(w, h, grids);
}

}  // namespace

Bytes multiGmPictures(const Typeface& face) {
  std::vector<Bytes> e(261, testkit::spritePicture(1, 1, {Bytes{0}}));
  // The backdrop: a ruled band at the top with the heading; the rest is
  // left transparent over the black that the screens fill first.
  Bytes back(640 * 480);
  for (int y = 0; y < 80; y += 4)
    for (int x = 0; x < 640; ++x)
      back[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>(120 + (y / 16) % 4);
  face.label(back, 640, 480, "Network", 14, true, kMint, kViolet, 320, 40);
  e[0] = testkit::spritePicture(640, 480, {back});
  e[1] = plate(face, 400, 330, 100, "", 1, true);
  const char* kinds[] = {"Network", "Link 1", "Link 2", "Hot seat"};
  for (int i = 0; i < 4; ++i)
    e[2 + static_cast<std::size_t>(i)] = plate(face, 100, 26, 40, kinds[i], 3);
  const char* buttons[] = {"Cancel", "Start", "Load", "Join", "Setup"};
  for (int i = 0; i < 5; ++i)
    e[6 + static_cast<std::size_t>(i)] = plate(face, 100, 26, 56, buttons[i], 3);
  const std::pair<int, const char*> anims[] = {{15, "Waiting for joiners"},
                                               {23, "Waiting for host"},
                                               {24, "Waiting for races"},
                                               {25, "Initialising"},
                                               {26, "Sending"},
                                               {30, "Waiting for game"},
                                               {31, "Receiving"}};
  for (const auto& [n, label] : anims)
    e[static_cast<std::size_t>(n)] = plate(face, 260, 140, 64, label, 3, true);
  e[16] = plate(face, 80, 24, 88, "Start", 2);
  // The hot-seat set-up: its box with the slot numbers down the left, and
  // its Add, Start and Cancel buttons.
  e[11] = plate(face, 360, 240, 100, "Hot seat", 1, true);
  e[12] = plate(face, 100, 26, 56, "Add", 3);
  e[13] = plate(face, 100, 26, 56, "Start", 3);
  e[14] = plate(face, 100, 26, 56, "Cancel", 3);
  // The saved-game lists of a network, linked and hot-seat game, and the
  // icons of a slot's kind: none, hot seat, network.
  e[18] = plate(face, 460, 380, 72, "", 1, true);
  e[254] = plate(face, 460, 380, 72, "", 1, true);
  e[255] = plate(face, 460, 380, 72, "", 1, true);
  e[258] = plate(face, 16, 16, 40, "", 1);
  e[259] = plate(face, 16, 16, 56, "", 1);
  e[260] = plate(face, 16, 16, 88, "", 1);
  // The choice among a saved game's empires: an animated top, one middle
  // piece per row, bottom.
  e[27] = plate(face, 440, 64, 100, "Which empire", 3, true);
  e[28] = plate(face, 440, 36, 100, "", 1, true);
  e[29] = plate(face, 440, 20, 100, "", 1, true);
  // The hot-seat player list: its top, one middle piece per row, bottom.
  e[19] = plate(face, 440, 64, 100, "Who plays next", 1, true);
  e[20] = plate(face, 440, 36, 100, "", 1, true);
  e[21] = plate(face, 440, 20, 100, "", 1, true);
  // The next-turn screen: the chat panel, the animated title, the middle
  // with the player slots and the done mark of a slot.
  e[40] = plate(face, 620, 215, 72, "", 1, true);
  e[42] = plate(face, 620, 40, 80, "Next turn", 3, true);
  e[43] = plate(face, 620, 160, 72, "", 1, true);
  e[45] = plate(face, 48, 29, 88, "", 1);
  // The banners by race and colour, in one column (from 46) and two (from
  // 150), each in its colour's ramp.
  for (int race = 0; race < 13; ++race) {
    for (int colour = 0; colour < 8; ++colour) {
      const auto at = static_cast<std::size_t>(race * 8 + colour);
      e[46 + at] = plate(face, 48, 29, 112 + 6 * colour, "", 1, true);
      e[150 + at] = plate(face, 48, 29, 112 + 6 * colour, "", 1, true);
    }
  }
  e[41] = plate(face, 460, 380, 72, "", 1, true);
  e[256] = plate(face, 180, 40, 80, "", 1);
  e[257] = listButton(face);
  return testkit::lbxArchive(e);
}

void netSetupTexts(std::vector<std::string>& h) {
  h[219] = "%s of the %s asks you for an audience.";
  h[249] = "%d player connected";
  h[250] = "%d players connected";
  h[251] = "%d of %d races chosen";
  h[252] = "%s of the %s: %s";
  h[162] = "Start the game with one human player?";
  h[163] = "Start with %d human %s and %d computer %s?";
  h[164] = "player";
  h[165] = "players";
  h[244] = "No saved game holds a multiplayer game.";
  h[253] = "Slot %d holds no multiplayer game.";
  h[254] = "Name of the game";
  h[255] = "A game named %s is listed already.";
}

void diplomacyRequestPictures(std::vector<Bytes>& e, const Typeface& face) {
  // The reply popup: its background (440 x 160, so that it stands at 54,
  // 141 over the map) and the Accept, Ignore and Wait buttons.
  e[15] = plate(face, 440, 160, 48, "", 1);
  e[16] = plate(face, 80, 22, 88, "Accept", 2);
  e[17] = plate(face, 80, 22, 88, "Ignore", 2);
  e[18] = plate(face, 80, 22, 88, "Wait", 2);
}

// clang-format off
std::vector<ClassicValue> netSetupValues() {
  Bytes helpList;
  for (int i = 0; i < 10; ++i) {
    const Bytes r = le16s({700 + i, 160 + 10 * i, 80, 170 + 10 * i, 90});
    helpList.insert(helpList.end(), r.begin(), r.end());
  }
  Bytes hotseatHelp;
  for (int i = 0; i < 4; ++i) {
    const Bytes r = le16s({720 + i, 125, 99 + 37 * i, 225, 125 + 37 * i});
    hotseatHelp.insert(hotseatHelp.end(), r.begin(), r.end());
  }
  // The reply popup's help: its text, then the three buttons, from the
  // background's corner.
  Bytes replyHelp = le16s({730, 0, 0, 440, 60});
  for (int i = 0; i < 3; ++i) {
    const int x = 64 + (i == 0 ? 0 : i == 1 ? 124 : 251);
    const Bytes r = le16s({731 + i, x, 90, x + 80, 112});
    replyHelp.insert(replyHelp.end(), r.begin(), r.end());
  }
  Bytes greens;
  for (int i = 0; i < 16; ++i) {
    const Bytes r{1, 0, static_cast<std::uint8_t>(20 + 2 * i), 8};
    greens.insert(greens.end(), r.begin(), r.end());
  }
  return {
      {0x17A062, text("S"),      "the multiplayer screen's Start key"},
      {0x17A06D, text("\x1b"),   "the multiplayer screen's Escape"},
      {0x17A06F, text("N"),      "the network kind's key"},
      {0x17A075, text("H"),      "the hot-seat kind's key"},
      {0x17A077, text("T"),      "the lobby entry's key"},
      {0x17A079, text("L"),      "the Load key"},
      {0x17A07B, text("J"),      "the Join key"},
      {0x17A0E7, Bytes{'F', 'a', 'k', 'e', 'N', 'e', 'x', 0}, "the default network game name"},
      {0x17A0E0, Bytes{'L', 'o', 'a', 'd', 'e', 'x', 0}, "the default name of a loaded game"},
      {0x178FD9, text("\x1b"),   "the hot-seat set-up's Escape"},
      {0x181FBA, hotseatHelp,    "help list of the hot-seat set-up"},
      {0x181F92, replyHelp,      "help list of the reply to a diplomacy request"},
      {0x17A354, text(" "),      "the key that stops waiting for an audience"},
      {0x181EA2, helpList,       "help list of the multiplayer screen"},
      {0x183580, greens,         "the game list's green ramp"},
      {0xEFA52,  Bytes{0, 1, 2, 3, 4, 5, 5, 5}, "the hot-seat rows' colour offsets"},
  };
}
// clang-format on

}  // namespace starmantle::fakegame

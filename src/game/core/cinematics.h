#pragma once

// The player of the classic game's Smacker videos: full screen with fades
// from and to black, or over what the screen shows (the popup form). It
// paces the frames by the video's period, copies each picture into the
// middle of the page, takes the video's colours into palette entries 10 to
// 245, plays its first sound track and ends early on a key or a mouse
// button. It drives the screen itself until the video ends.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "smk/smk.h"

namespace starmantle::engine {
class Engine;
}

namespace starmantle::game {

struct Game;

// playCinematic's flag: the picture sits a quarter of the free height from
// the top instead of in the middle.
inline constexpr int kCinematicHigh = 0x100000;

// One playing video.
struct smackPlayer {
  Bytes file;  // the video's bytes, which vid views
  smk::Video vid;
  std::uint32_t frameNum = 0;  // the frame to show next
  std::int64_t due = 0;        // host time (ns) at which it may be shown
  std::int64_t x = 0, y = 0;
  int sound = 0;  // mixer voice of the sound track, 0 none
  std::int64_t played = 0;
  bool withSnd = false;
};

// Opens a video's bytes for playing; a file that is not a video, or one
// larger than the page, is refused.
Result<std::unique_ptr<smackPlayer>> openSmackPlayer(Bytes file);

// The screen position of a w x h picture for playCinematic's flags.
struct CinematicPlace {
  std::int64_t x = 0, y = 0;
};
CinematicPlace cinematicPlace(std::uint32_t w, std::uint32_t h, int flags);

// Shows the player's next frame at (x, y) on the current page once it is
// due; frames are decoded up to it and never dropped.
Result<void> drawSmackerAnimation(engine::Engine& e, smackPlayer& p, std::int64_t x,
                                  std::int64_t y);

// Fades the shown colours in (direction 3) or out (any other), judged by the
// engine's fade level, which it leaves as it was.
inline constexpr int kFadeIn = 3;
inline constexpr int kFadeOut = 0;
Result<void> smackFade(engine::Engine& e, int direction);

// What a video left for inspection: sample bytes handed to the mixer and
// frames decoded.
struct VideoPlayed {
  std::int64_t played = 0;
  std::uint32_t frames = 0;
};

// The engine's share of playCinematic: plays an opened video through to its
// end or a key or button. withSound plays track 0 when the video has one.
// The music is the caller's: stopping it before and choosing a piece after.
Result<VideoPlayed> playVideo(engine::Engine& e, smackPlayer& p, int flags, bool faded,
                              bool withSound);

// Plays the video file name of the game directory (any letter case): faded,
// full screen from and to black; else over what the screen shows. The sound
// track plays when the music is on (settings byte 19 = 1); afterwards a
// background piece starts anew.
Result<void> playCinematic(Game& g, std::string_view name, int flags, bool faded);

// The popup form: the video in the middle of a frame over the main screen,
// with the sound volume raised to the music's for its length.
Result<void> playPopupFlic(Game& g, std::string_view name);
Result<void> doCinematicPopupSetup(Game& g);
Result<void> cinematicAutofunction(Game& g);

// The event videos, named by the classic data or the E strings.
Result<void> playPlanetaryDestructionFlic(Game& g);
Result<void> playAmoebaFlic(Game& g);
Result<void> playDimensionalPortalFlic(Game& g);
Result<void> playVeydransAttackFlic(Game& g);
Result<void> playTakeKyrseFlic(Game& g);

// Plays the videos named by E strings one after another, faded; flags
// apply to the first.
Result<void> playFadedFlics(Game& g, int flags, const std::vector<int>& numbers);

// Letters a..z raised to A..Z: the classic names are matched upper-cased.
std::string upperName(std::string_view name);

}  // namespace starmantle::game

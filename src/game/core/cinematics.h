#pragma once

// The player of the classic game's Smacker videos: full screen with fades
// from and to black, or over what the screen shows (the popup form). It
// paces the frames by the video's period, copies each picture into the
// middle of the page, takes the video's colours into palette entries 10 to
// 245, plays its first sound track and ends early on a key or a mouse
// button. It drives the screen itself until the video ends.

#include <cstdint>
#include <memory>

#include "base/bytes.h"
#include "base/error.h"
#include "smk/smk.h"

namespace starmantle::engine {
class Engine;
}

namespace starmantle::game {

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

}  // namespace starmantle::game

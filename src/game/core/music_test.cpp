#include "game/core/music.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "game/core/fixture_test.h"

namespace starmantle::game {
namespace {

using Music = GameTest;

TEST_F(Music, ThemeThenBackground) {
  start();
  engine::soundState& s = g->e->snd;
  playStreamingMusic(*g, 117, -2, true);  // fades out what plays
  EXPECT_EQ(g->mus.state, 2);
  playStreamingMusic(*g, 117, -2, true);  // nothing played: the theme starts
  EXPECT_EQ(g->mus.state, 3);
  EXPECT_EQ(g->mus.current, 117);
  EXPECT_EQ(s.streamFile, "THEMES.LBX");
  EXPECT_TRUE(s.IsStreamPlaying());
  playStreamingMusic(*g, 117, -2, true);  // the theme still plays
  EXPECT_EQ(g->mus.state, 3);

  s.StopStream();  // the theme ends
  playStreamingMusic(*g, 117, -2, true);
  EXPECT_EQ(g->mus.state, 4);
  EXPECT_GE(g->mus.current, 1);
  EXPECT_LE(g->mus.current, 3);
  EXPECT_EQ(s.streamFile, "MUSIC.LBX");
  EXPECT_TRUE(s.IsStreamPlaying());

  // The same request again changes nothing; a background request keeps the
  // background piece, and after it the theme is asked for anew.
  playStreamingMusic(*g, 117, -2, true);
  EXPECT_EQ(g->mus.state, 4);
  const auto piece = g->mus.current;
  playBackgroundMusic(*g);
  EXPECT_EQ(g->mus.current, piece);
  EXPECT_EQ(g->mus.want, -1);
  playStreamingMusic(*g, 117, -2, true);
  EXPECT_EQ(g->mus.state, 2);
}

TEST_F(Music, CombatAndStop) {
  start();
  playCombatMusic(*g);
  EXPECT_GE(g->mus.current, 4);
  EXPECT_LE(g->mus.current, 6);
  EXPECT_TRUE(g->e->snd.IsStreamPlaying());
  stopBackgroundMusic(*g);
  EXPECT_EQ(g->mus.current, -1);
  EXPECT_FALSE(g->e->snd.IsStreamPlaying());
}

TEST_F(Music, Settings) {
  start();
  auto& d = g->settings.Data;
  // Music byte 2 counts as off for requests but leaves the stream on.
  d[19] = 2;
  setSoundVolumeToSettings(*g);
  EXPECT_TRUE(g->e->snd.streamOn);
  playStreamingMusic(*g, 117, -1, true);
  playCombatMusic(*g);
  EXPECT_EQ(g->mus.state, -1);
  EXPECT_EQ(g->mus.current, -1);
  g->mus.current = 2;
  stopBackgroundMusic(*g);  // whatever the settings say
  EXPECT_EQ(g->mus.current, -1);

  d[19] = 0;
  setSoundVolumeToSettings(*g);
  EXPECT_FALSE(g->e->snd.streamOn);

  // A music volume of 150 is 100 percent; an effects volume above 100
  // leaves the effects' volume as it was.
  d[19] = 1;
  d[20] = 150;
  d[18] = 40;
  setSoundVolumeToSettings(*g);
  EXPECT_EQ(g->e->snd.streamMax, 100);
  const int effects = g->e->snd.maxVolume;
  d[18] = 120;
  setSoundVolumeToSettings(*g);
  EXPECT_EQ(g->e->snd.maxVolume, effects);
}

}  // namespace
}  // namespace starmantle::game

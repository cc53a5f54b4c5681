#pragma once

// The game's music on the engine's music stream: the sound and music
// settings, background and combat pieces, and the request machine through
// which a screen asks for a theme.
//
// A piece number up to 100 is an entry of the main music archive; from 101
// on, entry (number - 100) of the theme archive. Both names are classic
// texts.

#include <cstdint>

namespace starmantle::game {

struct Game;

// Applies the settings' sound and music bytes (17..20) to the engine.
void setSoundVolumeToSettings(Game& g);
// Points the engine at the archive of a piece number; the entry number.
int setStreamFor(Game& g, int piece);
// Asks for a piece and moves the request machine one step. Screens call it
// once per frame with the same arguments. next: -1 nothing (the piece may
// loop), -2 a background piece, else a piece number.
void playStreamingMusic(Game& g, int want, int next, bool loop);
// Makes sure a background piece (1..3, from the host's clock) plays.
void playBackgroundMusic(Game& g);
// Starts a combat piece (4..6), always anew.
void playCombatMusic(Game& g);
// Stops the music and forgets what played.
void stopBackgroundMusic(Game& g);
// Fades the music out at once, running the engine update every n-th round
// of its loop (every round for -1).
void fadeStreamWait(Game& g, int n);

}  // namespace starmantle::game

#pragma once

// A missile salvo's strike on the screen: the damage number rising at the
// struck record and, when its shields took part of the hits, one flash of
// them. Only a shown battle (a combat screen, onScreen 1, not super-fast)
// draws it; otherwise nothing is drawn and nothing changes.

namespace starmantle::game {

struct Game;

// The strike of a salvo on record rec at battle pixel (x, y): damage done,
// damage the shields absorbed, and the direction 0..15 the salvo came from
// relative to the record's facing. A salvo aimed at a salvo shows nothing.
void missileHitView(Game& g, int rec, bool isMissile, int damage, int absorbed, int direction,
                    int x, int y);
// One flash of the record's shield centred on battle pixel (x, y), played
// frame by frame until the flash and the queued damage numbers are done.
void drawShieldHitOnceThrough(Game& g, int rec, int direction, int x, int y);
// The shield size of a record's flash: by hull size 0..5 for a ship (a
// size above 5 counts as 0), the defended planet's for record 0.
int strikeShieldSize(Game& g, int rec);

}  // namespace starmantle::game

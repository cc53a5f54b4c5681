#pragma once

// The readable invented E strings (etexts.cpp).

#include <string>
#include <vector>

namespace starmantle::fakegame {

// Readable texts for the E strings the screens show, the race and planet
// names among them; the other parts' E strings go over them.
void readableEStrings(std::vector<std::string>& eStrings);
// Readable HESTRNGS texts that no other part gives; the parts' texts go
// over them.
void readableHStrings(std::vector<std::string>& hStrings);
// The text readableEStrings gives E string n, "E<n>" when it gives none.
std::string readableEString(int n);
// The invented names of races 0..12 and then of sides 8 to 14, E strings
// 740 on, which the classic table of race names points to; empty for
// others.
inline constexpr int kFirstRaceName = 740, kRaceNameCount = 20;
std::string raceName(int race);

}  // namespace starmantle::fakegame

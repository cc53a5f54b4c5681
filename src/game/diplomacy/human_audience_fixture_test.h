#pragma once

// The human's own audience on a fresh fakegame directory: the human
// (empire 0) and three computer empires that have all met, neutral, with no
// treaty; list rows answer the keys 1, 2, ... and the animations are off.
// Stars 0, 1 and 2 lie close together: the human's capital at star 0 and a
// colony at star 1, empire 1's capital at star 2.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/core/popup_fixture_test.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"
#include "game/diplomacy/texts.h"

namespace starmantle::game {

inline constexpr int kHuman = 0, kAmb = 1;

inline void humanAudienceGalaxy(Game& g) {
  State& s = *g.state;
  s.NumPlayers = 4;
  s.PlayerNum = kHuman;
  s.Stardate = 35100;
  s.MaxMapScale = 30;
  s.NumStars = 3;
  s.NumColonies = 3;
  s.PlanetCount = 15;
  for (int p = 0; p < 4; ++p) {
    save::Player& pl = s.Players[static_cast<std::size_t>(p)];
    pl.Objective = p == kHuman ? 100 : 2;
    pl.Race = static_cast<std::uint8_t>(p + 1);
    pl.Personality = 2;
    pl.SurrenderTo = -1;
    pl.SneakStar.fill(-1);
    pl.Diplo7B7.fill(-1);
    pl.Diplo7E4.fill(255);
    pl.Diplo7F6.fill(255);
    pl.DelayedOrder.fill(-1);
    pl.AIWarTarget = -1;
    pl.FuelRange = 100;
    pl.BC = 100;
    pl.HomePlanet = -1;
    for (int q = 0; q < 4; ++q) pl.Contact[static_cast<std::size_t>(q)] = p != q ? 1 : 0;
    const std::string name = "Emperor" + std::to_string(p);
    std::memcpy(pl.EmperorName.data(), name.data(), name.size());
  }
  s.Players[kHuman].HomePlanet = 0;
  s.Players[kAmb].HomePlanet = 10;
  for (int st = 0; st < 3; ++st) {
    save::Star& star = s.Stars[static_cast<std::size_t>(st)];
    star.X = static_cast<std::int16_t>(100 + 30 * st);
    star.Y = 200;
    star.WormholeTo = -1;
    star.Planets.fill(-1);
    star.SurrenderTo.fill(-1);
    star.Planets[0] = static_cast<std::int16_t>(5 * st);
    const int owner = st < 2 ? kHuman : kAmb;
    star.Owner = static_cast<std::int8_t>(owner);
    star.ColonyOwners = static_cast<std::uint8_t>(1 << owner);
    star.SpectralClass = 1;
    const std::string name = "Star" + std::to_string(st);
    std::memcpy(star.Name.data(), name.data(), name.size());
    save::Planet& pl = s.Planets[static_cast<std::size_t>(5 * st)];
    pl.Star = static_cast<std::uint8_t>(st);
    pl.Colony = static_cast<std::int16_t>(st);
    save::Colony& c = s.Colonies[static_cast<std::size_t>(st)];
    c.Owner = static_cast<std::int8_t>(owner);
    c.Planet = static_cast<std::int16_t>(5 * st);
    c.PopCount = static_cast<std::uint8_t>(3 + st);
    c.Buildings[9] = st != 1 ? 1 : 0;
  }
  g.listKey = true;
  g.settings.Data[6] = 0;
}

// Sets a pair's treaty status both ways.
inline void pairStatus(State& s, int x, int y, int status) {
  s.Players[static_cast<std::size_t>(x)].TreatyStatus[static_cast<std::size_t>(y)] =
      static_cast<std::uint8_t>(status);
  s.Players[static_cast<std::size_t>(y)].TreatyStatus[static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(status);
}

class HumanAudience : public testing::PopupTest {
 protected:
  // Runs body in the galaxy after setup, with the ambassador of empire 1
  // set; the steps may note what is on screen.
  Result<void> play(const std::vector<testing::Step>& script,
                    const std::function<void(Game&)>& setup,
                    const std::function<Result<void>(Game&)>& body,
                    const std::function<void(Game&)>& check = nullptr) {
    seen.clear();
    lists.clear();
    codes.clear();
    return run(
        script,
        [&](Game& g) {
          game = &g;
          humanAudienceGalaxy(g);
          if (setup) setup(g);
          dipScreen(g).ambassador = kAmb;
          dipScreen(g).option = 1;
        },
        [&](Game& g) -> Result<void> {
          // The menu texts, as the audience's start loads them.
          if (auto t = loadDiplomacyTextMessages(g); !t) return t;
          return body(g);
        },
        [&](Game& g) {
          if (check) check(g);
          // What the run left, kept past the Game.
          endState = std::make_unique<State>(*g.state);
          endResponse = g.dip->response;
          endMessage = g.dip->message;
          endShowing = g.dip->showing;
        });
  }
  // The whole audience the human asks of empire 1.
  Result<void> audience(const std::vector<testing::Step>& script,
                        const std::function<void(Game&)>& setup,
                        const std::function<void(Game&)>& check = nullptr) {
    return play(
        script, setup, [](Game& g) { return diplomacyScreen(g, kAmb); }, check);
  }
  testing::Step note() {
    return [this](host::System&) {
      seen.push_back(game->dip->message);
      lists.push_back(game->dip->listLines);
      codes.push_back(game->dip->response);
    };
  }
  // The human's track t toward the ambassador when the run ended.
  std::int16_t track(int t) const {
    return endState->Players[kHuman].Modifiers[static_cast<std::size_t>(t)][kAmb];
  }
  Game* game = nullptr;
  std::vector<std::string> seen;
  std::vector<std::vector<std::string>> lists;
  std::vector<int> codes;
  std::unique_ptr<State> endState;
  int endResponse = 0;
  std::string endMessage;
  bool endShowing = false;
};

}  // namespace starmantle::game

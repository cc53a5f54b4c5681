#include "game/netgame/desync_hash.h"

#include <openssl/evp.h>

#include <memory>

#include "game/core/game.h"
#include "game/core/state.h"

namespace starmantle::game {

Bytes netHashImage(const State& state, std::uint8_t gameType, const save::Settings& settings) {
  // A copy to zero: a state is a quarter megabyte, once per turn.
  auto s = std::make_unique<State>(state);
  s->PlayerNum = 0;
  for (auto& d : s->Descriptions) d.fill(0);
  s->SomethingHappened.fill(0);
  s->MoveableBoxes.fill({});
  s->MoveableBoxOrder.fill(0);
  s->FleetIconButtons = 0;
  s->CurMapScale = 0;
  s->CurMapX = 0;
  s->CurMapY = 0;
  // Nor what a state transfer leaves as each machine had it, so that a
  // host and the joiners it sent the game to compare equal.
  s->GameType = 0;
  s->MaxMapScale = 0;
  s->MaxZoomCount = 0;
  s->StarBgIndex = 0;
  s->MapMaxX = 0;
  s->MapMaxY = 0;
  s->DonePlayerReports = 0;
  s->DoneColonizeCheck.fill(0);
  s->DisplayedMsgs = 0;
  s->DisplayedGNN = 0;
  s->VeydranResources = 0;
  s->VeydranInvasionChance = 0;
  s->DisallowSavesCode = 0;
  s->CouncilWinner = 0;
  // Each machine sees the stars' owners as its own player does.
  for (auto& star : s->Stars) star.Owner = 0;
  for (int i = std::max<int>(s->NumNebulas, 0); i < kMaxNebulas; ++i) s->Nebulas[i] = {};
  for (int i = std::max<int>(s->PlanetCount, 0); i < kMaxPlanets; ++i) s->Planets[i] = {};
  for (int i = std::max<int>(s->NumStars + 1, 0); i < kMaxStars; ++i) s->Stars[i] = {};
  for (int i = std::max<int>(s->NumPlayers, 0); i < kMaxPlayers; ++i) {
    s->Players[i] = {};
    s->FirstMsg[i] = s->MaxMsgs[i] = s->NMsgs[i] = 0;
  }
  for (auto& p : s->Players) {
    if (!p.Eliminated) continue;
    p.Objective = 0;
    p.NetID = 0;
  }
  save::Settings set{};
  set.Data[2] = settings.Data[2];
  for (int i = 211; i <= 217; ++i) set.Data[i] = settings.Data[i];
  return encodeSave(*s, 9, gameType, set);
}

stateHash netStateHash(const State& s, std::uint8_t gameType, const save::Settings& settings) {
  const Bytes image = netHashImage(s, gameType, settings);
  stateHash h{};
  unsigned int n = 0;
  EVP_Digest(image.data(), image.size(), h.data(), &n, EVP_sha256(), nullptr);
  return h;
}

stateHash netStateHash(Game& g) {
  return netStateHash(*g.state, static_cast<std::uint8_t>(g.gameType), g.settings);
}

}  // namespace starmantle::game

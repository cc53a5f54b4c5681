// The main screen's working record: its defaults for a new or loaded game,
// its pictures (the nebulas' again for each game) and the marking of its
// field handles as absent.
#include <algorithm>
#include <array>
#include <string>

#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/state.h"
#include "game/fleet/fleet_icons.h"
#include "game/galaxy/fleet_box.h"
#include "game/galaxy/galaxymap.h"
#include "game/galaxy/main_screen_state.h"
#include "game/galaxy/services.h"
#include "game/netgame/hotseat.h"

namespace starmantle::game {
namespace {

constexpr const char* kButtons = "BUFFER0.LBX";
constexpr const char* kStarBackgrounds = "STARBG.LBX";

}  // namespace

// Order counts here: boxOffFlag is filled before the loop that copies it into the boxes, and
// MaxMapScale is repaired before CurMapScale takes its value.
void dorvinDefaults(Game& g) {
  mainScreenState& ms = *g.ms;
  State& s = *g.state;
  ms.remapGrayPercentages = {0, 4, 9, 15, 22, 30, 39, 48, 56, 64};
  ms.farX = ms.farY = ms.midX = ms.midY = ms.nearX = ms.nearY = 0;
  // A box counts as open while its Content is greater than this flag. Box 0 holds a star index,
  // and star 0 is a valid one, so its closed value has to be -1; the other four are closed at 0.
  ms.boxOffFlag = {-1, 0, 0, 0, 0};
  ms.selectedStarColorOffset = 0;
  ms.selectedStarColorMod = 1;

  hotSeatState& hs = *g.hs;
  if (g.gameType == 1) {
    hs.systemBox = {};
    hs.fleetBox = {};
    hs.mapScale = {};
  }
  // Runs for every game type and after the wipe above, so -1 is what remains in each system box
  // record.
  for (auto& box : hs.systemBox) box.content = -1;

  for (std::size_t b = 0; b < 5; ++b) {
    ms.savedBoxes[b] = -1000;
    ms.savedBoxWasOpen[b] = false;
    s.MoveableBoxes[b].Content = ms.boxOffFlag[b];
  }

  ms.galaxyMapScannedStar = -1;
  ms.galaxyMap.width = 160;
  ms.galaxyMap.height = 117;
  ms.galaxyMap.gridField = kNoMainField;
  ms.previousReport = 0;
  ms.alreadyFaded = false;
  ms.animatedStar = -1;
  s.StarBgIndex = 2;
  ms.firstNodePtrInStack = -1;
  ms.stencilBoxID = ms.etaStarID = ms.fleetShipScanned = ms.systemIconScanned = -1;
  ms.mainscrPalette = 255;
  ms.stardateAtBegOfTurn = 0;
  ms.nextTurnHit = false;
  ms.officerScrnType = 1;
  ms.fadeInFlag = false;
  ms.mainScreenShipIconScanned = -1;
  // A damaged save's scale below 1 would divide every view and raid by
  // zero; the nearest view is taken instead.
  if (s.MaxMapScale < 1) {
    logOnce(
        g, "Dorvin_Defaults_: map scale " + std::to_string(s.MaxMapScale) + " below 1 taken as 10");
    s.MaxMapScale = 10;
  }
  s.CurMapScale = s.MaxMapScale;
  ms.redPulseValue = 0;
  ms.redPulseIncr = 1;

  // Gives the ten entries the values 0, 2, 4 and so on up to 18.
  for (std::size_t i = 0; i < 10; ++i) ms.blackHoleAnim[i] = static_cast<std::uint8_t>(2 * i);
  for (Star& st : s.Stars) {
    st.TwinkleFrame = -1;
    st.TwinkleEnd = -1;
  }
  ms.nTwinklingStars = 0;
  ms.multiColoredLineStart = 0;
  g.flt->supportStatus = g.flt->combatStatus = 1;
}

// The position in the array is the archive entry, counted from 1: gameButton is entry 1,
// darkenedTurnButton entry 12. Reordering the list would swap pictures. A failure returns at once
// and keeps the pictures already stored.
Result<void> loadMainScreenPictures(Game& g) {
  mainScreenState& ms = *g.ms;
  picturePtr* const buttons[] = {&ms.gameButton,    &ms.nextButton,        &ms.coloniesButton,
                                 &ms.planetsButton, &ms.fleetsButton,      &ms.zoomInButton,
                                 &ms.zoomOutButton, &ms.leadersButton,     &ms.racesButton,
                                 &ms.infoButton,    &ms.fleetBoxSelection, &ms.darkenedTurnButton};
  int entry = 1;
  for (picturePtr* p : buttons) {
    auto pic = picture(g, kButtons, entry++);
    if (!pic) return fail(pic.error());
    *p = std::move(*pic);
  }
  for (std::size_t c = 0; c < ms.playerLights.size(); ++c) {
    auto pic = picture(g, kButtons, 265 + static_cast<int>(c));
    if (!pic) return fail(pic.error());
    ms.playerLights[c] = std::move(*pic);
  }
  g.mapMarginX = 33;
  g.mapMarginY = 33;
  return loadGalaxyMapPictures(g);
}

// Reads the nebulas from s, not from g.state, so the caller chooses which game's record the
// pictures are loaded for.
Result<void> loadNebulaPictures(Game& g, const State& s) {
  // Loaded aside first: a failure leaves the running game's pictures as
  // they were.
  std::array<picturePtr, 16> pictures;
  const int nebulas = std::min<int>(s.NumNebulas, kMaxNebulas);
  for (int n = 0; n < nebulas; ++n) {
    // Each nebula picture has four consecutive entries, one per zoom level: Picture 2 gives
    // entries 14 to 17. They land in slots 4 * n + z, so nebula 1 at zoom 2 is slot 6, the index
    // drawNebulae computes.
    const int first = 6 + 4 * s.Nebulas[static_cast<std::size_t>(n)].Picture;
    for (int z = 0; z < 4; ++z) {
      auto pic = picture(g, kStarBackgrounds, first + z);
      if (!pic) return fail(pic.error());
      pictures[static_cast<std::size_t>(4 * n + z)] = std::move(*pic);
    }
  }
  // Replaces the whole array, so slots past the last nebula become empty and nothing of an earlier
  // game stays.
  g.ms->nebulaPict = std::move(pictures);
  return {};
}

// Only overwrites the stored handles; it removes no field from the engine.
void setMainScreenFieldsToNull(Game& g) {
  mainScreenFields& f = g.ms->fields;
  for (std::int64_t* h :
       {&f.zoomIn, &f.zoomOut, &f.game, &f.races, &f.fleets, &f.colonies, &f.info, &f.next, &f.grid,
        &f.debug, &f.cheats[0], &f.cheats[1], &f.cheats[2], &f.cheats[3]})
    *h = kNoMainField;
  std::ranges::fill(g.ms->starButton, kNoMainField);
  g.fb->allButton = kNoMainField;
  g.fb->buttons.fill(kNoMainField);
}

}  // namespace starmantle::game

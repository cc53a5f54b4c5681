// The audience screen and the audience a computer empire asks of the
// human: the fade-in over the race's chamber, the ambassador's statement,
// the human's answer to a proposal and what follows it.
#include "game/diplomacy/audience.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/fileanim.h"
#include "engine/glass.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/string_list.h"
#include "engine/text.h"
#include "game/ai/services.h"
#include "game/core/cformat.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/log.h"
#include "game/core/music.h"
#include "game/core/state.h"
#include "game/core/user_box.h"
#include "game/diplomacy/audience_record.h"
#include "game/diplomacy/demands.h"
#include "game/diplomacy/relations.h"
#include "game/diplomacy/services.h"
#include "game/diplomacy/texts.h"
#include "game/galaxy/main_screen_state.h"
#include "game/turn/tech.h"
#include "gfx/picture.h"
#include "save/file.h"

namespace starmantle::game {

namespace {

// Runs an audience in which a computer empire speaks to the local human: it fades in the chamber,
// shows the statement, takes the answer and applies the consequences. npcDiplomacyScreen directs
// this and hands over to npcDiplomacyScreenEnd, which restores the interface it took over. The
// shared state is dipScreen(g). Its response holds the statement code, and drawDiplomacySynchMode
// fetches new text when response differs from oldResponse, so a new line is shown by changing
// response. Pictures, texts and music have to be prepared by diplomacyFadeIn before a statement is
// drawn.
constexpr const char* kDiplomat = "DIPLOMAT.LBX";
constexpr const char* kDipStars = "DIPSTARS.LBX";
// This and the next constant are addresses in the executable image, where the colour bytes and the
// format string are read through g.exe; they are not colour values themselves.
constexpr std::uint32_t kNormalColours = 0x180DCC;
constexpr std::uint32_t kChatFormat = 0x178A65;  // the emperor's name and the line
constexpr std::array<std::uint8_t, 8> kHeadingColour{243, 240, 253, 227, 245, 235, 244, 241};
constexpr int kFadeFrames = 38;
constexpr std::size_t kCursorBytes = 24 * 24;

// With this setting off the fade-in has no frames, and the ambassador is drawn once as a still
// picture instead of on each frame.
bool animations(Game& g) { return g.settings.Data[6] != 0; }
int raceOf(Game& g, int empire) { return g.state->Players[empire & 7].Race; }

font::Colors coloursAt(Game& g, std::uint32_t address) {
  font::Colors c{};
  auto b = g.exe->bytes(address, c.size());
  std::copy_n(b.begin(), c.size(), c.begin());
  return c;
}

void fadeSettings(engine::Engine& e) {
  engine::SetFadePercent(e, 0);
  engine::SetFadeSpeedPercent(e, 10);
  engine::SetMouseList(e, engine::defaultPointerList());
}

// The four breaks between the human and the ambassador, in this order.
void breakEverything(Game& g, int H, int A) {
  breakAgreement(g, H, A, Agreement::trade, 7);
  breakAgreement(g, H, A, Agreement::research, 8);
  breakTribute(g, H, A);
  breakTreaties(g, H, A);
}

// The statement code now shown, through the frame's own fetch.
Result<void> show(Game& g, int code) {
  // oldResponse is left alone so that the next frame sees a difference and fetches the text.
  // Showing the code already on screen therefore fetches nothing.
  dipScreen(g).response = static_cast<std::int16_t>(code);
  return diplomacyDisplayResponse(g);
}

// A field over the whole screen; with listKey it also answers "1".
Result<std::int64_t> wholeScreenField(Game& g) {
  return engine::AddHiddenField(*g.e, 0, 0, 639, 479, g.listKey ? "1" : "", -1);
}

// The frame loop of a statement that waits for a click.
Result<void> untilClicked(Game& g) {
  engine::Engine& e = *g.e;
  for (;;) {
    engine::MarkTime(e);
    // The field is added anew on each pass, so the list has to be emptied first or it would grow
    // with every frame. The new field's number is what the input is compared with.
    engine::ClearFields(e);
    auto whole = wholeScreenField(g);
    if (!whole) return fail(whole.error());
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    // Only the whole-screen field ends the wait; other input just leads to another frame.
    if (*in == *whole) {
      engine::ClearFields(e);
      return {};
    }
    if (auto r = drawDiplomacySynchMode(g); !r) return r;
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 2); !r) return r;
  }
}

}  // namespace

bool isProposalCode(int code) {
  // The borders matter: 96 and 107 lie just outside the third range because they are gifts, which
  // take effect without asking the human. Replies such as 37, 38, 87 and 88 are outside as well. A
  // code listed here needs its handling in both the refusal and the acceptance branches of
  // npcDiplomacyScreen.
  return (code >= 28 && code <= 36) || (code >= 83 && code <= 86) || (code >= 97 && code <= 106) ||
         code == 125;
}

void agentAudience(const Game& g, nlohmann::ordered_json& out) {
  // The showing flag, and not the mere existence of g.dip, decides, because the state outlives the
  // audience.
  if (!g.dip || !g.dip->showing) return;
  out["screen"] = "audience";
  out["ambassador"] = g.dip->ambassador;
  out["statement"] = g.dip->message;
  if (!g.dip->listLines.empty()) out["lines"] = g.dip->listLines;
}

// Plays one whole audience with empire A. A plain statement is shown and then carried out after
// the click; a proposal is preceded by a greeting and followed by the human's choice. Without an
// engine, or when A is out, it returns success and applies none of the consequences.
Result<void> npcDiplomacyScreen(Game& g, int A, int fromCombat) {
  State& s = *g.state;
  if (isOut(s, A)) return {};
  if (!g.e) {
    logOnce(g, "NPC_Diplomacy_Screen_ without a screen: no audience");
    return {};
  }
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  const int H = s.PlayerNum;
  e.f.DeactivateHelpList();
  e.f.EnableDrawAllFields();
  e.V.ResetWindow();
  e.V.ClipOff();
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::checkMouseShape(e);
  // The function and its active flag must be read before the deactivation below, since both are
  // handed to npcDiplomacyScreenEnd to be put back.
  const engine::AutoFunction saved = e.f.GetAutoFunction();
  const bool savedOn = e.f.autoActive;
  e.f.DeactivateAutoFunction();
  engine::ClearFields(e);
  // No statement has this code, so the first frame is sure to fetch its text.
  d.oldResponse = -1;
  d.ambassador = A;
  fadeSettings(e);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  engine::SetInputDelay(e, 1);
  engine::ClearFields(e);
  e.V.SetRefreshStencil();
  e.f.DeactivateAutoFunction();
  d.option = 1;
  // The destructor clears the flag on each way out, early error returns included, so agentAudience
  // does not go on reporting a closed audience.
  struct Showing {
    diplomacyScreenState& d;
    ~Showing() { d.showing = false; }
  } showing{d};
  d.showing = true;

  const save::Player& a = s.Players[A & 7];
  // After combat the code comes from a single slot of the empire; otherwise from the slot it keeps
  // for this human.
  d.response = fromCombat ? a.Diplo7C9[0] : a.MessageFlags[H & 7];
  if (auto r = diplomacyFadeIn(g); !r) return r;
  // The code is kept aside because response is about to be replaced by a greeting, while the
  // branches below still depend on it.
  const int code = d.response;
  if (isProposalCode(code)) {
    d.option = 2;
    // Relations of -13 or worse bring greeting 129; -12 and better bring 128.
    d.response = relationOf(s, H, A) < -12 ? 129 : 128;
  }
  // The human reads the statement first, and the war, breach or gift it announces follows once the
  // click has come.
  if (d.option == 1) {
    if (auto r = diplomacyDisplayResponse(g); !r) return r;
    if (code >= 48 && code <= 51) {
      breakEverything(g, H, A);
    } else if (code == 57 || code == 58) {
      declareWar(g, H, A);
    } else if (code == 96 || code == 107) {
      npcGiveGift(g, A, H);
    }
    return npcDiplomacyScreenEnd(g, saved, savedOn);
  }
  // An empire with Objective 100 skips the greeting and goes straight to its proposal.
  if (a.Objective != 100) {
    if (auto r = diplomacyDisplayResponse(g); !r) return r;
  }
  // getNonPlayerProposals reads the proposal from response, so the greeting has to be replaced by
  // the real code before the call.
  d.response = static_cast<std::int16_t>(code);
  auto answer = getNonPlayerProposals(g);
  if (!answer) return fail(answer.error());
  // The third empire that codes 86 and 102 to 104 are about: the one to fight or to break with.
  const int T = a.AllianceCall[H & 7];
  // Zero means acceptance and anything else refusal, including the -1 of an abandoned technology
  // list and the 1 that code 125 yields.
  if (*answer != 0) {
    npcProposalRejectionAccept(g, A, H, false);
    // Refusing a demand costs the human all trade, research, tribute and treaties with A before
    // reply 37 is shown.
    if (code >= 28 && code <= 36) {
      breakEverything(g, H, A);
      if (auto r = show(g, 37); !r) return r;
    } else if (code == 86) {
      breakTreaties(g, H, A);
      if (auto r = show(g, 87); !r) return r;
    } else if (code == 104) {
      breakTreaties(g, H, A);
    } else if (code == 105) {
      // The relation change names the human as receiver, which leaves it
      // unchanged; kept so.
      changeRelations(g, -50, A, H, 0, 0, 0);
      if (auto r = show(g, 37); !r) return r;
    } else if (code == 106) {
      // With no star noted (-1) the refusal means open war at once. Otherwise the star becomes the
      // war target, and Diplo7C9[0] receives the code that an audience called with fromCombat
      // opens with.
      const int S = a.SneakStar[H & 7];
      if (S == -1) {
        declareWar(g, A, H);
        if (auto r = show(g, 179); !r) return r;
      } else {
        // The reference a is const, so these writes need a second one to the same empire.
        save::Player& m = s.Players[A & 7];
        m.AIWarTarget = static_cast<std::int16_t>(S);
        m.Diplo7C9[0] = m.Diplo887[H & 7];
      }
    }
  } else {
    npcProposalRejectionAccept(g, A, H, true);
    // The human is the giver here, so npcGiveGift reads what was demanded from the human's record.
    // The relations improve and the demand state is cleared before the goods change hands.
    if ((code >= 28 && code <= 36) || code == 105 || code == 106) {
      if (auto r = show(g, 38); !r) return r;
      acceptedNpcDemandResolution(g, H, A);
      npcGiveGift(g, H, A);
    } else if (code == 83) {
      declarePeace(g, H, A);
    } else if (code == 84) {
      // Codes 83 to 85 are three kinds of peace: 83 without payment, 84 paid for by the human, 85
      // paid for by A. The order of the two empires in the call decides who pays.
      npcGiveGift(g, H, A);
      declarePeace(g, H, A);
      acceptedNpcDemandResolution(g, H, A);
    } else if (code == 85) {
      npcGiveGift(g, A, H);
      declarePeace(g, H, A);
    } else if (code == 86) {
      declareWar(g, H, T);
      if (auto r = show(g, 88); !r) return r;
    } else if (code >= 97 && code <= 100) {
      if (code == 97) startTreaty(g, H, A, 1);
      if (code == 98) startTreaty(g, H, A, 2);
      if (code == 99) startTradeTreaty(g, H, A);
      if (code == 100) startResearchTreaty(g, H, A);
    } else if (code == 102) {
      declareWar(g, H, T);
    } else if (code == 103) {
      npcGiveGift(g, A, H);
      declareWar(g, H, T);
    } else if (code == 104) {
      breakTreaties(g, H, T);
    }
  }
  return npcDiplomacyScreenEnd(g, saved, savedOn);
}

// Closes the audience and gives the interface back. It needs the function and flag saved at the
// start, and it must run after the last statement, since it clears the fields and fades the screen
// out.
Result<void> npcDiplomacyScreenEnd(Game& g, const engine::AutoFunction& saved, bool savedOn) {
  engine::Engine& e = *g.e;
  // The range 1 to 16 covers the audience tracks: race + 1 for the good mood, and 14 to 16 for the
  // bad one with a draw of 1 to 3.
  if (g.mus.current >= 1 && g.mus.current <= 16 && e.snd.IsStreamPlaying())
    e.snd.FadeStreamDown(10);
  e.f.DeactivateAutoFunction();
  e.f.PutAutoFunction(saved);
  // The flag is written after the function is put back, so one that was installed but idle returns
  // idle.
  e.f.autoActive = savedOn;
  engine::ClearFields(e);
  fadeSettings(e);
  if (auto r = engine::FastFadeOut(e); !r) return r;
  // The audience's track is forgotten before the background music is asked for.
  g.mus.current = -1;
  playBackgroundMusic(g);
  return {};
}

// Prepares the audience and plays the chamber's opening. diplomacyMouseInit comes first because it
// loads the texts and resets the music choice before the statement is fetched. The ambassador's
// picture is set up last, since it takes the chamber's place as the open animation.
Result<void> diplomacyFadeIn(Game& g) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  if (auto r = diplomacyMouseInit(g, d.ambassador); !r) return r;
  // oldResponse stays as it was, so the first frame fetches again.
  if (auto r = getDiplomacyStatement(g, d.response, g.state->PlayerNum, d.ambassador); !r) return r;
  if (auto r = setupBackPage(g); !r) return r;
  engine::SetMouseList(e, engine::defaultPointerList());
  engine::checkMouseShape(e);
  // With option 0 the back page is ready but neither the fade nor the ambassador's picture is
  // started.
  if (d.option == 0) return {};
  e.f.AssignAutoFunction([&g] { return drawDiplomacyFadeInScreen(g); }, 2);
  e.f.ActivateAutoFunction();
  gfx::Picture& chamber = *d.chamber;
  // setupBackPage has already drawn the opening picture, so the fade goes on from frame 1. A
  // picture with no frame or just one stays at 0.
  engine::SetFileAnimationFrame(e, chamber.Frames < 2 ? std::max(chamber.Frames - 1, 0) : 1);
  // Starting as interrupted skips the loop and also tells setupAmbassadorPic to begin at frame 0.
  bool interrupted = !animations(g);
  for (int i = 0; i < kFadeFrames && !interrupted; ++i) {
    engine::MarkTime(e);
    engine::ClearFields(e);
    auto whole = engine::AddHiddenField(e, 0, 0, 639, 479, "", -1);
    if (!whole) return fail(whole.error());
    // The poll takes a key off the queue even when no field answers it, so
    // a key waiting before it or taken by it ends the fade-in too.
    const bool keyed = g.sys && g.sys->KeyWaiting();
    // Clearing the last key means that a nonzero value after the poll belongs to this pass and not
    // to a key from an earlier screen.
    e.f.lastKey = 0;
    auto in = engine::getInput(e);
    if (!in) return fail(in.error());
    if (*in == *whole || keyed || e.f.LastKey() != 0 || (g.sys && g.sys->KeyWaiting())) {
      interrupted = true;
      break;
    }
    e.V.SetPageOff();
    if (auto r = engine::DrawFileAnimationStencil(e); !r) return r;
    playStreamingMusic(g, d.currentMusic + 100, -1, true);
    if (auto r = engine::TogglePages(e); !r) return r;
    if (auto r = engine::ReleaseTime(e, 2); !r) return r;
  }
  engine::ClearFields(e);
  return setupAmbassadorPic(g, interrupted);
}

Result<void> diplomacyMouseInit(Game& g, int E) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  const int R = raceOf(g, E);
  auto pointer = picture(g, kDiplomat, R);
  if (!pointer) return fail(pointer.error());
  d.pointer = *pointer;
  auto& images = e.f.mouseImages;
  // The cursor image is cleared only if the buffer holds at least 24 by 24 bytes, so a smaller
  // buffer is not overrun.
  if (images.size() >= kCursorBytes) std::fill_n(images.begin(), kCursorBytes, 0);
  gfx::Picture bitmap = gfx::NewBlankBitmap(30, 30);
  bitmap.DrawPictureToBitmap(*d.pointer);
  e.V.SetPageOff();
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  // The race's pointer picture supplies the palette. The glass colours are recomputed after it is
  // set, because they depend on the palette in force.
  if (d.pointer->Palette) engine::setAnimationPalette(e, *d.pointer);
  engine::UpdateGlassRemapColors(e);
  engine::SetPaletteChanges(e, 0, 255);
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  engine::DrawBitmapToMouse(e, 0, 0, bitmap, 1);
  auto bg = picture(g, kDipStars, 0);
  if (!bg) return fail(bg.error());
  d.sys.starBg = *bg;
  // Picture 0 is the background, so star i is picture i + 1, up to 11. The stars replace those of
  // the galaxy map if the main screen state exists; without it they are just loaded.
  for (int i = 0; i < 11; ++i) {
    auto star = cached(g, kDipStars, i + 1);
    if (!star) return fail(star.error());
    if (g.ms) g.ms->galaxyMap.fleetStarSeg[static_cast<std::size_t>(i)] = *star;
  }
  if (auto r = loadDiplomacyTextMessages(g); !r) return r;
  d.goodMusic = R + 1;
  d.currentMusic = -1;
  d.badMusic = 13 + draw(*g.state, 3);
  return {};
}

Result<void> setupBackPage(Game& g) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  // The request is cleared here, or drawDiplomacySynchMode would rebuild the page on each frame.
  g.fullDrawScreen = false;
  // The chamber and the ambassador of a race are neighbours: race 3 has its chamber at 13 + 6 = 19
  // and its ambassador at 20. setupAmbassadorPic relies on the same layout.
  auto chamber = picture(g, kDiplomat, 13 + 2 * raceOf(g, d.ambassador));
  if (!chamber) return fail(chamber.error());
  // The state keeps the picture, since the animation is opened with a bare pointer to it.
  d.chamber = *chamber;
  engine::OpenFileAnimation(e, d.chamber.get());
  e.V.SetPageOff();
  e.V.Fill(0, 0, engine::kPageWidth - 1, engine::kPageHeight - 1, 0);
  if (auto r = engine::DrawFileAnimation(e, *d.chamber); !r) return r;
  e.V.refreshPalette();
  e.V.CopyOffToBack();
  return {};
}

Result<void> setupAmbassadorPic(Game& g, bool interrupted) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  auto envoy = picture(g, kDiplomat, 14 + 2 * raceOf(g, d.ambassador));
  if (!envoy) return fail(envoy.error());
  d.envoy = *envoy;
  engine::OpenFileAnimation(e, d.envoy.get());
  const int frames = d.envoy->Frames;
  // After an interrupted or skipped fade the picture begins at frame 0, the full start image;
  // after a complete one it goes on with frame 1 if there is one.
  engine::SetFileAnimationFrame(e, interrupted ? 0 : frames < 2 ? std::max(frames - 1, 0) : 1);
  // Without animations no later frame draws the ambassador, so the picture is drawn once here.
  if (!animations(g)) return engine::DrawFileAnimationStencil(e);
  return {};
}

Result<void> drawDiplomacyFadeInScreen(Game& g) {
  engine::Engine& e = *g.e;
  e.V.SetPageOff();
  auto r = engine::DrawFileAnimationStencil(e);
  playStreamingMusic(g, dipScreen(g).currentMusic + 100, -1, true);
  return r;
}

Result<void> diplomacyDisplayResponse(Game& g) {
  // The function installed here and the loop in untilClicked draw the same frame, so the picture
  // stays current while input is being polled. It is deactivated on failure too, because the
  // result is returned only afterwards.
  engine::Engine& e = *g.e;
  e.f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
  e.f.ActivateAutoFunction();
  e.f.DeactivateHelpList();
  auto r = untilClicked(g);
  e.f.DeactivateAutoFunction();
  return r;
}

// Draws one frame of the conversation: a rebuilt page if asked for, the ambassador, the text
// fetched on a change of code, and the headings. It serves both as the automatic function and as a
// direct call, so it must stand being run repeatedly with nothing changed.
Result<void> drawDiplomacySynchMode(Game& g) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  State& s = *g.state;
  e.V.SetPageOff();
  if (g.fullDrawScreen) {
    if (auto r = setupBackPage(g); !r) return r;
    if (auto r = setupAmbassadorPic(g, true); !r) return r;
  }
  if (d.option != 0 && animations(g)) {
    if (auto r = engine::DrawFileAnimationStencil(e); !r) return r;
    // When the animation has come round to frame 0 it is moved on to 1, so the start image is not
    // repeated in the loop.
    if (engine::FileAnimationFrame(e) == 0) engine::SetFileAnimationFrame(e, 1);
  }
  if (d.response != d.oldResponse) {
    // A code of 1000 or more fetches nothing: both values become 0 and the text already on screen
    // stays.
    if (d.response < 1000) {
      d.oldResponse = d.response;
      if (auto r = getDiplomacyStatement(g, d.response, s.PlayerNum, d.ambassador); !r) return r;
    } else {
      d.response = 0;
      d.oldResponse = 0;
    }
  }
  if (e.text) {
    font::Printer& p = e.text->P;
    p.SetOutlineColor(0, 248);
    p.SetStyleShadow(4, coloursAt(g, kNormalColours), 4);
    auto h = e.text->FormattedMaxHeight(470, d.message);
    if (!h) return fail(h.error());
    // The paragraph is centred on row 440: a height of 60 puts its top at 410. The height must be
    // measured with the style that was just set.
    if (auto r = printFormattedParagraph(g, 80, 440 - *h / 2, 470, d.message, 2); !r) return r;
    p.SetOutlineColor(0, 0);
    font::Colors heading{};
    heading.fill(kHeadingColour[s.Players[d.ambassador & 7].Color & 7]);
    // All entries take the empire's colour, then entry 0 goes back to 0.
    heading[0] = 0;
    p.SetStyleShadow(4, heading, 1);
    const bool human = isHuman(s, d.ambassador);
    auto title =
        human ? decodeTextMessage(g, d.playerNumName, d.ambassador, -1, -1, d.ambassador + 1, -1,
                                  -1, -1, 120)
              : decodeTextMessage(g, d.playerNameAmb, d.ambassador, -1, -1, -1, -1, -1, -1, 120);
    if (!title) return fail(title.error());
    if (auto r = e.text->PrintCentered(320, 10, *title); !r) return r;
    // The chat line needs a game type above 1, a human on the other side and a received text; it
    // is cut to 250 characters before drawing.
    if (g.gameType > 1 && human && !d.net.recvChat.empty()) {
      p.SetOutlineColor(248, 248);
      p.SetStyleShadow(4, coloursAt(g, kNormalColours), 1);
      std::string line =
          cSprintf(g.exe->cstring(kChatFormat),
                   {save::CString(s.Players[d.ambassador & 7].EmperorName), d.net.recvChat});
      if (line.size() > 250) line.resize(250);
      if (auto r = e.text->PrintCentered(320, 29, line); !r) return r;
    }
    p.SetOutlineColor(248, 248);
  }
  playStreamingMusic(g, d.currentMusic + 100, -1, true);
  engine::ZelUpdate(e);
  if (d.net.escPressed == 1) engine::ExitListField(e);
  return {};
}

// Asks the human about the proposal in response and returns 0 for acceptance, anything else for
// refusal. For a technology exchange it also carries the deal out; the other proposals are left to
// the caller.
Result<int> getNonPlayerProposals(Game& g) {
  engine::Engine& e = *g.e;
  diplomacyScreenState& d = dipScreen(g);
  State& s = *g.state;
  const int H = s.PlayerNum;
  const int A = d.ambassador;
  const int code = d.response;
  e.f.DeactivateHelpList();
  auto title = textMessage(g, kZavtext, 74, 80);
  if (!title) return fail(title.error());
  // Texts 79 and 80 are the two answers in list order, so the first line is the acceptance. Code
  // 101 offers a list of technologies instead.
  if (code != 101) {
    for (int i = 0; i < 2; ++i) {
      auto line = textMessage(g, kZavtext, 79 + i, 50);
      if (!line) return fail(line.error());
      d.listChoice[static_cast<std::size_t>(i)] = *line;
    }
  }
  e.f.AssignAutoFunction([&g] { return drawDiplomacySynchMode(g); }, 2);
  e.f.ActivateAutoFunction();
  engine::SetInputDelay(e, 1);
  d.listVar[0] = 1;
  diplomacyListStyle(g, false);
  e.f.SetHelpList({{694, 0, 0, 639, 479}});
  if (code == 101) {
    const save::Player& a = s.Players[A & 7];
    std::vector<std::uint8_t> apps;
    for (const techWorth& t : getDifferentialTechList(
             g, H, A, 0, static_cast<std::uint32_t>(a.TechExchangeValue[H & 7]), true))
      apps.push_back(t.app);
    auto t = textMessage(g, kZavtext, 81, 80);
    if (!t) return fail(t.error());
    auto picked = diplomacyGenericExchangeTechList(g, A, *t, apps, true);
    if (!picked) return fail(picked.error());
    if (*picked < 0) return -1;
    // The pick is an index into apps, which was filled in the order shown. The human gets the
    // chosen one and A gets the one it had asked for.
    playerGetsTechApp(g, H, apps[static_cast<std::size_t>(*picked)]);
    playerGetsTechApp(g, A, a.TechExchangeApp[H & 7]);
    return 0;
  }
  // This code offers no choice: it waits for a click and then counts as refused.
  if (code == 125) {
    if (auto r = untilClicked(g); !r) return fail(r.error());
    return 1;
  }
  std::vector<std::string> lines(d.listChoice.begin(), d.listChoice.end());
  auto r = diplomacyListAt(g, 118, *title, lines, {}, &d.listVar[0]);
  if (!r) return r;
  // Leaving the list without a choice is a refusal, so a negative result becomes 1.
  return *r < 0 ? 1 : *r;
}

// Hands over one thing from G to R, as noted in the giver's record. The order of the tests is the
// priority: tribute, then a technology, then money, then a star. A giver with both a technology
// and a sum noted hands over just the technology.
void npcGiveGift(Game& g, int G, int R) {
  State& s = *g.state;
  save::Player& giver = s.Players[G & 7];
  const std::size_t r = static_cast<std::size_t>(R & 7);
  if (const int kind = giver.TurnScratch[1][r]; kind != 0) {
    startTributeTreaty(g, G, R, kind == 1 ? 1 : 2);
  } else if (const int app = giver.TurnScratch[2][r]; app != 0) {
    playerGetsTechApp(g, R, app);
  } else if (const int sum = giver.Demand[r]; sum != 0) {
    // The receiver gets the whole sum though the giver pays at most what
    // it holds.
    s.Players[r].BC += sum;
    giver.BC = std::max(giver.BC - sum, 0);
  } else if (const int star = giver.Diplo7B7[r]; star != -1 && maySurrenderStar(s, star, G, R)) {
    surrenderStar(s, star, G, R);
  }
}

void acceptedNpcDemandResolution(Game& g, int G, int R) {
  State& s = *g.state;
  const int d = draw(s, 13);
  // With a draw of 1 to 13 the improvement passed on is 12 to 24. The demand state is then cleared
  // in both directions, so neither side keeps the demand open.
  changeRelations(g, 11 + d, G, R, 0, 0, 0);
  s.Players[G & 7].DemandState[static_cast<std::size_t>(R & 7)] = 0;
  s.Players[R & 7].DemandState[static_cast<std::size_t>(G & 7)] = 0;
}

// Moves C's bias towards the human after an answer, depending on C's personality, and stores the
// result for both empires. C's value is the one that counts; the human's copy is overwritten.
void npcProposalRejectionAccept(Game& g, int C, int H, bool accepted) {
  State& s = *g.state;
  save::Player& c = s.Players[C & 7];
  int b = c.HumanBias[static_cast<std::size_t>(H & 7)];
  const int p = c.Personality;
  if (accepted) {
    // Personality 0 climbs one step at a time, so -3 becomes -2. With personalities 1 to 5 one
    // acceptance wipes out a negative bias: -3 becomes 1.
    if (b >= 0 || p == 0) {
      b += 1;
    } else if (p >= 1 && p <= 5) {
      b = 1;
    }
  } else if (b <= 0) {
    // A bias already at 0 or below sinks by one for each personality; the branches after this deal
    // with goodwill that is still positive.
    b -= 1;
  } else if (p == 0) {
    b = -1;
  } else if (p >= 1 && p <= 3) {
    // Whole-number halving: 5 becomes 2 and 1 becomes 0, so a single refusal does not turn
    // goodwill negative here.
    b /= 2;
  } else if (p == 4) {
    // Personality 4 keeps its goodwill after a refusal unless a broken treaty is marked against
    // the human.
    if (c.Diplo727[static_cast<std::size_t>(H & 7)] == 1) b = -1;
  } else if (p == 5) {
    b -= 1;
  }
  c.HumanBias[static_cast<std::size_t>(H & 7)] = static_cast<std::int16_t>(b);
  s.Players[H & 7].HumanBias[static_cast<std::size_t>(C & 7)] = static_cast<std::int16_t>(b);
}

}  // namespace starmantle::game

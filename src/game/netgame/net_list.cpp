// The list of joinable network games.
#include <algorithm>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/palette.h"
#include "engine/text.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/text_tables.h"
#include "game/netgame/net_record.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/netgame/services.h"
#include "gfx/picture.h"
#include "lobby/network.h"
#include "netplay/tcp.h"

namespace starmantle::game {
namespace {

// A game past the tenth in the list gets no row and so cannot be picked.
constexpr int kRows = 10;
constexpr int kRefresh = 60;
constexpr std::size_t kNameMax = 9;

// Needs netScr to be set: chooseMultiNetworkGameScreen makes it and drops it again on the way out.
netScreen& netListScr(Game& g) { return *net(g).netScr; }

std::string shortName(const std::string& name) { return name.substr(0, kNameMax); }

int shown(Game& g) { return std::min<int>(static_cast<int>(net(g).games.size()), kRows); }

// The first call on entry comes before netScr exists; the test of netScr then skips the draw, and
// the function assigned here returns at once until the record is made.
Result<void> backdropStep(Game& g, bool drawNow) {
  engine::Engine& e = *g.e;
  if (auto r = netBackdropToPages(g); !r) return r;
  e.f.AssignAutoFunction([&g] { return drawChooseMultiNetGameScreen(g); }, 1);
  if (drawNow && net(g).netScr) return drawChooseMultiNetGameScreen(g);
  return {};
}

void fetch(Game& g) {
  netUpdateGameList(g);
  netListScr(g).listRefresh = kRefresh;
}

}  // namespace

// Runs anew on each pass of the loop, since a fetch may have changed the list: the old fields go,
// and rows without a game hold kNetNoField. Row 2 spans s.y + 118 to s.y + 140 (64 + 54 and 86 +
// 54).
Result<void> addChooseMultiNetGameFields(Game& g) {
  engine::Engine& e = *g.e;
  netScreen& s = netListScr(g);
  engine::ClearFields(e);
  s.rows.fill(kNetNoField);
  for (int i = 0; i < shown(g); ++i) {
    auto f = engine::AddHiddenField(e, s.x + 38, s.y + 64 + 27 * i, s.x + 400, s.y + 86 + 27 * i,
                                    "", 41);
    if (!f) return fail(f.error());
    s.rows[static_cast<std::size_t>(i)] = *f;
  }
  auto box = cached(g, kNetArchive, 41);
  if (!box) return fail(box.error());
  s.listBox = *box;
  auto cancel = engine::AddButtonField(e, s.x + 191, s.y + 344, "", s.cancelPic.get(),
                                       g.exe->cstring(kMpKeyEscape).substr(0, 1), 41);
  if (!cancel) return fail(cancel.error());
  s.cancelF = *cancel;
  s.addrF = kNetNoField;
  // Only a TCP network gets the address field, which is as large as the cancel picture; otherwise
  // addrF stays kNetNoField, and the loop tests for that.
  if (dynamic_cast<netplay::TCP*>(net(g).network.get())) {
    auto addr = engine::AddHiddenField(e, s.x + 53, s.y + 344, s.x + 52 + s.cancelPic->Width,
                                       s.y + 343 + s.cancelPic->Height, "A", 41);
    if (!addr) return fail(addr.error());
    s.addrF = *addr;
  }
  return {};
}

Result<void> drawChooseMultiNetGameScreen(Game& g) {
  engine::Engine& e = *g.e;
  if (!net(g).netScr) return {};
  netScreen& s = netListScr(g);
  if (auto r = engine::Draw(e, s.x, s.y, *s.listBox); !r) return r;
  // Sixteen colours of four bytes each go to palette entries 144 to 159; entry 147 takes bytes 12
  // to 15.
  const auto greens = g.exe->bytes(kNetListGreens, 64);
  for (int i = 0; i < 16; ++i) {
    const auto at = static_cast<std::size_t>(4 * i);
    e.V.Palette[static_cast<std::size_t>(144 + i)] =
        engine::Color{greens[at], greens[at + 1], greens[at + 2], greens[at + 3]};
  }
  engine::Text& t = *e.text;
  for (int i = 0; i < shown(g); ++i) {
    const std::string name = shortName(net(g).games[static_cast<std::size_t>(i)].Name);
    // A game without a name leaves its row blank but still uses it up, so the later rows stay
    // level with their fields.
    if (name.empty()) continue;
    font::Colors colours{};
    if (s.scanned != 0 && s.scanned == s.rows[static_cast<std::size_t>(i)]) {
      g.zelFontColorsOffset = 151;
      colours = fontColors2(g, 4, 145, 153);
      for (int c = 1; c <= 7; ++c)
        colours[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(
            std::clamp(colours[static_cast<std::size_t>(c)] + s.hl, 0, 255));
      // The offset moves one step per draw of a highlighted row and swings between 4 and -3: 3, 4,
      // 3 at the top and -2, -3, -2 at the bottom.
      if (s.hl >= 4) {
        s.hl = 4;
        s.hlStep = -1;
      } else if (s.hl < -2) {
        s.hl = -3;
        s.hlStep = 1;
      }
      s.hl = static_cast<std::int8_t>(s.hl + s.hlStep);
    } else {
      g.zelFontColorsOffset = 149;
      colours = fontColors2(g, 4, 145, 151);
    }
    t.P.SetStyle(s.style, colours);
    const int fh = t.P.Height();
    if (auto r = t.Print(s.x + 47, s.y + 67 + 27 * i + (22 - fh) / 2, name); !r) return r;
  }
  return drawNetListAddress(g, 0);
}

// Leaves the outcome in n.name: the picked game's name, or an empty one after cancel. The work
// sits in a lambda so that errors and picks alike pass through the clean-up below it, which puts
// back the caller's auto function and drops netScr.
Result<void> chooseMultiNetworkGameScreen(Game& g) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  const engine::AutoFunction keptAuto = e.f.GetAutoFunction();
  engine::ClearFields(e);
  engine::SetInputDelay(e, 3);
  e.f.SetFieldOutlineColor(240);

  auto run = [&]() -> Result<void> {
    if (auto r = backdropStep(g, !n.fadeIn); !r) return r;
    // With a lobby network the game has been joined already, so its name is taken over and no list
    // is shown.
    if (auto* lobby = dynamic_cast<lobby::Network*>(n.network.get())) {
      n.name = shortName(lobby->JoinedGame());
      return {};
    }
    n.netScr = std::make_shared<netScreen>();
    netScreen& s = *n.netScr;
    auto back = cached(g, kNetArchive, 0);
    if (!back) return fail(back.error());
    auto box = cached(g, kNetArchive, 41);
    if (!box) return fail(box.error());
    auto cancel = cached(g, kNetArchive, 257);
    if (!cancel) return fail(cancel.error());
    s.back = *back;
    s.listBox = *box;
    s.cancelPic = *cancel;
    s.x = (640 - s.listBox->Width) / 2;
    s.y = (399 - s.listBox->Height) / 2 + 37;
    s.hl = 0;
    s.hlStep = 1;
    s.style = 4;
    // The list is fetched before the fade so that the box fades in with its rows filled.
    if (n.fadeIn) {
      fetch(g);
      if (auto r = netFadeInto(g,
                               [&g]() -> Result<void> {
                                 if (auto r = backdropStep(g, false); !r) return r;
                                 return drawChooseMultiNetGameScreen(g);
                               });
          !r)
        return r;
    }
    for (;;) {
      // A fetch sets the count to 60 and the pass that finds it at 1 fetches again, so that is
      // every sixtieth pass. The fields are added after it so that the rows match the fetched
      // list.
      if (s.listRefresh-- <= 1) fetch(g);
      if (auto r = addChooseMultiNetGameFields(g); !r) return r;
      engine::MarkTime(e);
      auto in = engine::getInput(e);
      if (!in) return fail(in.error());
      auto scanned = engine::ScanInput(e);
      if (!scanned) return fail(scanned.error());
      s.scanned = *scanned;
      const auto row = std::find(s.rows.begin(), s.rows.end(), *in);
      if (*in > 0 && row != s.rows.end()) {
        const std::string name =
            shortName(n.games[static_cast<std::size_t>(row - s.rows.begin())].Name);
        if (!name.empty()) {
          n.name = name;
          return {};
        }
      }
      if (*in == s.cancelF) {
        g.currentScreen = kScreenMultiplayer;
        netUninit(g);
        n.name.clear();
        return {};
      }
      if (*in == s.addrF && s.addrF != kNetNoField) {
        e.V.SetPageOff();
        if (auto r = drawNetListAddress(g, 1); !r) return r;
        if (auto r = engine::TogglePages(e); !r) return r;
        auto accepted = netJoinAddressBox(g);
        if (!accepted) return fail(accepted.error());
        if (auto r = backdropStep(g, true); !r) return r;
        // Zero makes the next pass fetch at once instead of waiting for the count to run out.
        if (*accepted) s.listRefresh = 0;
        continue;
      }
      e.V.SetPageOff();
      if (auto r = drawChooseMultiNetGameScreen(g); !r) return r;
      if (auto r = engine::TogglePages(e); !r) return r;
    }
  };
  auto r = run();
  e.f.PutAutoFunction(keptAuto);
  engine::ClearFields(e);
  engine::SetInputDelay(e, 3);
  n.netScr.reset();
  return r;
}

}  // namespace starmantle::game

// The network screens' entry boxes (create, join address, the lobby's
// names), the joiners list and the relabelled classic buttons.
#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/field_add.h"
#include "engine/input_scan.h"
#include "engine/remap.h"
#include "engine/text.h"
#include "engine/text_input.h"
#include "game/core/box_draw.h"
#include "game/core/button_art.h"
#include "game/core/exe_image.h"
#include "game/core/game.h"
#include "game/core/input_box.h"
#include "game/core/text_tables.h"
#include "game/core/user_box.h"
#include "game/netgame/net_setup.h"
#include "game/netgame/record.h"
#include "game/online/lobby_draw.h"
#include "game/online/uni_line.h"
#include "gfx/picture.h"
#include "host/system.h"
#include "netplay/tcp.h"

namespace starmantle::game {
namespace {

// Shows entry boxes on top of the game's input popup and adds a second button to it. openBox saves
// the engine state and fills the popup record, setupNetAddressBox builds fields and art, and
// netAddressScreen or uniAddressScreen loops until the box is accepted or cancelled;
// openBox::close then restores the state. The create and join functions wrap this loop to read and
// write the TCP network's address. drawNetButton relabels existing button art by painting out the
// old lettering and printing new text, and serves both the boxes and the list screen.
constexpr int kBoxX = 177, kBoxY = 125, kTitleY = 128;
constexpr int kOkX = 213, kOkY = 225, kCancelX = 331;
constexpr int kFieldX = 211, kFieldY = 179, kFieldH = 26;
constexpr int kMaxValue = 65;
constexpr std::uint32_t kBoxEscape = 0x178F88;

bool boxLabel(int, std::uint8_t c) { return c < 10; }
// Tells the old lettering from the button face by colour. For state 0 the three listed colours are
// face and the rest is lettering; for state 1 it is the other way round, and the listed colours
// are the lettering.
bool listLabel(int state, std::uint8_t c) {
  if (state == 0) return c != 0xC0 && c != 0xD6 && c != 0xE9;
  return c == 0x63 || c == 0x83 || c == 0xEE || (c >= 0xF7 && c <= 0xFA);
}

// Gives null when there is no network or it is of another type; the callers test for that.
netplay::TCP* tcpNetwork(Game& g) { return dynamic_cast<netplay::TCP*>(net(g).network.get()); }

}  // namespace

// In the pairs, index 0 is the button at rest and 1 the pressed one. Columns 17 to 80 and rows 9
// to 18 bound the area where old lettering is painted out and the new text is centred.
const netButtonStyle kBoxCancelStyle{
    "INBOX.LBX",          1,         true, {0, 0},       {{{17, 80}, {17, 80}}},
    {{{9, 18}, {9, 18}}}, &boxLabel, 3,    {0x02, 0x1C}, {0x05, 0x27}};
// The pressed state uses frame 1 and its own label area, a pixel lower, so the text moves with the
// button.
const netButtonStyle kListButtonStyle{
    kNetArchive,          257,        false, {0, 1},       {{{17, 69}, {18, 71}}},
    {{{4, 15}, {5, 16}}}, &listLabel, 3,     {0x01, 0xF9}, {0xE3, 0xEE}};

// Stops at the first zero byte or at the end of the array, so a completely filled value is read
// correctly too.
std::string netAddressBox::text() const {
  return std::string(value.data(), strnlen(value.data(), value.size()));
}

// Clears the array first so that a shorter text leaves no tail of the longer one before it; text
// beyond kMaxValue characters is cut off.
void netAddressBox::set(std::string_view s) {
  value.fill(0);
  std::memcpy(value.data(), s.data(), std::min<std::size_t>(s.size(), kMaxValue));
}

Result<void> drawNetButton(Game& g, const netButtonStyle& style, int x, int y, int state,
                           const std::string& label) {
  engine::Engine& e = *g.e;
  state = state != 0 ? 1 : 0;
  auto pic = cached(g, style.archive, style.entry);
  if (!pic) return fail(pic.error());
  gfx::Picture& p = **pic;
  const int w = p.Width, h = p.Height;
  std::vector<std::uint8_t> colour(static_cast<std::size_t>(w * h), 0);
  std::vector<std::uint8_t> drawn(colour.size(), 0);
  const int last =
      std::min(style.frame[static_cast<std::size_t>(state)], std::max(0, p.Frames - 1));
  // Frames are laid over each other from 0 up to the wanted one, since a later frame may hold just
  // the pixels that change. drawn records which pixels were set, so the transparent ones can be
  // skipped later.
  for (int f = 0; f <= last; ++f) {
    auto r = p.Render(f, [&](int row, int col, std::uint8_t c) {
      if (row < 0 || col < 0 || row >= h || col >= w) return;
      colour[static_cast<std::size_t>(row * w + col)] = c;
      drawn[static_cast<std::size_t>(row * w + col)] = 1;
    });
    if (!r) return r;
  }
  const auto s = static_cast<std::size_t>(state);
  const int c1 = style.columns[s][0], c2 = std::min(style.columns[s][1], w - 1);
  const int r1 = style.rows[s][0], r2 = std::min(style.rows[s][1], h - 1);
  for (int r = r1; r <= r2; ++r) {
    std::uint8_t* row = &colour[static_cast<std::size_t>(r * w)];
    std::uint8_t fill = 0;
    // Looks for the first face colour in the row, to fill lettering that starts at the left edge
    // of the area.
    for (int c = c1; c <= c2; ++c) {
      if (!style.label(state, row[c])) {
        fill = row[c];
        break;
      }
    }
    // Each lettering pixel takes the nearest face colour to its left. With L for lettering, L L 7
    // 8 L 9 becomes 7 7 7 8 8 9. A row that is all lettering is filled with 0.
    for (int c = c1; c <= c2; ++c) {
      if (style.label(state, row[c])) {
        row[c] = fill;
      } else {
        fill = row[c];
      }
    }
  }
  const engine::ColorTable* remap = nullptr;
  if (style.remap) {
    // The table must be worked out for this picture before it is read. The text colours below go
    // through the same table, so they match the art.
    if (auto r = engine::CalculatePictureRemapColors(e, p); !r) return r;
    remap = &engine::PictureRemap(e);
  }
  engine::Video& v = e.V;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      const auto at = static_cast<std::size_t>(r * w + c);
      if (!drawn[at]) continue;
      const int px = x + c, py = y + r;
      // Clips at the screen edges, because the pixels are written straight into the page.
      if (px < 0 || py < 0 || px >= 640 || py >= 480) continue;
      v.Current()[py * 640 + px] = remap ? (*remap)[colour[at]] : colour[at];
    }
  }
  // Writing into the page bypasses the engine's drawing calls, so the changed area is reported by
  // hand.
  if (v.marking()) v.AddSquare(x, y, x + w - 1, y + h - 1);

  engine::Text& t = *e.text;
  auto through = [&](std::uint8_t c) { return remap ? (*remap)[c] : c; };
  font::Colors colours{};
  colours.fill(through(style.colour[s]));
  int fontStyle = style.fontStyle;
  t.P.SetStyle(fontStyle, colours);
  // Narrows the label until it fits: first the letter spacing goes down a pixel at a time, then
  // the next lower font style is tried. Columns 17 to 80 leave 62 pixels. At style 0 without
  // spacing the loop gives up and prints the label as it is.
  while (t.P.Width(label) > c2 - c1 - 1) {
    if (t.P.Spacing >= 1) {
      t.P.SetSpacing(t.P.Spacing - 1);
    } else if (fontStyle > 0) {
      t.P.SetStyle(--fontStyle, colours);
    } else {
      break;
    }
  }
  if (style.shadow[s] != 0) {
    t.P.SetOutlineColor(through(style.shadow[s]), through(style.shadow[s]));
    t.P.Shadow = 1;
  }
  const int fh = t.P.Height();
  // The added 1 rounds halves up: columns 17 to 80 give a centre of 49, and rows 9 to 18 with a
  // font 7 high put its top at 10.
  auto printed = t.PrintCentered(x + (c1 + c2 + 1) / 2, y + (r1 + r2 - fh + 1) / 2, label);
  // The text printer is shared, so the shadow is switched off again for whoever prints next.
  t.P.Shadow = 0;
  return printed;
}

Result<void> drawNetAddressBack(Game& g, const std::string& heading) {
  engine::Engine& e = *g.e;
  e.V.Fill(0, 0, 639, 479, 0);
  auto back = cached(g, kNetArchive, 0);
  if (!back) return fail(back.error());
  if (auto r = engine::Draw(e, 0, 0, **back); !r) return r;
  engine::Text& t = *e.text;
  // Set right before fontColors2 is called, as openBox does with its own offset of 16.
  g.zelFontColorsOffset = 242;
  t.P.SetStyle(4, fontColors2(g, 4, 156, 248));
  t.P.Shadow = 0;
  return t.Print((640 - t.P.Width(heading)) / 2, 92, heading);
}

// Redraws a strip of the popup frame so that it has two button sockets instead of one, then draws
// the OK button in the left one. Needs the popup's pictures to be loaded, so it runs after
// setupInputBoxPopup.
Result<void> drawNetBoxSockets(Game& g) {
  engine::Engine& e = *g.e;
  inputBox& b = g.ub->box;
  gfx::Picture& frame = *b.picture;
  std::vector<std::uint8_t> canvas(static_cast<std::size_t>(frame.Width * frame.Height), 0);
  std::vector<std::uint8_t> drawn(canvas.size(), 0);
  for (int f = 0; f < std::max(1, frame.CurrentFrame + 1) && f < std::max(1, frame.Frames); ++f) {
    auto r = frame.Render(f, [&](int row, int col, std::uint8_t c) {
      if (row < 0 || col < 0 || row >= frame.Height || col >= frame.Width) return;
      canvas[static_cast<std::size_t>(row * frame.Width + col)] = c;
      drawn[static_cast<std::size_t>(row * frame.Width + col)] = 1;
    });
    if (!r) return r;
  }
  if (auto r = engine::CalculatePictureRemapColors(e, frame); !r) return r;
  const engine::ColorTable& remap = engine::PictureRemap(e);
  for (int r = 99; r <= 128 && r < frame.Height; ++r) {
    for (int c = 36; c <= 252; ++c) {
      int src = 0;
      // Columns 36 to 134 and 154 to 252 both copy source columns 96 to 194, the socket. The gap
      // from 135 to 153 copies plain frame from 65 to 83. With the box at x = 177 the sockets
      // start at 213 and 331, which are kOkX and kCancelX.
      if (c < 135) {
        src = c + 60;
      } else if (c >= 154) {
        src = c - 58;
      } else {
        src = (c - 25) % 70 + 25;
      }
      if (src >= frame.Width) continue;
      const auto at = static_cast<std::size_t>(r * frame.Width + src);
      if (!drawn[at]) continue;
      const int px = b.x + c, py = b.y + r;
      if (px < 640 && py < 480) e.V.Current()[py * 640 + px] = remap[canvas[at]];
    }
  }
  if (e.V.marking()) e.V.AddSquare(b.x + 36, b.y + 99, b.x + 252, b.y + 128);
  // Works out the colours for the button now; the frame's table is no longer needed once the strip
  // is drawn.
  if (auto r = engine::CalculatePictureRemapColors(e, *b.button); !r) return r;
  b.button->CurrentFrame = 0;
  return remapDraw(e, kOkX, kOkY, *b.button);
}

// pressed is 1 for ACCEPT, 2 for CANCEL and 0 for neither. A pressed button is drawn as such
// wherever the mouse is. Without a button picture the size falls back to 97 x 26.
void drawLobbyBoxButtons(Game& g, int pressed) {
  inputBox& b = g.ub->box;
  const int w = b.button ? b.button->Width : 97, h = b.button ? b.button->Height : 26;
  const host::MouseState m = g.sys->Mouse();
  const std::array<std::pair<int, const char*>, 2> buttons{
      {{kOkX, "ACCEPT"}, {kCancelX, "CANCEL"}}};
  for (int k = 1; k <= 2; ++k) {
    const int x = buttons[static_cast<std::size_t>(k - 1)].first;
    const bool inside = m.X >= x && m.X < x + w && m.Y >= kOkY && m.Y < kOkY + h;
    const int style = pressed == k ? 2 : inside ? 1 : 0;
    lobbyButtonIn(g, x, kOkY, w, h, buttons[static_cast<std::size_t>(k - 1)].second, style);
  }
}

Result<void> setupNetAddressBox(Game& g, netAddressBox& box,
                                const std::function<Result<void>()>& backdrop) {
  engine::Engine& e = *g.e;
  inputBox& b = g.ub->box;
  // Comes first, because it sets up the popup's fields and pictures that the lines below change or
  // measure.
  if (auto r = setupInputBoxPopup(g, backdrop); !r) return r;
  e.f.LongInputField(b.inputField);
  if (box.masked) e.f.MaskInputField(b.inputField);
  if (box.uni) {
    // The line editor takes the keys: no engine text field, only OK.
    engine::ClearFields(e);
    auto button = engine::AddHiddenField(e, kOkX, kOkY, kOkX + b.button->Width - 1,
                                         kOkY + b.button->Height - 1, "", 40);
    if (!button) return fail(button.error());
    b.buttonField = *button;
    b.inputField = kNetNoField;
    // Samples the field's background on the back page, on its middle row, 4 pixels in from the
    // left. uniAddressScreen wipes the field with this colour before drawing the line again. With
    // the field at 211, 179 and 26 high, that is the pixel at 215, 192.
    box.uniBack =
        e.V.Back[static_cast<std::size_t>((b.fieldY + b.fieldH / 2) * 640 + b.fieldX + 4)];
  }
  box.ok = kNetNoField;
  const bool lobby = box.heading == kLobbyHeading;
  // Lies over the popup's own OK button to add the O key, which is why both field numbers count as
  // accepting.
  auto ok = engine::AddHiddenField(e, kOkX, kOkY, kOkX + b.button->Width - 1,
                                   kOkY + b.button->Height - 1, "O", 40);
  if (!ok) return fail(ok.error());
  box.ok = *ok;
  // Both pages get the same art, so a toggle does not bring back the single button. The off page
  // comes last and stays the drawing target.
  for (bool back : {true, false}) {
    if (back) {
      e.V.SetPageBack();
    } else {
      e.V.SetPageOff();
    }
    if (auto r = drawNetBoxSockets(g); !r) return r;
    if (lobby) {
      drawLobbyBoxButtons(g, 0);
    } else if (auto r = drawNetButton(g, kBoxCancelStyle, kCancelX, kOkY, 0, "CANCEL"); !r) {
      return r;
    }
  }
  auto cancel = engine::AddHiddenField(e, kCancelX, kOkY, kCancelX + b.button->Width - 1,
                                       kOkY + b.button->Height - 1,
                                       g.exe->cstring(kBoxEscape).substr(0, 1), 40);
  if (!cancel) return fail(cancel.error());
  box.cancel = *cancel;
  // Builds the box again when a full redraw is asked for. The flag is cleared before the rebuild
  // so that one request gives one rebuild. The function refers to box, so it must be replaced
  // before box goes away; openBox::close does that.
  e.f.AssignAutoFunction(
      [&g, &box, backdrop]() -> Result<void> {
        if (!g.fullDrawScreen) return {};
        g.fullDrawScreen = false;
        return setupNetAddressBox(g, box, backdrop);
      },
      1);
  return {};
}

namespace {

// An entry box's hold on the engine while it is open: the auto-draw
// function, the help list and the cancel flag it replaces, given back by
// close on every way out; the popup record is filled from the template.
struct openBox {
  Game& g;
  netAddressBox& box;
  engine::AutoFunction autoFn;
  std::vector<engine::HelpEntry> help;
  // cancel is true when cancelling was already disabled before the box opened.
  bool helpOn = false, cancel = false;
  std::function<Result<void>()> backdrop;

  // Reads the engine's state before changing any of it, since close can give back just what was
  // saved here. maxChars counts the end byte of the text.
  openBox(Game& game, netAddressBox& b, std::int16_t maxChars) : g(game), box(b) {
    engine::Engine& e = *g.e;
    autoFn = e.f.GetAutoFunction();
    help = e.f.HelpList();
    helpOn = e.f.HelpActive();
    cancel = e.f.CancelDisabled();
    net(g).box = &box;
    const std::string heading = box.heading;
    // Takes its own copy of the heading, as the function is handed on to the engine and to the
    // setup.
    backdrop = [&g = g, heading] { return drawNetAddressBack(g, heading); };
    e.f.AssignAutoFunction(backdrop, 1);
    e.f.SetHelpList({});
    e.f.SetHelpActive(false);

    inputBox& p = g.ub->box;
    p = inputBox{};
    p.titleText = box.label.substr(0, kInputBoxTitle);
    p.titleH = 54;
    p.remap = true;
    p.titleY = kTitleY;
    p.x = kBoxX;
    p.y = kBoxY;
    p.buttonX = kOkX;
    p.buttonY = kOkY;
    p.fieldX = kFieldX;
    p.fieldY = kFieldY;
    p.fieldW = kInputBoxFieldW;
    p.width = kInputBoxFieldW;
    p.fieldH = kFieldH;
    p.maxChars = maxChars;
    g.zelFontColorsOffset = 16;
    p.colors = fontColors2(g, 3, 12, 24);
    e.f.DisableCancel();
  }

  // Not a destructor: the screen functions must call it themselves, and after they have read the
  // popup's text. Cancelling is enabled again just when it was enabled before.
  void close() {
    engine::Engine& e = *g.e;
    net(g).box = nullptr;
    if (!cancel) e.f.EnableCancel();
    engine::ClearFields(e);
    e.f.SetHelpList(help);
    e.f.SetHelpActive(helpOn);
    e.f.PutAutoFunction(autoFn);
    // Asks whatever lies below for a full redraw, as the box has painted over it.
    g.fullDrawScreen = true;
  }
};

}  // namespace

// Returns true for accepted and false for cancelled; box takes the new text on acceptance alone.
Result<bool> netAddressScreen(Game& g, netAddressBox& box) {
  engine::Engine& e = *g.e;
  netGame& n = net(g);
  // The engine's field keeps one byte for the end of the text.
  openBox open(g, box, kMaxValue + 1);
  const auto& backdrop = open.backdrop;
  inputBox& b = g.ub->box;
  // Puts the present value into the popup for editing. The popup's text array must be at least as
  // large as value.
  std::memcpy(b.text.data(), box.value.data(), box.value.size());
  const bool lobby = box.heading == kLobbyHeading;

  auto run = [&]() -> Result<bool> {
    // The setup is handed to netFadeInto when a fade is due; otherwise it runs directly.
    if (n.fadeIn) {
      if (auto r = netFadeInto(g, [&] { return setupNetAddressBox(g, box, backdrop); }); !r)
        return fail(r.error());
    } else if (auto r = setupNetAddressBox(g, box, backdrop); !r) {
      return fail(r.error());
    }
    for (;;) {
      auto in = engine::getInput(e);
      if (!in) return fail(in.error());
      const std::int64_t field = b.inputField;
      // True while the player is still typing in this field. The field's number then does not end
      // the box.
      const bool active = e.f.inputActive != 0 && e.f.activeInput == field;
      // The field's number after typing has ended means the text was accepted; the negative
      // number, tested further down, means it was abandoned.
      if (*in == field && !active) return true;
      if (*in == b.buttonField || *in == box.ok) {
        e.V.SetPageOff();
        if (lobby) {
          drawLobbyBoxButtons(g, 1);
        } else {
          b.button->CurrentFrame = b.button->Frames > 1 ? 1 : 0;
          if (auto r = remapDraw(e, kOkX, kOkY, *b.button); !r) return fail(r.error());
        }
        // Shows the pressed button before the loop is left.
        if (auto r = engine::TogglePages(e); !r) return fail(r.error());
        return true;
      }
      if (*in == box.cancel) {
        e.V.SetPageOff();
        if (lobby) {
          drawLobbyBoxButtons(g, 2);
        } else if (auto r = drawNetButton(g, kBoxCancelStyle, kCancelX, kOkY, 1, "CANCEL"); !r) {
          return fail(r.error());
        }
        if (auto r = engine::TogglePages(e); !r) return fail(r.error());
        return false;
      }
      if (*in == -field && !active) return false;
      // Typing ended without a decision, so the field is made active again and keys keep reaching
      // it.
      if (!active) engine::ActivateInputField(e.f, field);
      if (g.fullDrawScreen) {
        g.fullDrawScreen = false;
        if (auto r = setupNetAddressBox(g, box, backdrop); !r) return fail(r.error());
      }
      e.V.SetPageOff();
      if (lobby) drawLobbyBoxButtons(g, 0);
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    }
  };
  auto accepted = run();
  if (accepted && *accepted) {
    // Read before close, while the popup record still belongs to this box. Surrounding spaces are
    // trimmed, and set cuts the rest to kMaxValue.
    const std::string typed(b.text.data(), strnlen(b.text.data(), b.text.size()));
    box.set(trimSpaces(typed));
  }
  open.close();
  return accepted;
}

// The variant for text typed through the line editor. box.uni must be set, and the result stays in
// that line; value is not touched. The popup's own text field is unused, hence a limit of 1.
Result<bool> uniAddressScreen(Game& g, netAddressBox& box) {
  engine::Engine& e = *g.e;
  openBox open(g, box, 1);
  const auto& backdrop = open.backdrop;
  inputBox& b = g.ub->box;

  auto run = [&]() -> Result<bool> {
    if (auto r = setupNetAddressBox(g, box, backdrop); !r) return fail(r.error());
    for (;;) {
      // The key hook is in place just while input is read and is put back before the error test,
      // so a failed read does not leave it behind.
      const auto keptHook = e.KeyHook;
      auto cell = hookUniLine(g, *box.uni);
      auto in = engine::getInput(e);
      e.KeyHook = keptHook;
      if (!in) return fail(in.error());
      const bool accept = *cell == uniKeyAccept || *in == b.buttonField || *in == box.ok;
      const bool cancel = *cell == uniKeyCancel || *in == box.cancel;
      // If accept and cancel arrive in the same pass, accept wins.
      if (accept || cancel) {
        e.V.SetPageOff();
        drawLobbyBoxButtons(g, accept ? 1 : 2);
        if (auto r = engine::TogglePages(e); !r) return fail(r.error());
        return accept;
      }
      if (g.fullDrawScreen) {
        g.fullDrawScreen = false;
        if (auto r = setupNetAddressBox(g, box, backdrop); !r) return fail(r.error());
      }
      e.V.SetPageOff();
      // Wipes the inside of the field and leaves its border, so that deleted characters disappear.
      e.V.Fill(b.fieldX + 4, b.fieldY + 3, b.fieldX + b.fieldW - 4, b.fieldY + b.fieldH - 3,
               box.uniBack);
      drawUniLine(g, *box.uni, b.fieldX + 8, b.fieldY + (b.fieldH - 14) / 2,
                  b.fieldX + b.fieldW - 6, nearestColor(e.V.Palette, 56, 54, 50));
      drawLobbyBoxButtons(g, 0);
      if (auto r = engine::TogglePages(e); !r) return fail(r.error());
    }
  };
  auto accepted = run();
  open.close();
  return accepted;
}

Result<bool> netCreateGameScreen(Game& g) {
  netGame& n = net(g);
  netplay::TCP* tcp = tcpNetwork(g);
  // Without a TCP network there is no port to ask for, so the caller may go on at once.
  if (!tcp || n.noLobbyBoxes) return true;
  netAddressBox box;
  box.heading = "CREATE NETWORK GAME  " + n.name;
  box.label = "TCP Port To Listen On";
  box.set(tcp->Listen.empty() ? ":52525" : tcp->Listen);
  auto accepted = netAddressScreen(g, box);
  // Passes on an error or a cancel and leaves Listen as it was.
  if (!accepted || !*accepted) return accepted;
  std::string v = box.text();
  // A bare port gets a colon in front: 6000 becomes :6000. Text with other characters, such as
  // host:6000, is stored as typed, and so is an empty one.
  const bool number =
      !v.empty() && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
  tcp->Listen = number ? ":" + v : v;
  return true;
}

Result<bool> netJoinAddressBox(Game& g) {
  netplay::TCP* tcp = tcpNetwork(g);
  // Unlike the create box this answers false, because joining needs an address to go to.
  if (!tcp) return false;
  netAddressBox box;
  box.heading = "JOIN NETWORK GAME";
  box.label = "Host Or Host:Port To Join";
  box.set(tcp->Addr);
  auto accepted = netAddressScreen(g, box);
  if (!accepted || !*accepted) return accepted;
  tcp->Addr = box.text();
  return true;
}

Result<void> drawNetListAddress(Game& g, int state) {
  // Does nothing unless the network is TCP and the list screen is open, so it can be called
  // without checking first.
  if (!tcpNetwork(g) || !net(g).netScr) return {};
  const netScreen& s = *net(g).netScr;
  return drawNetButton(g, kListButtonStyle, s.x + 53, s.y + 344, state, "ADDRESS");
}

Result<void> drawNetJoinersList(Game& g) {
  netGame& n = net(g);
  // Needs both the endpoint, for the players, and the list screen, for the position.
  if (!n.ep || !n.netScr) return {};
  const netScreen& s = *n.netScr;
  engine::Text& t = *g.e->text;
  int y = s.y + s.height + 6;
  const std::uint16_t own = n.ep->ID();
  for (std::uint16_t id : n.ep->Users()) {
    std::string line = fmt::format("Player {}", id);
    if (id == own) line += " (you)";
    if (auto r = t.Print(s.x + 32, y, line); !r) return r;
    // Lines follow the height of the font in use plus 2 pixels: a font 8 high gives steps of 10.
    y += t.P.Height() + 2;
  }
  return {};
}

}  // namespace starmantle::game

/*
 * Turns lobby operations into requests of the protocol client and keeps the local State in step
 * with the answers. Pushes take another path: Poll drains the client's queue, hands those of the
 * own game's room to the live endpoint and applies them to State. While the own game has no
 * endpoint yet, its room pushes wait in roomQ_, which Network::endpoint replays; entering, leaving
 * or ending a game empties it. SendCrash runs a short session of its own, from Dial to Close.
 */
#include "lobby/conn.h"

#include "lobby/network.h"

namespace starmantle::lobby {

namespace {

bool roomPush(const Envelope& e, const State& s) {
  switch (e.msg_case()) {
    case Envelope::kMemberLost:
    case Envelope::kMembers:
    case Envelope::kFrame:
      return true;
    case Envelope::kGameUpdate:
      // Updates of other games, and of the own game while it is not finished, concern the State
      // alone. The room hears just of the end.
      return s.Mine && s.Mine->id() == e.game_update().game().id() &&
             e.game_update().game().state() == v1::GAME_STATE_FINISHED;
    default:
      return false;
  }
}

}  // namespace

Result<std::shared_ptr<Conn>> Conn::Dial(const Settings& s) {
  auto c = lobbynet::client::Client::Dial(s.Server, s.TLS.value_or(netplay::TlsConfig{}), kBuild);
  if (!c) return fail(c.error());
  return std::make_shared<Conn>(*c);
}

Conn::~Conn() {
  if (c_) (void)c_->Close();
}

Result<std::string> Conn::Login(std::string_view user, std::string_view password) {
  auto s = c_->Login(kLoginTime, user, password);
  if (!s) return fail(s.error());
  User = s->user;
  // The name is stored after the server accepted the login, so a failed attempt leaves User and
  // State.Me as they were.
  State.Me = s->user;
  return std::move(s->token);
}

Result<void> Conn::Resume(std::string_view token) {
  auto name = c_->Resume(kLoginTime, token);
  if (!name) return fail(name.error());
  User = *name;
  State.Me = *name;
  return {};
}

Result<void> Conn::plain(std::chrono::seconds limit, Envelope e) {
  auto a = c_->Request(limit, std::move(e));
  if (!a) return fail(a.error());
  return {};
}

Result<void> Conn::Logout() { return c_->Logout(kLoginTime); }

Result<void> Conn::Say(std::string_view text) {
  Envelope e;
  e.mutable_say()->set_text(std::string(text));
  return plain(kRequestTime, std::move(e));
}

Result<void> Conn::Whisper(std::string_view user, std::string_view text) {
  Envelope e;
  e.mutable_whisper()->set_to(std::string(user));
  e.mutable_whisper()->set_text(std::string(text));
  return plain(kRequestTime, std::move(e));
}

Result<void> Conn::MarkRead(Dialog& d) {
  d.Unread = 0;
  if (d.read >= d.last) return {};
  // Moved on before the request, so with read 5 and last 8 the first call sends 8, and another
  // call sends nothing until a newer message raises last.
  d.read = d.last;
  Envelope e;
  e.mutable_read_private()->set_from(d.With);
  e.mutable_read_private()->set_up_to(d.last);
  return plain(kRequestTime, std::move(e));
}

void Conn::setMine(const v1::GameJoined& answer) {
  State.joined(answer);
  // Pushes still waiting belong to the game before and must not be replayed into the new game's
  // endpoint.
  roomQ_.clear();
}

Result<v1::GameJoined> Conn::CreateGame(std::string_view description, bool isPublic) {
  auto a = c_->CreateGame(kRequestTime, description, isPublic);
  if (a) setMine(*a);
  return a;
}

Result<v1::GameJoined> Conn::JoinGame(std::string_view id) {
  auto a = c_->JoinGame(kRequestTime, id);
  if (a) setMine(*a);
  return a;
}

Result<void> Conn::LeaveGame() {
  if (auto r = c_->LeaveGame(kRequestTime); !r) return r;
  State.Mine.reset();
  State.MyID = 0;
  roomQ_.clear();
  return {};
}

Result<void> Conn::ContinueGame(std::string_view previous) {
  Envelope e;
  e.mutable_continue_game()->set_previous(std::string(previous));
  return plain(kRequestTime, std::move(e));
}

Result<void> Conn::StartGame() { return c_->StartGame(kRequestTime); }

Result<void> Conn::SetOpen(bool open) {
  Envelope e;
  e.mutable_set_open()->set_open(open);
  return plain(kRequestTime, std::move(e));
}

Result<void> Conn::ReportCrash(const v1::CrashReport& report) {
  Envelope e;
  *e.mutable_crash_report() = report;
  return plain(kReportTime, std::move(e));
}

Conn::Polled Conn::Poll() {
  Polled out;
  while (auto e = c_->Next()) {
    // Must be asked before State.apply, which can clear Mine when the own game ends; after that
    // the final update would no longer be recognised as the room's.
    if (roomPush(*e, State)) {
      if (auto ep = ep_.lock())
        ep->handle(*e);
      else if (State.Mine)
        roomQ_.push_back(*e);
    }
    if (State.apply(*e)) out.changed = true;
    // The own game may have ended just now.
    if (!State.Mine) roomQ_.clear();
  }
  // Read after the queue is drained, so pushes that came before a lost connection still count.
  out.err = c_->Err();
  return out;
}

Result<void> SendCrash(const fs::path& dir, const std::optional<netplay::TlsConfig>& tls,
                       const v1::CrashReport& report) {
  auto loaded = LoadSettings(dir);
  if (loaded.err) return fail(*loaded.err);
  Settings s = std::move(loaded.settings);
  if (tls) s.TLS = tls;
  const Remembered r = LoadRemembered(dir);
  if (r.Session.empty()) return fail("log in to the online lobby once (Multiplayer) to send it");
  auto c = Conn::Dial(s);
  if (!c) return fail(c.error());
  if (auto ok = (*c)->Resume(r.Session); !ok) {
    (void)(*c)->Close();
    return ok;
  }
  // The caller gets the outcome of the report; a failure to close does not hide it.
  auto sent = (*c)->ReportCrash(report);
  (void)(*c)->Close();
  return sent;
}

}  // namespace starmantle::lobby

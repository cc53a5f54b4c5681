/*
 * Lets the game's network layer play over the lobby connection. Network hands out one endpoint for
 * the game already joined; outgoing frames pass through the protocol client, and incoming ones
 * arrive when Recv polls the connection, which calls handle, which fills the frame queue. The
 * mutex guards the endpoint's members, error and frames, and it is released before calls into the
 * connection. The first error recorded stays, and from then on Send refuses.
 */
#include "lobby/network.h"

#include <algorithm>
#include <thread>

#include "crash/crash.h"
#include "netplay/errors.h"
#include "netplay/frame.h"

namespace starmantle::lobby {

std::string gameName(const v1::GameInfo& g) {
  std::string name;
  for (char c : g.description()) {
    // Drops control characters and anything outside ASCII; bytes from 128 up fail one of the two
    // tests whether char is signed or not.
    if (c < 32 || c > 126) continue;
    name += c;
    if (name.size() == 9) break;
  }
  const char* ws = " \t\r\n\v\f";
  // Trimming follows the cut at nine characters, so leading blanks use up room: "  My long game"
  // is cut to "  My long" and becomes "My long".
  name.erase(0, name.find_first_not_of(ws));
  name.erase(name.find_last_not_of(ws) + 1);
  return name.empty() ? "Lobby" : name;
}

endpoint::endpoint(std::shared_ptr<Conn> conn, const v1::GameJoined& game)
    : conn_(std::move(conn)),
      id_(static_cast<std::uint16_t>(game.net_id())),
      name_(gameName(game.game())),
      creator_(game.net_id() == 1),
      open_(game.open()),
      gen_(game.generation()) {
  for (auto m : game.members()) users_.push_back(static_cast<std::uint16_t>(m));
}

std::vector<std::uint16_t> endpoint::Users() const {
  std::lock_guard lock(mu_);
  return users_;
}

std::vector<std::uint16_t> endpoint::Dropped() const {
  std::lock_guard lock(mu_);
  return dropped_;
}

netplay::GameInfo endpoint::Game() const {
  std::lock_guard lock(mu_);
  return {name_, open_, users_};
}

void endpoint::handle(const Envelope& e) {
  std::lock_guard lock(mu_);
  switch (e.msg_case()) {
    case Envelope::kMemberLost:
      dropped_.push_back(static_cast<std::uint16_t>(e.member_lost().net_id()));
      break;
    case Envelope::kMembers: {
      const auto& m = e.members();
      // A member list older than the one held is ignored, so a late or replayed push cannot undo a
      // newer one. With gen_ 5, a list of generation 4 is dropped and 5 or 6 is taken.
      if (m.generation() < gen_) break;
      users_.clear();
      for (auto id : m.ids()) users_.push_back(static_cast<std::uint16_t>(id));
      open_ = m.open();
      gen_ = m.generation();
      break;
    }
    case Envelope::kGameUpdate:
      // Conn passes on a game update only when the own game has finished, so for the players this
      // is the end of the connection.
      if (!err_) err_ = netplay::ErrConnectionLost;
      break;
    case Envelope::kFrame: {
      const auto& f = e.frame();
      frames_.push_back({static_cast<std::uint16_t>(f.msg()), static_cast<std::uint16_t>(f.from()),
                         static_cast<std::uint16_t>(f.to()),
                         Bytes(f.payload().begin(), f.payload().end())});
      break;
    }
    default:
      break;
  }
}

void endpoint::fail(Error err) {
  std::lock_guard lock(mu_);
  if (!err_) err_ = std::move(err);
}

Result<void> endpoint::Send(std::uint16_t to, std::uint16_t id, ByteSpan payload) {
  {
    std::lock_guard lock(mu_);
    // The qualifier is needed because the member fail hides the function that builds a failed
    // Result.
    if (err_) return base::fail(*err_);
    if (to != netplay::Broadcast && std::find(users_.begin(), users_.end(), to) == users_.end())
      return base::fail(netplay::ErrNoSuchUser);
    // A frame to oneself skips the lobby and goes straight into the queue that Recv empties.
    if (to == id_) {
      frames_.push_back({id, id_, id_, Bytes(payload.begin(), payload.end())});
      return {};
    }
  }
  if (!conn_->client()->SendFrame(to, id, payload)) {
    fail(netplay::ErrConnectionLost);
    return base::fail(netplay::ErrConnectionLost);
  }
  return {};
}

std::optional<netplay::Frame> endpoint::Recv() {
  // Polling comes before the lock because it can call handle, which locks mu_ itself. After a
  // loss, frames already queued are still handed out.
  if (conn_->Poll().err) fail(netplay::ErrConnectionLost);
  std::lock_guard lock(mu_);
  if (frames_.empty()) return std::nullopt;
  netplay::Frame f = std::move(frames_.front());
  frames_.pop_front();
  return f;
}

Result<void> endpoint::SetOpen(bool open) {
  bool start = false;
  {
    std::lock_guard lock(mu_);
    // The creator's first closing of the game is what starts it; other calls just change whether
    // it is open.
    if (creator_ && !started_ && !open) started_ = start = true;
  }
  return start ? conn_->StartGame() : conn_->SetOpen(open);
}

std::optional<Error> endpoint::Err() const {
  {
    std::lock_guard lock(mu_);
    if (err_) return err_;
  }
  if (!conn_->Alive()) return netplay::ErrConnectionLost;
  return std::nullopt;
}

Result<void> endpoint::Close() {
  fail(netplay::ErrClosed);
  // Detaches only itself, so closing an old endpoint leaves a newer one registered.
  if (auto mine = conn_->ep_.lock(); mine.get() == this) conn_->ep_.reset();
  // Mine is already empty when the game ended by itself, and then there is nothing to leave.
  if (conn_->State.Mine) return conn_->LeaveGame();
  return {};
}

bool endpoint::SetWake(std::function<void()> wake) {
  conn_->client()->SetWake(std::move(wake));
  return true;
}

std::string endpoint::UserName(std::uint16_t id) const {
  const auto& names = conn_->State.Names;
  if (!names) return "";
  auto it = names->find(id);
  return it == names->end() ? "" : it->second;
}

Result<std::shared_ptr<netplay::Endpoint>> Network::endpoint() {
  if (conn_->ep_.lock()) return base::fail("lobby: the game is already being played");
  const auto& mine = conn_->State.Mine;
  if (!mine || mine->id() != game_.game().id()) return base::fail("lobby: no longer in that game");
  auto ep = std::make_shared<lobby::endpoint>(conn_, game_);
  conn_->ep_ = ep;
  auto queued = std::move(conn_->roomQ_);
  conn_->roomQ_.clear();
  // The endpoint starts from the join answer in game_, and the pushes that came since then are
  // replayed in order to bring it up to date.
  for (const auto& e : queued) ep->handle(e);
  return std::shared_ptr<netplay::Endpoint>(ep);
}

// Both names are ignored, as are those of Join: the lobby has already put the player in the game.
Result<std::shared_ptr<netplay::Endpoint>> Network::Create(std::string_view, std::string_view) {
  return endpoint();
}

Result<std::shared_ptr<netplay::Endpoint>> Network::Join(std::string_view, std::string_view) {
  return endpoint();
}

Result<std::vector<netplay::GameInfo>> Network::Games() {
  netplay::GameInfo g{gameName(game_.game()), true, {}};
  for (auto m : game_.members()) g.Users.push_back(static_cast<std::uint16_t>(m));
  return std::vector<netplay::GameInfo>{g};
}

Result<void> Network::Continue(std::string_view previous) { return conn_->ContinueGame(previous); }

void Network::ReportDesync(std::uint32_t stardate, std::uint32_t other, ByteSpan hash,
                           ByteSpan otherHash, const std::string& build, ByteSpan save, Done done) {
  Envelope e;
  auto* r = e.mutable_desync_report();
  r->set_stardate(stardate);
  r->set_other_net_id(other);
  r->set_hash(std::string(hash.begin(), hash.end()));
  r->set_other_hash(std::string(otherHash.begin(), otherHash.end()));
  r->set_build(build);
  // The save is packed and copied into the message before the thread starts, so the caller's
  // buffers need to last only for this call.
  const Bytes packed = crash::gzip(save);
  r->set_save(std::string(packed.begin(), packed.end()));
  // The thread holds the protocol client alone, which outlives the session
  // while the report is under way.
  std::thread([c = conn_->client(), e = std::move(e), done = std::move(done)]() mutable {
    auto a = c->Request(kReportTime, std::move(e));
    if (done) done(a ? Result<void>{} : base::fail(a.error()));
  }).detach();
}

}  // namespace starmantle::lobby

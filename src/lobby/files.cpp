/*
 * Reads and writes the lobby's small files in the game directory. LoadSettings begins with the
 * default server, lays lobby.yaml over it and turns a named certificate file into a TLS
 * configuration. Problems there are returned beside the settings read so far, while LoadRemembered
 * and LoadLink answer any failure with empty strings. Writes go through writeFileAtomic.
 */
#include "lobby/files.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "base/files.h"

namespace starmantle::lobby {

namespace {

// Files the lobby reads are small; anything larger is not one of them.
constexpr std::size_t kMaxFile = 1 << 20;

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string trim(std::string s) {
  const char* ws = " \t\r\n\v\f";
  // For a string of white space alone this erases everything, and the next line then gets npos +
  // 1, which is 0, on an empty string.
  s.erase(0, s.find_first_not_of(ws));
  s.erase(s.find_last_not_of(ws) + 1);
  return s;
}

int countCertificates(const std::string& pem) {
  // The BIO reads straight from pem's memory without a copy, so pem has to outlive it.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  int n = 0;
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_free(x);
    ++n;
  }
  return n;
}

}  // namespace

std::string defaultServer() { return STARMANTLE_LOBBY_SERVER; }

LoadedSettings LoadSettings(const fs::path& dir) {
  LoadedSettings out;
  Settings& s = out.settings;
  s.Server = defaultServer();
  const fs::path file = dir / "lobby.yaml";
  std::error_code ec;
  // Writes defaults only when the file is surely absent. If the look-up itself fails, the code
  // goes on to readFile, so that an existing file is not replaced.
  if (!fs::exists(file, ec) && !ec) {
    const std::string first =
        "# The online lobby that the Multiplayer screen connects to.\nserver: " + s.Server + "\n";
    (void)base::writeFileAtomic(file, bytes(first));
    return out;
  }
  auto raw = base::readFile(file, kMaxFile);
  if (!raw) {
    out.err = raw.error();
    return out;
  }
  try {
    YAML::Node y = YAML::Load(text(*raw));
    if (y.IsMap()) {
      if (y["server"]) s.Server = y["server"].as<std::string>();
      if (y["ca"]) s.CA = y["ca"].as<std::string>();
    } else if (!y.IsNull()) {
      out.err = Error("lobby.yaml: not a map of settings");
      return out;
    }
  } catch (const YAML::Exception& e) {
    out.err = Error(e.what());
    return out;
  }
  if (s.Server.empty()) s.Server = defaultServer();
  if (!s.CA.empty()) {
    fs::path ca = s.CA;
    if (ca.is_relative()) ca = dir / ca;
    auto pem = base::readFile(ca, kMaxFile);
    if (!pem) {
      out.err = pem.error();
      return out;
    }
    netplay::TlsConfig tls;
    tls.rootsPEM = text(*pem);
    // TLS is set only after a certificate was found. On an error it stays empty, which otherwise
    // means the system's roots, so callers must check err before they connect.
    if (countCertificates(tls.rootsPEM) == 0) {
      out.err = errorf("lobby.yaml: no certificate in {}", ca.string());
      return out;
    }
    s.TLS = std::move(tls);
  }
  return out;
}

Result<void> Remembered::Save(const fs::path& dir) const {
  nlohmann::json j = {{"user", User}};
  if (!Session.empty()) j["session"] = Session;
  return base::writeFileAtomic(dir / "lobby.session", bytes(j.dump()), 0600);
}

Remembered LoadRemembered(const fs::path& dir) {
  Remembered r;
  auto raw = base::readFile(dir / "lobby.session", kMaxFile);
  if (!raw) return r;
  // With exceptions off, broken JSON gives a discarded value, which is not an object and so fails
  // the next test.
  auto j = nlohmann::json::parse(text(*raw), nullptr, false);
  if (!j.is_object()) return r;
  // The type is checked because get would throw on a number. The fields stand alone: a bad user
  // does not discard a good session.
  if (auto u = j.find("user"); u != j.end() && u->is_string()) r.User = u->get<std::string>();
  if (auto t = j.find("session"); t != j.end() && t->is_string()) r.Session = t->get<std::string>();
  return r;
}

Result<fs::path> linkFile(const fs::path& dir, int slot) {
  if (slot < 0 || slot > 9) return failf("lobby: no save slot {}", slot);
  return dir / ("SAVE" + std::to_string(slot + 1) + ".LBY");
}

Result<void> SaveLink(const fs::path& dir, int slot, const std::string& id) {
  auto file = linkFile(dir, slot);
  if (!file) return fail(file.error());
  if (id.empty()) {
    std::error_code ec;
    // Removing a file that does not exist sets no error, so clearing an empty slot succeeds.
    fs::remove(*file, ec);
    if (ec) return failf("remove {}: {}", file->string(), ec.message());
    return {};
  }
  return base::writeFileAtomic(*file, bytes(id + "\n"));
}

std::string LoadLink(const fs::path& dir, int slot) {
  auto file = linkFile(dir, slot);
  if (!file) return "";
  auto raw = base::readFile(*file, kMaxFile);
  return raw ? trim(text(*raw)) : "";
}

}  // namespace starmantle::lobby

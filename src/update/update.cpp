/*
 * Finds a newer release, verifies it and swaps the program file. Latest asks the release service
 * and lets parseRelease decide whether the answer is an offer; Install takes that Release,
 * downloads the checksum list and its signature, and fetches the program only once the list has
 * been verified. The program's digest must then match the list before replace touches the disk.
 * Restart and Cleanup work on the running program's own path. Client supplies addresses, caps, key
 * and platform, so callers can override each of them.
 */
#include "update/update.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

#include "base/log.h"

// POSIX leaves it to the program to declare this variable; Restart passes it on to the new
// process.
extern char** environ;

namespace starmantle::update {
namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string trimmed(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  const auto a = s.find_first_not_of(ws);
  if (a == std::string_view::npos) return "";
  const auto b = s.find_last_not_of(ws);
  return std::string(s.substr(a, b - a + 1));
}

// The last element of an address, for messages.
std::string lastElement(const std::string& url) {
  std::string_view u = url;
  if (auto q = u.find_first_of("?#"); q != std::string_view::npos) u = u.substr(0, q);
  auto slash = u.rfind('/');
  return std::string(slash == std::string_view::npos ? u : u.substr(slash + 1));
}

// A missing field, a null or a value of another type reads as empty.
std::string stringField(const nlohmann::json& obj, std::string_view name) {
  const nlohmann::json* v = jsonField(obj, name);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// GitHub's API refuses requests that carry no User-Agent.
std::string userAgent(const Client& c) { return "User-Agent: starmantle/" + c.current(); }

HttpClient httpOf(const Client& c) { return c.HTTP ? *c.HTTP : HttpClient{}; }

Result<Bytes> download(const Client& c, const std::string& url, std::size_t cap,
                       const Progress& progress) {
  auto r = Get(httpOf(c), url, {userAgent(c)}, cap, progress);
  if (!r) return fail(r.error());
  // Checked before the status, so an oversized error page is reported as too large and not by its
  // status.
  if (r->OverLimit) return failf("update: {} is too large", lastElement(url));
  if (r->Status != 200) return failf("update: {}: {}", lastElement(url), r->StatusText);
  return std::move(r->Body);
}

}  // namespace

const Error ErrUpdateInstalled = Error::sentinel("update: installed, restart");

std::optional<PublicKey> decodeKey(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  PublicKey k{};
  auto nibble = [](char ch) -> int {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < 32; ++i) {
    const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // The first digit is the high half: "d7" gives 13 << 4 | 7 = 215.
    k[i] = static_cast<std::uint8_t>(hi << 4 | lo);
  }
  return k;
}

const PublicKey& builtinKey() {
  // Decoded on the first call and kept. If the decoding throws, the static stays uninitialized and
  // the next call tries again.
  static const PublicKey key = [] {
    auto k = decodeKey(STARMANTLE_UPDATE_KEY);
    if (!k) throw Fatal("update: bad public key");
    return *k;
  }();
  return key;
}

std::string buildOS() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#else
  return "linux";
#endif
}

std::string buildArch() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

std::string Client::assetName() const {
  std::string name = "starmantle-" + os() + "-" + arch();
  // The name must equal both the asset's name in the release and its entry in SHA256SUMS, since
  // Install looks it up in both.
  if (os() == "windows") name += ".exe";
  return name;
}

std::optional<Version> parseVersion(std::string_view text) {
  if (!text.starts_with('v')) return std::nullopt;
  text.remove_prefix(1);
  std::array<int, 3> parts{};
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    const std::string_view part = i < 2 ? text.substr(0, dot) : text;
    if (i < 2 && dot == std::string_view::npos) return std::nullopt;
    // Nine digits at most keep the sum below within an int: 999999999 fits, while ten digits could
    // overflow.
    if (part.empty() || part.size() > 9) return std::nullopt;
    int n = 0;
    for (char ch : part) {
      if (ch < '0' || ch > '9') return std::nullopt;
      n = n * 10 + (ch - '0');
    }
    parts[static_cast<std::size_t>(i)] = n;
    if (i < 2) text.remove_prefix(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

bool Newer(std::string_view tag, std::string_view current) {
  auto a = parseVersion(tag), b = parseVersion(current);
  // An unreadable version on either side means not newer. The parts compare as numbers, so v0.10.0
  // is newer than v0.9.12.
  return a && b && *a > *b;
}

Result<std::optional<Release>> parseRelease(std::string_view json, std::string_view current,
                                            std::string_view asset) {
  // Exceptions are switched off, so bad input comes back as a discarded value and not as a throw.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return fail("update: the release answer is not JSON");
  Release r;
  r.Version = stringField(doc, "tag_name");
  // A document that is valid JSON but no object has no tag either, and ends here as nothing to
  // offer.
  if (!Newer(r.Version, current)) return std::nullopt;
  if (const nlohmann::json* assets = jsonField(doc, "assets"); assets && assets->is_array()) {
    for (const nlohmann::json& a : *assets) {
      if (!a.is_object()) continue;
      // An entry whose name repeats replaces the earlier one.
      r.assets[stringField(a, "name")] = stringField(a, "browser_download_url");
    }
  }
  auto sig = r.assets.find("SHA256SUMS.sig");
  if (!r.assets.contains(std::string(asset)) || !r.assets.contains("SHA256SUMS") ||
      sig == r.assets.end() || sig->second.empty()) {
    return std::nullopt;
  }
  return r;
}

Result<std::optional<Release>> Latest(const Client& c) {
  // A build whose own version cannot be read is never offered an update, and no request is sent
  // for it.
  if (!parseVersion(c.current())) return std::nullopt;
  std::string api = c.API.empty() ? STARMANTLE_UPDATE_API : c.API;
  while (api.ends_with('/')) api.pop_back();
  const std::string url = api + "/repos/" STARMANTLE_UPDATE_REPO "/releases/latest";
  auto r = Get(httpOf(c), url, {"Accept: application/vnd.github+json", userAgent(c)}, c.ReleaseCap);
  if (!r) return fail(r.error());
  // A 404 counts as no release to offer, while other statuses than 200 are errors.
  if (r->Status == 404) return std::nullopt;
  if (r->Status != 200) return failf("update: GitHub answered {}", r->StatusText);
  // Only the first ReleaseCap bytes are read; a longer answer reads as cut.
  const std::size_t n = std::min(r->Body.size(), c.ReleaseCap);
  const std::string_view body(reinterpret_cast<const char*>(r->Body.data()), n);
  auto rel = parseRelease(body, c.current(), c.assetName());
  // A cut answer normally ends as incomplete JSON and so is reported here.
  if (!rel) return failWrap("update", rel.error());
  return rel;
}

std::map<std::string, std::string> parseSums(std::string_view text) {
  std::map<std::string, std::string> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    // Without a line feed nl is npos, and substr then takes the whole rest, so a last line needs
    // no line end.
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    // An overlong line ends the reading; the entries before it are kept.
    if (line.size() > 64 * 1024) break;
    std::vector<std::string> fields;
    std::istringstream in{std::string(line)};
    // Extraction splits on any white space, which also swallows the carriage return of a CRLF
    // line.
    for (std::string f; in >> f;) fields.push_back(f);
    if (fields.size() != 2) continue;
    std::string name = fields[1];
    // sha256sum puts a star before the name of a file read in binary mode.
    if (name.starts_with('*')) name.erase(0, 1);
    // Lower case because Install compares the digest as text with sha256Hex, which writes lower
    // case.
    out[name] = lower(fields[0]);
  }
  return out;
}

bool verifyEd25519(ByteSpan message, ByteSpan signature, const PublicKey& key) {
  if (signature.size() != 64) return false;
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size());
  if (!pkey) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // Ed25519 hashes internally, so no digest may be named and the message is verified in a single
  // call. OpenSSL can report failure as zero or a negative number, hence the comparisons with 1.
  bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(),
                             message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(pkey);
  return ok;
}

bool verifySums(ByteSpan sums, std::string_view sigText, const PublicKey& key) {
  const std::string text = trimmed(sigText);
  // Padded Base64 comes in groups of four characters, and the buffer size below relies on that.
  if (text.empty() || text.size() % 4 != 0) return false;
  // White space inside the text is refused here; only the ends were trimmed.
  for (char ch : text) {
    const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
                    (ch >= '0' && ch <= '9') || ch == '+' || ch == '/' || ch == '=';
    if (!ok) return false;
  }
  Bytes sig(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(sig.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return false;
  // EVP_DecodeBlock keeps the padding's zero bytes.
  std::size_t len = static_cast<std::size_t>(n);
  // A 64-byte signature is 88 characters ending in "==". They decode to 66 bytes, and dropping two
  // gives the 64 that verifyEd25519 demands.
  if (text.ends_with("=="))
    len -= 2;
  else if (text.ends_with('='))
    len -= 1;
  sig.resize(len);
  return verifyEd25519(sums, sig, key);
}

std::string sha256Hex(ByteSpan data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[md[i] >> 4];
    out += kHex[md[i] & 15];
  }
  return out;
}

Result<void> Install(const Client& c, const Release& r, const Progress& progress) {
  auto url = [&](const std::string& name) {
    auto it = r.assets.find(name);
    // A missing name gives an empty address, which Get refuses because it is not https.
    return it == r.assets.end() ? std::string() : it->second;
  };
  auto sums = download(c, url("SHA256SUMS"), c.SumsCap, nullptr);
  if (!sums) return fail(sums.error());
  auto sig = download(c, url("SHA256SUMS.sig"), c.SigCap, nullptr);
  if (!sig) return fail(sig.error());
  const std::string_view sigText(reinterpret_cast<const char*>(sig->data()), sig->size());
  // The signature covers the list's bytes exactly as downloaded, so it is checked before any
  // parsing. The built-in key is decoded only when the client brings none.
  if (!verifySums(*sums, sigText, c.Key ? *c.Key : builtinKey())) {
    return fail("update: the release's signature does not match");
  }
  const std::string asset = c.assetName();
  const auto table =
      parseSums(std::string_view(reinterpret_cast<const char*>(sums->data()), sums->size()));
  auto want = table.find(asset);
  if (want == table.end()) return failf("update: {} is not in the checksums", asset);
  // Only this download reports progress, so the caller sees a single count for the program itself.
  auto file = download(c, url(asset), c.AssetCap, progress);
  if (!file) return fail(file.error());
  // The digest is taken from the bytes in memory, and those same bytes go to replace.
  if (sha256Hex(*file) != want->second) {
    return failf("update: {} does not match its checksum", asset);
  }
  std::string target = c.Exe;
  if (target.empty()) {
    auto self = selfPath();
    if (!self) return fail(self.error());
    target = *self;
  }
  return replace(target, *file, c.OS.empty() ? buildOS() : c.OS);
}

Result<void> replace(const std::string& target, ByteSpan data, std::string_view os) {
  struct stat st {};
  const mode_t mode = ::stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0755;
  // Both names sit in the target's own directory, so the renames stay on one file system.
  const std::string next = target + ".new", old = target + ".old";
  auto cannotWrite = [](const std::string& why) {
    return failf("update: cannot write next to the game ({}); download the new version by hand",
                 why);
  };
  const int fd = ::open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return cannotWrite(std::error_code(errno, std::generic_category()).message());
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // A signal may interrupt the write before anything is written; the same piece is then tried
    // again. Short writes are handled by done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close and unlink may overwrite errno.
      const int err = errno;
      ::close(fd);
      ::unlink(next.c_str());
      return cannotWrite(std::error_code(err, std::generic_category()).message());
    }
    done += static_cast<std::size_t>(n);
  }
  // The new program must be whole on disk before the old one moves.
  const bool synced = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  const int err = errno;
  ::close(fd);
  if (!synced) {
    ::unlink(next.c_str());
    return cannotWrite(std::error_code(err, std::generic_category()).message());
  }
  // Reads errno when called, so it must run before any cleanup call that could change it.
  auto sysErr = [](std::string_view what) {
    return failf("update: {}: {}", what, std::error_code(errno, std::generic_category()).message());
  };
  // Windows does not let a running program's file be overwritten but does let it be renamed, so
  // the old one steps aside first.
  if (os.empty() || os == "windows") {
    ::unlink(old.c_str());
    if (::rename(target.c_str(), old.c_str()) != 0) {
      auto e = sysErr("move the old program aside");
      ::unlink(next.c_str());
      return e;
    }
    // Between the two renames nothing exists under the target's name, so a failure here moves the
    // old program back.
    if (::rename(next.c_str(), target.c_str()) != 0) {
      auto e = sysErr("put the new program in place");
      ::rename(old.c_str(), target.c_str());
      return e;
    }
    return {};
  }
  // On POSIX systems the rename replaces the target in one step: its name refers to the old file
  // or the new one, never to nothing.
  if (::rename(next.c_str(), target.c_str()) != 0) {
    auto e = sysErr("put the new program in place");
    ::unlink(next.c_str());
    return e;
  }
  return {};
}

Result<std::string> selfPath() {
  std::error_code ec;
  fs::path p = fs::canonical("/proc/self/exe", ec);
  if (ec) return failf("update: the program's own path: {}", ec.message());
  return p.string();
}

void Cleanup() {
  if (auto self = selfPath()) ::unlink((*self + ".old").c_str());
}

Error Restart(const std::vector<std::string>& args) {
  auto self = selfPath();
  if (!self) return self.error();
  // The first argument as this process was given it.
  std::string first = *self;
  if (std::FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
    std::string got;
    // The kernel separates the arguments with zero bytes, so reading stops at the end of the
    // first.
    for (int ch; (ch = std::fgetc(f)) != EOF && ch != 0;) got += static_cast<char>(ch);
    std::fclose(f);
    if (!got.empty()) first = got;
  }
  // The pointers borrow from first and args, which must stay unchanged until the spawn returns.
  // The list has to end with a null pointer.
  std::vector<char*> argv{first.data()};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Buffered output goes out before the new process can write to the same streams.
  std::fflush(nullptr);
  const int rc = ::posix_spawn(&pid, self->c_str(), nullptr, nullptr, argv.data(), environ);
  // posix_spawn returns the error number itself and need not set errno.
  if (rc != 0) {
    return errorf("start {}: {}", *self, std::error_code(rc, std::generic_category()).message());
  }
  std::exit(0);
}

}  // namespace starmantle::update

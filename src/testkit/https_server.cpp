/*
 * Makes short-lived keys and certificates with command-line tools and serves canned answers over
 * loopback HTTP or HTTPS. The key files live in one temporary folder that the key object owns, so
 * it must still exist when a TLS server is constructed from its paths. The server listens on its
 * own thread, while the test sets answers and reads hit counts from another; one mutex guards both
 * maps. A tool that fails throws, so no half-made set of keys is handed out.
 */
#include "testkit/https_server.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testkit/temp_dir.h"

namespace starmantle::testkit {
namespace {

namespace fs = std::filesystem;

void writeText(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

}  // namespace

// Standard error is discarded, so a failure is reported by the command text alone. Output is read
// up to its end before pclose, which then waits for the command and gives its exit status.
std::string runTool(const std::string& command) {
  std::FILE* f = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!f) throw std::runtime_error("cannot run: " + command);
  std::string out;
  std::array<char, 4096> buf{};
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
    out.append(buf.data(), n);
  if (::pclose(f) != 0) throw std::runtime_error("failed: " + command);
  return out;
}

TestKeys::TestKeys() : dir_(std::make_unique<TempDir>("keys")) {
  const fs::path& d = dir_->path();
  ca_ = d / "ca.pem";
  cert_ = d / "server.pem";
  key_ = d / "server.key";
  ed_ = d / "sign.key";
  const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The CA comes first because signing the server certificate below needs both its certificate and
  // its key. -nodes leaves the keys unencrypted, so openssl doesn't stop to ask for a passphrase.
  runTool("openssl req -x509" + ec + " -keyout " + q(d / "ca.key") + " -out " + q(ca_) +
          " -days 2 -subj /CN=starmantle-test-ca -addext basicConstraints=critical,CA:TRUE"
          " -addext keyUsage=critical,keyCertSign,cRLSign");
  runTool("openssl req" + ec + " -keyout " + q(key_) + " -out " + q(d / "server.csr") +
          " -subj /CN=127.0.0.1");
  writeText(d / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  runTool("openssl x509 -req -in " + q(d / "server.csr") + " -CA " + q(ca_) + " -CAkey " +
          q(d / "ca.key") + " -CAcreateserial -days 2 -out " + q(cert_) + " -extfile " +
          q(d / "ext.cnf"));
  runTool("openssl genpkey -algorithm ed25519 -out " + q(ed_));
}

TestKeys::~TestKeys() = default;

std::string TestKeys::publicKeyHex() const {
  const fs::path der = dir_->path() / "pub.der";
  runTool("openssl pkey -in " + q(ed_) + " -pubout -outform DER -out " + q(der));
  const std::string bytes = readText(der);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // The DER form of an Ed25519 public key is a short algorithm header followed by the raw 32-byte
  // key, 44 bytes in all, so the loop takes bytes 12 to 43.
  for (std::size_t i = bytes.size() - 32; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

// The message and the signature pass through files with fixed names in the key folder, so calls on
// one object must not overlap. The 64-byte signature becomes 88 Base64 characters on one line
// (-A).
std::string TestKeys::sign(const std::string& data) const {
  const fs::path in = dir_->path() / "signed.bin", out = dir_->path() / "sig.bin";
  writeText(in, data);
  runTool("openssl pkeyutl -sign -rawin -inkey " + q(ed_) + " -in " + q(in) + " -out " + q(out));
  std::string b64 = runTool("openssl base64 -A -in " + q(out));
  while (!b64.empty() && (b64.back() == '\n' || b64.back() == '\r')) b64.pop_back();
  return b64;
}

std::string TestKeys::sha256sumLine(const std::string& data, const std::string& name) const {
  const fs::path file = dir_->path() / name;
  writeText(file, data);
  // Changing into the folder first makes sha256sum print the bare name instead of the temporary
  // path.
  return runTool("cd " + q(dir_->path()) + " && sha256sum -b " + q(name));
}

TestServer::TestServer(const TestKeys* keys) : tls_(keys != nullptr) {
  if (keys) {
    server_ =
        std::make_unique<httplib::SSLServer>(keys->certFile().c_str(), keys->keyFile().c_str());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // The pattern matches every GET path, so unknown paths reach this handler too and get its 404.
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Served a;
    {
      std::lock_guard lock(mu_);
      // Counted before the lookup, so requests that end in a 404 show up in hits() as well.
      ++hits_[req.path];
      auto it = answers_.find(req.path);
      if (it == answers_.end()) {
        res.status = 404;
        return;
      }
      // Copied under the lock, so a later set() can replace the answer while this one is still
      // being sent.
      a = it->second;
    }
    res.status = a.status;
    if (a.chunked) {
      // The provider runs after this handler has returned, when the local answer is gone; the
      // shared pointer keeps the body alive until the last piece is sent.
      auto body = std::make_shared<std::string>(a.body);
      res.set_chunked_content_provider(
          "application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset < body->size()) {
              // Pieces are at most 64 KiB: a body of 100,000 bytes goes out as 65,536 and then
              // 34,464, and the next call, at the end offset, finishes the stream.
              const std::size_t n = std::min<std::size_t>(65536, body->size() - offset);
              sink.write(body->data() + offset, n);
            } else {
              sink.done();
            }
            return true;
          });
    } else {
      res.set_content(a.body, "application/octet-stream");
    }
  });
  // Binding happens before the thread starts, so the port is known, and a failure can throw, while
  // there is no thread to clean up.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer() {
  // Stopping makes the listening call return. The join must follow here in the body, because the
  // handler uses the mutex and maps, which are destroyed before the thread member.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void TestServer::set(const std::string& path, Served answer) {
  std::lock_guard lock(mu_);
  answers_[path] = std::move(answer);
}

std::string TestServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

int TestServer::hits(const std::string& path) const {
  std::lock_guard lock(mu_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

}  // namespace starmantle::testkit

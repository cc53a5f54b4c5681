#pragma once

// Web servers for tests of the online services, on 127.0.0.1 only: plain
// http, or https with a certificate signed by a test CA. Keys and
// certificates are made by the openssl tool at test time, never kept.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace starmantle::testkit {

class TempDir;

// A CA, a server certificate for 127.0.0.1 signed by it, and an Ed25519
// signing key, in a temporary folder.
class TestKeys {
 public:
  TestKeys();
  ~TestKeys();
  const std::filesystem::path& caFile() const { return ca_; }
  const std::filesystem::path& certFile() const { return cert_; }
  const std::filesystem::path& keyFile() const { return key_; }
  // The Ed25519 public key as 64 hex digits.
  std::string publicKeyHex() const;
  // The Base64 text of the Ed25519 signature of data (openssl pkeyutl -rawin).
  std::string sign(const std::string& data) const;
  // "sha256sum -b" of data under the name: "<hex> *<name>\n".
  std::string sha256sumLine(const std::string& data, const std::string& name) const;

 private:
  std::unique_ptr<TempDir> dir_;
  std::filesystem::path ca_, cert_, key_, ed_;
};

// Runs a shell command; its standard output, or throws when it fails.
std::string runTool(const std::string& command);

struct Served {
  int status = 200;
  std::string body;
  bool chunked = false;  // sent without a length
};

// Serves fixed answers by path until destroyed. tls: https with keys.
class TestServer {
 public:
  explicit TestServer(const TestKeys* keys = nullptr);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void set(const std::string& path, Served answer);
  std::string url(const std::string& path) const;
  int hits(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
  mutable std::mutex mu_;
  std::map<std::string, Served> answers_;
  std::map<std::string, int> hits_;
};

}  // namespace starmantle::testkit

/*
 * Covers the update code on two levels. The plain tests call the parsing and verification
 * functions with fixed texts, while the Service tests run Latest and Install with real requests
 * against a local server and a program file in a temporary directory. A Service test usually
 * publishes a release, changes one thing about it or about the client, and then checks both the
 * error text and what the program file holds. The last test checks which plain http addresses Get
 * accepts.
 */
#include "update/update.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "testkit/https_server.h"
#include "testkit/temp_dir.h"

namespace starmantle::update {
namespace {

namespace fs = std::filesystem;
using testkit::Served;
using testkit::TempDir;
using testkit::TestKeys;
using testkit::TestServer;

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string readText(const fs::path& p) {
  // Binary mode keeps the bytes as they are, so the comparison is exact.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Version, OnlyAStrictlyNewerTagOfThreeNumbersWithItsVIsOffered) {
  struct Case {
    const char* tag;
    bool newer;
  };
  // v0.10.0 would sort before v0.9.12 as text, so it shows the numeric comparison. The refused
  // forms lack the v, have two parts, carry a trailing letter or have an empty part.
  for (const Case& c : {Case{"v0.10.0", true}, Case{"0.10.0", false}, Case{"v1.2", false},
                        Case{"v0.9.12", false}, Case{"v0.9.11", false}, Case{"v1.0.0", true},
                        Case{"v0.9.13x", false}, Case{"v0..1", false}}) {
    EXPECT_EQ(Newer(c.tag, "v0.9.12"), c.newer) << c.tag;
  }
  EXPECT_FALSE(Newer("v9.9.9", "0.9.12"));  // an unreadable current offers nothing
}

TEST(Signature, Rfc8032Test1) {
  auto key = decodeKey("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  ASSERT_TRUE(key);
  auto sig = bytesOf("");
  const char* hex =
      "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
      "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";
  // Two hex digits make one byte, so the 128 digits give the 64 bytes a signature must have.
  for (int i = 0; i < 64; ++i) {
    sig.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16)));
  }
  EXPECT_TRUE(verifyEd25519({}, sig, *key));
  // One flipped bit keeps the length right, so the refusal comes from the cryptographic check and
  // not from the size check.
  sig[0] ^= 1;
  EXPECT_FALSE(verifyEd25519({}, sig, *key));
  EXPECT_FALSE(decodeKey("d75a98"));
}

TEST(Sums, DigestsAreLoweredAndALeadingStarDropped) {
  auto t = parseSums(
      "ABCDEF01 *starmantle-windows-amd64.exe\n"
      "not a line of two fields at all\n"
      "11  second\n"
      "22  second\r\n");
  EXPECT_EQ(t["starmantle-windows-amd64.exe"], "abcdef01");
  EXPECT_EQ(t["second"], "22");  // a later line wins
  // The lookups above would insert a missing name, so the count also shows that they added nothing
  // and that the prose line was skipped.
  EXPECT_EQ(t.size(), 2u);
}

TEST(Release, IsOfferedOnlyWithTheAssetTheSumsAndASignatureAddress) {
  const std::string asset = "starmantle-linux-amd64";
  auto doc = [&](const std::string& sigUrl, bool withSig = true) {
    // The capital TAG_NAME makes every case here depend on the key match ignoring letter case.
    std::string s = R"({"TAG_NAME":"v0.10.0","assets":[{"name":")" + asset +
                    R"(","browser_download_url":"https://x/a"},)"
                    R"({"name":"SHA256SUMS","browser_download_url":"https://x/s"})";
    // Allows two different gaps: a signature entry with an empty address, and no entry at all.
    if (withSig) s += R"(,{"name":"SHA256SUMS.sig","browser_download_url":")" + sigUrl + "\"}";
    return s + R"(],"extra":null})";
  };
  auto r = parseRelease(doc("https://x/sig"), "v0.9.12", asset);
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->Version, "v0.10.0");
  EXPECT_EQ((*r)->assets.at(asset), "https://x/a");
  // The star opens the Result, so this expects an empty offer and not an error.
  EXPECT_FALSE(*parseRelease(doc(""), "v0.9.12", asset));
  EXPECT_FALSE(*parseRelease(doc("", false), "v0.9.12", asset));
  EXPECT_FALSE(*parseRelease(doc("https://x/sig"), "v0.10.0", asset));
  // Without the star the Result itself is tested: broken JSON is an error.
  EXPECT_FALSE(parseRelease("{", "v0.9.12", asset));
}

// A release service on 127.0.0.1 with keys made for the run.
class Service : public ::testing::Test {
 protected:
  // Made once and shared by the suite's tests, while the server, the directory and the client are
  // new for each test.
  static void SetUpTestSuite() { keys = new TestKeys(); }
  static void TearDownTestSuite() {
    delete keys;
    keys = nullptr;
  }

  void SetUp() override {
    server = std::make_unique<TestServer>(keys);
    // The trailing slash makes Latest trim it; otherwise the request path would hold a double
    // slash.
    c.API = server->url("/api/");
    c.HTTP = HttpClient{std::chrono::seconds(20), keys->caFile().string()};
    // With its own key the client never asks for builtinKey, so the tests do not depend on the
    // build's key.
    c.Key = decodeKey(keys->publicKeyHex());
    // Fixed so that the asset name is starmantle-linux-amd64 on whatever machine runs the tests.
    c.OS = "linux";
    c.Arch = "amd64";
    // Keeps Install away from the running test program, which an empty Exe would select.
    c.Exe = (dir / "starmantle").string();
    std::ofstream(c.Exe) << "old program";
    ::chmod(c.Exe.c_str(), 0750);
  }

  // Publishes a release of program; the sums and signature are right
  // unless given.
  Release publish(const std::string& program, std::optional<std::string> sums = {},
                  std::optional<std::string> sig = {}, bool chunked = false) {
    const std::string name = c.assetName();
    if (!sums) sums = keys->sha256sumLine(program, name);
    // Signs the list as given, even a wrong one, so such a case passes the signature check and
    // fails at the later step it is meant for.
    if (!sig) sig = keys->sign(*sums);
    server->set("/dl/" + name, {200, program, chunked});
    server->set("/dl/SHA256SUMS", {200, *sums});
    server->set("/dl/SHA256SUMS.sig", {200, *sig});
    Release r{"v0.10.0", {}};
    for (std::string n : {name, std::string("SHA256SUMS"), std::string("SHA256SUMS.sig")}) {
      r.assets[n] = server->url("/dl/" + n);
    }
    return r;
  }

  // Success reads as an empty text, so a table can hold the expected outcome in one string.
  std::string installError(const Release& r) {
    auto res = Install(c, r);
    return res ? "" : res.error().text();
  }

  // The server is given these keys, so they must outlive it. They do, since each test's fixture is
  // destroyed before the suite is torn down.
  static TestKeys* keys;
  TempDir dir;
  std::unique_ptr<TestServer> server;
  Client c;
};
TestKeys* Service::keys = nullptr;

TEST_F(Service, LatestOffersANewerReleaseAndReportsOtherStatuses) {
  // Has to name the same repository that Latest was built with, or the server has nothing at the
  // requested path.
  const std::string path = "/api/repos/" STARMANTLE_UPDATE_REPO_TEST "/releases/latest";
  server->set(path,
              {200, R"({"tag_name":"v0.10.0","assets":[)"
                    R"({"name":"starmantle-linux-amd64","browser_download_url":"https://x/a"},)"
                    R"({"name":"SHA256SUMS","browser_download_url":"https://x/s"},)"
                    R"({"name":"SHA256SUMS.sig","browser_download_url":"https://x/g"}]})"});
  auto r = Latest(c);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_TRUE(*r);
  EXPECT_EQ((*r)->Version, "v0.10.0");

  server->set(path, {404, ""});
  // A 404 is a successful Result without an offer, unlike the 500 below.
  EXPECT_FALSE(*Latest(c));
  server->set(path, {500, ""});
  EXPECT_EQ(Latest(c).error().text(), "update: GitHub answered 500 Internal Server Error");

  c.HTTP->CAFile.clear();  // the system's roots do not know the test CA
  EXPECT_FALSE(Latest(c));
}

TEST_F(Service, InstallPutsTheVerifiedProgramInPlace) {
  std::vector<std::pair<std::int64_t, std::int64_t>> seen;
  auto r = Install(c, publish("new program"),
                   [&](std::int64_t got, std::int64_t total) { seen.emplace_back(got, total); });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(readText(c.Exe), "new program");
  struct stat st {};
  ASSERT_EQ(::stat(c.Exe.c_str(), &st), 0);
  // 0750 is what SetUp gave the old file. It differs from the 0755 fallback, so this shows that
  // the bits were carried over.
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_FALSE(fs::exists(c.Exe + ".new"));
  EXPECT_FALSE(fs::exists(c.Exe + ".old"));  // other systems replace in one rename
  ASSERT_FALSE(seen.empty());
  // "new program" is 11 bytes long, and the last report has all of them against an announced
  // length of 11.
  EXPECT_EQ(seen.back(), std::make_pair(std::int64_t{11}, std::int64_t{11}));
}

TEST_F(Service, OnWindowsTheOldProgramIsKeptAside) {
  // Must come before publish, which takes the asset's name from the client and now adds ".exe".
  c.OS = "windows";
  ASSERT_TRUE(Install(c, publish("new program")));
  EXPECT_EQ(readText(c.Exe), "new program");
  EXPECT_EQ(readText(c.Exe + ".old"), "old program");
}

TEST_F(Service, InstallRefusesWhatDoesNotCheckOut) {
  const std::string asset = c.assetName();
  const std::string sums = keys->sha256sumLine("new program", asset);
  const std::string upper = [&] {
    std::string s = sums;
    // The first 64 characters of the line are the digest; the file name after it must keep its
    // case.
    for (std::size_t i = 0; i < 64; ++i) s[i] = static_cast<char>(std::toupper(s[i]));
    return s;
  }();
  struct Case {
    const char* name;
    std::optional<std::string> sums, sig;
    std::string error;
  };
  // An empty sums or sig lets publish fill in the right one, so each row states only what differs.
  const std::vector<Case> cases = {
      {"good", {}, {}, ""},
      {"signature with a line feed", sums, keys->sign(sums) + "\n", ""},
      {"capital digest and star", upper, {}, ""},
      {"bad signature", sums, keys->sign(sums + " "),
       "update: the release's signature does not match"},
      {"signature not base64", sums, "%%%%", "update: the release's signature does not match"},
      {"wrong digest",
       keys->sha256sumLine("other program", asset),
       {},
       "update: " + asset + " does not match its checksum"},
      {"asset missing",
       keys->sha256sumLine("new program", "another-asset"),
       {},
       "update: " + asset + " is not in the checksums"},
  };
  for (const Case& k : cases) {
    // A row that succeeds leaves the new program behind, so every row starts by writing the old
    // one again.
    std::ofstream(c.Exe) << "old program";
    EXPECT_EQ(installError(publish("new program", k.sums, k.sig)), k.error) << k.name;
    EXPECT_EQ(readText(c.Exe), k.error.empty() ? "new program" : "old program") << k.name;
  }
}

TEST_F(Service, EachDownloadHasItsCap) {
  const std::string program(1000, 'p');
  const Release r = publish(program);
  // One byte below the program's 1000 must fail and exactly 1000 must pass, which pins the limit
  // as inclusive.
  c.AssetCap = 999;
  EXPECT_EQ(installError(r), "update: " + c.assetName() + " is too large");
  EXPECT_EQ(readText(c.Exe), "old program");
  c.AssetCap = 1000;
  EXPECT_EQ(installError(r), "");

  const std::string sums = keys->sha256sumLine(program, c.assetName());
  c.SumsCap = sums.size() - 1;
  EXPECT_EQ(installError(r), "update: SHA256SUMS is too large");
  // Restored first, because Install fetches the list before the signature and would otherwise stop
  // there again.
  c.SumsCap = sums.size();
  c.SigCap = keys->sign(sums).size() - 1;
  EXPECT_EQ(installError(r), "update: SHA256SUMS.sig is too large");
}

TEST_F(Service, ADownloadWithoutALengthReportsNoTotal) {
  std::vector<std::int64_t> totals;
  auto r = Install(c, publish(std::string(200000, 'x'), {}, {}, /*chunked=*/true),
                   [&](std::int64_t, std::int64_t total) { totals.push_back(total); });
  ASSERT_TRUE(r) << r.error().text();
  // Each also holds for an empty list, so there must be at least one report for the next check to
  // mean anything.
  ASSERT_FALSE(totals.empty());
  EXPECT_THAT(totals, ::testing::Each(-1));
}

TEST_F(Service, AMissingFileIsReportedByName) {
  Release r = publish("new program");
  // Replaces what publish put there; the address in the release stays the same.
  server->set("/dl/SHA256SUMS", {404, ""});
  EXPECT_EQ(installError(r), "update: SHA256SUMS: 404 Not Found");
}

TEST_F(Service, ATargetThatCannotMoveKeepsTheOldFile) {
  c.OS = "windows";
  // The place of the old program is a folder that is not empty, so the
  // program cannot move aside.
  fs::create_directories(c.Exe + ".old/inside");
  auto e = installError(publish("new program"));
  // Neither unlink nor rename can remove a folder that is not empty, so the very first move fails.
  EXPECT_THAT(e, ::testing::StartsWith("update: move the old program aside"));
  EXPECT_EQ(readText(c.Exe), "old program");
  // The finished .new file is removed again after the failed move.
  EXPECT_FALSE(fs::exists(c.Exe + ".new"));
}

TEST(Http, PlainHttpOnlyReachesTheLoopback) {
  auto r = Get(HttpClient{}, "http://example.invalid/x", {}, 10);
  ASSERT_FALSE(r);
  // The text shows that Get refused the address itself; a failed connection would read
  // differently.
  EXPECT_THAT(r.error().text(), ::testing::HasSubstr("only https"));
  TestServer plain;
  plain.set("/feed", {200, "hello"});
  auto ok = Get(HttpClient{}, plain.url("/feed"), {}, 100);
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(std::string(ok->Body.begin(), ok->Body.end()), "hello");
}

}  // namespace
}  // namespace starmantle::update

/*
 * Checks the SRP client against two outside references: the published RFC 5054 vectors and a
 * Python oracle that plays the server. The RFC test feeds x straight into a small SHA-1 group, so
 * it covers the group arithmetic and proofs without Argon2. The oracle tests send a JSON request
 * holding both sides' secrets and compare x, A, M1 and M2 with what comes back, which covers X as
 * well. The remaining tests pin the refusals, the memory rounding and the lower-casing of names.
 * SRP_ORACLE must be defined by the build, and /usr/bin/python3 must exist.
 */
#include "lobbynet/srp/srp.h"

#include <gtest/gtest.h>
#include <openssl/rand.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "testkit/temp_dir.h"

namespace starmantle::lobbynet::srp {
namespace {

Bytes unhex(std::string_view h) {
  auto v = hexInt(h);
  EXPECT_TRUE(v) << h;
  // The width comes from the digit count, because the number itself forgets leading zeros. The
  // salt "0001020304050607" has 16 digits and must give 8 bytes, the first of them 0. Callers pass
  // an even number of digits.
  std::string digits;
  for (char c : h)
    if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
  Bytes out(digits.size() / 2);
  BN_bn2binpad(v->get(), out.data(), static_cast<int>(out.size()));
  return out;
}

std::string hex(ByteSpan b) {
  std::string s;
  for (auto c : b) s += fmt::format("{:02x}", c);
  return s;
}

// A fixed width keeps leading zero bytes, so a derived x that happens to start with 0 still prints
// as 64 digits.
Bytes bytesOf(const BIGNUM* v, std::size_t n) {
  Bytes out(n);
  BN_bn2binpad(v, out.data(), static_cast<int>(n));
  return out;
}

// Uses the fewest bytes that hold v, so leading zero bytes are not printed. The RFC values
// compared this way start with nonzero bytes.
std::string bnHex(const BIGNUM* v) {
  Bytes b(static_cast<std::size_t>(BN_num_bytes(v)));
  BN_bn2bin(v, b.data());
  return hex(b);
}

TEST(Group, LobbyGroupIsTheRfcPrimeWithGeneratorFive) {
  const Group& g = lobbyGroup();
  // OpenSSL's built-in copy of the prime is an independent check on the typed-in constant. Passing
  // null makes it allocate the number, which want then owns.
  BN want(BN_get_rfc3526_prime_3072(nullptr));
  EXPECT_EQ(BN_cmp(g.N(), want.get()), 0);
  EXPECT_EQ(g.size(), 384u);
  EXPECT_TRUE(BN_is_word(g.G(), 5));
}

TEST(Group, HexIntSkipsWhiteSpaceOnly) {
  // The digits left after skipping are 0aFF, so both cases are accepted and white space may split
  // the number anywhere.
  auto v = hexInt(" 0a\n\tFF ");
  ASSERT_TRUE(v);
  EXPECT_TRUE(BN_is_word(v->get(), 0x0aff));
  EXPECT_FALSE(hexInt("12 3g"));
  EXPECT_FALSE(hexInt(" \n"));
}

// RFC 5054, Appendix B: its 1024-bit group with SHA-1, through the same code.
TEST(Client, RfcTestVectors) {
  auto n = hexInt(R"(
      EEAF0AB9 ADB38DD6 9C33F80A FA8FC5E8 60726187 75FF3C0B 9EA2314C
      9C256576 D674DF74 96EA81D3 383B4813 D692C6E0 E0D5D8E2 50B98BE4
      8E495C1D 6089DAD1 5DC7D7B4 6154D6B6 CE8EF4AD 69B15D49 82559B29
      7BCF1885 C529F566 660E57EC 68EDBC3C 05726CC0 2FD4CBF4 976EAA9A
      FD5138FE 8376435B 9FC61D2F C0EB06E3)");
  ASSERT_TRUE(n);
  Group g(std::move(*n), 2, EVP_sha1());
  EXPECT_EQ(bnHex(g.k()), "7556aa045aef2cdd07abaf0f665c3e818913186f");

  // x is taken as given, since the RFC derives it with SHA-1 while X uses Argon2id.
  auto x = hexInt("94B7555A ABE9127C C58CCF49 93DB6CF8 4D16C124");
  Bytes a = unhex("60975527 035CF2AD 1989806F 0407210B C81EDC04 E2762A56 AFD529DD DA2D4393");
  Bytes wantA = unhex(R"(
      61D5E490 F6F1B795 47B0704C 436F523D D0E560F0 C64115BB 72557EC4
      4352E890 3211C046 92272D8B 2D1A5358 A2CF1B6E 0BFCF99F 921530EC
      8E393561 79EAE45E 42BA92AE ACED8251 71E1E8B9 AF6D9C03 E1327F44
      BE087EF0 6530E69F 66615261 EEF54073 CA11CF58 58F0EDFD FE15EFEA
      B349EF5D 76988A36 72FAC47B 0769447B)");
  Bytes B = unhex(R"(
      BD0C6151 2C692C0C B6D041FA 01BB152D 4916A1E7 7AF46AE1 05393011
      BAF38964 DC46A067 0DD125B9 5A981652 236F99D9 B681CBF8 7837EC99
      6C6DA044 53728610 D0C6DDB5 8B318885 D7D82C7F 8DEB75CE 7BD4FBAA
      37089E6F 9C6059F3 88838E7A 00030B33 1EB76840 910440B1 B27AAEAE
      EB4012B7 D7665238 A8E3FB00 4B117B58)");
  Bytes S = unhex(R"(
      B0DC82BA BCF30674 AE450C02 87745E79 90A3381F 63B387AA F271A10D
      233861E3 59B48220 F7C4693C 9AE12B0A 6F67809F 0876E2D0 13800D6C
      41BB59B6 D5979B5C 00A172B4 A2A5903A 0BDCAF8A 709585EB 2AFAFA8F
      3499B200 210DCC1F 10EB3394 3CD67FC8 8A2F39A4 BE5BEC4E C0A3212D
      C346D7E4 74B29EDE 8A469FFE CA686E5A)");

  Client c = Client::withSecret(g, a);
  EXPECT_EQ(c.Public(), wantA);
  // A and B are both full 128-byte strings here, the width of this group, so they can be hashed
  // without padding.
  EXPECT_EQ(bnHex(g.hashInt({wantA, B}).get()), "ce38b9593487da98554ed47d70a7ae5f462ef019");
  // The proofs hash S itself: M1 and M2 over the RFC's S show S was right.
  auto m1 = c.Proof(x->get(), B);
  ASSERT_TRUE(m1);
  EXPECT_EQ(*m1, g.hash({wantA, B, S}));
  EXPECT_TRUE(c.Check(g.hash({wantA, *m1, S})));
}

// One login for the oracle, with salt and b in hexadecimal and memory in KiB. An empty b leaves
// "B" out of the request.
struct OracleCase {
  std::string user, password, salt;
  std::uint32_t time, memory, threads;
  std::string b;  // the server's value, when the client is handed one of its own
};

// The server's side, computed by the Python oracle with the given secrets.
nlohmann::json runOracle(const std::vector<OracleCase>& cases, const std::string& a,
                         const std::string& b) {
  nlohmann::json req;
  req["N"] = bnHex(lobbyGroup().N());
  req["g"] = 5;
  req["cases"] = nlohmann::json::array();
  for (const auto& c : cases) {
    nlohmann::json j = {
        {"user", c.user},     {"password", c.password}, {"salt", c.salt}, {"time", c.time},
        {"memory", c.memory}, {"threads", c.threads},   {"a", a},         {"b", b}};
    if (!c.b.empty()) j["B"] = c.b;
    req["cases"].push_back(j);
  }
  testkit::TempDir dir("srp");
  // The temporary stream closes at the end of the statement, so the request is complete before
  // Python reads it.
  std::ofstream(dir / "req.json") << req.dump();
  std::string cmd =
      std::string("/usr/bin/python3 ") + SRP_ORACLE + " < " + (dir / "req.json").string();
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // The oracle's output is attached to a failure here, before the parser throws on text that is
  // not JSON.
  EXPECT_EQ(pclose(p), 0) << out;
  return nlohmann::json::parse(out);
}

TEST(Client, ProofsEqualTheServersOverATableOfLogins) {
  // {user, password, salt, time, memory KiB, threads}: the memory column
  // covers rounding down to 4 x threads and raising to 8 x threads.
  const std::vector<OracleCase> cases = {
      {"Ann", "secret", "0001020304050607", 1, 8, 1, ""},
      {"ann", "secret", "0001020304050607", 1, 8, 1, ""},
      {"ZOË", "pässwörd ✓", "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf", 2, 70, 2, ""},
      {"ДИМА", "", "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", 1, 10, 2,
       ""},
      {"Bob", "x:y", "1111111111111111", 3, 1000, 4, ""},
      {"eve", "pw", "2222222222222222", 1, 9, 1, ""},
  };
  // New secrets are drawn on every run, and all cases share them. One oracle call then answers the
  // whole table, in the order of the cases.
  Bytes a(32), b(32);
  RAND_bytes(a.data(), 32);
  RAND_bytes(b.data(), 32);
  auto want = runOracle(cases, hex(a), hex(b));
  ASSERT_EQ(want.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.user);
    auto x = X(c.user, c.password, unhex(c.salt), c.time, c.memory, c.threads);
    ASSERT_TRUE(x) << x.error().text();
    EXPECT_EQ(hex(bytesOf(x->get(), 32)), want[i]["x"]);
    Client cl = Client::withSecret(lobbyGroup(), a);
    Bytes m2 = unhex(want[i]["M2"].get<std::string>());
    // This m2 is the right one and is accepted further down, so the refusal can come only from the
    // missing proof.
    EXPECT_FALSE(cl.Check(m2)) << "before the proof";
    EXPECT_EQ(hex(cl.Public()), want[i]["A"]);
    auto m1 = cl.Proof(x->get(), unhex(want[i]["B"].get<std::string>()));
    ASSERT_TRUE(m1) << m1.error().text();
    EXPECT_EQ(hex(*m1), want[i]["M1"]);
    EXPECT_TRUE(cl.Check(m2));
    // M1 is 32 bytes like M2, so it gets past the length test and is refused by its content. The
    // next two checks do the reverse: 31 bytes and 33 bytes that agree with M2 as far as they
    // overlap.
    EXPECT_FALSE(cl.Check(*m1));
    EXPECT_FALSE(cl.Check(ByteSpan(m2).first(31)));
    m2.push_back(m2.back());
    EXPECT_FALSE(cl.Check(m2));
  }
  // Names that differ in case only derive the same x.
  EXPECT_EQ(want[0]["x"], want[1]["x"]);
}

TEST(Client, ServerValuesOutsideTheGroup) {
  const Group& g = lobbyGroup();
  Bytes n = g.pad(g.N());
  // The value 7 in 384 bytes is accepted, while the same 7 in 385 bytes is refused, so the length
  // is limited apart from the value. 2^3072 - 1 is above N but below 2N, so its remainder is not 0
  // and it passes.
  Bytes small(384, 0);
  small.back() = 7;
  const struct {
    const char* name;
    Bytes b;
    bool ok;
  } cases[] = {
      {"empty", {}, false},
      {"zero byte", {0}, false},
      {"zero bytes", Bytes(384, 0), false},
      {"N", n, false},
      {"385 bytes",
       [] {
         Bytes b(385, 0);
         b.back() = 7;
         return b;
       }(),
       false},
      {"leading zeros", small, true},
      {"2^3072 - 1", Bytes(384, 0xff), true},
  };
  auto x = hexInt("1234");
  for (const auto& c : cases) {
    // A secret may be shorter than the 32 bytes that make draws, here just three.
    Client cl = Client::withSecret(g, Bytes{1, 2, 3});
    auto m1 = cl.Proof(x->get(), c.b);
    EXPECT_EQ(bool(m1), c.ok) << c.name;
    if (!c.ok) EXPECT_EQ(m1.error().text(), "srp: bad value") << c.name;
  }
}

TEST(Client, UnreducedServerValueEntersTheProofAsSent) {
  // N + 5 lies between N and 2^3072 - 1.
  const Group& g = lobbyGroup();
  BN v(BN_dup(g.N()));
  // Modulo N this is 5, so S would be the same for either form. Only the padded B inside the
  // hashes tells them apart, and M1 would differ if the client reduced the value first.
  BN_add_word(v.get(), 5);
  ASSERT_LE(BN_num_bytes(v.get()), 384);
  std::string b = hex(g.pad(v.get()));
  Bytes a(32, 9);
  std::vector<OracleCase> cases = {{"ann", "pw", "0001020304050607", 1, 8, 1, b}};
  auto want = runOracle(cases, hex(a), "01");
  auto x = X("ann", "pw", unhex("0001020304050607"), 1, 8, 1);
  Client cl = Client::withSecret(g, a);
  auto m1 = cl.Proof(x->get(), unhex(b));
  ASSERT_TRUE(m1);
  EXPECT_EQ(hex(*m1), want[0]["M1"]);
  EXPECT_TRUE(cl.Check(unhex(want[0]["M2"].get<std::string>())));
}

TEST(Client, FreshSecretsDiffer) {
  auto c1 = Client::make(lobbyGroup());
  auto c2 = Client::make(lobbyGroup());
  ASSERT_TRUE(c1 && c2);
  // The size holds even when A starts with zero bytes, because Public pads to the group's width.
  EXPECT_EQ(c1->Public().size(), 384u);
  EXPECT_NE(c1->Public(), c2->Public());
}

TEST(Kdf, MemoryRoundingAndRefusals) {
  const struct {
    std::uint32_t memory, threads, want;
  } rounding[] = {{8, 1, 8},   {9, 1, 8},      {7, 1, 8},     {70, 2, 64},
                  {10, 2, 16}, {1000, 4, 992}, {0, 255, 2040}};
  // For 1000 KiB and 4 threads, 1000 % 16 is 8, giving 992. Zero memory with 255 threads is lifted
  // to 8 x 255 = 2040.
  for (const auto& r : rounding)
    EXPECT_EQ(kdfMemory(r.memory, r.threads), r.want) << r.memory << "/" << r.threads;

  // A null err means the challenge is accepted. The first row sits exactly on all three limits,
  // and the three after the second each step over one of them. Memory 0 passes because kdfMemory
  // raises it.
  const struct {
    std::uint32_t time, memory, threads;
    const char* err;
  } work[] = {
      {100, 1048576, 255, nullptr},
      {1, 0, 1, nullptr},
      {100, 1048576, 256, "lobby: the server asks for too much work"},
      {100, 1048577, 255, "lobby: the server asks for too much work"},
      {101, 1048576, 255, "lobby: the server asks for too much work"},
      {0, 8, 256, "lobby: the server asks for too much work"},
      {0, 8, 1, "lobby: the server asks for too little work"},
      {1, 8, 0, "lobby: the server asks for too little work"},
  };
  for (const auto& w : work) {
    auto r = checkWork(w.time, w.memory, w.threads);
    // Success is mapped to an empty string so that one comparison serves accepted and refused
    // rows.
    EXPECT_EQ(r ? std::string() : r.error().text(), w.err ? w.err : "")
        << w.time << "/" << w.memory << "/" << w.threads;
  }

  Bytes salt(16, 1);
  // X refuses zero passes or lanes by itself, without relying on checkWork having run.
  EXPECT_FALSE(X("ann", "pw", salt, 0, 8, 1));
  EXPECT_FALSE(X("ann", "pw", salt, 1, 8, 0));
  // Four bytes are below Argon2's minimum salt length of 8, so the library reports the error.
  // Searching with rfind from position 0 tests for the prefix only, leaving the library's wording
  // free.
  auto shortSalt = X("ann", "pw", Bytes(4, 1), 1, 8, 1);
  ASSERT_FALSE(shortSalt);
  EXPECT_EQ(shortSalt.error().text().rfind("srp: key derivation: ", 0), 0u);
  // More lanes than worker threads derive the same as the oracle's table.
  auto x1 = X("Ann", "pw", salt, 1, 64, 8);
  // 64 KiB is exactly 8 x 8 lanes, so kdfMemory passes it on unchanged.
  auto x2 = X("ann", "pw", salt, 1, 64, 8);
  ASSERT_TRUE(x1 && x2);
  EXPECT_EQ(BN_cmp(x1->get(), x2->get()), 0);
}

TEST(LowerName, SimpleMappingOfEachCharacter) {
  const struct {
    std::string in, want;
  } cases[] = {
      {"Ann", "ann"},
      {"ZOË", "zoë"},
      {"ΣΑΣ", "σασ"},        // no final form: one character at a time
      {"\xc4\xb0", "i"},     // capital I with dot: the simple mapping
      {"a\xffZ", "a\xffz"},  // a stray byte stays
      {"", ""},
  };
  // In the stray byte case the Z after it is still lowered, which shows that the loop goes on
  // after ill-formed input.
  for (const auto& c : cases) EXPECT_EQ(lowerName(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace starmantle::lobbynet::srp

/*
 * Runs the settings, login and save link functions against real files in a temporary directory.
 * The tests write a file with one side and read it with the other, and also plant damaged or
 * hand-edited files to see what the loaders make of them. File modes are checked because the login
 * file must be closed to other users, while the rest may be read by them.
 */
#include "lobby/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "testkit/https_server.h"
#include "testkit/temp_dir.h"

namespace starmantle::lobby {
namespace {

std::string read(const fs::path& p) {
  auto b = base::readFile(p);
  return b ? std::string(b->begin(), b->end()) : "<missing>";
}

void write(const fs::path& p, const std::string& s) {
  // ASSERT_TRUE leaves this helper alone, not the test that called it; the test is still marked as
  // failed.
  ASSERT_TRUE(base::writeFileAtomic(p, Bytes(s.begin(), s.end())));
}

unsigned mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(Settings, AFirstStartWritesTheDefaultFile) {
  testkit::TempDir dir("lobby");
  auto l = LoadSettings(dir.path());
  EXPECT_FALSE(l.err);
  EXPECT_EQ(l.settings.Server, "lobby.starmantle.invalid:52530");
  EXPECT_FALSE(l.settings.TLS);
  const std::string file = read(dir / "lobby.yaml");
  EXPECT_EQ(file.substr(0, 2), "# ");
  // The leading newline in the search proves that the setting starts its own line and is not part
  // of the comment above it.
  EXPECT_NE(file.find("\nserver: lobby.starmantle.invalid:52530\n"), std::string::npos);
  EXPECT_EQ(mode(dir / "lobby.yaml"), 0644u);
  // And reads it back as it was written.
  auto again = LoadSettings(dir.path());
  EXPECT_FALSE(again.err);
  EXPECT_EQ(again.settings.Server, l.settings.Server);
}

TEST(Settings, ServerAndCertificateAuthority) {
  testkit::TempDir dir("lobby");
  testkit::TestKeys keys;
  write(dir / "empty.pem", "not a certificate\n");
  const struct {
    const char* name;
    std::string yaml;
    std::string server;  // expected
    bool tls;
    std::string err;  // empty: none
  } cases[] = {
      {"empty server", "server: \"\"\n", defaultServer(), false, ""},
      {"server and unknown key", "server: 127.0.0.1:9\ncolour: blue\n", "127.0.0.1:9", false, ""},
      {"absolute ca", "ca: " + keys.caFile().string() + "\n", defaultServer(), true, ""},
      {"ca without certificate", "ca: empty.pem\n", defaultServer(), false,
       "lobby.yaml: no certificate in " + (dir / "empty.pem").string()},
      {"missing ca", "ca: gone.pem\n", defaultServer(), false, "gone.pem"},
      {"not yaml", "server: [1\n", defaultServer(), false, "yaml"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Replaces the file of the case before, so the cases share one directory without affecting
    // each other.
    write(dir / "lobby.yaml", k.yaml);
    auto l = LoadSettings(dir.path());
    EXPECT_EQ(l.settings.Server, k.server);
    EXPECT_EQ(l.settings.TLS.has_value(), k.tls);
    if (k.err.empty()) {
      EXPECT_FALSE(l.err) << l.err->text();
    } else {
      ASSERT_TRUE(l.err);
      // An expected text with a space is compared whole; a single word such as "gone.pem" need
      // only occur in the message, whose wording comes from the file reader or the YAML library.
      if (k.err.find(' ') != std::string::npos)
        EXPECT_EQ(l.err->text(), k.err);
      else
        EXPECT_NE(l.err->text().find(k.err), std::string::npos) << l.err->text();
    }
  }
}

TEST(Remembered, TheSessionFileIsTheOwnersAloneAndHoldsNoEmptyToken) {
  testkit::TempDir dir("lobby");
  // An empty token leaves the key out altogether instead of storing an empty string.
  ASSERT_TRUE((Remembered{"Ama", ""}.Save(dir.path())));
  EXPECT_EQ(read(dir / "lobby.session"), R"({"user":"Ama"})");
  EXPECT_EQ(mode(dir / "lobby.session"), 0600u);
  ASSERT_TRUE((Remembered{"Ama", "t0k3n"}.Save(dir.path())));
  auto r = LoadRemembered(dir.path());
  EXPECT_EQ(r.User, "Ama");
  EXPECT_EQ(r.Session, "t0k3n");
  EXPECT_EQ(mode(dir / "lobby.session"), 0600u);

  // Three kinds of damage: JSON that breaks off, a value that is not an object, and a user of the
  // wrong type.
  for (const char* damaged : {"{\"user\":", "[1]", "{\"user\":5,\"session\":\"x\"}"}) {
    write(dir / "lobby.session", damaged);
    r = LoadRemembered(dir.path());
    EXPECT_EQ(r.User, "") << damaged;
  }
  EXPECT_EQ(LoadRemembered(dir / "nowhere").Session, "");
}

TEST(Links, SlotsNameTheirFilesAndIdsAreTrimmed) {
  testkit::TempDir dir("lobby");
  ASSERT_TRUE(SaveLink(dir.path(), 0, "g17"));
  EXPECT_EQ(read(dir / "SAVE1.LBY"), "g17\n");
  EXPECT_EQ(mode(dir / "SAVE1.LBY"), 0644u);
  EXPECT_EQ(LoadLink(dir.path(), 0), "g17");
  ASSERT_TRUE(SaveLink(dir.path(), 0, ""));
  EXPECT_FALSE(fs::exists(dir / "SAVE1.LBY"));
  // The file is already gone, and removing it again still succeeds.
  EXPECT_TRUE(SaveLink(dir.path(), 0, ""));
  EXPECT_EQ(LoadLink(dir.path(), 0), "");

  // Slot 9 maps to number 10. The blanks and the CR LF stand for a file edited by hand.
  write(dir / "SAVE10.LBY", "  g9 \r\n");
  EXPECT_EQ(LoadLink(dir.path(), 9), "g9");
  // The nearest values outside 0 to 9: saving reports them, loading just finds nothing.
  for (int slot : {-1, 10}) {
    auto r = SaveLink(dir.path(), slot, "g1");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "lobby: no save slot " + std::to_string(slot));
    EXPECT_EQ(LoadLink(dir.path(), slot), "");
  }
}

}  // namespace
}  // namespace starmantle::lobby

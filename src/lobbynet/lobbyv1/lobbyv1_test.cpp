/*
 * Pins the byte form of the lobby's Envelope messages against hand-written byte lists. Messages
 * are built through the generated accessors and serialized, or parsed from literal bytes, and two
 * tests also run the encoded body through the protoc binary as a second reader. PROTOC and
 * LOBBY_PROTO_DIR must be defined by the build for that.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lobby/v1/lobby.pb.h"
#include "testkit/temp_dir.h"

namespace lobby::v1 {
namespace {

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// The text form of an encoded envelope as protoc itself decodes it.
std::string protocDecode(const std::string& encoded) {
  starmantle::testkit::TempDir dir("lobbyv1");
  auto in = dir / "envelope.bin";
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before the shell opens the file.
  std::ofstream(in, std::ios::binary) << encoded;
  std::string cmd = std::string(PROTOC) + " --decode=lobby.v1.Envelope -I " + LOBBY_PROTO_DIR +
                    " lobby/v1/lobby.proto < " + in.string();
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  // A failure comes back as text too, so the caller's comparison fails and prints protoc's output.
  return status == 0 ? out : "protoc failed: " + out;
}

TEST(Envelope, HelloHasTheServersBytesAndProtocReadsIt) {
  Envelope e;
  e.mutable_hello()->set_protocol(1);
  e.mutable_hello()->set_build("starmantle");
  std::string body = e.SerializeAsString();
  // The lobby wire puts the big-endian length in front.
  std::string frame = bytes({0, 0, 0, static_cast<int>(body.size())}) + body;
  // 0x10 is 16, the body alone without its four length bytes. 0x52 is field 10, length-delimited,
  // and 0x0e its 14 bytes: two for protocol, two for the build's tag and length, ten for
  // "starmantle".
  EXPECT_EQ(frame,
            bytes({0x00, 0x00, 0x00, 0x10, 0x52, 0x0e, 0x08, 0x01, 0x12, 0x0a}) + "starmantle");
  EXPECT_EQ(protocDecode(body), "hello {\n  protocol: 1\n  build: \"starmantle\"\n}\n");
}

TEST(Envelope, RepeatedIdsAreWrittenPackedAndReadEitherWay) {
  Envelope e;
  auto* m = e.mutable_members();
  m->set_generation(3);
  m->add_ids(1);
  m->add_ids(2);
  // members = 52: tag 0x1a2 as a varint; ids = 3 packed: 0x1a, length 2.
  EXPECT_EQ(e.SerializeAsString(), bytes({0xa2, 0x03, 0x06, 0x08, 0x03, 0x1a, 0x02, 0x01, 0x02}));

  // The unpacked form repeats tag 0x18 before each id. Both forms take four bytes here, so the
  // member length stays 6.
  const struct {
    const char* name;
    std::string encoded;
  } cases[] = {
      {"members packed", bytes({0xa2, 0x03, 0x06, 0x08, 0x03, 0x1a, 0x02, 0x01, 0x02})},
      {"members unpacked", bytes({0xa2, 0x03, 0x06, 0x08, 0x03, 0x18, 0x01, 0x18, 0x02})},
  };
  for (const auto& c : cases) {
    Envelope got;
    ASSERT_TRUE(got.ParseFromString(c.encoded)) << c.name;
    ASSERT_TRUE(got.has_members()) << c.name;
    EXPECT_EQ(got.members().generation(), 3u) << c.name;
    ASSERT_EQ(got.members().ids_size(), 2) << c.name;
    EXPECT_EQ(got.members().ids(1), 2u) << c.name;
  }

  // game_joined = 51 with members = 5 unpacked, then packed: both kept.
  Envelope joined;
  // 0x9a 0x03 is tag 410, which is 51 x 8 + 2. The eight bytes after the length hold one unpacked
  // member, two packed ones and then net_id, so fields may arrive out of number order.
  ASSERT_TRUE(joined.ParseFromString(
      bytes({0x9a, 0x03, 0x08, 0x28, 0x01, 0x2a, 0x02, 0x02, 0x03, 0x10, 0x02})));
  ASSERT_TRUE(joined.has_game_joined());
  EXPECT_EQ(joined.game_joined().members_size(), 3);
  EXPECT_EQ(joined.game_joined().net_id(), 2u);
  EXPECT_FALSE(joined.game_joined().has_game());
}

TEST(Envelope, UnknownFieldsAreSkipped) {
  // id 7; an unknown varint 99 and an unknown length-delimited 8; welcome
  // with an unknown fixed32 field 5 inside.
  std::string encoded = bytes({0x08, 0x07, 0x98, 0x06, 0x2a, 0x42, 0x02, 0x01, 0x02, 0xc2, 0x02,
                               0x07, 0x08, 0x01, 0x2d, 0x01, 0x02, 0x03, 0x04});
  Envelope e;
  ASSERT_TRUE(e.ParseFromString(encoded));
  EXPECT_EQ(e.id(), 7u);
  // 0xc2 0x02 is tag 322, field 40. Reaching it shows that the parser stepped over both unknown
  // fields by their exact lengths.
  ASSERT_EQ(e.msg_case(), Envelope::kWelcome);
  EXPECT_EQ(e.welcome().protocol(), 1u);
}

TEST(Envelope, EmptyBodyIsAnEnvelopeWithoutKind) {
  Envelope e;
  ASSERT_TRUE(e.ParseFromString(""));
  EXPECT_EQ(e.id(), 0u);
  EXPECT_EQ(e.msg_case(), Envelope::MSG_NOT_SET);
}

TEST(Envelope, KeywordFieldsHaveTheirAccessors) {
  Envelope e;
  e.mutable_private_()->set_from("ann");
  e.mutable_private_()->set_unread(true);
  GameInfo g;
  g.set_public_(true);
  // 0x20 is field 4 as a varint. The trailing underscore exists only in the C++ accessor, because
  // public is a keyword.
  EXPECT_EQ(g.SerializeAsString(), bytes({0x20, 0x01}));
  Envelope back;
  ASSERT_TRUE(back.ParseFromString(e.SerializeAsString()));
  EXPECT_EQ(back.private_().from(), "ann");
  EXPECT_EQ(protocDecode(e.SerializeAsString()), "private {\n  from: \"ann\"\n  unread: true\n}\n");
}

}  // namespace
}  // namespace lobby::v1

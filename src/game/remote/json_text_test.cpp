/*
 * Checks that the text jsonText streams equals what nlohmann's dump gives for the same content
 * held as a document. The large test feeds the writer and builds the document side by side, so
 * both must receive their members in the same order.
 */
#include "game/remote/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace starmantle::game {
namespace {

using json = nlohmann::ordered_json;

// The replace handler matters: by default dump throws on the broken UTF-8 strings used below.
std::string sent(const json& v) {
  return v.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The writer's text is the document's, byte for byte: nesting, empty
// lists and records, nulls, numbers, escapes, other UTF-8, broken UTF-8,
// and documents written in at any depth.
TEST(JsonText, WritesWhatTheDocumentWouldSend) {
  // Only the first two take the writer's direct path; each of the others has a byte that sends it
  // through the document's own dump.
  const std::string strings[] = {"plain",
                                 "",
                                 "quote \" and \\ slash",
                                 "tab\tnew\nline\x01\x1f",
                                 "\x7f del",
                                 "caf\xC3\xA9",
                                 "broken \xE9 byte",
                                 "cut \xC3"};
  const json inner = {{"a", 1}, {"b", json::array({1, "x", json::object()})}, {"c", nullptr}};

  std::string out;
  jsonText w(out);
  json want = json::object();
  w.beginObject();
  w.key("empty list"), w.beginArray(), w.endArray();
  want["empty list"] = json::array();
  w.beginObject("empty record"), w.endObject();
  want["empty record"] = json::object();
  w.key("numbers"), w.beginArray();
  // The last number does not fit a signed 32-bit integer, so narrowing on the way would show.
  for (std::int64_t n : {0LL, -1LL, 32767LL, -2147483648LL, 4294967295LL}) w.value(n);
  w.endArray();
  want["numbers"] = {0, -1, 32767, -2147483648LL, 4294967295LL};
  w.beginArray("flags"), w.value(true), w.value(false), w.value(nullptr), w.endArray();
  want["flags"] = {true, false, nullptr};
  w.key("strings"), w.beginArray();
  for (const std::string& s : strings) w.value(s);
  w.endArray();
  want["strings"] = json::array();
  for (const std::string& s : strings) want["strings"].push_back(s);
  w.key("deep"), w.beginArray(), w.beginObject();
  // Three levels are open here, so each line of the nested text must move in by three more spaces.
  w.member("inner", inner);
  w.key("list"), w.value(json::array({inner, 2}));
  w.endObject(), w.endArray();
  want["deep"] = json::array({{{"inner", inner}, {"list", json::array({inner, 2})}}});
  w.members(inner);
  for (const auto& [k, v] : inner.items()) want[k] = v;
  w.endObject();

  EXPECT_EQ(out, sent(want));
}

TEST(JsonText, AnEmptyRecordAtTheTop) {
  std::string out;
  jsonText w(out);
  w.beginObject();
  w.endObject();
  EXPECT_EQ(out, sent(json::object()));
}

}  // namespace
}  // namespace starmantle::game

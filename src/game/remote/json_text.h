#pragma once

// A JSON text written as it is made, in the form the remote control sends:
// one space of indent a level, "key": value, invalid UTF-8 replaced. The
// state answer names hundreds of things; a document of values would
// allocate each of them only to be written out and freed.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace starmantle::game {

class jsonText {
 public:
  using json = nlohmann::ordered_json;

  explicit jsonText(std::string& out) : out_(out) {}

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  // A member of the open object that is itself an object or a list.
  void beginObject(std::string_view k) {
    key(k);
    beginObject();
  }
  void beginArray(std::string_view k) {
    key(k);
    beginArray();
  }
  // The key of the next member of the open object.
  void key(std::string_view k) {
    item();
    string(k);
    out_ += ": ";
    keyed_ = true;
  }
  // A whole member of the open object.
  template <class V>
  void member(std::string_view k, V&& v) {
    key(k);
    value(std::forward<V>(v));
  }

  void value(std::string_view s) {
    item();
    string(s);
  }
  void value(const char* s) { value(std::string_view(s)); }
  void value(const std::string& s) { value(std::string_view(s)); }
  void value(bool b) {
    item();
    out_ += b ? "true" : "false";
  }
  void value(std::nullptr_t) {
    item();
    out_ += "null";
  }
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
  void value(T n) {
    item();
    number(static_cast<std::int64_t>(n));
  }
  // A value made as a document, written in its place at this depth.
  void value(const json& v);

  // Each member of a document's object, as members of the open object.
  void members(const json& object);

 private:
  // Before a value: the separator and the indent of its line, unless a key
  // has just been written.
  void item() {
    if (keyed_) {
      keyed_ = false;
      return;
    }
    if (open_.empty()) return;
    if (open_.back()++ != 0) out_ += ',';
    out_ += '\n';
    out_.append(open_.size(), ' ');
  }
  void open(char c) {
    item();
    out_ += c;
    open_.push_back(0);
  }
  void close(char c) {
    const bool empty = open_.back() == 0;
    open_.pop_back();
    if (!empty) {
      out_ += '\n';
      out_.append(open_.size(), ' ');
    }
    out_ += c;
  }
  void string(std::string_view s);
  void number(std::int64_t n);

  std::string& out_;
  std::vector<int> open_;  // the items written so far in each open level
  bool keyed_ = false;
};

}  // namespace starmantle::game

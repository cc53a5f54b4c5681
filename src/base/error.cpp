/*
 * Builds chains of errors and walks them from the outermost message to the root cause. Copies
 * share their causes, which are const.
 */
#include "base/error.h"

namespace starmantle::base {

Error::Error(std::string message, Error cause)
    : message_(std::move(message)), cause_(std::make_shared<const Error>(std::move(cause))) {}

Error Error::sentinel(std::string message) {
  Error e(std::move(message));
  // The allocation's address is the identity: copies share it, while another sentinel with the
  // same text differs.
  e.id_ = std::make_shared<const int>(0);
  return e;
}

std::string Error::text() const {
  std::string out = message_;
  for (const Error* c = cause(); c != nullptr; c = c->cause()) {
    if (!out.empty() && !c->message_.empty()) out += ": ";
    out += c->message_;
  }
  return out;
}

bool Error::is(const Error& s) const {
  // Ordinary errors have null ids, which would otherwise match each other.
  if (!s.id_) return false;
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->id_ == s.id_) return true;
  }
  return false;
}

Error Error::restated(std::string message) const {
  Error e = *this;
  e.message_ = std::move(message);
  return e;
}

Error wrap(std::string_view context, Error cause) {
  return Error(std::string(context), std::move(cause));
}

}  // namespace starmantle::base

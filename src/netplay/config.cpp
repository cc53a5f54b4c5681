/*
 * Fills in the timing a caller left unset: a duration of zero or below is replaced, a positive one
 * stays.
 */
#include "netplay/config.h"

namespace starmantle::netplay {

Config orDefaults(Config c) {
  using namespace std::chrono_literals;
  auto def = [](Duration& d, Duration v) {
    if (d <= Duration::zero()) d = v;
  };
  def(c.Ping, 5s);
  def(c.Dead, 30s);
  def(c.Write, 20s);
  def(c.Hello, 10s);
  def(c.Dial, 10s);
  def(c.Handshake, 10s);
  return c;
}

}  // namespace starmantle::netplay

#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/error.h"

// The client side of the lobby's SRP-6a password login. The password is
// stretched with Argon2id and never leaves the machine; the proofs hash the
// padded public values and the padded shared value directly.
namespace starmantle::lobbynet::srp {

using base::Bytes;
using base::ByteSpan;

struct BNFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
using BN = std::unique_ptr<BIGNUM, BNFree>;

// An SRP group: prime modulus, generator and hash.
class Group {
 public:
  Group(BN n, unsigned g, const EVP_MD* md);

  const BIGNUM* N() const { return n_.get(); }
  const BIGNUM* G() const { return g_.get(); }
  // Bytes of N.
  std::size_t size() const { return size_; }
  // v big-endian, left-filled with zeros to size() bytes.
  Bytes pad(const BIGNUM* v) const;
  // The hash over the parts one after the other.
  Bytes hash(std::initializer_list<ByteSpan> parts) const;
  BN hashInt(std::initializer_list<ByteSpan> parts) const;
  // The multiplier k = H(N | PAD(g)).
  const BIGNUM* k() const { return k_.get(); }
  // The server's B: 1 to size() bytes, not a multiple of N, used unreduced.
  Result<BN> value(ByteSpan b) const;

 private:
  BN n_, g_, k_;
  const EVP_MD* md_;
  std::size_t size_;
};

// The lobby's group: the 3072-bit prime of RFC 5054 (that of RFC 3526),
// generator 5, SHA-256. Built once; a constant that does not parse is fatal
// ("srp: bad constant").
const Group& lobbyGroup();

// Parses hexadecimal text, ignoring white space.
Result<BN> hexInt(std::string_view text);

// Lower-cases a user name by the simple Unicode mapping of each character,
// as the server does before deriving; bytes that are not UTF-8 stay as they
// are.
std::string lowerName(std::string_view name);

// x from lower(user) ":" password, stretched by Argon2id (version 0x13, a
// 32-byte tag) with the challenge's salt and parameters. The memory is
// rounded down to a multiple of 4 x threads KiB and raised to at least
// 8 x threads KiB first, as the server does.
Result<BN> X(std::string_view user, std::string_view password, ByteSpan salt, std::uint32_t time,
             std::uint32_t memoryKiB, std::uint32_t threads);

// The client's bounds on a challenge, checked before deriving anything:
// threads up to 255, memory up to 1 GiB, time up to 100, tested in that
// order ("lobby: the server asks for too much work"); a time or threads of
// 0 cannot be derived ("lobby: the server asks for too little work").
Result<void> checkWork(std::uint32_t time, std::uint32_t memoryKiB, std::uint32_t threads);

// The memory Argon2id is given for a challenge's memory and threads.
std::uint32_t kdfMemory(std::uint32_t memoryKiB, std::uint32_t threads);

// One login attempt. Dropped after the exchange; nothing of it is kept.
class Client {
 public:
  // A fresh 32-byte secret from the secure random source.
  static Result<Client> make(const Group& g);
  // A given secret, for checks against known values.
  static Client withSecret(const Group& g, ByteSpan a);

  Client(Client&&) noexcept = default;
  Client& operator=(Client&&) = delete;
  ~Client();

  // PAD(A).
  Bytes Public() const;
  // M1 = H(PAD(A) | PAD(B) | PAD(S)), or "srp: bad value" for an unusable B.
  Result<Bytes> Proof(const BIGNUM* x, ByteSpan b);
  // Whether m2 is H(PAD(A) | M1 | PAD(S)), compared in constant time; false
  // before Proof.
  bool Check(ByteSpan m2) const;

 private:
  Client(const Group& g, BN a);

  const Group* g_;
  BN a_, A_;
  Bytes m1_, s_;
};

}  // namespace starmantle::lobbynet::srp

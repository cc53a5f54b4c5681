/*
 * Runs the client's half of an SRP-6a login on OpenSSL big numbers. A challenge passes checkWork,
 * X turns name, password and salt into the exponent x, and a Client sends Public, answers the
 * server's value with Proof and tests the server's reply with Check. The Group supplies modulus,
 * generator, multiplier and hash to these steps, and a Client keeps only a pointer to it, so the
 * Group must outlive the Client. Bad input comes back as an error Result, while failures of
 * OpenSSL itself throw Fatal.
 */
#include "lobbynet/srp/srp.h"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <thread>

namespace starmantle::lobbynet::srp {

namespace {

const Error ErrBadValue = Error::sentinel("srp: bad value");

// RFC 5054, Appendix A: the 3072-bit group.
constexpr std::string_view kPrime3072 = R"(
  FFFFFFFF FFFFFFFF C90FDAA2 2168C234 C4C6628B 80DC1CD1 29024E08
  8A67CC74 020BBEA6 3B139B22 514A0879 8E3404DD EF9519B3 CD3A431B
  302B0A6D F25F1437 4FE1356D 6D51C245 E485B576 625E7EC6 F44C42E9
  A637ED6B 0BFF5CB6 F406B7ED EE386BFB 5A899FA5 AE9F2411 7C4B1FE6
  49286651 ECE45B3D C2007CB8 A163BF05 98DA4836 1C55D39A 69163FA8
  FD24CF5F 83655D23 DCA3AD96 1C62F356 208552BB 9ED52907 7096966D
  670C354E 4ABC9804 F1746C08 CA18217C 32905E46 2E36CE3B E39E772C
  180E8603 9B2783A2 EC07A28F B5C55DF0 6F4C52C9 DE2BCBF6 95581718
  3995497C EA956AE5 15D22618 98FA0510 15728E5A 8AAAC42D AD33170D
  04507A33 A85521AB DF1CBA64 ECFB8504 58DBEF0A 8AEA7157 5D060C7D
  B3970F85 A6E1E4C7 ABF5AE8C DB0933D7 1E8C94E0 4A25619D CEE3D226
  1AD2EE6B F12FFA06 D98A0864 D8760273 3EC86A64 521F2B18 177B200C
  BBE11757 7A615D6C 770988C0 BAD946E2 08E24FA0 74E5AB31 43DB5BFC
  E0FD108E 4B82D120 A93AD2CA FFFFFFFF FFFFFFFF)";

struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

BN newBN() {
  BN b(BN_new());
  if (!b) throw Fatal("srp: out of memory");
  return b;
}

Ctx newCtx() {
  Ctx c(BN_CTX_new());
  if (!c) throw Fatal("srp: out of memory");
  return c;
}

// Reads big-endian, so leading zero bytes vanish from the number. Code that hashes a value has to
// pad it back to a fixed width.
BN fromBytes(ByteSpan b) {
  BN v(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
  if (!v) throw Fatal("srp: out of memory");
  return v;
}

// base^exp mod N; exp is secret, so the constant-time ladder is used.
BN modExpSecret(const BIGNUM* base, BIGNUM* exp, const BIGNUM* n, BN_CTX* ctx) {
  BN r = newBN();
  // The flag is set on the caller's own number, which is why exp is not const and why Proof passes
  // a copy of x.
  BN_set_flags(exp, BN_FLG_CONSTTIME);
  if (BN_mod_exp(r.get(), base, exp, n, ctx) != 1) throw Fatal("srp: modular exponentiation");
  return r;
}

void wipe(Bytes& b) {
  // Cleansing has to come before clear, which sets the size to 0 but leaves the old bytes in the
  // buffer.
  if (!b.empty()) OPENSSL_cleanse(b.data(), b.size());
  b.clear();
}

}  // namespace

Group::Group(BN n, unsigned g, const EVP_MD* md)
    : n_(std::move(n)),
      g_(newBN()),
      md_(md),
      size_(static_cast<std::size_t>(BN_num_bytes(n_.get()))) {
  BN_set_word(g_.get(), g);
  // pad needs size_ and hash needs md_, so k_ can be computed only here, after the initializers
  // have run.
  Bytes nBytes = pad(n_.get());
  Bytes gBytes = pad(g_.get());
  k_ = hashInt({nBytes, gBytes});
}

Bytes Group::pad(const BIGNUM* v) const {
  Bytes out(size_);
  if (BN_bn2binpad(v, out.data(), static_cast<int>(size_)) < 0)
    throw Fatal("srp: value wider than the group");
  return out;
}

Bytes Group::hash(std::initializer_list<ByteSpan> parts) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> c(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md_)));
  unsigned n = 0;
  bool ok = c && EVP_DigestInit_ex(c.get(), md_, nullptr) == 1;
  for (ByteSpan p : parts) ok = ok && EVP_DigestUpdate(c.get(), p.data(), p.size()) == 1;
  ok = ok && EVP_DigestFinal_ex(c.get(), out.data(), &n) == 1;
  if (!ok) throw Fatal("srp: hash");
  return out;
}

BN Group::hashInt(std::initializer_list<ByteSpan> parts) const { return fromBytes(hash(parts)); }

// The remainder serves only the zero test, and v itself is returned. N is refused because it
// leaves 0, while N + 5 is accepted and stays N + 5. The length limit also ensures that pad can
// later write the value without throwing.
Result<BN> Group::value(ByteSpan b) const {
  if (b.empty() || b.size() > size_) return fail(ErrBadValue);
  BN v = fromBytes(b);
  BN r = newBN();
  Ctx ctx = newCtx();
  BN_mod(r.get(), v.get(), n_.get(), ctx.get());
  if (BN_is_zero(r.get())) return fail(ErrBadValue);
  return v;
}

const Group& lobbyGroup() {
  static const Group group = [] {
    auto n = hexInt(kPrime3072);
    if (!n) throw Fatal("srp: bad constant");
    return Group(std::move(*n), 5, EVP_sha256());
  }();
  return group;
}

Result<BN> hexInt(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return failf("srp: not a hexadecimal digit: {:?}", c);
    digits.push_back(c);
  }
  if (digits.empty()) return fail("srp: no hexadecimal digits");
  BIGNUM* v = nullptr;
  // BN_hex2bn returns how many digits it consumed, so anything but the full count means a partial
  // or failed parse. Only digits reach it, since the loop above refuses signs and prefixes such as
  // "0x".
  if (BN_hex2bn(&v, digits.c_str()) != static_cast<int>(digits.size())) {
    BN_free(v);
    return fail("srp: hexadecimal number does not parse");
  }
  return BN(v);
}

std::string lowerName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(name.data());
  auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, length, c);
    // U8_NEXT has already moved i past the ill-formed bytes, so start to i is exactly the stretch
    // to copy unchanged.
    if (c < 0) {
      out.append(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      continue;
    }
    std::uint8_t buf[U8_MAX_LENGTH];
    std::int32_t n = 0;
    // The lower-case form can have another byte length: U+0130 takes two bytes and maps to "i",
    // which takes one. The result is therefore built separately, not in place.
    U8_APPEND_UNSAFE(buf, n, u_tolower(c));
    out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
  }
  return out;
}

Result<void> checkWork(std::uint32_t time, std::uint32_t memoryKiB, std::uint32_t threads) {
  // This test comes first, so time 0 with 256 threads is reported as too much work, not too
  // little.
  if (threads > 255 || memoryKiB > 1048576 || time > 100)
    return fail("lobby: the server asks for too much work");
  if (time == 0 || threads == 0) return fail("lobby: the server asks for too little work");
  return {};
}

std::uint32_t kdfMemory(std::uint32_t memoryKiB, std::uint32_t threads) {
  std::uint64_t lanes = std::max<std::uint32_t>(threads, 1);
  // With 70 KiB and 2 threads, 70 % 8 is 6 and the result is 64. With 10 KiB it rounds to 8 and is
  // then raised to 16. Taking at least one lane avoids a division by zero, and 64-bit arithmetic
  // keeps 8 x lanes from wrapping.
  std::uint64_t m = memoryKiB - memoryKiB % (4 * lanes);
  m = std::max(m, 8 * lanes);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(m, UINT32_MAX));
}

Result<BN> X(std::string_view user, std::string_view password, ByteSpan salt, std::uint32_t time,
             std::uint32_t memoryKiB, std::uint32_t threads) {
  // The clamp on c.threads below needs an upper bound of at least 1, so zero threads must be
  // refused before it.
  if (time == 0 || threads == 0)
    return fail("srp: key derivation needs at least one pass and one lane");
  std::string secret = lowerName(user);
  secret += ':';
  secret.append(password);
  Bytes tag(32);
  // argon2_context takes a pointer to non-const salt bytes, hence the copy.
  Bytes saltCopy(salt.begin(), salt.end());
  argon2_context c{};
  c.out = tag.data();
  c.outlen = static_cast<std::uint32_t>(tag.size());
  c.pwd = reinterpret_cast<std::uint8_t*>(secret.data());
  c.pwdlen = static_cast<std::uint32_t>(secret.size());
  c.salt = saltCopy.data();
  c.saltlen = static_cast<std::uint32_t>(saltCopy.size());
  c.t_cost = time;
  c.m_cost = kdfMemory(memoryKiB, threads);
  c.lanes = threads;
  // Fewer workers than lanes give the same tag.
  c.threads = std::clamp<std::uint32_t>(std::thread::hardware_concurrency(), 1, threads);
  c.version = ARGON2_VERSION_13;
  int rc = argon2_ctx(&c, Argon2_id);
  // Placed before rc is examined so that the failure path runs it too.
  OPENSSL_cleanse(secret.data(), secret.size());
  if (rc != ARGON2_OK) {
    wipe(tag);
    return failf("srp: key derivation: {}", argon2_error_message(rc));
  }
  BN x = fromBytes(tag);
  wipe(tag);
  return x;
}

Client::Client(const Group& g, BN a) : g_(&g), a_(std::move(a)) {
  Ctx ctx = newCtx();
  A_ = modExpSecret(g.G(), a_.get(), g.N(), ctx.get());
}

// A moved-from Client has empty buffers, which wipe accepts. a_ needs no line here, since its
// deleter clears the number before freeing it.
Client::~Client() {
  wipe(s_);
  wipe(m1_);
}

Result<Client> Client::make(const Group& g) {
  Bytes a(32);
  if (RAND_bytes(a.data(), static_cast<int>(a.size())) != 1)
    return fail("srp: no secure random bytes");
  Client c(g, fromBytes(a));
  wipe(a);
  return c;
}

Client Client::withSecret(const Group& g, ByteSpan a) { return Client(g, fromBytes(a)); }

Bytes Client::Public() const { return g_->pad(A_.get()); }

Result<Bytes> Client::Proof(const BIGNUM* x, ByteSpan b) {
  auto B = g_->value(b);
  if (!B) return fail(B.error());
  Bytes padA = Public();
  Bytes padB = g_->pad(B->get());
  BN u = g_->hashInt({padA, padB});
  // With u = 0 the exponent a + u * x would be just a, and the password would no longer enter it.
  if (BN_is_zero(u.get())) return fail(ErrBadValue);

  Ctx ctx = newCtx();
  const BIGNUM* n = g_->N();
  BN xc(BN_dup(x));
  if (!xc) throw Fatal("srp: out of memory");
  BN gx = modExpSecret(g_->G(), xc.get(), n, ctx.get());
  // base = (B - k * g^x) mod N, taken into 0..N-1 even when negative.
  BN base = newBN();
  BN_mul(base.get(), g_->k(), gx.get(), ctx.get());
  // The product k * g^x is usually far larger than B, so this is often negative. With N = 23, B =
  // 5 and a product of 40 it gives -35, which BN_nnmod turns into 11.
  BN_sub(base.get(), B->get(), base.get());
  BN_nnmod(base.get(), base.get(), n, ctx.get());
  // exp = a + u * x, not reduced.
  BN exp = newBN();
  // Reducing this by N would change the result, because powers of g repeat with the group's order,
  // not with N.
  BN_mul(exp.get(), u.get(), x, ctx.get());
  BN_add(exp.get(), exp.get(), a_.get());
  BN S = modExpSecret(base.get(), exp.get(), n, ctx.get());

  wipe(s_);
  // s_ must be set before m1_, whose hash covers it. Check later uses both.
  s_ = g_->pad(S.get());
  m1_ = g_->hash({padA, padB, s_});
  return m1_;
}

bool Client::Check(ByteSpan m2) const {
  // An empty m1_ marks that no Proof has succeeded yet, as Proof assigns it only at its end.
  if (m1_.empty()) return false;
  Bytes want = g_->hash({Public(), m1_, s_});
  // The length test comes first because CRYPTO_memcmp reads want.size() bytes from both sides.
  return m2.size() == want.size() && CRYPTO_memcmp(m2.data(), want.data(), want.size()) == 0;
}

}  // namespace starmantle::lobbynet::srp

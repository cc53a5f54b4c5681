/*
 * Runs a TLS client session over a plain Conn and presents it as a Conn again. Outgoing ciphertext
 * leaves through flush and incoming ciphertext enters through fill, so handshake and read loop
 * between the two until OpenSSL has what it needs. DialTLS prepares the trusted roots, connects,
 * sets the name to verify and finishes the handshake before it returns the connection. mu_ guards
 * the session and both buffers; rmu_ admits one reader at a time.
 */
#include "netplay/tls.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <mutex>

#include "netplay/errors.h"

namespace starmantle::netplay {

namespace {

// The latest OpenSSL error of this thread, or what.
Error tlsError(std::string_view what) {
  // This takes the earliest entry of the thread's error queue. The rest is cleared because
  // SSL_get_error consults the same queue, and a leftover would distort a later result.
  unsigned long e = ERR_get_error();
  ERR_clear_error();
  if (e == 0) return errorf("netplay: tls: {}", what);
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return errorf("netplay: tls: {}: {}", what, buf);
}

// A TLS session over a connection. OpenSSL works on memory buffers here, so
// the connection's reads run without the session's lock and a blocked read
// never holds up a write.
class TlsConn : public Conn {
 public:
  TlsConn(std::shared_ptr<Conn> raw, SSL* ssl) : raw_(std::move(raw)), ssl_(ssl) {
    rbio_ = BIO_new(BIO_s_mem());
    wbio_ = BIO_new(BIO_s_mem());
    // The session takes ownership of both buffers here, so the destructor frees only ssl_.
    SSL_set_bio(ssl_, rbio_, wbio_);
  }
  ~TlsConn() override { SSL_free(ssl_); }

  Result<void> handshake() {
    for (;;) {
      int r = 0, err = 0;
      {
        std::lock_guard lock(mu_);
        r = SSL_do_handshake(ssl_);
        err = SSL_get_error(ssl_, r);
        // Output goes out before the result is looked at: a finished step may leave a last message
        // and a failed one an alert.
        if (auto f = flush(); !f) return f;
      }
      if (r == 1) return {};
      if (err != SSL_ERROR_WANT_READ) {
        // A rejected certificate gets its own message, as the general handshake error would hide
        // the reason.
        long v = SSL_get_verify_result(ssl_);
        if (v != X509_V_OK) {
          ERR_clear_error();
          return failf("netplay: tls: certificate verify failed: {}",
                       X509_verify_cert_error_string(v));
        }
        return fail(tlsError("handshake"));
      }
      if (auto f = fill(); !f)
        return fail(f.error().is(ErrEOF) ? Error(ErrUnexpectedEOF) : f.error());
    }
  }

  Result<std::size_t> read(std::span<std::uint8_t> buf) override {
    // rmu_ is taken before mu_ and held across fill, so two readers cannot feed ciphertext in the
    // wrong order. mu_ is released before fill waits.
    std::lock_guard rlock(rmu_);
    if (buf.empty()) return std::size_t{0};
    for (;;) {
      {
        std::lock_guard lock(mu_);
        if (closed_) return fail(ErrClosedConn);
        int n = SSL_read(ssl_, buf.data(),
                         static_cast<int>(std::min<std::size_t>(buf.size(), 1 << 30)));
        // The error must be fetched right after SSL_read on the same thread, before flush makes
        // further OpenSSL calls.
        int err = SSL_get_error(ssl_, n);
        if (auto f = flush(); !f) return fail(f.error());
        if (n > 0) return static_cast<std::size_t>(n);
        // The peer's TLS close message is the orderly end of the stream.
        if (err == SSL_ERROR_ZERO_RETURN) return fail(ErrEOF);
        if (err != SSL_ERROR_WANT_READ) return fail(tlsError("read"));
      }
      if (auto f = fill(); !f) return fail(f.error());
    }
  }

  Result<void> write(ByteSpan data) override {
    std::lock_guard lock(mu_);
    if (closed_) return fail(ErrClosedConn);
    std::size_t done = 0;
    // At most 1 MiB is encrypted per turn: 2.5 MiB takes three turns, each flushed before the
    // next. Holding mu_ throughout keeps concurrent writes from mixing, and empty data succeeds
    // without a turn.
    while (done < data.size()) {
      int n = SSL_write(ssl_, data.data() + done,
                        static_cast<int>(std::min<std::size_t>(data.size() - done, 1 << 20)));
      if (n <= 0) return fail(tlsError("write"));
      done += static_cast<std::size_t>(n);
      // Out record by record, so the buffer stays small.
      if (auto f = flush(); !f) return f;
    }
    return {};
  }

  Result<void> close() override {
    {
      std::lock_guard lock(mu_);
      if (closed_) return fail(ErrClosedConn);
      closed_ = true;
      // This queues the closing message, and flush tries to send it. A failure there is ignored so
      // that the connection below is closed regardless, which also ends a read waiting in fill.
      SSL_shutdown(ssl_);
      (void)flush();
    }
    return raw_->close();
  }

  Result<void> setReadDeadline(Deadline t) override { return raw_->setReadDeadline(t); }
  Result<void> setWriteDeadline(Deadline t) override { return raw_->setWriteDeadline(t); }
  std::string localAddr() const override { return raw_->localAddr(); }
  std::string remoteAddr() const override { return raw_->remoteAddr(); }

 private:
  // What OpenSSL has to send goes to the connection; under mu_.
  Result<void> flush() {
    while (BIO_ctrl_pending(wbio_) > 0) {
      std::uint8_t buf[16384];
      int n = BIO_read(wbio_, buf, sizeof buf);
      if (n <= 0) break;
      if (auto r = raw_->write({buf, static_cast<std::size_t>(n)}); !r) return r;
    }
    return {};
  }

  // Bytes from the connection into OpenSSL; the read itself runs unlocked.
  Result<void> fill() {
    std::uint8_t buf[16384];
    auto n = raw_->read(buf);
    if (!n) return fail(n.error());
    // The buffer belongs to the session, so the lock is needed again once the bytes have arrived.
    std::lock_guard lock(mu_);
    BIO_write(rbio_, buf, static_cast<int>(*n));
    return {};
  }

  std::shared_ptr<Conn> raw_;
  SSL* ssl_;
  BIO* rbio_ = nullptr;
  BIO* wbio_ = nullptr;
  std::mutex mu_, rmu_;
  bool closed_ = false;
};

struct CtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

Result<std::unique_ptr<SSL_CTX, CtxFree>> newContext(const TlsConfig& cfg) {
  std::unique_ptr<SSL_CTX, CtxFree> ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx) return fail(tlsError("context"));
  SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // Roots given in the configuration replace the system's; they are not added to them.
  if (cfg.rootsPEM.empty()) {
    if (SSL_CTX_set_default_verify_paths(ctx.get()) != 1) return fail(tlsError("system roots"));
    return ctx;
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(cfg.rootsPEM.data(), static_cast<int>(cfg.rootsPEM.size())), BIO_free);
  X509_STORE* store = SSL_CTX_get_cert_store(ctx.get());
  int added = 0;
  // Reading stops at the first block that does not parse, the end of the text included. That
  // leaves an error queued, hence the clearing below. The store holds its own reference, so x is
  // freed at once.
  while (X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, x);
    X509_free(x);
    ++added;
  }
  ERR_clear_error();
  if (added == 0) return fail("netplay: tls: no certificate in the trusted roots");
  return ctx;
}

}  // namespace

Result<std::shared_ptr<Conn>> DialTLS(std::string_view address, Duration timeout,
                                      const TlsConfig& cfg) {
  auto hp = SplitHostPort(address);
  if (!hp) return fail(hp.error());
  std::string name = cfg.serverName.empty() ? hp->first : cfg.serverName;
  auto ctx = newContext(cfg);
  if (!ctx) return fail(ctx.error());
  // Taken before the dial so that both steps share the timeout: with 5 s allowed and 2 s spent
  // connecting, the handshake has 3 s left.
  auto deadline = Clock::now() + timeout;
  auto raw = DialTCP(address, timeout);
  if (!raw) return fail(raw.error());
  // The session keeps its own reference to the context, which may therefore be released when this
  // function returns.
  SSL* ssl = SSL_new(ctx->get());
  if (!ssl) {
    (void)(*raw)->close();
    return fail(tlsError("session"));
  }
  // An IP address is matched against the certificate's address entries and is not sent as a server
  // name, since that extension carries host names only.
  if (isIP(name)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl, name.c_str());
    SSL_set1_host(ssl, name.c_str());
  }
  SSL_set_connect_state(ssl);
  // From here the TlsConn owns ssl and frees it on each failing return below.
  auto c = std::make_shared<TlsConn>(*raw, ssl);
  if (auto r = c->setDeadline(deadline); !r) return fail(r.error());
  if (auto r = c->handshake(); !r) {
    (void)(*raw)->close();
    return fail(r.error());
  }
  // Without this the dial's deadline would stay in force and cut off later reads and writes.
  if (auto r = c->setDeadline({}); !r) return fail(r.error());
  return std::shared_ptr<Conn>(c);
}

}  // namespace starmantle::netplay

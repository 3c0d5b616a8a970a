/*
 * Computes MD5 and SHA-256 through one shared wrapper around an OpenSSL digest context. Each
 * public stream class forwards to its State, which differs only in the algorithm it passes to
 * Digest. The one-shot functions use the same streams, so both forms give the same text for the
 * same bytes.
 */
#include "platform/io/hashes.h"

#include <openssl/evp.h>

namespace platform {
namespace {

// High half of each byte first: 0xAF becomes "af".
std::string ToHex(const unsigned char* bytes, unsigned length) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned i = 0; i < length; ++i) {
    hex.push_back(digits[bytes[i] >> 4]);
    hex.push_back(digits[bytes[i] & 15]);
  }
  return hex;
}

// One EVP digest context; the hex is computed once and kept.
class Digest {
 public:
  explicit Digest(const EVP_MD* md) : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, md, nullptr); }
  ~Digest() { EVP_MD_CTX_free(ctx_); }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;
  void Update(std::string_view data) {
    // Data given after Final is ignored, since the context is already finished and the kept hex
    // would not change.
    if (final_.empty()) EVP_DigestUpdate(ctx_, data.data(), data.size());
  }
  std::string Final() {
    // A filled final_ doubles as the finished mark; an OpenSSL context must not be finalised twice
    // without a new init.
    if (final_.empty()) {
      unsigned char out[EVP_MAX_MD_SIZE];
      unsigned length = 0;
      EVP_DigestFinal_ex(ctx_, out, &length);
      final_ = ToHex(out, length);
    }
    return final_;
  }

 private:
  // Owned; copying is deleted because two owners would free it twice.
  EVP_MD_CTX* ctx_;
  std::string final_;
};

}  // namespace

struct Md5Stream::State : Digest {
  State() : Digest(EVP_md5()) {}
};
struct Sha256Stream::State : Digest {
  State() : Digest(EVP_sha256()) {}
};

Md5Stream::Md5Stream() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
Md5Stream::~Md5Stream() = default;
void Md5Stream::Update(std::string_view data) { state_->Update(data); }
std::string Md5Stream::FinalHex() { return state_->Final(); }

Sha256Stream::Sha256Stream() : state_(std::make_unique<State>()) {}
Sha256Stream::~Sha256Stream() = default;
void Sha256Stream::Update(std::string_view data) { state_->Update(data); }
std::string Sha256Stream::FinalHex() { return state_->Final(); }

std::string Md5Hex(std::string_view data) {
  Md5Stream s;
  s.Update(data);
  return s.FinalHex();
}

std::string Sha256Hex(std::string_view data) {
  Sha256Stream s;
  s.Update(data);
  return s.FinalHex();
}

}  // namespace platform

/*
 * Signs and verifies messages and derives public keys through OpenSSL's EVP interface, with a
 * strict base64 codec between text and raw bytes. Verify decodes both texts and checks their
 * lengths before OpenSSL sees them. Sign and PublicKeyOf read the private key from its PEM file on
 * each call and encode the raw result. Nothing is kept between calls, and the smart pointers free
 * the OpenSSL objects on every early return.
 */
#include "platform/io/ed25519.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace platform {
namespace {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CtxPtr = std::unique_ptr<EVP_MD_CTX, CtxFree>;

// Null when the file cannot be opened, does not parse, or holds another kind of key. With no
// password callback, OpenSSL's default one asks on the terminal when the PEM is encrypted.
KeyPtr LoadPrivateKey(const std::filesystem::path& pem) {
  FILE* f = std::fopen(pem.c_str(), "rb");
  if (!f) return nullptr;
  KeyPtr key(PEM_read_PrivateKey(f, nullptr, nullptr, nullptr));
  std::fclose(f);
  // The PEM reader accepts other key types too, such as RSA, so the type is checked here; the
  // unique_ptr frees a refused key.
  if (key && EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
  return key;
}

}  // namespace

std::string Ed25519::Base64Encode(std::string_view bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for every started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter where char is signed: a byte from 0x80 up would otherwise be sign-extended
    // over its neighbours. "Man" packs to 0x4D616E, whose four 6-bit parts 19, 22, 5, 46 give
    // "TWFu".
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += table[v & 63];
  }
  // One or two bytes left over fill the high bits and the rest stay zero: "M" becomes "TQ==" and
  // "Ma" becomes "TWE=".
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += table[v >> 18];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<std::string> Ed25519::Base64Decode(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  // Unpadded text is refused here. Empty text passes and decodes to an empty string, not to
  // nothing.
  if (text.size() % 4 != 0) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int j = 0; j < 4; ++j) {
      char c = text[i + j];
      // Padding counts only in the last two places of the last group; anywhere else '=' goes to
      // value(), which refuses it.
      if (c == '=' && last && j >= 2) {
        v[j] = 0;
        ++pad;
        continue;
      }
      // A character after padding has begun, as in "TQ=A", is refused.
      if (pad > 0) return std::nullopt;
      v[j] = value(c);
      if (v[j] < 0) return std::nullopt;
    }
    // Packs four 6-bit values into 24 bits. "TQ==" gives 0x4D0000, whose low 16 bits are zero, so
    // it decodes to "M"; "TR==" gives 0x4D1000 and is refused below, so two texts cannot stand for
    // the same bytes.
    uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out += char(n >> 16);
    if (pad < 2) out += char((n >> 8) & 255);
    if (pad < 1) out += char(n & 255);
    // Canonical form only: the bits dropped by padding must be zero.
    if ((pad == 1 && (n & 0xff)) || (pad == 2 && (n & 0xffff))) return std::nullopt;
  }
  return out;
}

bool Ed25519::Verify(std::string_view publicKeyBase64, std::string_view message, std::string_view signatureBase64) {
  auto raw = Base64Decode(publicKeyBase64);
  auto sig = Base64Decode(signatureBase64);
  // The null tests come first because the size calls need a decoded value.
  if (!raw || raw->size() != 32 || !sig || sig->size() != 64) return false;
  KeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                         reinterpret_cast<const unsigned char*>(raw->data()), raw->size()));
  if (!key) return false;
  CtxPtr ctx(EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a digest
  // named here.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Ed25519 works only through the one-shot call, with the whole message in memory. Only 1 means a
  // match: a mismatch gives 0 and other errors may be negative, so the result must not be used as
  // a bool.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig->data()), sig->size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::optional<std::string> Ed25519::Sign(const std::filesystem::path& privateKeyPem, std::string_view message) {
  KeyPtr key = LoadPrivateKey(privateKeyPem);
  if (!key) return std::nullopt;
  CtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return std::nullopt;
  unsigned char sig[64];
  // Goes in as the room in sig and comes back as the bytes written.
  size_t length = sizeof(sig);
  if (EVP_DigestSign(ctx.get(), sig, &length, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) != 1)
    return std::nullopt;
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(sig), length));
}

std::optional<std::string> Ed25519::PublicKeyOf(const std::filesystem::path& privateKeyPem) {
  KeyPtr key = LoadPrivateKey(privateKeyPem);
  if (!key) return std::nullopt;
  unsigned char raw[32];
  size_t length = sizeof(raw);
  if (EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != 32) return std::nullopt;
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(raw), length));
}

}  // namespace platform

#pragma once
// Ed25519 signatures (OpenSSL). Keys and signatures travel as base64 text: a public key is the
// raw 32 bytes, a signature the raw 64 bytes. Private keys are PEM files (openssl genpkey).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Ed25519 {
 public:
  // False for any malformed key or signature, never an exception.
  static bool Verify(std::string_view publicKeyBase64, std::string_view message, std::string_view signatureBase64);
  static std::optional<std::string> Sign(const std::filesystem::path& privateKeyPem, std::string_view message);
  static std::optional<std::string> PublicKeyOf(const std::filesystem::path& privateKeyPem);

  static std::string Base64Encode(std::string_view bytes);
  // Nothing for text that is not canonical base64 (whitespace at the ends is ignored).
  static std::optional<std::string> Base64Decode(std::string_view text);
};

}  // namespace platform

// Argon2id password hashes; see password_hash.h.
#include "host/terminal/password_hash.h"

#include <sodium.h>

#include <cstdlib>

namespace {

void InitSodium() {
  // sodium_init is safe to call again; it fails only without a random source.
  if (sodium_init() < 0) std::abort();
}

}  // namespace

std::string HashPassword(const std::string& password) {
  InitSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return "";
  return hash;
}

bool VerifyPassword(const std::string& hash, const std::string& password) {
  InitSodium();
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void VerifyNothing(const std::string& password) {
  // The hash of 32 random bytes nobody kept, made with the same parameters
  // as HashPassword; what it is checked against does not matter.
  static const char kDecoy[] =
      "$argon2id$v=19$m=65536,t=2,p=1$QqteJb6rXS3bzLF9FGj4pQ$"
      "vMcrW7pOAqzN3D0aUcCWdMRXIWfxYGgzzIXF7AATEoA";
  VerifyPassword(kDecoy, password);
}

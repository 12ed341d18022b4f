// Callers' passwords as the user base keeps them: Argon2id hashes in
// libsodium's string form (algorithm, parameters, salt and hash in one text),
// never the password itself.
#pragma once

#include <string>

// The hash of `password` with a fresh salt; empty when memory ran out.
std::string HashPassword(const std::string& password);

// True when `password` is the one `hash` was made from. An empty or
// malformed hash matches nothing.
bool VerifyPassword(const std::string& hash, const std::string& password);

// Takes as long as VerifyPassword against a real hash and matches nothing:
// a name that is not in the user base costs the same time as a wrong
// password, so the time of the answer does not tell which names exist.
void VerifyNothing(const std::string& password);

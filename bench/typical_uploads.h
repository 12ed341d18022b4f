// The uploads a BBS typically gets: ZIP archives of a few hundred KB with a
// handful to a few dozen members: a utility, a game with its data files, a
// collection of texts, a program with its sources. Each carries a
// FILE_ID.DIZ. Their bytes are made from fixed seeds, so every run of the
// benchmark checks the same archives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Makes the archives in `dir`; an error text, empty when they are made.
std::string MakeTypicalUploads(const std::filesystem::path& dir,
                               std::vector<std::filesystem::path>& archives);

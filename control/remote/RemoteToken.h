// The remote page's token: 128 random bits as 32 lowercase hex characters, kept in
// "<data folder>/remote-token" (mode 0600, written whole into a new file and renamed into place),
// so that a link stays good across runs until a new token is made. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace control {

inline constexpr const char* kRemoteTokenFile = "remote-token";

// A new token from the system's random source. Throws std::runtime_error when it gives none.
std::string MakeRemoteToken();
// True for 32 lowercase hex characters.
bool IsRemoteToken(std::string_view text);
// The token kept in the folder, made and kept there when there is none (or not a token). Throws
// std::runtime_error naming the file when it cannot be written.
std::string LoadOrMakeRemoteToken(const std::filesystem::path& dataFolder);
// Writes `token` as the folder's token, replacing the one there. Throws as LoadOrMakeRemoteToken.
void KeepRemoteToken(const std::filesystem::path& dataFolder, const std::string& token);
// Compares in time that depends on the lengths only, not on where the texts differ.
bool SameToken(std::string_view given, std::string_view token);

}  // namespace control

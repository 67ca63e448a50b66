// The QR code of a text as a picture the UI shows: its modules (libqrencode, error correction level
// M) black on white with a quiet zone of 4 modules, each module a square of whole pixels, so that
// the code reads on either look of the board. Any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/resources/Resources.h"

namespace board {

inline constexpr int kQrQuietModules = 4;

// The code's modules, row by row (true: dark), without the quiet zone; none when the text does
// not fit a code.
struct QrModules {
  int size = 0;
  std::vector<bool> dark;
};
std::optional<QrModules> EncodeQr(const std::string& text);

// The picture of `text`'s code as large as fits in `side` pixels with whole-pixel modules (at
// least one pixel each); none when the text does not fit a code.
std::optional<engine::PixelPicture> QrPicture(const std::string& text, int side);

}  // namespace board

// QrPicture: libqrencode's modules, scaled up into RGBA pixels.
#include "app/QrPicture.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace board {

// Version 0 lets libqrencode pick the smallest symbol that holds the text. The unique_ptr gives
// the library's result back through QRcode_free on every way out, so the modules are copied before
// it goes.
std::optional<QrModules> EncodeQr(const std::string& text) {
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M),
                                                             &QRcode_free);
  if (!code || code->width <= 0) return std::nullopt;
  QrModules modules;
  modules.size = code->width;
  modules.dark.resize(static_cast<std::size_t>(code->width) * code->width);
  // The lowest bit of each byte is the module's colour; the others say what part of the code it is.
  for (std::size_t i = 0; i < modules.dark.size(); ++i) modules.dark[i] = (code->data[i] & 1) != 0;
  return modules;
}

std::optional<engine::PixelPicture> QrPicture(const std::string& text, int side) {
  const auto modules = EncodeQr(text);
  if (!modules) return std::nullopt;
  // The quiet zone counts on both sides: a 21-module code is 29 across, so a side of 300 gives
  // scale 10 and a picture of 290 pixels. A side of 20 still gives scale 1, and the picture is
  // then 29 pixels, larger than asked.
  const int across = modules->size + 2 * kQrQuietModules;
  const int scale = std::max(1, side / across);
  engine::PixelPicture picture;
  picture.width = picture.height = across * scale;
  // Opaque white everywhere, so the quiet zone and the light modules need no drawing.
  picture.rgba.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0xFF);
  for (int y = 0; y < modules->size; ++y)
    for (int x = 0; x < modules->size; ++x) {
      if (!modules->dark[static_cast<std::size_t>(y) * modules->size + x]) continue;
      for (int py = 0; py < scale; ++py) {
        // At scale 10, module row 0 starts at pixel row 40, below the quiet zone.
        const int row = (y + kQrQuietModules) * scale + py;
        auto* at =
            picture.rgba.data() +
            (static_cast<std::size_t>(row) * picture.width + static_cast<std::size_t>(x + kQrQuietModules) * scale) * 4;
        for (int px = 0; px < scale; ++px, at += 4) at[0] = at[1] = at[2] = 0;  // alpha stays 255
      }
    }
  return picture;
}

}  // namespace board

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The quoted rows of an XPM file.
std::vector<std::string> XpmRows(const std::string& path) {
  std::ifstream file(path);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> rows;
  for (std::size_t open = text.find('"'); open != std::string::npos;) {
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string::npos) break;
    rows.push_back(text.substr(open + 1, close - open - 1));
    open = text.find('"', close + 1);
  }
  return rows;
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
         static_cast<std::uint8_t>(s[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

// The Windows build's icon (MainIcon.ico, 32 x 32, 16 colours) shows the same
// picture as the XPM file the Linux build uses (MainIcon.xpm): every pixel has the XPM's colour,
// and the XPM's transparent pixels are transparent in the icon's mask.
TEST(MainIcon, TheIconFileShowsTheSamePicture) {
  std::ifstream file(P1_APP_SOURCE_DIR "/MainIcon.ico", std::ios::binary);
  ASSERT_TRUE(file) << "MainIcon.ico not found";
  const std::string ico((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(ico.size(), 22u);
  ASSERT_EQ(static_cast<unsigned char>(ico[6]), 32);  // width
  ASSERT_EQ(static_cast<unsigned char>(ico[7]), 32);  // height
  const std::size_t image = Le32(ico, 18);
  ASSERT_EQ(Le32(ico, image + 4), 32u);
  ASSERT_EQ(static_cast<unsigned char>(ico[image + 14]), 4);  // bits per pixel
  const std::size_t palette = image + 40;
  const std::size_t colours = palette + 16 * 4;
  const std::size_t mask = colours + 32 * 16;
  ASSERT_EQ(ico.size(), mask + 32 * 4);

  const std::vector<std::string> xpm = XpmRows(P1_APP_SOURCE_DIR "/MainIcon.xpm");
  ASSERT_FALSE(xpm.empty()) << "MainIcon.xpm not found";
  std::istringstream header(xpm[0]);
  int width = 0, height = 0, count = 0, perPixel = 0;
  header >> width >> height >> count >> perPixel;
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  ASSERT_EQ(perPixel, 1);
  std::map<char, std::string> xpmColours;  // "None" or "RRGGBB"
  for (int i = 1; i <= count; ++i) {
    const std::string& line = xpm.at(i);
    const std::string value = line.substr(line.rfind(' ') + 1);
    xpmColours[line[0]] = value == "None" ? value : value.substr(1);
  }
  for (int y = 0; y < 32; ++y) {
    const std::string& row = xpm.at(1 + count + y);
    const int fileRow = 31 - y;  // bottom-up
    for (int x = 0; x < 32; ++x) {
      const auto byte = static_cast<unsigned char>(ico[colours + fileRow * 16 + x / 2]);
      const int index = x % 2 == 0 ? byte >> 4 : byte & 0x0F;
      const auto maskByte = static_cast<unsigned char>(ico[mask + fileRow * 4 + x / 8]);
      const bool transparent = (maskByte >> (7 - x % 8)) & 1;
      const std::string& expected = xpmColours.at(row[x]);
      EXPECT_EQ(transparent, expected == "None") << x << "," << y;
      if (expected == "None") continue;
      char rgb[7];
      std::snprintf(rgb, sizeof rgb, "%02X%02X%02X",
                    static_cast<unsigned char>(ico[palette + index * 4 + 2]),
                    static_cast<unsigned char>(ico[palette + index * 4 + 1]),
                    static_cast<unsigned char>(ico[palette + index * 4]));
      EXPECT_EQ(rgb, expected) << x << "," << y;
    }
  }
}

}  // namespace

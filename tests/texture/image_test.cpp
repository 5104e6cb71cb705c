// Decoding texture images: the four formats, broken and oversized files, and
// fitting an image to a size limit.
#include "texture/texture_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image_files.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

TEST(ImageTest, DecodesTheFourFormatsBottomRowFirst) {
  const fs::path folder = fs::temp_directory_path() / "tessaly-images";
  fs::create_directories(folder);
  for (const char* name : {"a.png", "a.tga", "a.bmp", "a.jpg"}) {
    test::WriteCheckerboard(folder / name, 8, 4);
    std::string bytes, error;
    ASSERT_TRUE(ReadFileBytes(folder / name, kTextureMemoryBudget, bytes, error)) << error;
    TImage image;
    ASSERT_TRUE(DecodeImage(bytes, kTextureMemoryBudget, image, error)) << name << ": " << error;
    EXPECT_EQ(image.Width, 8);
    EXPECT_EQ(image.Height, 4);
    // The file's top-left pixel is white, so the first row in memory (the
    // bottom one) starts black: 4 rows of 2 x 2 squares.
    EXPECT_LT(image.Pixels[0], 40) << name;
    EXPECT_GT(image.Pixels[size_t(3 * 8) * 4], 215) << name;
    EXPECT_EQ(image.Pixels[3], 255) << name;
  }
  fs::remove_all(folder);
}

TEST(ImageTest, BrokenHugeAndEmptyImagesFailWithAReason) {
  std::string truncated = test::CheckerboardPng(64, 64);
  truncated.resize(truncated.size() / 2);
  // A chunk that claims 700 MB in a file of a few dozen bytes: the decoder
  // would reserve the claim before reading it.
  std::string overlong = test::PngHeader(8, 8) + std::string("\x2a\x4d\x45\x53IDAT", 8) + "data";
  struct {
    const char* what;
    std::string bytes;
    uint64_t budget;
  } cases[] = {
      {"empty", "", kTextureMemoryBudget},
      {"not an image", "hello, world", kTextureMemoryBudget},
      {"truncated", truncated, kTextureMemoryBudget},
      // A header that claims 30000 x 30000 pixels: over the budget, refused
      // before anything is decoded.
      {"huge", test::PngHeader(30000, 30000), kTextureMemoryBudget},
      {"over what is left", test::CheckerboardPng(64, 64), 64 * 64 * 4 - 1},
      // The decoder would write past its tables.
      {"JPEG Huffman table too long", test::JpegWithOversizedHuffmanTable(), kTextureMemoryBudget},
      {"the same after fill bytes", "\xFF\xFF\xFF" + test::JpegWithOversizedHuffmanTable(),
       kTextureMemoryBudget},
      {"PNG chunk longer than the file", overlong, kTextureMemoryBudget},
  };
  for (const auto& c : cases) {
    TImage image;
    std::string error;
    EXPECT_FALSE(DecodeImage(c.bytes, c.budget, image, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(ImageTest, PngChunksFitWalksTheChunksOfAWholeFile) {
  const std::string png = test::CheckerboardPng(16, 16);
  EXPECT_TRUE(PngChunksFit(png));
  EXPECT_TRUE(PngChunksFit("not a PNG at all"));
  // Bytes after the end chunk are not the decoder's concern.
  EXPECT_TRUE(PngChunksFit(png + "trailing"));
  // A data chunk cut short by the end of the file.
  EXPECT_FALSE(PngChunksFit(png.substr(0, 33) + std::string("\0\0\1\0IDAT", 8) + "short"));
}

TEST(ImageTest, ShrinkToFitHalvesUntilBothSidesFit) {
  struct {
    int width, height, max, expectedWidth, expectedHeight;
  } cases[] = {{16, 8, 4, 4, 2},
               {5, 3, 2, 2, 1},
               {1, 4096, 1024, 1, 1024},
               {8, 8, 8, 8, 8},
               {8, 8, 0, 8, 8}};
  for (const auto& c : cases) {
    TImage image{c.width, c.height, std::vector<uint8_t>(size_t(c.width * c.height * 4), 200)};
    ShrinkToFit(image, c.max);
    EXPECT_EQ(image.Width, c.expectedWidth);
    EXPECT_EQ(image.Height, c.expectedHeight);
    EXPECT_EQ(image.Pixels.size(), size_t(image.Width * image.Height * 4));
    EXPECT_EQ(image.Pixels.back(), 200);
  }
}

}  // namespace
}  // namespace tessaly

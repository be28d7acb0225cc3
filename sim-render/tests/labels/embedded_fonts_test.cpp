/*
 * Compares the fonts built into the program with the files they came from, then opens them in
 * FreeType to check their names and glyphs. A table of cases drives the first two tests, while the
 * third keeps its own short table of the two icon fonts. There it walks the glyph table and the
 * font's character map and requires both to hold the same codepoints. Each test gets a fresh
 * FreeType library.
 */
#include "sim_render/labels/embedded_fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "render_internals.h"

namespace {

struct EmbeddedFontCase {
  const char* name;
  std::span<const std::byte> (*bytes)() noexcept;
  const char* source_path;
  const char* family;
  // Codepoints the program draws from this font.
  std::vector<unsigned long> codepoints;
};

// The stream buffer iterators copy raw bytes, white space included. A file that cannot be opened
// yields an empty vector and no error, so callers must check for that before comparing.
std::vector<std::byte> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
  return bytes;
}

const std::vector<EmbeddedFontCase>& font_cases() {
  static const std::vector<EmbeddedFontCase> cases = {
      {"roboto_mono",
       sim_render::labels::fonts::roboto_mono,
       KELVARI_FONT_ROBOTO_MONO,
       "Roboto Mono",
       {'K', 'V', 'M', 'N', 'P', 'B', '0', '9', 'W', 'E', 'S', ' '}},
      {"material_icons",
       sim_render::labels::fonts::material_icons,
       KELVARI_FONT_MATERIAL_ICONS,
       "Material Icons",
       {0xE3AE, 0xE913, 0xE8B8, 0xE034, 0xE037, 0xE047, 0xE166, 0xE15A, 0xE14D, 0xE872}},
      {"material_symbols",
       sim_render::labels::fonts::material_symbols,
       KELVARI_FONT_MATERIAL_SYMBOLS,
       "Material Symbols Outlined",
       {0xE6D0, 0xF74D}},
  };
  return cases;
}

class EmbeddedFontsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library_), 0); }
  // This also releases a face left open when a failed ASSERT leaves the test before FT_Done_Face.
  void TearDown() override { FT_Done_FreeType(library_); }
  FT_Library library_ = nullptr;
};

TEST_F(EmbeddedFontsTest, EmbeddedBytesAreTheConfiguredFilesExactly) {
  for (const auto& font : font_cases()) {
    SCOPED_TRACE(font.name);
    const auto embedded = font.bytes();
    const auto on_disk = read_file(font.source_path);
    ASSERT_FALSE(on_disk.empty());
    ASSERT_EQ(embedded.size(), on_disk.size());
    // std::equal is given no end for the file's bytes, so the size check above has to come first
    // to keep it from reading past them.
    EXPECT_TRUE(std::equal(embedded.begin(), embedded.end(), on_disk.begin()));
    // A second call hands out the same storage, valid for the life of the process.
    EXPECT_EQ(font.bytes().data(), embedded.data());
  }
}

TEST_F(EmbeddedFontsTest, EachFontParsesWithTheExpectedFamilyAndHasTheGlyphsTheProgramDraws) {
  for (const auto& font : font_cases()) {
    SCOPED_TRACE(font.name);
    const auto bytes = font.bytes();
    FT_Face face = nullptr;
    // FreeType makes no copy and reads from this memory for as long as the face is open, so the
    // bytes must outlive the face.
    ASSERT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                 static_cast<FT_Long>(bytes.size()), 0, &face),
              0);
    EXPECT_EQ(std::string(face->family_name), font.family);
    EXPECT_EQ(std::string(face->style_name), "Regular");
    for (const unsigned long codepoint : font.codepoints) {
      EXPECT_NE(FT_Get_Char_Index(face, codepoint), 0u) << "U+" << std::hex << std::uppercase << codepoint;
    }
    FT_Done_Face(face);
  }
}

// The icon fonts are cut down at build time to the glyph table: every codepoint of the
// table is in its font with ink, and the fonts hold no other character.
TEST_F(EmbeddedFontsTest, TheIconFontsHoldExactlyTheGlyphTable) {
  using sim_render::labels::icons::GlyphSpec;
  const struct {
    const char* name;
    std::span<const std::byte> (*bytes)() noexcept;
    GlyphSpec::Kind kind;
  } fonts[] = {{"material_icons", sim_render::labels::fonts::material_icons, GlyphSpec::Kind::IconFont},
               {"material_symbols", sim_render::labels::fonts::material_symbols, GlyphSpec::Kind::SymbolFont}};
  for (const auto& font : fonts) {
    SCOPED_TRACE(font.name);
    const auto bytes = font.bytes();
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                 static_cast<FT_Long>(bytes.size()), 0, &face),
              0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 40), 0);
    std::set<unsigned long> in_table;
    for (const auto& [name, glyph] : sim_render::labels::icon_glyphs::kAll) {
      if (glyph.kind != font.kind) continue;
      SCOPED_TRACE(std::string(name));
      in_table.insert(glyph.codepoint);
      // FT_Load_Char succeeds even for a codepoint the font lacks, by loading glyph 0, so this
      // line alone does not prove the glyph is there. The set comparison below does.
      ASSERT_EQ(FT_Load_Char(face, glyph.codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
      const FT_Bitmap& bitmap = face->glyph->bitmap;
      size_t ink = 0;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned column = 0; column < bitmap.width; ++column) {
          // Rows start pitch bytes apart, which can be more than width, and each byte is one
          // pixel's grey level.
          ink += bitmap.buffer[row * static_cast<unsigned>(bitmap.pitch) + column] != 0;
        }
      }
      EXPECT_GT(ink, 50u);
    }
    std::set<unsigned long> in_font;
    FT_UInt index = 0;
    // Glyph index 0 marks the end of the walk, not the returned character code.
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
      in_font.insert(c);
    }
    // Two empty sets would pass the comparison below, which otherwise fails both for a table entry
    // the font lacks and for a character left over in the font.
    EXPECT_FALSE(in_table.empty());
    EXPECT_EQ(in_font, in_table);
    FT_Done_Face(face);
  }
}

}  // namespace

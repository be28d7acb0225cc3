/*
 * Pins down which glyph each control shows, checks that glyphs gathered from those lookups can be
 * drawn, and works through the sizes of labels and icons. A lookup returns a GlyphSpec, whose kind
 * selects the font and tells whether its text or its codepoint counts. The second test sends each
 * spec down two paths: layout_text, to see that the font has the glyph, and
 * rasterize_toolbox_glyph, to see that it leaves ink. Settings labels are plain strings and go
 * through the text font only.
 */
#include "sim_render/labels/hud_glyphs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "render_internals.h"

namespace {

using namespace sim_render::labels::hud;
using sim_render::labels::font_face::Coverage;
using sim_render::labels::font_face::Font;
using sim_render::labels::icons::rasterize_toolbox_glyph;
using sim_render::labels::text::rasterize_label_crisp;
using sim_vocabulary::toolbox::EditorMode;
using sim_vocabulary::toolbox::HistoryButton;
using sim_vocabulary::toolbox::MetalPickerItem;
using sim_vocabulary::toolbox::SelectionButton;
using sim_vocabulary::toolbox::SettingsItem;
using Kind = GlyphSpec::Kind;

// Two tests loop over this list, so a mode that is not in it goes unchecked there.
constexpr EditorMode kModes[] = {EditorMode::Paint, EditorMode::Erase, EditorMode::Select, EditorMode::Interact};

TEST(HudGlyphsTest, TheGlyphOfEveryItem) {
  EXPECT_EQ(mode_glyph(EditorMode::Paint), GlyphSpec::icon(0xE3AE));
  EXPECT_EQ(mode_glyph(EditorMode::Erase), GlyphSpec::symbol(0xE6D0));
  EXPECT_EQ(mode_glyph(EditorMode::Select), GlyphSpec::symbol(0xF74D));
  EXPECT_EQ(mode_glyph(EditorMode::Interact), GlyphSpec::icon(0xE913));
  for (const EditorMode mode : kModes) {
    // Slot 0 follows the mode, while slot 1 shows the same icon in every mode.
    EXPECT_EQ(slot_glyph(0, mode, false), mode_glyph(mode));
    EXPECT_EQ(slot_glyph(1, mode, true), GlyphSpec::icon(0xE8B8));
  }
  const char* letters[] = {"M", "N", "P", "V"};
  for (size_t slot = 2; slot <= 5; ++slot) {
    const GlyphSpec glyph = slot_glyph(slot, EditorMode::Paint, false);
    EXPECT_EQ(glyph.kind, Kind::Text);
    // Slot 2 pairs with the first letter, M, and slot 5 with the last, V.
    EXPECT_EQ(glyph.text, letters[slot - 2]);
  }
  EXPECT_EQ(slot_glyph(6, EditorMode::Paint, false), GlyphSpec::none());
  // The running flag makes no difference to slot 7, but switches slot 8 from one icon to another.
  EXPECT_EQ(slot_glyph(7, EditorMode::Paint, false), GlyphSpec::icon(0xE034));
  EXPECT_EQ(slot_glyph(7, EditorMode::Paint, true), GlyphSpec::icon(0xE034));
  EXPECT_EQ(slot_glyph(8, EditorMode::Paint, false), GlyphSpec::icon(0xE037));
  EXPECT_EQ(slot_glyph(8, EditorMode::Paint, true), GlyphSpec::icon(0xE047));
  EXPECT_EQ(slot_glyph(9, EditorMode::Paint, true), GlyphSpec::icon(0xE1BD));
  // A slot index beyond those with a glyph gives none and does not fail.
  EXPECT_EQ(slot_glyph(10, EditorMode::Paint, true), GlyphSpec::none());

  EXPECT_EQ(history_glyph(HistoryButton::Undo), GlyphSpec::icon(0xE166));
  EXPECT_EQ(history_glyph(HistoryButton::Redo), GlyphSpec::icon(0xE15A));
  EXPECT_EQ(history_glyph(HistoryButton::None), GlyphSpec::none());
  EXPECT_EQ(selection_action_glyph(SelectionButton::Duplicate), GlyphSpec::icon(0xE14D));
  EXPECT_EQ(selection_action_glyph(SelectionButton::Delete), GlyphSpec::icon(0xE872));
  EXPECT_EQ(selection_action_glyph(SelectionButton::SaveBlock), GlyphSpec::icon(0xE02E));
  EXPECT_EQ(selection_action_glyph(SelectionButton::None), GlyphSpec::none());
  EXPECT_EQ(metal_picker_glyph(MetalPickerItem::Metal).text, "M");
  EXPECT_EQ(metal_picker_glyph(MetalPickerItem::MetalBridge).text, "B");
  EXPECT_EQ(metal_picker_glyph(MetalPickerItem::None), GlyphSpec::none());
  // The second argument is the speed text. It appears in the RunSpeed label alone, and the other
  // items ignore it.
  EXPECT_EQ(settings_label_text(SettingsItem::ImportJson, "1\u00d7"), "Import JSON");
  EXPECT_EQ(settings_label_text(SettingsItem::ExportJson, "1\u00d7"), "Export JSON");
  EXPECT_EQ(settings_label_text(SettingsItem::ResetBoard, "1\u00d7"), "Reset Board");
  EXPECT_EQ(settings_label_text(SettingsItem::FitBoard, "1\u00d7"), "Fit board");
  EXPECT_EQ(settings_label_text(SettingsItem::RunSpeed, "1,000\u00d7"), "Speed: 1,000\u00d7");
  EXPECT_EQ(settings_label_text(SettingsItem::RunSpeed, "Fastest"), "Speed: Fastest");
  EXPECT_EQ(settings_label_text(SettingsItem::None, "1\u00d7"), "");
}

// Guards against a codepoint that is missing from its font: a missing glyph would still
// rasterise, as the font's placeholder box.
TEST(HudGlyphsTest, EveryGlyphExistsInItsFontAndHasInk) {
  std::vector<GlyphSpec> glyphs;
  for (const EditorMode mode : kModes) {
    for (size_t slot = 0; slot < 9; ++slot) {
      for (const bool running : {false, true}) glyphs.push_back(slot_glyph(slot, mode, running));
    }
  }
  glyphs.push_back(history_glyph(HistoryButton::Undo));
  glyphs.push_back(history_glyph(HistoryButton::Redo));
  glyphs.push_back(selection_action_glyph(SelectionButton::Duplicate));
  glyphs.push_back(selection_action_glyph(SelectionButton::Delete));
  glyphs.push_back(metal_picker_glyph(MetalPickerItem::Metal));
  glyphs.push_back(metal_picker_glyph(MetalPickerItem::MetalBridge));
  for (const GlyphSpec& glyph : glyphs) {
    // Slot 6 puts empty specs in the list, and these have nothing to lay out or draw.
    if (glyph.kind == Kind::None) continue;
    SCOPED_TRACE(glyph.kind == Kind::Text ? std::string(glyph.text) : std::to_string(glyph.codepoint));
    const Font font =
        glyph.kind == Kind::IconFont ? Font::Icons : (glyph.kind == Kind::SymbolFont ? Font::Symbols : Font::Text);
    std::string text(glyph.text);
    if (glyph.kind != Kind::Text) {
      const char32_t c = glyph.codepoint;
      // Encodes the codepoint as three UTF-8 bytes, which is right only from U+0800 to U+FFFF. For
      // 0xE3AE the top four bits give 0xEE, the middle six 0x8E and the low six 0xAE.
      text = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    // This glyphs, and the glyph of the loop below, hide the outer variables of the same names.
    // After that loop, glyph is the GlyphSpec again.
    const auto glyphs = sim_render::labels::font_face::layout_text(font, text, 40.0f, Coverage::Skip);
    ASSERT_FALSE(glyphs.empty());
    for (const auto& glyph : glyphs) EXPECT_NE(glyph.glyph_index, 0u);

    const auto label = rasterize_toolbox_glyph(glyph, 88.0f);
    ASSERT_FALSE(label.empty());
    size_t ink = 0;
    // Starts at byte 3 and steps by 4, so it counts the pixels whose alpha is not zero.
    for (size_t i = 3; i < label.pixels.size(); i += 4) ink += label.pixels[i] != 0;
    EXPECT_GT(ink, 50u);
  }
  for (const SettingsItem item : {SettingsItem::ImportJson, SettingsItem::ExportJson, SettingsItem::ResetBoard,
                                  SettingsItem::FitBoard, SettingsItem::RunSpeed}) {
    // The comma and the multiplication sign are there so that the text font is checked for them
    // too.
    const auto text = settings_label_text(item, "1,000\u00d7");
    for (const auto& glyph : sim_render::labels::font_face::layout_text(Font::Text, text, 28.0f, Coverage::Skip)) {
      EXPECT_NE(glyph.glyph_index, 0u) << text;
    }
    EXPECT_FALSE(rasterize_label_crisp(text, 28.0f).empty());
  }
}

TEST(HudGlyphsTest, LabelSizes) {
  // Density 2, 1000 px high: L = 500, s = 88.
  EXPECT_EQ(coordinate_label_size(1000.0f, 2.0f), 40.0f);
  // L is the height divided by the density, 1000 / 2 = 500, and the result is multiplied by the
  // density again: a margin of 14 becomes 28.
  EXPECT_EQ(coordinate_label_margin(1000.0f, 2.0f), 28.0f);
  EXPECT_EQ(tooltip_label_size(1000.0f, 2.0f), 28.0f);
  EXPECT_EQ(slot_icon_size(3, 200.0f, 1000.0f, 2.0f), 88.0f);
  EXPECT_EQ(slot_icon_size(3, 70.0f, 1000.0f, 2.0f), 88.0f);
  // These slots take the smaller of the second argument and 88, so 70 stays 70 and 120 becomes 88.
  // Slot 3 above gives 88 even for 70.
  for (const size_t squeezed : {size_t{0}, size_t{1}, size_t{7}, size_t{8}}) {
    EXPECT_EQ(slot_icon_size(squeezed, 70.0f, 1000.0f, 2.0f), 70.0f) << squeezed;
    EXPECT_EQ(slot_icon_size(squeezed, 120.0f, 1000.0f, 2.0f), 88.0f) << squeezed;
  }
  // The clamps, and a density that is not finite counting as 1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(tooltip_label_size(720.0f, nan), 18.0f);
  // With L = 720 the size is 20 and the margin 14, the same as for L = 500 above before the
  // density is applied, because both are held at the lower limit.
  EXPECT_EQ(coordinate_label_size(720.0f, 1.0f), 20.0f);
  EXPECT_EQ(coordinate_label_margin(720.0f, 1.0f), 14.0f);
  // L = 2000 is large enough to hold all three at their upper limits.
  EXPECT_EQ(tooltip_label_size(2000.0f, 1.0f), 22.0f);
  EXPECT_EQ(coordinate_label_size(2000.0f, 1.0f), 36.0f);
  EXPECT_EQ(coordinate_label_margin(2000.0f, 1.0f), 28.0f);
  EXPECT_EQ(tooltip_label_size(900.0f, 1.5f), 23.0f);  // rnd(1.5 * 15) rounds the half up
}

}  // namespace

// The choice dialog's layout: whatever its texts, one panel that fits a
// 640x480 window, its controls apart, every line of text inside it.
#include "host/choice_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Edges may touch: a box at x 600 with width 40 still fits a panel 640 wide.
bool inside(const host::dialog_box& inner, const host::dialog_box& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

// A gap along one axis is enough, and a shared edge counts as apart: a box ending at x 10 does not
// overlap one that starts there.
bool apart(const host::dialog_box& a, const host::dialog_box& b) {
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
}

// text_lines is the number of lines expected once the text is broken at newlines and wrapped to
// the text box.
struct layout_case {
    const char* label;
    host::choice_dialog_texts texts;
    size_t text_lines;
};

// GoogleTest finds this function by argument lookup, so it must stay in the type's namespace;
// failures then show the label instead of raw bytes.
void PrintTo(const layout_case& c, std::ostream* out) { *out << c.label; }

class choice_dialog_layout_test : public testing::TestWithParam<layout_case> {};

TEST_P(choice_dialog_layout_test, fits_a_640x480_window_with_its_parts_apart) {
    const layout_case& c = GetParam();
    const host::choice_dialog_layout l = host::lay_out_choice_dialog(c.texts);
    const host::dialog_box whole{0, 0, l.width, l.height};
    EXPECT_LE(l.width, 640);
    EXPECT_LE(l.height, 480);
    for (const host::dialog_box& part : {l.title, l.list, l.ok, l.cancel, l.text, l.check, l.check_label})
        EXPECT_TRUE(inside(part, whole));
    // The title is left out here: it is checked to lie inside the panel, but not to keep clear of
    // the other parts.
    const std::vector<host::dialog_box> controls{l.list, l.ok, l.cancel, l.text, l.check, l.check_label};
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) EXPECT_TRUE(apart(controls[i], controls[j])) << i << " " << j;
    // Every line the list shows has a row; at most eight rows show at once.
    EXPECT_EQ(l.visible_rows, std::min<int32_t>(8, std::max<int32_t>(3, static_cast<int32_t>(c.texts.lines.size()))));
    // The row count is held between three and eight, so a single option still gets three rows and
    // 64 options get eight. The height must follow that count, not the number of lines.
    EXPECT_EQ(l.list.h, l.visible_rows * l.row_height + 4);
    for (const std::string& line : c.texts.lines) EXPECT_LE(host::dialog_text_width(line, false), l.list.w - 8) << line;
    EXPECT_EQ(l.text_lines.size(), c.text_lines);
    for (const std::string& line : l.text_lines) EXPECT_LE(host::dialog_text_width(line, false), l.text.w) << line;
    for (const std::string& line : l.check_lines)
        EXPECT_LE(host::dialog_text_width(line, false), l.check_label.w) << line;
}

// The newline splits this into two parts. Three lines are expected for it, so one of the parts has
// to wrap once.
const char* const k_text = "Talvane has detected support for 3D hardware.  Select from the list above.\n"
                           "If more than one option is shown, you may want to try them all to find the best "
                           "performance.";
const char* const k_box = "Do not show this message again. (You can always re-enable this message in the Options menu.)";

std::vector<std::string> numbered_lines(int n) {
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("Library " + std::to_string(i));
    return lines;
}

// The labels become test names, so they must be unique and hold only letters, digits and
// underscores. An empty text still counts as one line, not zero.
INSTANTIATE_TEST_SUITE_P(
    cases, choice_dialog_layout_test,
    testing::Values(
        layout_case{"the_game_texts",
                    {"Talvane - 3D Hardware Detection",
                     {"OpenGL", "Do Not Use 3D Hardware -- Use Software Rendering Only"},
                     k_text,
                     k_box,
                     "OK",
                     "Cancel"},
                    3},
        layout_case{"one_line_and_an_empty_text", {"T", {"Only"}, "", "", "OK", "Cancel"}, 1},
        layout_case{"the_table_full", {"T", numbered_lines(64), k_text, k_box, "OK", "Cancel"}, 3},
        // A newline breaks the text; blanks within a line stay.
        layout_case{"a_newline_and_blanks",
                    {"T", {"A"}, "x\nlong" + std::string(20, ' ') + "word", k_box, "OK", "Cancel"},
                    2}),
    [](const testing::TestParamInfo<layout_case>& info) { return std::string(info.param.label); });

}  // namespace

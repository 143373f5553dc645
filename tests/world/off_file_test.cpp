/*
 * Tests two readers of OFF models: off_file for the typed layout and plain_off_model for the plain
 * one. Small files are written from literals or through the writers, read back and compared with
 * values worked out by hand. The typed reader mirrors x and reverses the faces while the plain one
 * just scales, and the sample models must come out alike from both. A broken file must raise
 * file_error and leave the typed reader empty and ready for another read. The last tests judge the
 * sample models by winding, closed edges and enclosed volume, and by cutting them short.
 */
#include "world/off_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/errors.h"
#include "tests/support/data_fixture.h"
#include "tools/writers/off_writer.h"

namespace {

using test_support::data_set_test;

// Compares within a few units in the last place. A mirrored zero comes out as -0, which this
// comparison takes as equal to 0, so the expected values can be written without a sign.
void expect_vec(const vec3& got, const vec3& want, const std::string& what = "") {
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.z, want.z) << what;
}

std::vector<int32_t> corners(const int32_t* vertices, int32_t count) { return {vertices, vertices + count}; }

// Every section of the typed layout, with values worked out by hand below.
const char* const full_v3 = R"(OFF 3
// a comment line
scale 2
0 1 0
1 0 0
0 0 1
1 2 3
3
"stone" { COLR 80 40 ff FLAG 1f DIFF c0 CTEX "colour" TIMG "C:\maps\stone.bmp" TFLG 2 TSIZ 10 20 30 TCTR 1 2 3 TCLR a b c }
"bare" { }
"dropped" { LUMI 1 SPEC 2 REFL 3 TRAN 4 GLOS 5 TVAL 6 TFRQ 7 RIMG "r" DTEX "d" STEX "s" RTEX "r" TTEX "t" BTEX "b" RSAN 1.5 RIND 2.5 EDGE 3.5 SMAN 4.5 TAMP 5.5 TSP0 1 TSP1 2 TSP2 3 TFAL 1 2 3 TVEL 4 5 6 SURF bool = }
first notes line
second notes line
2
polygon standard { bool a { enum b { c } } }
volume ghost { { { } } }
7
polygon "floor" = standard { true false true false yes 7 9 1 2 3 "first -xluc2 -lavabed 10" }
polygon "portal" = scissor { "hall" "cellar" }
polygon "plate" = trigger { true hero falling_edge false { 0.5 360 } }
volume "cam" = { negative "hall" }
polygon "odd" = something
polygon "River" = standard { false false false false no 0 0 0 0 0 "none" }
polygon "NULL" = standard { true true true true no 1 1 0 0 0 "-lava" }
0 0 0
5
"a" 1 2 3
"b" 0 0 0
"c" 1 0 0
"d" 0 1 0
"e" 0 0 1
7
"floor" "stone" ff 4 0 1 2 3
"portal" "bare" 0 3 1 2 3
"plate" "bare" 0 3 2 3 4
"cam" "bare" 0 3 0 1 2
"odd" "bare" 0 3 0 1 2
"NULL" "dropped" 0 3 4 3 2
"River" "bare" 0 3 0 2 4
2
"cam" 1 2 3 0.1 0.2 0.3 1 1 2 3 4
"cam" 2 2 2 0 0 0 2 0 0 0 1 5 0 0 2
)";

TEST_F(data_set_test, a_typed_file_reads_into_world_coordinates) {
    // The sections come in a fixed order: scale, placement rows and offset, surfaces, two notes
    // lines, declarations, types, origin, vertices, faces and volumes. Surfaces, declarations,
    // types, vertices, faces and volumes have a count in front that tells the reader where they
    // end, so an entry added to the literal needs its count raised as well.
    write_data("full.off", full_v3);
    off_file off;
    ASSERT_EQ(off.read("full.off"), 1);
    EXPECT_EQ(off.version, 3);
    EXPECT_EQ(off.loaded, 1);
    EXPECT_FLOAT_EQ(off.scale, 2.0f);
    // The placement's four x-mixing elements are negated; its offset mirrored and scaled.
    const std::array<float, 9> placement{0, -1, 0, -1, 0, 0, 0, 0, 1};
    // Mirroring x on both sides of the matrix flips the sign of elements 1, 2, 3 and 6; element 0
    // is flipped twice and so stays as it is. The offset (1, 2, 3) is mirrored once and doubled,
    // which gives (-2, 4, 6).
    EXPECT_EQ(off.placement.m, placement);
    expect_vec(off.placement_offset, {-2, 4, 6});

    ASSERT_EQ(off.surface_count(), 3);
    const off_surface& stone = off.surfaces[0];
    EXPECT_EQ(stone.red, 0x80u);
    EXPECT_EQ(stone.green, 0x40u);
    EXPECT_EQ(stone.blue, 0xffu);
    EXPECT_EQ(stone.flags, 0x1fu);
    EXPECT_EQ(stone.diffuse, 0xc0u);
    EXPECT_STREQ(stone.colour_texture.data(), "colour");
    EXPECT_EQ(stone.texture_red + stone.texture_green + stone.texture_blue, 0xau + 0xbu + 0xcu);
    EXPECT_EQ(off.surface_has_texture(0), 1);
    vec3 v{};
    expect_vec(off.surface_texture_size(v, 0), {20, 40, 60}, "size is scaled");
    expect_vec(off.surface_texture_centre(v, 0), {-2, 4, 6}, "centre is mirrored and scaled");
    // The axis comes from the texture flags: TFLG 2 gives axis 1, and the surfaces below, whose
    // flags stay 0, give axis 2.
    EXPECT_EQ(off.surface_texture_axis(0), 1);
    EXPECT_STREQ(off.surface_texture_name(0), "stone.txm");
    // Asking for the name also rewrites the stored string: .bmp becomes .txm there, while the
    // folder is cut off just in what is returned. The stored name is therefore checked after the
    // first call, and a second call must cope with the changed string.
    EXPECT_STREQ(stone.texture_image.data(), "C:\\maps\\stone.txm") << "the stored name is changed";
    EXPECT_STREQ(off.surface_texture_name(0), "stone.txm") << "and a second call agrees";
    // Surface 1 has empty braces and surface 2 a list of properties that are read past without
    // reaching the fields checked here, so both must look untextured and zero.
    for (int32_t s : {1, 2}) {
        const off_surface& empty = off.surfaces[static_cast<size_t>(s)];
        EXPECT_EQ(off.surface_has_texture(s), 0);
        EXPECT_EQ(off.surface_texture_axis(s), 2);
        EXPECT_EQ(empty.red + empty.flags + empty.diffuse + empty.texture_flags, 0u) << s;
        expect_vec(empty.texture_size, {0, 0, 0});
    }

    EXPECT_STREQ(off.notes.data(), "first notes line");
    EXPECT_STREQ(off.notes_2.data(), "second notes line");
    EXPECT_EQ(off.declaration_count, 2) << "nested blocks are skipped whole";

    // The reader puts its own NULL type first, so the file's types start at index 1 and River,
    // sixth in the file, is types[6].
    ASSERT_EQ(off.type_count(), 8) << "the reader's NULL type and the file's seven";
    EXPECT_STREQ(off.types[0].name.data(), "NULL");
    const off_type& floor = off.types[1];
    EXPECT_EQ(floor.kind, off_standard);
    EXPECT_EQ(floor.flag_a * 8 + floor.flag_b * 4 + floor.flag_c * 2 + floor.flag_d, 0b1010);
    EXPECT_EQ(floor.shading, 1);
    EXPECT_EQ(floor.value_1, 7);
    EXPECT_EQ(floor.value_2, 9);
    expect_vec(floor.vector, {1, 2, 3}, "the vector is kept as written");
    EXPECT_STREQ(floor.options_text.data(), "first");
    EXPECT_EQ(floor.options.translucent, 1);
    EXPECT_EQ(floor.options.translucency_level, 2);
    EXPECT_EQ(floor.options.lava_bed, 1);
    EXPECT_FLOAT_EQ(floor.options.lava_bed_height, 20.0f);
    EXPECT_EQ(off.types[2].kind, off_scissor);
    EXPECT_STREQ(off.types[2].room_1.data(), "hall");
    EXPECT_STREQ(off.types[2].room_2.data(), "cellar");
    const off_type& plate = off.types[3];
    EXPECT_EQ(plate.kind, off_trigger);
    EXPECT_EQ(plate.trigger_bool_1, 1);
    EXPECT_EQ(plate.who, 1);
    EXPECT_EQ(plate.edge, 1);
    EXPECT_EQ(plate.trigger_bool_2, 0);
    EXPECT_FLOAT_EQ(plate.trigger_float_1, 0.5f);
    EXPECT_FLOAT_EQ(plate.trigger_float_2, 360.0f);
    EXPECT_EQ(off.types[4].kind, off_volume_kind);
    EXPECT_EQ(off.types[4].sign, 1);
    EXPECT_EQ(off.types[5].kind, 4) << "a kind word outside the table";
    EXPECT_EQ(off.types[6].shading, 2);
    EXPECT_EQ(off.river_type, 6);

    ASSERT_EQ(off.vertex_count(), 5);
    expect_vec(off.vertices[0], {-2, 4, 6}, "(1, 2, 3) at scale 2");
    expect_vec(off.vertices[2], {-2, 0, 0});

    ASSERT_EQ(off.face_count(), 7);
    EXPECT_EQ(off.face_corner_count(0), 4);
    // Mirroring x turns a face inside out; reversing the corner order turns it back, so 0 1 2 3 is
    // stored as 3 2 1 0.
    EXPECT_EQ(corners(off.face_vertices(0), 4), (std::vector<int32_t>{3, 2, 1, 0})) << "faces are reversed";
    EXPECT_EQ(off.faces[0].flags, 0xffu);
    EXPECT_EQ(off.face_surface_index(5), 2);
    // The three lists hold face indices by the kind of the face's type. Face 5 is here because the
    // reader's NULL type counts as a standard one; face 3, a volume, and face 4, of an unknown
    // kind, are in none of these lists.
    EXPECT_EQ(off.standard_list, (std::vector<int32_t>{0, 5, 6}));
    EXPECT_EQ(off.scissor_list, (std::vector<int32_t>{1}));
    EXPECT_EQ(off.trigger_list, (std::vector<int32_t>{2}));
    // The file declares a NULL of its own with its flags set, at types[7]; the lookup must stop at
    // the reader's, whose flags are zero.
    EXPECT_EQ(&off.face_type(5), &off.types[0]) << "a face naming NULL has the reader's own type";

    // The standard_ calls take a position in standard_list, not a face index: 0, 1 and 2 stand for
    // faces 0, 5 and 6. The scissor_ and trigger_ calls count in their own lists in the same way.
    EXPECT_EQ(off.standard_flag_a(0), 1);
    EXPECT_EQ(off.standard_flag_c(0), 1);
    EXPECT_EQ(off.standard_translucency_level(0), 2);
    EXPECT_STREQ(off.standard_texture_name(0), "stone.txm");
    EXPECT_EQ(off.standard_texture_axis(0), 1);
    EXPECT_EQ(off.standard_flag_a(1) + off.standard_flag_d(1) + off.standard_lava(1) + off.standard_shading(1), 0)
        << "a face of type NULL: every flag and option zero";
    EXPECT_STREQ(off.standard_options(1), "");
    EXPECT_EQ(off.standard_is_river(0), 0);
    EXPECT_EQ(off.standard_is_river(2), 1);
    EXPECT_STREQ(off.scissor_room_2(0), "cellar");
    EXPECT_EQ(off.trigger_type(0).edge, 1);

    ASSERT_EQ(off.volume_count(), 2);
    expect_vec(off.volume_stretch(0), {1, 2, 3}, "stretch as written");
    expect_vec(off.volume_angles(0), {-0.1f, 0.2f, -0.3f}, "x and z negated, not scaled");
    EXPECT_EQ(off.volume_node_count(0), 1);
    // The node at (1, 2, 3) with radius 4 is mirrored and scaled like a vertex, and its radius is
    // doubled to 8; stretch is a factor and keeps the written numbers.
    expect_vec(off.volume_node_position(0, 0), {-2, 4, 6});
    EXPECT_FLOAT_EQ(off.volume_node_radius(0, 0), 8.0f);
    EXPECT_EQ(off.volume_sign(0), 1);
    EXPECT_STREQ(off.volume_owner(0), "hall");
    EXPECT_EQ(off.volume_node_count(1), 2);
    expect_vec(off.volume_node_position(1, 1), {-10, 0, 0});
    EXPECT_FLOAT_EQ(off.volume_node_radius(1, 1), 4.0f);

    off.close();
    EXPECT_EQ(off.loaded, 0);
    EXPECT_EQ(off.open_flag, 0);
    EXPECT_EQ(off.face_count() + off.type_count() + off.surface_count(), 0);
}

// One small model written in each typed version, with a placement that is
// not the identity and an origin.
writers::typed_off versioned(int32_t version) {
    writers::typed_off file;
    file.version = version;
    file.scale = 2.0f;
    // This placement swaps x and z, so elements 2 and 6 become -1 when x is mirrored. The vertices
    // are expected to ignore it: they must come out the same from version 2, which has no
    // placement, as from the versions that have one.
    file.placement = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    file.placement_offset = {1, 0, 0};
    file.surfaces.emplace_back();
    file.surfaces.back().name = "s";
    file.notes = "one";
    file.notes_2 = "two";
    file.types.push_back(writers::off_standard_type("t"));
    file.origin = {0.5f, 0, 0};
    file.vertices = {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}};
    file.faces.push_back({"t", "s", 0, {0, 1, 2}});
    return file;
}

TEST_F(data_set_test, each_typed_version_reads_its_own_variant) {
    struct expected {
        int32_t version;
        bool placement;
        const char* notes_2;
    };
    // Version 2 has no placement, so the identity and a zero offset take its place. Of these four
    // versions, 3 alone carries a second notes line; reading one where there is none would swallow
    // the line after it and upset what follows.
    for (const expected& e : {expected{2, false, ""}, expected{3, true, "two"}, expected{4, true, ""},
                              expected{7, true, ""}}) {
        const std::string name = "v" + std::to_string(e.version) + ".off";
        write_data(name, versioned(e.version).text());
        off_file off;
        ASSERT_EQ(off.read(name.c_str()), 1) << name;
        EXPECT_EQ(off.version, e.version);
        const std::array<float, 9> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
        const std::array<float, 9> mirrored{0, 0, -1, 0, 1, 0, -1, 0, 0};
        EXPECT_EQ(off.placement.m, e.placement ? mirrored : identity) << name;
        expect_vec(off.placement_offset, e.placement ? vec3{-2, 0, 0} : vec3{}, name);
        EXPECT_STREQ(off.notes.data(), "one") << name;
        EXPECT_STREQ(off.notes_2.data(), e.notes_2) << name;
        expect_vec(off.origin, {-1, 0, 0}, name);
        ASSERT_EQ(off.vertex_count(), 3) << name;
        // (1, 2, 3) becomes (-2, 4, 6), and the origin's 0.5 becomes -1 the same way before it is
        // added, which gives x = -3.
        expect_vec(off.vertices[0], {-3, 4, 6}, name + ": mirrored, scaled, the origin added");
        EXPECT_EQ(corners(off.face_vertices(0), 3), (std::vector<int32_t>{2, 1, 0})) << name;
        EXPECT_EQ(off.standard_count(), 1) << name;
    }
}

TEST_F(data_set_test, one_reader_reads_files_of_different_versions) {
    write_data("a.off", versioned(4).text());
    write_data("b.off", versioned(2).text());
    off_file off;
    ASSERT_EQ(off.read("a.off"), 1);
    // read is called again without close, so it has to drop the first file's contents and version
    // itself; three vertices and not six show that nothing was added on.
    ASSERT_EQ(off.read("b.off"), 1) << "the version taken by the first file does not bind the second";
    EXPECT_EQ(off.version, 2);
    EXPECT_EQ(off.vertex_count(), 3);
}

TEST(off_options_test, options_set_their_fields) {
    struct option_case {
        const char* text;
        float scale;
        std::function<void(const off_options&)> check;
    };
    // Option words match without regard to case. After -xluc the next character is the level if it
    // is a digit, so -xlucky turns translucency on with level 0, checked as 1 x 10 + 0. The word
    // translucent is accepted with and without its dash.
    const std::vector<option_case> cases{
        {"first -xluc2 -lavabed 10", 0.5f,
         [](const off_options& o) {
             EXPECT_EQ(o.translucent, 1);
             EXPECT_EQ(o.translucency_level, 2);
             EXPECT_EQ(o.lava_bed, 1);
             EXPECT_FLOAT_EQ(o.lava_bed_height, 5.0f);
             EXPECT_EQ(o.lava_bed_relative, 0);
             EXPECT_EQ(o.lava, 0) << "a lava bed is not lava until the body says so";
         }},
        {"-LAVA", 1, [](const off_options& o) { EXPECT_EQ(o.lava, 1); }},
        {"-xlucky", 1, [](const off_options& o) { EXPECT_EQ(o.translucent * 10 + o.translucency_level, 10); }},
        {"-XLUC3", 1, [](const off_options& o) { EXPECT_EQ(o.translucency_level, 3); }},
        {"translucent", 1, [](const off_options& o) { EXPECT_EQ(o.translucent, 1); }},
        {"-translucent", 1, [](const off_options& o) { EXPECT_EQ(o.translucent, 1); }},
        {"-bcap LEFT_HAND -crusher 50", 1,
         [](const off_options& o) {
             EXPECT_EQ(o.limb_cap, 1);
             EXPECT_STREQ(o.limb_cap_name.data(), "LEFT_HAND");
             EXPECT_EQ(o.crusher, 1);
             EXPECT_FLOAT_EQ(o.crusher_value, 50.0f);
         }},
        {"-lavabed_rel 4", 3,
         [](const off_options& o) {
             // Both flags are set, 1 x 10 + 1, and the height is 4 x 3 = 12: a relative height is
             // scaled as well.
             EXPECT_EQ(o.lava_bed * 10 + o.lava_bed_relative, 11);
             EXPECT_FLOAT_EQ(o.lava_bed_height, 12.0f);
         }},
        {"  -nohero\t-selflit -swinvisible -nogore -camclip -nocamclip -noropetrap -danger", 1,
         [](const off_options& o) {
             // Spaces and tabs both separate words, and leading ones are skipped. With flags of 0
             // or 1 the sum reaches 8 just when the eight of them are set.
             EXPECT_EQ(o.nohero + o.self_lit + o.swinvisible + o.nogore + o.camclip + o.nocamclip + o.noropetrap +
                           o.danger,
                       8);
         }},
        {"-bcap -lava", 1,
         [](const off_options& o) {
             EXPECT_STREQ(o.limb_cap_name.data(), "-lava") << "the argument is the next word, whatever it is";
             EXPECT_EQ(o.lava, 0);
         }},
        {"-lava -crusher", 1,
         [](const off_options& o) {
             // A missing argument is no error: the option still counts, and its value is 0.
             EXPECT_EQ(o.crusher, 1);
             EXPECT_FLOAT_EQ(o.crusher_value, 0.0f) << "no argument at the end of the string";
         }},
        {"none unknown words", 1, [](const off_options& o) { EXPECT_EQ(o.lava + o.translucent + o.limb_cap, 0); }},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.text);
        off_options options;
        options.danger = 1;  // cleared before the scan
        ASSERT_TRUE(parse_off_options(c.text, c.scale, options));
        c.check(options);
    }
    off_options options;
    // A limb-cap name may have 39 characters at most. parse_off_options answers false for a longer
    // one instead of throwing; off_file turns that into the "Name too long" message checked
    // further down.
    EXPECT_FALSE(parse_off_options(("-bcap " + std::string(40, 'L')).c_str(), 1, options));
    EXPECT_TRUE(parse_off_options(("-bcap " + std::string(39, 'L')).c_str(), 1, options));
}

TEST(off_tables_test, words_outside_a_table_give_its_size) {
    // Lookup ignores case and gives the position in the table. An unknown word is answered in two
    // ways: find_off_keyword gives -1, while the smaller tables give their size, so a kind outside
    // the four words is 4 and a shading outside the three is 3.
    EXPECT_EQ(find_off_keyword("tsp2"), 46);
    EXPECT_EQ(find_off_keyword("Polygon"), 9);
    EXPECT_EQ(find_off_keyword("TSP3"), -1);
    EXPECT_EQ(off_keywords.size(), 47u);
    EXPECT_EQ(off_kind_word("VOLUME"), 3);
    EXPECT_EQ(off_kind_word("portal"), 4);
    EXPECT_EQ(off_shading_word("No"), 2);
    EXPECT_EQ(off_shading_word("maybe"), 3);
    EXPECT_EQ(off_who_word("npc"), 2);
    EXPECT_EQ(off_who_word("ghost"), 3);
    EXPECT_EQ(off_edge_word("pass_through"), 4);
    EXPECT_EQ(off_edge_word("edge"), 5);
    EXPECT_EQ(off_sign_word("negative"), 1);
    EXPECT_EQ(off_sign_word("zero"), 2);
}

TEST_F(data_set_test, a_short_texture_name_gets_the_extension_appended) {
    writers::typed_off file = versioned(2);
    file.surfaces[0].texture_image = "ab";
    write_data("short.off", file.text());
    off_file off;
    ASSERT_EQ(off.read("short.off"), 1);
    EXPECT_STREQ(off.surface_texture_name(0), "ab.txm");
}

// Broken files: each is refused with the Part's text or one that names the
// file, and the reader is left empty and usable.
std::string with(const std::function<void(writers::typed_off&)>& change) {
    // Starts from the small valid version 2 model, so the error a case expects comes from the
    // change made to it.
    writers::typed_off file = versioned(2);
    change(file);
    return file.text();
}

std::string replaced(const std::string& from, const std::string& to) {
    // Edits the finished text, for counts that disagree with the list after them and for a missing
    // quote. The first match is replaced; a search text that is not there is reported, and the
    // model is then returned unchanged.
    std::string text = versioned(2).text();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(data_set_test, broken_typed_files_are_refused) {
    struct broken {
        const char* what;
        std::string text;
        std::string message;
    };
    const std::string long_name(128, 'n');
    const std::string long_limb(40, 'L');
    const std::string long_token(300, 'k');
    // Counts raised by one send the reader into whatever comes next: with two faces announced it
    // meets the volume count where a quoted name should be, and with a volume announced it meets
    // the end of the file. The messages are compared whole, and the one for an unknown surface
    // carries no file name.
    const std::vector<broken> cases{
        {"not a keyword", with([](writers::typed_off& f) { f.scale_word = "bogus"; }),
         "Token expected; Instead got:bogus, in file:bad.off"},
        {"a long token that is no keyword", with([&](writers::typed_off& f) { f.scale_word = long_token; }),
         "Token expected; Instead got:" + long_token + ", in file:bad.off"},
        {"not a keyword in a surface", with([](writers::typed_off& f) { f.surfaces[0].extra = "COLOUR 1"; }),
         "Token expected; Instead got:COLOUR, in file:bad.off"},
        {"seven vertices", with([](writers::typed_off& f) { f.faces[0].indices = {0, 1, 2, 0, 1, 2, 0}; }),
         "Bad face vertex count:7, in file:bad.off"},
        {"two vertices", with([](writers::typed_off& f) { f.faces[0].indices = {0, 1}; }),
         "Bad face vertex count:2, in file:bad.off"},
        {"an index past the vertices", with([](writers::typed_off& f) { f.faces[0].indices = {0, 1, 3}; }),
         "Bad vertex index:3, in file:bad.off"},
        {"a negative index", with([](writers::typed_off& f) { f.faces[0].indices = {0, -1, 2}; }),
         "Bad vertex index:-1, in file:bad.off"},
        {"nine nodes",
         with([](writers::typed_off& f) {
             // The type has to exist, or the volume would be refused for its type and not for its
             // nine nodes.
             f.types.push_back(writers::off_volume_type("cam", "positive", "hall"));
             f.volumes.push_back({"cam", {1, 1, 1}, {}, std::vector<std::pair<vec3, float>>(9, {{}, 1.0f})});
         }),
         "Bad volume node count:9, in file:bad.off"},
        {"a long surface name", with([&](writers::typed_off& f) { f.surfaces[0].name = long_name; }),
         "Name too long:" + long_name + ", in file:bad.off"},
        {"a long limb-cap name",
         with([&](writers::typed_off& f) {
             f.types[0] =
                 writers::off_standard_type("t", false, false, false, false, "compute", 0, 0, {}, "-bcap " + long_limb);
         }),
         "Name too long:-bcap " + long_limb + ", in file:bad.off"},
        {"a face type that matches no type", with([](writers::typed_off& f) { f.faces[0].type = "u"; }),
         "Type not found:u, in file:bad.off"},
        {"a file type named NULL is never found",
         with([](writers::typed_off& f) {
             // Face 0 names NULL and gets the reader's own type, so it passes; the added face
             // names t, which the file no longer has, and is the one refused.
             f.types[0] = writers::off_standard_type("NULL", true);
             f.faces[0].type = "NULL";
             f.faces.push_back({"t", "s", 0, {0, 1, 2}});
         }),
         "Type not found:t, in file:bad.off"},
        {"a volume type that matches no type",
         with([](writers::typed_off& f) { f.volumes.push_back({"cam", {1, 1, 1}, {}, {{{}, 1.0f}}}); }),
         "Type not found:cam, in file:bad.off"},
        {"an unknown surface", with([](writers::typed_off& f) { f.faces[0].surface = "x"; }), "Surface not found:x"},
        {"a negative count", replaced("\n1\n\"s\"", "\n-1\n\"s\""), "Bad count:-1, in file:bad.off"},
        {"more faces counted than written", replaced("\n1\n\"t\" \"s\"", "\n2\n\"t\" \"s\""),
         "Open quote expected: bad.off"},
        {"a volume counted but missing", replaced("0 1 2\n0\n", "0 1 2\n1\n"), "Premature end of file: bad.off"},
        {"a declaration never closed", with([](writers::typed_off& f) { f.declarations.push_back("a b { { }"); }),
         "Premature end of file: bad.off"},
        {"a property without its value", with([](writers::typed_off& f) { f.surfaces[0].extra = "FLAG"; }),
         "Expected integer in bad.off"},
        {"a bool that is none", with([](writers::typed_off& f) { f.types[0] = "polygon \"t\" = standard { maybe"; }),
         "Bool expected; instead got:maybe in file:bad.off"},
        {"a float that is none", with([](writers::typed_off& f) { f.scale_word = "scale x"; }),
         "Expected float in bad.off"},
        {"an open quote", replaced("\"s\" {", "\"s {"), "Close quote expected: bad.off"},
    };
    for (const broken& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new reader, which is used once more after the refusal. good.off is of
        // version 3 while the broken files are of version 2, so a version kept from the failed
        // read would show.
        write_data("bad.off", c.text);
        off_file off;
        try {
            off.read("bad.off");
            ADD_FAILURE() << "read a broken file:\n" << c.text;
        } catch (const file_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(off.loaded, 0);
        EXPECT_EQ(off.open_flag, 0);
        EXPECT_EQ(off.face_count() + off.type_count() + off.vertex_count(), 0);
        write_data("good.off", versioned(3).text());
        EXPECT_EQ(off.read("good.off"), 1) << "the reader is usable after a refusal";
    }
}

TEST_F(data_set_test, a_missing_typed_file_is_reported_by_the_token_reader) {
    off_file off;
    EXPECT_THROW(off.read("missing.off"), file_error);
    EXPECT_EQ(off.loaded, 0);
}

// The plain layout, through a token reader that has read the header.
plain_off_model read_plain(const std::string& name) {
    // With -1 the header decides the version: files of version 0 and of version 1 are both read
    // this way below. The model is filled from the same reader, which open has left just past the
    // header, and is returned by value, so it outlives the reader.
    token_file reader(-1);
    reader.open(name.c_str());
    plain_off_model model;
    model.read(reader);
    return model;
}

TEST_F(data_set_test, the_plain_layout_is_scaled_only) {
    writers::plain_off file;
    file.variant = "TMOFF";
    file.scale_word = true;
    file.scale = 0.5f;
    file.unused_count = 99;
    file.textures = {{"", "a.txm", {2, 4, 6}, {8, 10, 12}, 1, 3}, {"", "b.txm", {}, {}, 0, 1}, {"", "c.txm", {}, {}, 2, 0}};
    file.vertices = {{2, 4, 6}, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    file.polygons = {{{0, 1, 2}, 17, 2}, {{0, 1, 2, 3}, 5, -1}};
    write_data("plain.off", file.text());
    // After the three corners and the number 1026 come the texture index 2 and the colour 17.
    // Checking the text first tells a mistake in the writer from one in the reader.
    ASSERT_NE(file.text().find("3 0 1 2 1026 2 17"), std::string::npos) << "the writer's texture line";

    const plain_off_model model = read_plain("plain.off");
    EXPECT_EQ(model.texture_kind, 0);
    EXPECT_FLOAT_EQ(model.scale, 0.5f);
    EXPECT_EQ(model.unused_count, 99);
    ASSERT_EQ(model.textures.size(), 3u);
    EXPECT_STREQ(model.textures[0].file_name.data(), "a.txm");
    expect_vec(model.textures[0].size, {1, 2, 3});
    expect_vec(model.textures[0].centre, {4, 5, 6});
    EXPECT_EQ(model.textures[0].axis, 1);
    EXPECT_EQ(model.textures[0].detail, 3);
    ASSERT_EQ(model.vertices.size(), 4u);
    expect_vec(model.vertices[0], {1, 2, 3}, "no axis is mirrored");
    ASSERT_EQ(model.polygons.size(), 2u);
    EXPECT_EQ(model.polygons[0].texture, 2);
    EXPECT_EQ(model.polygons[0].colour, 17);
    EXPECT_EQ(corners(model.polygons[1].vertices.data(), 4), (std::vector<int32_t>{0, 1, 2, 3})) << "drawing order kept";
    EXPECT_EQ(model.polygons[1].texture, -1);
    EXPECT_EQ(model.polygons[1].colour, 5);

    // A polygon line with a texture index in a model without a texture list: index 2 has nothing
    // to refer to and must be refused, not stored.
    write_data("edge.off", "OFF 1\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 1030 2 17\n");
    try {
        read_plain("edge.off");
        ADD_FAILURE() << "an untextured model has no texture 2";
    } catch (const file_error& e) {
        EXPECT_STREQ(e.what(), "Bad texture index:2, in file:edge.off");
    }
}

TEST_F(data_set_test, plain_variant_words_pick_the_texture_kind) {
    struct variant {
        const char* words;
        int32_t kind;
    };
    // The words are matched in either case and may share their line with scale; OFF by itself
    // picks no kind. Where two kinds are named, the second decides here: TMOFF GMOFF gives 1 and
    // TMOFF FIXTURE gives 2.
    for (const variant& v : {variant{"", -1}, variant{"OFF TMOFF", 0}, variant{"GMOFF", 1}, variant{"OFF FIXTURE", 2},
                             variant{"TMOFF GMOFF", 1}, variant{"TMOFF FIXTURE", 2}, variant{"off tmoff scale 2", 0}}) {
        SCOPED_TRACE(v.words);
        std::string text = std::string("OFF 0\n") + v.words + "\n3 1 7";
        // A textured model has a fourth count, the number of textures, and a line for each; for
        // kind 2 that line begins with one more word, which must be skipped to reach the file
        // name.
        if (v.kind >= 0) text += " 1\n" + std::string(v.kind == 2 ? "word " : "") + "t.txm 1 1 1 0 0 0 2 1";
        text += "\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2 4\n";
        write_data("variant.off", text);
        const plain_off_model model = read_plain("variant.off");
        EXPECT_EQ(model.texture_kind, v.kind);
        EXPECT_EQ(model.textures.size(), v.kind >= 0 ? 1u : 0u);
        if (v.kind >= 0) {
            EXPECT_STREQ(model.textures[0].file_name.data(), "t.txm");
        }
        EXPECT_EQ(model.vertices.size(), 3u);
        EXPECT_EQ(model.polygons.size(), 1u);
    }
}

TEST_F(data_set_test, broken_plain_files_are_refused) {
    struct broken {
        const char* text;
        const char* message;
    };
    const std::string vertices = "0 0 0\n1 0 0\n0 1 0\n";
    for (const broken& b : {
             // V marks where the three vertex lines are put in. An axis must be 0, 1 or 2, and a
             // texture index must be less than the texture count, so with one texture index 1 is
             // already refused.
             broken{"3 1 0\nV7 0 1 2 0 1 2 0 4\n", "Bad face vertex count:7, in file:bad.off"},
             broken{"3 1 0\nV2 0 1 4\n", "Bad face vertex count:2, in file:bad.off"},
             broken{"3 1 0\nV3 0 1 5 4\n", "Bad vertex index:5, in file:bad.off"},
             broken{"TMOFF\n3 1 0 1\nt.txm 1 1 1 0 0 0 3 1\nV3 0 1 2 4\n", "Bad texture axis:3, in file:bad.off"},
             broken{"TMOFF\n3 1 0 1\nt.txm 1 1 1 0 0 0 0 1\nV3 0 1 2 1024 1 4\n", "Bad texture index:1, in file:bad.off"},
             broken{"-3 1 0\nV3 0 1 2 4\n", "Bad count:-3, in file:bad.off"},
             broken{"three 1 0\nV3 0 1 2 4\n", "Expected integer in bad.off"},
             broken{"3 2 0\nV3 0 1 2 4\n", "Premature end of file: bad.off"},
         }) {
        SCOPED_TRACE(b.text);
        std::string text = std::string("OFF 1\n") + b.text;
        text.replace(text.find('V'), 1, vertices);
        write_data("bad.off", text);
        try {
            read_plain("bad.off");
            ADD_FAILURE() << "read a broken file";
        } catch (const file_error& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
}


// The sample set's models, read from its packs as the game reads them: both
// layouts of each give the same world geometry, face for face.
TEST_F(data_set_test, every_sample_model_loads_in_both_layouts) {
    const std::string root = std::string(TALVANE_BINARY_DIR) + "/data/";
    set_data_root_only(root.c_str());
    take_pack_roots();
    struct sample {
        const char* name;
        int32_t vertices;
        int32_t faces;
        int32_t surfaces;
    };
    for (const sample& m : {sample{"crate", 8, 6, 3}, sample{"pillar", 12, 8, 3}, sample{"door", 16, 12, 6},
                            sample{"sword", 26, 21, 6}, sample{"shield", 29, 20, 6}, sample{"court_floor", 25, 16, 1},
                            sample{"court_walls", 32, 24, 3}, sample{"court_stairs", 32, 24, 3}}) {
        SCOPED_TRACE(m.name);
        off_file typed;
        ASSERT_EQ(typed.read((std::string("models\\") + m.name + ".off").c_str()), 1);
        EXPECT_EQ(typed.version, 3);
        EXPECT_EQ(typed.vertex_count(), m.vertices);
        EXPECT_EQ(typed.face_count(), m.faces);
        // The faces are all standard ones here, which is what lets the loop below pair standard
        // face k with plain polygon k.
        EXPECT_EQ(typed.standard_count(), m.faces);
        EXPECT_EQ(typed.surface_count(), m.surfaces);

        token_file reader(-1);
        reader.open((std::string("models\\") + m.name + "_plain.off").c_str());
        EXPECT_EQ(reader.expected_version, 1);
        plain_off_model plain;
        plain.read(reader);
        EXPECT_EQ(plain.texture_kind, 0);
        ASSERT_EQ(static_cast<int32_t>(plain.vertices.size()), m.vertices);
        ASSERT_EQ(static_cast<int32_t>(plain.polygons.size()), m.faces);
        EXPECT_EQ(static_cast<int32_t>(plain.textures.size()), m.surfaces);

        for (int32_t v = 0; v < m.vertices; ++v) {
            const vec3& a = typed.vertices[static_cast<size_t>(v)];
            const vec3& b = plain.vertices[static_cast<size_t>(v)];
            EXPECT_NEAR(a.x, b.x, 1e-3f) << v;
            EXPECT_NEAR(a.y, b.y, 1e-3f) << v;
            EXPECT_NEAR(a.z, b.z, 1e-3f) << v;
        }
        std::vector<int> used(static_cast<size_t>(m.vertices), 0);
        for (int32_t k = 0; k < m.faces; ++k) {
            const int32_t f = typed.standard_face(k);
            const plain_off_polygon& p = plain.polygons[static_cast<size_t>(k)];
            EXPECT_EQ(corners(typed.face_vertices(f), typed.face_corner_count(f)), corners(p.vertices.data(), p.vertex_count))
                << "face " << k << ": the mirror and the reversal undo each other";
            EXPECT_EQ(typed.standard_has_texture(k), 1);
            EXPECT_STREQ(typed.standard_texture_name(k), plain.textures[static_cast<size_t>(p.texture)].file_name.data());
            EXPECT_EQ(typed.standard_texture_axis(k), plain.textures[static_cast<size_t>(p.texture)].axis);
            for (int32_t i = 0; i < p.vertex_count; ++i) used[static_cast<size_t>(p.vertices[static_cast<size_t>(i)])] = 1;
        }
        // Weapon models carry one pivot vertex that no face uses, last.
        const bool weapon = std::string(m.name) == "sword" || std::string(m.name) == "shield";
        EXPECT_EQ(std::count(used.begin(), used.end(), 0), weapon ? 1 : 0);
        if (weapon) {
            EXPECT_EQ(used.back(), 0);
        }
    }
}

// A convex model's faces all look away from its middle.
TEST_F(data_set_test, sample_faces_are_wound_outwards) {
    const std::string root = std::string(TALVANE_BINARY_DIR) + "/data/";
    set_data_root_only(root.c_str());
    take_pack_roots();
    for (const char* name : {"models\\crate.off", "models\\pillar.off"}) {
        SCOPED_TRACE(name);
        off_file off;
        ASSERT_EQ(off.read(name), 1);
        vec3 middle{};
        // The average of the vertices lies inside a convex model, so for an outward normal the
        // vector from it to a corner of the face has a positive dot product. Corner 0 is enough,
        // since a flat face lies in one plane.
        for (const vec3& v : off.vertices) middle = middle + v / static_cast<float>(off.vertex_count());
        for (int32_t f = 0; f < off.face_count(); ++f) {
            const int32_t* c = off.face_vertices(f);
            const vec3& a = off.vertices[static_cast<size_t>(c[0])];
            vec3 n{};
            vec3::cross(n, off.vertices[static_cast<size_t>(c[1])] - a, off.vertices[static_cast<size_t>(c[2])] - a);
            EXPECT_GT(vec3::dot(n, a - middle), 0.0f) << "face " << f;
        }
    }
    // The floor is flat and has no inside, so its normals are checked against up instead of
    // against a middle.
    off_file floor;
    ASSERT_EQ(floor.read("models\\court_floor.off"), 1);
    EXPECT_FLOAT_EQ(floor.scale, 10.0f);
    for (int32_t f = 0; f < floor.face_count(); ++f) {
        const int32_t* c = floor.face_vertices(f);
        const vec3& a = floor.vertices[static_cast<size_t>(c[0])];
        vec3 n{};
        vec3::cross(n, floor.vertices[static_cast<size_t>(c[1])] - a, floor.vertices[static_cast<size_t>(c[2])] - a);
        EXPECT_GT(n.y, 0.0f) << "flagstone " << f << " faces up";
        EXPECT_FLOAT_EQ(a.y, 0.0f);
    }
}

// Every sample model but the courtyard's floor (a surface, faced up) is a set
// of closed solids: each edge is met by exactly one face running it the
// other way, and each connected piece encloses a positive volume, so every
// face looks out of it.
TEST_F(data_set_test, sample_models_are_closed_solids_faced_outwards) {
    const std::string root = std::string(TALVANE_BINARY_DIR) + "/data/";
    set_data_root_only(root.c_str());
    take_pack_roots();
    for (const char* name : {"crate", "pillar", "door", "sword", "shield", "court_walls", "court_stairs",
                             "rock"}) {
        SCOPED_TRACE(name);
        off_file off;
        ASSERT_EQ(off.read((std::string("models\\") + name + ".off").c_str()), 1);
        // An edge is stored with its direction, from one corner to the next, so two faces that
        // share it give two keys, such as 3-7 and 7-3.
        std::map<std::pair<int32_t, int32_t>, int> edges;
        // Vertices joined by faces are gathered into pieces: piece[v] points to a vertex of the
        // same piece, and a vertex that points to itself is the root that names the piece. At the
        // start each vertex is a piece of its own.
        std::vector<int32_t> piece(static_cast<size_t>(off.vertex_count()));
        for (size_t v = 0; v < piece.size(); ++v) piece[v] = static_cast<int32_t>(v);
        const std::function<int32_t(int32_t)> root_of = [&](int32_t v) {
            while (piece[static_cast<size_t>(v)] != v) v = piece[static_cast<size_t>(v)];
            return v;
        };
        for (int32_t f = 0; f < off.face_count(); ++f) {
            const int32_t* c = off.face_vertices(f);
            const int32_t n = off.face_corner_count(f);
            for (int32_t i = 0; i < n; ++i) {
                ++edges[{c[i], c[(i + 1) % n]}];
                // Hangs the corner's root below the root of corner 0. Linking roots, not the
                // corners themselves, keeps earlier joins intact.
                piece[static_cast<size_t>(root_of(c[i]))] = root_of(c[0]);
            }
        }
        for (const auto& [edge, uses] : edges) {
            EXPECT_EQ(uses, 1) << "edge " << edge.first << "-" << edge.second << " run twice the same way";
            // The reverse edge is itself a key of the map and so is also checked for a single use;
            // together this means exactly two faces, running opposite ways.
            const auto reverse = edges.find({edge.second, edge.first});
            EXPECT_TRUE(reverse != edges.end()) << "edge " << edge.first << "-" << edge.second << " is open";
        }
        std::map<int32_t, double> volume;
        for (int32_t f = 0; f < off.face_count(); ++f) {
            const int32_t* c = off.face_vertices(f);
            const vec3& a = off.vertices[static_cast<size_t>(c[0])];
            // Splits the face into triangles from corner 0: four corners give 0 1 2 and 0 2 3.
            // Each triangle adds the signed volume of the tetrahedron it forms with the coordinate
            // origin, a . (b x c) / 6. Over a closed surface the parts outside cancel, so the sum
            // is the enclosed volume wherever the model lies, positive when the faces look
            // outwards.
            for (int32_t i = 1; i + 1 < off.face_corner_count(f); ++i) {
                vec3 n{};
                vec3::cross(n, off.vertices[static_cast<size_t>(c[i])], off.vertices[static_cast<size_t>(c[i + 1])]);
                // The roots are final here because the loop above has joined the faces; summing
                // during that loop could split one piece over several keys.
                volume[root_of(c[0])] += static_cast<double>(vec3::dot(a, n)) / 6.0;
            }
        }
        for (const auto& [first_vertex, enclosed] : volume)
            EXPECT_GT(enclosed, 1.0) << "the piece of vertex " << first_vertex << " is turned inside out";
    }
}

// Each sample model cut short anywhere before its last token is refused with
// a file_error; the reader never reads past what is there.
TEST_F(data_set_test, sample_models_cut_short_are_refused) {
    const std::string models = std::string(TALVANE_BINARY_DIR) + "/data/models/";
    for (const char* name : {"crate", "sword", "court_stairs"}) {
        for (const bool typed : {true, false}) {
            const std::string file_name = std::string(name) + (typed ? ".off" : "_plain.off");
            SCOPED_TRACE(file_name);
            const std::string text = test_support::read_file(models + file_name);
            ASSERT_FALSE(text.empty());
            // Cut at every line end and in the middle of every line; the text
            // after the header and before its last line.
            const size_t last_line = text.rfind('\n', text.size() - 2);
            // last_line is the newline before the last line: its search starts two characters from
            // the end to step over the final newline. The cuts end there at the latest, so each
            // shortened file lacks at least the last line.
            std::vector<size_t> cuts;
            for (size_t start = text.find('\n') + 1; start <= last_line;) {
                const size_t end = text.find('\n', start);
                // A line that starts at 10 with its newline at 20 gives cuts at 15, inside the
                // line, and at 20, which keeps the line but not its newline.
                cuts.push_back(start + (end - start) / 2);
                cuts.push_back(end);
                start = end + 1;
            }
            for (const size_t cut : cuts) {
                write_data("cut.off", text.substr(0, cut));
                try {
                    if (typed) {
                        off_file off;
                        off.read("cut.off");
                    } else {
                        token_file reader(-1);
                        reader.open("cut.off");
                        plain_off_model model;
                        model.read(reader);
                    }
                    ADD_FAILURE() << "read the first " << cut << " bytes";
                } catch (const file_error&) {
                }
            }
        }
    }
}

}  // namespace

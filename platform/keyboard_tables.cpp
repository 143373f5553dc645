// The national character and key-name tables. Characters are Western (1252)
// byte values, written as numbers so that no source encoding can change them.
#include <initializer_list>

#include "platform/keyboard.h"

namespace {

// Gives a small letter its place in the alphabet as a control code: 'a' is 1 and 'z' is 26. A
// capital would come out below 1, so callers pass small letters.
constexpr int32_t ctl(char letter) { return letter - 'a' + 1; }
// For keys that give one value whatever the column, such as Enter (13 three times) and the keypad
// digits (0).
constexpr char_row same(int32_t scan, int32_t c) { return char_row{scan, c, c, c}; }
// The third column gets the control code: letter(16, 'q') is {16, 'q', 'Q', 17}. A national row
// that puts a character there takes the control code away from that key.
constexpr char_row letter(int32_t scan, char c) { return char_row{scan, c, c - 'a' + 'A', ctl(c)}; }
constexpr char_row digit(int32_t scan, char c, int32_t shifted) { return char_row{scan, c, shifted, c}; }

// 1252 bytes used by the tables.
constexpr int32_t not_sign = 0xAC, pound = 0xA3, degree = 0xB0, sup2 = 0xB2, sup3 = 0xB3, section = 0xA7;
constexpr int32_t sharp_s = 0xDF, acute = 0xB4, u_uml = 0xFC, U_uml = 0xDC, o_uml = 0xF6, O_uml = 0xD6;
constexpr int32_t a_uml = 0xE4, A_uml = 0xC4, micro = 0xB5, half = 0xBD, currency = 0xA4, a_ring = 0xE5;
constexpr int32_t A_ring = 0xC5, diaeresis = 0xA8, masc_ord = 0xBA, fem_ord = 0xAA, middle_dot = 0xB7;
constexpr int32_t inv_excl = 0xA1, inv_quest = 0xBF, n_tilde = 0xF1, N_tilde = 0xD1, c_cedil = 0xE7;
constexpr int32_t C_cedil = 0xC7, e_acute = 0xE9, e_grave = 0xE8, a_grave = 0xE0, u_grave = 0xF9;
constexpr int32_t i_grave = 0xEC, o_grave = 0xF2, laquo = 0xAB, raquo = 0xBB;
constexpr int32_t grave = '`', backslash = '\\';

// The base of the national tables. with_rows can only replace a row whose scan code stands here,
// so a key missing from this table cannot be added by a layout; it has to be entered here first.
// The order of the rows does not matter to with_rows. Keypad digits give 0, while the keypad's
// point, operators and Enter give their characters.
constexpr character_table british_chars{{
    char_row{41, grave, not_sign, grave},
    digit(2, '1', '!'), digit(3, '2', '"'), digit(4, '3', pound), digit(5, '4', '$'), digit(6, '5', '%'),
    digit(7, '6', '^'), digit(8, '7', '&'), digit(9, '8', '*'), digit(10, '9', '('), digit(11, '0', ')'),
    char_row{12, '-', '_', '-'}, char_row{13, '=', '+', '='},
    letter(16, 'q'), letter(17, 'w'), letter(18, 'e'), letter(19, 'r'), letter(20, 't'),
    letter(21, 'y'), letter(22, 'u'), letter(23, 'i'), letter(24, 'o'), letter(25, 'p'),
    char_row{26, '[', '{', '['}, char_row{27, ']', '}', ']'},
    letter(30, 'a'), letter(31, 's'), letter(32, 'd'), letter(33, 'f'), letter(34, 'g'),
    letter(35, 'h'), letter(36, 'j'), letter(37, 'k'), letter(38, 'l'),
    char_row{39, ';', ':', ';'}, char_row{40, '\'', '@', '\''},
    letter(44, 'z'), letter(45, 'x'), letter(46, 'c'), letter(47, 'v'), letter(48, 'b'),
    letter(49, 'n'), letter(50, 'm'),
    char_row{51, ',', '<', ','}, char_row{52, '.', '>', '.'}, char_row{53, '/', '?', '/'},
    char_row{43, '#', '~', '#'},
    same(1, 27), same(14, 8), same(28, 13), same(57, 32), same(211, '.'),
    // Navigation: 256 + the letter codes of H, P, K, M, Q, R.
    same(200, 328), same(208, 336), same(203, 331), same(205, 333), same(201, 337), same(209, 338),
    same(79, 0), same(80, 0), same(81, 0), same(75, 0), same(76, 0), same(77, 0),
    same(71, 0), same(72, 0), same(73, 0), same(82, 0),
    same(83, '.'), same(156, 13), same(78, '+'), same(74, '-'), same(55, '*'), same(181, '/'),
    same(15, 9),
}};

// Copies the British table and replaces whole rows by scan code, so a change has to spell out all
// three characters even if only one differs. A scan code that the base lacks is dropped without a
// sign, and if a list names one twice the later row wins.
constexpr character_table with_rows(std::initializer_list<char_row> changes) {
    character_table table = british_chars;
    for (const char_row& change : changes)
        for (char_row& row : table)
            if (row.scan == change.scan) row = change;
    return table;
}

constexpr character_table united_states_chars = with_rows({
    {41, grave, '~', grave}, {3, '2', '@', '2'}, {4, '3', '#', '3'}, {40, '\'', '"', '\''},
    {43, backslash, '|', backslash},
});

// Y and Z trade places, and their control codes move with them: scan 21 gives 26 and scan 44 gives
// 25. The third column of Q and M holds '@' and the micro sign, so these two keys have no control
// code here.
constexpr character_table german_chars = with_rows({
    {41, '^', degree, '^'}, {3, '2', '"', sup2}, {4, '3', section, sup3}, {7, '6', '&', '6'},
    {8, '7', '/', '{'}, {9, '8', '(', '['}, {10, '9', ')', ']'}, {11, '0', '=', '}'},
    {12, sharp_s, '?', backslash}, {13, acute, grave, acute}, {16, 'q', 'Q', '@'}, {21, 'z', 'Z', 26},
    {26, u_uml, U_uml, u_uml}, {27, '+', '*', '~'}, {39, o_uml, O_uml, 150}, {40, a_uml, A_uml, 132},
    {44, 'y', 'Y', 25}, {50, 'm', 'M', micro}, {51, ',', ';', ','}, {52, '.', ':', '.'},
    {53, '-', '_', '-'}, {43, '#', '\'', '#'},
});

// One table for four languages, as layout_for_language sends Danish, Finnish, Norwegian and
// Swedish here. Q keeps its control code, unlike on the German table, but M gives it up for the
// micro sign.
constexpr character_table nordic_chars = with_rows({
    {41, section, half, section}, {3, '2', '"', '@'}, {4, '3', '#', pound}, {5, '4', currency, '$'},
    {7, '6', '&', '6'}, {8, '7', '/', '{'}, {9, '8', '(', '['}, {10, '9', ')', ']'}, {11, '0', '=', '}'},
    {12, '+', '?', backslash}, {13, acute, grave, acute}, {26, a_ring, A_ring, a_ring},
    {27, diaeresis, '^', '~'}, {39, o_uml, O_uml, o_uml}, {40, a_uml, A_uml, a_uml},
    {50, 'm', 'M', micro}, {51, ',', ';', ','}, {52, '.', ':', '.'}, {53, '-', '_', '-'},
    {43, '\'', '*', '\''},
});

// No letter row changes, so each letter keeps its British place and control code. The third column
// has characters of its own on the keys 1 to 6 only; from 7 to 0 it repeats the digit.
constexpr character_table spanish_chars = with_rows({
    {41, masc_ord, fem_ord, backslash}, {2, '1', '!', '|'}, {3, '2', '"', '@'}, {4, '3', middle_dot, '#'},
    {5, '4', '$', '$'}, {6, '5', '%', '%'}, {7, '6', '&', not_sign}, {8, '7', '/', '7'},
    {9, '8', '(', '8'}, {10, '9', ')', '9'}, {11, '0', '=', '0'}, {12, '\'', '?', '\''},
    {13, inv_excl, inv_quest, inv_excl}, {26, grave, '^', '['}, {27, '+', '*', ']'},
    {39, n_tilde, N_tilde, n_tilde}, {40, acute, diaeresis, '{'}, {51, ',', ';', ','},
    {52, '.', ':', '.'}, {53, '-', '_', '-'}, {43, c_cedil, C_cedil, '}'},
});

// The digits sit in the shifted column: scan 2 gives '&' plain and '1' shifted. Five letters move
// and take their control codes along: A to scan 16, Q to 30, Z to 17, W to 44 and M to 39, which
// leaves scan 50 for the comma.
constexpr character_table french_chars = with_rows({
    {41, sup2, sup2, sup2}, {2, '&', '1', '&'}, {3, e_acute, '2', '~'}, {4, '"', '3', '#'},
    {5, '\'', '4', '{'}, {6, '(', '5', '['}, {7, '-', '6', '|'}, {8, e_grave, '7', grave},
    {9, '_', '8', backslash}, {10, c_cedil, '9', '^'}, {11, a_grave, '0', '@'}, {12, ')', degree, ']'},
    {13, '=', '+', '}'}, {16, 'a', 'A', 1}, {17, 'z', 'Z', 26}, {26, '^', diaeresis, '^'},
    {27, '$', pound, currency}, {30, 'q', 'Q', 17}, {39, 'm', 'M', 13}, {40, u_grave, '%', u_grave},
    {44, 'w', 'W', 23}, {50, ',', '?', ','}, {51, ';', '.', ';'}, {52, ':', '/', ':'},
    {53, '!', section, '!'}, {43, '*', micro, '*'},
});

// The keys 1 to 5 are not listed and so stay British; a shifted 3 is the pound sign through the
// base table, not through a row here.
constexpr character_table italian_chars = with_rows({
    {41, backslash, '|', backslash}, {7, '6', '&', '6'}, {8, '7', '/', '7'}, {9, '8', '(', '8'},
    {10, '9', ')', '9'}, {11, '0', '=', '0'}, {12, '\'', '?', '\''}, {13, i_grave, '^', i_grave},
    {26, e_grave, e_acute, '['}, {27, '+', '*', ']'}, {39, o_grave, c_cedil, '@'},
    {40, a_grave, degree, '#'}, {51, ',', ';', ','}, {52, '.', ':', '.'}, {53, '-', '_', '-'},
    {43, u_grave, section, u_grave},
});

// Only the keys 1 and 5 of the digit row come from the British base. The pound sign moves from the
// shifted to the third column of key 3, where '#' takes its old place.
constexpr character_table portuguese_chars = with_rows({
    {41, backslash, '|', backslash}, {3, '2', '"', '@'}, {4, '3', '#', pound}, {5, '4', '$', section},
    {7, '6', '&', '6'}, {8, '7', '/', '{'}, {9, '8', '(', '['}, {10, '9', ')', ']'}, {11, '0', '=', '}'},
    {12, '\'', '?', '\''}, {13, laquo, raquo, laquo}, {26, '+', '*', diaeresis}, {27, acute, grave, ']'},
    {39, c_cedil, C_cedil, c_cedil}, {40, masc_ord, fem_ord, masc_ord}, {51, ',', ';', ','},
    {52, '.', ':', '.'}, {53, '-', '_', '-'}, {43, '~', '^', '~'},
});

// Names follow the scan code, not the character typed. The closing row, -1 with a null name, stays
// last in the national tables too, because with_names replaces rows in place and no change list
// uses -1.
constexpr key_name_table british_names{{
    {2, "1"}, {3, "2"}, {4, "3"}, {5, "4"}, {6, "5"}, {7, "6"}, {8, "7"}, {9, "8"}, {10, "9"}, {11, "0"},
    {12, "-"}, {13, "="}, {14, "Backspace"}, {15, "Tab"},
    {16, "Q"}, {17, "W"}, {18, "E"}, {19, "R"}, {20, "T"}, {21, "Y"}, {22, "U"}, {23, "I"}, {24, "O"},
    {25, "P"}, {26, "["}, {27, "]"}, {28, "Enter"}, {29, "Left Ctrl"},
    {30, "A"}, {31, "S"}, {32, "D"}, {33, "F"}, {34, "G"}, {35, "H"}, {36, "J"}, {37, "K"}, {38, "L"},
    {39, ";"}, {40, "'"}, {41, "`"}, {42, "Left Shift"}, {43, "#"},
    {44, "Z"}, {45, "X"}, {46, "C"}, {47, "V"}, {48, "B"}, {49, "N"}, {50, "M"},
    {51, ","}, {52, "."}, {53, "/"}, {54, "Right Shift"}, {55, "Keypad *"}, {181, "Keypad /"},
    {56, "Left Alt"}, {57, "Space"}, {58, "Caps Lock"},
    {59, "F1"}, {60, "F2"}, {61, "F3"}, {62, "F4"}, {63, "F5"}, {64, "F6"}, {65, "F7"}, {66, "F8"},
    {67, "F9"}, {68, "F10"}, {69, "Num Lock"}, {70, "Scroll Lock"},
    {71, "Keypad 7"}, {72, "Keypad 8"}, {73, "Keypad 9"}, {74, "Keypad -"}, {75, "Keypad 4"},
    {76, "Keypad 5"}, {77, "Keypad 6"}, {78, "Keypad +"}, {79, "Keypad 1"}, {80, "Keypad 2"},
    {81, "Keypad 3"}, {82, "Keypad 0"}, {83, "Keypad ."}, {87, "F11"}, {88, "F12"},
    {156, "Keypad Enter"}, {157, "Right Ctrl"}, {183, "SysRq"}, {184, "Right Alt"},
    {199, "Home"}, {200, "Up Arrow"}, {201, "Page Up"}, {203, "Left Arrow"}, {205, "Right Arrow"},
    {207, "End"}, {208, "Down"}, {209, "Page Down"}, {210, "Insert"}, {211, "Delete"},
    {-1, nullptr},
}};

// The counterpart of with_rows for names: an unlisted key keeps its British name, and a scan code
// unknown to the base is ignored.
constexpr key_name_table with_names(std::initializer_list<key_name_row> changes) {
    key_name_table table = british_names;
    for (const key_name_row& change : changes)
        for (key_name_row& row : table)
            if (row.scan == change.scan) row = change;
    return table;
}

constexpr key_name_table united_states_names = with_names({{43, "\\"}});
// Names are 1252 bytes like the characters. The umlauts are named by their capitals (0xDC for scan
// 26, whose plain character is 0xFC). Text added after a hexadecimal escape needs a literal of its
// own, since following hex digits would be read as part of the escape.
constexpr key_name_table german_names = with_names({
    {12, "\xDF"}, {13, "\xB4"}, {21, "Z"}, {26, "\xDC"}, {27, "+"}, {39, "\xD6"}, {40, "\xC4"},
    {41, "\xB0"}, {44, "Y"}, {53, "-"},
});
constexpr key_name_table nordic_names = with_names({
    {12, "+"}, {13, "\xB4"}, {26, "\xC5"}, {27, "\xA8"}, {39, "\xD6"}, {40, "\xC4"}, {41, "\xA7"},
    {43, "'"}, {53, "-"},
});
constexpr key_name_table spanish_names = with_names({
    {12, "'"}, {13, "\xA1"}, {26, "`"}, {27, "+"}, {39, "\xD1"}, {40, "\xB4"}, {41, "\xBA"},
    {43, "\xC7"}, {53, "-"},
});
// The digit keys carry the names of their unshifted characters, so scan 3 is called by 0xE9 and
// not "2". Scan 13 is unlisted because its name "=" already fits.
constexpr key_name_table french_names = with_names({
    {2, "&"}, {3, "\xE9"}, {4, "\""}, {5, "'"}, {6, "("}, {7, "-"}, {8, "\xE8"}, {9, "_"},
    {10, "\xE7"}, {11, "\xE0"}, {12, ")"}, {16, "A"}, {17, "Z"}, {26, "\xA8"}, {27, "$"}, {30, "Q"},
    {39, "M"}, {40, "\xF9"}, {41, "\xB2"}, {43, "*"}, {44, "W"}, {50, ","}, {51, ";"}, {52, ":"},
    {53, "!"},
});
// The accented vowels are named by their small letters, as the shifted characters of these keys
// are not the capitals: scan 39 gives 0xF2 plain and 0xE7 shifted.
constexpr key_name_table italian_names = with_names({
    {12, "'"}, {13, "\xEC"}, {26, "\xE8"}, {27, "+"}, {39, "\xF2"}, {40, "\xE0"}, {41, "\\"},
    {43, "\xF9"}, {53, "-"},
});
constexpr key_name_table portuguese_names = with_names({
    {12, "'"}, {13, "\xAB"}, {26, "+"}, {27, "\xB4"}, {39, "\xC7"}, {40, "\xBA"}, {41, "\\"},
    {43, "~"}, {53, "-"},
});

// Windows primary language identifiers.
constexpr int32_t lang_danish = 0x06, lang_finnish = 0x0B, lang_norwegian = 0x14, lang_swedish = 0x1D;
constexpr int32_t lang_german = 0x07, lang_dutch = 0x13, lang_spanish = 0x0A, lang_basque = 0x2D;
constexpr int32_t lang_french = 0x0C, lang_italian = 0x10, lang_portuguese = 0x16;

}  // namespace

// Returns a reference to a constant table that lives as long as the program, so callers may keep
// it. A new layout needs a case here and in key_name_table_of; without one it gets the British
// table.
const character_table& char_table_of(keyboard_layout layout) {
    switch (layout) {
    case keyboard_layout::united_states: return united_states_chars;
    case keyboard_layout::german: return german_chars;
    case keyboard_layout::nordic: return nordic_chars;
    case keyboard_layout::spanish: return spanish_chars;
    case keyboard_layout::french: return french_chars;
    case keyboard_layout::italian: return italian_chars;
    case keyboard_layout::portuguese: return portuguese_chars;
    // Listed instead of a default label, so that a compiler which warns of unhandled enumerators
    // can point to a new layout.
    case keyboard_layout::british: break;
    }
    return british_chars;
}

const key_name_table& key_name_table_of(keyboard_layout layout) {
    switch (layout) {
    case keyboard_layout::united_states: return united_states_names;
    case keyboard_layout::german: return german_names;
    case keyboard_layout::nordic: return nordic_names;
    case keyboard_layout::spanish: return spanish_names;
    case keyboard_layout::french: return french_names;
    case keyboard_layout::italian: return italian_names;
    case keyboard_layout::portuguese: return portuguese_names;
    case keyboard_layout::british: break;
    }
    return british_names;
}

// Splits a Windows language identifier into its primary language (low ten bits) and sublanguage
// (next six). 0x0409 gives 9 and 1, a US board; 0x0809 gives 9 and 2, a British one.
keyboard_layout layout_for_language(int32_t language) {
    const int32_t primary = language & 0x3FF;
    const int32_t sub = (language >> 10) & 0x3F;
    // The primary language has to be tested first: 0x0407 is German with sublanguage 1 and would
    // otherwise end up on the US board. For the languages listed here the sublanguage plays no
    // part, so 0x0C07 is German as well.
    switch (primary) {
    case lang_danish:
    case lang_finnish:
    case lang_norwegian:
    case lang_swedish: return keyboard_layout::nordic;
    case lang_german:
    case lang_dutch: return keyboard_layout::german;
    case lang_spanish:
    case lang_basque: return keyboard_layout::spanish;
    case lang_french: return keyboard_layout::french;
    case lang_italian: return keyboard_layout::italian;
    case lang_portuguese: return keyboard_layout::portuguese;
    default: break;
    }
    // Any other language with one of these sublanguages (for English: United
    // States, Canada, Jamaica, Caribbean, Belize, Trinidad) types like a US board.
    switch (sub) {
    // This holds for any primary language not named above: 0x0415 has primary 0x15 and sublanguage
    // 1, and so gets the US layout.
    case 1:
    case 4:
    case 8:
    case 9:
    case 10:
    case 11: return keyboard_layout::united_states;
    // Also the answer for identifier 0, whose sublanguage is 0.
    default: return keyboard_layout::british;
    }
}

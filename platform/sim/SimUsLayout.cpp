/*
 * Answers layout questions from fixed tables and keeps no state. kRows serves both vkKeyScan and
 * character, and kScanCodes and kLetterScanCodes serve scanCode. Letters are not listed in kRows:
 * character works them out before searching the table, vkKeyScan after. The order of kRows matters
 * only to vkKeyScan, which takes the first match.
 */
#include "platform/sim/SimUsLayout.h"

#include "platform/PlatformTypes.h"

#include <array>

namespace vb {

namespace {

// Marks a cell where the key with that shift state types nothing. vkKeyScan rejects it before
// searching, and isPrintable excludes it.
constexpr char16_t kNone = 0xF000;

// Character columns: no modifier, Shift, Ctrl, Shift+Ctrl. Rows are in the
// order a character is searched for, so the first key that types it wins.
struct KeyRow {
    unsigned virtualKey;
    std::array<char16_t, 4> characters;
};

// When two keys type the same character, the earlier row wins. '\\' is found on Oem5 before
// Oem102, '/' on Oem2 before Divide, and '.' on OemPeriod before Decimal.
constexpr KeyRow kRows[] = {
    // Keys with control characters under Ctrl.
    {vk::Back, {u'\b', u'\b', 0x7F, kNone}},
    {0x03 /* Cancel */, {0x03, 0x03, 0x03, kNone}},
    {vk::Escape, {0x1B, 0x1B, 0x1B, kNone}},
    {vk::Oem4, {u'[', u'{', 0x1B, kNone}},
    {vk::Oem5, {u'\\', u'|', 0x1C, kNone}},
    {vk::Oem102, {u'\\', u'|', 0x1C, kNone}},
    {vk::Oem6, {u']', u'}', 0x1D, kNone}},
    {vk::Return, {u'\r', u'\r', u'\n', kNone}},
    {vk::Space, {u' ', u' ', u' ', kNone}},
    {'2', {u'2', u'@', kNone, 0x00}},
    {'6', {u'6', u'^', kNone, 0x1E}},
    {vk::OemMinus, {u'-', u'_', kNone, 0x1F}},
    // Digits, punctuation, Tab, the keypad's operators.
    {'0', {u'0', u')', kNone, kNone}},
    {'1', {u'1', u'!', kNone, kNone}},
    {'3', {u'3', u'#', kNone, kNone}},
    {'4', {u'4', u'$', kNone, kNone}},
    {'5', {u'5', u'%', kNone, kNone}},
    {'7', {u'7', u'&', kNone, kNone}},
    {'8', {u'8', u'*', kNone, kNone}},
    {'9', {u'9', u'(', kNone, kNone}},
    {vk::Oem1, {u';', u':', kNone, kNone}},
    {vk::Oem2, {u'/', u'?', kNone, kNone}},
    {vk::Oem3, {u'`', u'~', kNone, kNone}},
    {vk::Oem7, {u'\'', u'"', kNone, kNone}},
    {vk::OemComma, {u',', u'<', kNone, kNone}},
    {vk::OemPeriod, {u'.', u'>', kNone, kNone}},
    {vk::OemPlus, {u'=', u'+', kNone, kNone}},
    {vk::Tab, {u'\t', u'\t', kNone, kNone}},
    {0x6B /* Add */, {u'+', u'+', kNone, kNone}},
    {0x6E /* Decimal */, {u'.', u'.', kNone, kNone}},
    {0x6F /* Divide */, {u'/', u'/', kNone, kNone}},
    {0x6A /* Multiply */, {u'*', u'*', kNone, kNone}},
    {0x6D /* Subtract */, {u'-', u'-', kNone, kNone}},
    // The keypad's digits (NumLock on).
    {0x60, {u'0', kNone, kNone, kNone}},
    {0x61, {u'1', kNone, kNone, kNone}},
    {0x62, {u'2', kNone, kNone, kNone}},
    {0x63, {u'3', kNone, kNone, kNone}},
    {0x64, {u'4', kNone, kNone, kNone}},
    {0x65, {u'5', kNone, kNone, kNone}},
    {0x66, {u'6', kNone, kNone, kNone}},
    {0x67, {u'7', kNone, kNone, kNone}},
    {0x68, {u'8', kNone, kNone, kNone}},
    {0x69, {u'9', kNone, kNone, kNone}},
};

// Set-1 scan codes of the letters A..Z.
constexpr std::array<unsigned char, 26> kLetterScanCodes = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Scan codes of every other key, by virtual key.
constexpr std::pair<unsigned, unsigned> kScanCodes[] = {
    {vk::Back, 0x0E},
    {vk::Tab, 0x0F},
    {vk::Return, 0x1C},
    {vk::Shift, 0x2A},
    {vk::Control, 0x1D},
    {vk::Menu, 0x38},
    {vk::Pause, 0x45},
    {vk::Capital, 0x3A},
    {vk::Escape, 0x01},
    {vk::Space, 0x39},
    {vk::Prior, 0x49},
    {vk::Next, 0x51},
    {vk::End, 0x4F},
    {vk::Home, 0x47},
    {vk::Left, 0x4B},
    {vk::Up, 0x48},
    {vk::Right, 0x4D},
    {vk::Down, 0x50},
    {0x2C /* Snapshot */, 0x54},
    {vk::Insert, 0x52},
    {vk::Delete, 0x53},
    {vk::LWin, 0x5B},
    {0x5C /* RWin */, 0x5C},
    {0x5D /* Apps */, 0x5D},
    {0x03 /* Cancel */, 0x46},
    {0x60, 0x52},
    {0x61, 0x4F},
    {0x62, 0x50},
    {0x63, 0x51},
    {0x64, 0x4B},
    {0x65, 0x4C},
    {0x66, 0x4D},
    {0x67, 0x47},
    {0x68, 0x48},
    {0x69, 0x49},
    {0x6A, 0x37},
    {0x6B, 0x4E},
    {0x6D, 0x4A},
    {0x6E, 0x53},
    {0x6F, 0x35},
    {vk::NumLock, 0x45},
    {0x91 /* Scroll */, 0x46},
    {vk::LShift, 0x2A},
    {vk::RShift, 0x36},
    {vk::LControl, 0x1D},
    {vk::RControl, 0x1D},
    {vk::LMenu, 0x38},
    {vk::RMenu, 0x38},
    {vk::Oem1, 0x27},
    {vk::OemPlus, 0x0D},
    {vk::OemComma, 0x33},
    {vk::OemMinus, 0x0C},
    {vk::OemPeriod, 0x34},
    {vk::Oem2, 0x35},
    {vk::Oem3, 0x29},
    {vk::Oem4, 0x1A},
    {vk::Oem5, 0x2B},
    {vk::Oem6, 0x1B},
    {vk::Oem7, 0x28},
    {vk::Oem102, 0x56},
};

// Control characters below 0x20, DEL and the kNone marker count as typing nothing, so Enter, Tab,
// Backspace and Escape yield 0 from character.
bool isPrintable(char16_t c) {
    return c >= 0x20 && c != 0x7F && c != kNone;
}

} // namespace

// The column index becomes the shift state above the virtual key. '{' sits in column 1 of the Oem4
// row, giving (1 << 8) | vk::Oem4. The '\n' of Ctrl+Enter gives (2 << 8) | vk::Return.
short SimUsLayout::vkKeyScan(char16_t character) {
    // Without this check, kNone would match the Shift+Ctrl cell of the Backspace row and report a
    // key for a character that no key types.
    if (character == kNone)
        return -1;
    for (const KeyRow &row : kRows) {
        for (unsigned column = 0; column < row.characters.size(); ++column) {
            if (row.characters[column] == character)
                return short((column << 8) | row.virtualKey);
        }
    }
    // A lowercase letter is its unshifted key, so 'a' gives 'A' (0x41). An uppercase letter adds
    // the Shift bit, so 'A' gives 0x141.
    if (character >= u'a' && character <= u'z')
        return short(character - u'a' + u'A');
    if (character >= u'A' && character <= u'Z')
        return short(0x100 | character);
    return -1;
}

unsigned SimUsLayout::scanCode(unsigned virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return kLetterScanCodes[virtualKey - 'A'];
    // The digit row counts up from 0x02 for '1', so '5' gives 0x06. '0' comes after '9' at 0x0B.
    if (virtualKey >= '1' && virtualKey <= '9')
        return 0x02 + (virtualKey - '1');
    if (virtualKey == '0')
        return 0x0B;
    // F1 to F10 are consecutive from 0x3B. F11 and F12 break the run and are handled one by one.
    if (virtualKey >= vk::F1 && virtualKey <= vk::F1 + 9)
        return 0x3B + (virtualKey - vk::F1);
    if (virtualKey == vk::F1 + 10)
        return 0x57;
    if (virtualKey == vk::F12)
        return 0x58;
    // LControl and RControl share one code, as do LMenu and RMenu, because extended keys lose
    // their prefix.
    for (const auto &[key, scan] : kScanCodes) {
        if (key == virtualKey)
            return scan;
    }
    return 0;
}

char16_t SimUsLayout::character(unsigned virtualKey, bool shift, bool capsLock) {
    // Shift and CapsLock cancel each other for letters. Either one alone gives 'A', and both
    // together give 'a'.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return char16_t(shift != capsLock ? virtualKey : virtualKey - 'A' + 'a');
    for (const KeyRow &row : kRows) {
        if (row.virtualKey == virtualKey) {
            // Only column 0 or 1 is read. A keypad digit with Shift reads kNone and yields 0.
            const char16_t c = row.characters[shift ? 1 : 0];
            return isPrintable(c) ? c : 0;
        }
    }
    return 0;
}

} // namespace vb

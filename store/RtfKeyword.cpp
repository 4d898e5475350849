#include "store/RtfKeyword.h"

#include "store/RtfTokenizer.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace vb {

namespace {

// One row of the keyword list. It is constexpr-constructible, so the whole list is built at
// compile time.
struct Entry {
    // A view on a string literal, so the table owns no strings. Comparison is byte for byte and
    // case-sensitive, as RTF control words are.
    std::string_view name;
    // Either a group's word, converted through RtfKeyword's implicit constructors, or a character
    // made by RtfKeyword::symbol.
    RtfKeyword keyword;
};

// Every control word the parser acts on, sorted by name, which keeps the list readable and
// duplicates visible.
constexpr Entry kEntries[] = {
    {"annotation", RtfDestinationWord::Skip},
    {"ansi", RtfDocumentWord::Ansi},
    {"ansicpg", RtfDocumentWord::AnsiCodePage},
    {"atnauthor", RtfDestinationWord::Skip},
    {"atndate", RtfDestinationWord::Skip},
    {"atnid", RtfDestinationWord::Skip},
    {"atnref", RtfDestinationWord::Skip},
    {"atrfend", RtfDestinationWord::Skip},
    {"atrfstart", RtfDestinationWord::Skip},
    {"author", RtfDestinationWord::Skip},
    {"b", RtfCharacterWord::Bold},
    {"background", RtfDestinationWord::Skip},
    {"bkmkend", RtfDestinationWord::Skip},
    {"bkmkstart", RtfDestinationWord::Skip},
    {"blipuid", RtfDestinationWord::Skip},
    {"blue", RtfTableEntryWord::Blue},
    {"bullet", RtfKeyword::symbol(0x2022)},
    {"buptim", RtfDestinationWord::Skip},
    {"category", RtfDestinationWord::Skip},
    {"cb", RtfCharacterWord::Background},
    {"cell", RtfBreakWord::Cell},
    {"cellx", RtfRowWord::CellRight},
    {"cf", RtfCharacterWord::Foreground},
    {"chcbpat", RtfCharacterWord::Background},
    {"clmgf", RtfRowWord::CellMergeFirst},
    {"clmrg", RtfRowWord::CellMerge},
    {"clvmgf", RtfRowWord::CellVerticalMergeFirst},
    {"clvmrg", RtfRowWord::CellVerticalMerge},
    {"colortbl", RtfDestinationWord::ColorTable},
    {"comment", RtfDestinationWord::Skip},
    {"company", RtfDestinationWord::Skip},
    {"cpg", RtfTableEntryWord::FontCodePage},
    {"creatim", RtfDestinationWord::Skip},
    {"datafield", RtfDestinationWord::Skip},
    {"deff", RtfDocumentWord::DefaultFont},
    {"dibitmap", RtfPictureWord::DibBitmap},
    {"dn", RtfCharacterWord::Down},
    {"do", RtfDestinationWord::Skip},
    {"doccomm", RtfDestinationWord::Skip},
    {"docvar", RtfDestinationWord::Skip},
    {"emdash", RtfKeyword::symbol(0x2014)},
    {"emfblip", RtfPictureWord::EmfBlip},
    {"emspace", RtfKeyword::symbol(0x2003)},
    {"endash", RtfKeyword::symbol(0x2013)},
    {"enspace", RtfKeyword::symbol(0x2002)},
    {"f", RtfCharacterWord::Font},
    {"falt", RtfDestinationWord::Skip},
    {"fcharset", RtfTableEntryWord::FontCharset},
    {"field", RtfDestinationWord::Body},
    {"fldinst", RtfDestinationWord::Skip},
    {"fldrslt", RtfDestinationWord::Body},
    {"fonttbl", RtfDestinationWord::FontTable},
    {"footer", RtfDestinationWord::Skip},
    {"footerf", RtfDestinationWord::Skip},
    {"footerl", RtfDestinationWord::Skip},
    {"footerr", RtfDestinationWord::Skip},
    {"footnote", RtfDestinationWord::Skip},
    {"fs", RtfCharacterWord::FontSize},
    {"ftncn", RtfDestinationWord::Skip},
    {"ftnsep", RtfDestinationWord::Skip},
    {"ftnsepc", RtfDestinationWord::Skip},
    {"green", RtfTableEntryWord::Green},
    {"header", RtfDestinationWord::Skip},
    {"headerf", RtfDestinationWord::Skip},
    {"headerl", RtfDestinationWord::Skip},
    {"headerr", RtfDestinationWord::Skip},
    {"highlight", RtfCharacterWord::Background},
    {"i", RtfCharacterWord::Italic},
    {"ilvl", RtfParagraphWord::ListLevelIndex},
    {"info", RtfDestinationWord::Skip},
    {"intbl", RtfParagraphWord::InTable},
    {"itap", RtfParagraphWord::TableDepth},
    {"jpegblip", RtfPictureWord::JpegBlip},
    {"keywords", RtfDestinationWord::Skip},
    {"lbr", RtfBreakWord::Line},
    {"ldblquote", RtfKeyword::symbol(0x201C)},
    {"levelnfc", RtfTableEntryWord::LevelNumberFormat},
    {"levelnfcn", RtfTableEntryWord::LevelNumberFormat},
    {"levelnumbers", RtfDestinationWord::Skip},
    {"leveltext", RtfDestinationWord::LevelText},
    {"line", RtfBreakWord::Line},
    {"list", RtfDestinationWord::List},
    {"listid", RtfTableEntryWord::ListId},
    {"listlevel", RtfDestinationWord::ListLevel},
    {"listname", RtfDestinationWord::Skip},
    {"listoverride", RtfDestinationWord::ListOverride},
    {"listoverridetable", RtfDestinationWord::ListOverrideTable},
    {"listpicture", RtfDestinationWord::Skip},
    {"listtable", RtfDestinationWord::ListTable},
    {"listtext", RtfDestinationWord::ListText},
    {"lquote", RtfKeyword::symbol(0x2018)},
    {"ls", RtfParagraphWord::ListOverrideIndex},
    {"ltrmark", RtfKeyword::symbol(0x200E)},
    {"mac", RtfDocumentWord::Mac},
    {"macpict", RtfPictureWord::OtherKind},
    {"manager", RtfDestinationWord::Skip},
    {"nestcell", RtfBreakWord::NestedCell},
    {"nestrow", RtfBreakWord::NestedRow},
    {"nesttableprops", RtfDestinationWord::NestedTableProperties},
    {"nonesttables", RtfDestinationWord::Skip},
    {"nonshppict", RtfDestinationWord::Skip},
    {"nosupersub", RtfCharacterWord::NoSuperSub},
    {"objclass", RtfDestinationWord::Skip},
    {"objdata", RtfDestinationWord::Skip},
    {"objname", RtfDestinationWord::Skip},
    {"operator", RtfDestinationWord::Skip},
    {"page", RtfBreakWord::Page},
    {"panose", RtfDestinationWord::Skip},
    {"par", RtfBreakWord::Par},
    {"pard", RtfParagraphWord::ParagraphDefault},
    {"pc", RtfDocumentWord::Pc},
    {"pca", RtfDocumentWord::Pca},
    {"pich", RtfPictureWord::Height},
    {"pichgoal", RtfPictureWord::GoalHeight},
    {"picprop", RtfDestinationWord::Skip},
    {"picscalex", RtfPictureWord::ScaleX},
    {"picscaley", RtfPictureWord::ScaleY},
    {"pict", RtfDestinationWord::Picture},
    {"picw", RtfPictureWord::Width},
    {"picwgoal", RtfPictureWord::GoalWidth},
    {"plain", RtfCharacterWord::Plain},
    {"pmmetafile", RtfPictureWord::OtherKind},
    {"pn", RtfDestinationWord::Numbering},
    {"pndec", RtfParagraphWord::NumberingDecimal},
    {"pngblip", RtfPictureWord::PngBlip},
    {"pnlcltr", RtfParagraphWord::NumberingLowerAlpha},
    {"pnlcrm", RtfParagraphWord::NumberingLowerRoman},
    {"pnlvl", RtfParagraphWord::NumberingLevel},
    {"pnlvlblt", RtfParagraphWord::NumberingBullet},
    {"pnlvlbody", RtfParagraphWord::NumberingBody},
    {"pnngbnum", RtfParagraphWord::NumberingDecimal},
    {"pnseclvl", RtfDestinationWord::Skip},
    {"pntext", RtfDestinationWord::ListText},
    {"pntxta", RtfDestinationWord::Skip},
    {"pntxtb", RtfDestinationWord::Skip},
    {"pnucltr", RtfParagraphWord::NumberingUpperAlpha},
    {"pnucrm", RtfParagraphWord::NumberingUpperRoman},
    {"printim", RtfDestinationWord::Skip},
    {"private", RtfDestinationWord::Skip},
    {"qc", RtfParagraphWord::AlignCenter},
    {"qd", RtfParagraphWord::AlignJustify},
    {"qj", RtfParagraphWord::AlignJustify},
    {"ql", RtfParagraphWord::AlignLeft},
    {"qmspace", RtfKeyword::symbol(0x2005)},
    {"qr", RtfParagraphWord::AlignRight},
    {"rdblquote", RtfKeyword::symbol(0x201D)},
    {"red", RtfTableEntryWord::Red},
    {"result", RtfDestinationWord::Body},
    {"revtbl", RtfDestinationWord::Skip},
    {"revtim", RtfDestinationWord::Skip},
    {"row", RtfBreakWord::Row},
    {"rquote", RtfKeyword::symbol(0x2019)},
    {"rsidtbl", RtfDestinationWord::Skip},
    {"rtlmark", RtfKeyword::symbol(0x200F)},
    {"rxe", RtfDestinationWord::Skip},
    {"sect", RtfBreakWord::Section},
    {"shppict", RtfDestinationWord::ShapePicture},
    {"shprslt", RtfDestinationWord::Body},
    {"shptxt", RtfDestinationWord::Skip},
    {"sn", RtfDestinationWord::Skip},
    {"sp", RtfDestinationWord::Skip},
    {"strike", RtfCharacterWord::StrikeOut},
    {"striked", RtfCharacterWord::StrikeOut},
    {"stylesheet", RtfDestinationWord::Skip},
    {"sub", RtfCharacterWord::Sub},
    {"subject", RtfDestinationWord::Skip},
    {"super", RtfCharacterWord::Super},
    {"sv", RtfDestinationWord::Skip},
    {"tab", RtfBreakWord::Tab},
    {"tc", RtfDestinationWord::Skip},
    {"template", RtfDestinationWord::Skip},
    {"themedata", RtfDestinationWord::Skip},
    {"title", RtfDestinationWord::Skip},
    {"trleft", RtfRowWord::RowLeft},
    {"trowd", RtfRowWord::RowDefaults},
    {"txe", RtfDestinationWord::Skip},
    {"u", RtfDocumentWord::Unicode},
    {"uc", RtfDocumentWord::UnicodeSkip},
    {"ul", RtfCharacterWord::Underline},
    {"uld", RtfCharacterWord::Underline},
    {"uldash", RtfCharacterWord::Underline},
    {"uldashd", RtfCharacterWord::Underline},
    {"uldashdd", RtfCharacterWord::Underline},
    {"uldb", RtfCharacterWord::Underline},
    {"ulhwave", RtfCharacterWord::Underline},
    {"ulldash", RtfCharacterWord::Underline},
    {"ulnone", RtfCharacterWord::UnderlineNone},
    {"ulth", RtfCharacterWord::Underline},
    {"ulthd", RtfCharacterWord::Underline},
    {"ulthdash", RtfCharacterWord::Underline},
    {"ulthdashd", RtfCharacterWord::Underline},
    {"ulthdashdd", RtfCharacterWord::Underline},
    {"ulthldash", RtfCharacterWord::Underline},
    {"ululdbwave", RtfCharacterWord::Underline},
    {"ulw", RtfCharacterWord::Underline},
    {"ulwave", RtfCharacterWord::Underline},
    {"up", RtfCharacterWord::Up},
    {"userprops", RtfDestinationWord::Skip},
    {"v", RtfCharacterWord::Hidden},
    {"wbitmap", RtfPictureWord::OtherKind},
    {"wmetafile", RtfPictureWord::WindowsMetafile},
    {"xe", RtfDestinationWord::Skip},
    {"xmlnstbl", RtfDestinationWord::Skip},
    {"zwj", RtfKeyword::symbol(0x200D)},
    {"zwnj", RtfKeyword::symbol(0x200C)},
};

// Checked at compile time: a new entry that is not in ascending byte order stops the build. The
// hash index does not need the order; it keeps the list easy to scan by eye.
static_assert(std::is_sorted(std::begin(kEntries), std::end(kEntries),
                             [](const Entry &a, const Entry &b) { return a.name < b.name; }));

// An open-addressing hash table over kEntries: control words are most of an RTF file's tokens,
// and plain-text extraction spends its time looking them up.
class KeywordTable {
public:
    // Fills the index with linear probing. Each entry starts at its hash's home slot and moves to
    // the next free slot, wrapping from 1023 to 0. The entry number stored in a slot is its
    // position in kEntries.
    KeywordTable() {
        // -1 marks an empty slot. Both the insert loop and find() stop at the first empty slot.
        m_slots.fill(-1);
        for (size_t i = 0; i < std::size(kEntries); ++i) {
            // Masking with kMask equals hash % 1024 because kSize is a power of two. The 32-bit
            // hash keeps only its low ten bits.
            size_t slot = hash(kEntries[i].name) & kMask;
            // Example: if "cf" and "b" both have home slot 7 and "b" was placed first, "cf" moves
            // on to slot 8. The loop always ends because the static_assert below leaves most slots
            // empty.
            while (m_slots[slot] >= 0)
                slot = (slot + 1) & kMask;
            // A short is wide enough, because every entry number is below kSize.
            m_slots[slot] = short(i);
        }
    }

    // Returns the matching entry, or null when the word is unknown. Because every entry sits after
    // its home slot with no gap, probing can stop at the first empty slot.
    const Entry *find(std::string_view name) const {
        // Starts at the same home slot the constructor used and walks forward past colliding
        // entries. For the example above, looking up "cf" checks slot 7, where "b" does not match,
        // then finds it at slot 8.
        for (size_t slot = hash(name) & kMask; m_slots[slot] >= 0; slot = (slot + 1) & kMask) {
            const Entry &entry = kEntries[size_t(m_slots[slot])];
            if (entry.name == name)
                return &entry;
        }
        // An empty slot was reached, so no entry with this name was ever inserted.
        return nullptr;
    }

private:
    // The table holds fewer than 256 entries in 1024 slots. Probe chains stay short, and an empty
    // slot always exists.
    static constexpr size_t kSize = 1024; // a power of two, over four times the keywords
    static constexpr size_t kMask = kSize - 1;
    // Raises the build error if the keyword list grows to a quarter of the table; kSize must then
    // be raised to the next power of two.
    static_assert(std::size(kEntries) * 4 < kSize);

    // 32-bit FNV-1a over the word's bytes. Each byte is widened through quint8 so that bytes above
    // 0x7F hash the same whether char is signed or not.
    static size_t hash(std::string_view name) {
        quint32 h = 2166136261u; // FNV-1a
        for (char c : name)
            h = (h ^ quint8(c)) * 16777619u;
        return h;
    }

    // Entry numbers into kEntries, or -1 for an empty slot.
    std::array<short, kSize> m_slots;
};

} // namespace

// Called for every control word token, including from consumeUnicodeSkip. The bytes are compared
// as they are: only an exact match with a listed name yields a keyword.
std::optional<RtfKeyword> RtfKeyword::find(QByteArrayView word) {
    // A word longer than the tokenizer's limit cannot be a known keyword, so it is rejected before
    // hashing.
    if (word.size() > RtfTokenizer::MaxWordLength)
        return std::nullopt;
    // A function-local static, so the index is built once on the first call. C++ makes that first
    // initialisation happen once even with concurrent callers.
    static const KeywordTable table;
    // The view borrows the token's bytes only for this lookup. The returned entry points into
    // kEntries, not into the token.
    const Entry *entry = table.find(std::string_view(word.data(), size_t(word.size())));
    if (!entry)
        return std::nullopt;
    return entry->keyword;
}

} // namespace vb

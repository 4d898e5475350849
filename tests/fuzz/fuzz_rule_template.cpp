#include "capture/RuleEngine.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

// Rule replacements: the template parser and expansion, over patterns and
// texts the user types. The input is UTF-8: "template\npattern\ntext"; with
// fewer lines a fixed pattern with numbered and named groups and a fixed
// text stand in. Besides not crashing or hanging, the template "$0" must
// give back the text it was applied to.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096)
        return 0;
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype firstBreak = input.indexOf(u'\n');
    const qsizetype secondBreak = firstBreak < 0 ? -1 : input.indexOf(u'\n', firstBreak + 1);

    QString templateText = input;
    QString pattern = u"(a+)(?<word>b\\w*)?|(x)"_s;
    QString text = u"aab xa abba\nAB\u00e9x"_s;
    if (firstBreak >= 0) {
        templateText = input.first(firstBreak);
        pattern = input.sliced(firstBreak + 1);
        if (secondBreak >= 0) {
            pattern = input.sliced(firstBreak + 1, secondBreak - firstBreak - 1);
            text = input.sliced(secondBreak + 1);
        }
    }

    QStringList errors;
    const QString replaced =
        vb::RuleEngine::applyReplacements(text, {pattern}, {templateText}, &errors);
    if (replaced.size() > vb::RuleEngine::kMaxReplacementLength)
        std::abort();
    if (!errors.isEmpty() && replaced != text)
        std::abort(); // a failed pair must leave the text alone

    errors.clear();
    if (vb::RuleEngine::applyReplacements(text, {pattern}, {u"$0"_s}, &errors) != text)
        std::abort();
    return 0;
}

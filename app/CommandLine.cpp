/*
 * Turns the program's arguments into an action and, for command switches, a CommandRequest. parse
 * walks the arguments once. --help, -h and --version end the walk at once; a command switch sets
 * the request kind and takes its operand; --json and --png are only noted; anything else is set
 * aside as a stray. After the walk, the noted flags, the strays and the text size are checked
 * against the one command given. Without a command, the strays are left for start-up. usage holds
 * the help text.
 */
#include "app/CommandLine.h"

namespace vb {

namespace {

using Kind = CommandRequest::Kind;

// Only ASCII digits are accepted, 1 to 18 of them, so the value always fits in qint64 (at most
// 999,999,999,999,999,999). Signs, spaces and "+5" are refused. "007" gives 7, and "0" passes only
// when zeroAllowed is set.
std::optional<qint64> positiveNumber(const QString &text, bool zeroAllowed) {
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const qint64 value = text.toLongLong();
    if (value == 0 && !zeroAllowed)
        return std::nullopt;
    return value;
}

} // namespace

const char *CommandLine::usage() {
    return "Usage: vellumbox [-LOCAL]\n"
           "       vellumbox COMMAND\n"
           "       vellumbox --help | --version\n"
           "\n"
           "Vellumbox keeps every copy you make on the desktop as a clip and gives it back\n"
           "through hotkeys, a paste picker and its main window. Only one copy runs per\n"
           "user: starting it again brings the running copy's window to the front.\n"
           "\n"
           "  -LOCAL     keep the database beside the program instead of in\n"
           "             $XDG_DATA_HOME/Vellumbox (also chosen when a vellumbox.db3\n"
           "             lies beside the program)\n"
           "  --help     show this text and exit\n"
           "  --version  show the version and exit\n"
           "\n"
           "Commands, carried out by the running copy (for scripts):\n"
           "  --count               print how many clips are stored\n"
           "  --list [N] [--json]   print the N newest clips (all without N), newest\n"
           "                        first, one a line: id, type and name separated by\n"
           "                        tabs; with --json one JSON object a line\n"
           "  --read ID [--png]     print a clip's plain text; with --png write a\n"
           "                        picture clip to standard output as PNG\n"
           "  --copy ID             put a clip on the clipboard\n"
           "  --add TEXT            store TEXT as a new text clip in the default\n"
           "                        category and print its id; \"-\" reads the text from\n"
           "                        standard input (at most 16 MiB)\n"
           "  --search TEXT [--json]\n"
           "                        print the clips whose text contains TEXT (letters\n"
           "                        A-Z match either case), oldest first, as --list does\n"
           "  --capture on|off      turn capturing copies on or off\n"
           "  --show                bring the window to the front\n"
           "\n"
           "Clips are counted, listed and searched in every category, the Trash included.\n"
           "\n"
           "Exit status: 0 success; 1 no such clip, or the command was refused (the\n"
           "reason is printed on standard error); 2 Vellumbox is not running.\n";
}

CommandLine::Parsed CommandLine::parse(const QStringList &arguments) {
    Parsed parsed;
    bool json = false;
    bool png = false;
    QStringList strays;
    // invalid returns a copy of parsed with the error set, so each early return through it hands
    // back Action::Invalid.
    const auto invalid = [&parsed](const QString &error) {
        parsed.action = Action::Invalid;
        parsed.error = error;
        return parsed;
    };
    // A second command switch makes setCommand return false, so "--count --show" is refused.
    const auto setCommand = [&parsed](Kind kind) {
        if (parsed.action == Action::SendCommand)
            return false;
        parsed.action = Action::SendCommand;
        parsed.request.kind = kind;
        return true;
    };

    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        const bool hasNext = index + 1 < arguments.size();
        // At the last argument next is empty, so --capture with nothing after it falls through to
        // its error.
        const QString next = hasNext ? arguments.at(index + 1) : QString();
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.action = Action::Help;
            return parsed;
        }
        if (argument == QLatin1String("--version")) {
            parsed.action = Action::Version;
            return parsed;
        }

        Kind kind;
        if (argument == QLatin1String("--count"))
            kind = Kind::Count;
        else if (argument == QLatin1String("--list"))
            kind = Kind::List;
        else if (argument == QLatin1String("--read"))
            kind = Kind::Read;
        else if (argument == QLatin1String("--copy"))
            kind = Kind::Copy;
        else if (argument == QLatin1String("--add"))
            kind = Kind::Add;
        else if (argument == QLatin1String("--search"))
            kind = Kind::Search;
        else if (argument == QLatin1String("--capture"))
            kind = Kind::Capture;
        else if (argument == QLatin1String("--show"))
            kind = Kind::Show;
        else if (argument == QLatin1String("--json")) {
            json = true;
            continue;
        } else if (argument == QLatin1String("--png")) {
            png = true;
            continue;
        } else {
            strays.append(argument);
            continue;
        }
        if (!setCommand(kind))
            return invalid(QStringLiteral("give one command at a time"));

        switch (kind) {
        case Kind::List:
            // The following argument is taken as the count only when it does not start with "--".
            // So "--list --json" lists all clips and "--list 5" sets 5. "--list 0" is accepted,
            // while "--list five" and "--list -3" are errors because positiveNumber refuses them.
            if (hasNext && !next.startsWith(QLatin1String("--"))) {
                const std::optional<qint64> limit = positiveNumber(next, true);
                if (!limit)
                    return invalid(
                        QStringLiteral("--list takes a number of clips, not \"%1\"").arg(next));
                parsed.request.limit = limit;
                ++index;
            }
            break;
        case Kind::Read:
        case Kind::Copy: {
            // Read and Copy require a following id and refuse zero; the id is consumed as an
            // operand.
            const std::optional<qint64> id = hasNext ? positiveNumber(next, false) : std::nullopt;
            if (!id)
                return invalid(QStringLiteral("%1 needs a clip id (a number as --list prints it)")
                                   .arg(argument));
            parsed.request.clipId = *id;
            ++index;
            break;
        }
        case Kind::Add:
        case Kind::Search:
            // The next argument is the text, whatever it looks like.
            if (!hasNext)
                return invalid(QStringLiteral("%1 needs a text").arg(argument));
            // "-" means standard input only for --add; "--search -" looks for the text "-".
            if (kind == Kind::Add && next == QLatin1String("-"))
                parsed.addFromStandardInput = true;
            else
                parsed.request.text = next.toUtf8();
            ++index;
            break;
        case Kind::Capture:
            if (next == QLatin1String("on") || next == QLatin1String("off")) {
                parsed.request.on = next == QLatin1String("on");
                ++index;
                break;
            }
            return invalid(QStringLiteral("--capture takes \"on\" or \"off\""));
        case Kind::Count:
        case Kind::Show:
            break;
        }
    }

    // Without a command, --json and --png are refused, and the strays stay with action Start for
    // start-up to read.
    if (parsed.action != Action::SendCommand) {
        if (json || png)
            return invalid(QStringLiteral("%1 goes with a command")
                               .arg(json ? QStringLiteral("--json") : QStringLiteral("--png")));
        return parsed; // start-up reads the rest
    }
    // -LOCAL is the only stray allowed beside a command; every copy of it is removed.
    strays.removeAll(QStringLiteral("-LOCAL"));
    if (!strays.isEmpty())
        return invalid(QStringLiteral("unknown argument \"%1\"").arg(strays.first()));
    const Kind kind = parsed.request.kind;
    // The flags are checked after the walk, so their place does not matter: "--json --list" and
    // "--list --json" parse alike.
    if (json && kind != Kind::List && kind != Kind::Search)
        return invalid(QStringLiteral("--json goes with --list or --search"));
    if (png && kind != Kind::Read)
        return invalid(QStringLiteral("--png goes with --read"));
    // The size is counted in UTF-8 bytes; text still to be read from standard input is empty at
    // this point.
    if (parsed.request.text.size() > qsizetype(CommandRequest::kMaxAddBytes))
        return invalid(QStringLiteral("the text is too large (at most %1 bytes)")
                           .arg(CommandRequest::kMaxAddBytes));
    parsed.request.json = json;
    parsed.request.png = png;
    return parsed;
}

} // namespace vb

// A CLIPBOARD owner for the desktop tests that offers several targets at
// once (xclip offers one), each answered with the bytes of a file.
//
//   vb_clip_owner [--silent|--wrong-type|--no-property|--understate]
//                 [--piece BYTES] TARGET=FILE...
//
// The last '=' of an offer ends its target's name, which may hold '=' itself
// (application/x-openoffice-emf;windows_formatname="Image EMF"). A
// TARGET=@N offer answers N bytes of text made up as they are sent (so a
// huge answer costs this program nothing). Answers larger than one piece
// (256 KiB unless --piece says otherwise) go out in INCR pieces, each when
// the requestor has deleted the last; the INCR property announces the
// answer's size, or 1 byte with --understate (it is only a lower bound, so
// an owner may say less).
//
// Prints "ready" once it owns the selection, then one line "request TARGET"
// for every request it receives, and "sent N" when a piece takes an answer
// in pieces past another 4 MiB, and at its end. With --silent it never
// answers a request. Two broken owners answer every request but TARGETS
// wrongly: --wrong-type puts the bytes in the property as 32-bit INTEGERs
// instead of the target's type, --no-property reports the property written
// without writing it. It exits when another program takes the selection and
// no answer in pieces is under way, or when it is killed.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Free {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

struct Offer {
    std::string target;
    xcb_atom_t atom = XCB_NONE;
    std::string data;
    // Bytes made up as they are sent, instead of `data` (0: none).
    uint64_t madeUpBytes = 0;

    uint64_t size() const { return madeUpBytes > 0 ? madeUpBytes : data.size(); }
    // `length` bytes of the answer from `offset`.
    std::string slice(uint64_t offset, uint64_t length) const {
        if (madeUpBytes == 0)
            return data.substr(offset, length);
        // Made up as a pattern repeated, long enough to start at any offset.
        static const std::string pattern = "made up text for a large answer ";
        if (madeUp.size() < length + pattern.size()) {
            madeUp.clear();
            while (madeUp.size() < length + pattern.size())
                madeUp += pattern;
        }
        return madeUp.substr(offset % pattern.size(), length);
    }

    mutable std::string madeUp;
};

constexpr uint64_t kReportEvery = uint64_t(4) << 20;

// An answer going out in INCR pieces.
struct PieceSend {
    xcb_window_t requestor = XCB_NONE;
    xcb_atom_t property = XCB_NONE;
    const Offer *offer = nullptr;
    uint64_t sent = 0;
    bool done = false;
};

xcb_atom_t intern(xcb_connection_t *c, const std::string &name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

std::string atomName(xcb_connection_t *c, xcb_atom_t atom) {
    Reply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    return std::string(xcb_get_atom_name_name(reply.get()),
                       size_t(xcb_get_atom_name_name_length(reply.get())));
}

} // namespace

int main(int argc, char **argv) {
    bool silent = false;
    bool wrongType = false;
    bool noProperty = false;
    bool understate = false;
    uint64_t pieceBytes = 256 * 1024;
    std::vector<Offer> offers;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--piece" && i + 1 < argc) {
            pieceBytes = std::max<uint64_t>(1, std::strtoull(argv[++i], nullptr, 10));
            continue;
        }
        if (arg == "--understate") {
            understate = true;
            continue;
        }
        if (arg == "--silent" || arg == "--wrong-type" || arg == "--no-property") {
            silent = silent || arg == "--silent";
            wrongType = wrongType || arg == "--wrong-type";
            noProperty = noProperty || arg == "--no-property";
            continue;
        }
        const size_t eq = arg.rfind('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr,
                         "usage: %s [--silent|--wrong-type|--no-property|--understate] "
                         "[--piece BYTES] TARGET=FILE|TARGET=@BYTES...\n",
                         argv[0]);
            return 2;
        }
        if (arg.compare(eq + 1, 1, "@") == 0) {
            offers.push_back(Offer{arg.substr(0, eq),
                                   XCB_NONE,
                                   {},
                                   std::strtoull(arg.c_str() + eq + 2, nullptr, 10),
                                   {}});
            continue;
        }
        std::ifstream file(arg.substr(eq + 1), std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", arg.substr(eq + 1).c_str());
            return 2;
        }
        offers.push_back(Offer{arg.substr(0, eq),
                               XCB_NONE,
                               std::string(std::istreambuf_iterator<char>(file), {}),
                               0,
                               {}});
    }

    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);

    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targets = intern(c, "TARGETS");
    const xcb_atom_t timestamp = intern(c, "TIMESTAMP");
    const xcb_atom_t incr = intern(c, "INCR");
    for (Offer &offer : offers)
        offer.atom = intern(c, offer.target);

    // The server's time, from the notification of an empty append.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        Reply<xcb_generic_event_t> owned(event);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            time = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            break;
        }
    }
    xcb_set_selection_owner(c, window, clipboard, time);
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr));
    if (!owner || owner->owner != window) {
        std::fprintf(stderr, "could not own CLIPBOARD\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<PieceSend> sends;
    // Answers in pieces outlive the ownership, as they do in real programs.
    bool cleared = false;
    // The next piece of `send`, or its empty end.
    const auto sendPiece = [&](PieceSend &send) {
        const uint64_t length = std::min(pieceBytes, send.offer->size() - send.sent);
        const std::string piece = send.offer->slice(send.sent, length);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, send.requestor, send.property,
                            send.offer->atom, 8, uint32_t(length), piece.data());
        if (length == 0 || send.sent / kReportEvery != (send.sent + length) / kReportEvery) {
            std::printf("sent %llu\n", static_cast<unsigned long long>(send.sent + length));
            std::fflush(stdout);
        }
        send.done = length == 0;
        send.sent += length;
        xcb_flush(c);
    };

    while (xcb_generic_event_t *event = xcb_wait_for_event(c)) {
        Reply<xcb_generic_event_t> owned(event);
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            cleared = true;
            if (sends.empty())
                break;
            continue;
        }
        if (type == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (notify->state != XCB_PROPERTY_DELETE)
                continue;
            for (PieceSend &send : sends) {
                if (send.requestor == notify->window && send.property == notify->atom)
                    sendPiece(send);
            }
            std::erase_if(sends, [](const PieceSend &send) { return send.done; });
            if (cleared && sends.empty())
                break;
            continue;
        }
        if (type != XCB_SELECTION_REQUEST)
            continue;
        const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
        std::printf("request %s\n", atomName(c, request->target).c_str());
        std::fflush(stdout);
        if (silent)
            continue;
        xcb_atom_t property = request->property ? request->property : request->target;
        if (request->target == targets) {
            std::vector<xcb_atom_t> atoms = {targets, timestamp};
            for (const Offer &offer : offers)
                atoms.push_back(offer.atom);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
        } else if (request->target == timestamp) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                XCB_ATOM_INTEGER, 32, 1, &time);
        } else {
            const Offer *match = nullptr;
            for (const Offer &offer : offers) {
                if (offer.atom == request->target)
                    match = &offer;
            }
            if (!match) {
                property = XCB_NONE;
            } else if (wrongType) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    XCB_ATOM_INTEGER, 32, uint32_t(match->data.size() / 4),
                                    match->data.data());
            } else if (noProperty) {
                // Reported as written, but never written.
            } else if (match->size() > pieceBytes) {
                // The requestor's deletions of the property ask for pieces.
                const uint32_t watch = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &watch);
                const uint32_t announced =
                    understate ? 1u : uint32_t(std::min<uint64_t>(match->size(), UINT32_MAX));
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, incr,
                                    32, 1, &announced);
                sends.push_back(PieceSend{request->requestor, property, match, 0, false});
            } else {
                const std::string bytes = match->slice(0, match->size());
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                    match->atom, 8, uint32_t(bytes.size()), bytes.data());
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request->time;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = property;
        char buffer[32] = {};
        std::memcpy(buffer, &notify, sizeof(notify));
        xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return 0;
}

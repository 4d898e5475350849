// The X server's screen read back: through shared memory (Xvfb offers
// MIT-SHM) and with GetImage, the same pixels, and the pixels a window
// drew.
#include "InputTestSupport.h"

#include "platform/x11/X11Screen.h"

#include <QRandomGenerator>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vb;
using namespace vb::test;

namespace {

// A window that stays where it is put (no window manager moves it) showing
// noise, so any misplaced row or column shows.
class NoiseWindow {
public:
    NoiseWindow(const QRect &where)
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_where(where) {
        xcb_connection_t *c = m_connection.get();
        if (xcb_connection_has_error(c))
            return;
        xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (screen->root_depth != 24)
            return;
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {1}; // override-redirect
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(where.x()),
                          int16_t(where.y()), uint16_t(where.width()), uint16_t(where.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, window);
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, window, 0, nullptr);
        QRandomGenerator random(3);
        m_pixels.resize(size_t(where.width()) * size_t(where.height()));
        for (quint32 &pixel : m_pixels)
            pixel = random.generate() & 0xffffffu;
        // Row by row: one request stays below the server's size limit.
        for (int y = 0; y < where.height(); ++y)
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, uint16_t(where.width()), 1, 0,
                          int16_t(y), 0, 24, uint32_t(where.width()) * 4,
                          reinterpret_cast<const uint8_t *>(&m_pixels[size_t(y) * where.width()]));
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        m_valid = !xcb_connection_has_error(c);
    }

    bool isValid() const { return m_valid; }
    // The pixel the window drew at (x, y) of its own, opaque.
    QRgb pixel(int x, int y) const {
        return m_pixels[size_t(y) * size_t(m_where.width()) + size_t(x)] | 0xff000000u;
    }

private:
    struct Disconnect {
        void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    QRect m_where;
    std::vector<quint32> m_pixels;
    bool m_valid = false;
};

TEST(X11ScreenTest, SharedMemoryAndGetImageGiveTheSamePixels) {
    const QRect where(37, 21, 301, 157); // odd sizes: no row padding hides
    NoiseWindow noise(where);
    ASSERT_TRUE(noise.isValid());

    X11Screen shared;
    X11Screen copied(nullptr, X11Screen::Transfer::Copied);
    ASSERT_TRUE(shared.isValid() && copied.isValid());
    ASSERT_TRUE(shared.usesSharedMemory()) << "the server offers no MIT-SHM";
    EXPECT_FALSE(copied.usesSharedMemory());

    for (const QRect &area : {shared.virtualScreen(), where, where.adjusted(-5, -3, 9, 2),
                              QRect(where.topLeft(), QSize(1, 1))}) {
        SCOPED_TRACE(testing::Message()
                     << area.x() << "," << area.y() << " " << area.width() << "x" << area.height());
        // Other windows of the desktop may still be drawing: the shared
        // grab is compared with copied grabs taken before and after it
        // that agree, so the screen held still in between.
        QImage viaShared, viaCopy;
        for (int attempt = 0; attempt < 10; ++attempt) {
            viaCopy = copied.grab(area);
            viaShared = shared.grab(area);
            if (copied.grab(area) == viaCopy)
                break;
        }
        ASSERT_FALSE(viaShared.isNull());
        EXPECT_EQ(viaShared.size(), area.size());
        EXPECT_TRUE(viaShared == viaCopy) << "the two ways give different pixels";
        // And both show what the window drew.
        const QPoint origin = where.topLeft() - area.topLeft();
        bool same = true;
        for (int y = 0; y < where.height() && same; ++y) {
            for (int x = 0; x < where.width() && same; ++x) {
                const QPoint at = origin + QPoint(x, y);
                if (viaShared.rect().contains(at))
                    same = viaShared.pixel(at) == noise.pixel(x, y);
            }
        }
        EXPECT_TRUE(same) << "the grab differs from the window's pixels";
    }
    EXPECT_TRUE(shared.usesSharedMemory()) << "a grab fell back to GetImage";
}

} // namespace

#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>

namespace vb {

// A System V shared memory segment attached to this process and to the X
// server (MIT-SHM), into which the server writes images: no copy of the
// pixels travels over the connection. Detached from the server and this
// process, and removed, on destruction.
//
// The server's attach is not waited for: a server that cannot attach it (a
// remote display cannot see this machine's memory) fails the first request
// that uses it, which is how the caller learns it. Once that request's
// answer has come, the caller calls serverHasAttached(): the segment is then
// marked for removal, so it vanishes with the process even if the process
// dies holding it.
class SharedImageSegment {
public:
    // A segment of `bytes` for the server of `connection`; check isValid()
    // (false when this process could not make or attach it).
    SharedImageSegment(xcb_connection_t *connection, size_t bytes);
    ~SharedImageSegment();
    SharedImageSegment(const SharedImageSegment &) = delete;
    SharedImageSegment &operator=(const SharedImageSegment &) = delete;

    bool isValid() const { return m_attached; }
    // The server has handled the attach (it answered a later request).
    void serverHasAttached();
    size_t size() const { return m_size; }
    xcb_shm_seg_t segment() const { return m_segment; }
    const unsigned char *data() const { return m_data; }

private:
    xcb_connection_t *m_connection;
    size_t m_size = 0;
    int m_id = -1;
    unsigned char *m_data = nullptr;
    xcb_shm_seg_t m_segment = 0;
    bool m_attached = false;
};

} // namespace vb

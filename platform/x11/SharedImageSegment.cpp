#include "platform/x11/SharedImageSegment.h"

#include "platform/x11/XcbConnection.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace vb {

SharedImageSegment::SharedImageSegment(xcb_connection_t *connection, size_t bytes)
    : m_connection(connection)
    , m_size(bytes) {
    m_id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_id < 0)
        return;
    void *address = ::shmat(m_id, nullptr, SHM_RDONLY);
    if (address == reinterpret_cast<void *>(-1)) {
        ::shmctl(m_id, IPC_RMID, nullptr);
        m_id = -1;
        return;
    }
    m_data = static_cast<unsigned char *>(address);
    m_segment = xcb_generate_id(connection);
    // The server writes into it: attached read-write on its side. The id
    // must stay valid until the server has handled this.
    xcb_shm_attach(connection, m_segment, uint32_t(m_id), 0);
    m_attached = true;
}

void SharedImageSegment::serverHasAttached() {
    if (m_id >= 0)
        ::shmctl(m_id, IPC_RMID, nullptr);
    m_id = -1;
}

SharedImageSegment::~SharedImageSegment() {
    if (m_attached) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    if (m_data)
        ::shmdt(m_data);
    serverHasAttached();
}

} // namespace vb

#include "tests/desktop/DesktopServers.h"
#include "tests/support/PlayerWindowFixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace krachberg::test {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(c, cookie, nullptr),
                                                                        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window's _NET_WM_STATE property holds the atom.
bool hasState(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state, xcb_atom_t value)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 32);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(c, cookie, nullptr),
                                                                         &std::free);
    if (!reply)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
    for (int k = 0; k < n; ++k)
        if (atoms[k] == value)
            return true;
    return false;
}

// The player window on the test's own X display, and a connection of the test's own that
// watches the root window's client messages, as a window manager would hear them.
class AttentionTest : public PlayerWindowTest {
protected:
    void SetUp() override
    {
        if (desktopServers().display.isEmpty())
            GTEST_SKIP() << desktopServers().noDisplay.toStdString();
        PlayerWindowTest::SetUp();
        m_x = xcb_connect(desktopServers().display.toLocal8Bit().constData(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(m_x), 0);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_x)).data->root;
        // Qt sends the request to the root as EWMH has it, for StructureNotify and
        // SubstructureRedirect listeners; the test takes no redirect, which is the manager's.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_x, m_root, XCB_CW_EVENT_MASK, &mask);
        m_wmState = atom(m_x, "_NET_WM_STATE");
        m_attention = atom(m_x, "_NET_WM_STATE_DEMANDS_ATTENTION");
        xcb_flush(m_x);
    }

    void TearDown() override
    {
        if (m_x != nullptr)
            xcb_disconnect(m_x);
        if (!desktopServers().display.isEmpty())
            PlayerWindowTest::TearDown();
    }

    // A request that window demand attention: a client message to the root (EWMH), or the
    // state set on the window itself while no window manager has taken it over.
    bool attentionAsked(xcb_window_t window)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_x)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (message->window == window && message->type == m_wmState && message->format == 32 &&
                message->data.data32[0] == 1 &&
                (message->data.data32[1] == m_attention || message->data.data32[2] == m_attention))
                m_asked = true;
        }
        return m_asked || hasState(m_x, window, m_wmState, m_attention);
    }

    xcb_connection_t* m_x = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_wmState = XCB_ATOM_NONE;
    xcb_atom_t m_attention = XCB_ATOM_NONE;
    bool m_asked = false;
};

// The turn comes while another window of the program is active: the window asks the desktop
// for attention.
TEST_F(AttentionTest, TheTurnAsksForAttentionUnderX11WhileAnotherWindowIsActive)
{
    welcome(1, 1);
    const auto window = static_cast<xcb_window_t>(m_form->winId());
    QWidget other;
    other.setWindowTitle(QStringLiteral("Lobby"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &other; })) << "the other window is not active";
    ASSERT_FALSE(attentionAsked(window));

    QSignalSpy asked(m_form.get(), &TFormClient::attentionRequested);
    deliver(stateMessage(THostCode::NextMove, hostGame(2, 1)));
    ASSERT_TRUE(aimingVisible());
    EXPECT_EQ(asked.count(), 1);
    EXPECT_TRUE(waitUntil([&] {
        xcb_flush(m_x);
        return attentionAsked(window);
    })) << "no _NET_WM_STATE_DEMANDS_ATTENTION for the player window";
}

} // namespace
} // namespace krachberg::test

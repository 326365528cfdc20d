#include "clipboardtext.h"

#include <optional>

#if defined(KELVR8_HAVE_XCB)

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <poll.h>
#include <xcb/xcb.h>

namespace {

// How long the owner may stay silent before a step of the transfer is given
// up; Qt's own clipboard waits as long.
constexpr int OwnerAnswerMs = 5000;

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <class T> using Reply = std::unique_ptr<T, FreeReply>;

class Connection {
public:
    Connection() : m_c(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(m_c); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    xcb_connection_t *get() const { return m_c; }
    bool ok() const { return xcb_connection_has_error(m_c) == 0; }

    xcb_atom_t atom(const char *name) const {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, uint16_t(qstrlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The next event that `wanted` takes; null once the owner has been
    // silent for OwnerAnswerMs or the connection broke.
    template <class Wanted> Reply<xcb_generic_event_t> waitFor(Wanted wanted) const {
        QDeadlineTimer silent(OwnerAnswerMs);
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_c)) {
                Reply<xcb_generic_event_t> held(event);
                if (wanted(event))
                    return held;
            }
            if (!ok() || silent.hasExpired())
                return {};
            pollfd readable{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&readable, 1, int(std::max<qint64>(1, silent.remainingTime())));
        }
    }

private:
    xcb_connection_t *m_c;
};

// Reads the property, at most `wanted` bytes of it, and appends them.
// Returns how many bytes the property held (0: an empty piece).
qsizetype takePiece(const Connection &x, xcb_window_t window, xcb_atom_t property, qsizetype wanted,
                    QByteArray &bytes, xcb_atom_t *type = nullptr) {
    xcb_connection_t *c = x.get();
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY,
                                                0, uint32_t((wanted + 3) / 4)),
                               nullptr));
    if (!reply)
        return 0;
    if (type != nullptr)
        *type = reply->type;
    const int length = xcb_get_property_value_length(reply.get());
    const auto *value = static_cast<const char *>(xcb_get_property_value(reply.get()));
    bytes.append(value, std::min<qsizetype>(length, wanted));
    return qsizetype(length) + qsizetype(reply->bytes_after);
}

// Asks the owner for the text as `target` into a property of `window` and
// reads at most `maxBytes` of it; std::nullopt when the owner refuses the
// target.
std::optional<QByteArray> transfer(const Connection &x, xcb_window_t window, xcb_atom_t selection,
                                   xcb_atom_t target, xcb_atom_t property, xcb_atom_t incr,
                                   qsizetype maxBytes, bool &unfinished) {
    xcb_connection_t *c = x.get();
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    const auto notified = x.waitFor([window](xcb_generic_event_t *event) {
        return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<xcb_selection_notify_event_t *>(event)->requestor == window;
    });
    if (!notified)
        return QByteArray();
    if (reinterpret_cast<xcb_selection_notify_event_t *>(notified.get())->property == XCB_ATOM_NONE)
        return std::nullopt;

    QByteArray bytes;
    xcb_atom_t type = XCB_ATOM_NONE;
    takePiece(x, window, property, maxBytes, bytes, &type);
    if (type != incr) {
        xcb_delete_property(c, window, property);
        return bytes;
    }
    // A big text comes in pieces: each deletion of the property asks for
    // the next one. Once enough has come, no more are asked for.
    bytes.clear();
    xcb_delete_property(c, window, property);
    xcb_flush(c);
    while (bytes.size() < maxBytes) {
        const auto piece = x.waitFor([window, property](xcb_generic_event_t *event) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            return change->window == window && change->atom == property &&
                   change->state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!piece)
            break;
        if (takePiece(x, window, property, maxBytes - bytes.size(), bytes) == 0) {
            xcb_delete_property(c, window, property);
            break;
        }
        if (bytes.size() >= maxBytes) {
            unfinished = true;
            break;
        }
        xcb_delete_property(c, window, property);
        xcb_flush(c);
    }
    return bytes;
}

// Ends a transfer left with pieces to come the way its owner expects:
// each piece is deleted unread, so that the owner hands over the rest and
// is free for the next paste (xclip serves one transfer at a time and would
// wait for ever). It runs on the window's event loop, woken by the
// connection, so the window answers meanwhile; the memory is one reply.
class Drain : public QObject {
public:
    Drain(const Connection &x, xcb_window_t window, xcb_atom_t property, xcb_atom_t selection,
          xcb_window_t owner)
        : m_x(x), m_window(window), m_property(property), m_selection(selection), m_owner(owner),
          m_notifier(xcb_get_file_descriptor(x.get()), QSocketNotifier::Read) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Drain::step);
        m_silent.setSingleShot(true);
        connect(&m_silent, &QTimer::timeout, this, &Drain::finish);
        xcb_delete_property(x.get(), window, property);
        xcb_flush(x.get());
        m_silent.start(OwnerAnswerMs);
        step();
    }
    ~Drain() override {
        xcb_destroy_window(m_x.get(), m_window);
        xcb_flush(m_x.get());
    }

    // The drain of an earlier paste, if one runs.
    static Drain *&running() {
        static Drain *drain = nullptr;
        return drain;
    }
    // Waits for the owner to end, at most as long as it may stay silent.
    void finishNow() {
        // An owner that has gone (or given the clipboard up) sends no more.
        xcb_connection_t *c = m_x.get();
        const Reply<xcb_get_selection_owner_reply_t> owner(
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_selection), nullptr));
        if (!owner || owner->owner != m_owner)
            m_active = false;
        while (m_active) {
            const auto event = m_x.waitFor([](xcb_generic_event_t *) { return true; });
            if (!event)
                break;
            take(event.get());
        }
        finish();
    }

private:
    void step() {
        while (m_active) {
            const Reply<xcb_generic_event_t> event(xcb_poll_for_event(m_x.get()));
            if (!event)
                break;
            take(event.get());
        }
        if (!m_active || !m_x.ok())
            finish();
    }

    void take(xcb_generic_event_t *event) {
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
        if (change->window != m_window || change->atom != m_property ||
            change->state != XCB_PROPERTY_NEW_VALUE)
            return;
        // Only the piece's size is asked for, never its bytes.
        xcb_connection_t *c = m_x.get();
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        xcb_delete_property(c, m_window, m_property);
        xcb_flush(c);
        if (!reply || reply->bytes_after == 0)
            m_active = false;
        else
            m_silent.start(OwnerAnswerMs);
    }

    void finish() {
        if (running() == this)
            running() = nullptr;
        m_active = false;
        m_notifier.setEnabled(false);
        m_silent.stop();
        deleteLater();
    }

    const Connection &m_x;
    xcb_window_t m_window;
    xcb_atom_t m_property;
    xcb_atom_t m_selection;
    xcb_window_t m_owner;
    QSocketNotifier m_notifier;
    QTimer m_silent;
    bool m_active = true;
};

} // namespace

std::optional<QString> boundedX11Text(QClipboard::Mode mode, qsizetype limit) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    // A connection of our own: its events are ours to wait for, and Qt's
    // event handling never sees the transfer. It is kept, so that every
    // paste has a window of a new id: an owner may still hold a transfer
    // it was never told had ended, for the id of a window gone before.
    static std::unique_ptr<Connection> kept;
    // The owner may still be handing over the rest of the last paste.
    if (Drain *drain = Drain::running())
        drain->finishNow();
    if (!kept || !kept->ok())
        kept = std::make_unique<Connection>();
    const Connection &x = *kept;
    if (!x.ok())
        return std::nullopt;
    // What came for earlier windows is of no use now.
    while (xcb_generic_event_t *stale = xcb_poll_for_event(x.get()))
        std::free(stale);
    xcb_connection_t *c = x.get();
    const xcb_atom_t selection =
        mode == QClipboard::Selection ? xcb_atom_t(XCB_ATOM_PRIMARY) : x.atom("CLIPBOARD");
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    const xcb_atom_t incr = x.atom("INCR");
    const xcb_atom_t property = x.atom("KELVR8_PASTE");
    if (selection == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE || incr == XCB_ATOM_NONE ||
        property == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return QString();

    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    QString text;
    bool unfinished = false;
    // UTF-8 takes at most four bytes a character; Latin-1 one.
    if (const auto bytes =
            transfer(x, window, selection, utf8, property, incr, limit * 4, unfinished)) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        // A character cut at the end stays in the decoder.
        text = decoder(*bytes);
    } else if (const auto latin1 = transfer(x, window, selection, XCB_ATOM_STRING, property, incr,
                                            limit, unfinished)) {
        text = QString::fromLatin1(*latin1);
    }
    if (unfinished) {
        // The window goes with the drain.
        Drain::running() = new Drain(x, window, property, selection, owner->owner);
    } else {
        xcb_destroy_window(c, window);
        xcb_flush(c);
    }
    return text.size() > limit ? text.left(limit) : text;
}

#else

std::optional<QString> boundedX11Text(QClipboard::Mode, qsizetype) {
    return std::nullopt;
}

#endif
